/*
 * Positions and sizes UI objects against a measured rectangle, and fits cameras to the screen or
 * to a pair of markers. The anchor and the stretch share one flow: Awake subscribes to screen-size
 * changes, Start resolves the reference, camera and root, and Apply measures the rectangle and
 * writes the result. With applyOnce set they switch themselves off in play mode after a successful
 * Apply, and the subscription, which lasts until OnDestroy, applies them again when the screen
 * size changes. The two camera fitters are independent of that flow and recompute their values
 * each time they are updated.
 */
#include "Game/UIToolkit/Panels/UIScreenFit.h"

// [Reference] the rectangle both anchor-like components measure; [Anchor]; [Stretch];
// [Cameras] the orthographic and viewport fitters.

#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Screen.h"

using OlvexEngine::Bounds;
using OlvexEngine::Camera;
using OlvexEngine::Mathf;
using OlvexEngine::Rect;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

// ---- [Reference] ----

namespace
{
Rect RectOf(const Bounds& b)
{
    const Vector3 min = b.get_min(), size = b.get_size();
    return Rect(min.x, min.y, size.x, size.y);
}

// The first case that applies: a widget's bounds in the space of its object's parent, a panel's
// clip region (or the screen in the panel's units), the widgets under the object, the camera's
// pixels. False when there is nothing to measure.
bool MeasureReference(OlvexEngine::GameObject* reference, OlvexEngine::Transform* widgetSpace, Camera* camera, UIRootScaler* root,
                      UIFitReference& out)
{
    rt::Ref<UIWidgetBase> wc = Alive(reference) ? reference->GetComponent<UIWidgetBase>() : nullptr;
    // The panel is looked up only when there is no live widget, so out.panel stays null when the
    // widget case wins, even if the object has both.
    rt::Ref<UIPanel> pc = Alive(reference) && !Alive(wc.get()) ? reference->GetComponent<UIPanel>() : nullptr;
    out.panel = Alive(pc.get()) ? pc : nullptr;
    if (Alive(wc.get()))
    {
        rt::Ref<OlvexEngine::Transform> t = wc->GetCachedTransform();
        // Without a space to measure in, the bounds are taken in the widget's own space.
        out.rect = RectOf(Alive(widgetSpace) ? UIWidgetMath::LocalWidgetBounds(widgetSpace, t.get(), false, false)
                                             : UIWidgetMath::LocalWidgetBounds(t.get(), t.get(), false, false));
        return true;
    }
    if (Alive(pc.get()) && pc->GetClippingMode() != UIPanel::None)
    {
        const Vector4 f = pc->finalClipRegion();
        // The clip region holds its centre in x and y and its size in z and w, so (100, 50, 400,
        // 300) becomes a rectangle at (-100, -100) measuring 400 by 300.
        out.rect = Rect(f.x - f.z / 2.0f, f.y - f.w / 2.0f, f.z, f.w);
        return true;
    }
    if (Alive(pc.get()))
    {
        const float sw = float(OlvexEngine::Screen::get_width()), sh = float(OlvexEngine::Screen::get_height());
        // The ratio is half the units per pixel, which centres the rectangle on the panel's
        // origin. A 1920x1080 screen with an active height of 720 gives 1/3 and a rectangle from
        // (-640, -360) measuring 1280 by 720; without a root the units are pixels.
        const float ratio = Alive(root) ? float(root->GetActiveHeight()) / sh * 0.5f : 0.5f;
        out.rect = Rect(-sw * ratio, -sh * ratio, sw * ratio * 2.0f, sh * ratio * 2.0f);
        return true;
    }
    if (Alive(reference))
    {
        rt::Ref<OlvexEngine::Transform> t = reference->get_transform();
        rt::Ref<OlvexEngine::Transform> parent = t->get_parent();
        out.rect = RectOf(Alive(parent.get()) ? UIWidgetMath::LocalWidgetBounds(parent.get(), t.get())
                                              : UIWidgetMath::LocalWidgetBounds(t.get()));
        return true;
    }
    if (Alive(camera))
    {
        // A live reference has returned by now, so the camera counts only without one. The flag
        // tells callers that the rectangle is in screen pixels, not UI units.
        out.cameraMode = true;
        out.rect = camera->get_pixelRect();
        return true;
    }
    return false;
}

void Subscribe(rt::Ref<UICamera::Notification> handler)
{
    // Combine returns the joined delegate, so the result has to be stored back for the handler to
    // be heard.
    UICamera::onScreenSizeChanged = rt::Combine(UICamera::onScreenSizeChanged.get(), handler.get());
}

void Unsubscribe(rt::Ref<UICamera::Notification> handler)
{
    // OnDestroy passes a new Bind of the same object and method, not a saved delegate, so this
    // depends on Remove treating the two as equal.
    UICamera::onScreenSizeChanged = rt::Remove(UICamera::onScreenSizeChanged.get(), handler.get());
}

void DisableAfterApplying(OlvexEngine::Behaviour* self, bool applyOnce)
{
    // Outside play mode the component stays enabled even with applyOnce set.
    if (applyOnce && OlvexEngine::Application::get_isPlaying())
        self->set_enabled(false);
}
} // namespace

