/*
 * Carries control state between the scene and the preferences. Awake looks up the three kinds of
 * control on the object; OnEnable then restores the first one it finds and adds a saver to that
 * control's change list, and OnDisable takes the saver off again. With none of the three, the
 * toggles below the object act as one group whose stored value is the name of the one that is on.
 * The savers read the static `current` of the control's class rather than the fields, so they only
 * work while a change list is running. The language dropdown uses the same popup list events to
 * drive the localization service.
 */
#include "Game/UIToolkit/Interaction/UISavedSetting.h"

#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

namespace
{
using OlvexEngine::PlayerPrefs;

template <class C>
rt::Ref<EventDelegate::VoidHandler> Saver(C* self, void (C::*method)())
{
    // OnDisable builds its handler by a second call here instead of keeping the one OnEnable
    // added, so detaching relies on two handlers bound to the same object and method counting as
    // equal.
    return rt::Ref<EventDelegate::VoidHandler>(rt::Bind(self, method));
}
} // namespace

// ---- [Saved setting] ----

rt::Ref<rt::String> UISavedSetting::get_key()
{
    if (!sys::Str::IsNullOrEmpty(keyName))
        return keyName;
    // The fallback follows the object's name: renaming the object leaves its old entry behind, and
    // two objects of one name without a `keyName` share an entry.
    return sys::Str::Concat({rt::NewStringUtf8(UIInteractionTexts::kSavedSettingPrefix), get_gameObject()->get_name()});
}

void UISavedSetting::Awake()
{
    // Looked up once, so a control added to the object later is not noticed.
    popupList = get_gameObject()->GetComponent<UIPopupList>();
    toggle = get_gameObject()->GetComponent<UIToggleSwitch>();
    progressMeter = get_gameObject()->GetComponent<UIProgressMeter>();
}

void UISavedSetting::OnEnable()
{
    if (Alive(popupList.get()))
    {
        // The saver goes on before the stored text is set, so if restoring raises the change list,
        // the same text is simply written back.
        EventDelegate::Add(popupList->onChange.get(), Saver(this, &UISavedSetting::SaveSelection));
        rt::Ref<rt::String> stored = PlayerPrefs::GetString(get_key());
        // An empty result leaves the list on the selection it already has.
        if (!sys::Str::IsNullOrEmpty(stored))
            popupList->set_value(stored);
        return;
    }
    if (Alive(toggle.get()))
    {
        EventDelegate::Add(toggle->onChange.get(), Saver(this, &UISavedSetting::SaveState));
        // The toggle's own start state is the default, so with no entry and `startsActive` set the
        // call yields 1 and the toggle goes on. Any stored number but 0 counts as on.
        toggle->set_value(PlayerPrefs::GetInt(get_key(), toggle->startsActive ? 1 : 0) != 0);
        return;
    }
    if (Alive(progressMeter.get()))
    {
        EventDelegate::Add(progressMeter->onChange.get(), Saver(this, &UISavedSetting::SaveProgress));
        // The meter's present value is the default, so a missing entry changes nothing.
        progressMeter->set_value(PlayerPrefs::GetFloat(get_key(), progressMeter->get_value()));
        return;
    }
    rt::Ref<rt::String> stored = PlayerPrefs::GetString(get_key());
    rt::Ref<rt::Array<rt::Ref<UIToggleSwitch>>> toggles = get_gameObject()->GetComponentsInChildren<UIToggleSwitch>(true);
    for (int32_t i = 0; toggles && i < toggles->Length(); ++i)
    {
        rt::Ref<UIToggleSwitch> t = (*toggles)[i];
        // Names are compared exactly. When the stored one fits no toggle, each toggle in the group
        // is set to off.
        t->set_value(rt::StringEquals(t->get_gameObject()->get_name().get(), stored.get()));
    }
}

