/*
 * Checks the one main context, the present callback, the device values and the replacement of a
 * lost context. This state is shared by the whole process, so tests that need a context call
 * GlesPlatformInit themselves, and the callback, the lost flag and the context value are reset
 * after use.
 */
#include "Platform/GLES/GlesPlatform.h"

#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(GlesPlatform, MakesAnEsContextCurrent)
{
    ASSERT_TRUE(GlesPlatformInit(3));
    EXPECT_NE(GlesPlatformCurrentContext(), nullptr);
    EXPECT_EQ(GlesPlatformCurrentContext(), GlesPlatformMainContext());
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Compares just the first 11 characters, so any 3.x version passes.
    EXPECT_EQ(std::strncmp(version, "OpenGL ES 3", 11), 0) << version;

    GlesPlatformReleaseCurrent();
    EXPECT_EQ(GlesPlatformCurrentContext(), nullptr);
    EXPECT_TRUE(GlesPlatformMakeCurrent());
    EXPECT_EQ(GlesPlatformCurrentContext(), GlesPlatformMainContext());
    // A second init reuses the one context.
    void* first = GlesPlatformMainContext();
    // Asks for version 2, yet the context made for version 3 stays.
    EXPECT_TRUE(GlesPlatformInit(2));
    EXPECT_EQ(GlesPlatformMainContext(), first);
}

TEST(GlesPlatform, PresentCallsTheCallback)
{
    // Static, so the lambda can reach it without a capture and still convert to a plain function
    // pointer.
    static int s_Presented = 0;
    SetGlesPresentCallback([] { ++s_Presented; });
    ASSERT_TRUE(GlesPlatformInit(3));
    GlesPlatformPresent();
    SetGlesPresentCallback(nullptr);
    EXPECT_EQ(s_Presented, 1);
}

TEST(GlesPlatform, DeviceFacts)
{
    EXPECT_GT(PhysicalMemoryMB(), 0);
    // Starts as the opposite of the expected answer, so the call has to write it.
    bool lost = true;
    EXPECT_TRUE(PlatformCheckContextLost(&lost));
    EXPECT_FALSE(lost);
    SetPlatformContextLost(true);
    EXPECT_TRUE(PlatformCheckContextLost(&lost));
    EXPECT_TRUE(lost);
    SetPlatformContextLost(false);
    SetPlatformGlesContextValue(4);
    EXPECT_EQ(PlatformGlesContextValue(), 4);
    SetPlatformGlesContextValue(0);
}

// A lost context takes its objects along: the new master context is current and works, a texture
// of the old one is no texture there, and until the device recovers the context reads as lost.
TEST(GlesPlatform, ALostContextIsReplacedByAnEmptyOne)
{
    ASSERT_TRUE(GlesPlatformInit(3));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; it becomes a texture when first bound, which glIsTexture
    // needs.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(glIsTexture(texture));
    void* shared = GlesPlatformCreateSharedContext(nullptr, 3);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(GlesPlatformIsReady());

    ASSERT_TRUE(GlesPlatformLoseContext());
    EXPECT_NE(GlesPlatformCurrentContext(), nullptr);
    EXPECT_EQ(GlesPlatformCurrentContext(), GlesPlatformMainContext());
    EXPECT_FALSE(glIsTexture(texture)) << "the old context's objects are gone";
    EXPECT_EQ(GlesPlatformContextApi(shared), 0) << "shared contexts went with it";
    EXPECT_EQ(GlesPlatformContextApi(GlesPlatformMainContext()), 3);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::strncmp(version, "OpenGL ES 3", 11), 0) << version;
    bool lost = false;
    EXPECT_TRUE(PlatformCheckContextLost(&lost));
    EXPECT_TRUE(lost);
    // The new context already works, but the lost flag alone keeps the platform from being ready.
    EXPECT_FALSE(GlesPlatformIsReady());

    SetPlatformContextLost(false); // what the device's recovery does
    EXPECT_TRUE(GlesPlatformIsReady());
}
