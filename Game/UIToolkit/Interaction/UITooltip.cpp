/*
 * Runs a single tooltip window through a static entry point. Show and Hide forward to the live
 * instance, where SetText measures the text, sizes the background and works out the resting
 * position, and then only sets a target alpha. Update does the visible work: frame by frame it
 * moves the current alpha towards the target and derives widget alpha, scale and offset from it.
 * SetText and Update share `restPosition`, `tooltipSize` and `hoverObject`, so a change to one has
 * to fit the other.
 */
#include "Game/UIToolkit/Interaction/UITooltip.h"

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

#include <algorithm>
#include <cmath>

namespace
{
using OlvexEngine::Vector3;

} // namespace

void UITooltip::ctor()
{
    // A rate, not a duration: in a frame of 0.02 s the fade covers 0.02 * 10 = 0.2 of the distance
    // still left.
    appearSpeed = 10.0f;
    scalingTransitions = true;
    tooltipSize = Vector3(0, 0, 0);
}

void UITooltip::Awake() { instance = rt::Ref<UITooltip>(this); }

void UITooltip::OnDestroy()
{
    // Cleared only by the tooltip that holds the slot, so destroying an older one does not switch
    // off a newer one that has taken over.
    if (instance.get() == this)
        instance = nullptr;
}

void UITooltip::Show(rt::Ref<rt::String> text)
{
    if (Alive(instance.get()))
        instance->SetText(text);
}

void UITooltip::Hide()
{
    if (!Alive(instance.get()))
        return;
    instance->hoverObject = nullptr;
    // Only the target changes here; the window disappears over the following Updates.
    instance->targetAlpha = 0.0f;
}

// Tells the goal, not the picture: true from the moment of Show while still fading in, false as
// soon as hiding begins.
bool UITooltip::get_isVisible() { return Alive(instance.get()) && instance->targetAlpha == 1.0f; }

void UITooltip::Start()
{
    cachedTransform = get_transform();
    // Collected once, so widgets added under the window later take no part in the fade.
    childWidgets = get_gameObject()->GetComponentsInChildren<UIWidgetBase>();
    restPosition = cachedTransform->get_localPosition();
    if (!Alive(uiCamera.get()))
        uiCamera = UITools::LayerCamera(get_gameObject()->get_layer());
    // Update writes alpha only while current and target differ, so the hidden state has to be
    // applied here.
    SetAlpha(0.0f);
}

void UITooltip::SetAlpha(float alpha)
{
    for (int32_t i = 0; childWidgets && i < childWidgets->Length(); ++i)
    {
        rt::Ref<UIWidgetBase> w = (*childWidgets)[i];
        if (!Alive(w.get()))
            continue;
        OlvexEngine::Color c = w->GetColor();
        c.a = alpha;
        w->SetColor(c);
    }
}

