// The shaders the client ships: every text parses and converts for both OpenGL ES levels without
// a message, every GLSL stage passes the reference ES compiler, the clear shader's passes follow
// the clear flags, the UI variants declare what the toolkit writes, and mainData's script mapper
// finds every name the toolkit looks up. Then the files the data writer makes, read back through
// the persistent manager: the built-in table finds the engine's shaders at their local
// identifiers, the built-in materials by name over their shaders, and mainData's script mapper
// finds the UI shaders in its own file and the blit copy and sprite shaders in the default
// resource file.

#include "Tools/DataWriter/ShaderAssets.h"
#include "Tools/DataWriter/MetalPrograms.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/ShaderConversion.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Rendering/Shaders/ShippedShaderCapture.h"
#include "Tests/Runtime/Persistence/PersistentManagerTestSupport.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <unistd.h>

using namespace Tintlore;

namespace
{
// This is a reference, not a copy, so clearing it empties the list CapturedProgramTexts() hands
// out. The tests clear it before a conversion, and what it holds afterwards belongs to that one
// shader.
std::vector<std::string>& g_ProgramTexts = CapturedProgramTexts();
// The deferred paths' shaders too, and the felt's lit shader (table D's scene carries it).
std::vector<const ShippedShader*> AllShipped()
{
    // Only pointers are gathered. The loop below takes each element by reference, because the
    // address of a loop copy would dangle once the loop moved on.
    std::vector<const ShippedShader*> all = BuiltinAndToolkitShaders();
    for (const ShippedShader& shader : DeferredPathShaders())
        all.push_back(&shader);
    all.push_back(&LitDiffuseShader());
    all.push_back(&LitFeltShader());
    return all;
}

// Passes per subshader: the clear shader's eight, the felt's four (base, additive, vertex-lit,
// meta), the deferred lighting shaders' two; the lit diffuse shader's eight, less its deferred
// shading pass on a device without deferred shading.
int ExpectedPassCount(const std::string& name, bool deferredShading)
{
    // The answer is per subshader, not per shader: the shadow collection has two subshaders of one
    // pass each and takes the default of 1 at the end.
    if (name == "Hidden/InternalClear")
        return 8;
    if (name == kLitFeltShaderName)
        return 4;
    if (name == kLitDiffuseShaderName)
        return deferredShading ? 8 : 7;
    // Hidden/Internal-CombineDepthNormals is excluded by name because it is a single-pass shader.
    // It falls through to the final return, while the other deferred path shaders answer 2.
    for (const ShippedShader& shader : DeferredPathShaders())
        if (shader.declaredName == name && name != "Hidden/Internal-CombineDepthNormals")
            return 2;
    return 1;
}

// An empty set gives an empty string, so comparing the result with "" asserts that there are no
// warnings as well as no errors.
std::string Describe(const ShaderErrorSet& errors)
{
    std::string text;
    for (const ShaderErrorEntry& entry : errors)
        text += (entry.isWarning ? "warning: " : "error: ") + entry.text + " (line " + std::to_string(entry.line) + ")\n";
    return text;
}

using Converted = ShippedConversion;

// Holds one recording device per OpenGL ES level and converts shipped texts against either. The
// current device and the graphics capabilities are global, so a Convert call leaves them set for
// its kind until the next call changes them.
class ShippedShaderTest : public ShippedShaderConversionTest
{
protected:
    // Converts for a device of the kind, as a shader loaded from a file.
    std::unique_ptr<Converted> Convert(const ShippedShader& shipped, int rendererKind)
    {
        // The device and the capabilities are put in place before parsing, since the conversion is
        // meant to see the level under test. Parse errors come back through the error set and
        // console output through the log capture; both end up in the result, so a caller can check
        // each on its own.
        auto result = std::make_unique<Converted>();
        RecordingGfxDevice& device = rendererKind == kGfxRendererOpenGLES20 ? m_ES2 : m_ES3;
        SetCurrentGfxDevice(&device);
        // The level is 1 for ES 2.0 and 2 for ES 3, the same value ShippedShaderFiles sets for its
        // ES 3 device.
        GetGraphicsCaps().gles.apiLevel = rendererKind == kGfxRendererOpenGLES20 ? 1 : 2;
        // As the device's survey answers: deferred shading never on ES 2.0.
        GetGraphicsCaps().hasDeferredShading = rendererKind != kGfxRendererOpenGLES20;
        ShaderErrorSet errors;
        // The capture has to exist before the conversion starts, and its text is copied into the
        // result before it goes out of scope.
        LogCapture log;
        result->shader = ParseAndConvertShader(shipped.text.data(), shipped.text.size(), &result->parsed, errors,
                                               rendererKind, true);
        result->console = log.All();
        result->messages = Describe(errors);
        // The name comes from global state rather than from the returned shader, so it is read
        // straight after the conversion, before another one can replace it.
        result->declaredName = CurrentShaderName();
        return result;
    }

