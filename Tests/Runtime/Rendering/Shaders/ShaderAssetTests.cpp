// The shader asset: parsing with the error shader as fallback, the stored form, references by
// name among baked dependencies, and the deferred fix-ups.

#include "Runtime/Rendering/Shaders/Shader.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Passes an empty second argument on, so the tests here vary just the name and the extra text,
// such as the Queue tag in ParsesWithoutADevice.
std::string ShaderText(const std::string& name, const std::string& extra = "")
{
    return MaterialTestShaderText(name, "", extra);
}

// Adds nothing to the base: MakeShader, m_Device and the error shader m_Error that the fallback
// checks compare with are inherited.
class ShaderAssetTest : public MaterialTest
{
};
} // namespace

TEST_F(ShaderAssetTest, UnusableTextFallsBackToTheErrorShader)
{
    struct Case
    {
        // The texts fail at different points: an unknown cull word after the name was read, a
        // syntax error before a name, and a well-formed shader whose pass has no vertex program.
        std::string text;
        const char* console;
        const char* declaredName;
    } cases[] = {
        {"Shader \"Broken\" { SubShader { Pass { Cull Sideways } } }",
         "WARNING: Shader Unsupported: 'Broken' - Setting to default shader.\n", "Broken"},
        {"Shader { oops", "WARNING: Shader Unsupported: '' - Setting to default shader.\n", ""},
        {"Shader \"NoPasses\" { SubShader { Pass { Name \"P\" } } }",
         "Unsupported: 'NoPasses' - Pass 'P' has no vertex shader\nWARNING: Shader Unsupported: 'NoPasses' - Setting "
         "to default shader.\n",
         "NoPasses"},
    };
    for (const Case& c : cases)
    {
        Shader* shader = MakeShader("");
        // Starts after MakeShader, so the text searched below comes from this parse and not from
        // creating the shader.
        LogCapture log;
        EXPECT_FALSE(shader->SetSourceAndParse(c.text)) << c.text;
        EXPECT_NE(log.All().find(c.console), std::string::npos) << log.All();
        EXPECT_FALSE(shader->IsSupported());
        // Falling back swaps the runtime shader but keeps the name read so far. "Shader { oops"
        // breaks off before a name, hence the empty string.
        EXPECT_EQ(shader->DeclaredName(), c.declaredName);
        EXPECT_EQ(shader->GetRenderQueue(), 4000) << "the error shader's queue";
    }
    Shader* good = MakeShader("");
    EXPECT_TRUE(good->SetSourceAndParse(ShaderText("Good")));
    EXPECT_TRUE(good->IsSupported());
    EXPECT_EQ(std::string(good->GetObjectName()), "Good");
    // 2000 rather than the 4000 of the failed cases shows that the queue now comes from the
    // shader's own text.
    EXPECT_EQ(good->GetRenderQueue(), 2000);
}

