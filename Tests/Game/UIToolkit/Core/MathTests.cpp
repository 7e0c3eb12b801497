// The toolkit's numeric helpers, as tables of cases.
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <cmath>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;
using OlvexEngine::Rect;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

// Used by the tests that create runtime strings or arrays. The others work on plain values and use
// TEST without a fixture.
class MathTools : public ToolkitWorld
{
};

TEST(UIMath, IndicesAndAnglesWrapAndClamp)
{
    struct Case
    {
        int32_t value, count, wrapped, clamped;
    };
    // Wrapping a negative index must add whole rounds: -9 + 3 * 4 = 3, where the C++ remainder
    // alone would give -1. A count of 0 answers 0 instead of dividing by zero.
    const Case cases[] = {
        {-1, 4, 3, 0}, {9, 4, 1, 3}, {7, 4, 3, 3}, {-2, 4, 2, 0}, {2, 4, 2, 2}, {-9, 4, 3, 0}, {5, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UIMathUtil::WrapIndex(c.value, c.count), c.wrapped) << c.value << " in " << c.count;
        // Clamping is checked for positive counts only, since an empty range has no valid index to
        // clamp to.
        if (c.count > 0)
            EXPECT_EQ(UIMathUtil::ClampToRange(c.value, c.count), c.clamped) << c.value << " in " << c.count;
    }
    struct Angle
    {
        float in, out;
    };
    // Whole turns are removed until the angle lies in -180 to 180: 540 - 360 = 180 and 725 - 720 =
    // 5. Both ends belong to the range, so 180 and -180 stay as they are.
    for (Angle a : {Angle{540, 180}, Angle{-190, 170}, Angle{180, 180}, Angle{-180, -180}, Angle{725, 5}})
        EXPECT_EQ(UIMathUtil::NormalizeAngle(a.in), a.out) << a.in;
    // Steps take the short way round and stop at the limit.
    EXPECT_EQ(UIMathUtil::StepAngleTowards(170, -170, 5), 175);
    EXPECT_EQ(UIMathUtil::StepAngleTowards(0, 90, 10), 10);
    // The target is nearer than the limit of 10, so the step lands on it exactly and does not
    // overshoot.
    EXPECT_EQ(UIMathUtil::StepAngleTowards(0, -3, 10), -3);
    // The fraction is measured from the next lower whole number, -1, so it stays non-negative.
    EXPECT_EQ(UIMathUtil::FractionalPart(-0.25f), 0.75f);
}

TEST(UIMath, HexDigitsReadAndWriteWithTheirFallbacks)
{
    struct Digit
    {
        char16_t ch;
        int32_t value;
    };
    // Characters that are no hex digit read as 15, the same as F, so a caller cannot tell them
    // apart from the result.
    for (Digit d : {Digit{u'0', 0}, Digit{u'9', 9}, Digit{u'a', 10}, Digit{u'F', 15}, Digit{u'g', 15}, Digit{u' ', 15}})
        EXPECT_EQ(UIMathUtil::HexDigitValue(d.ch), d.value) << char(d.ch);
    struct Char
    {
        int32_t value;
        char16_t ch;
    };
    // The last pair shows that a value above 15 is held at F.
    for (Char c : {Char{0, u'0'}, Char{9, u'9'}, Char{10, u'A'}, Char{15, u'F'}, Char{20, u'F'}})
        EXPECT_EQ(UIMathUtil::HexDigitChar(c.value), c.ch) << c.value;
}

TEST_F(MathTools, ColoursPackUnclampedWithHalvesToEven)
{
    // Four bytes of 255 make 0xFFFFFFFF, which is -1 as a signed integer.
    EXPECT_EQ(UIMathUtil::PackColor(Color(1, 1, 1, 1)), -1);
    EXPECT_EQ(uint32_t(UIMathUtil::PackColor(Color(1, 0.5f, 0, 1))), 0xFF8000FFu) << "127.5 rounds to 128";
    // Blue 2 becomes 510, or 0x1FE. Shifted into place it needs nine bits, and the extra one lands
    // in the green byte.
    EXPECT_EQ(uint32_t(UIMathUtil::PackColor(Color(0, 0, 2, 0))), 0x0001FE00u) << "an over-range channel spills";
    const Color white = UIMathUtil::UnpackColor(-1);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    // Red sits in the top byte and alpha in the lowest: 0x80, 0x40, 0x20 and 0x10 are 128, 64, 32
    // and 16.
    const Color c = UIMathUtil::UnpackColorBits(0x80402010u);
    EXPECT_FLOAT_EQ(c.r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 32.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 16.0f / 255.0f);
    // Only the low byte is written, so the leading 1 of 0x1AB is lost.
    EXPECT_EQ(U(UIMathUtil::ByteToHex(0x1AB)), "AB");
    EXPECT_EQ(U(UIMathUtil::RgbToHex(0x7F00FF)), "7F00FF");
    EXPECT_EQ(U(UIMathUtil::WordToHex(-1)), "FFFFFFFF");
    // A space stands before each group of eight bits, including the first. Three bits form no such
    // group and get none.
    EXPECT_EQ(U(UIMathUtil::BitsToText(5, 8)), " 00000101");
    EXPECT_EQ(U(UIMathUtil::BitsToText(5, 16)), " 00000000 00000101");
    EXPECT_EQ(U(UIMathUtil::BitsToText(5, 3)), "101");
}

