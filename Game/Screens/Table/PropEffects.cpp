#include "Game/Screens/Table/PropEffects.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"

#include <algorithm>
#include <string>

namespace
{
template <class T>
rt::Ref<T> PropEffectRequired(rt::Ref<T> value)
{
    if (!Alive(value.get()))
        rt::ThrowNullReference();
    return value;
}

// Moves `made` the least way that brings its widgets (hidden ones too) whole onto the UI camera's
// screen, with `rise` world units left free above them (a text that floats up keeps in sight): a
// seat's avatar sits near the screen's edge, and a hit centred on it would lie partly beyond.
// Without a UI camera it stays where it is.
void KeepOnScreen(const rt::Ref<OlvexEngine::GameObject>& made, float rise)
{
    using OlvexEngine::Vector3;
    rt::Ref<OlvexEngine::GameObject> eye = OlvexEngine::GameObject::Find(ScreenText(ContentNames::kUICamera));
    rt::Ref<OlvexEngine::Camera> camera = Alive(eye.get()) ? eye->GetComponent<OlvexEngine::Camera>() : nullptr;
    if (!Alive(camera.get()))
        return;
    rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets = made->GetComponentsInChildren<UIWidgetBase>(true);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int32_t i = 0; widgets && i < widgets->Length(); ++i)
    {
        rt::Ref<UIAnchoredRect::Points> corners = (*widgets)[i]->GetWorldCornerPoints();
        for (int32_t k = 0; k < 4; ++k)
        {
            const Vector3 v = camera->WorldToViewportPoint((*corners)[k]);
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
    }
    if (x0 > x1)
        return;
    const Vector3 at = made->get_transform()->get_position();
    const Vector3 here = camera->WorldToViewportPoint(at);
    y1 += camera->WorldToViewportPoint(Vector3(at.x, at.y + rise, at.z)).y - here.y;
    // In from the edge it crosses, never past the other; past both (wider than the screen) it
    // keeps its centre.
    auto inward = [](float low, float high) {
        if (low < 0.0f && high <= 1.0f)
            return std::min(-low, 1.0f - high);
        if (high > 1.0f && low >= 0.0f)
            return std::max(1.0f - high, -low);
        return 0.0f;
    };
    const float dx = inward(x0, x1), dy = inward(y0, y1);
    if (dx == 0.0f && dy == 0.0f)
        return;
    // At the target's depth, where the UI camera draws it over the seat: the viewport's third
    // figure does not bring the depth back.
    const Vector3 moved = camera->ViewportToWorldPoint(Vector3(here.x + dx, here.y + dy, here.z));
    made->get_transform()->set_position(Vector3(moved.x, moved.y, at.z));
}

// A copy of the prefab at `path` under the UI root (the scene's top without one), placed at the
// target position, or as near it as keeps it on screen with `rise` world units above it; null when
// the prefab is missing.
rt::Ref<OlvexEngine::GameObject> MakeAtTarget(const char* path, float rise = 0.0f)
{
    rt::Ref<OlvexEngine::GameObject> prefab =
        OlvexEngine::Resources::Load<OlvexEngine::GameObject>(ScreenText(path));
    if (!Alive(prefab.get()))
    {
        GameLog::Log(ScreenText(std::string("prop effect: no prefab ") + path));
        return nullptr;
    }
    rt::Ref<OlvexEngine::GameObject> root = OlvexEngine::GameObject::Find(ScreenText(ContentNames::kUIRoot));
    rt::Ref<OlvexEngine::GameObject> made = UITools::InstantiateUnder(Alive(root.get()) ? root : nullptr, prefab);
    made->get_transform()->set_position(PropHitKinds::Target());
    KeepOnScreen(made, rise);
    return made;
}

void TurnAboutZ(const rt::Ref<OlvexEngine::GameObject>& go, float deltaTime)
{
    go->get_transform()->Rotate(OlvexEngine::Vector3(0.0f, 0.0f, deltaTime * PropFlyEffect::kTurnDegreesPerSecond),
                                OlvexEngine::Space::Self);
}
} // namespace

int32_t PropHitKinds::KindOfFrames(const std::string& frameText)
{
    for (int32_t i = 0; i < kCount; ++i)
        if (frameText == UIAssetNames::kPropHitPrefixes[i])
            return kFirst + i;
    return 0;
}

OlvexEngine::Vector3 PropHitKinds::Target()
{
    const float* at = GameGlobals::PropTargetPosition;
    return OlvexEngine::Vector3(at[0], at[1], at[2]);
}

// ---- [Screen shake] ----

OLX_REGISTER(ScreenShake, "", rt::kGameImageName)
{
    c.field("shakenCamera", &ScreenShake::shakenCamera, rt::Public);
    c.ctor(&ScreenShake::ctor);
    c.method("Awake", &ScreenShake::Awake);
    c.method("Start", &ScreenShake::Start);
    c.method("Update", &ScreenShake::Update);
    c.method("OnDestroy", &ScreenShake::OnDestroy);
}

rt::Ref<ScreenShake> ScreenShake::get_Instance()
{
    return Alive(instance.get()) ? instance : nullptr;
}

