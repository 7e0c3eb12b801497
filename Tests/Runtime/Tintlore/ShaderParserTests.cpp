/*
 * Runs shader source through the scanner and parser and checks the resulting tree, return code and
 * messages. ParseText does the shared work: it sets up an error set, a scanner, a state stack with
 * root defaults and an empty shader, parses, and hands back the tree with its errors. Most tests
 * wrap a fragment in a minimal shader and compare the one pass it yields. The later tests feed
 * broken, very deep and cut-off text. Property names are compared by index, so the name table has
 * to be up while a check runs.
 */
#include "Runtime/Tintlore/ShaderParser.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Tintlore/ShaderErrorSet.h"
#include "Runtime/Tintlore/ShaderScanner.h"

#include <gtest/gtest.h>

using namespace Tintlore;

namespace
{
// The start-up hooks of the name table and the shader-language module around each test.
class ShaderParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FastPropertyName::StaticInitialize();
        InitializeShaderLanguage(nullptr);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp, so the name table outlives the language module.
        CleanupShaderLanguage(nullptr);
        FastPropertyName::StaticCleanup();
    }

    struct Parsed
    {
        ShaderErrorSet errors;
        ParserShader shader;
        // Starts at -1, a value none of the tests expects, so a result that was never stored
        // cannot pass for success.
        int result = -1;

        std::string Messages() const
        {
            // Joins the entries in the set's own order, errors before warnings and then by line
            // and text, not in the order they were raised. An error "a" and a warning "b" give
            // "E:a;W:b;".
            std::string out;
            for (const ShaderErrorEntry& entry : errors)
                out += (entry.isWarning ? "W:" : "E:") + entry.text + ";";
            return out;
        }
        // The cast is unchecked, so the index must name an ordinary Pass and not a UsePass or
        // GrabPass. A bad index throws from at() and fails the test.
        const ParserPass& PassAt(size_t subShader, size_t pass) const
        {
            return static_cast<const ParserPass&>(*shader.subShaders.at(subShader)->passes.at(pass));
        }
    };

    static std::unique_ptr<Parsed> ParseText(const std::string& text, ShaderParseSettings settings = {})
    {
        // Allocated before the scanner, which is given a reference to the error set inside it.
        // Returning the pointer moves ownership without moving the object.
        auto parsed = std::make_unique<Parsed>();
        ShaderScanner scanner(parsed->errors);
        ParserStateStack stack;
        ParserState root;
        root.ApplyRootDefaults();
        stack.PushRoot(root);
        scanner.BeginScan(text.data(), text.size());
        parsed->result = Parse(scanner, parsed->shader, stack, settings);
        scanner.EndScan();
        // Only the root may be left on the stack. This is checked here, so it also covers failed
        // parses, where open scopes have to be unwound as well.
        EXPECT_EQ(stack.Depth(), 1u) << "scopes left open by: " << text;
        return parsed;
    }

    static std::string InPass(const std::string& body)
    {
        return "Shader \"t\" { SubShader { Pass { " + body + " } } }";
    }

    // Gives the index under which a property name is stored. It needs the name table that SetUp
    // starts, so call it from a running test and not from a static initialiser.
    static int32_t Name(const char* text)
    {
        FastPropertyName property;
        property.Init(text);
        return property.index;
    }
};

// An expected value together with its property index. A literal has name -1, as in {5, -1}; a
// reference such as [_SrcA] is expected as {0, Name("_SrcA")}.
struct F
{
    float value;
    int32_t name;
};
void ExpectValue(const FloatValue& actual, F expected, const std::string& where)
{
    EXPECT_EQ(actual.value, expected.value) << where;
    EXPECT_EQ(actual.name, expected.name) << where;
}
} // namespace

