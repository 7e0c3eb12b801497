/*
 * Turns the factor handed over by the base tweener into a blend of a start and an end, and writes
 * it to a component of the same object or, for some tweens, of a child. Control runs from
 * `ApplyFactor` through an interpolation to `SetValue`, which finds its target and writes; the
 * transform tween has no `SetValue` and writes the pose itself. Reads take the same lookup, so
 * capturing a start value and writing a step work on the same target. Found targets are cached in
 * the component and looked up again when they are no longer alive. The size and scale tweens also
 * ask for a new table layout after their write.
 */
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

using OlvexEngine::Color;
using OlvexEngine::Mathf;
using OlvexEngine::Quaternion;
using OlvexEngine::Vector3;

namespace
{
// Extrapolates when the shaped factor leaves 0..1, so a curve that overshoots shows in the value:
// from 100 to 200 at 1.1 gives 100 * -0.1 + 220 = 210. The two-product form also lands exactly on
// `from` at 0 and on `to` at 1 for finite ends, with no rounding left over from a difference.
float Unclamped(float from, float to, float f)
{
    return from * (1.0f - f) + to * f;
}

// Blends the axes independently with the float overload, so an overshoot carries over to all
// three.
Vector3 Unclamped(Vector3 from, Vector3 to, float f)
{
    return Vector3(Unclamped(from.x, to.x, f), Unclamped(from.y, to.y, f), Unclamped(from.z, to.z, f));
}

// The table above the tween lays out again; without one the request is dropped for good.
void RefreshTable(OlvexEngine::Component* self, rt::Ref<UITableLayout>& table, bool& refreshTable)
{
    // `table` is the caller's own field, so a table found once is reused on later steps and the
    // upward search runs again only when that table is gone.
    if (!OlvexEngine::Object::op_Implicit(table.get()))
        table = UITools::FindComponentUpward<UITableLayout>(self->get_gameObject().get());
    if (!OlvexEngine::Object::op_Implicit(table.get()))
    {
        // This clears the tween's public field through the reference. Later steps then skip the
        // search, and a table that appears afterwards is not noticed until the field is set again.
        refreshTable = false;
        return;
    }
    table->RequestReposition(true);
}
} // namespace

// ---- [Alpha] ----

OLX_REGISTER(UIAlphaTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIAlphaTween::startValue, rt::Public);
    c.field("endValue", &UIAlphaTween::endValue, rt::Public);
    c.ctor(&UIAlphaTween::ctor);
    // The property goes through the same `GetValue` and `SetValue` as the tween steps: reading it
    // looks at the live target, and setting it changes the target while `startValue` and
    // `endValue` stay as they are.
    c.property("alpha", &UIAlphaTween::get_alpha, &UIAlphaTween::set_alpha);
}

void UIAlphaTween::ctor()
{
    // `ctor` is an ordinary method, not a C++ constructor, so the base part runs only because it
    // is called here. The same holds for the other `ctor` methods below.
    UITweenBase::ctor();
    startValue = 1.0f;
    endValue = 1.0f;
}

// Picks the target in a fixed order: the object's own rect or sprite renderer, then its renderer's
// material, then a rect among its children. Both `GetValue` and `SetValue` call this first, so it
// has to stay cheap while a target is alive.
void UIAlphaTween::ResolveTargets()
{
    // Again only once the target found before was destroyed.
    if (targetsResolved &&
        (Alive(resolvedRect.get()) || Alive(resolvedSprite.get()) || Alive(resolvedMaterial.get())))
        return;
    // The flag alone does not stop a new search, since the test above also wants a live target.
    // With nothing found, the next read or write searches again and can pick up a component added
    // later.
    targetsResolved = true;
    // Dropped before the early return below, which would otherwise keep a reference to a destroyed
    // material.
    resolvedMaterial = nullptr;
    resolvedRect = get_gameObject()->GetComponent<UIAnchoredRect>();
    resolvedSprite = get_gameObject()->GetComponent<OlvexEngine::SpriteRenderer>();
    // Rect and sprite can both be set here; the rect then wins, because reads and writes test it
    // first.
    if (Alive(resolvedRect.get()) || Alive(resolvedSprite.get()))
        return;
    rt::Ref<OlvexEngine::Renderer> renderer = get_gameObject()->GetComponent<OlvexEngine::Renderer>();
    if (Alive(renderer.get()))
        resolvedMaterial = renderer->get_material();
    // The child search is the last resort, reached when the object itself has no rect, no sprite
    // renderer and no usable material.
    if (!Alive(resolvedMaterial.get()))
        resolvedRect = get_gameObject()->GetComponentInChildren<UIAnchoredRect>();
}

