#pragma once
// The avatar pictures' transfer bars. Neither measures bytes: while pieces go by (state 0) the bar
// grows by 5 units a step until 10 short of its maximum width; when the transfer completed
// (state 1) it grows by 20 a step and, once within 20 of the maximum, drops to 0 and hides its
// container (state 2, idle). A step is due every kStepInterval seconds of frame time; several due
// steps collapse into one and the rest of the time carries over. The percentage label shows the
// width as a share of the maximum. `AvatarDownloadBar` (maximum 160) follows the avatar cache's
// downloads, `AvatarUploadBar` (maximum 290) the lobby's upload; each has its own instance, the
// first that wakes.
// Failures: a bar without its widget, container or label skips what it cannot show.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class AvatarTransferBar : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AvatarTransferBar, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kFinishing = 1;
    static constexpr int32_t kIdle = 2;
    static constexpr float kStepInterval = 0.1f;
    static inline const char* kPercentSuffix = "%";

    rt::Ref<GameObject> barWidget;
    rt::Ref<GameObject> container;
    rt::Ref<GameObject> percentLabel;
    int32_t maxWidth;
    int32_t state;
    float stepInterval;
    float accumulator;
    // The bar's length: the widget shows it, but a widget is never narrower than its minimum.
    int32_t length;

    void ctor();
    void Update();
    // Stores the state and shows the container; the width and the carried time stay.
    void SetState(int32_t value);
    // One step of the bar (what a due frame does).
    void Step();
};

class AvatarDownloadBar final : public AvatarTransferBar
{
    OLX_CLASS(AvatarDownloadBar, AvatarTransferBar)
public:
    static constexpr int32_t kMaxWidth = 160;
    static inline rt::Ref<AvatarDownloadBar> Instance;
    static rt::Ref<AvatarDownloadBar> get_Instance();
    void ctor();
    void Awake();
};

class AvatarUploadBar final : public AvatarTransferBar
{
    OLX_CLASS(AvatarUploadBar, AvatarTransferBar)
public:
    static constexpr int32_t kMaxWidth = 290;
    static inline rt::Ref<AvatarUploadBar> Instance;
    static rt::Ref<AvatarUploadBar> get_Instance();
    void ctor();
    void Awake();
};
