#pragma once
// The tween component and the library's static operations. A caller describes one tween as an
// argument table (a Hashtable of boxed values keyed by the texts of TweenKeys.h); launching
// cleans the table, gives it an identity, records it in `registry` (newest first) and adds a
// HashTween component to the target, which reads its settings from the table when it wakes.
//
// Argument values are tested by their exact boxed type: Int32, Int64, Single, Double and enum
// boxes all differ, so cleaning turns Int32 and Double into Single and leaves everything else as
// given. A value of the wrong type raises InvalidCastException as the managed runtime does.
//
// Threads: the main thread only (the registry is a plain list shared with launch and dispose).

#include "Platform/Corlib/System/List.h"
#include "Platform/Corlib/System/ObjectCollections.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Enumerator.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include <cstdint>

using sys::Collections::Hashtable;

// The easing curves by code; `Jolt` names no curve (the jolt kinds use their own).
enum class EaseCurve : int32_t
{
    QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut, QuartIn, QuartOut, QuartInOut,
    QuintIn, QuintOut, QuintInOut, SineIn, SineOut, SineInOut, ExpoIn, ExpoOut, ExpoInOut,
    CircIn, CircOut, CircInOut, Linear, Spring, BounceIn, BounceOut, BounceInOut, BackIn, BackOut,
    BackInOut, ElasticIn, ElasticOut, ElasticInOut, Jolt,
};
enum class RepeatMode : int32_t
{
    None = 0,
    Restart = 1,
    BackAndForth = 2,
};
// Material colour properties the recolour kind drives: the member's name is the property name.
enum class ColorPropertyName : int32_t
{
    _Color = 0,
    _SpecColor = 1,
    _Emission = 2,
    _ReflectColor = 3,
};
OLX_DECLARE_ENUM(EaseCurve);
OLX_DECLARE_ENUM(RepeatMode);
OLX_DECLARE_ENUM(ColorPropertyName);

// Every value a caller may leave out of a table, set once by the static constructor.
class HashTweenDefaults : public rt::Object
{
    OLX_CLASS(HashTweenDefaults, rt::Object)
public:
    static inline float duration = 1.0f;
    static inline float startDelay = 0.0f;
    static inline int32_t colorProperty = 0;
    static inline int32_t repeatMode = int32_t(RepeatMode::None);
    static inline int32_t easing = int32_t(EaseCurve::ExpoOut);
    static inline bool localSpace = false;
    static inline int32_t space = int32_t(OlvexEngine::Space::Self);
    static inline OlvexEngine::Color drawColor{1.0f, 1.0f, 1.0f, 1.0f};
    static inline float stepTimeScale = 0.05f;
    static inline float stepTime = 0.05f;
    static inline int32_t fadeDepth = 999999;
    static inline float faceLead = 0.05f;
    static inline bool realClock = false;
    static inline OlvexEngine::Vector3 upAxis{0.0f, 1.0f, 0.0f};
};

