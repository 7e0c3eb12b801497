#pragma once
// The kit's meters. `UIProgressMeter` shows a value in 0..1 with a track widget behind and a fill
// widget in front (a filled sprite gets the value as its fill amount; any other widget gets a draw
// region) and an optional handle at the fill edge; `stepCount` of 2 or more quantises the value
// (halves to even), and `onChange` runs only when the quantised value changes, with `current` set
// to the meter (a change made by a listener raises nothing nested). `UISliderMeter` sets the value
// from presses and drags on its track or handle (through the objects' `UIInputHook`s) and from the
// arrow keys. `UIScrollIndicator` is a slider whose fill is a movable bar `barFraction` long: the
// bar a scroll area drives. `UIVolumeSlider` ties the meter on its object to the kit's sound volume.
// Stored fields of the older formats are migrated on Start.
// Missing widgets are tolerated (nothing drawn, the current value returned); a ray that misses the
// meter's plane leaves the value as it is. A `UIVolumeSlider` without a meter logs one error and
// does nothing.
// Threads: main thread only.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIProgressMeter : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIProgressMeter, OlvexEngine::ScriptBehaviour)
public:
    using Transform = OlvexEngine::Transform;
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;
    using ReleaseCallback = rt::Delegate<void()>;

    enum FillDirection : int32_t
    {
        Rightward = 0,
        Leftward = 1,
        Upward = 2,
        Downward = 3,
    };

    rt::Ref<ReleaseCallback> onDragReleased;
    rt::Ref<Transform> handle;
    rt::Ref<UIWidgetBase> trackWidget;
    rt::Ref<UIWidgetBase> fillWidget;
    float storedValue;
    int32_t storedFill;
    rt::Ref<Transform> cachedTransform;
    bool dirty;
    rt::Ref<OlvexEngine::Camera> inputCamera;
    float grabOffset;
    int32_t stepCount;
    rt::Ref<EventDelegate::List> onChange;

    static inline rt::Ref<UIProgressMeter> current;

    void ctor();

    rt::Ref<Transform> GetCachedTransform();
    rt::Ref<OlvexEngine::Camera> GetInputCamera();
    rt::Ref<UIWidgetBase> GetFillWidget() const { return fillWidget; }
    void SetFillWidget(rt::Ref<UIWidgetBase> widget);
    rt::Ref<UIWidgetBase> GetTrackWidget() const { return trackWidget; }
    void SetTrackWidget(rt::Ref<UIWidgetBase> widget);
    int32_t get_fillDirection() const { return storedFill; }
    void set_fillDirection(int32_t value);
    float get_value() const;
    void set_value(float value);
    float GetOpacity();
    void SetOpacity(float alpha);
    bool RunsHorizontally() const { return storedFill == Rightward || storedFill == Leftward; }
    bool RunsReversed() const { return storedFill == Leftward || storedFill == Downward; }
    float ValueAtScreenPoint(Vector2 screenPoint);
    void PlaceHandle(Vector3 worldPoint);

    // ---- Overridable, in slot order ----
    virtual void MigrateLegacyFields() {}
    virtual void AfterStart() {}
    virtual float ValueAtLocalPoint(Vector2 localPoint);
    virtual void Refresh();

    // ---- Engine messages ----
    void Start();
    void Update();
    void OnValidate();

protected:
    // Runs `onChange` with `current` set, unless another meter's list is running.
    void AnnounceChange();
};

class UISliderMeter : public UIProgressMeter
{
    OLX_CLASS(UISliderMeter, UIProgressMeter)
public:
    rt::Ref<Transform> legacyFillTarget;
    float legacyValue;
    int32_t legacyAxis;
    bool legacyReversed;

    void ctor();

    float get_legacyValueAlias() const { return get_value(); }
    void set_legacyValueAlias(float value) { set_value(value); }
    bool get_legacyReversedAlias() const { return RunsReversed(); }
    void set_legacyReversedAlias(bool) {}

    void MigrateLegacyFields() override;
    void AfterStart() override;

    // Input through the event hooks of the track and the handle.
    void OnTrackPress(rt::Ref<OlvexEngine::GameObject> go, bool pressed);
    void OnTrackDrag(rt::Ref<OlvexEngine::GameObject> go, Vector2 delta);
    void OnHandlePress(rt::Ref<OlvexEngine::GameObject> go, bool pressed);
    void OnHandleDrag(rt::Ref<OlvexEngine::GameObject> go, Vector2 delta);
    void OnKey(int32_t key);

protected:
    // False under the controller scheme; otherwise takes the event camera for the next mapping.
    bool TakesPointer();
};

class UIScrollIndicator : public UISliderMeter
{
    OLX_CLASS(UIScrollIndicator, UISliderMeter)
public:
    float barFraction;
    float legacyScrollValue;
    int32_t legacyDirection;

    void ctor();

    float get_legacyValueAlias() const { return get_value(); }
    void set_legacyValueAlias(float value) { set_value(value); }
    float GetBarFraction() const { return barFraction; }
    void SetBarFraction(float value);

    void MigrateLegacyFields() override;
    void AfterStart() override;
    float ValueAtLocalPoint(Vector2 localPoint) override;
    void Refresh() override;
};

class UIVolumeSlider : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIVolumeSlider, OlvexEngine::ScriptBehaviour)
public:
    void Awake();
    void OnSliderChanged();
};
