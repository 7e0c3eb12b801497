#pragma once
// Sprite tests: the toolkit world plus what pictures need: script-made textures of a given size,
// materials on parsed shaders (any shader name, so the premultiplied marker can be tested),
// atlases of records, engine sprite assets cut from one sheet, and the engine's colour space in
// the test's hands.
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <memory>
#include <vector>

class Sprite;

namespace toolkit_test
{
struct SpriteRecord
{
    const char* name;
    int32_t x, y, width, height;
    int32_t borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    int32_t paddingLeft = 0, paddingBottom = 0, paddingRight = 0, paddingTop = 0;
};

class SpriteWorld : public ToolkitWorld
{
protected:
    SpriteWorld();
    ~SpriteWorld() override;
    void SetUp() override;
    void TearDown() override;

    rt::Ref<OlvexEngine::Texture2D> MakeTexture(int32_t width, int32_t height);
    // A material whose shader has the name and a main texture property, showing the texture.
    rt::Ref<OlvexEngine::Material> MakeMaterial(const char* shaderName, const rt::Ref<OlvexEngine::Texture>& texture);
    rt::Ref<UISpriteAtlas> MakeAtlas(const char* name, std::initializer_list<SpriteRecord> records = {});
    // An atlas drawing a width x height sheet with an unmarked shader.
    rt::Ref<UISpriteAtlas> MakeSheetAtlas(const char* name, int32_t width, int32_t height,
                                          std::initializer_list<SpriteRecord> records);
    static rt::Ref<UISpriteInfo> Record(const SpriteRecord& r);
    // A sprite asset of the 128 x 64 sheet (`SpriteSheet`): its full rectangle is w x h, of which
    // the packed part (pw x ph at (atX, atY)) sits (offsetX, offsetY) in from its bottom-left
    // corner. Destroyed at the end of the test.
    rt::Ref<OlvexEngine::Sprite> MakeSprite(float w, float h, float pw, float ph, float offsetX = 0,
                                            float offsetY = 0, float atX = 0, float atY = 0);
    rt::Ref<OlvexEngine::Texture2D> SpriteSheet();
    // 0 gamma, 1 linear: what the engine answers for its active colour space.
    static void SetColorSpace(int32_t space);

    struct Shaders;
    std::unique_ptr<Shaders> m_Shaders;
    rt::Ref<OlvexEngine::Texture2D> m_Sheet;
    std::vector<::Sprite*> m_Sprites;
};
} // namespace toolkit_test
