// A shader parameter block over a program's own values on the OpenGL ES device on Mesa, on the
// device itself and through the threaded client, whose worker rebuilds the block from the command
// stream: each kind of entry (vector, float, matrix, texture) replaces the material's value for
// the draw, names the program lacks or of another kind change nothing, and the next program apply
// brings the material's values back.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/Threaded/GfxDeviceClient.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Services/Memory/MemoryRouter.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ParameterBlockMesa
{
constexpr int kTarget = 8;
constexpr TextureID kMaterialTexture = 7401, kBlockTexture = 7402;
const uint8_t kMaterialTexel[4] = {200, 100, 40, 255};
const uint8_t kBlockTexel[4] = {20, 220, 120, 255};

// The lower-left half of the target (x + y < 0 in clip space) placed by a matrix, in the texel
// times a tint times a gain.
const char* const kProgram = "!!GLES3#version 300 es\n"
                             "#ifdef VERTEX\n"
                             "in highp vec4 in_POSITION0;\n"
                             "uniform highp mat4 _Place;\n"
                             "void main() { gl_Position = _Place * in_POSITION0; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "precision mediump float;\n"
                             "uniform vec4 _Tint;\n"
                             "uniform float _Gain;\n"
                             "uniform sampler2D _MainTex;\n"
                             "out vec4 color;\n"
                             "void main() { color = texture(_MainTex, vec2(0.5)) * _Tint * _Gain; }\n"
                             "#endif\n";

// The material's values: no placement, a white tint, half gain, the material's texture.
float MaterialFloat(const PropertySheetSet*, int, int* source)
{
    *source = 3;
    return 0.5f;
}
void MaterialVector(const PropertySheetSet*, int, float* out, int* source)
{
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    *source = 3;
}
void MaterialMatrix(const PropertySheetSet*, int, float* out, int* source)
{
    for (int i = 0; i < 16; ++i)
        out[i] = i % 5 == 0 ? 1.0f : 0.0f;
    *source = 3;
}
void MaterialTexture(const PropertySheetSet*, int, TextureBindingRecord* out, int* source)
{
    out->textureId = kMaterialTexture;
    *source = 3;
}

void UploadTexel(GfxDevice& device, TextureID id, const uint8_t* texel)
{
    device.UploadTexture2DLevels(id, 2, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0);
    device.ApplySamplerSettings(id, 2, 0, 1, 1, 0.0f, false, 0);
}

struct Case
{
    const char* what;
    void (*fill)(ShaderPropertyBlock& block);
    const uint8_t* texel;
    float tint[3];
    float gain;
    bool turned; // the placement turns the triangle half round: the upper-right half is drawn
};

int Name(const char* name) { return FastPropertyName::IndexOf(name); }

const Case kCases[] = {
    {"a vector", [](ShaderPropertyBlock& b) { const float t[4] = {0.5f, 1.0f, 0.25f, 1.0f}; b.AddVector(Name("_Tint"), t); },
     kMaterialTexel, {0.5f, 1.0f, 0.25f}, 0.5f, false},
    // After the block's draw the program's next apply sends the material's values again.
    {"an empty block", [](ShaderPropertyBlock&) {}, kMaterialTexel, {1, 1, 1}, 0.5f, false},
    {"a float", [](ShaderPropertyBlock& b) { b.AddFloat(Name("_Gain"), 1.0f); }, kMaterialTexel, {1, 1, 1}, 1.0f, false},
    {"a texture", [](ShaderPropertyBlock& b) { b.AddTexture(Name("_MainTex"), 2, kBlockTexture); }, kBlockTexel,
     {1, 1, 1}, 0.5f, false},
    {"a matrix",
     [](ShaderPropertyBlock& b) {
         float m[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         b.Append(Name("_Place"), reinterpret_cast<const uint32_t*>(m), 4, 4, 1);
     },
     kMaterialTexel, {1, 1, 1}, 0.5f, true},
    {"an unknown name, a name of another kind, a texture of another dimension",
     [](ShaderPropertyBlock& b) {
         const float v[4] = {0, 0, 0, 0};
         b.AddVector(Name("_NotInTheProgram"), v);
         b.AddVector(Name("_Place"), v);
         b.AddTexture(Name("_MainTex"), 3, kBlockTexture);
     },
     kMaterialTexel, {1, 1, 1}, 0.5f, false},
};

// Draws the case's triangle over a black clear and reads the target back.
std::vector<uint8_t> Draw(GfxDevice& device, GpuProgram* program, GpuProgramParameters* parameters,
                          const ChannelBindingMask& channels, VertexBuffer* vertices, VertexDeclaration* declaration,
                          const Case& c)
{
    GlesTest::BindProgram(device, program, parameters);
    ShaderPropertyBlock block;
    c.fill(block);
    device.ApplyShaderParameterBlock(&block);
    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, kTarget, kTarget});
    const float black[4] = {0, 0, 0, 1};
    device.ClearTarget(7, black, 1.0f, 0);
    const VertexStreamSource stream = {vertices, 12, 0};
    const DrawRange range = {kTopologyTriangles, 0, 0, 0, 0, 3, 1};
    device.IssueBufferDraw(nullptr, &stream, 1, &range, 1, declaration, channels);
    std::vector<uint8_t> pixels(kTarget * kTarget * 4, 0xEE);
    EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kTarget, kTarget, pixels.data()));
    device.EndFrame();
    return pixels;
}