TEST(UIMath, RectanglesConvertBetweenPixelsAndTextureSpace)
{
    struct Case
    {
        Rect pixels;
        int32_t width, height;
        Rect uv;
    };
    // Pixel rows count from the top and texture rows from the bottom, so y is flipped: in the
    // second case 1 - (16 + 16) / 64 = 0.5.
    const Case cases[] = {
        {Rect(0, 0, 64, 32), 128, 64, Rect(0, 0.5f, 0.5f, 0.5f)},
        {Rect(32, 16, 32, 16), 128, 64, Rect(0.25f, 0.5f, 0.25f, 0.25f)},
        {Rect(3, 4, 5, 6), 0, 64, Rect(3, 4, 5, 6)}, // a zero size leaves it alone
    };
    for (const Case& c : cases)
    {
        const Rect uv = UIMathUtil::ToTexCoords(c.pixels, c.width, c.height);
        EXPECT_FLOAT_EQ(uv.x, c.uv.x);
        EXPECT_FLOAT_EQ(uv.y, c.uv.y);
        EXPECT_FLOAT_EQ(uv.width, c.uv.width);
        EXPECT_FLOAT_EQ(uv.height, c.uv.height);
        // The conversion left this rectangle untouched, so there is nothing to convert back.
        if (c.width == 0)
            continue;
        const Rect back = UIMathUtil::ToPixelRect(uv, c.width, c.height, true);
        EXPECT_EQ(back.x, c.pixels.x);
        EXPECT_EQ(back.y, c.pixels.y);
        EXPECT_EQ(back.width, c.pixels.width);
        EXPECT_EQ(back.height, c.pixels.height);
    }
    // Snapping a texture rectangle lands its edges on whole texels (2.5 texels rounds to 2).
    const Rect snapped = UIMathUtil::SnapTexRect(Rect(2.5f / 128, 0, 0.5f, 0.5f), 128, 128);
    EXPECT_FLOAT_EQ(snapped.x, 2.0f / 128);
    // The right edge is 2.5 + 64 = 66.5 texels and rounds to 66. From 2 to 66 is 64 texels, so the
    // width stays 0.5.
    EXPECT_FLOAT_EQ(snapped.width, 0.5f);
    const Rect whole = UIMathUtil::SnapRect(Rect(0.5f, 1.5f, 2.0f, 2.0f));
    EXPECT_EQ(whole.x, 0.0f);
    EXPECT_EQ(whole.y, 2.0f);
    EXPECT_EQ(whole.width, 2.0f) << "edges round on their own: 0.5 -> 0, 2.5 -> 2";
    EXPECT_EQ(whole.height, 2.0f) << "1.5 -> 2, 3.5 -> 4";
}

TEST(UIMath, FitInsideMovesContentBackIntoTheArea)
{
    struct Case
    {
        float contentMin, contentMax, areaMin, areaMax, offset;
    };
    const Case cases[] = {
        {0, 10, 2, 20, 2},   // too far left: pushed right
        {0, 30, 0, 20, 0},   // larger than the area: free within the difference
        {15, 25, 0, 20, -5}, // too far right: pulled back
        {5, 10, 0, 20, 0},   // already inside
    };
    for (const Case& c : cases)
    {
        // Both axes get the same numbers, so each row also checks that x and y are handled alike.
        const Vector2 offset = UIMathUtil::FitInside(Vector2(c.contentMin, c.contentMin), Vector2(c.contentMax, c.contentMax),
                                                     Vector2(c.areaMin, c.areaMin), Vector2(c.areaMax, c.areaMax));
        EXPECT_EQ(offset.x, c.offset) << c.contentMin << ".." << c.contentMax;
        EXPECT_EQ(offset.y, c.offset);
    }
}