// ---- [Anchor] ----

OLX_REGISTER(UIScreenAnchor, "", rt::kGameImageName)
{
    c.field("viewCamera", &UIScreenAnchor::viewCamera, rt::Public);
    c.field("referenceObject", &UIScreenAnchor::referenceObject, rt::Public);
    c.field("spot", &UIScreenAnchor::spot, rt::Public);
    c.field("applyOnce", &UIScreenAnchor::applyOnce, rt::Public);
    c.field("offsetFraction", &UIScreenAnchor::offsetFraction, rt::Public);
    c.field("offsetPixels", &UIScreenAnchor::offsetPixels, rt::Public);
    c.field("widgetReference", &UIScreenAnchor::widgetReference, rt::Public);
    c.ctor(&UIScreenAnchor::ctor);
    c.method("Awake", &UIScreenAnchor::Awake);
    c.method("Start", &UIScreenAnchor::Start);
    c.method("Update", &UIScreenAnchor::Update);
    c.method("OnDestroy", &UIScreenAnchor::OnDestroy);
    c.method("OnScreenSizeChanged", &UIScreenAnchor::OnScreenSizeChanged);
}

void UIScreenAnchor::ctor()
{
    spot = Middle;
    applyOnce = true;
}

void UIScreenAnchor::Awake()
{
    cachedTransform = get_transform();
    animationComponent = get_gameObject()->GetComponent<OlvexEngine::Animation>();
    // The subscription is tied to Awake and OnDestroy, not to the enabled state, because a
    // one-time anchor is disabled when the screen size changes and must still hear of it.
    Subscribe(rt::Bind(this, &UIScreenAnchor::OnScreenSizeChanged));
}

void UIScreenAnchor::OnDestroy()
{
    Unsubscribe(rt::Bind(this, &UIScreenAnchor::OnScreenSizeChanged));
}

void UIScreenAnchor::OnScreenSizeChanged()
{
    // Before Start the root and camera may not be resolved yet, so an early notification is
    // ignored; Start applies the anchor anyway.
    if (started && applyOnce)
        Apply();
}

void UIScreenAnchor::Start()
{
    // A widget reference is only a fallback: it is turned into an object reference once and then
    // cleared, and a live referenceObject takes precedence over it.
    if (!Alive(referenceObject.get()) && Alive(widgetReference.get()))
    {
        referenceObject = widgetReference->get_gameObject();
        widgetReference = nullptr;
    }
    rootScaler = UITools::FindComponentUpward<UIRootScaler>(get_gameObject().get());
    if (!Alive(viewCamera.get()))
        viewCamera = UITools::LayerCamera(get_gameObject()->get_layer());
    Apply();
    started = true;
}