void RunCases(GfxDevice& device, bool direct)
{
    UploadTexel(device, kMaterialTexture, kMaterialTexel);
    UploadTexel(device, kBlockTexture, kBlockTexel);
    GpuProgramCreationRecord record;
    GpuProgram* program = device.MakeGpuProgram(kProgram, record);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(record.parameters != nullptr && record.channels != nullptr);
    const GlesTest::ClipTriangle triangle = GlesTest::MakeClipTriangle(device);
    VertexBuffer* vertices = triangle.vertices;
    VertexDeclaration* declaration = triangle.declaration;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> pixels =
            Draw(device, program, record.parameters, *record.channels, vertices, declaration, c);
        ASSERT_EQ(pixels.size(), size_t(kTarget * kTarget * 4));
        // Pixel (1, 5) lies in the lower-left half only, (6, 2) in the upper-right half only.
        const uint8_t* left = &pixels[(5 * kTarget + 1) * 4];
        const uint8_t* right = &pixels[(2 * kTarget + 6) * 4];
        const uint8_t* drawn = c.turned ? right : left;
        const uint8_t* clear = c.turned ? left : right;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(drawn[i], c.texel[i] * c.tint[i] * c.gain, 1.5) << "channel " << i;
            EXPECT_EQ(clear[i], 0) << "channel " << i;
        }
    }
    device.DropVertexBuffer(vertices);
    device.DropTexture(kMaterialTexture);
    device.DropTexture(kBlockTexture);
    // One GLSL program holds the vertex and fragment stages.
    const std::vector<bool> bound = {device.IsProgramStageBound(0), device.IsProgramStageBound(1),
                                     device.IsProgramStageBound(2), device.IsProgramStageBound(3)};
    EXPECT_EQ(bound, (std::vector<bool>{false, true, true, false}));
    // Programs are dropped at once by the real device: the context comes here for it.
    device.TakeContextOnThisThread();
    device.DropGpuProgram(program);
    device.DropContextFromThisThread();
    if (direct)
    {
        EXPECT_FALSE(device.IsProgramStageBound(1)) << "a dropped program is no longer current";
        // A block after the drop finds no program to write into.
        ShaderPropertyBlock block;
        const float v[4] = {1, 1, 1, 1};
        block.AddVector(Name("_Tint"), v);
        device.ApplyShaderParameterBlock(&block);
    }
}
} // namespace ParameterBlockMesa

TEST(ShaderParameterBlockOnMesa, EachKindOfEntryReplacesTheProgramsValueForTheDraw)
{
    using namespace ParameterBlockMesa;
    FastPropertyName::StaticInitialize();
    InstallPropertySheetLookups(); // and the worker's rebuilding of recorded blocks
    SetPropertySheetLookups(PropertySheetLookups{&MaterialFloat, &MaterialVector, &MaterialMatrix, &MaterialTexture});
    GlesTest::s_ShellApi = 3;
    SetShellRenderingApiQuery(&GlesTest::ShellApi);
    RegisterGlesDeviceFactory();
    {
        SCOPED_TRACE("on the device");
        ResetGraphicsCaps();
        LogCapture capture; // the driver's description at creation
        ASSERT_TRUE(InitializeGfxDevice());
        RunCases(CurrentGfxDevice(), true);
        ShutdownGfxDevice();
    }
    {
        SCOPED_TRACE("through the threaded client");
        ResetGraphicsCaps();
        LogCapture capture;
        GfxDevice* client = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(static_cast<GfxDeviceClient*>(client)->Worker()->HasThread());
        SetCurrentGfxDevice(client); // as device creation makes it; programs are built for its kind
        RunCases(*client, false);
        SetCurrentGfxDevice(nullptr);
        OLVEX_DELETE(client, kMemGfxDevice);
        EXPECT_EQ(capture.All().find("parameter block"), std::string::npos) << capture.All();
    }
    InstallPropertySheetLookups();
    SetGfxBackendFactory(nullptr);
    SetShellRenderingApiQuery(nullptr);
    SetGfxThreadingMode(0);
}
