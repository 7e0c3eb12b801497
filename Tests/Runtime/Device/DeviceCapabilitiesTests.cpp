/*
 * Pins the values a capabilities record holds before any device has been examined, first in a
 * record built by hand and then in the one shared by the process.
 */
#include "Runtime/Device/DeviceCapabilities.h"

#include <gtest/gtest.h>

#include <new>

TEST(DeviceCapabilities, DefaultsBeforeTheSurvey)
{
    // Construct over a dirty block, so that any field the constructor forgets shows.
    alignas(DeviceCapabilities) unsigned char storage[sizeof(DeviceCapabilities)];
    memset(storage, 0x5A, sizeof(storage));
    // Placement new builds the record in the local block, so nothing destroys it automatically;
    // the explicit destructor call at the end does.
    DeviceCapabilities* caps = new (storage) DeviceCapabilities();

    EXPECT_TRUE(caps->deviceName.empty());
    EXPECT_TRUE(caps->vendorName.empty());
    EXPECT_TRUE(caps->driverName.empty());
    EXPECT_TRUE(caps->apiVersionText.empty());
    EXPECT_TRUE(caps->extensionText.empty());
    const struct
    {
        const char* name;
        int value;
        int expected;
    } ints[] = {
        {"shader level", caps->shaderLevel, 20},
        {"vertex lights", caps->vertexLightCount, 4},
        {"anisotropy", caps->maxAnisotropy, 1},
        {"texture units", caps->textureUnitCount, 8},
        {"image units", caps->textureImageUnitCount, 1},
        {"coordinate sets", caps->textureCoordCount, 1},
        {"texture size", caps->maxTextureSize, 256},
        {"cube size", caps->maxCubeMapSize, 64},
        {"render target size", caps->maxRenderTargetSize, 128},
        {"simultaneous targets", caps->maxSimultaneousRenderTargets, 1},
        {"driver major", caps->driverVersionMajor, 0},
        {"driver minor", caps->driverVersionMinor, 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_EQ(caps->videoMemoryMB, 16.0f);
    for (uint8_t flag : caps->supportFlags)
        EXPECT_EQ(flag, 1);
    for (uint8_t flag : caps->extraSupportFlags)
        EXPECT_EQ(flag, 1);
    // The sizes are pinned along with the values, so adding or removing a flag or a format entry
    // fails here until the test is updated.
    EXPECT_EQ(sizeof(caps->supportFlags), 22u);
    EXPECT_EQ(sizeof(caps->extraSupportFlags), 7u);
    ASSERT_EQ(sizeof(caps->formatTable), 188u);
    for (uint8_t entry : caps->formatTable)
        EXPECT_EQ(entry, 0xFF);
    caps->~DeviceCapabilities();
}

TEST(DeviceCapabilities, ProcessRecordHoldsTheDefaults)
{
    // This reads shared state, so it holds only while nothing earlier in the process has changed
    // the shader level.
    EXPECT_EQ(GetDeviceCapabilities().shaderLevel, 20);
}
