#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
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
