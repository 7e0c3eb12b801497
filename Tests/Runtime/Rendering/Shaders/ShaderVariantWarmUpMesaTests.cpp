// The warm-up on Mesa: its triangle drawn through the OpenGL ES device's dynamic buffer, and the
// shader system's services compiling a listed variant.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderConversion.h"
#include "Runtime/Rendering/Shaders/ShaderVariantWarmUp.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace GlesTest;

// Draws the warm-up triangle with a real program, then reuses the same dynamic buffer for a
// visible quad. The triangle can be checked only through the draw count, since its vertices are
// all zero and cover no pixel; the quad then shows that the buffer still works after it.
TEST(GlesDynamicVBO, WarmUpTriangleDrawsOnMesa)
{
    FastPropertyName::StaticInitialize();
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GpuProgramCreationRecord record;
    // One text carries both stages, told apart by the VERTEX and FRAGMENT defines. The vertex
    // stage passes positions through unchanged, so the quad's corners below are already clip-space
    // coordinates.
    std::unique_ptr<GpuProgram> program(CreateGpuProgram("!!GLES3#version 300 es\n#ifdef VERTEX\n"
                                                         "in highp vec4 in_POSITION0;\n"
                                                         "void main() { gl_Position = in_POSITION0; }\n#endif\n"
                                                         "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\n"
                                                         "void main() { c = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n",
                                                         record));
    ASSERT_TRUE(program && program->IsSupported());
    program->ApplyGpuProgram(*record.parameters, nullptr);
    // Zeroing the layout leaves the position as the one channel that is filled in. A vertex is
    // therefore three floats, the 12 bytes given to GetChunk for the quad.
    VertexChannelLayout layout = {};
    layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* declaration = device.FetchVertexDeclaration(layout);

    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, 640, 480});
    const float black[4] = {0, 0, 0, 1};
    // The target starts black, so a full green value in the pixels read later can come only from a
    // draw.
    device.ClearTarget(7, black, 1.0f, 0);
    DynamicVBOChunk warm;
    DynamicVBO* vbo = AcquireWarmUpTriangle(&warm);
    ASSERT_NE(vbo, nullptr);
    // Read after the triangle is acquired, so the difference of one measures DrawChunk alone.
    const int drawCalls = device.GetFrameStats().drawCalls;
    vbo->DrawChunk(&warm, *record.channels, declaration);
    EXPECT_EQ(device.GetFrameStats().drawCalls, drawCalls + 1);

    // A quad over the whole target, wound clockwise, fills every pixel.
    DynamicVBOChunk quad;
    ASSERT_TRUE(vbo->GetChunk(12, 4, 0, kTopologyQuads, &quad));
    const float corners[12] = {-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
    // Four vertices of 12 bytes make 48 bytes, exactly the size of corners. The data has to be
    // written before ReleaseChunk, which is told how many vertices were filled, and the chunk is
    // drawn after that.
    std::memcpy(quad.vertexData, corners, sizeof(corners));
    vbo->ReleaseChunk(&quad, 4, 0);
    vbo->DrawChunk(&quad, *record.channels, declaration);
    device.EndFrame();
    // Two opposite corners of the 640 by 480 target and a point near one edge, so a quad that
    // stopped short of the borders would show up as black.
    for (const GfxRect& at : {GfxRect{0, 0, 1, 1}, GfxRect{639, 479, 1, 1}, GfxRect{320, 10, 1, 1}})
    {
        uint8_t pixel[4] = {};
        ASSERT_TRUE(device.ReadPixelsToImage(at.x, at.y, 1, 1, pixel));
        EXPECT_EQ(pixel[1], 255) << at.x << "," << at.y;
        EXPECT_EQ(pixel[0], 0);
    }
}

// The shader system behind the warm-up: a listed keyword variant that conversion left unbuilt gets
// its program compiled by the warm-up, and the caller's keywords come back afterwards.
TEST(ShaderWarmUpOnMesa, TheShaderSystemBuildsEveryListedVariant)
{
    EnsureTextureWorld();
    FastPropertyName::StaticInitialize();
    InitializeShaderLanguage(nullptr);
    InstallPropertySheetLookups();
    ASSERT_NE(GetGlobalShaderState(), nullptr);
    {
        // This scope ends before CleanupShaderLanguage, so the device goes away first. Within it,
        // the services are uninstalled and the shader destroyed while the device is still alive.
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        InstallShaderWarmUpServices();
        const auto& builtins = BuiltinShaders();
        const auto shipped = std::find_if(builtins.begin(), builtins.end(),
                                          [](const ShippedShader& s) { return s.declaredName == kSpriteShaderName; });
        ASSERT_NE(shipped, builtins.end());
        Shader* shader = MakeShaderAsset(*shipped);
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->SetSourceAndParse(shipped->text));
        Tintlore::Program* vertex = shader->GetRuntimeShader()->subShaders[0]->passes[0]->state.programs[Tintlore::kProgramVertex];
        ASSERT_NE(vertex, nullptr);
        ASSERT_EQ(vertex->SubProgramCount(), 2u);
        const ShaderKeyword external = ShaderKeywordMap::Create("OLVEX_ETC1_EXTERNAL_ALPHA");
        // The order of the two variants is not assumed: the first is taken if it has the keyword,
        // otherwise the second. The assertion that follows catches the case where neither has it.
        Tintlore::SubProgram* keyed = vertex->GetSubProgram(0)->GetKeywords().IsEnabled(external) ? vertex->GetSubProgram(0)
                                                                                                 : vertex->GetSubProgram(1);
        ASSERT_TRUE(keyed->GetKeywords().IsEnabled(external));
        ASSERT_EQ(keyed->GetGpuProgram(), nullptr) << "conversion builds no variant";

        ShaderVariantCollection collection(kMemBaseObject, kCreateObjectDefault);
        // Both records are value-initialised, so they ask for the same pass type and differ only
        // in the keyword.
        ShaderVariantRecord plain{}, keyedRecord{};
        keyedRecord.keywords.Enable(external);
        collection.AddVariant(shader->GetInstanceID(), plain);
        collection.AddVariant(shader->GetInstanceID(), keyedRecord);
        // A reference to the live set, whereas callers is a copy taken before the warm-up.
        // Comparing the two afterwards shows whether the warm-up put back what it changed.
        ShaderKeywordSet& globals = GetGlobalShaderState()->keywords;
        const ShaderKeywordSet callers = globals;
        collection.WarmUp();
        EXPECT_TRUE(collection.IsWarmedUp());
        ASSERT_NE(keyed->GetGpuProgram(), nullptr);
        EXPECT_TRUE(keyed->GetGpuProgram()->IsSupported());
        EXPECT_EQ(globals, callers);
        EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));

        UninstallShaderWarmUpServices();
        DestroyObjectNow(shader);
    }
    CleanupShaderLanguage(nullptr);
}
