// Target utilities: a clear that draws a quad only for a partial viewport (with the clear shader's
// pass chosen by the flags), the textured quad's coordinates, and surfaces bound with their pending
// actions moved into the setup.

#include "Runtime/Rendering/Textures/RenderTargetUtilities.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Stands in for the program builder, so the placeholder program text of the clear shader is never
// compiled. Each call returns a new program whose apply step does nothing.
GpuProgram* BuildProgram(const char*, GpuProgramCreationRecord&)
{
    struct Program : GpuProgram
    {
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };
    return new Program();
}

// The passes are all alike, because the tests depend only on how many there are.
std::string ClearShaderText(int passCount)
{
    std::string text = "Shader \"Hidden/Internal-Clear\" { SubShader { ";
    for (int i = 0; i < passCount; ++i)
        text += "Pass { Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESv\" } }"
                " Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } ";
    return text + "} }";
}

// Keeps the immediate-mode stream as text.
class ImmediateDevice : public TargetRecordingDevice
{
public:
    // Topology and the presence of channel bindings are written as text, so a whole draw can be
    // compared with a list of strings, order included.
    void ImmStartPrimitive(int topology, const ChannelBindingMask* channels) override
    {
        stream.push_back("start " + std::to_string(topology) + (channels != nullptr ? " channels" : " none"));
    }
    void ImmPushVertex(float x, float y, float z) override { stream.push_back("v " + Text(x, y, z)); }
    void ImmPushColor(float r, float g, float b, float a) override { stream.push_back("c " + Text(r, g, b) + " " + Num(a)); }
    void ImmPushTexCoordAll(float s, float t, float r) override { stream.push_back("t " + Text(s, t, r)); }
    void ImmFinishPrimitive() override { stream.push_back("finish"); }
    void ClearTarget(int flags, const float*, float depth, int stencil) override
    {
        stream.push_back("clear " + std::to_string(flags) + " " + Num(depth) + " " + std::to_string(stencil));
    }
    // The change goes into the stream as well as the call list, which lets a test see where it
    // falls relative to the drawing. The value is kept so that GetWireframe can report it to code
    // that restores it afterwards.
    void SetWireframe(bool on) override
    {
        calls.push_back("SetWireframe");
        wireframe = on;
        stream.push_back(on ? "wire on" : "wire off");
    }
    bool GetWireframe() override { return wireframe; }

    std::vector<std::string> stream;
    bool wireframe = false;

private:
    static std::string Num(float v)
    {
        char buffer[32];
        // %g drops trailing zeros, so 1.0f is written as 1 and 0.25f as 0.25, the form used in the
        // expected streams.
        snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }
    static std::string Text(float a, float b, float c) { return Num(a) + " " + Num(b) + " " + Num(c); }
};

class TargetUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeShaderLanguage(nullptr);
        FastPropertyName::StaticInitialize();
        ResetGraphicsCaps();
        GetGraphicsCaps().gles.apiLevel = 1;
        SetGlslProgramBuilder(&BuildProgram);
        // The back buffer is 200 by 100. This decides the clear's path: a viewport of 200 by 100
        // covers it whole, and one of 100 by 100 is partial.
        m_Device.backColor = RenderSurfaceBase{0, 200, 100, 1, 1, 2, 0, 0, 1, 0, 0};
        SetCurrentGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The clear shader is unset before the shaders are destroyed, so it never refers to a dead
        // object. The shaders in turn go before the device, the property names and the shader
        // language are taken down.
        SetClearShader(nullptr);
        for (Shader* shader : m_Shaders)
            DestroyObjectNow(shader);
        SetGlslProgramBuilder(nullptr);
        SetCurrentGfxDevice(nullptr);
        ResetGraphicsCaps();
        FastPropertyName::StaticCleanup();
        CleanupShaderLanguage(nullptr);
    }
    Shader* MakeClearShader(int passCount)
    {
        // The capture keeps log lines from parsing out of the test's output. The shader is listed
        // before it is parsed, so TearDown destroys it in any case.
        LogCapture quiet;
        Shader* shader = NewEngineObject<Shader>(0, kMemBaseObject);
        m_Shaders.push_back(shader);
        shader->SetSourceAndParse(ClearShaderText(passCount));
        return shader;
    }

    ImmediateDevice m_Device;
    std::vector<Shader*> m_Shaders;
};

const float kColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
// The quad is a unit square at z -100 in the clear colour, starting at the origin and going round
// by way of (0, 1). The single colour comes before the vertices and so applies to all four.
const std::vector<std::string> kClearQuad = {"start 2 channels", "c 0.25 0.5 0.75 1", "v 0 0 -100", "v 0 1 -100",
                                             "v 1 1 -100",       "v 1 0 -100",         "finish"};
} // namespace

TEST_F(TargetUtilitiesTest, WholeViewportClearsThroughTheDevice)
{
    SetClearShader(MakeClearShader(8));
    m_Device.ApplyViewportRect(GfxRect{0, 0, 200, 100});
    // A clear shader with eight passes is available here, yet the stream must hold just the
    // device's own clear, with flags 7, depth 0.5 and stencil 3 passed through.
    ClearCurrentTarget(7, kColor, 3, nullptr, 0.5f);
    EXPECT_EQ(m_Device.stream, (std::vector<std::string>{"clear 7 0.5 3"}));
}

