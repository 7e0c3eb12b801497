// The toolkit's numeric helpers.
#include "Game/UIToolkit/Core/UIMathUtil.h"

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/System/Screen.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <string>

using namespace OlvexEngine;

OLX_DEFINE_CLASS(UIMathUtil, "", rt::kGameImageName);

namespace
{
rt::Ref<rt::String> Hex(const char* format, uint32_t value)
{
    // The longest text made here is eight digits and the terminator, so 16 characters are enough
    // for the formats used below.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return rt::NewStringUtf8(text);
}
} // namespace

// ---- Scalars and indices ----

float UIMathUtil::LerpUnclamped(float from, float to, float factor)
{
    return from * (1.0f - factor) + to * factor;
}

// The count must be at least 1 for the result to be a usable index. With a count of 4, -2 gives 0
// and 9 gives 3.
int32_t UIMathUtil::ClampToRange(int32_t value, int32_t count)
{
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

int32_t UIMathUtil::WrapIndex(int32_t value, int32_t count)
{
    if (count <= 0)
        return 0;
    // The remainder gives what the add/subtract loops would, without looping over large values.
    int32_t r = value % count;
    // The C++ remainder takes the sign of the dividend: -1 % 4 is -1, and adding the count makes
    // it 3.
    return r < 0 ? r + count : r;
}

// Brings an angle into -180 to 180 with both ends kept, so 540 becomes 180 and -180 stays. Each
// pass removes one turn, so the input must be finite and should not be huge.
float UIMathUtil::NormalizeAngle(float angle)
{
    while (angle > 180.0f)
        angle -= 360.0f;
    while (angle < -180.0f)
        angle += 360.0f;
    return angle;
}

float UIMathUtil::FractionalPart(float value)
{
    // Floor rounds downwards, so a negative value also gives a non-negative fraction: -0.25
    // becomes 0.75.
    return value - std::floor(value);
}

float UIMathUtil::StepAngleTowards(float from, float to, float maxStep)
{
    // Normalizing the difference picks the shorter way round. From 350 to 10 the raw -340 becomes
    // 20, and a maxStep of 5 gives 355. The result itself is not normalized: with a maxStep of 30
    // it is 370.
    float difference = NormalizeAngle(to - from);
    if (std::fabs(difference) > maxStep)
        difference = maxStep * (difference >= 0.0f ? 1.0f : -1.0f);
    return from + difference;
}

int32_t UIMathUtil::RoundEven(float value)
{
    // The process runs in the default rounding mode, to nearest with ties to even.
    return int32_t(std::nearbyint(value));
}

int32_t UIMathUtil::ScaleForDpi(float height)
{
    float dpi = Screen::get_dpi();
    // A reported DPI of 0 must be replaced before the division below.
    if (dpi == 0.0f)
    {
        const int32_t platform = Application::get_platform();
        dpi = platform == 8 || platform == 11 ? 160.0f : 96.0f;
    }
    const int32_t h = RoundEven(height * 96.0f / dpi);
    // Adds 1 to an odd height. At 160 DPI a height of 101 scales to 60.6, rounds to 61 and becomes
    // 62.
    return h + (h & 1);
}

// ---- Hexadecimal and colours ----

int32_t UIMathUtil::HexDigitValue(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch - u'0';
    if (ch >= u'A' && ch <= u'F')
        return ch - u'A' + 10;
    if (ch >= u'a' && ch <= u'f')
        return ch - u'a' + 10;
    // Any other character counts as 15, so a caller cannot tell it from a real F.
    return 15;
}

char16_t UIMathUtil::HexDigitChar(int32_t value)
{
    if (value >= 16)
        return u'F';
    // 55 is the code of 'A' less 10, so 10 gives 'A'; 48 below is the code of '0'. Larger values
    // were already turned into 'F'.
    if (value >= 10)
        return char16_t(value + 55);
    return char16_t(value + 48);
}

rt::Ref<rt::String> UIMathUtil::ByteToHex(int32_t value)
{
    // The mask keeps the text at two digits, as the format sets only a minimum width: 0x1FF gives
    // "FF", and so does -1.
    return Hex("%02X", uint32_t(value) & 0xffu);
}

rt::Ref<rt::String> UIMathUtil::RgbToHex(int32_t value)
{
    return Hex("%06X", uint32_t(value) & 0xffffffu);
}

rt::Ref<rt::String> UIMathUtil::WordToHex(int32_t value)
{
    return Hex("%08X", uint32_t(value));
}

int32_t UIMathUtil::PackColor(Color c)
{
    // Channels are neither clamped nor masked: an out-of-range channel spills into its neighbour.
    const uint32_t r = uint32_t(RoundEven(c.r * 255.0f));
    const uint32_t g = uint32_t(RoundEven(c.g * 255.0f));
    const uint32_t b = uint32_t(RoundEven(c.b * 255.0f));
    const uint32_t a = uint32_t(RoundEven(c.a * 255.0f));
    // Red takes the highest byte and alpha the lowest: opaque red is 0xFF0000FF. The result is
    // negative as an int32_t once red reaches 128.
    return int32_t((r << 24) | (g << 16) | (b << 8) | a);
}

Color UIMathUtil::UnpackColor(int32_t value)
{
    return UnpackColorBits(uint32_t(value));
}

// Takes the bits unsigned so that the shift by 24 brings in zeros; a signed value with a high red
// byte would give a negative channel.
Color UIMathUtil::UnpackColorBits(uint32_t value)
{
    constexpr float kByte = 1.0f / 255.0f;
    return Color(float(value >> 24) * kByte, float((value >> 16) & 255u) * kByte, float((value >> 8) & 255u) * kByte,
                 float(value & 255u) * kByte);
}

// Writes the highest bit first, with a separator where 24, 16 or 8 digits are still to come: 12
// bits show as four digits, a separator and eight digits. The count may be at most 32, since a
// larger shift is undefined.
rt::Ref<rt::String> UIMathUtil::BitsToText(int32_t value, int32_t bitCount)
{
    std::string text;
    for (int32_t i = bitCount; i > 0; --i)
    {
        if (i == 8 || i == 16 || i == 24)
            text += UIToolkitTexts::kBitSeparator;
        text += ((uint32_t(value) >> (i - 1)) & 1u) != 0 ? '1' : '0';
    }
    return rt::NewStringUtf8(text);
}

// ---- Rectangles ----

Rect UIMathUtil::ToTexCoords(Rect pixels, int32_t width, int32_t height)
{
    // A texture without a size cannot be divided by, so the rectangle comes back in pixels.
    if (width == 0 || height == 0)
        return pixels;
    const float xMin = pixels.get_minX() / float(width);
    const float xMax = pixels.get_maxX() / float(width);
    // Pixel rows count from the top and texture coordinates from the bottom, so the edges swap
    // roles. In a texture 256 high, pixel rows 0 to 64 become 0.75 to 1.
    const float yMin = 1.0f - pixels.get_maxY() / float(height);
    const float yMax = 1.0f - pixels.get_minY() / float(height);
    return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
}

Rect UIMathUtil::ToPixelRect(Rect texCoords, int32_t width, int32_t height, bool round)
{
    float xMin = float(width) * texCoords.get_minX();
    float xMax = float(width) * texCoords.get_maxX();
    float yMin = float(height) * (1.0f - texCoords.get_maxY());
    float yMax = float(height) * (1.0f - texCoords.get_minY());
    // The edges are rounded, not the size, so rectangles that share an edge still share it
    // afterwards. Edges at 10.4 and 20.6 become 10 and 21, a width of 11.
    if (round)
    {
        xMin = float(RoundEven(xMin));
        xMax = float(RoundEven(xMax));
        yMin = float(RoundEven(yMin));
        yMax = float(RoundEven(yMax));
    }
    return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
}

Rect UIMathUtil::SnapRect(Rect rect)
{
    const float xMin = float(RoundEven(rect.get_minX()));
    const float yMin = float(RoundEven(rect.get_minY()));
    const float xMax = float(RoundEven(rect.get_maxX()));
    const float yMax = float(RoundEven(rect.get_maxY()));
    return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
}

Rect UIMathUtil::SnapTexRect(Rect texCoords, int32_t width, int32_t height)
{
    return ToTexCoords(SnapRect(ToPixelRect(texCoords, width, height, true)), width, height);
}

// Returns the offset to add to the content. Content from 8 to 12 in an area from 0 to 10 gives -2
// on that axis; the axes are handled separately.
Vector2 UIMathUtil::FitInside(Vector2 contentMin, Vector2 contentMax, Vector2 areaMin, Vector2 areaMax)
{
    const float contentSize[2] = {contentMax.x - contentMin.x, contentMax.y - contentMin.y};
    const float areaSize[2] = {areaMax.x - areaMin.x, areaMax.y - areaMin.y};
    float cMin[2] = {contentMin.x, contentMin.y};
    float cMax[2] = {contentMax.x, contentMax.y};
    float aMin[2] = {areaMin.x, areaMin.y};
    float aMax[2] = {areaMax.x, areaMax.y};
    float offset[2] = {0.0f, 0.0f};
    for (int axis = 0; axis < 2; ++axis)
    {
        // Content larger than the area may move within the difference on both sides.
        if (contentSize[axis] > areaSize[axis])
        {
            // Content from 3 to 18 in an area from 0 to 10 has d = 5, so the limits become -5 and
            // 15. The offset is then -3, and the content at 0 to 15 still covers the whole area.
            const float d = contentSize[axis] - areaSize[axis];
            aMin[axis] -= d;
            aMax[axis] += d;
        }
        if (cMin[axis] < aMin[axis])
            offset[axis] += aMin[axis] - cMin[axis];
        if (cMax[axis] > aMax[axis])
            offset[axis] -= cMax[axis] - aMax[axis];
    }
    return Vector2(offset[0], offset[1]);
}

// ---- Springs ----

int32_t UIMathUtil::SpringSteps(float deltaTime)
{
    // Caps a frame at 1000 steps, which also bounds the loop in SpringStep. A frame of 0.016 s
    // gives 16 steps; one of 0.0004 s rounds to 0 and moves nothing.
    return RoundEven(Mathf::Min(deltaTime, 1.0f) * 1000.0f);
}

namespace
{
// The closed form of n steps of 1 ms: (factor moved, factor left of the velocity).
struct Damping
{
    float moved;
    float left;
};
// The moved part is the integral of d^t from 0 to n, which is (d^n - 1) / ln d. Strength 9 over
// 0.016 s has d = 0.991 and n = 16, so about 0.865 of the velocity is left and the moved factor is
// about 14.9.
Damping DampingFor(float strength, float deltaTime)
{
    const float d = 1.0f - strength * 0.001f;
    const int32_t n = UIMathUtil::SpringSteps(deltaTime);
    // A damping of 1 (strength 0) has ln d = 0; the formula's limit there is n. A damping of 0 or
    // below (strength of 1000 and more) stops the velocity at once. Neither may produce NaN.
    if (d <= 0.0f)
        return {0.0f, 0.0f};
    const float total = Mathf::Pow(d, float(n));
    const float logD = Mathf::Log(d);
    if (logD == 0.0f)
        return {float(n), total};
    return {(total - 1.0f) / logD, total};
}
} // namespace

Vector3 UIMathUtil::DampVelocity(Vector3& velocity, float strength, float deltaTime)
{
    const Damping k = DampingFor(strength, deltaTime);
    // The movement has to be taken from the velocity before the next line damps it; the other
    // order would apply the loss twice. The caller's velocity is updated in place for the next
    // frame.
    const Vector3 moved(velocity.x * k.moved, velocity.y * k.moved, velocity.z * k.moved);
    velocity = Vector3(velocity.x * k.left, velocity.y * k.left, velocity.z * k.left);
    return Vector3(moved.x * 0.06f, moved.y * 0.06f, moved.z * 0.06f);
}

Vector2 UIMathUtil::DampVelocity(Vector2& velocity, float strength, float deltaTime)
{
    const Damping k = DampingFor(strength, deltaTime);
    const Vector2 moved(velocity.x * k.moved, velocity.y * k.moved);
    velocity = Vector2(velocity.x * k.left, velocity.y * k.left);
    return Vector2(moved.x * 0.06f, moved.y * 0.06f);
}

// Running the scalar spring from 0 to 1 gives the share of the way covered in this frame. The
// vector and quaternion forms then interpolate once with that share instead of looping themselves.
// Strength 10 over 0.1 s is 100 steps of 1 percent each, about 0.63 in all.
float UIMathUtil::SpringFactor(float strength, float deltaTime)
{
    return SpringStep(0.0f, 1.0f, strength, deltaTime);
}

float UIMathUtil::SpringStep(float from, float to, float strength, float deltaTime)
{
    const int32_t n = SpringSteps(deltaTime);
    const float factor = strength * 0.001f;
    for (int32_t i = 0; i < n; ++i)
        from = Mathf::Lerp(from, to, factor);
    return from;
}

Vector2 UIMathUtil::SpringStep(Vector2 from, Vector2 to, float strength, float deltaTime)
{
    return Vector2::Lerp(from, to, SpringFactor(strength, deltaTime));
}

Vector3 UIMathUtil::SpringStep(Vector3 from, Vector3 to, float strength, float deltaTime)
{
    return Vector3::Lerp(from, to, SpringFactor(strength, deltaTime));
}

Quaternion UIMathUtil::SpringStep(Quaternion from, Quaternion to, float strength, float deltaTime)
{
    return Quaternion::Slerp(from, to, SpringFactor(strength, deltaTime));
}

// ---- Distances ----

float UIMathUtil::SegmentDistance(Vector2 p, Vector2 a, Vector2 b)
{
    const Vector2 ab = b - a;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    const auto distance = [](Vector2 u, Vector2 v) {
        const float dx = u.x - v.x;
        const float dy = u.y - v.y;
        return Mathf::Sqrt(dx * dx + dy * dy);
    };
    // Both ends coincide, and the projection below would divide by zero.
    if (lengthSquared == 0.0f)
        return distance(p, a);
    const Vector2 ap = p - a;
    // The position of the nearest point along the line, 0 at a and 1 at b. For a = (0, 0), b =
    // (10, 0) and p = (15, 0) it is 1.5, so the distance is measured to b and is 5.
    const float t = (ap.x * ab.x + ap.y * ab.y) / lengthSquared;
    if (t < 0.0f)
        return distance(p, a);
    if (t > 1.0f)
        return distance(p, b);
    return distance(p, Vector2(a.x + t * ab.x, a.y + t * ab.y));
}

float UIMathUtil::QuadDistance(rt::Array<Vector2>* points, Vector2 p)
{
    if (points == nullptr)
        rt::ThrowNullReference();
    bool inside = false;
    // Index 4 wraps to corner 0, so the first pass compares that corner with itself and never
    // counts. The other four passes take each edge once.
    int32_t j = 4;
    for (int32_t i = 0; i < 5; ++i)
    {
        const Vector2 q0 = (*points)[WrapIndex(i, 4)];
        const Vector2 q1 = (*points)[WrapIndex(j, 4)];
        // Counts the edges crossed by a ray from the point towards larger x; an odd number means
        // inside. The first condition must stay first: it holds only when the two y values differ,
        // which keeps the division away from zero.
        if ((q0.y > p.y) != (q1.y > p.y) && p.x < q0.x + (p.y - q0.y) * (q1.x - q0.x) / (q1.y - q0.y))
            inside = !inside;
        j = i;
    }
    if (inside)
        return 0.0f;
    // A negative value marks that no edge has been measured yet, since real distances are never
    // below zero.
    float best = -1.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        const float d = SegmentDistance(p, (*points)[i], (*points)[(i + 1) % 4]);
        if (best < 0.0f || d < best)
            best = d;
    }
    return best;
}

// ---- Pivots ----

Vector2 UIMathUtil::PivotToOffset(int32_t pivot)
{
    // An unknown pivot gets the same offset as BottomLeft.
    if (pivot < 0 || pivot > 8)
        return Vector2(0.0f, 0.0f);
    static constexpr float kX[3] = {0.0f, 0.5f, 1.0f};
    static constexpr float kY[3] = {1.0f, 0.5f, 0.0f};
    // The remainder is the column and the quotient the row, with y growing upwards: Right is 5, so
    // column 2 and row 1 give (1, 0.5).
    return Vector2(kX[pivot % 3], kY[pivot / 3]);
}

int32_t UIMathUtil::OffsetToPivot(Vector2 offset)
{
    // Only exact 0 and 1 count as edges and everything else as the middle, so (0.3, 1) gives Top.
    // The offsets from PivotToOffset are exact and come back as the same pivot.
    const int32_t row = offset.y == 0.0f ? 2 : (offset.y == 1.0f ? 0 : 1);
    const int32_t column = offset.x == 0.0f ? 0 : (offset.x == 1.0f ? 2 : 1);
    return row * 3 + column;
}