void ScreenShake::ctor()
{
    frequency = kFrequency;
    amplitude = kAmplitude;
}

void ScreenShake::Awake()
{
    instance = this;
    if (!Alive(shakenCamera.get()))
        shakenCamera = OlvexEngine::Camera::get_main();
}

void ScreenShake::OnDestroy()
{
    if (instance.get() == this)
        instance = nullptr;
}

void ScreenShake::ResetShake()
{
    shaking = false;
    remaining = kSeconds;
    frequency = kFrequency;
    elapsed = 0.03f;
    amplitude = kAmplitude;
}

void ScreenShake::Update()
{
    Advance(OlvexEngine::Time::get_deltaTime());
}

void ScreenShake::Advance(float deltaTime)
{
    if (!shaking || remaining <= 0.0f)
        return;
    remaining -= deltaTime;
    if (remaining <= 0.0f)
    {
        SetViewport(0.0f, 0.0f);
        ResetShake();
        return;
    }
    elapsed += deltaTime;
    if (double(elapsed) > 1.0 / double(frequency))
    {
        elapsed = 0.0f;
        const float r1 = OlvexEngine::Random::get_value();
        const float r2 = OlvexEngine::Random::get_value();
        SetViewport(amplitude * (2.0f * r1 - 1.0f), amplitude * (2.0f * r2 - 1.0f));
    }
}

void ScreenShake::SetViewport(float x, float y)
{
    if (Alive(shakenCamera.get()))
        shakenCamera->set_rect(OlvexEngine::Rect(x, y, 1.0f, 1.0f));
}

// ---- [Flight] ----

OLX_REGISTER(PropFlyEffect, "", rt::kGameImageName)
{
    c.field("icons", &PropFlyEffect::icons, rt::Public);
    c.field("moveSpeed", &PropFlyEffect::moveSpeed, rt::Public);
    c.ctor(&PropFlyEffect::ctor);
    c.method("Update", &PropFlyEffect::Update);
    c.method("Arrive", &PropFlyEffect::Arrive);
}

void PropFlyEffect::Launch(int32_t kind)
{
    GameLog::Log(ScreenText("prop flight " + std::to_string(kind)));
    if (rt::Ref<GameSoundPlayer> player = GameSoundPlayer::get_Instance())
        player->PlayEffect(ScreenText(ContentNames::kPropFlySound));
    const int32_t slot = PropHitKinds::Slot(kind);
    if (slot < 0)
        return;
    if (!icons || slot >= icons->Length())
        rt::ThrowNullReference();
    rt::Ref<OlvexEngine::GameObject> icon = PropEffectRequired((*icons)[slot]);
    icon->SetActive(true);
    if (rt::Ref<UIAtlasSprite> sprite = icon->GetComponent<UIAtlasSprite>())
        sprite->SetSpriteName(ScreenText(UIAssetNames::kPropPrefix + std::to_string(kind)));
    frameCount = UIAssetNames::kPropHitFrameCounts[slot];
    frameText = ScreenText(UIAssetNames::kPropHitPrefixes[slot]);
    if (slot == 0)
    {
        flying = true;
        Invoke(ScreenText("Arrive"), kArcSeconds);
    }
}

void PropFlyEffect::Update()
{
    Advance(OlvexEngine::Time::get_deltaTime());
}

void PropFlyEffect::Advance(float deltaTime)
{
    using OlvexEngine::Vector3;
    if (!icons)
        return;
    const Vector3 target = PropHitKinds::Target();
    if (flying)
    {
        // The arc bends round a centre below the midpoint; the scheduled call ends it, wherever
        // the icon is then.
        rt::Ref<OlvexEngine::Transform> moved = PropEffectRequired((*icons)[0])->get_transform();
        const Vector3 p = moved->get_position();
        const Vector3 centre = Vector3::op_Subtraction(Vector3::op_Multiply(Vector3::op_Addition(p, target), 0.5f),
                                                       Vector3(0.0f, kArcDrop, 0.0f));
        moved->set_position(Vector3::op_Addition(
            Vector3::Slerp(Vector3::op_Subtraction(p, centre), Vector3::op_Subtraction(target, centre), kArcStep),
            centre));
        return;
    }
    for (int32_t slot = 1; slot < PropHitKinds::kCount && slot < icons->Length(); ++slot)
    {
        rt::Ref<OlvexEngine::GameObject> icon = (*icons)[slot];
        if (!Alive(icon.get()) || !icon->get_activeSelf())
            continue;
        rt::Ref<OlvexEngine::Transform> moved = icon->get_transform();
        moved->set_position(Vector3::StepTowards(moved->get_position(), target, deltaTime * moveSpeed));
        TurnAboutZ(icon, deltaTime);
        if (Vector3::op_Equality(moved->get_position(), target))
            Arrive();
        return;
    }
}

