#pragma once
// The toolkit's small numeric and geometric routines: interpolation and index wrapping, colour and
// hexadecimal encodings, pixel and texture rectangles, keeping content inside an area,
// frame-rate-independent springs (fixed 1 ms steps), distances for hit tests and the nine-way
// pivot. Everything is static and keeps no state; every rounding sends halves to the even
// neighbour. Threads: any (no managed state), though the kit calls it from the main thread.
// The screen/world/UI conversions and the camera form of QuadDistance find or take cameras
// (main thread only); widget bounds, nudging, resizing and edge growing are in UIWidgetMath.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

namespace OlvexEngine
{
class Camera;
class Transform;
} // namespace OlvexEngine

#include <cstdint>

class UIMathUtil : public rt::Object
{
    OLX_CLASS(UIMathUtil, rt::Object)
public:
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;
    using Color = OlvexEngine::Color;
    using Rect = OlvexEngine::Rect;
    using Quaternion = OlvexEngine::Quaternion;

    // Pivot values, row by row from the top left.
    enum Pivot : int32_t
    {
        TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight
    };

    // ---- Scalars and indices ----
    static float LerpUnclamped(float from, float to, float factor);
    static int32_t ClampToRange(int32_t value, int32_t count);
    static int32_t WrapIndex(int32_t value, int32_t count);
    static float NormalizeAngle(float angle);
    static float FractionalPart(float value);
    static float StepAngleTowards(float from, float to, float maxStep);
    // Nearest integer with halves to even (the kit's one rounding rule).
    static int32_t RoundEven(float value);
    // A UI height made density-independent: scaled from the screen's DPI to 96 (160 assumed on a
    // handheld that reports none) and made even.
    static int32_t ScaleForDpi(float height);

    // ---- Hexadecimal and colours ----
    static int32_t HexDigitValue(char16_t ch);
    static char16_t HexDigitChar(int32_t value);
    static rt::Ref<rt::String> ByteToHex(int32_t value);
    static rt::Ref<rt::String> RgbToHex(int32_t value);
    static rt::Ref<rt::String> WordToHex(int32_t value);
    static int32_t PackColor(Color c);
    static Color UnpackColor(int32_t value);
    static Color UnpackColorBits(uint32_t value);
    static rt::Ref<rt::String> BitsToText(int32_t value, int32_t bitCount);

    // ---- Rectangles ----
    static Rect ToTexCoords(Rect pixels, int32_t width, int32_t height);
    static Rect ToPixelRect(Rect texCoords, int32_t width, int32_t height, bool round);
    static Rect SnapRect(Rect rect);
    static Rect SnapTexRect(Rect texCoords, int32_t width, int32_t height);
    static Vector2 FitInside(Vector2 contentMin, Vector2 contentMax, Vector2 areaMin, Vector2 areaMax);

    // ---- Springs ----
    static int32_t SpringSteps(float deltaTime);
    static Vector3 DampVelocity(Vector3& velocity, float strength, float deltaTime);
    static Vector2 DampVelocity(Vector2& velocity, float strength, float deltaTime);
    static float SpringFactor(float strength, float deltaTime);
    static float SpringStep(float from, float to, float strength, float deltaTime);
    static Vector2 SpringStep(Vector2 from, Vector2 to, float strength, float deltaTime);
    static Vector3 SpringStep(Vector3 from, Vector3 to, float strength, float deltaTime);
    static Quaternion SpringStep(Quaternion from, Quaternion to, float strength, float deltaTime);

    // ---- Distances ----
    static float SegmentDistance(Vector2 point, Vector2 start, Vector2 end);
    // Points in screen space (at least four); 0 inside the quad.
    static float QuadDistance(rt::Array<Vector2>* points, Vector2 point);
    // The first four world points as the camera shows them on screen.
    static float QuadDistance(rt::Array<Vector3>* worldPoints, Vector2 point, OlvexEngine::Camera* camera);

    // ---- Screen, world and UI (UIMathUtilScreen.cpp; main thread) ----
    // A screen point on the near plane of the camera that draws the transform's layer, in the
    // transform's space (or its parent's), without z. No camera: a warning, the point unchanged.
    static Vector2 ScreenToLocal(Vector2 position, OlvexEngine::Transform* t);
    static Vector2 ScreenToParentLocal(Vector2 position, OlvexEngine::Transform* t);
    // Where the UI camera shows what the world camera sees at the world position: in the parent's
    // space of t, or in world space when t or its parent is missing.
    static Vector3 ProjectToUi(Vector3 worldPosition, OlvexEngine::Camera* worldCamera, OlvexEngine::Camera* uiCamera,
                               OlvexEngine::Transform* t);
    // Moves t over the world point; the shorter forms find the UI camera from t's layer (and the
    // world camera from the target's) and do nothing when one is missing.
    static void PlaceOverWorldPoint(OlvexEngine::Transform* t, Vector3 worldPosition, OlvexEngine::Camera* worldCamera,
                                    OlvexEngine::Camera* uiCamera);
    static void PlaceOverWorldPoint(OlvexEngine::Transform* t, Vector3 worldPosition, OlvexEngine::Camera* worldCamera);
    static void PlaceOverWorldPoint(OlvexEngine::Transform* t, OlvexEngine::Transform* target);

    // ---- Pivots ----
    static Vector2 PivotToOffset(int32_t pivot);
    static int32_t OffsetToPivot(Vector2 offset);
};
