#pragma once
// Keeps one control's state in the engine's preferences under `key`: a popup list's selected text,
// a toggle's state (1 or 0), a progress bar's or slider's value, or, for toggles under the object,
// the name of the one that is on.
// It restores the stored state on every enable; a popup list, toggle or meter is saved on every change
// while enabled (its saver rides on the control's own `onChange`), the toggles under the object
// once when disabled. A failing write of the store raises the store's error to the caller.
// Threads: main thread only.

#include "Game/UIToolkit/Interaction/UIPopupList.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UISavedSetting : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UISavedSetting, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<rt::String> keyName;
    rt::Ref<UIPopupList> popupList;
    rt::Ref<UIToggleSwitch> toggle;
    rt::Ref<UIProgressMeter> progressMeter;

    // `keyName`, or a fixed prefix and the object's name when the scene gives none.
    rt::Ref<rt::String> get_key();

    void Awake();
    void OnEnable();
    void OnDisable();
    void SaveSelection();
    void SaveState();
    void SaveProgress();
};

// Fills a popup list on the same object with the languages the localization service knows, shows
// the current one as its selection, and switches the service's language when another is picked
// (the service then tells every UI root). Filled once, on Awake.
// Threads: main thread only.
class UILanguageDropdown : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UILanguageDropdown, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UIPopupList> popupList;

    // The one handler every dropdown adds, made on first use.
    static inline rt::Ref<EventDelegate::VoidHandler> selectionHandler;

    void Awake();
    void Start();
    void Refresh();
    static void OnSelectionChanged();
};
