#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Rendering/Meshes/MeshInternalCalls.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Shaders/MaterialInternalCalls.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Runtime/EngineAPI/Calls/CameraCalls.h"

namespace toolkit_test
{
namespace
{
int32_t s_ColorSpace = 0;

int32_t ActiveColorSpace()
{
    return s_ColorSpace;
}
} // namespace

// The shader environment of the material tests, used beside the toolkit world.
struct SpriteWorld::Shaders : MaterialTest
{
    void TestBody() override {}
    using MaterialTest::MakeMaterial;
    using MaterialTest::MakeShader;
    using MaterialTest::SetUp;
    using MaterialTest::TearDown;
};

SpriteWorld::SpriteWorld() = default;
SpriteWorld::~SpriteWorld() = default;

void SpriteWorld::SetUp()
{
    ToolkitWorld::SetUp();
    RegisterMaterialInternalCalls();
    RegisterTextureInternalCalls();
    RegisterMeshInternalCalls();
    RegisterInternalCall(camera_calls::GetActiveColorSpace, &ActiveColorSpace);
    s_ColorSpace = 0;
    m_Shaders = std::make_unique<Shaders>();
    m_Shaders->SetUp();
    GetGraphicsCaps().maxTextureSize = 4096;
    GetGraphicsCaps().gles.npotSupport = 2;
    UISpriteAtlas::refreshTextUsers = nullptr;
}

void SpriteWorld::TearDown()
{
    for (::Sprite* s : m_Sprites)
        DestroyObjectNow(s);
    m_Sprites.clear();
    m_Sheet = nullptr;
    ToolkitWorld::TearDown();
    m_Shaders->TearDown();
    m_Shaders.reset();
}

void SpriteWorld::SetColorSpace(int32_t space)
{
    s_ColorSpace = space;
}

rt::Ref<OlvexEngine::Texture2D> SpriteWorld::MakeTexture(int32_t width, int32_t height)
{
    rt::Ref<OlvexEngine::Texture2D> texture = rt::New<OlvexEngine::Texture2D>(width, height);
    return texture;
}

rt::Ref<OlvexEngine::Texture2D> SpriteWorld::SpriteSheet()
{
    if (!m_Sheet)
        m_Sheet = MakeTexture(128, 64);
    return m_Sheet;
}

rt::Ref<OlvexEngine::Sprite> SpriteWorld::MakeSprite(float w, float h, float pw, float ph, float offsetX,
                                                     float offsetY, float atX, float atY)
{
    ::Sprite* s = NewEngineObject<::Sprite>(4, kMemBaseObject);
    m_Sprites.push_back(s);
    s->SetRect(Rectf{0, 0, w, h});
    SpriteRenderData& rd = s->GetRenderDataForWrite();
    rd.texture = PPtr<::Texture2D>(SpriteSheet()->GetInstanceID());
    static_cast<Rectf&>(rd.textureRect) = Rectf{atX, atY, pw, ph};
    rd.textureRectOffset = Vector2f(offsetX, offsetY);
    rd.settingsRaw = kSpriteSettingsPacked | kSpriteSettingsRectanglePacking;
    return rt::Ref<OlvexEngine::Sprite>(rt::CastObject<OlvexEngine::Sprite>(ManagedWrapperOf(s)));
}

rt::Ref<OlvexEngine::Material> SpriteWorld::MakeMaterial(const char* shaderName,
                                                         const rt::Ref<OlvexEngine::Texture>& texture)
{
    Shader* shader = m_Shaders->MakeShader(MaterialTestShaderText(shaderName, "_MainTex (\"t\", 2D) = \"white\" {}"));
    Material* native = m_Shaders->MakeMaterial(shader);
    rt::Ref<OlvexEngine::Material> material(rt::CastObject<OlvexEngine::Material>(ManagedWrapperOf(native)));
    material->set_mainTexture(texture);
    return material;
}

rt::Ref<UISpriteInfo> SpriteWorld::Record(const SpriteRecord& r)
{
    rt::Ref<UISpriteInfo> info = UISpriteInfo::Make(S(r.name));
    info->SetRect(r.x, r.y, r.width, r.height);
    info->SetBorder(r.borderLeft, r.borderBottom, r.borderRight, r.borderTop);
    info->SetPadding(r.paddingLeft, r.paddingBottom, r.paddingRight, r.paddingTop);
    return info;
}

rt::Ref<UISpriteAtlas> SpriteWorld::MakeAtlas(const char* name, std::initializer_list<SpriteRecord> records)
{
    rt::Ref<UISpriteAtlas> atlas = AddScript<UISpriteAtlas>(MakeObject(name));
    for (const SpriteRecord& r : records)
        atlas->spriteList->Add(Record(r));
    return atlas;
}

rt::Ref<UISpriteAtlas> SpriteWorld::MakeSheetAtlas(const char* name, int32_t width, int32_t height,
                                                   std::initializer_list<SpriteRecord> records)
{
    rt::Ref<UISpriteAtlas> atlas = MakeAtlas(name, records);
    atlas->spriteMaterial = MakeMaterial("UI/Sheet", MakeTexture(width, height));
    return atlas;
}
} // namespace toolkit_test