    RecordingGfxDevice m_ES2{kGfxRendererOpenGLES20, true};
    RecordingGfxDevice m_ES3{kGfxRendererOpenGLES3x, true};
};

// Runs the reference compiler on one stage source; answers its output, empty when it accepts.
std::string ValidateStage(const std::string& source, const char* suffix)
{
    // mkstemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/olvex_stage_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "no temporary file";
    // Only the unique name is needed. The source is written through a stream opened by name, so
    // the descriptor is given back at once.
    close(fd);
    const std::string file = std::string(path) + suffix;
    // glslangValidator tells the stage from the file extension, which mkstemp's template does not
    // carry, so the file is renamed to end in .vert or .frag.
    std::rename(path, file.c_str());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler opens it.
    std::ofstream(file) << source;
    // Standard error is folded into standard output because popen reads only the latter.
    const std::string command = "/usr/bin/glslangValidator " + file + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "glslangValidator did not start";
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    // pclose waits for the process and gives its exit status. The output is read to its end first,
    // so the compiler cannot block on a full pipe.
    const int status = pclose(pipe);
    std::remove(file.c_str());
    // The exit status decides, not the output: whatever an accepted compile prints is dropped, so
    // callers can compare the answer with "".
    return status == 0 ? std::string() : output;
}
} // namespace

TEST_F(ShippedShaderTest, EveryTextConvertsForBothOpenGLESLevelsWithoutAMessage)
{
    ASSERT_EQ(BuiltinShaders().size(), 15u);
    // Each base name ships as the plain shader, one variant per clip region count, a soft clip
    // variant and a mask clip variant. With a maximum of four regions, for example, that is 2 + 4
    // + 1 = 7 texts per base name.
    ASSERT_EQ(UIShaders().size(), std::size(kUIShaderBaseNames) * (2 + kUIMaxClipRegions + 1));
    for (int kind : {kGfxRendererOpenGLES3x, kGfxRendererOpenGLES20})
        for (const ShippedShader* shipped : AllShipped())
        {
            SCOPED_TRACE(shipped->declaredName + " on kind " + std::to_string(kind));
            // Without this the count of combined programs below would include the texts of the
            // shaders converted before.
            g_ProgramTexts.clear();
            std::unique_ptr<Converted> converted = Convert(*shipped, kind);
            // A null shader ends the whole test here, since everything below dereferences it. The
            // parser's messages and the console text are printed as the explanation.
            ASSERT_NE(converted->shader, nullptr) << converted->messages << converted->console;
            EXPECT_EQ(converted->messages, "");
            EXPECT_EQ(converted->console.find("Unsupported"), std::string::npos) << converted->console;
            EXPECT_EQ(converted->console, "");
            EXPECT_EQ(converted->declaredName, shipped->declaredName);
            // Every subshader and pass kept (the shadow collection has a hard and a soft
            // subshader), each pass with the combined program in its vertex stage.
            const bool twoFilters = shipped->declaredName == "Hidden/Internal-PrePassCollectShadows";
            // An exact count also catches a subshader that was dropped as unsupported, which would
            // otherwise leave a shader that still loads.
            ASSERT_EQ(converted->shader->subShaders.size(), twoFilters ? 2u : 1u);
            size_t passes = 0, variants = 0;
            for (const SubShader* sub : converted->shader->subShaders)
            {
                ASSERT_EQ(sub->PassCount(),
                          ExpectedPassCount(shipped->declaredName, kind != kGfxRendererOpenGLES20));
                // Passes and variants are summed over all subshaders, because the captured texts
                // are not separated by subshader either.
                passes += size_t(sub->PassCount());
                for (const Pass* pass : sub->passes)
                {
                    EXPECT_TRUE(pass->IsSupported());
                    Program* vertex = pass->state.programs[kProgramVertex];
                    // A pass without a vertex program adds no variants. The total is the upper
                    // bound for the number of combined texts checked below.
                    variants += vertex != nullptr ? vertex->SubProgramCount() : 0;
                    // A variant is built when first selected: select each pass's default one.
                    ShaderKeywordSet resolved;
                    // Selecting with an empty keyword set is what makes the program text reach the
                    // capture list, so skipping this step would leave nothing to count below.
                    int status = -1;
                    if (vertex != nullptr)
                        EXPECT_NE(vertex->FindSubProgram(ShaderKeywordSet(), resolved, status), nullptr);
                }
            }
            // Each pass's vertex stage holds the combined program, one per keyword variant.
            size_t combined = 0;
            // A text counts only if it holds both stage blocks; a program with just one of them is
            // not a combined one.
            for (const std::string& text : g_ProgramTexts)
                combined += text.find("#ifdef VERTEX") != std::string::npos && text.find("#ifdef FRAGMENT") != std::string::npos;
            // The lower bound is one text per pass, as each pass had its default variant selected.
            // The shadow collection, with two subshaders of one pass, needs at least 2. The upper
            // bound is the number of variants, since a variant's text should be built at most
            // once.
            EXPECT_GE(combined, passes);
            EXPECT_LE(combined, variants);
        }
}