TEST_F(TargetUtilitiesTest, PartialViewportDrawsTheQuadWithThePassOfTheFlags)
{
    Shader* shader = MakeClearShader(8);
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    SetClearShader(shader);
    // Wireframe starts switched on, so the test can see it turned off before the quad and back on
    // after it. Left on, it would draw the quad as lines and not fill the viewport.
    m_Device.wireframe = true;
    m_Device.ApplyViewportRect(GfxRect{0, 0, 100, 100});
    // This has to be a copy: FetchProjMatrix returns a reference to the device's matrix, which
    // would compare equal to itself whatever the clear did.
    const Matrix4x4f projectionBefore = m_Device.FetchProjMatrix();
    {
        LogCapture quiet; // the recording device is a threadable one and says so on program binds
        ClearCurrentTarget(1, kColor, 0, nullptr, 1.0f);
    }
    std::vector<std::string> expected = {"wire off"};
    expected.insert(expected.end(), kClearQuad.begin(), kClearQuad.end());
    expected.push_back("wire on");
    EXPECT_EQ(m_Device.stream, expected);
    // The matrices come back.
    EXPECT_EQ(std::memcmp(&m_Device.FetchProjMatrix(), &projectionBefore, sizeof(Matrix4x4f)), 0);
    // A pass of the shader was applied before drawing.
    EXPECT_GT(m_Device.CountOf("SetShadersMainThread"), 0u);
}

TEST_F(TargetUtilitiesTest, PartialClearDoesNothingWithoutAnEightPassShader)
{
    m_Device.ApplyViewportRect(GfxRect{0, 0, 100, 100});
    ClearCurrentTarget(1, kColor, 0, nullptr, 1.0f); // no shader at all
    SetClearShader(MakeClearShader(3));
    ClearCurrentTarget(1, kColor, 0, nullptr, 1.0f);
    // Neither the missing shader nor the one with three passes may leave a trace in the stream, so
    // the check comes before wireframe is touched, and the device's full clear is not used as a
    // fallback.
    EXPECT_TRUE(m_Device.stream.empty());
}

TEST_F(TargetUtilitiesTest, TexturedQuadPutsVAtTheTopOrBottom)
{
    struct Case
    {
        bool flip;
        std::vector<std::string> expected;
    };
    // The vertices and the horizontal coordinate, 0 or 0.75, are the same in both cases. Only the
    // vertical one swaps: at y 0 it is 0 without the flip and 0.5 with it, and at y 1 the reverse.
    const Case cases[] = {
        {false,
         {"start 2 none", "c 1 1 1 1", "t 0 0 0", "v 0 0 0.1", "t 0 0.5 0", "v 0 1 0.1", "t 0.75 0.5 0", "v 1 1 0.1",
          "t 0.75 0 0", "v 1 0 0.1", "finish"}},
        {true,
         {"start 2 none", "c 1 1 1 1", "t 0 0.5 0", "v 0 0 0.1", "t 0 0 0", "v 0 1 0.1", "t 0.75 0 0", "v 1 1 0.1",
          "t 0.75 0.5 0", "v 1 0 0.1", "finish"}},
    };
    for (const Case& c : cases)
    {
        m_Device.stream.clear();
        DrawTexturedQuad(m_Device, nullptr, c.flip, 0.75f, 0.5f);
        EXPECT_EQ(m_Device.stream, c.expected) << c.flip;
    }
}

TEST_F(TargetUtilitiesTest, SurfacesAreBoundWithTheirPendingActions)
{
    RenderSurfaceBase a = {}, b = {}, depth = {};
    // The six actions all differ, so a load taken for a store, or one surface's action given to
    // another, would show in the setup.
    a.pendingLoadAction = 1, a.pendingStoreAction = 2;
    b.pendingLoadAction = 3, b.pendingStoreAction = 4;
    depth.pendingLoadAction = 5, depth.pendingStoreAction = 6;
    RenderSurfaceBase* colors[] = {&a, &b};
    SetRenderTargetsFromSurfaces(m_Device, 2, colors, &depth, 3, 4, 16);
    ASSERT_EQ(m_Device.setups.size(), 1u);
    const RenderTargetSetup& setup = m_Device.setups[0];
    EXPECT_EQ(setup.colorCount, 2);
    EXPECT_EQ(setup.color[0], &a);
    EXPECT_EQ(setup.color[1], &b);
    // Slots past the colour count must be null, so that the setup names no surface it was not
    // given.
    EXPECT_EQ(setup.color[2], nullptr);
    EXPECT_EQ(setup.colorLoadAction[0], 1);
    EXPECT_EQ(setup.colorStoreAction[1], 4);
    EXPECT_EQ(setup.depthLoadAction, 5);
    EXPECT_EQ(setup.depthStoreAction, 6);
    EXPECT_EQ(setup.mipLevel, 3);
    EXPECT_EQ(setup.cubeFace, 4);
    EXPECT_EQ(setup.flags, 16);
    EXPECT_EQ(setup.reserved, 0);
    // Binding consumes the pending actions: they are reset on the surfaces themselves, so a later
    // bind does not repeat them.
    for (const RenderSurfaceBase* s : {&a, &b, &depth})
        EXPECT_EQ(s->pendingLoadAction + s->pendingStoreAction, 0);

    // With no colour surface only the depth surface goes.
    SetRenderTargetsFromSurfaces(m_Device, 0, nullptr, &depth, 0, -1, 0);
    EXPECT_EQ(m_Device.setups[1].colorCount, 0);
    EXPECT_EQ(m_Device.setups[1].color[0], nullptr);
    EXPECT_EQ(m_Device.setups[1].depth, &depth);
}
