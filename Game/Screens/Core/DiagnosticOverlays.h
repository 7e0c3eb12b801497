#pragma once
// Two overlays for testers. `DebugTextOverlay` draws its text (set in the scene) as a label of the
// current GUI skin in (0, 150, 600, 800) on every GUI pass, and nothing without a text.
// `FrameRateDisplay` counts frames and, at most once per `interval` seconds of real time, writes
// the frame time and the frame rate into a red legacy GUI text on an object of a fixed name (one
// already in the scene is reused, else made hidden from the hierarchy); start sets the target
// frame rate to -1 (the platform's default); its end destroys the text's object at once.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"

class DebugTextOverlay : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(DebugTextOverlay, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kArea[4] = {0, 150, 600, 800};

    rt::Ref<rt::String> text;

    void OnGUI();
};

class FrameRateDisplay : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(FrameRateDisplay, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kObjectName = "FrameRateDisplay";
    static inline const char16_t* kFrameTimeFormat = u"F1";
    static inline const char16_t* kRateFormat = u"F1";
    static inline const char* kAfterFrameTime = " ms  ";
    static inline const char* kAfterRate = " fps";
    static constexpr int32_t kHideFlags = 61;
    static constexpr int32_t kFontSize = 12;

    rt::Ref<OlvexEngine::GUIText> text;
    float interval;
    double lastTime;
    int32_t frames;

    void ctor() { interval = 1.0f; }
    void Start();
    void Update();
    void OnDestroy();
    // The text shown for `frames` frames in `seconds`.
    static rt::Ref<rt::String> Describe(int32_t frames, double seconds);

private:
    void EnsureText();
};
