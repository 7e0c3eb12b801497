/*
 * Checks small services that other modules reach through global functions: interface slots, a
 * random number generator, the colour space query and geometry helpers for line segments. The
 * slots and the colour space source are process-wide state, so each test that sets one clears it
 * again before it ends. The random and segment tests work on local values and can run in any
 * order.
 */
#include "Runtime/Startup/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The slot only stores the pointer; nothing here calls the module.
class UnusedTextRendering : public TextRendering::ITextRendering
{
public:
    TextMeshCacheEntry* GetTextMesh(const uint16_t*, int, TextRenderingPrivate::Font*, int, int, bool, bool,
                                    const PackedColor32&, int, float, float, float, float, int) override
    {
        return nullptr;
    }
    Vector2f GetCursorPosition(const TextMeshCacheEntry&, const TextRect&, int) override { return {}; }
    int GetCursorIndexAtPosition(const TextMeshCacheEntry&, const TextRect&, Vector2f) override { return 0; }
    void FlushTextMeshCache() override {}
    int GetCharacterIndexAtWidth(TextRenderingPrivate::Font&, const uint16_t*, int, int, int, float) override
    {
        return 0;
    }
};
} // namespace

TEST(ModuleInterfaces, SlotsHoldWhatWasPublishedUntilCleared)
{
    // Relies on the slots being empty at the start, so a test elsewhere in the same program that
    // publishes a module must also clear it.
    EXPECT_EQ(AudioInterface(), nullptr);
    EXPECT_EQ(PhysicsInterface(), nullptr);
    IAudio audio;
    IPhysics physics;
    UnusedTextRendering text;
    SetAudioInterface(&audio);
    SetPhysicsInterface(&physics);
    SetTextRenderingInterface(&text);
    EXPECT_EQ(AudioInterface(), &audio);
    EXPECT_EQ(PhysicsInterface(), &physics);
    EXPECT_EQ(TextRenderingInterface(), &text);
    EXPECT_EQ(Physics2DInterface(), nullptr) << "slots are separate";
    // The published objects live on this test's stack, so the slots have to be cleared before it
    // returns or they would point to dead objects.
    SetAudioInterface(nullptr);
    SetPhysicsInterface(nullptr);
    SetTextRenderingInterface(nullptr);
    EXPECT_EQ(AudioInterface(), nullptr);
    EXPECT_EQ(TextRenderingInterface(), nullptr);
    for (void* (*unset)() : {&UnsetModuleInterfaceA, &UnsetModuleInterfaceB, &UnsetModuleInterfaceC,
                             &UnsetModuleInterfaceD, &UnsetModuleInterfaceE, &UnsetModuleInterfaceF})
        EXPECT_EQ(unset(), nullptr);
}

TEST(RandomStateTest, SeedAndXorshiftSteps)
{
    RandomState state;
    SeedRandomState(state, 1);
    // y = 1 * 1812433253 + 1, z and w follow modulo 2^32.
    EXPECT_EQ(state.x, 1u);
    EXPECT_EQ(state.y, 1812433254u);
    // The product is computed in 64 bits and then cut to 32, which gives the same result as
    // wrapping 32-bit arithmetic.
    EXPECT_EQ(state.z, static_cast<uint32_t>(1812433254ull * 1812433253ull + 1ull));
    EXPECT_EQ(state.w, static_cast<uint32_t>(uint64_t(state.z) * 1812433253ull + 1ull));

    // A step by hand: t = x ^ (x << 11); w' = w ^ (w >> 19) ^ t ^ (t >> 8).
    const RandomState before = state;
    const uint32_t t = before.x ^ (before.x << 11);
    const uint32_t expected = before.w ^ (before.w >> 19) ^ t ^ (t >> 8);
    // The expected value is taken from a copy made before the step, because the step overwrites
    // the state. The returned number is the new w, while x, y and z each take over the value of
    // their right-hand neighbour.
    EXPECT_EQ(StepRandomState(state), expected);
    EXPECT_EQ(state.x, before.y);
    EXPECT_EQ(state.y, before.z);
    EXPECT_EQ(state.z, before.w);
}

// -1 means that no source is set. The source is asked through a function, and removing it brings
// -1 back.
TEST(ColorSpace, UnknownUntilThePlayerSettingsAnswer)
{
    EXPECT_EQ(CurrentColorSpace(), -1);
    SetColorSpaceSource([] { return 1; });
    EXPECT_EQ(CurrentColorSpace(), 1);
    SetColorSpaceSource(nullptr);
    EXPECT_EQ(CurrentColorSpace(), -1);
}

TEST(SegmentHelpers, BoundsOfSegmentLists)
{
    // The end points are not sorted: the first segment runs from x = 1 to x = -4, so both ends
    // must count towards both the minimum and the maximum.
    const SegmentRecord segments[] = {{0, {1, -2, 3}, {-4, 5, 0}}, {1, {2, 2, 2}, {2, 2, 9}}};
    const SegmentBounds bounds = SegmentListBounds(segments, 2);
    EXPECT_EQ((std::vector<float>(bounds.min, bounds.min + 3)), (std::vector<float>{-4, -2, 0}));
    EXPECT_EQ((std::vector<float>(bounds.max, bounds.max + 3)), (std::vector<float>{2, 5, 9}));

    // An empty list gives inverted infinite bounds. Growing them by a first point yields exactly
    // that point, with no special case.
    const SegmentBounds empty = SegmentListBounds(segments, 0);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(std::isinf(empty.min[axis]) && empty.min[axis] > 0);
        EXPECT_TRUE(std::isinf(empty.max[axis]) && empty.max[axis] < 0);
    }
}

TEST(SegmentHelpers, SegmentAgainstBoxes)
{
    // A box is a centre and half its size per axis, so the second one covers x from 9 to 11. The
    // faces belong to the box: a segment ending at x = 9 hits it, and so does a single point on
    // the corner (1, 1, 1).
    const CentredBox boxes[] = {{{0, 0, 0}, {1, 1, 1}}, {{10, 0, 0}, {1, 1, 1}}};
    struct Case
    {
        SegmentRecord segment;
        int boxCount;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {{0, {-5, 0, 0}, {5, 0, 0}}, 1, true, "crosses the first box"},
        {{0, {2, 2, 2}, {3, 3, 3}}, 1, false, "beside the first box"},
        {{0, {2, 0, 0}, {3, 0, 0}}, 1, false, "short of the first box"},
        {{0, {2, 0, 0}, {9, 0, 0}}, 2, true, "reaches the second box"},
        {{0, {2, 0, 0}, {3, 0, 0}}, 2, false, "between both boxes"},
        {{0, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, 1, true, "zero length inside"},
        {{0, {1, 1, 1}, {1, 1, 1}}, 1, true, "zero length on the corner"},
        {{0, {1.5f, 0, 0}, {1.5f, 0, 0}}, 1, false, "zero length outside"},
        {{0, {-5, 0, 0}, {5, 0, 0}}, 0, false, "no boxes"},
    };
    // The box count limits the search, so with 0 even a segment straight through the first box
    // finds nothing.
    for (const Case& c : cases)
        EXPECT_EQ(SegmentOverlapsAnyBox(c.segment, boxes, c.boxCount), c.expected) << c.what;
}
