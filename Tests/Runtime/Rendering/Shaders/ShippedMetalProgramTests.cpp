// The shipped shaders' Metal programs, which the data writer makes from their OpenGL ES ones: the
// translation of the GLSL forms the texts use, the bindings laid out by Metal's rules, and every
// shipped shader converted for a Metal device with a vertex and a fragment program in every
// pass, whose sources the Metal layer's compiler stand-in finds the entry of. The OpenGL ES
// conversion of the written text keeps exactly the programs it had.

#include "Tools/DataWriter/MetalPrograms.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Rendering/Shaders/ShaderConversion.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Rendering/Shaders/ShippedShaderCapture.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tintlore;

namespace
{
// Refers to the shared list of captured program texts, not a copy. It outlasts a single
// conversion, so tests clear it before each shader they want to look at alone.
std::vector<std::string>& g_Blobs = CapturedProgramTexts();

// Collects pointers rather than copies, so the lists they point into must outlive the result.
std::vector<const ShippedShader*> EveryShipped()
{
    std::vector<const ShippedShader*> all = BuiltinAndToolkitShaders();
    for (const ShippedShader& shader : CubeFilterShaders())
        all.push_back(&shader);
    all.push_back(&LitDiffuseShader());
    all.push_back(&LitFeltShader());
    return all;
}

using ConvertedShader = ShippedConversion;

class ShippedMetalPrograms : public ShippedShaderConversionTest
{
protected:
    // Converts a text for one renderer. The current device and the API level are globals, so both
    // are set on every call, which lets conversions for different renderers follow one another.
    // Any kind other than Metal gets the OpenGL ES 3 device.
    std::unique_ptr<ConvertedShader> Convert(const std::string& text, int kind)
    {
        auto result = std::make_unique<ConvertedShader>();
        SetCurrentGfxDevice(kind == kGfxRendererMetal ? static_cast<GfxDevice*>(&m_Metal) : &m_ES3);
        GetGraphicsCaps().gles.apiLevel = kind == kGfxRendererMetal ? 0 : 2;
        ShaderErrorSet errors;
        // Has to exist before the parse, so that messages logged during the conversion end up in
        // the result's console. The error set is dropped; tests judge by the shader pointer and
        // the console.
        LogCapture log;
        result->shader = ParseAndConvertShader(text.data(), text.size(), &result->parsed, errors, kind, true);
        result->console = log.All();
        return result;
    }

    RecordingGfxDevice m_Metal{kGfxRendererMetal, true};
    RecordingGfxDevice m_ES3{kGfxRendererOpenGLES3x, true};
};

// Joins two stages into one text, as the shipped shaders have it. The shared part precedes both
// blocks, so a varying declared there is seen by both stages. It is also the place for a #version
// line, which GLSL requires ahead of everything else. The fragment block gets a default float
// precision.
std::string GlesText(const std::string& shared, const std::string& vertex, const std::string& fragment)
{
    return shared + "#ifdef VERTEX\n" + vertex + "#endif\n#ifdef FRAGMENT\nprecision mediump float;\n" + fragment +
           "#endif\n";
}

// A minimal vertex stage for cases that are about the fragment stage. Its one uniform is a 4x4
// float matrix, which is why its constant block is expected to be 64 bytes.
const char* const kPlainVertex = "attribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
                                 "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
} // namespace