TEST_F(ShaderParserTest, RenderStateScopesReachTheRightPasses)
{
    auto parsed = ParseText(
        "Shader \"s\" { Category { Cull Off\n"
        "  SubShader { Pass { } Cull Front Pass { } Pass { Cull Back } }\n"
        "  SubShader { Pass { } } }\n"
        "  SubShader { Pass { } } }");
    ASSERT_EQ(parsed->result, 0) << parsed->Messages();
    ASSERT_EQ(parsed->shader.subShaders.size(), 3u);
    struct Case
    {
        size_t subShader, pass;
        float cull;
    };
    // Cull values here are 0 for Off, 1 for Front and 2 for Back. Cull Off in the Category reaches
    // both of its subshaders; Cull Front changes only the passes after it in its own subshader, so
    // {0, 0} stays 0 and {1, 0} is 0 again. The last subshader lies outside the Category and gets
    // the root default, 2.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0, 0}, {2, 0, 2}};
    for (const Case& c : cases)
        ExpectValue(parsed->PassAt(c.subShader, c.pass).renderState.cull, {c.cull, -1},
                    "subshader " + std::to_string(c.subShader) + " pass " + std::to_string(c.pass));
    // The root scope's colour marks "no colour given".
    const VectorValue& color = parsed->PassAt(2, 0).renderState.color;
    EXPECT_EQ(color.x.value, 0.0f);
    EXPECT_EQ(color.w.value, 1.1f);
    EXPECT_EQ(color.name, -1);
}

