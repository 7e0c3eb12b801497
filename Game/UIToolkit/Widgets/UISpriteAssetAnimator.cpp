/*
 * Steps through an array of sprites on a clock and hands the current one to a SpriteRenderer or,
 * failing that, to a widget's pendingSprite. Start goes through Play, which enables the component
 * and shows a frame; an Update past nextFrameTime then moves frameIndex one step and calls
 * ShowCurrentFrame, which also sets the next due time. frameIndex outlives a pause, so Play
 * resumes there, unless a non-looping run had no further frame to go to.
 */
#include "Game/UIToolkit/Widgets/UISpriteAssetAnimator.h"

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"

#include <cmath>

OLX_REGISTER(UISpriteAssetAnimator, "", rt::kGameImageName)
{
    c.field("framesPerSecond", &UISpriteAssetAnimator::framesPerSecond, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("ignoreTimeScale", &UISpriteAssetAnimator::ignoreTimeScale, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("loop", &UISpriteAssetAnimator::loop, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("frames", &UISpriteAssetAnimator::frames, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.ctor(&UISpriteAssetAnimator::ctor);
    c.method("Start", &UISpriteAssetAnimator::Start);
    c.method("Update", &UISpriteAssetAnimator::Update);
}

void UISpriteAssetAnimator::ctor()
{
    framesPerSecond = 20;
    ignoreTimeScale = true;
    loop = true;
}

float UISpriteAssetAnimator::Now() const
{
    return ignoreTimeScale ? OlvexEngine::Time::get_unscaledTime() : OlvexEngine::Time::get_time();
}

void UISpriteAssetAnimator::ShowCurrentFrame()
{
    if (!Alive(spriteRenderer.get()) && !Alive(spriteWidget.get()))
    {
        spriteRenderer = get_gameObject()->GetComponent<OlvexEngine::SpriteRenderer>();
        spriteWidget = get_gameObject()->GetComponent<UISpriteAssetWidget>();
        if (!Alive(spriteRenderer.get()) && !Alive(spriteWidget.get()))
        {
            set_enabled(false);
            return;
        }
    }
    // At 20 frames per second the next change is due 0.05 seconds on; fabs gives a rate of -20 the
    // same wait.
    if (framesPerSecond != 0)
        nextFrameTime = Now() + std::fabs(1.0f / float(framesPerSecond));
    rt::Ref<OlvexEngine::Sprite> frame = (*frames)[frameIndex];
    if (Alive(spriteRenderer.get()))
        spriteRenderer->set_sprite(frame);
    else
        spriteWidget->pendingSprite = frame;
}

void UISpriteAssetAnimator::Play()
{
    const int32_t count = FrameCount();
    if (count == 0)
        return;
    if (!get_enabled() && !loop)
    {
        // With 4 frames, a forward run stopped at index 3 gives 4 and restarts at 0; a backward
        // one stopped at 0 gives -1 and restarts at 3.
        const int32_t next = NextIndex();
        // A finished run starts again from its direction's first frame.
        if (next < 0 || next >= count)
            frameIndex = framesPerSecond < 0 ? count - 1 : 0;
    }
    // Enabling comes first, because ShowCurrentFrame disables the component again when it finds no
    // target.
    set_enabled(true);
    ShowCurrentFrame();
}

void UISpriteAssetAnimator::ResetToBeginning()
{
    frameIndex = framesPerSecond < 0 ? FrameCount() - 1 : 0;
    ShowCurrentFrame();
}

void UISpriteAssetAnimator::Update()
{
    const int32_t count = FrameCount();
    if (count == 0)
    {
        set_enabled(false);
        return;
    }
    if (framesPerSecond == 0)
        return;
    // However late this update is, the run moves by one frame; missed frames are not made up.
    const float t = Now();
    if (!(t > nextFrameTime))
        return;
    nextFrameTime = t;
    const int32_t next = NextIndex();
    if (!loop && (next < 0 || next >= count))
    {
        // frameIndex stays on the last frame shown, which is how Play later recognises a finished
        // run.
        set_enabled(false);
        return;
    }
    frameIndex = UIMathUtil::WrapIndex(next, count);
    ShowCurrentFrame();
}