// GLSL's mod is expected as n - 2.0 * floor(n / 2.0), not as Metal's fmod, because fmod rounds
// toward zero and differs for negative input: for -0.5 and 2.0, mod gives 1.5 and fmod gives -0.5.
// Likewise, lessThan becomes the < operator, and atan with two arguments becomes atan2.
TEST(MetalProgramTranslation, GlslFormsBecomeTheirMetalForms)
{
    struct Case
    {
        const char* what;
        std::string glsl;
        // Parts to be found as substrings of each stage's output. A case pins down the lines it
        // names and leaves the rest free; an empty list means that the stage is not what the case
        // is about.
        std::vector<std::string> vertexHas, fragmentHas;
    };
    // Passed as the shared part, so the vertex stage's output and the fragment stage's input come
    // from a single declaration.
    const std::string varyingUV = "varying mediump vec2 uv;\n";
    // The offsets in the uniform case follow from Metal's alignment. The float sits at 0; the
    // three-vector needs a multiple of 16 and goes to 16, where it takes 16 bytes; the matrix
    // follows at 32 and takes 64; the two-vector lands at 96 and ends at 104, and the block is
    // rounded up to 112. In the case of several targets, outputs at 0 and 2 also bring in a
    // declaration for target 1 between them.
    const std::vector<Case> cases = {
        {"attributes by channel, the position and a varying written",
         GlesText(varyingUV,
                 "attribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nattribute vec4 _glesMultiTexCoord0;\n"
                 "uniform highp mat4 glstate_matrix_mvp;\nvoid main() {\n  gl_Position = glstate_matrix_mvp * "
                 "_glesVertex;\n  uv = _glesMultiTexCoord0.xy;\n}\n",
                 "void main() { gl_FragData[0] = vec4(uv, 0.0, 1.0); }\n"),
         {"Bind \"vertex\" ATTR0\nBind \"color\" ATTR1\nBind \"texcoord\" ATTR2\n",
          "float4 _glesMultiTexCoord0 [[attribute(2)]];", "_mtl_o.gl_Position = _mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex;",
          "_mtl_o.uv = _mtl_i._glesMultiTexCoord0.xy;", "\"metal_vs\n#include <metal_stdlib>",
          "vertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], constant "
          "xlatMtlShaderUniform& _mtl_u [[buffer(0)]])"},
         {"\"metal_fs\n", "struct xlatMtlShaderInput {\n  float2 uv;\n};", "float4 _glesFragData_0 [[color(0)]];",
          "_mtl_o._glesFragData_0 = float4(_mtl_i.uv, 0.0, 1.0);",
          "fragment xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]])"}},
        {"several targets: outputs at their locations and gl_FragData by index",
         GlesText("", kPlainVertex,
                 "layout(location = 2) out mediump vec4 normals;\nlayout(location = 0) out mediump vec4 albedo;\n"
                 "void main() { albedo = vec4(1.0); normals = vec4(0.5); }\n"),
         {},
         {"float4 _glesFragData_0 [[color(0)]];\n  float4 _glesFragData_1 [[color(1)]];\n  float4 _glesFragData_2 "
          "[[color(2)]];\n};",
          "_mtl_o._glesFragData_0 = float4(1.0);", "_mtl_o._glesFragData_2 = float4(0.5);"}},
        {"the fourth target by index", GlesText("", kPlainVertex, "void main() { gl_FragData[3] = vec4(1.0); }\n"), {},
         {"float4 _glesFragData_3 [[color(3)]];", "_mtl_o._glesFragData_3 = float4(1.0);"}},
        {"uniforms at Metal's alignment: a float, then a three-vector on 16 bytes, a matrix, a two-vector",
         GlesText("", kPlainVertex,
                 "uniform float _A;\nuniform lowp vec3 _B;\nuniform highp mat4 _M;\nuniform vec2 _C;\n"
                 "void main() { gl_FragData[0] = _M * vec4(_B * _A, _C.x); }\n"),
         {"ConstBuffer \"$Globals\" 64\nMatrix 0 [glstate_matrix_mvp]\nBindCB \"$Globals\" 0\n"},
         {"ConstBuffer \"$Globals\" 112\nFloat 0 [_A]\nVector 16 [_B] 3\nMatrix 32 [_M]\nVector 96 [_C] 2\nBindCB "
          "\"$Globals\" 0\n",
          "struct xlatMtlShaderUniform {\n  float _A;\n  float3 _B;\n  float4x4 _M;\n  float2 _C;\n};",
          "_mtl_u._M * float4(_mtl_u._B * _mtl_u._A, _mtl_u._C.x)"}},
        {"texture lookups with their samplers, by bias and by level, 2D and cube",
         GlesText(varyingUV + "varying highp vec3 dir;\n",
                 "attribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; uv = _glesVertex.xy; dir = "
                 "_glesVertex.xyz; }\n",
                 "uniform sampler2D _MainTex;\nuniform lowp samplerCube _Sky;\nvoid main() {\n"
                 "  gl_FragData[0] = texture2D(_MainTex, uv) + texture2D(_MainTex, uv * 2.0, -1.0) + "
                 "textureCubeLod(_Sky, dir, 3.0);\n}\n"),
         {},
         {"SetTexture 0 [_MainTex] 2D 0\nSetTexture 1 [_Sky] CUBE 1\n",
          "texture2d<float> _MainTex [[texture(0)]], sampler _mtlsmp__MainTex [[sampler(0)]], texturecube<float> _Sky "
          "[[texture(1)]], sampler _mtlsmp__Sky [[sampler(1)]]",
          "_MainTex.sample(_mtlsmp__MainTex, _mtl_i.uv) + _MainTex.sample(_mtlsmp__MainTex, _mtl_i.uv * 2.0, bias(-1.0))"
          " + _Sky.sample(_mtlsmp__Sky, _mtl_i.dir, level(3.0))"}},
        {"built-ins that change name or form, pure functions, discard, the ES 3 dialect",
         GlesText("#version 300 es\n",
                 "in highp vec4 in_POSITION0;\nout highp vec2 uv;\nvoid main() { gl_Position = in_POSITION0; uv = "
                 "in_POSITION0.xy; }\n",
                 "in highp vec2 uv;\nout lowp vec4 c;\nhighp vec2 Half(highp vec2 v, out float n) { n = "
                 "inversesqrt(dot(v, v)); return v * 0.5; }\n"
                 "void main() {\n  float n;\n  vec4 less = vec4(lessThan(uv, Half(uv, n)), greaterThanEqual(uv, "
                 "vec2(mod(n, 2.0))));\n  if (less.x > 0.5) discard;\n  c = less * atan(uv.y, uv.x);\n}\n"),
         {"Bind \"vertex\" ATTR0\n", "_mtl_o.uv = _mtl_i.in_POSITION0.xy;"},
         {"float2 Half(float2 v, thread float& n)\n{ n = rsqrt(dot(v, v)); return v * 0.5; }",
          "float4((_mtl_i.uv < Half(_mtl_i.uv, n)), (_mtl_i.uv >= float2(((n) - (2.0) * floor((n) / (2.0))))))", "discard_fragment();",
          "_mtl_o._glesFragData_0 = less * atan2(_mtl_i.uv.y, _mtl_i.uv.x);"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MetalStageSubPrograms metal;
        std::string why;
        // Stops the test on failure, since searching sources that were never produced would only
        // bury the reason held in why.
        ASSERT_TRUE(TranslateGlesProgramToMetal(c.glsl, &metal, &why)) << why;
        for (const std::string& part : c.vertexHas)
            EXPECT_NE(metal.vertex.find(part), std::string::npos) << part << "\nin\n" << metal.vertex;
        for (const std::string& part : c.fragmentHas)
            EXPECT_NE(metal.fragment.find(part), std::string::npos) << part << "\nin\n" << metal.fragment;
        // No GLSL precision or type word is left in either source.
        for (const std::string* stage : {&metal.vertex, &metal.fragment})
            for (const char* word : {"mediump", "lowp", "highp", "vec4(", "vec2(", "texture2D", "gl_FragData", "precision"})
                EXPECT_EQ(stage->find(word), std::string::npos) << word << " in\n" << *stage;
    }
}

// Each text here must be refused as a whole, with a reason. For example, uniforms become members
// of _mtl_u, a parameter of the entry function, so a helper function that reads _C directly would
// have no way to reach it. The target limit is tested from both sides: index 3 translates in the
// test before this one, and index 4 is refused here.
TEST(MetalProgramTranslation, FormsWithoutAMetalFormHereGiveNoProgram)
{
    struct Case
    {
        const char* what;
        std::string glsl;
        // A piece of the expected explanation. Without it, a case would also pass when the
        // translator refused the text for an unrelated cause.
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a shadow sampler",
         GlesText("", kPlainVertex, "uniform highp sampler2DShadow _S;\nvoid main() { gl_FragData[0] = vec4(1.0); }\n"),
         "sampler2DShadow"},
        {"a function that reads a uniform",
         GlesText("", kPlainVertex, "uniform vec4 _C;\nvec4 F() { return _C; }\nvoid main() { gl_FragData[0] = F(); }\n"),
         "_C"},
        {"a fifth render target", GlesText("", kPlainVertex, "void main() { gl_FragData[4] = vec4(1.0); }\n"),
         "gl_FragData[4]"},
        {"an output past the fourth target",
         GlesText("", kPlainVertex, "layout(location = 4) out mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n"),
         "fourth target"},
        {"two outputs without locations",
         GlesText("", kPlainVertex, "out mediump vec4 a;\nout mediump vec4 b;\nvoid main() { a = b; }\n"),
         "without a location"},
        {"an integer uniform", GlesText("", kPlainVertex, "uniform int _N;\nvoid main() { gl_FragData[0] = vec4(1.0); }\n"),
         "int"},
        {"an attribute of no channel",
         GlesText("", "attribute vec4 _glesOther;\nvoid main() { gl_Position = _glesOther; }\n",
                 "void main() { gl_FragData[0] = vec4(1.0); }\n"),
         "_glesOther"},
        {"a varying the vertex stage does not write",
         GlesText("", kPlainVertex, "varying vec2 uv;\nvoid main() { gl_FragData[0] = vec4(uv, 0.0, 1.0); }\n"), "uv"},
        {"no fragment stage", "attribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n", "stage"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MetalStageSubPrograms metal;
        std::string why;
        EXPECT_FALSE(TranslateGlesProgramToMetal(c.glsl, &metal, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // Such a variant is left out of the shader text, and the others keep theirs.
    const std::string shadowed = GlesText("", kPlainVertex, "uniform highp sampler2DShadow _S;\nvoid main() { gl_FragData[0] = vec4(1.0); }\n");
    // Differs from the shadowed text by the sampler uniform alone, so that uniform is what decides
    // which variant gets a Metal program.
    const std::string plain = GlesText("", kPlainVertex, "void main() { gl_FragData[0] = vec4(1.0); }\n");
    // The vertex program's two variants each carry the text of both stages, while the fragment
    // program's single entry has nothing after its "!!GLES" tag.
    const std::string text = "Shader \"T\" { SubShader { Pass {\n Program \"vp\" {\n"
                             "  SubProgram \"gles \" { Keywords { \"A\" } \"!!GLES\n" + shadowed + "\" }\n"
                             "  SubProgram \"gles \" { Keywords { \"B\" } \"!!GLES\n" + plain + "\" }\n }\n"
                             " Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n} } }\n";
    const std::string written = WithMetalPrograms(text);
    EXPECT_EQ(written.find("SubProgram \"metal \" { Keywords { \"A\" }"), std::string::npos) << written;
    // The channel binding follows directly after the keywords, so this also checks that variant B
    // keeps its keywords in the Metal entry.
    EXPECT_NE(written.find("SubProgram \"metal \" { Keywords { \"B\" }\nBind \"vertex\" ATTR0"), std::string::npos) << written;
    // The fragment source must come from variant B's vertex entry, since the fragment program held
    // none of its own.
    EXPECT_NE(written.find("metal_fs"), std::string::npos) << written;
    // Written twice, the text gains nothing more.
    EXPECT_EQ(WithMetalPrograms(written), written);
}

TEST_F(ShippedMetalPrograms, EveryShippedShaderHasMetalProgramsInEveryPass)
{
    Mtl::Device compiler;
    for (const ShippedShader* shipped : EveryShipped())
    {
        SCOPED_TRACE(shipped->declaredName);
        // Emptied for each shader, so the sources examined below belong to this one and a failure
        // is reported under its name.
        g_Blobs.clear();
        const std::string text = WithMetalPrograms(shipped->text);
        std::unique_ptr<ConvertedShader> converted = Convert(text, kGfxRendererMetal);
        ASSERT_NE(converted->shader, nullptr) << converted->console;
        // An empty console means that the conversion succeeded without logging anything.
        EXPECT_EQ(converted->console, "");
        size_t passes = 0;
        for (const SubShader* sub : converted->shader->subShaders)
            for (const Pass* pass : sub->passes)
            {
                // Counted because the checks inside these loops would pass unnoticed for a shader
                // that had no passes at all.
                ++passes;
                EXPECT_TRUE(pass->IsSupported());
                for (int stage : {kProgramVertex, kProgramFragment})
                {
                    const Tintlore::Program* program = pass->state.programs[stage];
                    ASSERT_NE(program, nullptr) << "stage " << stage;
                    ASSERT_GT(program->SubProgramCount(), 0u);
                    for (size_t k = 0; k < program->SubProgramCount(); ++k)
                    {
                        SubProgram* sub = program->GetSubProgram(k);
                        // Asks for each variant's program explicitly, so that variants not yet
                        // built after the conversion are covered as well and have their text
                        // captured.
                        sub->EnsureGpuProgram();
                        EXPECT_NE(sub->GetGpuProgram(), nullptr) << "stage " << stage;
                    }
                }
            }
        EXPECT_GT(passes, 0u);
        // Only Metal blobs were built, and each one's source declares the entry of its stage.
        ASSERT_FALSE(g_Blobs.empty());
        for (const std::string& blob : g_Blobs)
        {
            // A search with rfind from position 0 can match only at the start, so this is a prefix
            // test.
            ASSERT_TRUE(blob.rfind("metal_vs\n", 0) == 0 || blob.rfind("metal_fs\n", 0) == 0) << blob.substr(0, 20);
            // Both prefixes have the same shape, with the stage letter at index 6: "metal_vs" has
            // 'v' there and "metal_fs" has 'f'.
            const std::string entry = (blob[6] == 'v' ? "vertex" : "fragment") + std::string(" xlatMtlShaderOutput xlatMtlMain");
            EXPECT_NE(blob.find(entry), std::string::npos) << blob;
            Mtl::ErrorRef error;
            // The prefix with its line break is nine characters long, so the text from index 9 is
            // the Metal source alone.
            Mtl::LibraryRef library = compiler.NewLibraryWithSource(blob.substr(9), nullptr, &error);
            ASSERT_NE(library, nullptr);
            EXPECT_NE(library->NewFunctionWithName("xlatMtlMain"), nullptr);
        }
    }
}

// Follows one shader's numbers from the written text to the converted bindings: vertex channels,
// constant offsets and texture units.
TEST_F(ShippedMetalPrograms, TheToolkitShaderBindsWhatTheDeviceWritesAndReads)
{
    const ShippedShader* toolkit = nullptr;
    // Keeps a pointer into the list, so UIShaders has to return a list that outlives the loop.
    for (const ShippedShader& shipped : UIShaders())
        if (shipped.declaredName == kUIDefaultShaderName)
            toolkit = &shipped;
    ASSERT_NE(toolkit, nullptr);
    std::unique_ptr<ConvertedShader> converted = Convert(WithMetalPrograms(toolkit->text), kGfxRendererMetal);
    ASSERT_NE(converted->shader, nullptr) << converted->console;
    // Refers into the converted shader, so converted must stay alive for as long as pass and the
    // sub-programs taken from it are used.
    const Pass& pass = *converted->shader->subShaders[0]->passes[0];
    SubProgram* vertex = pass.state.programs[kProgramVertex]->GetSubProgram(0);
    SubProgram* fragment = pass.state.programs[kProgramFragment]->GetSubProgram(0);

    // Position, colour and UV from attributes 0-2 (component 12 on is attribute 0 on).
    const ChannelBindingMask& channels = vertex->GetChannels();
    // 7 << 12 is 0x7000, that is bits 12, 13 and 14. Comparing the whole mask also rules out any
    // further channel.
    EXPECT_EQ(channels.slotMask, 7u << 12);
    EXPECT_EQ(channels.channelForSlot[12], kVertexChannelVertex);
    EXPECT_EQ(channels.channelForSlot[13], kVertexChannelColor);
    EXPECT_EQ(channels.channelForSlot[14], kVertexChannelTexCoord0);

    // The matrix at the start of the vertex constants, the atlas's scale and offset after it.
    GpuProgramParameters& vp = vertex->GetParameters();
    int mvp = -1;
    // Fills in which per-draw matrix the name stands for; that index is then used to ask for the
    // matrix's location.
    ASSERT_TRUE(IsBuiltinPerDrawMatrix("glstate_matrix_mvp", &mvp));
    EXPECT_EQ(vp.PerDrawLocation(mvp), 0);
    ASSERT_EQ(vp.ConstantBlocks().size(), 1u);
    // 64 bytes for the matrix plus 16 for the four-component scale and offset.
    EXPECT_EQ(vp.ConstantBlocks()[0].tenthInt, 80);
    // The matrix is found through its per-draw location and is not listed among the block's
    // values, which leaves _MainTex_ST as the single one.
    ASSERT_EQ(vp.ConstantBlocks()[0].values.size(), 1u);
    EXPECT_EQ(vp.ConstantBlocks()[0].values[0].nameId, FastPropertyName::IndexOf("_MainTex_ST"));
    // The byte offset right after the 64-byte matrix.
    EXPECT_EQ(vp.ConstantBlocks()[0].values[0].index, 64);
    EXPECT_TRUE(vp.Textures().empty());

    // The fragment stage samples the atlas at unit 0 and has no constants.
    GpuProgramParameters& fp = fragment->GetParameters();
    EXPECT_TRUE(fp.ConstantBlocks().empty());
    ASSERT_EQ(fp.Textures().size(), 1u);
    EXPECT_EQ(fp.Textures()[0].nameId, FastPropertyName::IndexOf("_MainTex"));
    EXPECT_EQ(fp.Textures()[0].index, 0);
}

// Converts each shipped text twice for OpenGL ES 3, without and with the added Metal programs, and
// expects the same log and the same captured programs in the same order.
TEST_F(ShippedMetalPrograms, TheOpenGLESConversionOfTheWrittenTextIsUnchanged)
{
    for (const ShippedShader* shipped : EveryShipped())
    {
        SCOPED_TRACE(shipped->declaredName);
        g_Blobs.clear();
        std::unique_ptr<ConvertedShader> original = Convert(shipped->text, kGfxRendererOpenGLES3x);
        // A copy, because g_Blobs refers to the shared list, which is cleared and filled again by
        // the second conversion.
        const std::vector<std::string> originalBlobs = g_Blobs;
        g_Blobs.clear();
        std::unique_ptr<ConvertedShader> written = Convert(WithMetalPrograms(shipped->text), kGfxRendererOpenGLES3x);
        ASSERT_NE(written->shader, nullptr) << written->console;
        EXPECT_EQ(written->console, original->console);
        EXPECT_EQ(g_Blobs, originalBlobs);
        // Guards the comparisons above: if nothing had been added, both conversions would have had
        // the same input and their agreement would prove nothing.
        EXPECT_NE(WithMetalPrograms(shipped->text), shipped->text) << "no Metal program was added";
    }
}
