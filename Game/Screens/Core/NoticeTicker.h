#pragma once
// The notice strip: server and table notices shown one at a time, each for 5 seconds, in the order
// they were queued, while an icon beside them plays a frame animation (one frame every 0.1 s, at
// most one frame per update; the frames run from the first index up to the one before the last,
// and go on where the previous notice left them). The first ticker to wake is the singleton that
// PanelManager::QueueNotice feeds. Queued texts go with the ticker.
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class NoticeTicker : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(NoticeTicker, OlvexEngine::ScriptBehaviour)
public:
    using Queue = sys::Dictionary<int32_t, rt::Ref<rt::String>>;
    static constexpr float kShowSeconds = 5.0f;

    rt::Ref<OlvexEngine::GameObject> display;
    rt::Ref<UIAtlasSprite> icon;
    rt::Ref<UILabel> label;
    rt::Ref<Queue> queue;
    int32_t writeNumber;
    int32_t readNumber;
    rt::Ref<rt::String> currentText;
    bool idle;
    int32_t lastFrameIndex;
    rt::Ref<rt::String> framePrefix;
    int32_t firstFrameIndex;
    float frameInterval;
    int32_t currentFrameIndex;
    float elapsed;

    static inline rt::Ref<NoticeTicker> Instance;

    void ctor();
    static rt::Ref<NoticeTicker> get_Instance();
    void RegisterInstance();
    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    void Enqueue(rt::Ref<rt::String> text);
    void ShowNext();
    void HideCurrent();

private:
    rt::Ref<UIAtlasSprite> DisplaySprite();
};