void UITooltip::SetText(rt::Ref<rt::String> text)
{
    if (!Alive(textLabel.get()) || sys::Str::IsNullOrEmpty(text))
    {
        hoverObject = nullptr;
        targetAlpha = 0.0f;
        return;
    }
    targetAlpha = 1.0f;
    // Remembered so that Update can tell when the pointer has moved on to something else.
    hoverObject = UICamera::rayHitObject;
    textLabel->SetText(text);
    restPosition = Vector3(UICamera::lastPointerPosition.x, UICamera::lastPointerPosition.y, 0.0f);
    rt::Ref<OlvexEngine::Transform> labelTransform = textLabel->get_transform();
    const Vector3 o = labelTransform->get_localPosition();
    const Vector3 s = labelTransform->get_localScale();
    const OlvexEngine::Vector2 measured = textLabel->GetMeasuredSize();
    tooltipSize = Vector3(measured.x * s.x, measured.y * s.y, 0.0f);
    if (Alive(background.get()))
    {
        const OlvexEngine::Vector4 b = background->GetBorder();
        // The label's offset from the window's corner serves as padding on both sides; y is
        // negated because the label sits below the top edge. With borders of 4, o.x = 10 and a
        // text 100 wide, the sum is 100 + 8 + 12 = 120, which is 10 on either side.
        tooltipSize.x += b.x + b.z + (o.x - b.x) * 2.0f;
        tooltipSize.y += b.y + b.w + (-o.y - b.y) * 2.0f;
        background->SetWidth(UIMathUtil::RoundEven(tooltipSize.x));
        background->SetHeight(UIMathUtil::RoundEven(tooltipSize.y));
    }
    const float width = float(OlvexEngine::Screen::get_width());
    const float height = float(OlvexEngine::Screen::get_height());
    if (!cachedTransform)
        cachedTransform = get_transform();
    if (Alive(uiCamera.get()))
    {
        float x = std::clamp(restPosition.x / width, 0.0f, 1.0f);
        float y = std::clamp(restPosition.y / height, 0.0f, 1.0f);
        rt::Ref<OlvexEngine::Transform> parent = cachedTransform->get_parent();
        const float parentScale = Alive(parent.get()) ? parent->get_lossyScale().y : 1.0f;
        const float activeSize = uiCamera->get_orthographicSize() / parentScale;
        // Screen pixels per unit of the parent's space. With height 800, camera size 1 and parent
        // scale 0.0025, activeSize is 400 and ratio 1; a tooltip 200 wide on a screen of 1000 then
        // takes 0.2 of the width, and x is held at 0.8 or less.
        const float ratio = height * 0.5f / activeSize;
        const float extentX = ratio * tooltipSize.x / width;
        const float extentY = ratio * tooltipSize.y / height;
        x = std::min(x, 1.0f - extentX); // the window hangs right of and below the pointer
        y = std::max(y, extentY);
        cachedTransform->set_position(uiCamera->ViewportToWorldPoint(Vector3(x, y, 0.0f)));
        const Vector3 local = cachedTransform->get_localPosition();
        // Read back in local space and rounded to whole units, since Update moves the window in
        // local space and ends exactly here.
        restPosition = Vector3(float(UIMathUtil::RoundEven(local.x)), float(UIMathUtil::RoundEven(local.y)), local.z);
        cachedTransform->set_localPosition(restPosition);
        return;
    }
    // Without a camera the position stays in pixels and is then counted from the screen's centre:
    // on a width of 1000, a pointer at 950 and a tooltip 200 wide give 800, then 300.
    if (restPosition.x + tooltipSize.x > width)
        restPosition.x = width - tooltipSize.x;
    if (restPosition.y - tooltipSize.y < 0.0f)
        restPosition.y = tooltipSize.y;
    restPosition.x -= width * 0.5f;
    restPosition.y -= height * 0.5f;
}

void UITooltip::Update()
{
    if (hoverObject.get() != UICamera::rayHitObject.get())
    {
        hoverObject = nullptr;
        targetAlpha = 0.0f;
    }
    if (currentAlpha == targetAlpha)
        return;
    // The clamp keeps a long frame from overshooting the target.
    const float t = std::clamp(UIUnscaledTime::GetDeltaTime() * appearSpeed, 0.0f, 1.0f);
    currentAlpha = currentAlpha + (targetAlpha - currentAlpha) * t;
    // Moving by a share of the remaining distance only creeps up on the target; the snap lets the
    // equality test above end the work.
    if (std::fabs(currentAlpha - targetAlpha) < 0.001f)
        currentAlpha = targetAlpha;
    SetAlpha(currentAlpha * currentAlpha);
    if (!scalingTransitions)
        return;
    // For a tooltip of 200 by 100 the hidden position lies 50 left and 25 up. At a fade of 0.5 the
    // scale is 1.25 and the window is 25 left and 12.5 up of its resting place.
    const Vector3 offset(tooltipSize.x * 0.25f, -tooltipSize.y * 0.25f, 0.0f);
    const float scale = 1.5f - currentAlpha * 0.5f;
    cachedTransform->set_localScale(Vector3(scale, scale, scale));
    const Vector3 hidden = restPosition - offset;
    cachedTransform->set_localPosition(hidden + (restPosition - hidden) * currentAlpha);
}

OLX_REGISTER(UITooltip, "", rt::kGameImageName)
{
    c.field("uiCamera", &UITooltip::uiCamera, rt::Public);
    c.field("textLabel", &UITooltip::textLabel, rt::Public);
    c.field("background", &UITooltip::background, rt::Public);
    c.field("appearSpeed", &UITooltip::appearSpeed, rt::Public);
    c.field("scalingTransitions", &UITooltip::scalingTransitions, rt::Public);
    c.ctor(&UITooltip::ctor);
    c.method("Awake", &UITooltip::Awake);
    c.method("OnDestroy", &UITooltip::OnDestroy);
    c.method("Start", &UITooltip::Start);
    c.method("Update", &UITooltip::Update);
}