// A variant is picked by the keywords it lists, but its text only sees the ones it defines: a
// variant that tests a keyword it lists without defining it compiles the other branch.
TEST_F(ShippedShaderTest, EveryVariantDefinesTheKeywordsItListsAndTests)
{
    // Group 1 is the keyword list between the braces and group 2 the quoted program body. The
    // alternation steps over a backslash together with the character after it, so an escaped quote
    // does not end the body early. The raw string uses its own delimiter because the pattern
    // contains a closing parenthesis followed by a quote.
    const std::regex variant(R"re(SubProgram "[^"]*" \{ Keywords \{([^}]*)\} "((?:[^"\\]|\\.)*)")re");
    const std::regex keyword(R"re("(\w+)")re");
    size_t tested = 0;
    // This searches the shipped text itself, not the parsed tree, so it needs no device or
    // conversion. The default-constructed iterator marks the end for this loop and for the keyword
    // loop inside it.
    for (const ShippedShader* shipped : AllShipped())
        for (std::sregex_iterator v(shipped->text.begin(), shipped->text.end(), variant), end; v != end; ++v)
        {
            // Both groups are copied into named strings because the keyword iterator keeps
            // iterators into the string it walks, and a temporary would be gone by the first step.
            const std::string listed = (*v)[1].str(), body = (*v)[2].str();
            for (std::sregex_iterator k(listed.begin(), listed.end(), keyword); k != end; ++k)
            {
                const std::string name = (*k)[1].str();
                // A keyword that is listed but not tested cannot change which branch compiles, so
                // it needs no definition and is not counted.
                if (body.find("#ifdef " + name) == std::string::npos && body.find("defined(" + name + ")") == std::string::npos)
                    continue;
                ++tested;
                // The newline is part of the search so that a longer name does not count: "#define
                // SPOT_SOFT" would otherwise satisfy a variant that tests SPOT.
                EXPECT_NE(body.find("#define " + name + "\n"), std::string::npos) << shipped->declaredName << ": " << name;
            }
        }
    // If the patterns stopped matching the format of the texts, the loops would pass without
    // checking anything; this count makes that a failure.
    EXPECT_GT(tested, 0u) << "the deferred shaders test their light kinds";
}