TEST_F(ShaderParserTest, StateCommandsStoreTheirValues)
{
    typedef ParserRenderState R;
    struct Case
    {
        std::string body;
        // Receives the case's source text as its second argument, so a failed check names the
        // command that caused it.
        std::function<void(const ParserRenderState&, const std::string&)> check;
    };
    const Case cases[] = {
        {"Blend SrcAlpha OneMinusSrcAlpha", [](const R& rs, const std::string& w) {
             // With no comma the pair serves both colour and alpha, so 5 and 10 appear twice.
             ExpectValue(rs.blendSrc, {5, -1}, w); ExpectValue(rs.blendDst, {10, -1}, w);
             ExpectValue(rs.blendSrcAlpha, {5, -1}, w); ExpectValue(rs.blendDstAlpha, {10, -1}, w);
         }},
        {"Blend SrcAlpha One Blend Off", [](const R& rs, const std::string& w) {
             // The later command wins, and Off is stored as the pair 1 and 0, the same as One
             // Zero.
             ExpectValue(rs.blendSrc, {1, -1}, w); ExpectValue(rs.blendDst, {0, -1}, w);
             ExpectValue(rs.blendSrcAlpha, {1, -1}, w); ExpectValue(rs.blendDstAlpha, {0, -1}, w);
         }},
        {"Blend One Zero, [_SrcA] DstColor BlendOp Max", [](const R& rs, const std::string& w) {
             // The pair after the comma goes to alpha alone, and each factor can be a literal or a
             // property. BlendOp has one operand here and sets both the colour and the alpha
             // operation.
             ExpectValue(rs.blendSrc, {1, -1}, w); ExpectValue(rs.blendDst, {0, -1}, w);
             ExpectValue(rs.blendSrcAlpha, {0, Name("_SrcA")}, w); ExpectValue(rs.blendDstAlpha, {2, -1}, w);
             ExpectValue(rs.blendOp, {4, -1}, w); ExpectValue(rs.blendOpAlpha, {4, -1}, w);
         }},
        {"ZTest On", [](const R& rs, const std::string& w) { ExpectValue(rs.zTest, {4, -1}, w); }},
        {"ZTest [_ZTest]", [](const R& rs, const std::string& w) { ExpectValue(rs.zTest, {0, Name("_ZTest")}, w); }},
        {"AlphaTest Greater [_Cutoff]", [](const R& rs, const std::string& w) {
             EXPECT_EQ(rs.alphaTestFunction, 5) << w; ExpectValue(rs.alphaTestReference, {0, Name("_Cutoff")}, w);
         }},
        {"AlphaTest [_Func] 0.5", [](const R& rs, const std::string& w) {
             // The function is a plain number with no name beside it, so a property reference
             // leaves 0 there, while the reference value keeps its literal.
             EXPECT_EQ(rs.alphaTestFunction, 0) << w; ExpectValue(rs.alphaTestReference, {0.5f, -1}, w);
         }},
        {"ColorMask RGB ZWrite Off Offset -1, [_Units] Lighting On", [](const R& rs, const std::string& w) {
             // RGB gives 14 where the root default for the full mask is 15, so alpha is the bit
             // worth 1.
             ExpectValue(rs.colorMask, {14, -1}, w); ExpectValue(rs.zWrite, {0, -1}, w);
             ExpectValue(rs.offsetFactor, {-1, -1}, w); ExpectValue(rs.offsetUnits, {0, Name("_Units")}, w);
             EXPECT_TRUE(rs.lighting) << w;
         }},
        {"Fog { Mode Global } Fog { Density 0.25 Color (1, 0.5, 0) }", [](const R& rs, const std::string& w) {
             // Two Fog blocks add up: the second sets density and colour and leaves the mode at
             // -1. A colour of three numbers gets w = 1, and a literal colour replaces the default
             // property name with -1.
             EXPECT_EQ(rs.fogMode, -1) << w; ExpectValue(rs.fogDensity, {0.25f, -1}, w);
             ExpectValue(rs.fogColor.y, {0.5f, -1}, w); ExpectValue(rs.fogColor.w, {1, -1}, w);
             EXPECT_EQ(rs.fogColor.name, -1) << w;
         }},
        {"Fog { Mode Exp2 } ", [](const R& rs, const std::string& w) {
             // Setting only the mode leaves the other fog values tied to their built-in
             // properties.
             EXPECT_EQ(rs.fogMode, 3) << w; ExpectValue(rs.fogStart, {0, Name("olvex_FogStart")}, w);
         }},
        {"Stencil { Ref [_Ref] Comp Equal Pass Replace ZFailBack IncrWrap }", [](const R& rs, const std::string& w) {
             // Plain Comp and Pass write the unsuffixed slots, and ZFailBack writes the back slot.
             // The front comparison was not given, so it stays at 8, and the read mask stays at
             // 255.
             ExpectValue(rs.stencil[R::kStencilRef], {0, Name("_Ref")}, w);
             ExpectValue(rs.stencil[R::kStencilComp], {3, -1}, w);
             ExpectValue(rs.stencil[R::kStencilPass], {2, -1}, w);
             ExpectValue(rs.stencil[R::kStencilBack + R::kStencilZFail], {6, -1}, w);
             ExpectValue(rs.stencil[R::kStencilFront + R::kStencilComp], {8, -1}, w);
             ExpectValue(rs.stencil[R::kStencilReadMask], {255, -1}, w);
         }},
        {"Material { Diffuse [_Color] Shininess 0.7 } ColorMaterial AmbientAndDiffuse", [](const R& rs, const std::string& w) {
             // A property reference for a colour puts the name on the whole vector. Ambient is not
             // given in the block and still has w = 1.
             EXPECT_EQ(rs.diffuse.name, Name("_Color")) << w; ExpectValue(rs.shininess, {0.7f, -1}, w);
             ExpectValue(rs.ambient.w, {1, -1}, w); EXPECT_EQ(rs.colorMaterial, 2) << w;
         }},
        {"BindChannels { Bind \"Normal\", normal Bind \"texcoord1\", texcoord0 }", [](const R& rs, const std::string& w) {
             // source is indexed by target: normal is target 2 fed by source 1, and texcoord0 is
             // target 4 fed by source 4. That sets target bits 2 and 4 but source bits 1 and 4.
             // "Normal" also matches in spite of its capital.
             EXPECT_EQ(rs.channels.source[2], 1) << w; EXPECT_EQ(rs.channels.source[4], 4) << w;
             EXPECT_EQ(rs.channels.targetMask, (1u << 2) | (1u << 4)) << w;
             EXPECT_EQ(rs.channels.sourceMask, (1u << 1) | (1u << 4)) << w;
         }},
    };
    for (const Case& c : cases)
    {
        auto parsed = ParseText(InPass(c.body));
        // Stops at a failed parse, since the pass read on the next line may not exist then.
        ASSERT_EQ(parsed->result, 0) << c.body << ": " << parsed->Messages();
        c.check(parsed->PassAt(0, 0).renderState, c.body);
    }
}