float UIAlphaTween::GetValue()
{
    ResolveTargets();
    if (Alive(resolvedRect.get()))
        return resolvedRect->GetAlpha();
    if (Alive(resolvedSprite.get()))
        return resolvedSprite->get_color().a;
    if (Alive(resolvedMaterial.get()))
        return resolvedMaterial->get_color().a;
    // Without a target the value reads as fully opaque, so a run started on such an object
    // captures 1 as its start.
    return 1.0f;
}

void UIAlphaTween::SetValue(float value)
{
    ResolveTargets();
    if (Alive(resolvedRect.get()))
    {
        resolvedRect->SetAlpha(value);
    }
    else if (Alive(resolvedSprite.get()))
    {
        // The colour is read back and only its alpha replaced, so red, green and blue set by other
        // code during the tween survive.
        Color color = resolvedSprite->get_color();
        color.a = value;
        resolvedSprite->set_color(color);
    }
    else if (Alive(resolvedMaterial.get()))
    {
        Color color = resolvedMaterial->get_color();
        color.a = value;
        resolvedMaterial->set_color(color);
    }
}

void UIAlphaTween::ApplyFactor(float factor, bool)
{
    SetValue(Mathf::Lerp(startValue, endValue, factor));
}

// ---- [Colour] ----

OLX_REGISTER(UIColorTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIColorTween::startValue, rt::Public);
    c.field("endValue", &UIColorTween::endValue, rt::Public);
    c.ctor(&UIColorTween::ctor);
    c.property("color", &UIColorTween::get_color, &UIColorTween::set_color);
}

void UIColorTween::ctor()
{
    UITweenBase::ctor();
    startValue = Color::White();
    endValue = Color::White();
}

// Leaves at most one live target: the object's own widget, its sprite renderer, its renderer's
// material, its light, or a widget among its children, tried in that order. Because of this, the
// different order of the tests in `GetValue` and `SetValue` does not change the outcome.
void UIColorTween::ResolveTargets()
{
    if (targetsResolved && (Alive(resolvedWidget.get()) || Alive(resolvedSprite.get()) ||
                            Alive(resolvedMaterial.get()) || Alive(resolvedLight.get())))
        return;
    targetsResolved = true;
    // Cleared up front because the returns below leave the later candidates untouched, and a
    // leftover reference would break the rule of a single target.
    resolvedSprite = nullptr;
    resolvedMaterial = nullptr;
    resolvedLight = nullptr;
    resolvedWidget = get_gameObject()->GetComponent<UIWidgetBase>();
    if (Alive(resolvedWidget.get()))
        return;
    resolvedSprite = get_gameObject()->GetComponent<OlvexEngine::SpriteRenderer>();
    if (Alive(resolvedSprite.get()))
        return;
    rt::Ref<OlvexEngine::Renderer> renderer = get_gameObject()->GetComponent<OlvexEngine::Renderer>();
    if (Alive(renderer.get()))
    {
        resolvedMaterial = renderer->get_material();
        // Returns even when the renderer gave no live material, so a light on an object with a
        // renderer is not considered, and neither are widgets in children.
        return;
    }
    resolvedLight = get_gameObject()->GetComponent<OlvexEngine::Light>();
    if (!Alive(resolvedLight.get()))
        resolvedWidget = get_gameObject()->GetComponentInChildren<UIWidgetBase>();
}