class HashTween : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(HashTween, OlvexEngine::ScriptBehaviour)
public:
    using EasingFunction = rt::Delegate<float(float, float, float)>;
    using StepApplier = rt::Delegate<void()>;
    using TweenList = sys::List<rt::Ref<Hashtable>>;

    // The smooth curve a route tween follows: a uniform Catmull-Rom spline through control points
    // 1 .. count - 2 (points 0 and count - 1 only shape the ends). Needs at least four points.
    class RouteSpline : public rt::Object
    {
        OLX_CLASS(RouteSpline, rt::Object)
    public:
        // A copy of the points: the caller's array is not kept.
        static rt::Ref<RouteSpline> New(rt::Ref<rt::Array<OlvexEngine::Vector3>> points);
        // t in [0, 1] over the whole curve: 0 gives point 1, 1 gives point count - 2.
        OlvexEngine::Vector3 PointAt(float t);

        rt::Ref<rt::Array<OlvexEngine::Vector3>> controlPoints;
    };

    rt::Ref<rt::String> tweenId;
    rt::Ref<rt::String> kind;
    rt::Ref<rt::String> mode;
    int32_t easeCode;
    float duration;
    float startDelay;
    int32_t repeatMode;
    bool isRunning;
    bool isPaused;
    rt::Ref<rt::String> tweenName;
    float elapsed;
    float progress;
    float delayStartedAt;
    bool localSpace;
    bool isRestart;
    bool isReversed;
    bool resumeStart;
    bool usesPhysics;
    rt::Ref<Hashtable> arguments;
    int32_t space;
    rt::Ref<EasingFunction> ease;
    rt::Ref<StepApplier> apply;
    // Target storage of the kinds: [0] start, [1] end, [2] current, then per kind.
    rt::Ref<rt::Array<OlvexEngine::Vector3>> vectorTargets;
    rt::Ref<rt::Array<OlvexEngine::Vector2>> planarTargets;
    // Rows of three (start, end, current): one row, or one per material of a renderer.
    rt::Ref<rt::Array<OlvexEngine::Color>> colorTargets;
    rt::Ref<rt::Array<float>> scalarTargets;
    rt::Ref<rt::Array<OlvexEngine::Rect>> rectTargets;
    rt::Ref<OlvexEngine::AudioSource> boundSource;
    rt::Ref<RouteSpline> routeSpline;
    OlvexEngine::Vector3 beforeStep;
    OlvexEngine::Vector3 afterStep;
    int32_t colorProperty;
    float lastRealTime;
    bool realClock;
    rt::Ref<OlvexEngine::Transform> cachedTransform;
    // Set by Retire: a tween that retires while it prepares never starts running.
    bool isRetired;

    // Newest launch first; one record per tween until it is disposed or stopped.
    static inline rt::Ref<TweenList> registry;
    static TweenList* Registry();

    // ---- Argument tables ----
    // Key, value, key, value ...; null (and an error logged) for an odd count.
    static rt::Ref<Hashtable> BuildArgs(rt::Ref<rt::Array<rt::Ref<rt::Object>>> pairs);
    // A copy with lower-case keys; the caller's Int32 and Double values become Single in place.
    static rt::Ref<Hashtable> NormalizeArgs(rt::Ref<Hashtable> args);
    static void AttachTween(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<Hashtable> args);
    static rt::Ref<rt::String> NewTweenId();
    void ReadArguments();

    // ---- Life cycle (engine messages, routines, completion, callbacks, conflicts) ----
    void Awake();
    rt::Enumerator Start();
    void OnEnable();
    void Update();
    void FixedUpdate();
    void LateUpdate();
    rt::Enumerator WaitStartDelay();
    rt::Enumerator RestartAfterDelay();
    void BeginRun();
    void StepRun();
    void AdvanceProgress();
    void CompleteRun();
    void RepeatRun();
    void SendCallback(const char* key);
    void ResolveConflicts();
    // Drops this tween's record and destroys the component at the end of the frame.
    void Retire();
    void ResumeStartDelay();

    // ---- Kinds ----
    void PrepareTargets();
    void PrepareNumericFloat();
    void ApplyNumericFloat();
    void PrepareNumericVector2();
    void ApplyNumericVector2();
    void PrepareNumericVector3();
    void ApplyNumericVector3();
    void PrepareNumericColor();
    void ApplyNumericColor();
    void PrepareNumericRect();
    void ApplyNumericRect();
    void PrepareRecolor();
    void ApplyRecolor();
    void PrepareSound();
    void ApplySound();
    void PreparePlayOnce();
    void ApplyPlayOnce();
    void PrepareTravelRoute();
    void ApplyTravelRoute();
    void PrepareTravelTo();
    void ApplyTravelTo();
    void PrepareTravelBy();
    void ApplyTravelBy();
    void PrepareResizeTo();
    void PrepareResizeBy();
    void PrepareResizeAdd();
    void ApplyResize();
    void PrepareTurnTo();
    void ApplyTurnTo();
    void PrepareTurnAdd();
    void PrepareTurnBy();
    void ApplyTurnBy();
    void PrepareFace();
    void ApplyFace();
    void PrepareJitterPosition();
    void ApplyJitterPosition();
    void PrepareJitterScale();
    void ApplyJitterScale();
    void PrepareJitterRotation();
    void ApplyJitterRotation();
    void PrepareJoltPosition();
    void ApplyJoltPosition();
    void PrepareJoltRotation();
    void ApplyJoltRotation();
    void PrepareJoltScale();
    void ApplyJoltScale();

    // ---- Easing ----
    rt::Ref<EasingFunction> SelectEasing();
    static float EaseInQuad(float s, float e, float t);
    static float EaseOutQuad(float s, float e, float t);
    static float EaseInOutQuad(float s, float e, float t);
    static float EaseInCubic(float s, float e, float t);
    static float EaseOutCubic(float s, float e, float t);
    static float EaseInOutCubic(float s, float e, float t);
    static float EaseInQuart(float s, float e, float t);
    static float EaseOutQuart(float s, float e, float t);
    static float EaseInOutQuart(float s, float e, float t);
    static float EaseInQuint(float s, float e, float t);
    static float EaseOutQuint(float s, float e, float t);
    static float EaseInOutQuint(float s, float e, float t);
    static float EaseInSine(float s, float e, float t);
    static float EaseOutSine(float s, float e, float t);
    static float EaseInOutSine(float s, float e, float t);
    static float EaseInExpo(float s, float e, float t);
    static float EaseOutExpo(float s, float e, float t);
    static float EaseInOutExpo(float s, float e, float t);
    static float EaseInCirc(float s, float e, float t);
    static float EaseOutCirc(float s, float e, float t);
    static float EaseInOutCirc(float s, float e, float t);
    static float EaseLinear(float s, float e, float t);
    static float EaseSpring(float s, float e, float t);
    static float EaseInBounce(float s, float e, float t);
    static float EaseOutBounce(float s, float e, float t);
    static float EaseInOutBounce(float s, float e, float t);
    static float EaseInBack(float s, float e, float t);
    static float EaseOutBack(float s, float e, float t);
    static float EaseInOutBack(float s, float e, float t);
    static float EaseInElastic(float s, float e, float t);
    static float EaseOutElastic(float s, float e, float t);
    static float EaseInOutElastic(float s, float e, float t);
    using Curve = float (*)(float, float, float);
    // The curve of a code, or null for Jolt and codes outside the table.
    static Curve CurveOf(int32_t code);

    // ---- Entry points: a table form and a convenience form per family ----
    using GameObjectRef = rt::Ref<OlvexEngine::GameObject>;
    using Vector3 = OlvexEngine::Vector3;
