// The clip stack: local coordinates, cutting against the parent, the balance and matrix errors,
// and the clip-texture matrix the clip shaders read.

#include "Runtime/ImmediateGUI/GUIClip.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Drives GUIClipState directly, with hand-made event records and no behaviours around it. MouseAt
// builds the record that Begin, Push, Pop, End and SetMatrix receive; they work on that record in
// place, so the tests read results from the event as well as from the clip. Begin has to come
// before the first Push, because it places the root entry that pushed rectangles are cut against,
// and End takes that entry away again. The last test needs no event: it only computes the
// clip-texture matrix from a rectangle.
GUIEventRecord MouseAt(float x, float y, int64_t type = kEventMouseDown)
{
    GUIEventRecord event;
    event.type = type;
    event.mousePosition[0] = x;
    event.mousePosition[1] = y;
    return event;
}
} // namespace

TEST(GUIClip, PushedRectanglesMakeTheMouseLocalAndAreCutByTheirParent)
{
    GUIClipState clip;
    GUIEventRecord event = MouseAt(30.0f, 40.0f);
    clip.Begin(event);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 30.0f);
    // The mouse at (30, 40) minus the origin (10, 20) gives (20, 20), which lies within the 100 by
    // 50 area.
    clip.Push(event, Rectf{10.0f, 20.0f, 100.0f, 50.0f}, Vector2f(), Vector2f(), false);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 20.0f);
    EXPECT_FLOAT_EQ(event.mousePosition[1], 20.0f);
    EXPECT_NE(clip.mouseInside, 0);
    // Left of and above the parent: the local origin moves by the cut, so local (0, 0) lies outside.
    clip.Push(event, Rectf{-5.0f, -8.0f, 20.0f, 20.0f}, Vector2f(), Vector2f(), false);
    // The child starts at 10 - 5 = 5 and ends at 25, but the parent starts at 10, so 15 of its 20
    // units remain. The 5 units cut away appear as the scroll offset -5, and in local units the
    // visible part begins at 5.
    EXPECT_FLOAT_EQ(clip.Top().physicalRect.x, 10.0f);
    EXPECT_FLOAT_EQ(clip.Top().physicalRect.width, 15.0f);
    EXPECT_FLOAT_EQ(clip.Top().scrollOffset.x, -5.0f);
    EXPECT_FLOAT_EQ(clip.visibleRect.x, 5.0f);
    // Back to the 100 by 50 parent, so that the next rectangle is cut by it and not by the 15 unit
    // child.
    clip.Pop(event);
    // Entirely outside: no width or height.
    clip.Push(event, Rectf{500.0f, 500.0f, 20.0f, 20.0f}, Vector2f(), Vector2f(), false);
    // The rectangle would start at 510, past the parent's right edge at 110. The size stops at
    // zero and does not turn negative, and no mouse position counts as inside.
    EXPECT_FLOAT_EQ(clip.Top().physicalRect.width, 0.0f);
    EXPECT_FLOAT_EQ(clip.Top().physicalRect.height, 0.0f);
    EXPECT_EQ(clip.mouseInside, 0);
}

TEST(GUIClip, AScrollWheelKeepsItsDelta)
{
    GUIClipState clip;
    GUIEventRecord wheel = MouseAt(30.0f, 40.0f, kEventScrollWheel);
    wheel.delta[1] = 3.0f;
    clip.Begin(wheel);
    clip.Push(wheel, Rectf{10.0f, 20.0f, 100.0f, 50.0f}, Vector2f(), Vector2f(), false);
    EXPECT_FLOAT_EQ(wheel.delta[1], 3.0f);
    GUIEventRecord drag = MouseAt(30.0f, 40.0f, kEventMouseDrag);
    drag.delta[1] = 3.0f;
    clip.Begin(drag);
    clip.Push(drag, Rectf{10.0f, 20.0f, 100.0f, 50.0f}, Vector2f(), Vector2f(), false);
    EXPECT_FLOAT_EQ(drag.delta[1], 3.0f); // a movement stays a movement in local units
}