Color UIColorTween::GetValue()
{
    ResolveTargets();
    if (Alive(resolvedWidget.get()))
        return resolvedWidget->GetColor();
    if (Alive(resolvedMaterial.get()))
        return resolvedMaterial->get_color();
    if (Alive(resolvedSprite.get()))
        return resolvedSprite->get_color();
    if (Alive(resolvedLight.get()))
        return resolvedLight->get_color();
    return Color::Black();
}

void UIColorTween::SetValue(Color value)
{
    ResolveTargets();
    if (Alive(resolvedWidget.get()))
        resolvedWidget->SetColor(value);
    else if (Alive(resolvedMaterial.get()))
        resolvedMaterial->set_color(value);
    else if (Alive(resolvedSprite.get()))
        resolvedSprite->set_color(value);
    // Stands apart from the chain above, but a light is looked up only when the other kinds were
    // not found, so one write still reaches one target.
    if (Alive(resolvedLight.get()))
    {
        resolvedLight->set_color(value);
        // A nearly black light is switched off: channels of 0.003 each add up to 0.009 and disable
        // it, 0.004 each give 0.012 and enable it. The cached reference outlives the switch, so a
        // brighter step turns the light on again.
        resolvedLight->set_enabled(value.r + value.g + value.b > 0.01f);
    }
}

void UIColorTween::ApplyFactor(float factor, bool)
{
    SetValue(Color::Lerp(startValue, endValue, factor));
}

// ---- [Cameras] ----

OLX_REGISTER(UIFieldOfViewTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIFieldOfViewTween::startValue, rt::Public);
    c.field("endValue", &UIFieldOfViewTween::endValue, rt::Public);
    c.ctor(&UIFieldOfViewTween::ctor);
    c.property("fieldOfView", &UIFieldOfViewTween::get_fieldOfView, &UIFieldOfViewTween::set_fieldOfView);
}

void UIFieldOfViewTween::ctor()
{
    UITweenBase::ctor();
    startValue = 45.0f;
    endValue = 45.0f;
}

// May return a null or destroyed camera, so callers test it with `Alive`. While none is found,
// each call searches again, and a camera added later is picked up.
rt::Ref<OlvexEngine::Camera> UIFieldOfViewTween::GetCamera()
{
    if (!Alive(resolvedCamera.get()))
        resolvedCamera = get_gameObject()->GetComponent<OlvexEngine::Camera>();
    return resolvedCamera;
}

float UIFieldOfViewTween::GetValue()
{
    rt::Ref<OlvexEngine::Camera> camera = GetCamera();
    // Without a camera this reads 0, which is also what a new run would capture as its start
    // value.
    return Alive(camera.get()) ? camera->get_fieldOfView() : 0.0f;
}

void UIFieldOfViewTween::SetValue(float value)
{
    if (rt::Ref<OlvexEngine::Camera> camera = GetCamera(); Alive(camera.get()))
        camera->set_fieldOfView(value);
}

void UIFieldOfViewTween::ApplyFactor(float factor, bool)
{
    // Uses the unclamped blend, so a curve that overshoots carries the angle past `endValue` for
    // those steps.
    SetValue(Unclamped(startValue, endValue, factor));
}

OLX_REGISTER(UIOrthoSizeTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIOrthoSizeTween::startValue, rt::Public);
    c.field("endValue", &UIOrthoSizeTween::endValue, rt::Public);
    c.ctor(&UIOrthoSizeTween::ctor);
    c.property("orthoSize", &UIOrthoSizeTween::get_orthoSize, &UIOrthoSizeTween::set_orthoSize);
}

void UIOrthoSizeTween::ctor()
{
    UITweenBase::ctor();
    startValue = 1.0f;
    endValue = 1.0f;
}

// Follows the same rule as the field-of-view tween: cached while alive, searched again otherwise,
// and possibly null for the caller to test.
rt::Ref<OlvexEngine::Camera> UIOrthoSizeTween::GetCamera()
{
    if (!Alive(resolvedCamera.get()))
        resolvedCamera = get_gameObject()->GetComponent<OlvexEngine::Camera>();
    return resolvedCamera;
}

