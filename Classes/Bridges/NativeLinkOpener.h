#pragma once
// NativeLinkOpener: a script component that opens links through the shell (IOSOpenUrl) and falls
// back to the engine's URL opener (Application.OpenURL) when the system does not take the link.
// Main thread, as every script.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class NativeLinkOpener : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(NativeLinkOpener, OlvexEngine::ScriptBehaviour)
public:
    void OpenWithFallback(rt::Ref<rt::String> url, rt::Ref<rt::String> fallbackUrl);
    // Each opens its own fixed pair: the app's page, else the same page on the web.
    void OpenFirstLink();
    void OpenSecondLink();
    // A text the shell hands to this component, written to the engine's log.
    void OnNativeText(rt::Ref<rt::String> text);
    void Start() {}
    void Update() {}
};