TEST_F(ShaderParserTest, TagsNamesAndOtherPassKinds)
{
    auto parsed = ParseText(
        "Shader \"s\" { SubShader { Tags { \"Queue\" = \"Geometry\" \"Queue\" = \"Transparent\" } LOD 200\n"
        "  Pass { Name \"base\" Tags { Queue = Late LightMode = Vertex } }\n"
        "  UsePass \"Other/base\"\n"
        "  GrabPass { \"_Grab\" Name \"grab\" } } Fallback \"Diffuse\", 2 Dependency \"a\" = \"b\" CustomEditor \"Ed\" }");
    ASSERT_EQ(parsed->result, 0) << parsed->Messages();
    const ParserSubShader& sub = *parsed->shader.subShaders[0];
    // Tag names ignore case, so this gives the index that the parser used for "Queue".
    const ShaderTagID queue = ShaderTagMap::Intern("QUEUE");
    EXPECT_EQ(sub.lod, 200);
    // The second "Queue" in the same block replaces the first.
    EXPECT_STREQ(ShaderTagMap::NameOf(sub.tags.at(queue)), "Transparent");
    const ParserPass& pass = parsed->PassAt(0, 0);
    // Pass names are stored in upper case, and so is the GrabPass name below. The UsePass target
    // and the grab texture name keep their spelling.
    EXPECT_EQ(pass.name, "BASE");
    // The pass asks for Queue = Late, but the value from the enclosing SubShader wins.
    EXPECT_STREQ(ShaderTagMap::NameOf(pass.tags.at(queue)), "Transparent");
    // Tag 0 is the built-in LightMode.
    EXPECT_STREQ(ShaderTagMap::NameOf(pass.tags.at(0)), "Vertex");
    ASSERT_EQ(sub.passes[1]->kind, kParserPassUse);
    EXPECT_EQ(static_cast<const ParserUsePass&>(*sub.passes[1]).passName, "Other/base");
    ASSERT_EQ(sub.passes[2]->kind, kParserPassGrab);
    EXPECT_EQ(static_cast<const ParserGrabPass&>(*sub.passes[2]).name, "GRAB");
    EXPECT_EQ(static_cast<const ParserGrabPass&>(*sub.passes[2]).textureName, "_Grab");
    EXPECT_EQ(parsed->shader.fallback, "Diffuse");
    // The number after the Fallback name is accepted and does not become part of the name.
    EXPECT_EQ(parsed->shader.dependencies.at(0).shaderName, "b");
    EXPECT_EQ(parsed->shader.customEditor, "Ed");
}