float UIOrthoSizeTween::GetValue()
{
    rt::Ref<OlvexEngine::Camera> camera = GetCamera();
    return Alive(camera.get()) ? camera->get_orthographicSize() : 0.0f;
}

void UIOrthoSizeTween::SetValue(float value)
{
    if (rt::Ref<OlvexEngine::Camera> camera = GetCamera(); Alive(camera.get()))
        camera->set_orthographicSize(value);
}

void UIOrthoSizeTween::ApplyFactor(float factor, bool)
{
    SetValue(Unclamped(startValue, endValue, factor));
}

// ---- [Widget size] ----

OLX_REGISTER(UIHeightTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIHeightTween::startValue, rt::Public);
    c.field("endValue", &UIHeightTween::endValue, rt::Public);
    c.field("refreshTable", &UIHeightTween::refreshTable, rt::Public);
    c.ctor(&UIHeightTween::ctor);
    c.property("height", &UIHeightTween::get_height, &UIHeightTween::set_height);
}

void UIHeightTween::ctor()
{
    UITweenBase::ctor();
    startValue = 100;
    endValue = 100;
}

// Looks at the object itself and not at its children, unlike the colour tween. The result can be
// null, which `GetValue` turns into 0 and `SetValue` into no write.
rt::Ref<UIWidgetBase> UIHeightTween::GetWidget()
{
    if (!Alive(resolvedWidget.get()))
        resolvedWidget = get_gameObject()->GetComponent<UIWidgetBase>();
    return resolvedWidget;
}

int32_t UIHeightTween::GetValue()
{
    rt::Ref<UIWidgetBase> widget = GetWidget();
    return Alive(widget.get()) ? widget->GetHeight() : 0;
}

void UIHeightTween::SetValue(int32_t value)
{
    if (rt::Ref<UIWidgetBase> widget = GetWidget(); Alive(widget.get()))
        widget->SetHeight(value);
}

void UIHeightTween::ApplyFactor(float factor, bool)
{
    // Blends in float and rounds once at the end, so rounding does not build up over the steps.
    // Halves go to the even number: from 100 to 105 at 0.5 gives 102.5 and writes 102, while from
    // 100 to 107 gives 103.5 and writes 104.
    SetValue(UIMathUtil::RoundEven(Unclamped(float(startValue), float(endValue), factor)));
    // Asked after the write, so that the table lays out with the new height. The call may clear
    // `refreshTable`, which ends the requests for the following steps.
    if (refreshTable)
        RefreshTable(this, resolvedTable, refreshTable);
}

OLX_REGISTER(UIWidthTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIWidthTween::startValue, rt::Public);
    c.field("endValue", &UIWidthTween::endValue, rt::Public);
    c.field("refreshTable", &UIWidthTween::refreshTable, rt::Public);
    c.ctor(&UIWidthTween::ctor);
    c.property("width", &UIWidthTween::get_width, &UIWidthTween::set_width);
}

void UIWidthTween::ctor()
{
    UITweenBase::ctor();
    startValue = 100;
    endValue = 100;
}

rt::Ref<UIWidgetBase> UIWidthTween::GetWidget()
{
    if (!Alive(resolvedWidget.get()))
        resolvedWidget = get_gameObject()->GetComponent<UIWidgetBase>();
    return resolvedWidget;
}

int32_t UIWidthTween::GetValue()
{
    rt::Ref<UIWidgetBase> widget = GetWidget();
    return Alive(widget.get()) ? widget->GetWidth() : 0;
}

void UIWidthTween::SetValue(int32_t value)
{
    if (rt::Ref<UIWidgetBase> widget = GetWidget(); Alive(widget.get()))
        widget->SetWidth(value);
}

void UIWidthTween::ApplyFactor(float factor, bool)
{
    // Rounds like the height tween, from the two ends and not from the last written width, so
    // repeated steps do not drift.
    SetValue(UIMathUtil::RoundEven(Unclamped(float(startValue), float(endValue), factor)));
    if (refreshTable)
        RefreshTable(this, resolvedTable, refreshTable);
}

