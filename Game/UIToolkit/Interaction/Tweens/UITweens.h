#pragma once
// The tween components: each animates one kind of value of its own object between `startValue`
// and `endValue` on the tweener's timing (UITweenBase). Targets are looked up on first use and
// again once the cached one was destroyed; a tween without its target reads a neutral value
// (alpha 1, colour black, volume 0) and writes nothing, while its timing still runs to the end.
// `TweenTo` (static) starts the object's tween of that type from its present value to the given
// one; a duration of 0 or less applies the end at once (the volume tween leaves that to its first
// update).
// A volume tween on an object without an AudioSource logs one error and disables itself.
// Threads: main thread only.
//
// With `refreshTable`, the size and scale tweens ask the table layout above them to lay out again
// after each write; a tween that finds no table clears `refreshTable` after its first write.
// The alpha and colour tweens take an engine sprite renderer's own colour before any material.

#include "Game/UIToolkit/Interaction/Tweens/UITweenBase.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Rendering/LightApi.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"

class UITableLayout;

// Starts T on the object from its present value to `to` (the common form of every `TweenTo`).
template <class T, class V>
rt::Ref<T> BeginValueTween(rt::Ref<OlvexEngine::GameObject> go, float duration, V to, bool applyAtOnce = true)
{
    rt::Ref<T> t = UITweenBase::BeginTween<T>(go, duration);
    if (!t)
        return nullptr;
    t->startValue = t->GetValue();
    t->endValue = to;
    if (applyAtOnce && duration <= 0.0f)
    {
        t->Sample(1.0f, true);
        t->set_enabled(false);
    }
    return t;
}

class UIAlphaTween : public UITweenBase
{
    OLX_CLASS(UIAlphaTween, UITweenBase)
public:
    float startValue;
    float endValue;
    bool targetsResolved;
    rt::Ref<UIAnchoredRect> resolvedRect;
    rt::Ref<OlvexEngine::SpriteRenderer> resolvedSprite;
    rt::Ref<OlvexEngine::Material> resolvedMaterial;

    void ctor();
    float GetValue();
    void SetValue(float value);
    float get_alpha() { return GetValue(); }
    void set_alpha(float value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    static rt::Ref<UIAlphaTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, float alpha)
    {
        return BeginValueTween<UIAlphaTween>(go, duration, alpha);
    }

private:
    void ResolveTargets();
};

class UIColorTween : public UITweenBase
{
    OLX_CLASS(UIColorTween, UITweenBase)
public:
    using Color = OlvexEngine::Color;
    Color startValue;
    Color endValue;
    bool targetsResolved;
    rt::Ref<UIWidgetBase> resolvedWidget;
    rt::Ref<OlvexEngine::SpriteRenderer> resolvedSprite;
    rt::Ref<OlvexEngine::Material> resolvedMaterial;
    rt::Ref<OlvexEngine::Light> resolvedLight;

    void ctor();
    Color GetValue();
    void SetValue(Color value);
    Color get_color() { return GetValue(); }
    void set_color(Color value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    void ApplyStartValue() { SetValue(startValue); }
    void ApplyEndValue() { SetValue(endValue); }
    static rt::Ref<UIColorTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, Color color)
    {
        return BeginValueTween<UIColorTween>(go, duration, color);
    }

private:
    void ResolveTargets();
};

// The field of view and the orthographic size of the object's camera.
class UIFieldOfViewTween : public UITweenBase
{
    OLX_CLASS(UIFieldOfViewTween, UITweenBase)
public:
    float startValue;
    float endValue;
    rt::Ref<OlvexEngine::Camera> resolvedCamera;

    void ctor();
    rt::Ref<OlvexEngine::Camera> GetCamera();
    float GetValue();
    void SetValue(float value);
    float get_fieldOfView() { return GetValue(); }
    void set_fieldOfView(float value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    void ApplyStartValue() { SetValue(startValue); }
    void ApplyEndValue() { SetValue(endValue); }
    static rt::Ref<UIFieldOfViewTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, float value)
    {
        return BeginValueTween<UIFieldOfViewTween>(go, duration, value);
    }
};

class UIOrthoSizeTween : public UITweenBase
{
    OLX_CLASS(UIOrthoSizeTween, UITweenBase)
public:
    float startValue;
    float endValue;
    rt::Ref<OlvexEngine::Camera> resolvedCamera;

    void ctor();
    rt::Ref<OlvexEngine::Camera> GetCamera();
    float GetValue();
    void SetValue(float value);
    float get_orthoSize() { return GetValue(); }
    void set_orthoSize(float value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    static rt::Ref<UIOrthoSizeTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, float value)
    {
        return BeginValueTween<UIOrthoSizeTween>(go, duration, value);
    }
};

// Height and width of the object's widget, in whole pixels (halves to even).
class UIHeightTween : public UITweenBase
{
    OLX_CLASS(UIHeightTween, UITweenBase)
public:
    int32_t startValue;
    int32_t endValue;
    bool refreshTable;
    rt::Ref<UIWidgetBase> resolvedWidget;
    rt::Ref<UITableLayout> resolvedTable;

    void ctor();
    rt::Ref<UIWidgetBase> GetWidget();
    int32_t GetValue();
    void SetValue(int32_t value);
    int32_t get_height() { return GetValue(); }
    void set_height(int32_t value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    void ApplyStartValue() { SetValue(startValue); }
    void ApplyEndValue() { SetValue(endValue); }
    static rt::Ref<UIHeightTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, int32_t value)
    {
        return BeginValueTween<UIHeightTween>(go, duration, value);
    }
};

