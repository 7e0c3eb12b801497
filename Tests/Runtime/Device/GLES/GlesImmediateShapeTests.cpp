// The built-in immediate shapes drawn by the OpenGL ES device on Mesa: the pixels they cover,
// compared with the shapes' own outlines projected along z.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/Geometry/ImmediateGeometry.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace GlesTest;

namespace
{
constexpr int kSize = 64;

// Positions straight to clip space (z dropped), one flat colour.
const char* kFlatProgram = "!!GLES3#version 300 es\n"
                           "#ifdef VERTEX\n"
                           "in highp vec4 in_POSITION0;\n"
                           "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "precision mediump float;\n"
                           "out vec4 color;\n"
                           "void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n"
                           "#endif\n";

// Whether pixel (x, y)'s centre lies inside a triangle of the shape (clip space xy). The shapes are
// closed and convex, so their facing triangles alone cover this outline whichever side is culled.
bool Covered(const Vector3f* vertices, int count, bool quads, int x, int y)
{
    const float px = (float(x) + 0.5f) / kSize * 2.0f - 1.0f, py = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
    auto inside = [&](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        const float d1 = (px - b.x) * (a.y - b.y) - (a.x - b.x) * (py - b.y);
        const float d2 = (px - c.x) * (b.y - c.y) - (b.x - c.x) * (py - c.y);
        const float d3 = (px - a.x) * (c.y - a.y) - (c.x - a.x) * (py - a.y);
        const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
        return !(negative && positive);
    };
    if (quads)
    {
        for (int q = 0; q + 3 < count; q += 4)
            if (inside(vertices[q], vertices[q + 1], vertices[q + 2]) || inside(vertices[q], vertices[q + 2], vertices[q + 3]))
                return true;
        return false;
    }
    for (int t = 0; t + 2 < count; t += 3)
        if (inside(vertices[t], vertices[t + 1], vertices[t + 2]))
            return true;
    return false;
}
} // namespace

TEST(GlesImmediateShapes, BuiltinShapesCoverTheirOutlines)
{
    struct Case
    {
        int shape;
        float x, y, size;
    };
    for (const Case& c : {Case{kImmediateShapeCube, 0.1f, -0.2f, 0.5f}, Case{kImmediateShapeSphere, -0.1f, 0.15f, 0.45f}})
    {
        SCOPED_TRACE(c.shape);
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        GfxDeviceGLES& device = scope.Device();
        GpuProgramCreationRecord record;
        std::unique_ptr<GpuProgram> program(CreateGpuProgram(kFlatProgram, record));
        ASSERT_TRUE(program != nullptr && program->IsSupported());

        device.BeginFrame();
        device.ApplyViewportRect(GfxRect{0, 0, kSize, kSize});
        const float black[4] = {0, 0, 0, 1};
        device.ClearTarget(7, black, 1.0f, 0);
        program->ApplyGpuProgram(*record.parameters, nullptr);
        device.DrawBuiltinImmediateShape(c.shape, c.x, c.y, 0.0f, c.size);
        EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        ASSERT_TRUE(device.ReadPixelsToImage(0, 0, kSize, kSize, pixels.data()));
        device.EndFrame();

        Vector3f vertices[108];
        const int count = BuildImmediateShapeVertices(c.shape, c.x, c.y, 0.0f, c.size, vertices);
        int mismatches = 0, covered = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const bool expected = Covered(vertices, count, c.shape == kImmediateShapeCube, x, y);
                const bool drawn = pixels[size_t(y * kSize + x) * 4] == 255;
                covered += drawn;
                mismatches += expected != drawn;
            }
        EXPECT_GT(covered, kSize * kSize / 8);
        // Pixels whose centre sits on an edge may go either way.
        EXPECT_LE(mismatches, kSize / 2) << "of " << covered << " covered";
    }
}
