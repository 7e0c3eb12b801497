#include "Classes/Olvex/System/SystemInfo.h"
#include "Platform/UIKit/Device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/utsname.h>

TEST(SystemInfo, ModelsMapToGenerationsAndDensities)
{
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    };
    const Case cases[] = {
        {"iPhone2,1", 3, 163.0f},    {"iPhone2,10", 10001, 326.0f}, {"iPhone3,3", 8, 326.0f},
        {"iPhone4,1", 11, 326.0f},   {"iPhone5,2", 13, 326.0f},     {"iPhone5,3", 17, 326.0f},
        {"iPhone6,2", 18, 326.0f},   {"iPhone7,2", 21, 326.0f},     {"iPhone7,1", 22, 401.0f},
        {"iPhone8,1", 25, 326.0f},   {"iPhone8,2", 26, 401.0f},     {"iPhone9,1", 10001, 326.0f},
        {"iPod4,1", 9, 326.0f},      {"iPod4,2", 10003, 326.0f},    {"iPod5,1", 14, 326.0f},
        {"iPad2,4", 10, 132.0f},     {"iPad2,5", 15, 163.0f},       {"iPad3,3", 12, 264.0f},
        {"iPad3,4", 16, 264.0f},     {"iPad4,1", 19, 264.0f},       {"iPad4,4", 20, 326.0f},
        {"iPad4,6", 20, 326.0f},     {"iPad4,7", 23, 326.0f},       {"iPad5,1", 10002, 264.0f},
        {"iPad5,3", 24, 264.0f},     {"iPad6,8", 27, 264.0f},       {"iPad6,3", 28, 326.0f},
        {"iPad6,5", 10002, 264.0f},  {"x86_64", 0, -1.0f},          {"", 0, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(c.generation, DeviceGenerationForModel(c.model));
        EXPECT_EQ(c.dpi, DeviceDpiForGeneration(c.generation));
    }
}

TEST(SystemInfo, UnknownModelIsAskedAgainAndAKnownOneIsKept)
{
    ResetShellSystemInfo();
    SetDeviceModelIdentifierForTesting("x86_64");
    EXPECT_EQ(0, DeviceGeneration());
    EXPECT_EQ(-1.0f, DeviceDpi());
    SetDeviceModelIdentifierForTesting("iPhone5,2");
    EXPECT_EQ(13, DeviceGeneration());
    EXPECT_EQ(326.0f, DeviceDpi());
    SetDeviceModelIdentifierForTesting("iPad5,1");
    EXPECT_EQ(13, DeviceGeneration());
    EXPECT_EQ(326.0f, DeviceDpi());
    ResetShellSystemInfo();
}

TEST(SystemInfo, AnswersComeFromTheSystemAndAreKept)
{
    ResetShellSystemInfo();
    struct utsname names;
    ASSERT_EQ(0, uname(&names));
    ASSERT_NE(nullptr, DeviceModelIdentifier());
    EXPECT_STREQ(names.machine, DeviceModelIdentifier());
    EXPECT_STREQ(names.sysname, DeviceSystemName());
    EXPECT_STREQ(names.release, DeviceSystemVersion());
    EXPECT_STREQ(names.nodename, DeviceName());
    EXPECT_EQ(DeviceProcessorsOnline(), DeviceProcessorCount());
    const char* model = DeviceModelIdentifier();
    EXPECT_EQ(model, DeviceModelIdentifier());
    if (DeviceVendorIdentifier() != nullptr)
    {
        EXPECT_EQ(36u, std::strlen(DeviceVendorIdentifier()));
        EXPECT_EQ(DeviceVendorIdentifier(), DeviceUniqueIdentifier());
    }
    ResetShellSystemInfo();
}

TEST(SystemInfo, TargetResolutionRows)
{
    struct Case
    {
        int setting;
        int generation;
        int width;
        int height;
    };
    const Case cases[] = {
        {3, 8, 384, 576}, {3, 13, 480, 720}, {4, 8, 512, 768}, {4, 13, 0, 0}, {5, 13, 320, 480},
        {6, 13, 640, 960}, {7, 13, 768, 1024}, {0, 13, 0, 0},  {8, 13, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.setting << " on " << c.generation);
        int width = -1;
        int height = -1;
        TargetRenderingResolution(c.setting, c.generation, 640, 960, &width, &height);
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
}
