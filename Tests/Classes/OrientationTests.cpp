#include "Classes/Screen/Orientation.h"
#include "Tests/Runtime/Services/LogCapture.h"

#include <gtest/gtest.h>

TEST(Orientation, QuarterTurnsMoveBetweenOrientations)
{
    struct Case
    {
        int from, through, expected;
    };
    // Turns given as the transform between two orientations, so each case also checks that.
    const Case cases[] = { // from, the turn from portrait to `through`, expected
        {1, 3, 3}, // +90°: portrait to landscape left (UIKit landscape right)
        {1, 4, 4}, {1, 2, 2}, {3, 1, 3}, {2, 3, 4}, {4, 4, 2}, {3, 2, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.through);
        EXPECT_EQ(OrientationAfterTransform(c.from, TransformBetweenOrientations(1, c.through)), c.expected);
    }
    const AffineTransform plus90 = TransformForOrientation(3);
    EXPECT_NEAR(plus90.b, 1.0, 1e-9);
    EXPECT_EQ(OrientationAfterTransform(1, plus90), 3);

    LogCapture capture;
    EXPECT_EQ(OrientationAfterTransform(7, plus90), 7);
    EXPECT_EQ(OrientationAfterTransform(0, plus90), 0);
    EXPECT_EQ(capture.All(), "rotation unhandled: 90\nrotation unhandled: 90\n");
    EXPECT_EQ(ClampToOrientation(5), 1);
    EXPECT_EQ(ClampToOrientation(3), 3);
}

TEST(Orientation, OrientViewTurnsTheBounds)
{
    View view(Rect{Point{}, Size{320, 568}});
    AffineTransform transform;
    OrientView(1, view, transform, 3);
    EXPECT_EQ(view.Bounds().size, (Size{568, 320}));
    // Turning again to the same orientation leaves the bounds; back to portrait restores them.
    OrientView(1, view, transform, 3);
    EXPECT_EQ(view.Bounds().size, (Size{568, 320}));
    OrientView(1, view, transform, 1);
    EXPECT_EQ(view.Bounds().size, (Size{320, 568}));
    OrientView(1, view, transform, 2);
    EXPECT_EQ(view.Bounds().size, (Size{320, 568}));
}