#define OLX_TWEEN_FAMILY(Name)                                                                                         \
    static void Name(GameObjectRef target, rt::Ref<Hashtable> args);                                                  \
    static void Name(GameObjectRef target, Vector3 value, float seconds);
    OLX_TWEEN_FAMILY(TweenPositionTo)
    OLX_TWEEN_FAMILY(TweenPositionFrom)
    OLX_TWEEN_FAMILY(TweenPositionAdd)
    OLX_TWEEN_FAMILY(TweenPositionBy)
    OLX_TWEEN_FAMILY(TweenScaleTo)
    OLX_TWEEN_FAMILY(TweenScaleFrom)
    OLX_TWEEN_FAMILY(TweenScaleAdd)
    OLX_TWEEN_FAMILY(TweenScaleBy)
    OLX_TWEEN_FAMILY(TweenRotationTo)
    OLX_TWEEN_FAMILY(TweenRotationFrom)
    OLX_TWEEN_FAMILY(TweenRotationAdd)
    OLX_TWEEN_FAMILY(TweenRotationBy)
    OLX_TWEEN_FAMILY(TweenFaceTo)
    OLX_TWEEN_FAMILY(TweenFaceFrom)
    OLX_TWEEN_FAMILY(JitterPosition)
    OLX_TWEEN_FAMILY(JitterScale)
    OLX_TWEEN_FAMILY(JitterRotation)
    OLX_TWEEN_FAMILY(JoltPosition)
    OLX_TWEEN_FAMILY(JoltRotation)
    OLX_TWEEN_FAMILY(JoltScale)