void UIScreenAnchor::Apply()
{
    // A running animation owns the position, so the anchor yields to it. This return and the one
    // for a failed measurement skip the disabling at the end, which leaves a one-time anchor
    // enabled to try again.
    if (Alive(animationComponent.get()) && animationComponent->get_enabled() && animationComponent->get_isPlaying())
        return;
    if (!Alive(cachedTransform.get()))
        cachedTransform = get_transform();
    // Widget bounds are measured in the space of the reference's parent, and the same transform
    // takes the point back to world space below.
    rt::Ref<OlvexEngine::Transform> refParent = Alive(referenceObject.get()) ? referenceObject->get_transform()->get_parent() : nullptr;
    UIFitReference ref;
    if (!MeasureReference(referenceObject.get(), refParent.get(), viewCamera.get(), rootScaler.get(), ref))
        return;
    referenceRect = ref.rect;
    const Rect r = ref.rect;
    const float cx = (r.get_minX() + r.get_maxX()) / 2.0f, cy = (r.get_minY() + r.get_maxY()) / 2.0f;
    // The point starts at the centre, and the two switches then replace x and y independently. In
    // a 1920x1080 rectangle at the origin, MidRight changes only x and gives (1920, 540), while
    // UpperRight gives (1920, 1080).
    Vector3 v(cx, cy, 0.0f);
    switch (spot)
    {
    case UpperRight: case MidRight: case LowerRight: v.x = r.get_maxX(); break;
    case LowerLeft: case MidLeft: case UpperLeft: v.x = r.get_minX(); break;
    default: break;
    }
    switch (spot)
    {
    case UpperLeft: case UpperMid: case UpperRight: v.y = r.get_maxY(); break;
    case LowerLeft: case LowerRight: case LowerMid: v.y = r.get_minY(); break;
    default: break;
    }
    // The fraction is of the rectangle's size and the pixels are added as they are: x = 1920 with
    // a fraction of -0.1 and 20 pixels gives 1920 - 192 + 20 = 1748.
    v.x += offsetPixels.x + offsetFraction.x * r.width;
    v.y += offsetPixels.y + offsetFraction.y * r.height;

    // Camera mode is set only for a live camera, so viewCamera can be used here without another
    // check.
    const bool orthoCamera = ref.cameraMode && viewCamera->get_orthographic();
    if (ref.cameraMode)
    {
        if (orthoCamera)
        {
            v.x = Mathf::RoundHalfEven(v.x);
            v.y = Mathf::RoundHalfEven(v.y);
        }
        // ScreenToWorldPoint needs a depth, and taking the object's current one moves it across
        // the view without bringing it nearer or farther.
        v.z = viewCamera->WorldToScreenPoint(cachedTransform->get_position()).z;
        v = viewCamera->ScreenToWorldPoint(v);
    }
    else
    {
        // Rounding happens in the reference's units, before the transform's scale turns them into
        // world units; afterwards it would snap to whole world units.
        v.x = Mathf::RoundHalfEven(v.x);
        v.y = Mathf::RoundHalfEven(v.y);
        // A clip region is in the panel's own space, so the panel's transform converts it; the
        // other rectangles are in the space of the reference's parent.
        if (Alive(ref.panel.get()))
            v = ref.panel->get_transform()->TransformPoint(v);
        else if (Alive(refParent.get()))
            v = refParent->TransformPoint(v);
        // The anchor works in two dimensions, so the object keeps its world depth whatever the
        // reference's depth is.
        v.z = cachedTransform->get_position().z;
    }

    rt::Ref<OlvexEngine::Transform> parent = cachedTransform->get_parent();
    if (orthoCamera && Alive(parent.get()))
    {
        // Under an orthographic camera the local position is rounded too, because a whole screen
        // pixel need not be a whole unit in the parent's space. Local z is left unrounded.
        const Vector3 local = parent->InverseTransformPoint(v);
        const Vector3 rounded(float(Mathf::RoundToInt32(local.x)), float(Mathf::RoundToInt32(local.y)), local.z);
        if (cachedTransform->get_localPosition() != rounded)
            cachedTransform->set_localPosition(rounded);
    }
    else if (cachedTransform->get_position() != v)
    {
        cachedTransform->set_position(v);
    }
    DisableAfterApplying(this, applyOnce);
}