TEST_F(ShippedShaderTest, EveryGlslStagePassesTheReferenceCompiler)
{
    for (const ShippedShader* shipped : AllShipped())
    {
        SCOPED_TRACE(shipped->declaredName);
        g_ProgramTexts.clear();
        std::unique_ptr<Converted> converted = Convert(*shipped, kGfxRendererOpenGLES3x);
        ASSERT_NE(converted->shader, nullptr);
        // Every keyword variant's text, built or not.
        ASSERT_NE(converted->parsed, nullptr);
        std::vector<std::string> texts;
        // The parsed tree is walked instead of the capture list, which only receives the variants
        // that were selected. The first line of each text is cut off. If a text had no newline,
        // find would give npos, npos + 1 wraps to 0, and the text would be kept whole.
        for (const auto& sub : converted->parsed->subShaders)
            for (const auto& base : sub->passes)
                if (base->kind == kParserPassNormal)
                    if (const auto& vertex = static_cast<const ParserPass&>(*base).programs[kProgramVertex])
                        for (const auto& variant : *vertex)
                            texts.push_back(variant->programText.substr(variant->programText.find('\n') + 1));
        int validated = 0;
        for (const std::string& text : texts)
        {
            // Split as the device splits: the shared text before each stage's block.
            std::string shared, rest;
            // The two calls are chained: the first leaves the text without the vertex block in
            // rest, and the second takes the fragment block out of that, leaving in shared what
            // both stages have in common.
            const std::string vertex = ExtractDefineBlock("VERTEX", text, &rest);
            const std::string fragment = ExtractDefineBlock("FRAGMENT", rest, &shared);
            // An empty block would make the compiler judge the shared text alone, so the test
            // stops before that.
            ASSERT_FALSE(vertex.empty());
            ASSERT_FALSE(fragment.empty());
            // A default float precision (the lit shader's deferred passes take highp).
            EXPECT_TRUE(fragment.find("precision mediump float;") != std::string::npos ||
                        fragment.find("precision highp float;") != std::string::npos);
            // The shared text is searched too, since it is compiled into the vertex stage. The
            // substring also matches longer names such as texture2DLod.
            EXPECT_EQ((shared + vertex).find("texture2D"), std::string::npos) << "no vertex-stage texture reads";
            // The full source is attached to a failure, because the compiler's line numbers refer
            // to this joined text and not to the shipped one.
            EXPECT_EQ(ValidateStage(shared + vertex, ".vert"), "") << shared + vertex;
            EXPECT_EQ(ValidateStage(shared + fragment, ".frag"), "") << shared + fragment;
            ++validated;
        }
        // A shader whose passes gave no texts would skip the loop above and pass unnoticed.
        EXPECT_GE(validated, 1);
    }
}

TEST_F(ShippedShaderTest, ReferenceCompilerRefusesAFragmentStageWithoutPrecision)
{
    // The check above must be able to fail: the mistake the shipped texts guard against.
    EXPECT_NE(ValidateStage("uniform vec4 _Color;\nvoid main() { gl_FragData[0] = _Color; }\n", ".frag"), "");
    // The same source with a precision line added must be accepted. This shows that the refusal
    // above is about precision, and not about a compiler that fails to start, which also gives a
    // non-empty answer.
    EXPECT_EQ(ValidateStage("precision mediump float;\nuniform vec4 _Color;\nvoid main() { gl_FragData[0] = _Color; }\n",
                            ".frag"),
              "");
}

TEST_F(ShippedShaderTest, ClearShaderPassesFollowTheClearFlags)
{
    // The clear shader is picked by its local identifier in the default resource file. The pointer
    // stays valid after the loop because the loop variable is a reference.
    const ShippedShader* clear = nullptr;
    for (const ShippedShader& shipped : BuiltinShaders())
        if (shipped.localIdentifier == 68)
            clear = &shipped;
    ASSERT_NE(clear, nullptr);
    std::unique_ptr<Converted> converted = Convert(*clear, kGfxRendererOpenGLES3x);
    ASSERT_NE(converted->shader, nullptr);
    const SubShader& sub = *converted->shader->subShaders[converted->shader->activeSubShader];
    ASSERT_EQ(sub.PassCount(), 8);
    // The converted state keeps its values as floats, so the comparison and stencil operation
    // numbers are written as floats too.
    const float kAlways = 8, kReplace = 2, kKeep = 0;
    // The pass index is the combination of clear flags: 1 for colour, 2 for depth, 4 for stencil.
    // Pass 5, for example, has colour mask 15 (all four channels), depth writes off and the
    // stencil operation replace. The order of the passes in the shader text must therefore not
    // change.
    for (int flags = 0; flags < 8; ++flags)
    {
        SCOPED_TRACE(flags);
        const PassState& state = sub.passes[flags]->state;
        EXPECT_EQ(state.colorMask.value, (flags & 1) ? 15.0f : 0.0f);
        EXPECT_EQ(state.zWrite.value, (flags & 2) ? 1.0f : 0.0f);
        // The depth test always passes in each of the passes, so the depth already in the target
        // cannot keep a pixel from being cleared.
        EXPECT_EQ(state.zTest.value, kAlways);
        EXPECT_EQ(state.cull.value, 0.0f);
        EXPECT_EQ(state.stencilGeneral.pass.value, (flags & 4) ? kReplace : kKeep);
        EXPECT_EQ(state.stencilGeneral.comp.value, kAlways);
        EXPECT_EQ(state.stencilRef.value, 0.0f);
    }
}