TEST_F(ShaderParserTest, PropertiesTakeTheirKindsAndFlags)
{
    auto parsed = ParseText(
        "Shader \"s\" { Properties {\n"
        "  [HDR] [srgb] [MyDrawer] _Tint (\"Tint\", Color) = (1, 0.5, 0.25, 1)\n"
        "  _V (\"V\", Float) = (1, 2, 3)\n"
        "  _I (\"I\", Int) = 2\n"
        "  _R (\"R\", Range(0, 5)) = 1.5\n"
        "  _Cube (\"Cube\", Cube) = \"\" { TexGen CubeReflect }\n"
        "  _Main (\"Main\", 2D) = \"white\" { 3D }\n"
        "} SubShader { Pass { } } }");
    ASSERT_EQ(parsed->result, 0) << parsed->Messages();
    // TexGen is still accepted: it costs a warning, not an error, and the parse returns 0.
    EXPECT_EQ(parsed->Messages(), "W:Fixed function TexGen used; it doesn't do anything now;");
    const ParserPropertyList& p = parsed->shader.properties;
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].kind, kParserPropertyColor);
    // [HDR] and [srgb] turn into flag bits and leave the attribute list; an attribute the parser
    // does not know, like [MyDrawer], stays there as text.
    EXPECT_EQ(p[0].flags, uint32_t(kPropertyHDR | kPropertyGamma));
    EXPECT_EQ(p[0].attributes, std::vector<std::string>{"MyDrawer"});
    // Declared Float, but a default in brackets makes it a vector. Its missing fourth component is
    // filled with 1.
    EXPECT_EQ(p[1].kind, kParserPropertyVector);
    EXPECT_EQ(p[1].defaultValue[3], 1.0f);
    // Int has no kind of its own and is stored as a float.
    EXPECT_EQ(p[2].kind, kParserPropertyFloat);
    EXPECT_EQ(p[2].defaultValue[0], 2.0f);
    EXPECT_EQ(p[3].kind, kParserPropertyRange);
    EXPECT_EQ(p[3].defaultValue[0], 1.5f);
    // For a Range the default sits in slot 0 and the upper limit in slot 2.
    EXPECT_EQ(p[3].defaultValue[2], 5.0f);
    EXPECT_EQ(p[4].kind, kParserPropertyTexture);
    EXPECT_EQ(p[4].textureDimension, 4);
    // The dimension comes from the declared type, 2D; the 3D inside the braces does not change it.
    EXPECT_EQ(p[5].textureDimension, 2);
    EXPECT_EQ(p[5].defaultTexture, "white");
}

TEST_F(ShaderParserTest, SetTextureCombiners)
{
    struct Case
    {
        const char* block;
        uint32_t color, alpha;
        const char* messages;
    };
    // Without a comma the alpha combiner equals the colour one, and without a block both take the
    // defaults. Removed operators still parse and store a replacement: "* ... -" gives the same
    // value as "* ... +", and dot3 the same as "+-", each with a warning. In the last row both
    // warnings come from one line, so they are sorted by text and the matrix warning precedes the
    // combiner warning, although the combiner is written first.
    const Case cases[] = {
        {"{ combine texture * primary double }", 0x2010103, 0x2010103, ""},
        {"{ combine texture * primary double, previous }", 0x2010103, 0x1040004, ""},
        {"", kDefaultColorCombiner, kDefaultAlphaCombiner, ""},
        {"{ combine texture lerp(previous alpha) one - primary quad }", 0x4018403 + 0x8, 0x4018403 + 0x8, ""},
        {"{ combine previous * texture + constant }", 0x100A102, 0x100A102, ""},
        {"{ combine previous * texture - constant }", 0x100A102, 0x100A102,
         "W:Support for SetTexture combiner *- has been removed;"},
        {"{ combine texture dot3 primary }", 0x1010203, 0x1010203,
         "W:Support for SetTexture combiner dot3 has been removed;"},
        {"{ combine texture +- primary Matrix [_M] }", 0x1010203, 0x1010203,
         "W:Fixed function texture matrix '_M' used; they don't do anything now;"
         "W:Support for SetTexture combiner +- has been removed;"},
    };
    for (const Case& c : cases)
    {
        auto parsed = ParseText(InPass(std::string("SetTexture [_MainTex] ") + c.block));
        ASSERT_EQ(parsed->result, 0) << c.block << parsed->Messages();
        const ParserTexEnv& env = parsed->PassAt(0, 0).texEnvs.at(0);
        EXPECT_EQ(env.textureName, Name("_MainTex"));
        EXPECT_EQ(env.colorCombiner, c.color) << c.block;
        EXPECT_EQ(env.alphaCombiner, c.alpha) << c.block;
        EXPECT_EQ(parsed->Messages(), c.messages) << c.block;
    }
}