void UISavedSetting::OnDisable()
{
    // The toggle comes before the popup list here, the other way round from OnEnable.
    if (Alive(toggle.get()))
    {
        EventDelegate::Detach(toggle->onChange.get(), Saver(this, &UISavedSetting::SaveState));
        return;
    }
    if (Alive(popupList.get()))
    {
        EventDelegate::Detach(popupList->onChange.get(), Saver(this, &UISavedSetting::SaveSelection));
        return;
    }
    if (Alive(progressMeter.get()))
    {
        EventDelegate::Detach(progressMeter->onChange.get(), Saver(this, &UISavedSetting::SaveProgress));
        return;
    }
    rt::Ref<rt::Array<rt::Ref<UIToggleSwitch>>> toggles = get_gameObject()->GetComponentsInChildren<UIToggleSwitch>(true);
    for (int32_t i = 0; toggles && i < toggles->Length(); ++i)
    {
        rt::Ref<UIToggleSwitch> t = (*toggles)[i];
        // The first toggle that is on decides. If none is on nothing is written, and the entry
        // from an earlier disable stays.
        if (t->get_value())
        {
            PlayerPrefs::SetString(get_key(), t->get_gameObject()->get_name());
            return;
        }
    }
}

void UISavedSetting::SaveSelection()
{
    if (Alive(UIPopupList::current.get()))
        PlayerPrefs::SetString(get_key(), UIPopupList::current->get_value());
}

void UISavedSetting::SaveState()
{
    if (Alive(UIToggleSwitch::current.get()))
        PlayerPrefs::SetInt(get_key(), UIToggleSwitch::current->get_value() ? 1 : 0);
}

void UISavedSetting::SaveProgress()
{
    // Called outside a running change list there is no current meter, and the stored value is left
    // alone.
    if (Alive(UIProgressMeter::current.get()))
        PlayerPrefs::SetFloat(get_key(), UIProgressMeter::current->get_value());
}

OLX_REGISTER(UISavedSetting, "", rt::kGameImageName)
{
    c.field("keyName", &UISavedSetting::keyName, rt::Public);
    c.field("popupList", &UISavedSetting::popupList);
    c.field("toggle", &UISavedSetting::toggle);
    c.field("progressMeter", &UISavedSetting::progressMeter);
    c.method("Awake", &UISavedSetting::Awake);
    c.method("OnEnable", &UISavedSetting::OnEnable);
    c.method("OnDisable", &UISavedSetting::OnDisable);
    c.method("SaveSelection", &UISavedSetting::SaveSelection);
    c.method("SaveState", &UISavedSetting::SaveState);
    c.method("SaveProgress", &UISavedSetting::SaveProgress);
    c.property("key", &UISavedSetting::get_key);
}

// ---- [Language dropdown] ----

void UILanguageDropdown::Awake()
{
    popupList = get_gameObject()->GetComponent<UIPopupList>();
    Refresh();
}

void UILanguageDropdown::Refresh()
{
    if (!Alive(popupList.get()))
        return;
    rt::Ref<Localization::Names> known = Localization::get_LanguageNames();
    if (!known)
        return;
    // Emptied first, so that a repeated Refresh does not list a language twice.
    popupList->items->Clear();
    for (int32_t i = 0; i < known->Length(); ++i)
        popupList->items->Add((*known)[i]);
    popupList->set_value(Localization::get_CurrentLanguage());
}

void UILanguageDropdown::Start()
{
    if (!Alive(popupList.get()))
        return;
    // The handler needs no object of its own, as it reads the popup list from `current`; one
    // delegate can therefore serve any number of dropdowns.
    if (!selectionHandler)
        selectionHandler = rt::MakeDelegate<void()>(&UILanguageDropdown::OnSelectionChanged);
    // Added in Start, after Awake has filled the list, so the selection made by that first Refresh
    // does not come back here as a language change.
    EventDelegate::Add(popupList->onChange.get(), selectionHandler);
}

void UILanguageDropdown::OnSelectionChanged()
{
    if (Alive(UIPopupList::current.get()))
        Localization::set_CurrentLanguage(UIPopupList::current->get_value());
}

OLX_REGISTER(UILanguageDropdown, "", rt::kGameImageName)
{
    c.field("popupList", &UILanguageDropdown::popupList);
    c.method("Awake", &UILanguageDropdown::Awake);
    c.method("Start", &UILanguageDropdown::Start);
    c.method("Refresh", &UILanguageDropdown::Refresh);
}
