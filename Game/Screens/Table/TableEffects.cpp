/*
 * Drives short visual effects: sprite animations played frame by frame, a score that floats up and
 * fades, and objects that remove themselves once their animation ends. Both frame players pass the
 * frame time from Update to Advance, which builds a sprite name from a prefix and a number; one
 * starts over at the end, the other destroys its object. The score passes through Show, FadeOut
 * and Remove, linked by method names given to the tween and to Invoke. One further component just
 * keeps its object across scene loads.
 */
#include "Game/Screens/Table/TableEffects.h"

#include "Game/Screens/ScreenSupport.h"
#include "Game/Tween/HashTween.h"
#include "Game/Tween/TweenKeys.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UISpriteFrameAnimator.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <string>

namespace
{
// Returns the reference unchanged when it is alive, so calls can be chained on it, and otherwise
// raises a null reference exception at the point of use.
template <class T>
rt::Ref<T> EffectRequired(rt::Ref<T> value)
{
    if (!Alive(value.get()))
        rt::ThrowNullReference();
    return value;
}

// The number is appended without padding: prefix "fx_" and frame 7 give "fx_7", so the atlas names
// must be written that way.
rt::Ref<rt::String> FrameName(const rt::Ref<rt::String>& prefix, int32_t frame)
{
    return ScreenText(rt::StringToUtf8(prefix) + std::to_string(frame));
}

rt::Ref<rt::Object> EffectText(const char* text)
{
    return rt::Ref<rt::Object>(rt::NewStringUtf8(text));
}
} // namespace

OLX_REGISTER(SpriteFrameLoop, "", rt::kGameImageName)
{
    c.field("sprite", &SpriteFrameLoop::sprite, rt::Public);
    c.field("endFrame", &SpriteFrameLoop::endFrame, rt::Public);
    c.field("prefix", &SpriteFrameLoop::prefix, rt::Public);
    c.field("startFrame", &SpriteFrameLoop::startFrame, rt::Public);
    c.field("interval", &SpriteFrameLoop::interval, rt::Public);
    c.ctor(&SpriteFrameLoop::ctor);
    c.method("Start", &SpriteFrameLoop::Start);
    c.method("Update", &SpriteFrameLoop::Update);
}

void SpriteFrameLoop::Update()
{
    Advance(OlvexEngine::Time::get_deltaTime());
}

void SpriteFrameLoop::Advance(float deltaTime)
{
    elapsed += deltaTime;
    // The interval has to be above zero, since the quotient is cast to an integer.
    const int32_t steps = int32_t(elapsed / interval);
    if (steps < 1)
        return;
    // endFrame is exclusive: with start 1 and end 4 the loop shows 1, 2, 3, 1 and so on.
    if (currentFrame >= endFrame)
        currentFrame = startFrame;
    EffectRequired(sprite)->SetSpriteName(FrameName(prefix, currentFrame));
    // Removes all the whole intervals but moves on by one frame only. With an interval of 0.1 and
    // 0.25 elapsed, one frame shows and 0.05 is carried over, so a slow frame delays the animation
    // instead of skipping pictures.
    elapsed -= float(steps) * interval;
    ++currentFrame;
}

OLX_REGISTER(SpriteFrameOnce, "", rt::kGameImageName)
{
    c.field("spriteObject", &SpriteFrameOnce::spriteObject, rt::Public);
    c.field("endFrame", &SpriteFrameOnce::endFrame, rt::Public);
    c.field("prefix", &SpriteFrameOnce::prefix, rt::Public);
    c.field("startFrame", &SpriteFrameOnce::startFrame, rt::Public);
    c.field("interval", &SpriteFrameOnce::interval, rt::Public);
    c.field("delay", &SpriteFrameOnce::delay, rt::Public);
    c.ctor(&SpriteFrameOnce::ctor);
    c.method("Start", &SpriteFrameOnce::Start);
    c.method("Update", &SpriteFrameOnce::Update);
}

void SpriteFrameOnce::Start()
{
    currentFrame = startFrame;
    // Clears the sprite name so that no picture is set while the delay runs.
    EffectRequired(EffectRequired(spriteObject)->GetComponent<UIAtlasSprite>())->SetSpriteName(nullptr);
}

void SpriteFrameOnce::Update()
{
    Advance(OlvexEngine::Time::get_deltaTime());
}