TEST_F(ShippedShaderTest, UIVariantsDeclareTheVectorsTheToolkitWrites)
{
    // Properties per variant name: clip vectors must be vectors, never colours (a colour would be
    // converted to linear space on its way to the shader).
    std::map<std::string, std::set<std::string>> expected;
    for (const char* base : kUIShaderBaseNames)
    {
        const std::string name = base;
        // The plain shader is listed with an empty set, so a stray vector property in it fails the
        // comparison below.
        expected[name] = {};
        for (int regions = 1; regions <= kUIMaxClipRegions; ++regions)
        {
            // Each region adds a rectangle and an edge vector, counted from 0. The variant for 2
            // regions therefore expects four names: rectangles 0 and 1 and edges 0 and 1.
            std::set<std::string>& vectors = expected[kUIHiddenPrefix + name + kUIClipSeparator + std::to_string(regions)];
            for (int i = 0; i < regions; ++i)
                vectors.insert({kUIClipRectNames[i], kUIClipEdgeNames[i]});
        }
        // The soft clip variant carries no hidden prefix, unlike the region and mask variants, and
        // needs only the sharpness vector.
        expected[name + kUISoftClipSuffix] = {kUIClipSharpnessName};
        expected[kUIHiddenPrefix + name + kUIMaskClipSuffix] = {kUIClipRectNames[0]};
    }
    // Together with the count check in the loop, this ties the shipped list to the expected names;
    // a shipped variant with an unexpected name fails there.
    ASSERT_EQ(expected.size(), UIShaders().size());
    for (const ShippedShader& shipped : UIShaders())
    {
        SCOPED_TRACE(shipped.declaredName);
        ASSERT_EQ(expected.count(shipped.declaredName), 1u);
        std::unique_ptr<Converted> converted = Convert(shipped, kGfxRendererOpenGLES3x);
        ASSERT_NE(converted->parsed, nullptr);
        std::set<std::string> vectors;
        bool mainTexture = false, mask = false;
        for (const ParserProperty& property : converted->parsed->properties)
        {
            EXPECT_NE(property.kind, kParserPropertyColor) << property.name;
            if (property.kind == kParserPropertyVector)
                vectors.insert(property.name);
            mainTexture = mainTexture || (property.name == "_MainTex" && property.kind == kParserPropertyTexture);
            mask = mask || (property.name == kUIClipMaskName && property.kind == kParserPropertyTexture);
        }
        // The sets are compared for equality, so an extra vector fails just as a missing one does.
        EXPECT_EQ(vectors, expected[shipped.declaredName]);
        EXPECT_TRUE(mainTexture);
        // The mask texture must be present exactly when the name has the mask suffix; a mask in
        // another variant fails as well.
        EXPECT_EQ(mask, shipped.declaredName.find(kUIMaskClipSuffix) != std::string::npos);
        EXPECT_EQ(converted->shader->queue, 3000);
    }
}