void PropFlyEffect::Arrive()
{
    // Once only: the arc's call and a straight flight's landing cannot both make a hit.
    if (!frameText)
        return;
    rt::Ref<rt::String> text = frameText;
    frameText = nullptr;
    flying = false;
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(get_gameObject()));
    if (rt::Ref<OlvexEngine::GameObject> hit = MakeAtTarget(ContentNames::kPropHitPrefab))
        PropEffectRequired(hit->GetComponent<PropHitAnimation>())->Setup(text, frameCount);
}

// ---- [Hit animation] ----

OLX_REGISTER(PropHitAnimation, "", rt::kGameImageName)
{
    c.field("sprite", &PropHitAnimation::sprite, rt::Public);
    c.field("burst", &PropHitAnimation::burst, rt::Public);
    c.field("frameInterval", &PropHitAnimation::frameInterval, rt::Public);
    c.ctor(&PropHitAnimation::ctor);
    c.method("Start", &PropHitAnimation::Start);
    c.method("Update", &PropHitAnimation::Update);
    c.method("Finish", &PropHitAnimation::Finish);
}

void PropHitAnimation::Setup(rt::Ref<rt::String> text, int32_t count)
{
    frameText = text;
    frameCount = count;
    active = true;
    kind = PropHitKinds::KindOfFrames(rt::StringToUtf8(text));
}

void PropHitAnimation::Start()
{
    PropEffectRequired(sprite)->SetSpriteName(nullptr);
}

void PropHitAnimation::Update()
{
    Advance(OlvexEngine::Time::get_deltaTime());
}

void PropHitAnimation::Advance(float deltaTime)
{
    if (!active)
        return;
    rt::Ref<UIAtlasSprite> shown = PropEffectRequired(sprite);
    if (kind == PropHitKinds::kFirst + 1)
    {
        shown->SetSpriteName(frameText);
        TurnAboutZ(shown->get_gameObject(), deltaTime);
        rt::Ref<OlvexEngine::GameObject> shownBurst = PropEffectRequired(burst);
        if (!shownBurst->get_activeSelf())
        {
            shownBurst->SetActive(true);
            if (rt::Ref<UIAtlasSprite> burstSprite = shownBurst->GetComponent<UIAtlasSprite>())
                burstSprite->SetSpriteName(ScreenText(UIAssetNames::kPropHitBurst));
            Invoke(ScreenText("Finish"), kBurstSeconds);
        }
        return;
    }
    if (kind == PropHitKinds::kFirst + 3)
        if (rt::Ref<ScreenShake> shake = ScreenShake::get_Instance())
            shake->StartShake();
    elapsed += deltaTime;
    const int32_t steps = int32_t(elapsed / frameInterval);
    if (steps < 1)
        return;
    if (frameIndex >= frameCount)
    {
        // Past the last image: no image beyond the frames is ever named.
        Finish();
        return;
    }
    shown->SetSpriteName(ScreenText(rt::StringToUtf8(frameText) + std::to_string(frameIndex)));
    elapsed -= float(steps) * frameInterval;
    ++frameIndex;
}

void PropHitAnimation::Finish()
{
    if (!active)
        return;
    active = false;
    // The text rises for as long as it shows: it starts low enough to stay in sight.
    const float rise = PropHitLabel::kRiseSpeed * PropHitLabel::kShownSeconds;
    if (rt::Ref<OlvexEngine::GameObject> made = MakeAtTarget(ContentNames::kPropHitLabelPrefab, rise))
        PropEffectRequired(made->GetComponent<PropHitLabel>())->SetKind(kind);
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(get_gameObject()));
}

// ---- [Floating text] ----

OLX_REGISTER(PropHitLabel, "", rt::kGameImageName)
{
    c.field("speed", &PropHitLabel::speed, rt::Public);
    c.field("label", &PropHitLabel::label, rt::Public);
    c.ctor(&PropHitLabel::ctor);
    c.method("Start", &PropHitLabel::Start);
    c.method("Update", &PropHitLabel::Update);
    c.method("Finish", &PropHitLabel::Finish);
}

void PropHitLabel::SetKind(int32_t kind)
{
    const int32_t slot = PropHitKinds::Slot(kind);
    if (slot >= 0)
        PropEffectRequired(label)->SetText(GameUtil::LocalText(kTexts[slot]));
}

void PropHitLabel::Start()
{
    // Straight up from where it was made (beside the target where the screen's edge is near).
    const OlvexEngine::Vector3 at = PropHitKinds::Target();
    target = OlvexEngine::Vector3(get_transform()->get_position().x, at.y + kRise, 0.0f);
    Invoke(ScreenText("Finish"), kShownSeconds);
}

void PropHitLabel::Update()
{
    Advance(OlvexEngine::Time::get_deltaTime());
}

void PropHitLabel::Advance(float deltaTime)
{
    rt::Ref<OlvexEngine::Transform> moved = get_transform();
    moved->set_position(OlvexEngine::Vector3::StepTowards(moved->get_position(), target, deltaTime * speed));
}

void PropHitLabel::Finish()
{
    // Only while its UI root is there: a scene on its way out takes the text with it.
    if (Alive(OlvexEngine::GameObject::Find(ScreenText(ContentNames::kUIRoot)).get()))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(get_gameObject()));
}
