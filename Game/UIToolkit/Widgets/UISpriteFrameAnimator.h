#pragma once
// A flip-book on the atlas sprite of the same object: it steps the sprite's name through the atlas
// sprites whose names start with a prefix, in string order (so "1", "10", "2"), at a rate in
// frames per second on the kit's unscaled clock, at most one frame per update (a long frame is
// caught up over the following updates, never skipped). The frame list is built at `Start` and
// again when the prefix changes. Without a sprite or an atlas there are no frames and nothing moves.
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Platform/Corlib/System/List.h"

class UISpriteFrameAnimator : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UISpriteFrameAnimator, OlvexEngine::ScriptBehaviour)
public:
    using NameList = sys::List<rt::Ref<rt::String>>;

    int32_t framesPerSecond;
    rt::Ref<rt::String> namePrefix;
    bool loop;
    bool snapEachFrame;
    rt::Ref<UIAtlasSprite> targetSprite;
    float elapsed;
    int32_t frameIndex;
    bool playing;
    rt::Ref<NameList> frameNames;

    void ctor();

    int32_t GetFrameCount() const { return frameNames->get_Count(); }
    int32_t GetFramesPerSecond() const { return framesPerSecond; }
    void SetFramesPerSecond(int32_t value) { framesPerSecond = value; }
    bool GetLoop() const { return loop; }
    void SetLoop(bool value) { loop = value; }
    rt::Ref<rt::String> GetNamePrefix() const { return namePrefix; }
    void SetNamePrefix(rt::Ref<rt::String> value);
    bool IsPlaying() const { return playing; }
    void Play() { playing = true; }
    void Pause() { playing = false; }
    void ResetToBeginning();
    void RebuildFrameList();

    // ---- Engine messages ----
    void Start() { RebuildFrameList(); }
    void Update();

private:
    void Show(int32_t index);
};