TEST_F(ShaderAssetTest, MissingRuntimeShaderAnswersNoneEverywhere)
{
    // The shared default goes first and the shader then drops its own hold on it, which leaves
    // GetRuntimeShader null. Releasing only the shared one would not show what a shader without
    // any runtime shader answers.
    Shader::ReleaseDefaultRuntimeShader();
    Shader* shader = MakeShader("");
    shader->DropDefaultRuntimeShader();
    EXPECT_EQ(shader->GetRuntimeShader(), nullptr);
    EXPECT_EQ(shader->DefaultSubShaderIndex(), -1);
    EXPECT_EQ(shader->GetRenderQueue(), -1);
    EXPECT_EQ(shader->FindSubShaderWithTag(0, 0), -1);
    EXPECT_FALSE(shader->IsBatchingDisabled(1));
    // Starts at a value the call would not produce, so the 0 below proves that the index is
    // written even when no pass is returned.
    int index = 7;
    EXPECT_EQ(shader->ShadowCasterPassForSubShader(0, &index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(shader->IsSupported());
}

TEST_F(ShaderAssetTest, StoredFormAlwaysSaysBaked)
{
    Shader* shader = MakeShader(ShaderText("Stored"));
    shader->GetDependencies();
    dynamic_array<uint8_t> bytes = WriteDirect(*shader);
    // Starts from empty text, so the equal script text at the end can only have come from the
    // stored bytes.
    Shader* copy = MakeShader("");
    ReadStreamed<DirectReadSerializer>(bytes, *copy);
    EXPECT_TRUE(copy->IsBaked());
    EXPECT_EQ(copy->GetScriptText(), shader->GetScriptText());
}

TEST_F(ShaderAssetTest, BakedReferencesResolveAmongDependenciesAlsoByLegacyAlias)
{
    Shader* legacy = MakeShader(ShaderText("Legacy Shaders/Diffuse"));
    std::vector<PPtr<Shader>> dependencies = {PPtr<Shader>(legacy)};
    struct Case
    {
        const char* name;
        bool found;
    } cases[] = {{"Legacy Shaders/Diffuse", true}, {"Diffuse", true}, {" Diffuse", true}, {"diffuse", false}};
    // Compares the result with `legacy` first, so a case expecting false passes for null and for a
    // different shader alike.
    for (const Case& c : cases)
        EXPECT_EQ(FindShaderForReference(c.name, dependencies, true) == legacy, c.found) << c.name;
    // The prefix goes in front of the whole path; the inner slashes stay as they are.
    EXPECT_EQ(LegacyShaderAlias("Transparent/Cutout/Bumped Diffuse"),
              std::string("Legacy Shaders/Transparent/Cutout/Bumped Diffuse"));
}

TEST_F(ShaderAssetTest, QueuedFixupsSwitchShadersToTheDefault)
{
    Shader* shader = MakeShader(ShaderText("Fixed"));
    ASSERT_TRUE(shader->IsSupported());
    // Kept to tell "still its own runtime shader" from "switched", which IsSupported alone would
    // not show by identity.
    Tintlore::RuntimeShader* own = shader->GetRuntimeShader();
    Shader::ApplyQueuedFixups(); // nothing queued: nothing happens
    EXPECT_EQ(shader->GetRuntimeShader(), own);

    // A recheck that keeps the subshaders leaves the shader alone.
    Shader::QueueRecheckSubShaders(shader);
    Shader::ApplyQueuedFixups();
    EXPECT_EQ(shader->GetRuntimeShader(), own);

    // Queuing alone is not checked for an effect; the switch is expected once ApplyQueuedFixups
    // has run. The null entry beside it must not disturb the real one.
    Shader::QueueSetToDefault(shader);
    Shader::QueueSetToDefault(nullptr);
    Shader::ApplyQueuedFixups();
    EXPECT_FALSE(shader->IsSupported());
    // The shader ends up pointing at the error shader's runtime shader itself, not at a copy of
    // it.
    EXPECT_EQ(shader->GetRuntimeShader(), m_Error->GetRuntimeShader());
}

TEST_F(ShaderAssetTest, PropertySheetsStartFromTheDefaultsAndStayApart)
{
    // Both programs are there because a pass without a vertex program makes the whole shader
    // unsupported, and the test needs the shader's own properties with _Cut at 0.25.
    Shader* shader = MakeShader("Shader \"Props\" { Properties { _Cut (\"k\", Float) = 0.25 } SubShader { Pass {"
                                " Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESv\" } }"
                                " Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } }");
    ASSERT_TRUE(shader->IsSupported());
    const int32_t cut = FastPropertyName::IndexOf("_Cut");
    Tintlore::PropertySheet* sheet = shader->CreatePropertySheet(kMemShader);
    // FindFloat gives a position, so zero or more means that _Cut is in the sheet before anything
    // was set on it.
    ASSERT_GE(sheet->FindFloat(cut), 0);
    sheet->SetFloat(cut, 0.75f);
    // Created after the first sheet was changed to 0.75. If the change had reached the shared
    // defaults, this sheet would start from 0.75 and not 0.25.
    Tintlore::PropertySheet* second = shader->CreatePropertySheet(kMemShader);
    Tintlore::PropertyLocation location;
    EXPECT_EQ(Tintlore::LookupFloatProperty(second, nullptr, m_Device.GetBuiltinParamValues(), cut, &location), 0.25f)
        << "a material's change stays in its own sheet";
    // The caller owns each sheet and releases it with the same memory label it was created with.
    sheet->Release(kMemShader);
    second->Release(kMemShader);
}

TEST_F(ShaderAssetTest, ParsesWithoutADevice)
{
    // Start-up and tools load shaders before any device exists; the state objects wait for one.
    SetCurrentGfxDevice(nullptr);
    Shader* shader = MakeShader("");
    EXPECT_TRUE(shader->SetSourceAndParse(ShaderText("NoDevice", "Tags { \"Queue\" = \"Transparent\" }")));
    EXPECT_TRUE(shader->IsSupported());
    // 3000 comes from the "Transparent" queue tag, so the tags were really parsed and this is not
    // the error shader's 4000.
    EXPECT_EQ(shader->GetRenderQueue(), 3000);
    // Puts the fixture's device back, so that teardown does not run without one.
    SetCurrentGfxDevice(&m_Device);
}