// ---- [Position] ----

OLX_REGISTER(UIPositionTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIPositionTween::startValue, rt::Public);
    c.field("endValue", &UIPositionTween::endValue, rt::Public);
    c.field("useWorldSpace", &UIPositionTween::useWorldSpace, rt::Public);
    // The base `ctor` is registered directly, so this tween sets no start or end of its own;
    // `TweenTo` or the owner has to supply them.
    c.ctor(&UITweenBase::ctor);
    c.method("Awake", &UIPositionTween::Awake);
    c.property("position", &UIPositionTween::get_position, &UIPositionTween::set_position);
}

void UIPositionTween::Awake()
{
    // The rect is looked up here and nowhere else in this class, so one added after `Awake` is not
    // used and the position is then written straight to the transform.
    resolvedRect = get_gameObject()->GetComponent<UIAnchoredRect>();
}

rt::Ref<OlvexEngine::Transform> UIPositionTween::GetTransform()
{
    if (!Alive(resolvedTransform.get()))
        resolvedTransform = get_transform();
    return resolvedTransform;
}

Vector3 UIPositionTween::GetValue()
{
    rt::Ref<OlvexEngine::Transform> t = GetTransform();
    return useWorldSpace ? t->get_position() : t->get_localPosition();
}

// Has three ways to write: world position, anchor offsets for an anchored rect, or plain local
// position. World space is tested first and therefore bypasses the anchors.
void UIPositionTween::SetValue(Vector3 value)
{
    rt::Ref<OlvexEngine::Transform> t = GetTransform();
    if (useWorldSpace)
    {
        t->set_position(value);
        return;
    }
    if (Alive(resolvedRect.get()) && resolvedRect->HasAnyAnchor())
    {
        // An anchored rect is moved by the distance still missing and not set to a position. At
        // local (10, 20) with a target of (15, 18) the nudge is (5, -2). The z part of the value
        // is not applied on this path.
        const Vector3 delta = value - t->get_localPosition();
        UIWidgetMath::NudgeRect(resolvedRect.get(), delta.x, delta.y);
        return;
    }
    t->set_localPosition(value);
}

void UIPositionTween::ApplyFactor(float factor, bool)
{
    SetValue(Unclamped(startValue, endValue, factor));
}

// ---- [Rotation] ----

OLX_REGISTER(UIRotationTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIRotationTween::startValue, rt::Public);
    c.field("endValue", &UIRotationTween::endValue, rt::Public);
    c.field("slerpRotation", &UIRotationTween::slerpRotation, rt::Public);
    c.ctor(&UITweenBase::ctor);
    c.property("rotation", &UIRotationTween::get_rotation, &UIRotationTween::set_rotation);
}

rt::Ref<OlvexEngine::Transform> UIRotationTween::GetTransform()
{
    if (!Alive(resolvedTransform.get()))
        resolvedTransform = get_transform();
    return resolvedTransform;
}

Quaternion UIRotationTween::GetValue()
{
    return GetTransform()->get_localRotation();
}

void UIRotationTween::SetValue(Quaternion value)
{
    GetTransform()->set_localRotation(value);
}

// Offers two paths between the same angles. The slerp blends orientations, where 0 and 360 degrees
// are the same; the component path blends the angles themselves, so 0 to 360 on one axis stands at
// 180 halfway and makes a full turn.
void UIRotationTween::ApplyFactor(float factor, bool)
{
    if (slerpRotation)
    {
        SetValue(Quaternion::Slerp(Quaternion::FromEulerDegrees(startValue), Quaternion::FromEulerDegrees(endValue),
                                   factor));
        return;
    }
    SetValue(Quaternion::FromEulerDegrees(Mathf::Lerp(startValue.x, endValue.x, factor),
                                          Mathf::Lerp(startValue.y, endValue.y, factor),
                                          Mathf::Lerp(startValue.z, endValue.z, factor)));
}

// The live rotation is a quaternion while the ends are stored as Euler angles, hence the
// conversion. Angles read back this way can differ from those once set, although they describe the
// same rotation.
void UIRotationTween::CaptureStartValue()
{
    startValue = GetValue().get_ToEulerDegrees();
}