// ---- [Stretch] ----

OLX_REGISTER(UIStretchFit, "", rt::kGameImageName)
{
    c.field("viewCamera", &UIStretchFit::viewCamera, rt::Public);
    c.field("referenceObject", &UIStretchFit::referenceObject, rt::Public);
    c.field("mode", &UIStretchFit::mode, rt::Public);
    c.field("applyOnce", &UIStretchFit::applyOnce, rt::Public);
    c.field("sizeFraction", &UIStretchFit::sizeFraction, rt::Public);
    c.field("designSize", &UIStretchFit::designSize, rt::Public);
    c.field("inset", &UIStretchFit::inset, rt::Public);
    c.field("widgetReference", &UIStretchFit::widgetReference, rt::Public);
    c.ctor(&UIStretchFit::ctor);
    c.method("Awake", &UIStretchFit::Awake);
    c.method("Start", &UIStretchFit::Start);
    c.method("Update", &UIStretchFit::Update);
    c.method("OnDestroy", &UIStretchFit::OnDestroy);
    c.method("OnScreenSizeChanged", &UIStretchFit::OnScreenSizeChanged);
}

void UIStretchFit::ctor()
{
    applyOnce = true;
    // Full fractions make the object match the reference exactly, and the nonzero design size
    // keeps the aspect division in FittedSize valid.
    sizeFraction = Vector2(1.0f, 1.0f);
    designSize = Vector2(1.0f, 1.0f);
}

void UIStretchFit::Awake()
{
    cachedTransform = get_transform();
    widget = get_gameObject()->GetComponent<UIWidgetBase>();
    sprite = get_gameObject()->GetComponent<UIAtlasSprite>();
    panel = get_gameObject()->GetComponent<UIPanel>();
    animationComponent = get_gameObject()->GetComponent<OlvexEngine::Animation>();
    referenceRect = Rect(0, 0, 0, 0);
    Subscribe(rt::Bind(this, &UIStretchFit::OnScreenSizeChanged));
}

void UIStretchFit::OnDestroy()
{
    Unsubscribe(rt::Bind(this, &UIStretchFit::OnScreenSizeChanged));
}

void UIStretchFit::OnScreenSizeChanged()
{
    // Start has to resolve the camera, reference and root first; after that a one-time stretch is
    // refitted here even though it is disabled.
    if (started && applyOnce)
        Apply();
}

void UIStretchFit::Start()
{
    if (!Alive(viewCamera.get()))
        viewCamera = UITools::LayerCamera(get_gameObject()->get_layer());
    if (!Alive(referenceObject.get()) && Alive(widgetReference.get()))
    {
        referenceObject = widgetReference->get_gameObject();
        widgetReference = nullptr;
    }
    rootScaler = UITools::FindComponentUpward<UIRootScaler>(get_gameObject().get());
    Apply();
    started = true;
}

Vector2 UIStretchFit::FittedSize(float w, float h, Vector3 s) const
{
    const float aspect = designSize.x / designSize.y;
    switch (mode)
    {
    // The axis a mode does not drive returns the current size from s.
    case WidthOnly: return Vector2(w * sizeFraction.x, s.y);
    case HeightOnly: return Vector2(s.x, h * sizeFraction.y);
    case WidthAndHeight: return Vector2(w * sizeFraction.x, h * sizeFraction.y);
    // Both axes come from the height: h = 720 with fractions (1.5, 1) gives 1080 by 720.
    case FromHeight: return Vector2(h * sizeFraction.x, h * sizeFraction.y);
    case CoverKeepAspect:
        // Cover fills both axes and lets one overflow, ignoring sizeFraction. A 1280x720 design in
        // a 1024x768 area is the wider shape, so the height is matched and the width becomes 1280
        // * 768 / 720, about 1365.
        return aspect < w / h ? Vector2(w, designSize.y * (w / designSize.x)) : Vector2(designSize.x * (h / designSize.y), h);
    case FitKeepAspect:
        // Fit turns the comparison round so that nothing overflows: the same design in 1024x768
        // matches the width and gets a height of 720 * 1024 / 1280 = 576.
        return aspect > w / h ? Vector2(w, designSize.y * (w / designSize.x)) : Vector2(designSize.x * (h / designSize.y), h);
    default: return Vector2(s.x, s.y);
    }
}