TEST(UIMath, SpringsStepInWholeMillisecondsAndNeverGoNaN)
{
    // Time is capped at one second, so a long frame of 3 s gives the same factor as 1 s.
    EXPECT_EQ(UIMathUtil::SpringFactor(8, 3.0f), UIMathUtil::SpringFactor(8, 1.0f)) << "at most 1000 steps";
    EXPECT_EQ(UIMathUtil::SpringSteps(0.25f), 250);
    // Strength 1000 closes 1000 * 0.001 = 1, the whole distance, in a single millisecond; strength
    // 0 in the next line closes nothing.
    EXPECT_EQ(UIMathUtil::SpringStep(0.0f, 10.0f, 1000.0f, 0.01f), 10.0f) << "a factor of 1 arrives in one step";
    EXPECT_EQ(UIMathUtil::SpringStep(3.0f, 10.0f, 0.0f, 0.5f), 3.0f);
    const float f = UIMathUtil::SpringFactor(10, 0.1f);
    // Strength 10 closes 1% of the remaining distance per millisecond. After 100 steps 0.99^100,
    // about 0.366, is left, so f is about 0.634.
    EXPECT_NEAR(f, 1.0 - std::pow(0.99, 100), 1e-4);
    EXPECT_EQ(UIMathUtil::SpringStep(Vector3(0, 0, 0), Vector3(10, 0, 0), 10, 0.1f).x, 10 * f);

    struct Case
    {
        float strength, deltaTime;
    };
    // Strength 0 keeps the full velocity, 1000 removes it all in one step, and 2500 would turn the
    // factor negative; these are the inputs where a power or a division could break down.
    for (Case c : {Case{0, 0.1f}, Case{9, 0.5f}, Case{1000, 0.1f}, Case{2500, 0.1f}})
    {
        Vector3 velocity(100, -50, 0);
        // DampVelocity returns the distance moved and also updates the velocity it is given, so
        // both are checked.
        const Vector3 moved = UIMathUtil::DampVelocity(velocity, c.strength, c.deltaTime);
        EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y)) << "strength " << c.strength;
        EXPECT_TRUE(std::isfinite(velocity.x)) << "strength " << c.strength;
        // d is the share of velocity kept per millisecond, and zero or less means nothing is left.
        // For strength 9 over 0.5 s, 0.991^500 leaves about 1.1 of the 100.
        const double d = 1.0 - c.strength * 0.001;
        const double left = d <= 0 ? 0.0 : std::pow(d, std::round(c.deltaTime * 1000));
        EXPECT_NEAR(velocity.x, 100 * left, 1e-3) << "strength " << c.strength;
    }
    // Without damping the velocity keeps going: 100 steps of 100 units, scaled by 0.06.
    Vector2 still(100, 0);
    EXPECT_FLOAT_EQ(UIMathUtil::DampVelocity(still, 0, 0.1f).x, 600.0f);
    EXPECT_EQ(still.x, 100.0f);
}

TEST_F(MathTools, DistancesToSegmentsAndQuads)
{
    EXPECT_FLOAT_EQ(UIMathUtil::SegmentDistance(Vector2(0, 5), Vector2(-3, 0), Vector2(3, 0)), 5);
    // The nearest point is the end (3, 0), not the endless line: 3 across and 4 up give 5, while
    // the line itself is just 4 away.
    EXPECT_FLOAT_EQ(UIMathUtil::SegmentDistance(Vector2(6, 4), Vector2(-3, 0), Vector2(3, 0)), 5) << "past the end";
    // Both ends coincide, so the segment has length zero and the projection must not divide by it.
    EXPECT_FLOAT_EQ(UIMathUtil::SegmentDistance(Vector2(1, 1), Vector2(1, 2), Vector2(1, 2)), 1) << "a point segment";
    rt::Ref<rt::Array<Vector2>> quad = rt::NewArray<Vector2>(4);
    (*quad)[0] = Vector2(0, 0);
    (*quad)[1] = Vector2(0, 10);
    (*quad)[2] = Vector2(10, 10);
    (*quad)[3] = Vector2(10, 0);
    struct Case
    {
        Vector2 point;
        float distance;
    };
    // A point inside gives 0. (14, 13) is nearest to the corner (10, 10), 4 and 3 away, which
    // gives 5; (5, 12) is 2 above an edge.
    for (Case c : {Case{Vector2(5, 5), 0}, Case{Vector2(-3, 5), 3}, Case{Vector2(14, 13), 5}, Case{Vector2(5, 12), 2}})
        EXPECT_FLOAT_EQ(UIMathUtil::QuadDistance(quad.get(), c.point), c.distance) << c.point.x << "," << c.point.y;
}

TEST(UIMath, PivotsAndOffsetsMapBothWays)
{
    // Pivots run in rows of three from the top left. Pivot 5 is column 5 % 3 = 2 and row 5 / 3 =
    // 1, so its offset is (1, 0.5). The row relies on integer division.
    for (int32_t pivot = 0; pivot < 9; ++pivot)
    {
        const Vector2 offset = UIMathUtil::PivotToOffset(pivot);
        EXPECT_EQ(offset.x, (pivot % 3) * 0.5f) << pivot;
        EXPECT_EQ(offset.y, 1.0f - (pivot / 3) * 0.5f) << pivot;
        EXPECT_EQ(UIMathUtil::OffsetToPivot(offset), pivot);
    }
    // Pivots outside 0 to 8 are answered with a value and raise nothing.
    EXPECT_EQ(UIMathUtil::PivotToOffset(9).x, 0.0f);
    EXPECT_EQ(UIMathUtil::PivotToOffset(-1).y, 0.0f);
    EXPECT_EQ(UIMathUtil::OffsetToPivot(Vector2(0.3f, 0.3f)), 4) << "anything but 0 and 1 is the middle";
    // x = 1 is the right column and 0.7 counts as the middle row, so the pivot is 1 * 3 + 2 = 5.
    EXPECT_EQ(UIMathUtil::OffsetToPivot(Vector2(1, 0.7f)), 5);
}
} // namespace
} // namespace toolkit_test
