#pragma once
// Components that fit objects and cameras to the screen. `UIScreenAnchor` puts its object at one
// of nine spots of a reference rectangle (a widget's bounds, a panel's clip region or the screen,
// the widgets under an object, or a camera's pixel rectangle); `UIStretchFit` sizes a widget, an
// atlas sprite, a panel's clip region or a plain scale to that rectangle. Both apply once after
// `Start` (then disable themselves while playing) and again on every screen-size change the event
// system reports, which still reaches them while they are disabled. `UIOrthoCameraFit` keeps an
// orthographic camera at one world unit per viewport pixel; `UIViewportFit` sets a camera's
// viewport from two markers seen by another camera.
// With no reference at all nothing happens and the component stays enabled, trying every frame.
// While a legacy animation plays on the object, neither applies: the animation owns the object's
// placement then (the anchor only while that Animation is enabled, the stretch fit either way).
// Threads: main thread only.

#include "Runtime/EngineAPI/Media/AnimationApi.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIAtlasSprite;
class UIPanel;
class UIRootScaler;
class UIWidgetBase;

// The reference rectangle both anchor-like components measure, and what it was measured from.
struct UIFitReference
{
    OlvexEngine::Rect rect;
    bool cameraMode = false;
    rt::Ref<UIPanel> panel; // the referenced panel, when the reference is one
};

class UIScreenAnchor : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIScreenAnchor, OlvexEngine::ScriptBehaviour)
public:
    using Vector2 = OlvexEngine::Vector2;

    enum Spot : int32_t
    {
        LowerLeft = 0,
        MidLeft = 1,
        UpperLeft = 2,
        UpperMid = 3,
        UpperRight = 4,
        MidRight = 5,
        LowerRight = 6,
        LowerMid = 7,
        Middle = 8,
    };

    rt::Ref<OlvexEngine::Camera> viewCamera;
    rt::Ref<OlvexEngine::GameObject> referenceObject;
    int32_t spot;
    bool applyOnce;
    Vector2 offsetFraction;
    Vector2 offsetPixels;
    rt::Ref<UIWidgetBase> widgetReference;
    rt::Ref<OlvexEngine::Transform> cachedTransform;
    rt::Ref<OlvexEngine::Animation> animationComponent;
    OlvexEngine::Rect referenceRect;
    rt::Ref<UIRootScaler> rootScaler;
    bool started;

    void ctor();
    void Apply();
    void OnScreenSizeChanged();

    void Awake();
    void Start();
    void Update() { Apply(); }
    void OnDestroy();
};

class UIStretchFit : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIStretchFit, OlvexEngine::ScriptBehaviour)
public:
    using Vector2 = OlvexEngine::Vector2;

    enum Mode : int32_t
    {
        Off = 0,
        WidthOnly = 1,
        HeightOnly = 2,
        WidthAndHeight = 3,
        FromHeight = 4,
        CoverKeepAspect = 5,
        FitKeepAspect = 6,
    };

    rt::Ref<OlvexEngine::Camera> viewCamera;
    rt::Ref<OlvexEngine::GameObject> referenceObject;
    int32_t mode;
    bool applyOnce;
    Vector2 sizeFraction;
    Vector2 designSize;
    Vector2 inset;
    rt::Ref<UIWidgetBase> widgetReference;
    rt::Ref<OlvexEngine::Transform> cachedTransform;
    rt::Ref<UIWidgetBase> widget;
    rt::Ref<UIAtlasSprite> sprite;
    rt::Ref<UIPanel> panel;
    rt::Ref<UIRootScaler> rootScaler;
    rt::Ref<OlvexEngine::Animation> animationComponent;
    OlvexEngine::Rect referenceRect;
    bool started;

    void ctor();
    void Apply();
    void OnScreenSizeChanged();
    // The size the mode asks for a reference of w x h, from the starting size s.
    Vector2 FittedSize(float w, float h, OlvexEngine::Vector3 s) const;

    void Awake();
    void Start();
    void Update() { Apply(); }
    void OnDestroy();
};

class UIOrthoCameraFit : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIOrthoCameraFit, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::Camera> cameraComponent;
    rt::Ref<OlvexEngine::Transform> cachedTransform;

    void Start();
    void Update();
};

class UIViewportFit : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIViewportFit, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::Camera> worldCamera;
    rt::Ref<OlvexEngine::Transform> upperLeftMarker;
    rt::Ref<OlvexEngine::Transform> lowerRightMarker;
    float sizeFactor;
    rt::Ref<OlvexEngine::Camera> ownCamera;

    void ctor() { sizeFactor = 1.0f; }
    void Start();
    void LateUpdate();
};