TEST_F(ShaderParserTest, ProgramsPerKindAndPlatform)
{
    ShaderParseSettings gles3;
    gles3.rendererKind = kParserRendererGLES3;
    // The words are matched against the SubProgram's platform text, trailing blank included, so
    // "gles gles3 " is kept and "gles " is left out.
    gles3.platformWords = {"gles3 "};
    auto parsed = ParseText(
        "Shader \"s\" { SubShader { Program \"vp\" { SubProgram { \"dropped\" } } Pass {\n"
        "  Program \"vp\" { SubProgram \"gles3 \" { \"first\" } }\n"
        "  Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" ATTR0 \"other\" }\n"
        "                 SubProgram \"gles gles3 \" { Keywords { \"SPOT\" \"MY_KEY\" } \"second\"\n"
        "                   Bind \"normal\" normal Vector 0 [_A] ConstBuffer \"cb\" 64 Matrix 16 [_M] 3\n"
        "                   SetTexture 2 [_Tex] 2D 5 SetTexture [_T2] Cube SetBuffer 1 [_B] BindCB \"cb\" 0 } }\n"
        "  Program \"xx\" { }\n"
        "} } }",
        gles3);
    // Errors in a Program block are reported but do not end the parse: the result is still 0 and
    // the tree can be inspected.
    ASSERT_EQ(parsed->result, 0) << parsed->Messages();
    EXPECT_EQ(parsed->Messages(),
              "E:Shader program of type 'vp' already exists;E:Shader program had errors;");
    const ParserPass& pass = parsed->PassAt(0, 0);
    ASSERT_TRUE(pass.programs[kProgramVertex]);
    EXPECT_FALSE(pass.programs[kProgramFragment]);
    // Of the "vp" programs in the text only the last one remains, and of its two subprograms only
    // the one for gles3, so "second" is the single entry.
    ASSERT_EQ(pass.programs[kProgramVertex]->size(), 1u);
    const ParserSubProgram& sub = *pass.programs[kProgramVertex]->at(0);
    EXPECT_EQ(sub.programText, "second");
    EXPECT_TRUE(sub.keywords.IsEnabled(0));
    // SPOT is built in at index 0; MY_KEY is created by the parse and makes the second bit.
    EXPECT_EQ(ShaderKeywordSet::Count(sub.keywords), 2);
    EXPECT_EQ(sub.channels.source[2], 1);
    ASSERT_EQ(sub.values.size(), 1u);
    // A Vector counts four components.
    EXPECT_EQ(sub.values[0].count, 4);
    ASSERT_EQ(sub.constantBuffers.size(), 1u);
    // Order in the text matters: the Matrix follows ConstBuffer and so belongs to that buffer,
    // while the Vector before it went to the subprogram's own list. The subprogram's matrix list
    // therefore stays empty.
    EXPECT_EQ(sub.constantBuffers[0].matrices.at(0).rows, 3);
    EXPECT_TRUE(sub.matrices.empty());
    ASSERT_EQ(sub.textures.size(), 2u);
    // The number after the dimension is the sampler. The second SetTexture names neither index nor
    // sampler, and its index comes out as 1.
    EXPECT_EQ(sub.textures[0].sampler, 5);
    EXPECT_EQ(sub.textures[1].index, 1);
    EXPECT_EQ(sub.textures[1].dimension, 4);
    EXPECT_EQ(sub.buffers.at(0).name, "_B");
    EXPECT_EQ(sub.constantBufferBindings.at(0).name, "cb");
}