void UIStretchFit::Apply()
{
    // A playing animation suspends the fit even while the runner keeps its component disabled.
    if (Alive(animationComponent.get()) && animationComponent->get_isPlaying())
        return;
    if (mode == Off)
        return;
    if (!Alive(cachedTransform.get()))
        cachedTransform = get_transform();
    UIFitReference ref;
    // A widget reference is measured in the space of this object's parent, the space in which this
    // object's own size takes effect.
    if (!MeasureReference(referenceObject.get(), cachedTransform->get_parent().get(), viewCamera.get(),
                          rootScaler.get(), ref))
        return;
    referenceRect = ref.rect;
    // Only camera pixels need converting to UI units; the other rectangles are not in pixels of
    // the camera and keep a factor of 1.
    const float adj = ref.cameraMode && Alive(rootScaler.get()) ? rootScaler->GetPixelSizeAdjustment() : 1.0f;
    float w = ref.rect.width, h = ref.rect.height;
    if (adj != 1.0f && h > 1.0f)
    {
        // The adjustment only decides whether to convert; the factor maps the measured height onto
        // the active height. A 1920x1080 view with an active height of 720 becomes 1280 by 720.
        // Heights of 1 or less are left alone, which also avoids dividing by zero.
        const float k = float(rootScaler->GetActiveHeight()) / h;
        w *= k;
        h *= k;
    }
    // The current size is in widget units for a widget and in local scale for anything else,
    // matching what is written below.
    const Vector3 s = Alive(widget.get()) ? Vector3(float(widget->GetWidth()), float(widget->GetHeight()), 0.0f)
                                          : cachedTransform->get_localScale();
    const Vector2 size = FittedSize(w, h, s);
    const bool doWidth = mode != HeightOnly, doHeight = mode != WidthOnly;
    // Sprites, widgets and panels carry the result in their own dimensions, so their local scale
    // is reset to 1; otherwise the stretch would be multiplied by it.
    Vector3 scale(1.0f, 1.0f, 1.0f);
    if (Alive(sprite.get()))
    {
        rt::Ref<UISpriteAtlas> atlas = sprite->GetAtlas();
        // The inset of a sprite is given in atlas pixels: with a pixel size of 0.5 an inset of 20
        // removes 10 units.
        const float p = Alive(atlas.get()) ? atlas->GetPixelSize() : 1.0f;
        if (doWidth)
            sprite->SetWidth(Mathf::RoundToInt32(size.x - p * inset.x));
        if (doHeight)
            sprite->SetHeight(Mathf::RoundToInt32(size.y - p * inset.y));
    }
    else if (Alive(widget.get()))
    {
        if (doWidth)
            widget->SetWidth(Mathf::RoundToInt32(size.x - inset.x));
        if (doHeight)
            widget->SetHeight(Mathf::RoundToInt32(size.y - inset.y));
    }
    else if (Alive(panel.get()))
    {
        // Only the size in z and w changes, while x and y keep the region's place. The inset is
        // the total taken off an axis, not an amount for each side.
        Vector4 clip = panel->get_baseClipRegion();
        if (doWidth)
            clip.z = size.x - inset.x;
        if (doHeight)
            clip.w = size.y - inset.y;
        panel->set_baseClipRegion(clip);
    }
    else
    {
        // A plain object has no size of its own, so its scale is the size. Starting from the
        // current scale keeps z and any axis the mode does not drive.
        scale = s;
        if (doWidth)
            scale.x = size.x - inset.x;
        if (doHeight)
            scale.y = size.y - inset.y;
    }
    if (cachedTransform->get_localScale() != scale)
        cachedTransform->set_localScale(scale);
    DisableAfterApplying(this, applyOnce);
}

