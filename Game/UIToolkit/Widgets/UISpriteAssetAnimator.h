#pragma once
// A flip-book of engine Sprite assets on the SpriteRenderer or the sprite-asset widget of the same
// object (the renderer wins when both are there), forwards or, at a negative rate, backwards, on
// the engine's scaled or unscaled clock. Its playing state is the component's enabled state:
// pausing, finishing a non-looping run, or having no frames or nothing to show them on disables
// it, so a stopped animator costs nothing per frame. A rate of 0 holds the current frame while it
// stays enabled. The widget shows a frame from its next frame update.
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UISpriteAssetWidget.h"
#include "Platform/Ravlet/Array.h"

class UISpriteAssetAnimator : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UISpriteAssetAnimator, OlvexEngine::ScriptBehaviour)
public:
    using SpriteArray = rt::Array<rt::Ref<OlvexEngine::Sprite>>;

    int32_t framesPerSecond;
    bool ignoreTimeScale;
    bool loop;
    rt::Ref<SpriteArray> frames;
    rt::Ref<OlvexEngine::SpriteRenderer> spriteRenderer;
    rt::Ref<UISpriteAssetWidget> spriteWidget;
    int32_t frameIndex;
    float nextFrameTime;

    void ctor();

    bool IsPlaying() { return get_enabled(); }
    int32_t GetFramesPerSecond() const { return framesPerSecond; }
    void SetFramesPerSecond(int32_t value) { framesPerSecond = value; }
    void Play();
    void Pause() { set_enabled(false); }
    void ResetToBeginning();
    void ShowCurrentFrame();

    // ---- Engine messages ----
    void Start() { Play(); }
    void Update();

private:
    int32_t FrameCount() const { return frames ? frames->Length() : 0; }
    // The frame after the current one in the rate's direction, unwrapped.
    int32_t NextIndex() const { return framesPerSecond > 0 ? frameIndex + 1 : frameIndex - 1; }
    float Now() const;
};
