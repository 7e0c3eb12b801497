#pragma once
// Frames a play-through reads back and compares with the project's reference images under
// Tests/Fixtures/PlayThrough (for the programs of the kit's folders, which are given that folder as
// OLVEX_TEST_FIXTURES and link libpng).
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace playthrough
{
// One presented frame, bottom row first (RGBA).
struct Capture
{
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
};

// The run's last presented frame into `into` (with the kit's language check of it); false before
// the first frame.
inline bool ReadCapture(ClientRun& run, Capture* into)
{
    into->frame = run.LastFrame(&into->width, &into->height);
    return !into->frame.empty();
}

// A capture that does not match its reference is kept beside the program's run (the test's
// working folder) as "failed-<name>", so that a failure seen only on another machine can be looked
// at.
inline void KeepFailedCapture(const Capture& capture, const std::string& name)
{
    toolkit_test::WriteScreenImage(("failed-" + name).c_str(), capture.frame, capture.width, capture.height);
}

#ifdef OLVEX_TEST_FIXTURES
// The capture (of `width` x `height`) against the reference `name`: no colour channel of the rows
// [firstRow, endRow) (from the bottom edge; -1: to the top) differs by more than `tolerance`.
// When the environment names a file under `writeVariable`, the capture is written there first:
// that is how a reference is made.
inline void ExpectLikeReference(const Capture& capture, const std::string& name, const char* writeVariable,
                                int width, int height, int firstRow = 0, int endRow = -1, int tolerance = 8)
{
    ASSERT_EQ(capture.width, width);
    ASSERT_EQ(capture.height, height);
    const int worst = toolkit_test::DifferenceFromReference(
        capture.frame, (std::string(OLVEX_TEST_FIXTURES "/PlayThrough/") + name).c_str(), writeVariable, width,
        height, firstRow, endRow);
    ASSERT_GE(worst, 0) << "no reference image " << name;
    EXPECT_LE(worst, tolerance) << name;
    if (worst > tolerance)
        KeepFailedCapture(capture, name);
}
#endif
} // namespace playthrough