TEST_F(ShippedShaderTest, MainDataScriptMapperFindsEveryNameTheToolkitLooksUp)
{
    ScriptMapper* mapper = NewEngineObject<ScriptMapper>(0, kMemBaseObject);
    // Preloading is switched off first, so that the check below shows that adding the shaders
    // switched it on.
    mapper->SetPreloadShaders(false);
    ObjectFileBuilder builder(15, false, true);
    std::string error;
    ASSERT_TRUE(AddShippedShadersToMainData(builder, *mapper, &error)) << error;
    EXPECT_TRUE(mapper->GetPreloadShaders()) << "a mapper that does not preload drops its map when read";

    // The map survives its stored form, also under the option that skips maps not preloaded.
    ScriptMapper* copy = NewEngineObject<ScriptMapper>(0, kMemBaseObject);
    // The mapper is written and read back with the same option. The lookups below run on the copy,
    // so they cover what was stored and not what was in memory.
    const dynamic_array<uint8_t> stored = WriteDirect(*mapper, ScriptMapper::kSkipUnpreloadedShaders);
    ReadStreamed<DirectReadSerializer>(stored, *copy, ScriptMapper::kSkipUnpreloadedShaders);

    // Shaders of the default resource file are named through ids standing for its objects.
    const std::set<std::string> external = {"Hidden/BlitCopy", "Hidden/Camera-DepthNormalTexture",
                                            "Hidden/Internal-Flare", "Hidden/Internal-Halo",
                                            "Hidden/Internal-PrePassCollectShadows", kSpriteShaderName,
                                            "Hidden/Internal-CombineDepthNormals", "Hidden/GIDebug/TextureUV",
                                            "Hidden/GIDebug/UV1sAsPositions", "Unlit/Color"};
    // The list begins with the ten names of the default resource file and then takes the names of
    // each UI base.
    std::vector<std::string> lookups(external.begin(), external.end());
    for (const char* base : kUIShaderBaseNames)
    {
        const std::string name = base;
        lookups.push_back(name);
        for (int regions = 1; regions <= kUIMaxClipRegions; ++regions)
            lookups.push_back(kUIHiddenPrefix + name + kUIClipSeparator + std::to_string(regions));
        lookups.push_back(name + kUISoftClipSuffix);
        lookups.push_back(kUIHiddenPrefix + name + kUIMaskClipSuffix);
    }
    // The loop below can only find missing names; comparing the sizes also finds entries nobody
    // asks for.
    EXPECT_EQ(copy->GetShaders().Size(), lookups.size());
    for (const std::string& name : lookups)
    {
        // No default resource file is published in this test, so these names are counted but not
        // resolved. ShippedShaderFiles resolves some of them through the persistent manager.
        if (external.count(name) != 0)
            continue;
        SCOPED_TRACE(name);
        Shader* found = copy->FindShader(name);
        ASSERT_NE(found, nullptr);
        // The text must declare the looked-up name itself, so an entry that points at the wrong
        // shader is noticed.
        EXPECT_NE(found->GetScriptText().find("Shader \"" + name + "\""), std::string::npos);
        EXPECT_EQ(std::string(found->GetNameString().c_str()), name);
    }
    std::vector<uint8_t> image = builder.Build(&error);
    EXPECT_FALSE(image.empty()) << error;
    // This mapper is not handed to the builder through AddOwnedObject, as the one in
    // ShippedShaderFiles is, so the test destroys it along with the copy.
    DestroyObjectNow(copy);
    DestroyObjectNow(mapper);
}

// Writes a default resource file and a mainData file with the data writer, publishes both and lets
// the tests load objects from them through the persistent manager. Shaders parse while they load,
// so the device and the shader language have to stay up for as long as a test runs.
class ShippedShaderFiles : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because Publish and pm() below depend on it.
        PersistentManagerTest::SetUp();
        InitializeShaderLanguage(nullptr);
        FastPropertyName::StaticInitialize();
        // Shaders parse when they wake: for an OpenGL ES 3 device.
        SetCurrentGfxDevice(&m_Device);
        SetGlslProgramBuilder(&CaptureProgramText);
        GetGraphicsCaps().gles.apiLevel = 2;
        std::string error;
        ObjectFileBuilder resources(15, false, true);
        ASSERT_TRUE(AddBuiltinShaders(resources, &error)) << error;
        ASSERT_TRUE(AddBuiltinMaterials(resources, &error)) << error;
        m_Resources = Publish("olvex default resources", resources.Build(&error));
        ASSERT_TRUE(error.empty()) << error;
        // References in mainData name the default resources by their library path, so that path is
        // redirected to the file just published.
        pm().SetPathRemap("library/olvex default resources", m_Resources);

        ObjectFileBuilder mainData(15, false, true);
        ScriptMapper* mapper = NewEngineObject<ScriptMapper>(0, kMemBaseObject);
        // The mapper has to be the first object and the settings the second: the tests load them
        // by local identifiers 1 and 2. The shaders are added after both so that they cannot take
        // these numbers.
        ASSERT_EQ(mainData.AddOwnedObject(mapper), 1);
        GraphicsSettings* settings = static_cast<GraphicsSettings*>(
            CreateObjectOfClass(kClassID_GraphicsSettings, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(settings, nullptr);
        SetDeferredPathShaders(mainData, *settings);
        ASSERT_EQ(mainData.AddOwnedObject(settings), 2);
        // The mapper is filled after it was handed to the builder but before Build, which writes
        // the objects with the contents they have by then.
        ASSERT_TRUE(AddShippedShadersToMainData(mainData, *mapper, &error)) << error;
        m_MainData = Publish("mainData", mainData.Build(&error));
        ASSERT_TRUE(error.empty()) << error;
    }

    void TearDown() override
    {
        // Objects read from the files go with them: a later manager hands out the same instance
        // ids, which must not find these.
        std::vector<InstanceID> loaded;
        // Identifiers are collected without knowing whether an object was loaded for them; the
        // loop at the end passes over those that are not in memory.
        for (int64_t local = 1; local <= 64; ++local)
            loaded.push_back(pm().GetInstanceIDFromPathAndFileID(m_MainData, local));
        for (const ShippedShader& shipped : BuiltinShaders())
            loaded.push_back(pm().GetInstanceIDFromPathAndFileID(m_Resources, shipped.localIdentifier));
        // Objects mainData reaches are known under the default resource file's own path as well.
        for (const std::string& path : {m_Resources, std::string(kDefaultResourcesPath)})
        {
            for (const ShippedShader& shipped : DeferredPathShaders())
                loaded.push_back(pm().GetInstanceIDFromPathAndFileID(path, shipped.localIdentifier));
            for (const ShippedShader& shipped : BuiltinShaders())
                loaded.push_back(pm().GetInstanceIDFromPathAndFileID(path, shipped.localIdentifier));
        }
        for (int64_t material : {kFontMaterialLocalIdentifier, kSpriteMaterialLocalIdentifier})
            loaded.push_back(pm().GetInstanceIDFromPathAndFileID(m_Resources, material));
        // Some identifiers are listed twice, such as those of the built-in shaders under the
        // published path. Each is looked up again just before its destruction, so the second entry
        // finds nothing.
        for (InstanceID id : loaded)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectNow(object);
        // The globals are taken down only after the objects are gone, and in the reverse of SetUp.
        // The current device is cleared because it points at a member of this fixture, and the
        // base class, which owns the manager used above, goes last.
        SetCurrentGfxDevice(nullptr);
        SetGlslProgramBuilder(nullptr);
        ResetGraphicsCaps();
        g_ProgramTexts.clear();
        FastPropertyName::StaticCleanup();
        CleanupShaderLanguage(nullptr);
        PersistentManagerTest::TearDown();
    }

    RecordingGfxDevice m_Device{kGfxRendererOpenGLES3x, true};
    std::string m_Resources, m_MainData;
};

