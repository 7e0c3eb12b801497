/*
 * Turns the screen size and the scaling settings into an active height, then scales the root
 * object so that this many UI units span two world units. Awake caches the transform, Start
 * applies the scale silently, and Update repeats the check and tells the hierarchy when the scale
 * really changed. Enabled roots register themselves in a shared list, which the static broadcasts
 * walk and which also carries language-change messages.
 */
#include "Game/UIToolkit/Panels/UIRootScaler.h"

#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <limits>

using namespace OlvexEngine;

OLX_REGISTER(UIRootScaler, "", rt::kGameImageName)
{
    c.field("scaleMode", &UIRootScaler::scaleMode, rt::Public);
    c.field("designWidth", &UIRootScaler::designWidth, rt::Public);
    c.field("designHeight", &UIRootScaler::designHeight, rt::Public);
    c.field("minHeight", &UIRootScaler::minHeight, rt::Public);
    c.field("maxHeight", &UIRootScaler::maxHeight, rt::Public);
    c.field("widthMustFit", &UIRootScaler::widthMustFit, rt::Public);
    c.field("heightMustFit", &UIRootScaler::heightMustFit, rt::Public);
    c.field("scaleByDpi", &UIRootScaler::scaleByDpi, rt::Public);
    c.field("shrinkPortrait", &UIRootScaler::shrinkPortrait, rt::Public);
    c.ctor(&UIRootScaler::ctor);
    c.method("Awake", &UIRootScaler::Awake);
    c.method("OnEnable", &UIRootScaler::OnEnable);
    c.method("OnDisable", &UIRootScaler::OnDisable);
    c.method("Start", &UIRootScaler::Start);
    c.method("Update", &UIRootScaler::Update);
}

void UIRootScaler::ctor()
{
    scaleMode = FollowScreen;
    designWidth = 1280;
    designHeight = 720;
    minHeight = 320;
    maxHeight = 1536;
    heightMustFit = true;
}

rt::Ref<UIRootScaler::RootList> UIRootScaler::GetRootList()
{
    // The list is created on first use, so neither a broadcast nor the first OnEnable depends on
    // the other having run.
    if (!rootList)
        rootList = RootList::Make();
    return rootList;
}

int32_t UIRootScaler::GetFitRule() const
{
    // With neither flag set the rule is Cover; the constructor sets only heightMustFit, which
    // gives MatchHeight.
    if (widthMustFit)
        return heightMustFit ? Contain : MatchWidth;
    return heightMustFit ? MatchHeight : Cover;
}

int32_t UIRootScaler::GetActiveHeight()
{
    const Vector2 screen = UITools::ScreenSize();
    const float aspect = screen.x / screen.y;
    if (scaleMode != FollowScreen)
    {
        // Both design modes take this path. With a 1280x720 design on a 1024x768 screen the aspect
        // is 1.333 against 1.778, so Contain and MatchWidth return 1280 / 1.333 = 960 and the full
        // design width fits, while Cover and MatchHeight return 720.
        const int32_t rule = GetFitRule();
        if (rule == MatchHeight)
            return designHeight;
        const float design = float(designWidth) / float(designHeight);
        if (rule == MatchWidth || (rule == Contain && design > aspect) || (rule == Cover && design < aspect))
            return UIMathUtil::RoundEven(float(designWidth) / aspect);
        return designHeight;
    }
    float width = screen.x, height = screen.y;
    if (screen.y < float(minHeight))
    {
        // Width follows the clamped height so that the portrait test below still sees the screen's
        // shape: a 480x240 screen with minHeight 320 becomes 640x320.
        height = float(minHeight);
        width = aspect * float(minHeight);
    }
    else if (screen.y > float(maxHeight))
    {
        height = float(maxHeight);
        width = aspect * float(maxHeight);
    }
    // Dividing by an aspect below 1 raises the height, which makes everything smaller. A 1080x1920
    // screen clamped to 864x1536 gives 1536 / 0.5625, about 2731.
    if (width < height && shrinkPortrait)
        height = height / aspect;
    const int32_t result = UIMathUtil::RoundEven(height);
    return scaleByDpi ? UIMathUtil::ScaleForDpi(float(result)) : result;
}

float UIRootScaler::GetPixelSizeAdjustment()
{
    const int32_t h = UIMathUtil::RoundEven(UITools::ScreenSize().y);
    return h == -1 ? 1.0f : GetPixelSizeAdjustmentFor(h);
}

