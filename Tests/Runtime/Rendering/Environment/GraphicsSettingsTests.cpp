// Graphics settings: the lighting shaders' pass-count check and the cached material that follows
// the setting's shader, the reset, the stored form, and the registry the class callbacks make.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
// Stands in for the GLSL program builder. It ignores the source and returns a program that does
// nothing when applied, so the tests need no real graphics context.
GpuProgram* BuildProgram(const char*, GpuProgramCreationRecord&)
{
    struct Program : GpuProgram
    {
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };
    return new Program();
}

// Writes one Pass block, with a vertex and a fragment program, for each requested pass. With 0 the
// SubShader block stays empty, so the shader has no pass to offer.
std::string ShaderWithPasses(const std::string& name, int passes)
{
    std::string text = "Shader \"" + name + "\" { SubShader { ";
    for (int i = 0; i < passes; ++i)
        text += "Pass { Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESv\" } }"
                " Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } ";
    return text + "} }";
}

// Materials as the settings see them: an engine object standing for the material, and the
// shader each one uses.
std::map<InstanceID, Shader*> s_MaterialShaders;
// Counts the calls of CreateHidden, which is how a test tells a re-targeted material from a second
// one.
int s_Created = 0;

// Sets up what a shader needs to be parsed and drawn without a GPU: shader language, property
// names, a recording device and the program builder above. It also swaps the global built-in
// material hooks for functions that keep their state in s_MaterialShaders. TearDown puts the hooks
// back and destroys what the tests made, so that nothing global leaks into the next test.
class GraphicsSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        InitializeShaderLanguage(nullptr);
        FastPropertyName::StaticInitialize();
        SetCurrentGfxDevice(&device);
        SetGlslProgramBuilder(&BuildProgram);
        GetGraphicsCaps().gles.apiLevel = 1;
        s_MaterialShaders.clear();
        s_Created = 0;
        // The hooks are global, so the current ones must be saved before the next line overwrites
        // them.
        savedHooks = GetBuiltinMaterialHooks();
        GetBuiltinMaterialHooks() = BuiltinMaterialHooks{&CreateHidden, &ShaderOf, &SetShader};
        settings = NewEngineObject<GraphicsSettings>(0, kMemBaseObject);
    }
    void TearDown() override
    {
        GetBuiltinMaterialHooks() = savedHooks;
        for (auto& [id, shader] : s_MaterialShaders)
            DestroyObjectNow(FindLoadedObject(id));
        DestroyObjectNow(settings);
        for (Shader* shader : shaders)
            DestroyObjectNow(shader);
        // The shared services go last, after the shaders that were built with them are destroyed.
        SetGlslProgramBuilder(nullptr);
        SetCurrentGfxDevice(nullptr);
        ResetGraphicsCaps();
        FastPropertyName::StaticCleanup();
        CleanupShaderLanguage(nullptr);
    }
    // The fixture owns the shader and destroys it in TearDown, so a test must not destroy it
    // itself.
    Shader* MakeShader(const std::string& name, int passes)
    {
        Shader* shader = NewEngineObject<Shader>(0, kMemBaseObject);
        shaders.push_back(shader);
        shader->SetSourceAndParse(ShaderWithPasses(name, passes));
        return shader;
    }
    // A GraphicsSettings object plays the material, since only its identity matters here. Its
    // shader is kept beside it in the map, under its instance id.
    static Object* CreateHidden(Shader& shader)
    {
        ++s_Created;
        Object* material = NewEngineObject<GraphicsSettings>(0, kMemBaseObject);
        s_MaterialShaders[material->GetInstanceID()] = &shader;
        return material;
    }
    static Shader* ShaderOf(Object& material) { return s_MaterialShaders[material.GetInstanceID()]; }
    static void SetShader(Object& material, Shader& shader) { s_MaterialShaders[material.GetInstanceID()] = &shader; }

    RecordingGfxDevice device{kGfxRendererOpenGLES20, true};
    GraphicsSettings* settings = nullptr;
    BuiltinMaterialHooks savedHooks{};
    std::vector<Shader*> shaders;
};