TEST_F(ShaderParserTest, FailedParsesReportAndReturnTheirCode)
{
    struct Case
    {
        std::string text;
        int result;
        std::string messages;
    };
    // Each open Category takes room on the parser's stack. The two texts pin the limit from both
    // sides: 1990 levels still parse, and 2000 run out and return 2 instead of the syntax error
    // code 1.
    std::string deep = "Shader \"d\" { ";
    for (int i = 0; i < 2000; ++i)
        deep += "Category { ";
    std::string shallow = "Shader \"d\" { ";
    for (int i = 0; i < 1990; ++i)
        shallow += "Category { ";
    shallow += "SubShader { Pass { } } " + std::string(1990 * 2, ' ');
    for (size_t i = 0; i < 1990; ++i)
        shallow += "}";
    // The loop closed the 1990 categories; this brace closes the Shader block itself.
    shallow += "}";
    // The syntax errors cover a brace too many, a SubShader without a pass, a state command after
    // SetTexture, and text that ends inside a program or a property list. The unclosed comment
    // raises two errors, its own and the syntax error that follows from the early end.
    const Case cases[] = {
        {"Shader \"s\" { SubShader { Pass { } } } }", 1, "E:Parse error: syntax error;"},
        {"Shader \"s\" { SubShader { } }", 1, "E:Parse error: syntax error;"},
        {"Shader \"s\" { SubShader { Pass { SetTexture [_A] Cull Off } } }", 1, "E:Parse error: syntax error;"},
        {"Shader \"s\" { SubShader { Pass { Program \"vp\" { SubProgram { \"x\" } } ", 1, "E:Parse error: syntax error;"},
        {"Shader \"s\" { Properties { _A (\"a\", Float) = 1 ", 1, "E:Parse error: syntax error;"},
        {"Shader \"s\" { /* open", 1, "E:Parse error: Block comment not closed (EOF in comment);E:Parse error: syntax error;"},
        {deep, 2, "E:Parse error: memory exhausted;"},
        {shallow, 0, ""},
    };
    for (const Case& c : cases)
    {
        auto parsed = ParseText(c.text);
        // Only the first 80 characters are printed, as the deep texts run to thousands.
        EXPECT_EQ(parsed->result, c.result) << c.text.substr(0, 80);
        EXPECT_EQ(parsed->Messages(), c.messages) << c.text.substr(0, 80);
    }
}

// Every prefix of a shader that uses every kind of block stops somewhere inside a list, a value
// or a pass; each must fail cleanly and (LeakSanitizer is on for these tests) free what it built.
TEST_F(ShaderParserTest, EveryTruncatedTextFailsAndFreesWhatItBuilt)
{
    const std::string text =
        "Shader \"Full\" { Properties { [HDR] _C (\"c\", Color) = (1,1,1,1) _T (\"t\", 2D) = \"white\" { TexGen EyeLinear } }\n"
        "Category { Tags { A = B } Fog { Mode Linear }\n"
        "SubShader { Cull Front Program \"fp\" { SubProgram { \"x\" } }\n"
        "  Pass { Name \"p\" Stencil { Ref 1 } Material { Diffuse (1,1,1) } BindChannels { Bind \"vertex\", vertex }\n"
        "    Program \"vp\" { SubProgram \"gles3 \" { Keywords { \"K1\" } Vector 0 [_V] ConstBuffer \"c\" 16 Matrix 0 [_M] \"src\" } }\n"
        "    SetTexture [_T] { combine texture * primary, previous ConstantColor (1,1,1,1) } }\n"
        "  GrabPass { Name \"g\" Tags { X = Y } } UsePass \"A/B\" } }\n"
        "Fallback \"Other\" Dependency \"a\" = \"b\" CustomEditor \"E\" }";
    ShaderParseSettings settings;
    settings.platformWords = {"gles3 "};
    // The whole text has to parse first; this shows that the failures below come from the cut and
    // not from the text.
    ASSERT_EQ(ParseText(text, settings)->result, 0);
    // Runs from the empty text to the one that lacks only its last brace. The full length is left
    // out because it succeeds.
    for (size_t length = 0; length < text.size(); ++length)
    {
        // ParseText also checks the scope stack for each prefix, and the tree from one cut is
        // freed before the next is parsed.
        auto parsed = ParseText(text.substr(0, length), settings);
        // A cut must give 1, the syntax error code, and never 0 for a tree that was only partly
        // read.
        ASSERT_EQ(parsed->result, 1) << length;
        ASSERT_TRUE(parsed->errors.HasErrors()) << length;
    }
}