class UIWidthTween : public UITweenBase
{
    OLX_CLASS(UIWidthTween, UITweenBase)
public:
    int32_t startValue;
    int32_t endValue;
    bool refreshTable;
    rt::Ref<UIWidgetBase> resolvedWidget;
    rt::Ref<UITableLayout> resolvedTable;

    void ctor();
    rt::Ref<UIWidgetBase> GetWidget();
    int32_t GetValue();
    void SetValue(int32_t value);
    int32_t get_width() { return GetValue(); }
    void set_width(int32_t value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    void ApplyStartValue() { SetValue(startValue); }
    void ApplyEndValue() { SetValue(endValue); }
    static rt::Ref<UIWidthTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, int32_t value)
    {
        return BeginValueTween<UIWidthTween>(go, duration, value);
    }
};

// Local (or world) position; an anchored rect in local space moves with its anchor offsets.
class UIPositionTween : public UITweenBase
{
    OLX_CLASS(UIPositionTween, UITweenBase)
public:
    using Vector3 = OlvexEngine::Vector3;
    Vector3 startValue;
    Vector3 endValue;
    bool useWorldSpace;
    rt::Ref<OlvexEngine::Transform> resolvedTransform;
    rt::Ref<UIAnchoredRect> resolvedRect;

    void Awake();
    rt::Ref<OlvexEngine::Transform> GetTransform();
    Vector3 GetValue();
    void SetValue(Vector3 value);
    Vector3 get_position() { return GetValue(); }
    void set_position(Vector3 value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    void ApplyStartValue() { SetValue(startValue); }
    void ApplyEndValue() { SetValue(endValue); }
    static rt::Ref<UIPositionTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, Vector3 position)
    {
        return BeginValueTween<UIPositionTween>(go, duration, position);
    }
};

// Local rotation, stored as Euler angles in degrees.
class UIRotationTween : public UITweenBase
{
    OLX_CLASS(UIRotationTween, UITweenBase)
public:
    using Vector3 = OlvexEngine::Vector3;
    using Quaternion = OlvexEngine::Quaternion;
    Vector3 startValue;
    Vector3 endValue;
    bool slerpRotation;
    rt::Ref<OlvexEngine::Transform> resolvedTransform;

    rt::Ref<OlvexEngine::Transform> GetTransform();
    Quaternion GetValue();
    void SetValue(Quaternion value);
    Quaternion get_rotation() { return GetValue(); }
    void set_rotation(Quaternion value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override;
    void CaptureEndValue() override;
    void ApplyStartValue();
    void ApplyEndValue();
    static rt::Ref<UIRotationTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, Quaternion rotation);
};

// Local scale, per component.
class UIScaleTween : public UITweenBase
{
    OLX_CLASS(UIScaleTween, UITweenBase)
public:
    using Vector3 = OlvexEngine::Vector3;
    Vector3 startValue;
    Vector3 endValue;
    bool refreshTable;
    rt::Ref<OlvexEngine::Transform> resolvedTransform;
    rt::Ref<UITableLayout> resolvedTable;

    void ctor();
    rt::Ref<OlvexEngine::Transform> GetTransform();
    Vector3 GetValue();
    void SetValue(Vector3 value);
    Vector3 get_scale() { return GetValue(); }
    void set_scale(Vector3 value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    void ApplyStartValue() { SetValue(startValue); }
    void ApplyEndValue() { SetValue(endValue); }
    static rt::Ref<UIScaleTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, Vector3 scale)
    {
        return BeginValueTween<UIScaleTween>(go, duration, scale);
    }
};

// Moves, turns and scales the object from a pose (another transform's, or its own at the first
// step) to another transform's, optionally taking that transform as parent at the end.
class UITransformTween : public UITweenBase
{
    OLX_CLASS(UITransformTween, UITweenBase)
public:
    using Vector3 = OlvexEngine::Vector3;
    using Quaternion = OlvexEngine::Quaternion;
    rt::Ref<OlvexEngine::Transform> fromTransform;
    rt::Ref<OlvexEngine::Transform> toTransform;
    bool reparentOnFinish;
    rt::Ref<OlvexEngine::Transform> resolvedTransform;
    Vector3 startPosition;
    Quaternion startRotation;
    Vector3 startScale;

    void ApplyFactor(float factor, bool isFinished) override;
    static rt::Ref<UITransformTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration,
                                             rt::Ref<OlvexEngine::Transform> to)
    {
        return TweenTo(go, duration, nullptr, to);
    }
    static rt::Ref<UITransformTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration,
                                             rt::Ref<OlvexEngine::Transform> from, rt::Ref<OlvexEngine::Transform> to);
};

// The volume of the object's audio source, which is enabled exactly while audible.
class UIVolumeTween : public UITweenBase
{
    OLX_CLASS(UIVolumeTween, UITweenBase)
public:
    float startValue;
    float endValue;
    rt::Ref<OlvexEngine::AudioSource> resolvedSource;
    bool missingSourceReported;

    void ctor();
    rt::Ref<OlvexEngine::AudioSource> GetSource();
    float GetValue();
    void SetValue(float value);
    float get_volume() { return GetValue(); }
    void set_volume(float value) { SetValue(value); }
    void ApplyFactor(float factor, bool isFinished) override;
    void CaptureStartValue() override { startValue = GetValue(); }
    void CaptureEndValue() override { endValue = GetValue(); }
    // Never applies the end at once: the first update does.
    static rt::Ref<UIVolumeTween> TweenTo(rt::Ref<OlvexEngine::GameObject> go, float duration, float volume)
    {
        return BeginValueTween<UIVolumeTween>(go, duration, volume, false);
    }
};