void UIRotationTween::CaptureEndValue()
{
    endValue = GetValue().get_ToEulerDegrees();
}

void UIRotationTween::ApplyStartValue()
{
    SetValue(Quaternion::FromEulerDegrees(startValue));
}

void UIRotationTween::ApplyEndValue()
{
    SetValue(Quaternion::FromEulerDegrees(endValue));
}

// Does by hand what `BeginValueTween` does for the other types, because `GetValue` returns a
// quaternion and `startValue` is a vector of angles. The given rotation is a local one, like the
// value the tween writes.
rt::Ref<UIRotationTween> UIRotationTween::TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration,
                                                  Quaternion rotation)
{
    rt::Ref<UIRotationTween> t = UITweenBase::BeginTween<UIRotationTween>(go, duration);
    if (!t)
        return nullptr;
    // Captured after `BeginTween`, which may just have added the component, and before the sample
    // below changes the rotation.
    t->startValue = t->GetValue().get_ToEulerDegrees();
    t->endValue = rotation.get_ToEulerDegrees();
    if (duration <= 0.0f)
    {
        // The end is written within this call, and the tween is then disabled so that no timed run
        // follows.
        t->Sample(1.0f, true);
        t->set_enabled(false);
    }
    return t;
}

// ---- [Scale] ----

OLX_REGISTER(UIScaleTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIScaleTween::startValue, rt::Public);
    c.field("endValue", &UIScaleTween::endValue, rt::Public);
    c.field("refreshTable", &UIScaleTween::refreshTable, rt::Public);
    c.ctor(&UIScaleTween::ctor);
    c.property("scale", &UIScaleTween::get_scale, &UIScaleTween::set_scale);
}

void UIScaleTween::ctor()
{
    UITweenBase::ctor();
    startValue = Vector3(1.0f, 1.0f, 1.0f);
    endValue = Vector3(1.0f, 1.0f, 1.0f);
}

rt::Ref<OlvexEngine::Transform> UIScaleTween::GetTransform()
{
    if (!Alive(resolvedTransform.get()))
        resolvedTransform = get_transform();
    return resolvedTransform;
}

Vector3 UIScaleTween::GetValue()
{
    return GetTransform()->get_localScale();
}

void UIScaleTween::SetValue(Vector3 value)
{
    GetTransform()->set_localScale(value);
}

void UIScaleTween::ApplyFactor(float factor, bool)
{
    // Scale is written before the table is asked to lay out, so the layout can take the new scale
    // into account.
    SetValue(Unclamped(startValue, endValue, factor));
    if (refreshTable)
        RefreshTable(this, resolvedTable, refreshTable);
}

// ---- [Transform] ----

OLX_REGISTER(UITransformTween, "", rt::kGameImageName)
{
    c.field("fromTransform", &UITransformTween::fromTransform, rt::Public);
    c.field("toTransform", &UITransformTween::toTransform, rt::Public);
    c.field("reparentOnFinish", &UITransformTween::reparentOnFinish, rt::Public);
    c.ctor(&UITweenBase::ctor);
}

