#include "Game/Screens/Core/ScreenTexts.h"

#include "Game/Net/GameUtil.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

rt::Ref<rt::String> Localized(rt::Ref<rt::String> text)
{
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
    std::string text = rt::StringToUtf8(Localized(key).get());
    if (const size_t at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, value);
    return text;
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
    if (!labels)
        return;
    for (int32_t i = 0; i < labels->Length(); ++i)
    {
        rt::Ref<UILabel> label = (*labels)[i];
        if (!Alive(label.get()) || !sys::Str::Equals(label->GetText(), (*shown)[i]))
            continue;
        rt::Ref<rt::String> text = Localized((*keys)[i]);
        label->SetText(text);
        (*shown)[i] = text;
    }
}
