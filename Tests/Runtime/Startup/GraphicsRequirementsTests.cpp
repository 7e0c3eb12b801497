/*
 * Runs a table of renderer, level and driver version through the graphics API check and compares
 * the exact message for each row.
 */
#include "Runtime/Startup/EngineStartup.h"

#include <gtest/gtest.h>

TEST(GraphicsRequirements, DeviceLevelsAndDriverVersions)
{
    struct Case
    {
        GraphicsRendererKind renderer;
        int level;
        int major;
        int minor;
        const char* expected;
    };
    // The level picks the minimum OpenGL ES version: 2.0 for level 1, 3.0 for level 2, 3.1 for
    // levels 3 and 4. Major counts before minor, so 2.9 still falls short of 3.0. Version 0.0 at
    // level 2 gets its own wording, without a version number. OpenGL core ignores the level here
    // and needs 3.2.
    const Case cases[] = {
        {kGraphicsRendererOpenGLES, 3, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (gpu) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGraphicsRendererOpenGLES, 4, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (gpu) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGraphicsRendererOpenGLES, 3, 3, 1, ""},
        {kGraphicsRendererOpenGLES, 1, 2, 0, ""},
        {kGraphicsRendererOpenGLES, 1, 1, 9,
         "OpenGL ES 2.0 is required. Your GPU (gpu) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGraphicsRendererOpenGLES, 2, 3, 0, ""},
        {kGraphicsRendererOpenGLES, 2, 2, 9,
         "OpenGL ES 3.0 is required. Your GPU (gpu) or OpenGL ES drivers only supports OpenGL 2.9"},
        {kGraphicsRendererOpenGLES, 2, 0, 0, "Your GPU (gpu) or driver doesn't support OpenGL ES 3"},
        {kGraphicsRendererOpenGLES, 0, 0, 0, ""},
        {kGraphicsRendererOpenGLCore, 0, 3, 2, ""},
        {kGraphicsRendererOpenGLCore, 0, 3, 1,
         "OpenGL 3.2 is required. Your GPU (gpu) or OpenGL drivers only supports OpenGL 3.1"},
        {kGraphicsRendererOther, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        // The name "gpu" is what the expected messages show in parentheses.
        const GraphicsRequirementsInput device{c.renderer, c.level, c.major, c.minor, "gpu"};
        EXPECT_EQ(CheckGraphicsApiRequirements(device), c.expected)
            << "renderer " << c.renderer << " level " << c.level << " version " << c.major << "." << c.minor;
    }
}
