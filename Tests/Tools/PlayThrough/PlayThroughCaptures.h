#pragma once
// Frames a play-through reads back and compares with the project's reference images under
// Tests/Fixtures/PlayThrough (for the programs of the kit's folders, which are given that folder as
// OLVEX_TEST_FIXTURES and link libpng).
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Platform/UIKit/Screen.h"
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

// The run's last presented frame into `into`; false before the first frame.
inline bool ReadCapture(const ClientRun& run, Capture* into)
{
    into->frame = run.LastFrame(&into->width, &into->height);
    return !into->frame.empty();
}

// Paints black the square of `halfPoints` (window points) on each side of where the UI camera
// projects the named object: what differs between two runs by nature (a clock's digits, a card
// lying at an angle of its own each run).
inline void BlankAround(const ClientRun& run, const std::string& objectName, int halfPoints, Capture* capture)
{
    Point at;
    if (!run.ProjectedPoint(objectName, &at) || capture->width == 0)
        return;
    const int scale = std::max(1, int(Screen::Main().Scale() + 0.5f)), half = halfPoints * scale;
    const int cx = int(at.x) * scale, cy = capture->height - 1 - int(at.y) * scale;
    for (int y = std::max(0, cy - half); y < std::min(capture->height, cy + half); ++y)
        for (int x = std::max(0, cx - half); x < std::min(capture->width, cx + half); ++x)
            for (int k = 0; k < 4; ++k)
                capture->frame[(size_t(y) * capture->width + x) * 4 + k] = k == 3 ? 255 : 0;
}

// The own seat's clock digits blanked: its seconds run with the run's frames, and how many pass
// while the server answers depends on the machine.
inline void BlankOwnClock(const ClientRun& run, Capture* capture)
{
    BlankAround(run, "Seconds", 12, capture);
}

// The largest difference of one colour channel between two captures of one size over the rows
// [firstRow, endRow) (from the bottom edge); -1 when their sizes differ.
inline int WorstDifferenceInRows(const Capture& a, const Capture& b, int firstRow, int endRow)
{
    if (a.width != b.width || a.height != b.height || a.frame.size() != b.frame.size())
        return -1;
    const size_t rowBytes = size_t(a.width) * 4;
    const size_t first = size_t(std::clamp(firstRow, 0, a.height)) * rowBytes;
    const size_t end = size_t(std::clamp(endRow, 0, a.height)) * rowBytes;
    if (first >= end)
        return 0;
    return toolkit_test::WorstDifference(std::vector<uint8_t>(a.frame.begin() + first, a.frame.begin() + end),
                                         std::vector<uint8_t>(b.frame.begin() + first, b.frame.begin() + end));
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
}
#endif
} // namespace playthrough