#undef OLX_TWEEN_FAMILY
    // Colour families: the table form also launches a copy on every child (unless `recurse` is
    // false; the copies fire no callbacks) and eases linearly unless told otherwise. The "from"
    // forms set the colour now (from `tint`, the channel keys, then `amount` or `fade` as alpha)
    // and tween back to the colour the object had.
    static void TweenColorTo(GameObjectRef target, rt::Ref<Hashtable> args);
    static void TweenColorTo(GameObjectRef target, OlvexEngine::Color color, float seconds);
    static void TweenColorFrom(GameObjectRef target, rt::Ref<Hashtable> args);
    static void TweenColorFrom(GameObjectRef target, OlvexEngine::Color color, float seconds);
    static void TweenOpacityTo(GameObjectRef target, rt::Ref<Hashtable> args);
    static void TweenOpacityTo(GameObjectRef target, float opacity, float seconds);
    static void TweenOpacityFrom(GameObjectRef target, rt::Ref<Hashtable> args);
    static void TweenOpacityFrom(GameObjectRef target, float opacity, float seconds);

    // Sound: volume under `loudness`, pitch under `playbackRate` (of `soundSource` or the target's
    // own source), eased linearly unless told otherwise. The "from" form needs a source: without
    // one an error is logged and nothing launched.
    static void TweenAudioTo(GameObjectRef target, rt::Ref<Hashtable> args);
    static void TweenAudioTo(GameObjectRef target, float volume, float pitch, float seconds);
    static void TweenAudioFrom(GameObjectRef target, rt::Ref<Hashtable> args);
    static void TweenAudioFrom(GameObjectRef target, float volume, float pitch, float seconds);
    // Plays `soundClip` once after `startDelay`; the tween lasts the clip's length at its pitch.
    static void PlayClip(GameObjectRef target, rt::Ref<Hashtable> args);
    static void PlayClip(GameObjectRef target, rt::Ref<OlvexEngine::AudioClip> clip, float delay);
    // A plain value (float, Vector2, Vector3, Color or Rect, by the type of `startValue`) eased to
    // `endValue` and handed to the `onStep` message every frame; linear unless told otherwise.
    // Missing keys or another type: an error is logged and nothing launched.
    static void TweenValue(GameObjectRef target, rt::Ref<Hashtable> args);

    // ---- The screen-fade overlay: at most one full-screen GUI texture, transparent at first ----
    // The overlay object; destroyed objects count as none.
    static inline rt::Ref<OlvexEngine::GameObject> screenFade;
    // The new overlay at (0.5, 0.5, depth) with colour (0.5, 0.5, 0.5, 0), or null while one is
    // alive (also in the frame of a remove: the object goes at the end of the frame).
    static GameObjectRef AddScreenFade(rt::Ref<OlvexEngine::Texture2D> texture, int32_t depth);
    static GameObjectRef AddScreenFade(rt::Ref<OlvexEngine::Texture2D> texture);
    // With a black screen-sized texture.
    static GameObjectRef AddScreenFade();
    static void SetScreenFadeDepth(int32_t depth);
    static void SwapScreenFadeTexture(rt::Ref<OlvexEngine::Texture2D> texture);
    static void RemoveScreenFade();
    // A screen-sized ARGB32 texture without mipmaps, every pixel `color`, uploaded.
    static rt::Ref<OlvexEngine::Texture2D> MakeSolidTexture(OlvexEngine::Color color);
    // The colour families on the overlay, the opacity under `amount`; without an overlay an error
    // is logged and nothing launched.
    static void ScreenFadeTo(rt::Ref<Hashtable> args);
    static void ScreenFadeTo(float opacity, float seconds);
    static void ScreenFadeFrom(rt::Ref<Hashtable> args);
    static void ScreenFadeFrom(float opacity, float seconds);

    // A zero-length move that runs the whole path once (ends on its second frame).
    static void WarmUp(GameObjectRef target);
    // current + (goal - current) * speed * frame delta time; no state, no tween.
    static float StepToward(float current, float goal, float speed);
    static OlvexEngine::Vector2 StepTowardVector2(OlvexEngine::Vector2 current, OlvexEngine::Vector2 goal, float speed);
    static Vector3 StepTowardVector3(Vector3 current, Vector3 goal, float speed);
    static OlvexEngine::Color StepTowardColor(OlvexEngine::Color current, OlvexEngine::Color goal, float speed);

    // ---- Per-call steps: one critically damped step toward a goal per call, no state kept ----
    // The caller's own table is read (after cleaning converts its numbers in place), by the keys
    // as written: the game's callers write them in the library's canonical case.
    // Colour of the first colour source (GUI texture, GUI text material, renderer material,
    // light); every descendant first unless `recurse` is false.
    static void StepColor(GameObjectRef target, rt::Ref<Hashtable> args);
    static void StepColor(GameObjectRef target, OlvexEngine::Color tint, float duration);
    // `fade` as the alpha, through StepColor (it is copied into the caller's `opacity`).
    static void StepOpacity(GameObjectRef target, rt::Ref<Hashtable> args);
    static void StepOpacity(GameObjectRef target, float fade, float duration);
    // Volume and pitch of `soundSource` or the object's source; without one an error is logged.
    static void StepAudio(GameObjectRef target, rt::Ref<Hashtable> args);
    static void StepAudio(GameObjectRef target, float loudness, float playbackRate, float duration);
    static void StepRotation(GameObjectRef target, rt::Ref<Hashtable> args);
    static void StepRotation(GameObjectRef target, Vector3 goalRotation, float duration);
    static void StepScale(GameObjectRef target, rt::Ref<Hashtable> args);
    static void StepScale(GameObjectRef target, Vector3 goalScale, float duration);
    static void StepPosition(GameObjectRef target, rt::Ref<Hashtable> args);
    static void StepPosition(GameObjectRef target, Vector3 goalPosition, float duration);
    static void StepLook(GameObjectRef target, rt::Ref<Hashtable> args);
    static void StepLook(GameObjectRef target, Vector3 faceTarget, float duration);
    // The smoothing times of the steps and of the look.
    static float StepSmoothing(Hashtable* args);
    static float LookSmoothing(Hashtable* args);

    // ---- Paths: a smooth curve through two or more points (transforms by their world positions) ----
    // t = 0 is the first point and 1 the last, spread evenly over the sections; t above 1 runs on
    // along the last section. Fewer than two points raise IndexOutOfRangeException.
    static float MeasurePath(rt::Ref<rt::Array<Vector3>> points);
    static float MeasurePath(rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>> nodes);
    static void PlaceOnPath(GameObjectRef target, rt::Ref<rt::Array<Vector3>> points, float t);
    static void PlaceOnPath(rt::Ref<OlvexEngine::Transform> target, rt::Ref<rt::Array<Vector3>> points, float t);
    static void PlaceOnPath(GameObjectRef target, rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>> nodes, float t);
    static void PlaceOnPath(rt::Ref<OlvexEngine::Transform> target, rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>> nodes,
                            float t);
    static Vector3 PathPoint(rt::Ref<rt::Array<Vector3>> points, float t);
    static Vector3 PathPoint(rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>> nodes, float t);
    // The points with one added at each end: mirrored through the end point, or, for a closed
    // path (first and last points equal), the neighbours across the seam.
    static rt::Ref<rt::Array<Vector3>> ExtendPathEnds(rt::Ref<rt::Array<Vector3>> points);
    // The curve through an extended list at t.
    static Vector3 SamplePath(rt::Ref<rt::Array<Vector3>> extended, float t);

    // ---- Path drawing: gizmo lines between the points or along the curve (20 segments a point) ----
    // The forms without a colour draw in the defaults' `drawColor`. The player has no editor handles: the handle
    // forms log an error per segment instead of drawing. A polyline of fewer than two points draws
    // nothing; a smooth path needs two, like the other path operations.
    enum class PathDrawing
    {
        GizmoLines,
        EditorHandles,
    };
    using PathPoints = rt::Ref<rt::Array<Vector3>>;
    using PathNodes = rt::Ref<rt::Array<rt::Ref<OlvexEngine::Transform>>>;
    static void DrawPolyline(PathPoints points) { DrawPolyline(points, HashTweenDefaults::drawColor); }
    static void DrawPolyline(PathPoints points, OlvexEngine::Color color);
    static void DrawPolyline(PathNodes nodes) { DrawPolyline(nodes, HashTweenDefaults::drawColor); }
    static void DrawPolyline(PathNodes nodes, OlvexEngine::Color color);
    static void DrawPolylineGizmo(PathPoints points) { DrawPolyline(points); }
    static void DrawPolylineGizmo(PathPoints points, OlvexEngine::Color color) { DrawPolyline(points, color); }
    static void DrawPolylineGizmo(PathNodes nodes) { DrawPolyline(nodes); }
    static void DrawPolylineGizmo(PathNodes nodes, OlvexEngine::Color color) { DrawPolyline(nodes, color); }
    static void DrawPolylineHandles(PathPoints points) { DrawPolylineHandles(points, HashTweenDefaults::drawColor); }
    static void DrawPolylineHandles(PathPoints points, OlvexEngine::Color color);
    static void DrawPolylineHandles(PathNodes nodes) { DrawPolylineHandles(nodes, HashTweenDefaults::drawColor); }
    static void DrawPolylineHandles(PathNodes nodes, OlvexEngine::Color color);
    static void DrawSmoothPath(PathPoints points) { DrawSmoothPath(points, HashTweenDefaults::drawColor); }
    static void DrawSmoothPath(PathPoints points, OlvexEngine::Color color);
    static void DrawSmoothPath(PathNodes nodes) { DrawSmoothPath(nodes, HashTweenDefaults::drawColor); }
    static void DrawSmoothPath(PathNodes nodes, OlvexEngine::Color color);
    static void DrawSmoothPathGizmo(PathPoints points) { DrawSmoothPath(points); }
    static void DrawSmoothPathGizmo(PathPoints points, OlvexEngine::Color color) { DrawSmoothPath(points, color); }
    static void DrawSmoothPathGizmo(PathNodes nodes) { DrawSmoothPath(nodes); }
    static void DrawSmoothPathGizmo(PathNodes nodes, OlvexEngine::Color color) { DrawSmoothPath(nodes, color); }
    static void DrawSmoothPathHandles(PathPoints points) { DrawSmoothPathHandles(points, HashTweenDefaults::drawColor); }
    static void DrawSmoothPathHandles(PathPoints points, OlvexEngine::Color color);
    static void DrawSmoothPathHandles(PathNodes nodes) { DrawSmoothPathHandles(nodes, HashTweenDefaults::drawColor); }
    static void DrawSmoothPathHandles(PathNodes nodes, OlvexEngine::Color color);
    static void DrawPolylineWith(PathPoints points, OlvexEngine::Color color, PathDrawing method);
    static void DrawSmoothPathWith(PathPoints points, OlvexEngine::Color color, PathDrawing method);

    // ---- Control (by object, by kind filter, by name, or every registered tween) ----
    // A kind filter selects by the start of kind + mode, in any letter case.
    static bool MatchesKind(rt::Ref<rt::String> kind, rt::Ref<rt::String> mode, rt::Ref<rt::String> kindFilter);
    static void ResumeTweens(rt::Ref<OlvexEngine::GameObject> target);
    static void ResumeTweens(rt::Ref<OlvexEngine::GameObject> target, bool children);
    static void ResumeTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> kindFilter);
    static void ResumeTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> kindFilter, bool children);
    static void ResumeAllTweens();
    static void ResumeAllTweens(rt::Ref<rt::String> kindFilter);
    static void PauseTweens(rt::Ref<OlvexEngine::GameObject> target);
    static void PauseTweens(rt::Ref<OlvexEngine::GameObject> target, bool children);
    static void PauseTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> kindFilter);
    static void PauseTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> kindFilter, bool children);
    static void PauseAllTweens();
    static void PauseAllTweens(rt::Ref<rt::String> kindFilter);
    static int32_t CountTweens();
    static int32_t CountTweens(rt::Ref<rt::String> kindFilter);
    static int32_t CountTweens(rt::Ref<OlvexEngine::GameObject> target);
    static int32_t CountTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> kindFilter);
    static void StopTweens(rt::Ref<OlvexEngine::GameObject> target);
    static void StopTweens(rt::Ref<OlvexEngine::GameObject> target, bool children);
    static void StopTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> kindFilter);
    static void StopTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> kindFilter, bool children);
    static void StopNamedTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> name);
    static void StopNamedTweens(rt::Ref<OlvexEngine::GameObject> target, rt::Ref<rt::String> name, bool children);
    static void StopNamedTweens(rt::Ref<rt::String> name);
    static void StopAllTweens();
    static void StopAllTweens(rt::Ref<rt::String> kindFilter);
    void Pause();
    void Resume();

    // ---- Shared arithmetic of the kinds ----
    // Turns the short way round: with t = 1 the end becomes end + 360, end - 360 or end.
    static float ShortestAngleLerp(float start, float end, float t);
    // A spring of period 0.3 of the run dying away as 2^(-10 t); 0 at both ends.
    static float JoltCurve(float amplitude, float t);
};
