/*
 * Looks texts up in the localization table, fills numbered marks in them, and gives GameUtil the
 * same lookup through a hook. On waking, a `ScreenTexts` collects the labels below it whose text
 * is a table key, then translates them. It keeps key and last written text apart, so a later
 * language change starts from the key again.
 */
#include "Game/Screens/Core/ScreenTexts.h"

#include "Game/Net/GameUtil.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

#include <algorithm>

rt::Ref<rt::String> Localized(rt::Ref<rt::String> text)
{
    // An empty text, a text that is no key, or a key with an empty entry comes back unchanged.
    if (sys::Str::IsNullOrEmpty(text) || !Localization::Contains(text))
        return text;
    rt::Ref<rt::String> found = Localization::Get(text);
    return sys::Str::IsNullOrEmpty(found) ? text : found;
}

rt::Ref<rt::String> Localized(const char* text)
{
    return Localized(rt::NewStringUtf8(text != nullptr ? text : ""));
}

std::string LocalizedWith(const char* key, const std::string& value)
{
    // The braces select the list overload; a bare `value` would call this function again.
    return LocalizedWith(key, {value});
}

std::string LocalizedWith(const char* key, std::initializer_list<std::string> values)
{
    // One pass over the table's text, so that a value holding a mark ("{1}" in a name) stays as it is.
    const std::string text = rt::StringToUtf8(Localized(key).get());
    std::string out;
    for (size_t at = 0; at < text.size();)
    {
        const size_t close = text[at] == '{' && at + 2 < text.size() ? text.find('}', at) : std::string::npos;
        const std::string inside = close != std::string::npos ? text.substr(at + 1, close - at - 1) : std::string();
        // At most two digits, so `stoi` cannot overflow.
        const bool mark = !inside.empty() && inside.size() < 3 &&
                          std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; });
        const size_t index = mark ? size_t(std::stoi(inside)) : values.size();
        // With one value "Ann", "{0} beat {1}" gives "Ann beat {1}": index 1 has no value, so its
        // brace is copied as plain text.
        if (index < values.size())
        {
            out += *(values.begin() + index);
            at = close + 1;
        }
        else
            out += text[at++];
    }
    return out;
}

namespace
{
rt::Ref<rt::String> LocalizeForGameUtil(rt::Ref<rt::String> text)
{
    return Localized(text);
}
} // namespace

void InstallTextHook()
{
    GameUtil::Localize = &LocalizeForGameUtil;
}

OLX_REGISTER(ScreenTexts, "", rt::kGameImageName)
{
    c.method("Awake", &ScreenTexts::Awake);
    c.method("OnLanguageChanged", &ScreenTexts::OnLanguageChanged);
}

void ScreenTexts::Awake()
{
    InstallTextHook();
    rt::Ref<rt::Array<rt::Ref<UILabel>>> all = get_gameObject()->GetComponentsInChildren<UILabel>(true);
    int32_t count = 0;
    // This test must match the one in the filling loop, since the count sizes the three arrays.
    for (const rt::Ref<UILabel>& label : *all)
        if (Alive(label.get()) && !sys::Str::IsNullOrEmpty(label->GetText()) && Localization::Contains(label->GetText()))
            ++count;
    labels = rt::NewArray<rt::Ref<UILabel>>(count);
    keys = rt::NewArray<rt::Ref<rt::String>>(count);
    shown = rt::NewArray<rt::Ref<rt::String>>(count);
    int32_t at = 0;
    for (const rt::Ref<UILabel>& label : *all)
        if (Alive(label.get()) && !sys::Str::IsNullOrEmpty(label->GetText()) && Localization::Contains(label->GetText()))
        {
            (*labels)[at] = label;
            (*keys)[at] = label->GetText();
            (*shown)[at] = label->GetText();
            ++at;
        }
    OnLanguageChanged();
}

void ScreenTexts::OnLanguageChanged()
{
    // Null until Awake has collected the labels.
    if (!labels)
        return;
    for (int32_t i = 0; i < labels->Length(); ++i)
    {
        rt::Ref<UILabel> label = (*labels)[i];
        // A label whose text no longer equals what was last written here was changed elsewhere,
        // and keeps that text.
        if (!Alive(label.get()) || !sys::Str::Equals(label->GetText(), (*shown)[i]))
            continue;
        rt::Ref<rt::String> text = Localized((*keys)[i]);
        label->SetText(text);
        (*shown)[i] = text;
    }
}