TEST_F(ShippedShaderFiles, BuiltinTableFindsTheEngineShadersAtTheirLocalIdentifiers)
{
    CreateBuiltinResources();
    InitializeBuiltinResources();
    // The capture starts after the table is set up, so the check at the end concerns only what
    // loading the shaders prints.
    LogCapture log;
    for (const ShippedShader& shipped : BuiltinShaders())
    {
        SCOPED_TRACE(shipped.fileName);
        Object* object = GetBuiltinResources()->GetResource(kClassID_Shader, shipped.fileName);
        ASSERT_NE(object, nullptr);
        Shader* shader = dynamic_cast<Shader*>(object);
        ASSERT_NE(shader, nullptr);
        // The table must hand out the same object that the library path and local identifier lead
        // to, not a second copy of it.
        EXPECT_EQ(shader->GetInstanceID(), pm().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, shipped.localIdentifier));
        // The stored text is not the shipped text as it stands but the result of
        // WithMetalPrograms, so both sides go through the same step.
        EXPECT_EQ(shader->GetScriptText(), WithMetalPrograms(shipped.text));
        EXPECT_TRUE(shader->IsBaked());
        EXPECT_EQ(shader->DeclaredName(), shipped.declaredName);
        EXPECT_TRUE(shader->IsSupported());
    }
    EXPECT_EQ(log.All(), "");
    CleanupBuiltinResources();
    DestroyBuiltinResources();
}

TEST_F(ShippedShaderFiles, BuiltinMaterialsLoadByNameOverTheirShaders)
{
    CreateBuiltinResources();
    InitializeBuiltinResources();
    LogCapture log;
    // Font.mat and Arial.ttf lead to a material of the same name. The request asks for the
    // material class, so the font file's name has to answer with a material too.
    struct Case
    {
        const char* resource;
        const char* materialName;
        const char* shaderName;
        const char* texture;
    } cases[] = {
        {"Font.mat", "Font Material", kUIFontShaderName, "_MainTex"},
        {"Arial.ttf", "Font Material", kUIFontShaderName, "_MainTex"},
        {"Sprites-Default.mat", "Sprites-Default", kSpriteShaderName, "_AlphaTex"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resource);
        // dynamic_cast gives null for a null pointer as well as for another type, so the one
        // assertion below covers a missing resource and a wrong class.
        Material* material = dynamic_cast<Material*>(GetBuiltinResources()->GetResource(kClassID_Material, c.resource));
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetObjectName(), c.materialName);
        Shader* shader = material->GetShaderPPtr();
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->DeclaredName(), c.shaderName);
        EXPECT_TRUE(shader->IsSupported());
        EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.count(FastPropertyName::IndexOf(c.texture)), 1u);
    }
    EXPECT_EQ(log.All(), "");
    CleanupBuiltinResources();
    DestroyBuiltinResources();
}

