// Meshes drawn through the OpenGL ES device on Mesa: uploaded lazily, strips and quads drawn
// from their converted triangle lists, missing colours read white from the default stream.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace GlesTest;

// Draws a viewport-filling square from three different meshes with one program and compares two
// read-back pixels with the colour each case expects. The program is created once, and its record
// supplies both the parameters for applying it and the channels that DrawMeshSubset is given. Each
// case builds its own mesh, clears the target, draws sub-mesh 0 and reads back after the frame has
// ended.
TEST(MeshOnMesa, SubMeshesDrawTheirPixels)
{
    FastPropertyName::StaticInitialize();
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GpuProgramCreationRecord record;
    // Positions pass through as clip coordinates and colours unchanged, so no matrix is needed and
    // a pixel shows the vertex colour itself.
    std::unique_ptr<GpuProgram> program(CreateGpuProgram("!!GLES3#version 300 es\n#ifdef VERTEX\n"
                                                         "in highp vec4 in_POSITION0;\nin lowp vec4 in_COLOR0;\n"
                                                         "out lowp vec4 tint;\n"
                                                         "void main() { gl_Position = in_POSITION0; tint = in_COLOR0; }\n"
                                                         "#endif\n#ifdef FRAGMENT\nprecision mediump float;\n"
                                                         "in lowp vec4 tint;\nout vec4 c;\nvoid main() { c = tint; }\n"
                                                         "#endif\n",
                                                         record));
    ASSERT_TRUE(program && program->IsSupported());
    ASSERT_NE(record.channels, nullptr);
    EXPECT_EQ(record.channels->channelMask, kChannelMaskVertex | kChannelMaskColor);

    // The clip square, corners in the order the device's winding keeps.
    const Vector3f corners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    struct Case
    {
        const char* name;
        int topology;
        std::vector<uint16_t> indices;
        bool colours;
        // 0xFF00FF00 is the bytes 00 FF 00 FF, opaque green.
        uint32_t pixel;  // bytes R G B A as one little-endian word
    };
    // The strip lists corner 3 before corner 2: its triangles 0, 1, 3 and 3, 1, 2 fill the square
    // with the same winding.
    const Case cases[] = {
        {"quads with colours", kPrimitiveQuads, {0, 1, 2, 3}, true, 0xFF00FF00u},
        {"strip with colours", kPrimitiveTriangleStrip, {0, 1, 3, 2}, true, 0xFF00FF00u},
        {"triangles without colours", kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}, false, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new mesh for each case, so the one without colours cannot inherit green from an
        // earlier case.
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        ASSERT_TRUE(mesh->SetVertices(corners, 4));
        if (c.colours)
        {
            const PackedColor32 green[4] = {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
            ASSERT_TRUE(mesh->SetColors(green, 4));
        }
        ASSERT_TRUE(mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, Mesh::kIndices16Bit));

        program->ApplyGpuProgram(*record.parameters, nullptr);
        device.BeginFrame();
        device.ApplyViewportRect(GfxRect{0, 0, 64, 64});
        const float black[4] = {0, 0, 0, 1};
        // An undrawn pixel would read 0xFF000000, which matches neither green nor white.
        device.ClearTarget(7, black, 1.0f, 0);
        // Reading the error also resets it, so an error left from the setup is not blamed on the
        // draw.
        GL_CALL(scope.Api(), glGetError)();
        DrawMeshSubset(*record.channels, *mesh, 0, nullptr);
        EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        device.EndFrame();
        // Both triangles of the square: a pixel in each half.
        for (const int xy : {8, 56})
        {
            uint32_t pixel = 0;
            // Reads (8, 56) and then (56, 8), near opposite corners of the 64 by 64 viewport.
            ASSERT_TRUE(device.ReadPixelsToImage(xy, 64 - xy, 1, 1, &pixel));
            EXPECT_EQ(pixel, c.pixel) << xy;
        }
        DestroyObjectNow(mesh);
    }
}