TEST_F(GraphicsSettingsTest, LightingShadersNeedTheirPassCount)
{
    struct Case
    {
        const char* name;
        int passes, required;
        bool accepted;
    };
    const Case cases[] = {
        {"deferred with one pass", 1, 2, false},
        {"deferred with two passes", 2, 2, true},
        {"reflections with one pass", 1, 1, true},
        {"no sub-shader", 0, 1, false},
    };
    for (const Case& c : cases)
    {
        BuiltinShaderSettings setting;
        setting.m_Shader = MakeShader(c.name, c.passes);
        // Zero means that no material has been made yet. Each case starts from that, so an earlier
        // material cannot hide a refusal.
        InstanceID cached = 0;
        LogCapture log;
        Object* material = EnsureBuiltinShaderMaterial(setting, cached, c.required);
        EXPECT_EQ(material != nullptr, c.accepted) << c.name;
        EXPECT_EQ(cached != 0, c.accepted) << c.name;
        // A refused case names the number it needed: "at least 2 passes." for the first case and
        // "at least 1 passes." for the last.
        const std::string expected = c.accepted ? ""
                                                : "This custom render path shader needs to have at least " +
                                                      std::to_string(c.required) + " passes.";
        EXPECT_NE(log.All().find(expected), std::string::npos) << c.name << ": " << log.All();
        // A substring search cannot prove silence, so an accepted case compares the whole log.
        if (c.accepted)
            EXPECT_EQ(log.All(), "") << c.name;
    }
}

TEST_F(GraphicsSettingsTest, TheCachedMaterialFollowsTheSettingsShader)
{
    BuiltinShaderSettings setting;
    Shader* first = MakeShader("First", 2);
    Shader* second = MakeShader("Second", 2);
    Shader* tooSmall = MakeShader("Small", 1);
    InstanceID cached = 0;
    EXPECT_EQ(EnsureBuiltinShaderMaterial(setting, cached, 2), nullptr) << "no shader: nothing made";
    setting.m_Shader = first;
    Object* material = EnsureBuiltinShaderMaterial(setting, cached, 2);
    ASSERT_NE(material, nullptr);
    // The cached material still uses the first shader. The next call has to notice the difference
    // and change the shader on the same object.
    setting.m_Shader = second;
    EXPECT_EQ(EnsureBuiltinShaderMaterial(setting, cached, 2), material) << "re-targeted, not a second one";
    EXPECT_EQ(s_MaterialShaders[cached], second);
    EXPECT_EQ(s_Created, 1);
    // One pass is too few for the two required below. The call still returns the cached material,
    // which goes on using the second shader.
    setting.m_Shader = tooSmall;
    LogCapture log;
    EXPECT_EQ(EnsureBuiltinShaderMaterial(setting, cached, 2), material);
    EXPECT_EQ(s_MaterialShaders[cached], second) << "a refused shader leaves the material as it was";
}

TEST_F(GraphicsSettingsTest, ResetRestoresTheModesAndTheStoredFormKeepsEverything)
{
    Shader* shader = MakeShader("Deferred", 2);
    // Modes 0 and 2 both differ from the default 1, so the checks after loading cannot pass on
    // defaults, and the reset has something to undo.
    settings->m_Deferred.m_Mode = 0;
    settings->m_Deferred.m_Shader = shader;
    settings->m_LegacyDeferred.m_Mode = 2;
    settings->m_AlwaysIncludedShaders.push_back(PPtr<Shader>(shader));
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*settings, bytes, 0);
    // Reading into a second object proves that the values come from the bytes. The fixture does
    // not know this object, so the test destroys it itself.
    GraphicsSettings* loaded = NewEngineObject<GraphicsSettings>(0, kMemBaseObject);
    ReadObjectFromVector(*loaded, bytes, 0);
    EXPECT_EQ(loaded->m_Deferred.m_Mode, 0);
    EXPECT_EQ(loaded->m_LegacyDeferred.m_Mode, 2);
    EXPECT_EQ(loaded->m_Deferred.m_Shader.GetInstanceID(), shader->GetInstanceID());
    ASSERT_EQ(loaded->m_AlwaysIncludedShaders.size(), 1u);
    loaded->ResetToDefaults();
    EXPECT_EQ(loaded->m_Deferred.m_Mode, 1);
    EXPECT_EQ(loaded->m_LegacyDeferred.m_Mode, 1);
    EXPECT_EQ(loaded->m_Deferred.m_Shader.GetInstanceID(), shader->GetInstanceID()) << "shaders stay";
    EXPECT_EQ(loaded->m_AlwaysIncludedShaders.size(), 1u);
    DestroyObjectNow(loaded);

    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 4);
    // The first child shows the order of the stored fields, which a lookup by name would not.
    const TypeTreeIterator mode = tree.Root().FindChildByPath("m_Deferred").FirstChild();
    EXPECT_STREQ(mode.GetName(), "m_Mode") << "the mode is stored before the shader";
}

