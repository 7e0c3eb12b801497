// A material's pass set-up on the OpenGL ES device on Mesa: the values written to the material
// are the values the pass's program draws with, the keyword variant follows the material's
// keywords, the blend state comes from a property the material holds, and "ZTest Always" as the
// first depth state after the device's reset really compares always.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace GlesTest;

namespace
{
// Two variants: without the keyword the fragment is _Tint; with "INVERT" it is 1 - _Tint.
std::string Variant(const char* keywords, const char* colour)
{
    return std::string(" SubProgram \"gles gles3 \" { ") + keywords +
           " \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
           "void main() { gl_Position = _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nprecision mediump float;\nuniform vec4 _Tint;\n"
           "void main() { gl_FragData[0] = " +
           colour + "; }\n#endif\n\" }";
}

std::string ShaderText()
{
    return "Shader \"Test/Tint\" { Properties { _Tint (\"t\", Vector) = (0, 0, 0, 1) _Src (\"s\", Float) = 1 }"
           " SubShader { Pass { Cull Off ZWrite Off ZTest Always Blend [_Src] Zero Program \"vp\" {" +
           Variant("", "_Tint") + Variant("Keywords { \"INVERT\" }", "vec4(1.0) - _Tint") +
           " } Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } Fallback Off }";
}

// Clears to black, sets up the material's pass and fills the target with a quad; answers the
// pixel in the middle.
std::vector<uint8_t> DrawQuad(GfxDeviceGLES& device, Material& material)
{
    GlobalShaderState state;
    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, 64, 64});
    const float black[4] = {0, 0, 0, 1};
    device.ClearTarget(7, black, 1.0f, 0);
    const ChannelBindingMask* channels = material.SetPassByIndex(0, &state, 0);
    EXPECT_NE(channels, nullptr);
    VertexChannelLayout layout = {};
    layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* declaration = device.FetchVertexDeclaration(layout);
    DynamicVBO& vbo = device.AcquireDynamicVBO();
    DynamicVBOChunk quad;
    EXPECT_TRUE(vbo.GetChunk(12, 4, 0, kTopologyQuads, &quad));
    const float corners[12] = {-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
    std::memcpy(quad.vertexData, corners, sizeof(corners));
    vbo.ReleaseChunk(&quad, 4, 0);
    if (channels != nullptr)
        vbo.DrawChunk(&quad, *channels, declaration);
    device.EndFrame();
    std::vector<uint8_t> pixel(4);
    EXPECT_TRUE(device.ReadPixelsToImage(32, 32, 1, 1, pixel.data()));
    return pixel;
}
} // namespace

TEST(MaterialMesa, WrittenValuesKeywordsAndStatePropertiesReachTheDraw)
{
    FastPropertyName::StaticInitialize();
    InitializeShaderLanguage(nullptr);
    InstallPropertySheetLookups(); // as the engine's entry does
    {
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        GfxDeviceGLES& device = scope.Device();
        Shader* shader = static_cast<Shader*>(ProduceObject<Shader>(kMemBaseObject, kCreateObjectDefault));
        Object::AssignNewInstanceID(shader);
        LogCapture log;
        ASSERT_TRUE(shader->SetSourceAndParse(ShaderText())) << log.All();
        Shader::SetDefault(shader);
        Material* material = Material::CreateWithShader(shader, 0);
        const int32_t tint = FastPropertyName::IndexOf("_Tint");

        struct Step
        {
            ColorRGBA tint;
            bool invert;
            float source; // the blend's source factor: 1 (one) or 0 (zero)
            uint8_t expected[3];
        } steps[] = {
            {ColorRGBA(0, 1, 0, 1), false, 1, {0, 255, 0}},
            {ColorRGBA(1, 0, 0, 1), false, 1, {255, 0, 0}},
            {ColorRGBA(1, 0, 0, 1), true, 1, {0, 255, 255}},
            {ColorRGBA(1, 0, 0, 1), true, 0, {0, 0, 0}}, // source times zero: nothing drawn
        };
        for (const Step& step : steps)
        {
            material->SetColor(tint, step.tint);
            if (step.invert)
                material->EnableKeyword("INVERT");
            else
                material->DisableKeyword("INVERT");
            material->SetFloat(FastPropertyName::IndexOf("_Src"), step.source);
            const std::vector<uint8_t> pixel = DrawQuad(device, *material);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(pixel[c], step.expected[c]) << "channel " << c << ", invert " << step.invert << ", source "
                                                      << step.source;
        }
        EXPECT_TRUE(log.All().find("Unsupported") == std::string::npos) << log.All();
        DestroyObjectNow(material);
        Shader::ReleaseDefaultRuntimeShader();
        DestroyObjectNow(shader);
    }
    CleanupShaderLanguage(nullptr);
    FastPropertyName::StaticCleanup();
}