// Position and rotation are blended in world space, scale in local space. The target is read again
// at each step, so the object closes in on a target that is itself moving and meets its present
// pose at factor 1.
void UITransformTween::ApplyFactor(float factor, bool isFinished)
{
    // Returns before the start pose is captured, so with no target nothing moves, no parent is
    // set, and the pose is taken at the first step that has one.
    if (!Alive(toTransform.get()))
        return;
    // The object's own pose is stored together with the transform reference and kept while that
    // reference lives. Blending from a fixed pose matters because the object moves at each step;
    // reading it live would feed the result back into the start.
    if (!Alive(resolvedTransform.get()))
    {
        resolvedTransform = get_transform();
        startPosition = resolvedTransform->get_position();
        startRotation = resolvedTransform->get_rotation();
        startScale = resolvedTransform->get_localScale();
    }
    const float keep = 1.0f - factor;
    // Tested at each step, so if the source transform is destroyed during the run, the blend goes
    // on from the stored own pose.
    if (Alive(fromTransform.get()))
    {
        resolvedTransform->set_position(fromTransform->get_position() * keep + toTransform->get_position() * factor);
        resolvedTransform->set_localScale(fromTransform->get_localScale() * keep +
                                          toTransform->get_localScale() * factor);
        resolvedTransform->set_rotation(
            Quaternion::Slerp(fromTransform->get_rotation(), toTransform->get_rotation(), factor));
    }
    else
    {
        resolvedTransform->set_position(startPosition * keep + toTransform->get_position() * factor);
        resolvedTransform->set_localScale(startScale * keep + toTransform->get_localScale() * factor);
        resolvedTransform->set_rotation(Quaternion::Slerp(startRotation, toTransform->get_rotation(), factor));
    }
    // Comes after the last pose is written, so the object already stands at the target's position
    // when it becomes its child.
    if (reparentOnFinish && isFinished)
        resolvedTransform->set_parent(toTransform);
}

rt::Ref<UITransformTween> UITransformTween::TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration,
                                                    rt::Ref<OlvexEngine::Transform> from,
                                                    rt::Ref<OlvexEngine::Transform> to)
{
    rt::Ref<UITransformTween> t = UITweenBase::BeginTween<UITransformTween>(go, duration);
    if (!t)
        return nullptr;
    // A null `from` is valid and means the object's own stored pose; the shorter overload passes
    // exactly that. Both ends must be set before the sample below, which reads them through
    // `ApplyFactor`.
    t->fromTransform = from;
    t->toTransform = to;
    if (duration <= 0.0f)
    {
        t->Sample(1.0f, true);
        t->set_enabled(false);
    }
    return t;
}

// ---- [Volume] ----

OLX_REGISTER(UIVolumeTween, "", rt::kGameImageName)
{
    c.field("startValue", &UIVolumeTween::startValue, rt::Public);
    c.field("endValue", &UIVolumeTween::endValue, rt::Public);
    c.ctor(&UIVolumeTween::ctor);
    c.property("volume", &UIVolumeTween::get_volume, &UIVolumeTween::set_volume);
}

void UIVolumeTween::ctor()
{
    UITweenBase::ctor();
    startValue = 1.0f;
    endValue = 1.0f;
}

// Returns either a live source or null, so callers need only a null test. A failed lookup also
// disables the tween, which means that merely reading the volume can stop it: a run begun on an
// object without a source comes back non-null but already disabled by the capture of its start
// value.
rt::Ref<OlvexEngine::AudioSource> UIVolumeTween::GetSource()
{
    if (Alive(resolvedSource.get()))
        return resolvedSource;
    resolvedSource = get_gameObject()->GetComponent<OlvexEngine::AudioSource>();
    if (Alive(resolvedSource.get()))
    {
        // Rearms the report, so that losing this source later is logged once more.
        missingSourceReported = false;
        return resolvedSource;
    }
    if (!missingSourceReported)
    {
        missingSourceReported = true;
        OlvexEngine::Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(UIInteractionTexts::kVolumeTweenWithoutSource)),
                                     rt::Ref<OlvexEngine::Object>(this));
    }
    set_enabled(false);
    return nullptr;
}

float UIVolumeTween::GetValue()
{
    rt::Ref<OlvexEngine::AudioSource> source = GetSource();
    return source ? source->get_volume() : 0.0f;
}

void UIVolumeTween::SetValue(float value)
{
    rt::Ref<OlvexEngine::AudioSource> source = GetSource();
    if (!source)
        return;
    source->set_volume(value);
    // Decided from the volume read back from the source, not from the value passed in. At 0.005
    // the source is disabled and at 0.02 it is enabled, so a fade to silence switches it off and a
    // fade up switches it on again.
    source->set_enabled(source->get_volume() > 0.01f);
}

void UIVolumeTween::ApplyFactor(float factor, bool)
{
    SetValue(Unclamped(startValue, endValue, factor));
}