TEST(GUIClip, StackErrorsAreLoggedAndLeaveTheStackAsDescribed)
{
    // Each row names the calls to run, a part of the expected log text and the number of entries
    // left afterwards.
    struct Case
    {
        const char* what;
        void (*run)(GUIClipState&, GUIEventRecord&);
        const char* message;
        int countAfter;
    } cases[] = {
        {"one push too many",
         [](GUIClipState& c, GUIEventRecord& e) {
             // Begin and Push make two entries; End reports the surplus and takes one, so one is
             // left.
             c.Begin(e);
             c.Push(e, Rectf{0, 0, 10, 10}, Vector2f(), Vector2f(), false);
             c.End(e);
         },
         "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)", 1},
        {"popping more than pushed",
         [](GUIClipState& c, GUIEventRecord& e) {
             // The first End removes the root and the second finds nothing, so the count stays at
             // 0.
             c.Begin(e);
             c.End(e);
             c.End(e);
         },
         "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)", 0},
        {"push on an empty stack",
         [](GUIClipState& c, GUIEventRecord& e) { c.Push(e, Rectf{0, 0, 10, 10}, Vector2f(), Vector2f(), false); },
         "GUIClip pushing empty stack not allowed.", 0},
        {"pop of the root", [](GUIClipState& c, GUIEventRecord& e) {
             // Only the root is there, and Pop refuses to remove it: that is End's work, so the
             // count stays 1.
             c.Begin(e);
             c.Pop(e);
         },
         "Invalid GUIClip stack popping", 1},
    };
    for (const Case& c : cases)
    {
        // A new clip for each row, since some rows leave an entry behind.
        GUIClipState clip;
        GUIEventRecord event = MouseAt(1.0f, 1.0f);
        LogCapture log;
        c.run(clip, event);
        EXPECT_NE(log.All().find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(clip.Count(), c.countAfter) << c.what;
    }
    GUIClipState balanced;
    GUIEventRecord event = MouseAt(1.0f, 1.0f);
    LogCapture log;
    balanced.Begin(event);
    balanced.Push(event, Rectf{0, 0, 10, 10}, Vector2f(), Vector2f(), false);
    balanced.Pop(event);
    balanced.End(event);
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST(GUIClip, AMatrixWithoutInverseIsRefusedAndTheOldOneStays)
{
    GUIClipState clip;
    GUIEventRecord event = MouseAt(40.0f, 40.0f);
    clip.Begin(event);
    Matrix4x4f twice;
    twice.MakeIdentity();
    // Only x and y are doubled; z keeps its 1, which the refusal below is checked against.
    twice.Get(0, 0) = twice.Get(1, 1) = 2.0f;
    clip.SetMatrix(event, twice);
    // The mouse goes through the inverse: 40 / 2 = 20.
    EXPECT_FLOAT_EQ(event.mousePosition[0], 20.0f);
    Matrix4x4f flat = twice;
    // A zero scale on z makes the whole matrix singular, even though x and y alone could still be
    // inverted.
    flat.Get(2, 2) = 0.0f;
    LogCapture log;
    clip.SetMatrix(event, flat);
    EXPECT_NE(log.All().find("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did "
                             "you scale by 0 on Z-axis?"),
              std::string::npos);
    EXPECT_FLOAT_EQ(clip.matrix.Get(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(event.mousePosition[0], 20.0f);
}

TEST(GUIClip, TheClipTextureMatrixMapsTheRectangleInsideTheTexturesBorder)
{
    GUIClipState clip;
    clip.SetClipTextureMatrix(Rectf{0.0f, 0.0f, 100.0f, 50.0f});
    const Matrix4x4f& m = clip.clipTextureMatrix;
    // The rectangle maps to 0.0625 up to 0.9375 of the texture, a span of 0.875: 0.875 / 100 =
    // 0.00875 across and 0.875 / 50 = 0.0175 down.
    EXPECT_FLOAT_EQ(m.Get(0, 0), 0.00875f);
    EXPECT_FLOAT_EQ(m.Get(1, 1), 0.0175f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(m.Get(0, 3), 0.0625f);
    EXPECT_FLOAT_EQ(m.Get(1, 3), 0.0625f);
    clip.SetClipTextureMatrix(Rectf{20.0f, 10.0f, 0.0f, 50.0f});
    // A zero width divides by zero and gives infinity, while the y axis is still computed: its
    // offset puts y = 10 at 0.0625.
    EXPECT_TRUE(std::isinf(clip.clipTextureMatrix.Get(0, 0)));
    EXPECT_FLOAT_EQ(clip.clipTextureMatrix.Get(1, 3), 0.0625f - 10.0f * 0.0175f);
}