float UIRootScaler::GetPixelSizeAdjustmentFor(int32_t height)
{
    // The floor of 2 keeps the divisions below away from zero and negative heights.
    const int32_t h = std::max(2, height);
    // DesignSizeOnMobile counts as DesignSize here. An active height of 720 on a 1080-pixel screen
    // gives 0.667 units per pixel.
    if (GetEffectiveMode() == DesignSize)
        return float(GetActiveHeight()) / float(h);
    // In FollowScreen mode a pixel is one unit unless the height was clamped: 240 pixels with
    // minHeight 320 gives 1.333.
    if (h < minHeight)
        return float(minHeight) / float(h);
    if (h > maxHeight)
        return float(maxHeight) / float(h);
    return 1.0f;
}

float UIRootScaler::GetPixelSizeAdjustmentOf(rt::Ref<GameObject> go)
{
    rt::Ref<UIRootScaler> root = UITools::FindComponentUpward<UIRootScaler>(go.get());
    // An object with no root above it is taken to use one unit per pixel.
    return Object::op_Implicit(root.get()) ? root->GetPixelSizeAdjustment() : 1.0f;
}

void UIRootScaler::ApplyScale(bool notify)
{
    // Nothing happens until Awake has cached the transform.
    if (!Object::op_Implicit(cachedTransform.get()))
        return;
    const int32_t active = GetActiveHeight();
    // A zero or negative height would give an infinite or mirrored scale.
    if (active <= 0)
        return;
    // An active height of 720 gives 2 / 720, about 0.00278.
    const float s = 2.0f / float(active);
    const Vector3 scale = cachedTransform->get_localScale();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The tolerance is the smallest positive float, so at normal scales this is an exact
    // comparison. It keeps Update from writing the transform and sending the refresh message on
    // frames where nothing changed.
    if (std::abs(scale.x - s) <= tiny && std::abs(scale.y - s) <= tiny && std::abs(scale.z - s) <= tiny)
        return;
    cachedTransform->set_localScale(Vector3(s, s, s));
    if (notify)
        BroadcastMessage(rt::NewStringUtf8(UIToolkitTexts::kRefreshAnchorsMessage));
}

void UIRootScaler::BroadcastToRoots(rt::Ref<rt::String> message)
{
    rt::Ref<RootList> roots = GetRootList();
    for (int32_t i = 0; i < roots->count; ++i)
    {
        rt::Ref<UIRootScaler> root = roots->GetAt(i);
        if (Object::op_Implicit(root.get()))
            root->BroadcastMessage(message, SendMessageOptions::DontRequireReceiver);
    }
}

void UIRootScaler::BroadcastToRoots(rt::Ref<rt::String> message, rt::Ref<rt::Object> parameter)
{
    if (!parameter)
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(UIToolkitTexts::kNullBroadcastParameter)));
        return;
    }
    rt::Ref<RootList> roots = GetRootList();
    for (int32_t i = 0; i < roots->count; ++i)
    {
        rt::Ref<UIRootScaler> root = roots->GetAt(i);
        if (Object::op_Implicit(root.get()))
            root->BroadcastMessage(message, parameter, SendMessageOptions::DontRequireReceiver);
    }
}

void UIRootScaler::Awake()
{
    cachedTransform = get_transform();
}

void UIRootScaler::OnEnable()
{
    GetRootList()->Add(rt::Ref<UIRootScaler>(this));
    // Once roots exist, a language change reaches every one of them.
    if (!Localization::rootBroadcast)
        Localization::rootBroadcast = rt::MakeDelegate<void(rt::Ref<rt::String>)>(
            [](rt::Ref<rt::String> message) { BroadcastToRoots(message); });
}

void UIRootScaler::OnDisable()
{
    GetRootList()->Remove(rt::Ref<UIRootScaler>(this));
}

void UIRootScaler::Start()
{
    // A root and an orthographic-camera fitter would both size the same view: the root wins.
    rt::Ref<UIOrthoCameraFit> fitter = get_gameObject()->GetComponentInChildren<UIOrthoCameraFit>();
    if (Alive(fitter.get()))
    {
        Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(UIToolkitTexts::kRootDisablesOrthoFit)),
                                       rt::Ref<OlvexEngine::Object>(fitter.get()));
        fitter->set_enabled(false);
        rt::Ref<OlvexEngine::Camera> camera = fitter->get_gameObject()->GetComponent<OlvexEngine::Camera>();
        // An orthographic size of 1 shows two world units vertically, which is the height
        // ApplyScale fits the active height into.
        if (Alive(camera.get()))
            camera->set_orthographicSize(1.0f);
        // The scale is not applied on this path; the next Update does it and sends the refresh
        // message if the scale changes.
        return;
    }
    ApplyScale(false);
}