// ---- [Cameras] ----

OLX_REGISTER(UIOrthoCameraFit, "", rt::kGameImageName)
{
    c.method("Start", &UIOrthoCameraFit::Start);
    c.method("Update", &UIOrthoCameraFit::Update);
}

void UIOrthoCameraFit::Start()
{
    cameraComponent = get_gameObject()->GetComponent<Camera>();
    cachedTransform = get_transform();
    // The size computed in Update affects the view only with an orthographic projection.
    if (Alive(cameraComponent.get()))
        cameraComponent->set_orthographic(true);
}

void UIOrthoCameraFit::Update()
{
    if (!Alive(cameraComponent.get()) || !Alive(cachedTransform.get()))
        return;
    const Rect r = cameraComponent->get_rect();
    const float screenHeight = float(OlvexEngine::Screen::get_height());
    // Orthographic size is half the visible height, so a full viewport on a 1080-pixel screen at
    // scale 1 gives 540 and one world unit per pixel. A scale of 2 gives 1080, so one local unit
    // of this object still covers one pixel.
    const float size = (r.get_maxY() * screenHeight - r.get_minY() * screenHeight) * 0.5f * cachedTransform->get_lossyScale().y;
    if (!Mathf::NearlyEqual(cameraComponent->get_orthographicSize(), size))
        cameraComponent->set_orthographicSize(size);
}

OLX_REGISTER(UIViewportFit, "", rt::kGameImageName)
{
    c.field("worldCamera", &UIViewportFit::worldCamera, rt::Public);
    c.field("upperLeftMarker", &UIViewportFit::upperLeftMarker, rt::Public);
    c.field("lowerRightMarker", &UIViewportFit::lowerRightMarker, rt::Public);
    c.field("sizeFactor", &UIViewportFit::sizeFactor, rt::Public);
    c.ctor(&UIViewportFit::ctor);
    c.method("Start", &UIViewportFit::Start);
    c.method("LateUpdate", &UIViewportFit::LateUpdate);
}

void UIViewportFit::Start()
{
    ownCamera = get_gameObject()->GetComponent<Camera>();
    // A camera assigned beforehand is kept; the main camera is only the default.
    if (!Alive(worldCamera.get()))
        worldCamera = Camera::get_main();
}

void UIViewportFit::LateUpdate()
{
    // LateUpdate runs after every Update of the frame, so markers moved there are read at their
    // new positions. If a marker or camera is gone, the last viewport stays.
    if (!Alive(upperLeftMarker.get()) || !Alive(lowerRightMarker.get()) || !Alive(worldCamera.get()) ||
        !Alive(ownCamera.get()))
        return;
    const Vector3 a = worldCamera->WorldToScreenPoint(upperLeftMarker->get_position());
    const Vector3 b = worldCamera->WorldToScreenPoint(lowerRightMarker->get_position());
    const float sw = float(OlvexEngine::Screen::get_width()), sh = float(OlvexEngine::Screen::get_height());
    // Screen points start at the lower left, so x comes from the upper-left marker and y from the
    // lower-right one. On a 1000x500 screen, markers at (100, 400) and (600, 100) give x 0.1, y
    // 0.2, width 0.5 and height 0.6.
    const Rect r(a.x / sw, b.y / sh, (b.x - a.x) / sw, (a.y - b.y) / sh);
    const Rect now = ownCamera->get_rect();
    if (now.x != r.x || now.y != r.y || now.width != r.width || now.height != r.height)
        ownCamera->set_rect(r);
    // Scaling the size with the viewport's height keeps the number of pixels per world unit
    // constant as the markers move: a height of 0.6 with a factor of 1 gives 0.6.
    const float size = sizeFactor * r.height;
    if (ownCamera->get_orthographicSize() != size)
        ownCamera->set_orthographicSize(size);
}
