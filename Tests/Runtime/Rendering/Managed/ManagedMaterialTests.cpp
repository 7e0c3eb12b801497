// The managed Shader and Material classes over a started engine: the wrappers reach the natives
// by name, and the natives reach the engine's materials with their own checks.

#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/Rendering/Shaders/MaterialInternalCalls.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The client registers the material natives on its family list; these tests do it themselves.
void PublishRenderingWithMaterialCalls()
{
    PublishRenderingClasses();
    // Both sets of natives are needed, as the texture test creates its textures from the managed
    // side and assigns them to materials.
    AddInternalCallRegistration(&RegisterMaterialInternalCalls);
    AddInternalCallRegistration(&RegisterTextureInternalCalls);
}

// Starts the engine once for all tests of this fixture; later calls return at once.
void EnsureEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    // The second callback supplies a ScriptMapper as a game manager. The fixture and the name
    // lookup test use the mapper without a null check, so it has to be in place before they run.
    StartManagedEngineForTests(&PublishRenderingWithMaterialCalls, [] {
        Object* mapper = CreateObjectOfClass(kClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(4, mapper);
    });
}

// Makes a managed string from UTF-8 text, the form in which the wrappers take names.
rt::Ref<rt::String> Text(const char* text)
{
    return rt::Ref<rt::String>(rt::NewStringUtf8(text));
}

// Adds a shader with its managed wrapper to the native material fixture, whose shader builder,
// material list and error shader the tests reuse.
class ManagedMaterial : public MaterialTest
{
protected:
    void SetUp() override
    {
        // The engine comes first: the steps after it create engine objects and ask for their
        // managed wrappers.
        EnsureEngine();
        MaterialTest::SetUp();
        // The colour defaults to white and the queue tag is Transparent. Tests rely on both: they
        // write colours that differ from 1 and expect queue 3000.
        m_Shader = MakeShader(MaterialTestShaderText("UI/Managed", "_Color (\"c\", Color) = (1, 1, 1, 1)",
                                                     "Tags { \"Queue\" = \"Transparent\" }"));
        m_Managed = rt::CastObject<OlvexEngine::Shader>(ManagedWrapperOf(m_Shader));
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use m_Managed unchecked.
        ASSERT_NE(m_Managed, nullptr);
    }
    void TearDown() override
    {
        // The mapper lives as long as the engine, beyond a single test. Clearing it keeps a shader
        // registered here from being found by the next test.
        ScriptMapperInstance()->GetShaders().Clear();
        MaterialTest::TearDown();
    }
    // Returns the engine material behind a wrapper, or null, and records it in the fixture's list.
    // A test that destroys the material itself must take it off that list again.
    Material* NativeOf(const rt::Ref<OlvexEngine::Material>& material)
    {
        Material* native = NativeObjectOrNull<Material>(material.get());
        if (native != nullptr)
            m_Materials.push_back(native);
        return native;
    }

    // The native shader and its wrapper are two views of one object; tests compare wrappers by
    // address to show that no second one is made.
    Shader* m_Shader = nullptr;
    OlvexEngine::Shader* m_Managed = nullptr;
};
} // namespace

TEST_F(ManagedMaterial, ShadersAreFoundByTheirRegisteredName)
{
    ScriptMapperInstance()->GetShaders().Add(PPtr<Shader>(m_Shader), "UI/Managed");
    // Adding an entry is followed by a rebuild of the name index, which has to happen before the
    // lookup below.
    ScriptMapperInstance()->GetShaders().RebuildNameIndex();
    EXPECT_EQ(OlvexEngine::Shader::Find(Text("UI/Managed")).get(), m_Managed);
    // Names match by exact case, and an unknown name gives null, not an exception.
    EXPECT_EQ(OlvexEngine::Shader::Find(Text("ui/managed")).get(), nullptr);
    // Managed property ids are the native name indices, so an id obtained on one side can be used
    // on the other.
    EXPECT_EQ(OlvexEngine::Shader::PropertyToID(Text("_Color")), FastPropertyName::IndexOf("_Color"));
}

TEST_F(ManagedMaterial, ConstructorsCreateAndBindEngineMaterials)
{
    rt::Ref<OlvexEngine::Material> material = OlvexEngine::Material::New(rt::Ref<OlvexEngine::Shader>(m_Managed));
    Material* native = NativeOf(material);
    ASSERT_NE(native, nullptr);
    // A material made from a shader takes the shader's name.
    EXPECT_STREQ(native->GetObjectName(), "UI/Managed");
    EXPECT_EQ(material->get_shader().get(), m_Managed);
    // No queue was set on the material, so the value comes from the shader's Transparent tag,
    // which is 3000.
    EXPECT_EQ(material->get_renderQueue(), 3000);

    // Written before the copy is made. Green becomes 0.5 where the shader's default is 1, so
    // reading 0.5 from the copy cannot come from the default.
    material->SetColor(Text("_Color"), OlvexEngine::Color(0.25f, 0.5f, 0.75f, 1));
    rt::Ref<OlvexEngine::Material> copy = OlvexEngine::Material::New(material);
    Material* copied = NativeOf(copy);
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, native);
    const OlvexEngine::Color read = copy->get_color();
    EXPECT_EQ(read.g, 0.5f) << "the copy starts from the source's saved values";

    EXPECT_TRUE(RaisesNullReference([] { OlvexEngine::Material::New(rt::Ref<OlvexEngine::Shader>()); }));
}

