/*
 * Builds a sorted list of sprite names from the target's atlas and walks it with a timer.
 * `RebuildFrameList` finds the sprite and gathers the names; `Update` adds up time, advances
 * `frameIndex` and passes it to `Show`, which renames the sprite. `playing` gates only `Update`,
 * so `ResetToBeginning` can show the first frame at once. The list must be built before frames can
 * be shown, which `Start` and a changed prefix see to.
 */
#include "Game/UIToolkit/Widgets/UISpriteFrameAnimator.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/System/Application.h"

OLX_REGISTER(UISpriteFrameAnimator, "", rt::kGameImageName)
{
    c.field("framesPerSecond", &UISpriteFrameAnimator::framesPerSecond, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("namePrefix", &UISpriteFrameAnimator::namePrefix, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("loop", &UISpriteFrameAnimator::loop, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("snapEachFrame", &UISpriteFrameAnimator::snapEachFrame, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.ctor(&UISpriteFrameAnimator::ctor);
    c.method("Start", &UISpriteFrameAnimator::Start);
    c.method("Update", &UISpriteFrameAnimator::Update);
}

void UISpriteFrameAnimator::ctor()
{
    framesPerSecond = 30;
    namePrefix = sys::Str::Empty();
    loop = true;
    snapEachFrame = true;
    playing = true;
    frameNames = rt::New<NameList>();
}

void UISpriteFrameAnimator::SetNamePrefix(rt::Ref<rt::String> value)
{
    if (sys::Str::Equals(namePrefix, value, sys::StringComparison::Ordinal))
        return;
    namePrefix = value;
    RebuildFrameList();
}

void UISpriteFrameAnimator::RebuildFrameList()
{
    if (!Alive(targetSprite.get()))
        targetSprite = get_gameObject()->GetComponent<UIAtlasSprite>();
    // Emptied before the early return, so a lost sprite or atlas leaves a count of 0 and `Update`
    // stops there.
    frameNames->Clear();
    if (!Alive(targetSprite.get()) || !Alive(targetSprite->GetAtlas().get()))
        return;
    rt::Ref<UISpriteAtlas::SpriteList> list = targetSprite->GetAtlas()->GetSpriteList();
    const bool all = !namePrefix || namePrefix->Length() == 0;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        rt::Ref<rt::String> name = list->get_Item(i)->name;
        if (all || (name && sys::Str::StartsWith(name, namePrefix, sys::StringComparison::InvariantCulture)))
            frameNames->Add(name);
    }
    frameNames->Sort();
}

void UISpriteFrameAnimator::Show(int32_t index)
{
    targetSprite->SetSpriteName(frameNames->get_Item(index));
    if (snapEachFrame)
        targetSprite->SnapToPixels();
}

void UISpriteFrameAnimator::ResetToBeginning()
{
    playing = true;
    frameIndex = 0;
    if (Alive(targetSprite.get()) && frameNames->get_Count() > 0)
        Show(0);
}

void UISpriteFrameAnimator::Update()
{
    if (!playing || frameNames->get_Count() < 2 || !OlvexEngine::Application::get_isPlaying() || framesPerSecond < 1)
        return;
    elapsed += OlvexEngine::Time::get_unscaledDeltaTime();
    const float rate = 1.0f / float(framesPerSecond);
    if (!(elapsed > rate))
        return;
    // Keeps the remainder: at 30 frames per second, 0.05 s elapsed shows one frame and carries
    // about 0.0167 s over.
    elapsed -= rate;
    if (++frameIndex >= frameNames->get_Count())
    {
        frameIndex = 0;
        // Without looping the last frame stays on screen, because frame 0 is not shown; a later
        // `Play` goes on from index 0 and shows index 1 next.
        playing = loop;
    }
    if (playing && Alive(targetSprite.get()))
        Show(frameIndex);
}