void SpriteFrameOnce::Advance(float deltaTime)
{
    elapsed += deltaTime;
    age += deltaTime;
    // elapsed keeps growing during the delay, so when the delay is longer than an interval the
    // first frame shows as soon as it ends.
    if (age < delay)
        return;
    const int32_t steps = int32_t(elapsed / interval);
    if (steps <= 0)
        return;
    rt::Ref<UIAtlasSprite> shown = EffectRequired(EffectRequired(spriteObject)->GetComponent<UIAtlasSprite>());
    // endFrame is not shown. The last picture keeps its full interval, and then the sprite is
    // cleared and the whole object destroyed.
    if (currentFrame >= endFrame)
    {
        shown->SetSpriteName(nullptr);
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(get_gameObject()));
        return;
    }
    shown->SetSpriteName(FrameName(prefix, currentFrame));
    elapsed -= float(steps) * interval;
    ++currentFrame;
}

OLX_REGISTER(FloatingScore, "", rt::kGameImageName)
{
    c.field("label", &FloatingScore::label, rt::Public);
    c.field("negativeFont", &FloatingScore::negativeFont, rt::Public);
    c.field("positiveFont", &FloatingScore::positiveFont, rt::Public);
    c.field("gainColor", &FloatingScore::gainColor, rt::Public);
    c.field("lossColor", &FloatingScore::lossColor, rt::Public);
    c.method("FadeOut", &FloatingScore::FadeOut);
    c.method("Remove", &FloatingScore::Remove);
}

// Shows the score and starts its rise. Zero takes the gain prefix but neither font nor colour, so
// the label keeps those it has; a negative value brings its own minus sign.
void FloatingScore::Show(int32_t value)
{
    rt::Ref<UILabel> shown = EffectRequired(label);
    if (value >= 0)
    {
        // The prefix goes through the label first, so its own text processing applies to it.
        shown->SetText(ScreenText(kGainPrefix));
        shown->SetText(ScreenText(rt::StringToUtf8(shown->GetText()) + std::to_string(value)));
    }
    else
    {
        shown->SetText(ScreenText(std::to_string(value)));
    }
    if (value > 0)
    {
        shown->SetAnyFont(positiveFont);
        shown->SetColor(gainColor);
    }
    else if (value < 0)
    {
        shown->SetAnyFont(negativeFont);
        shown->SetColor(lossColor);
    }
    get_gameObject()->SetActive(true);

    // Four pairs laid out flat, with the key at each even index and its value right after it, so a
    // new option needs two more slots. "FadeOut" must match the registered method name, as the
    // tween's end refers to it.
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> pairs(rt::NewArray<rt::Ref<rt::Object>>(8));
    (*pairs)[0] = EffectText(TweenKeys::kLocalSpace);
    (*pairs)[1] = rt::Ref<rt::Object>(rt::BoxValue(true));
    (*pairs)[2] = EffectText(TweenKeys::kDuration);
    (*pairs)[3] = rt::Ref<rt::Object>(rt::BoxValue(double(kRiseSeconds)));
    (*pairs)[4] = EffectText(TweenKeys::kOnEnd);
    (*pairs)[5] = EffectText("FadeOut");
    (*pairs)[6] = EffectText(TweenKeys::kAmount);
    (*pairs)[7] = rt::Ref<rt::Object>(rt::BoxValue(OlvexEngine::Vector3(1.0f, 1.0f, 0.0f)));
    HashTween::TweenPositionBy(get_gameObject(), HashTween::BuildArgs(pairs));
}

void FloatingScore::FadeOut()
{
    UIAlphaTween::TweenTo(get_gameObject(), kFadeSeconds, 0.0f);
    // Uses the same time as the fade, so the object goes when it has become transparent.
    Invoke(ScreenText("Remove"), kFadeSeconds);
}

void FloatingScore::Remove()
{
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(get_gameObject()));
    OlvexEngine::Resources::UnloadUnusedAssets();
}

OLX_REGISTER(EffectAutoRemover, "", rt::kGameImageName)
{
    c.field("animation", &EffectAutoRemover::animation, rt::Public);
    c.method("Update", &EffectAutoRemover::Update);
}

void EffectAutoRemover::Update()
{
    // A missing or destroyed animation counts as finished, so such an object is removed on its
    // first update.
    if (Alive(animation.get()) && animation->IsPlaying())
        return;
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(get_gameObject()));
    OlvexEngine::Resources::UnloadUnusedAssets();
}

OLX_REGISTER(PersistentObject, "", rt::kGameImageName)
{
    c.method("Awake", &PersistentObject::Awake);
}

void PersistentObject::Awake()
{
    // Applies to the game object and not just this component, so its other components and children
    // survive a scene load too.
    OlvexEngine::Object::DontDestroyOnLoad(rt::Ref<OlvexEngine::Object>(get_gameObject()));
}
