// The managed Sprite and SpriteRenderer over a started engine: rectangles and texture through
// the natives, the tight-packing refusals as OlvexException, and the renderer's sprite and colour.

#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/EngineAPI/OlvexException.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Meshes/SpriteRenderer.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Rendering/MeshManaged/MeshManagedTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Builds a sprite by hand over a blank texture, with different numbers in its own rectangle and
// its texture rectangle, so that a getter reading the wrong one shows up.
class ManagedSprite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMeshManagedEngine();
        m_Texture = NewEngineObject<::Texture2D>(4, kMemTexture);
        ASSERT_TRUE(m_Texture->InitTexture(128, 64, kTexFormatARGB32, 0, 1, -1, nullptr));
        m_Sprite = NewEngineObject<::Sprite>(4, kMemBaseObject);
        m_Sprite->SetRect(Rectf{8, 4, 32, 16});
        SpriteRenderData& rd = m_Sprite->GetRenderDataForWrite();
        // The sprite refers to the texture by instance ID, so the texture has to exist, and have
        // its ID, before this step.
        rd.texture = PPtr<::Texture2D>(m_Texture->GetInstanceID());
        // The cast assigns just the Rectf part of the field.
        static_cast<Rectf&>(rd.textureRect) = Rectf{64, 32, 32, 16};
        rd.textureRectOffset = Vector2f(2, 3);
        // Both flags are needed: with the packed flag alone the texture rectangle getters refuse,
        // as the second test shows.
        rd.settingsRaw = kSpriteSettingsPacked | kSpriteSettingsRectanglePacking;
        sprite = rt::CastObject<OlvexEngine::Sprite>(ManagedWrapperOf(m_Sprite));
        ASSERT_NE(sprite.get(), nullptr);
    }
    void TearDown() override
    {
        // Set by the renderer test alone. The order runs from user to used: the object whose
        // renderer may name the sprite, then the sprite that names the texture, then the texture.
        if (m_Go != nullptr)
            DestroyObjectImmediateChecked(m_Go, 0);
        DestroyObjectImmediateChecked(m_Sprite, 0);
        DestroyObjectImmediateChecked(m_Texture, 0);
    }

    ::Texture2D* m_Texture = nullptr;
    ::Sprite* m_Sprite = nullptr;
    GameObject* m_Go = nullptr;
    rt::Ref<OlvexEngine::Sprite> sprite;
};
} // namespace

TEST_F(ManagedSprite, RectanglesAndTextureComeFromTheAsset)
{
    const OlvexEngine::Rect rect = sprite->get_rect();
    EXPECT_EQ(rect.x, 8.0f);
    EXPECT_EQ(rect.height, 16.0f);
    const OlvexEngine::Rect textureRect = sprite->get_textureRect();
    // 64 here against 8 from the sprite's own rectangle tells the two apart.
    EXPECT_EQ(textureRect.x, 64.0f);
    EXPECT_EQ(textureRect.y, 32.0f);
    const OlvexEngine::Vector2 offset = sprite->get_textureRectOffset();
    EXPECT_EQ(offset.x, 2.0f);
    EXPECT_EQ(offset.y, 3.0f);
    // The managed texture is traced back to its native, which must be the one the fixture made and
    // not an equal one.
    EXPECT_EQ(NativeObjectOrNull<::Texture2D>(sprite->get_texture().get()), m_Texture);
}

TEST_F(ManagedSprite, ATightlyPackedSpriteRefusesItsTextureRectangle)
{
    // Overwrites both flags set by the fixture, which leaves the sprite packed but no longer
    // rectangle-packed.
    m_Sprite->GetRenderDataForWrite().settingsRaw = kSpriteSettingsPacked;
    struct Case
    {
        const char* message;
        // Wrapped in a std::function so that getters with different return types fit in one table.
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Sprite is not rectangle-packed. TextureRect is invalid.", [&] { sprite->get_textureRect(); }},
        {"Sprite is not rectangle-packed. TextureRectOffset is invalid.", [&] { sprite->get_textureRectOffset(); }},
    };
    for (const Case& c : cases)
    {
        const Raised raised = RaisedBy(c.call);
        // The class is compared for identity, so an exception of some other class fails even if
        // its text were right.
        EXPECT_EQ(raised.klass, rt::ClassOf<OlvexEngine::OlvexException>());
        EXPECT_EQ(raised.message, c.message);
    }
    EXPECT_EQ(sprite->get_rect().width, 32.0f); // the rectangle itself stays readable
}

TEST_F(ManagedSprite, TheRendererTakesSpriteAndColour)
{
    m_Go = &CreateGameObjectWithComponents("Card", "Transform", "SpriteRenderer", nullptr);
    ::SpriteRenderer* native = static_cast<::SpriteRenderer*>(m_Go->FindComponentExact(kClassID_SpriteRenderer));
    ASSERT_NE(native, nullptr);
    rt::Ref<OlvexEngine::SpriteRenderer> renderer =
        rt::CastObject<OlvexEngine::SpriteRenderer>(ManagedWrapperOf(native));
    ASSERT_NE(renderer.get(), nullptr);

    renderer->set_sprite(sprite);
    // The wrapper passed in arrives as the native sprite's instance ID, and a null one below as 0.
    EXPECT_EQ(native->GetSprite(), m_Sprite->GetInstanceID());
    renderer->set_sprite(nullptr);
    EXPECT_EQ(native->GetSprite(), 0);

    // The four values differ, so swapped channels would show, and each is a sum of powers of two
    // that a float holds exactly, which permits comparing without a tolerance.
    renderer->set_color(OlvexEngine::Color(0.25f, 0.5f, 0.75f, 0.125f));
    EXPECT_EQ(native->GetColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 0.125f));
    const OlvexEngine::Color back = renderer->get_color();
    EXPECT_EQ(back.r, 0.25f);
    EXPECT_EQ(back.a, 0.125f);
}
