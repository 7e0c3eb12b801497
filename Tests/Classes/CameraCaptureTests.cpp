// The camera controller's choices over device descriptions, and what it answers on a machine
// without a capture device.
#include "Classes/Olvex/Kits/CameraCapture.h"
#include "Tests/Services/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
// Builds a device whose active format offers the given rates, lowest first in each pair. The frame
// durations are the inverse, so the highest rate gives the first one: {1, 30} yields 1/30 and 1/1
// of a second. The casts drop fractions, so pass whole rates, and a low of at least 1 to keep the
// timescale above zero.
std::shared_ptr<AVF::CaptureDevice> DeviceWithRanges(std::vector<std::pair<double, double>> ranges)
{
    auto device = std::make_shared<AVF::CaptureDevice>();
    device->uniqueID = "test-camera";
    device->activeFormat = std::make_shared<AVF::CaptureDeviceFormat>();
    for (auto [low, high] : ranges)
        device->activeFormat->videoSupportedFrameRateRanges.push_back(
            AVF::FrameRateRange{low, high, AVF::MediaTime{1, int32_t(high), 1, 0}, AVF::MediaTime{1, int32_t(low), 1, 0}});
    return device;
}
} // namespace

// Distance is counted in width alone, and only among the presets the session can use: for 500 with
// 640x480 left out, 352 is 148 away and 1280 is 780 away, so the smallest wins. At 496 both
// neighbours are 144 away, which pins down the tie.
TEST(CameraCapture, ThePresetIsTheUsableOneClosestInWidth)
{
    const std::vector<std::string> all = {AVF::kCaptureSessionPreset352x288, AVF::kCaptureSessionPreset640x480,
                                          AVF::kCaptureSessionPreset1280x720, AVF::kCaptureSessionPreset1920x1080};
    struct Case
    {
        int width;
        std::vector<std::string> usable;
        std::string picked;
    };
    const Case cases[] = {
        {800, all, AVF::kCaptureSessionPreset640x480},    // 160 beats 480
        {1000, all, AVF::kCaptureSessionPreset1280x720},  // 280 beats 360
        {500, all, AVF::kCaptureSessionPreset640x480},    // 140 beats 148
        {500, {AVF::kCaptureSessionPreset352x288, AVF::kCaptureSessionPreset1280x720}, AVF::kCaptureSessionPreset352x288},
        {4000, all, AVF::kCaptureSessionPreset1920x1080},
        {496, all, AVF::kCaptureSessionPreset352x288},    // equally close: the earlier row stays
    };
    CameraCaptureController controller;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        auto session = std::make_shared<AVF::CaptureSession>();
        session->SetUsablePresets(c.usable);
        controller.SetCaptureSession(session);
        EXPECT_EQ(controller.PickPresetFromWidth(c.width, 0), c.picked);
    }
    // No usable preset: logged, and the high-quality one.
    controller.SetCaptureSession(std::make_shared<AVF::CaptureSession>());
    // Created after the loop, so the single expected entry can only come from the fallback below.
    LogCapture capture;
    EXPECT_EQ(controller.PickPresetFromWidth(640, 480), AVF::kCaptureSessionPresetHigh);
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_THAT(capture.All(), ::testing::StartsWith("Cannot pick capture preset\n"));
}

// The rate need not lie inside a range. 0.5 is below both candidates, 1.5 from the one starting at
// 2 and 0.5 from the one starting at 1, so the second is picked; 90 lies inside 60 to 120 and 60
// above the other range.
TEST(CameraCapture, TheFrameRateRangeIsTheFirstClosestOne)
{
    struct Case
    {
        float fps;
        std::vector<std::pair<double, double>> ranges;
        int picked; // index, -1 for none
    };
    const Case cases[] = {
        {60, {{1, 30}, {1, 60}}, 1},
        {60, {{1, 30}}, 0},
        {45, {{1, 30}, {60, 120}}, 0}, // 15 from each: the earlier
        {90, {{1, 30}, {60, 120}}, 1},
        {0.5f, {{2, 30}, {1, 60}}, 1},
        {30, {}, -1},
    };
    CameraCaptureController controller;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fps);
        auto device = DeviceWithRanges(c.ranges);
        controller.SetCaptureDevice(device);
        LogCapture capture;
        // The answer points into the device's own list of ranges, which is why the check compares
        // addresses and why the device has to outlive the pointer.
        const AVF::FrameRateRange* range = controller.PickFrameRateRange(c.fps);
        if (c.picked < 0)
        {
            EXPECT_EQ(range, nullptr);
            EXPECT_EQ(capture.Lines().size(), 1u);
            EXPECT_THAT(capture.All(), ::testing::StartsWith("Cannot pick frame rate range\n"));
        }
        else
            EXPECT_EQ(range, &device->activeFormat->videoSupportedFrameRateRanges[size_t(c.picked)]);
    }
    // A device without an active format answers none, without a message.
    auto bare = std::make_shared<AVF::CaptureDevice>();
    // No format at all differs from a format with an empty list, which the last case above expects
    // to be logged.
    controller.SetCaptureDevice(bare);
    LogCapture capture;
    EXPECT_EQ(controller.PickFrameRateRange(30), nullptr);
    EXPECT_EQ(capture.All(), "");
}

TEST(CameraCapture, ThisMachineHasNoDeviceAndNoCaptureStarts)
{
    EXPECT_TRUE(AVF::CaptureDevicesWithMediaTypeVideo().empty());
    // Static so that the callback can count without capturing anything.
    static int frames = 0;
    SetCameraFrameCallback([](uintptr_t, void*) { ++frames; });
    CameraCaptureController controller;
    // A described device yields no input: no pipeline is made.
    EXPECT_FALSE(controller.InitCapture(DeviceWithRanges({{1, 30}}), 640, 480, 30));
    EXPECT_EQ(controller.CaptureSession(), nullptr);
    // A session without hardware does not run and delivers nothing.
    AVF::CaptureSession session;
    session.StartRunning();
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(session.RuntimeError(), "No capture hardware on this machine");
    // Starting after a failed InitCapture has no session to run, and must still be harmless.
    controller.Start();
    EXPECT_EQ(frames, 0);
    // Denied access answers false before any device is looked at.
    SetMediaAuthorizationQuery([] { return 2; });
    CameraCaptureController denied;
    EXPECT_FALSE(denied.InitCapture(DeviceWithRanges({{1, 30}}), 640, 480, 30));
    // A null device shows that the refusal came before the controller took over the one it was
    // handed.
    EXPECT_EQ(denied.CaptureDevice(), nullptr);
    // Both hooks are set through free functions and would outlast this test. The checks above are
    // all EXPECTs, so a failed one still reaches these resets.
    SetMediaAuthorizationQuery(nullptr);
    SetCameraFrameCallback(nullptr);
}