TEST_F(GraphicsSettingsTest, PreloadedCollectionsAreStoredAndWarmUpOncePerLoad)
{
    InstallShaderWarmUpServices();
    Shader* shader = MakeShader("Warm", 1);
    ShaderVariantCollection* written = NewEngineObject<ShaderVariantCollection>(0, kMemBaseObject);
    ShaderVariantRecord plain{}, keyed{};
    // The keywords are enabled in the order B, A, while the stored form lists their names sorted.
    keyed.keywords.Enable(ShaderKeywordMap::Create("WARM_B"));
    keyed.keywords.Enable(ShaderKeywordMap::Create("WARM_A"));
    written->AddVariant(shader->GetInstanceID(), plain);
    written->AddVariant(shader->GetInstanceID(), keyed);
    // The collection is warmed up before it is written, so the unset flag on the loaded copy shows
    // that the flag was left out of the data.
    written->WarmUp();
    ASSERT_TRUE(written->IsWarmedUp());

    // The stored form keeps the variants, keyword names sorted, and not the warmed-up flag.
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*written, bytes, 0);
    ShaderVariantCollection* loaded = NewEngineObject<ShaderVariantCollection>(0, kMemBaseObject);
    ReadObjectFromVector(*loaded, bytes, 0);
    EXPECT_FALSE(loaded->IsWarmedUp());
    dynamic_array<uint8_t> again(kMemSerialization);
    WriteObjectToVector(*loaded, again, 0);
    // Equal bytes after a second write show that the loaded copy has the same variants in the same
    // stored order.
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TypeTree tree;
    GenerateTypeTree(*loaded, tree, 0);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Variants.Array.data").GetTypeName(), "ShaderVariant");

    // Unresolvable references are skipped; each loaded collection draws once.
    WarmUpPreloadedShaders(*settings);
    EXPECT_FALSE(loaded->IsWarmedUp()) << "an empty list warms up nothing";
    // One loaded collection, one empty reference and one id that no object is expected to have.
    // The last two must not stop the first from warming up.
    settings->m_PreloadedShaders = {PPtr<ShaderVariantCollection>(loaded), PPtr<ShaderVariantCollection>(),
                                    PPtr<ShaderVariantCollection>(987654)};
    // Warming up the written collection has already recorded draws on this device, so the list is
    // cleared to count only the ones that follow.
    device.vbo->calls.clear();
    WarmUpPreloadedShaders(*settings);
    EXPECT_TRUE(loaded->IsWarmedUp());
    // rfind with position 0 matches only at the start of the text, so this counts the recorded
    // calls that begin with "Draw".
    const auto draws = [this] { return std::count_if(device.vbo->calls.begin(), device.vbo->calls.end(),
                                                     [](const std::string& c) { return c.rfind("Draw", 0) == 0; }); };
    EXPECT_EQ(draws(), 2) << "both variants of the pass drew the warm-up triangle";
    WarmUpPreloadedShaders(*settings);
    // The collection is already warmed up, so the second call adds no draw and the count stays at
    // 2.
    EXPECT_EQ(draws(), 2);

    DestroyObjectNow(loaded);
    DestroyObjectNow(written);
    UninstallShaderWarmUpServices();
}

TEST(GraphicsSettingsClass, ItsCallbacksMakeTheCameraRegistry)
{
    EnsureTextureWorld(); // runs the class post-initialise callbacks
    EXPECT_NE(CameraRegistry::Instance(), nullptr);
}
} // namespace