TEST_F(ShippedShaderFiles, MainDataMapperFindsShadersInBothFiles)
{
    // Local identifier 1 is the mapper because SetUp adds it to mainData first.
    ScriptMapper* mapper =
        dynamic_cast<ScriptMapper*>(pm().LoadObjectByInstanceID(pm().GetInstanceIDFromPathAndFileID(m_MainData, 1)));
    ASSERT_NE(mapper, nullptr);
    EXPECT_TRUE(mapper->GetPreloadShaders());
    LogCapture log;
    // The blit copy shader is the default resource file's object 66; the others live in mainData.
    struct Case
    {
        std::string name;
        // An id of 0 means that the instance is not compared. It is used for the shaders inside
        // mainData, whose local identifiers follow from the order of adding.
        InstanceID id;
    } cases[] = {
        {kUIDefaultShaderName, 0},
        {std::string(kUIHiddenPrefix) + kUITextShaderName + kUIClipSeparator + "4", 0},
        {std::string(kUITextShaderName) + kUISoftClipSuffix, 0},
        {"Hidden/BlitCopy", pm().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, 66)},
        {"Hidden/Camera-DepthNormalTexture", pm().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, 62)},
        {kSpriteShaderName, pm().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, 10753)},
        {std::string(kUIHiddenPrefix) + kUIPremultipliedShaderName + kUIClipSeparator + "2", 0},
        {std::string(kUIHiddenPrefix) + kUIPackedTextShaderName + kUIMaskClipSuffix, 0},
        {"Hidden/Internal-CombineDepthNormals", pm().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, 72)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Shader* shader = mapper->FindShader(c.name);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->DeclaredName(), c.name);
        EXPECT_TRUE(shader->IsSupported());
        if (c.id != 0)
        {
            EXPECT_EQ(shader->GetInstanceID(), c.id);
        }
    }
    // An unknown name must answer null, and the log check after it also requires that this happens
    // without a message.
    EXPECT_EQ(mapper->FindShader("UI/Missing"), nullptr);
    EXPECT_EQ(log.All(), "");
}

// The graphics settings of mainData name the default resource file's deferred lighting shaders,
// each loading with the passes its loop draws with.
TEST_F(ShippedShaderFiles, GraphicsSettingsNameTheDeferredShadersOfTheDefaultResources)
{
    // Local identifier 2 is the settings object, added right after the mapper in SetUp.
    GraphicsSettings* settings = dynamic_cast<GraphicsSettings*>(
        pm().LoadObjectByInstanceID(pm().GetInstanceIDFromPathAndFileID(m_MainData, 2)));
    ASSERT_NE(settings, nullptr);
    LogCapture log;
    const struct
    {
        // A reference into the settings object, so the table reads the stored members and not
        // copies of them.
        const BuiltinShaderSettings& setting;
        int64_t local;
        const char* name;
        int passes;
    } cases[] = {
        {settings->m_Deferred, kDeferredShadingLocalIdentifier, "Hidden/Internal-DeferredShading", 2},
        {settings->m_DeferredReflections, kDeferredReflectionsLocalIdentifier, "Hidden/Internal-DeferredReflections", 2},
        {settings->m_LegacyDeferred, kLegacyDeferredLocalIdentifier, "Hidden/Internal-PrePassLighting", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The identifier is compared before the reference is followed, so a reference to the wrong
        // object is reported apart from a shader that does not load.
        EXPECT_EQ(c.setting.m_Shader.GetInstanceID(), pm().GetInstanceIDFromPathAndFileID(kDefaultResourcesPath, c.local));
        Shader* shader = c.setting.m_Shader;
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->DeclaredName(), c.name);
        ASSERT_TRUE(shader->IsSupported());
        const Tintlore::RuntimeShader* runtime = shader->GetRuntimeShader();
        ASSERT_NE(runtime, nullptr);
        // Only the active subshader is counted, as that is the one drawing uses.
        EXPECT_EQ(runtime->subShaders[runtime->activeSubShader]->PassCount(), c.passes);
    }
    EXPECT_EQ(log.All(), "");
}