TEST_F(ManagedMaterial, PropertiesQueueAndKeywordsReachTheMaterial)
{
    rt::Ref<OlvexEngine::Material> material = OlvexEngine::Material::New(rt::Ref<OlvexEngine::Shader>(m_Managed));
    Material* native = NativeOf(material);
    ASSERT_NE(native, nullptr);

    // The name is not among the properties given to the fixture's shader, yet the value is kept.
    // Vectors and colours share storage: x, y, z, w read back as r, g, b, a.
    material->SetVector(Text("_ClipRect0"), OlvexEngine::Vector4(1, 2, 3, 4));
    EXPECT_EQ(native->GetColor(FastPropertyName::IndexOf("_ClipRect0")), ColorRGBA(1, 2, 3, 4));
    // Scale and offset share one vector, scale in the first two components and offset in the last
    // two. Each setter must leave the other half alone, giving 2, 3, 0.5, 0.25.
    material->set_mainTextureScale(OlvexEngine::Vector2(2, 3));
    material->SetTextureOffset(Text("_MainTex"), OlvexEngine::Vector2(0.5f, 0.25f));
    EXPECT_EQ(SheetVector(*native, "_MainTex_ST"), (std::vector<float>{2, 3, 0.5f, 0.25f}));

    material->set_renderQueue(1234);
    EXPECT_EQ(native->RenderQueue(), 1234);
    // Enabled as B then A but returned as A then B, so the order of the result does not depend on
    // the order of the calls.
    material->EnableKeyword(Text("B_KEY"));
    material->EnableKeyword(Text("A_KEY"));
    rt::Ref<rt::Array<rt::Ref<rt::String>>> keywords = material->get_shaderKeywords();
    ASSERT_EQ(keywords->Length(), 2);
    EXPECT_EQ(ScriptApi::StringToUtf8((*keywords)[0].get()), "A_KEY");
    EXPECT_EQ(ScriptApi::StringToUtf8((*keywords)[1].get()), "B_KEY");

    // Setting null clears the stored reference, id 0, while the getter answers with a substitute.
    // Callers therefore cannot use the getter to detect a missing shader.
    material->set_shader(rt::Ref<OlvexEngine::Shader>());
    EXPECT_EQ(native->GetShaderPPtr().GetInstanceID(), 0);
    EXPECT_EQ(material->get_shader().get(), ManagedWrapperOf(m_Error)) << "the error shader stands in";
}

TEST_F(ManagedMaterial, CopyingFromANullMaterialIsLoggedAndChangesNothing)
{
    rt::Ref<OlvexEngine::Material> material = OlvexEngine::Material::New(rt::Ref<OlvexEngine::Shader>(m_Managed));
    Material* native = NativeOf(material);
    ASSERT_NE(native, nullptr);
    // Half grey differs from the shader's white default, so a copy that reset the material would
    // be noticed below.
    material->set_color(OlvexEngine::Color(0.5f, 0.5f, 0.5f, 1));
    LogCapture log;
    material->CopyPropertiesFromMaterial(rt::Ref<OlvexEngine::Material>());
    EXPECT_NE(log.All().find("Trying to copy properties from null material."), std::string::npos) << log.All();
    EXPECT_EQ(native->GetColor(FastPropertyName::IndexOf("_Color")).r, 0.5f);

    // Destroys the engine object while its wrapper lives on. NativeOf put it last in the list, so
    // pop_back removes exactly this entry and teardown does not meet a dangling pointer.
    DestroyObjectNow(native);
    m_Materials.pop_back();
    EXPECT_TRUE(RaisesNullReference([&] { material->get_renderQueue(); }));
}

TEST_F(ManagedMaterial, TexturesByNameIdAndTheMainTextureReachTheMaterial)
{
    // The fixture's shader is given no texture property, so this test builds one with two.
    Shader* textured = MakeShader(MaterialTestShaderText(
        "UI/ManagedTextured", "_MainTex (\"t\", 2D) = \"white\" {} _ClipMask (\"m\", 2D) = \"white\" {}", ""));
    rt::Ref<OlvexEngine::Material> material = OlvexEngine::Material::New(
        rt::Ref<OlvexEngine::Shader>(rt::CastObject<OlvexEngine::Shader>(ManagedWrapperOf(textured))));
    Material* native = NativeOf(material);
    ASSERT_NE(native, nullptr);
    rt::Ref<OlvexEngine::Texture2D> texture = rt::New<OlvexEngine::Texture2D>(4, 2);
    ::Texture2D* nativeTexture = static_cast<::Texture2D*>(ScriptApi::GetCachedPtr(texture.get()));
    ASSERT_NE(nativeTexture, nullptr);

    // The shader names a white default, but the getter reports just what was assigned, and that is
    // nothing yet.
    EXPECT_EQ(material->get_mainTexture().get(), nullptr);
    material->set_mainTexture(rt::Ref<OlvexEngine::Texture>(texture.get()));
    EXPECT_EQ(native->GetTexture(FastPropertyName::IndexOf("_MainTex")), nativeTexture);
    EXPECT_EQ(material->get_mainTexture().get(), texture.get()) << "the same wrapper comes back";

    material->SetTexture(Text("_ClipMask"), rt::Ref<OlvexEngine::Texture>(texture.get()));
    // From here the calls use the id overloads, while the checks also read by name to show that
    // both reach the same slot.
    const int32_t id = OlvexEngine::Shader::PropertyToID(Text("_ClipMask"));
    EXPECT_EQ(material->GetTexture(id).get(), texture.get());
    // Assigning null empties the slot and is not an error.
    material->SetTexture(id, rt::Ref<OlvexEngine::Texture>());
    EXPECT_EQ(native->GetTexture(id), nullptr);
    EXPECT_EQ(material->GetTexture(Text("_ClipMask")).get(), nullptr);
    // NativeOf tracks materials and not textures, so the test has to destroy this one itself.
    DestroyObjectNow(nativeTexture);
}
