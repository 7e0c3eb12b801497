#pragma once
// Shows the localized text of `localizationKey` on the widget of its object at start, on every
// re-enable after that and on every language change (`OnLanguageChanged`). On a label that an
// input field displays, the field's placeholder is localized, never the typed value; on an atlas
// sprite the text is a sprite name (and the button tinting that sprite takes it as its normal one).
// An empty key on a label takes the label's text as the key.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UILocalizedLabel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UILocalizedLabel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<rt::String> localizationKey;
    bool started;

    void set_localizedValue(rt::Ref<rt::String> text);
    void Localize();
    void Start();
    void OnEnable();
};
