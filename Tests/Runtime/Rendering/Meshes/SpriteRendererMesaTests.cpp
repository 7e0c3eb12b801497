// The sprite renderer on the OpenGL ES device on Mesa: a sprite of a generated texture drawn with
// the sprite shader's materials as the forward loop draws it (the material's pass, the renderer's
// matrix, SpriteRenderer::Render). The renderer hands its sprite's texture, and the alpha split,
// to the device in its property block, over whatever the material holds; the read-back pixels
// match a reference computed here within one step.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Meshes/SpriteRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Runtime/Rendering/ForwardDrawOnMesa.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

using namespace GlesTest;

namespace
{
constexpr int kSpriteTarget = 64;
// The sprite covers its texture pixel for pixel at one pixel per unit, so every pixel centre
// samples one texel centre. Its centre is the game object's position.
constexpr int kSpriteX = 10, kSpriteY = 18, kSpriteTexWidth = 32, kSpriteTexHeight = 16;
const uint8_t kSpriteBackground[4] = {51, 102, 153, 255};

uint8_t SpriteTexelByte(int x, int y, int channel)
{
    switch (channel)
    {
    case 0: return static_cast<uint8_t>(x * 7 + 10);
    case 1: return static_cast<uint8_t>(y * 13 + 30);
    case 2: return static_cast<uint8_t>(250 - 3 * (x + y));
    default: return static_cast<uint8_t>(120 + (x * 5 + y) % 130);
    }
}
// The alpha texture's red channel, different from the sprite's alpha everywhere.
uint8_t AlphaTexelByte(int x, int y) { return static_cast<uint8_t>(20 + (3 * x + 7 * y) % 90); }

void FillSpriteTexel(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    for (int c = 0; c < 4; ++c)
        pixel[c] = SpriteTexelByte(x, y, c);
}
void FillAlphaTexel(Texture2D*, uint8_t* pixel, int x, int y, int, int)
{
    pixel[0] = AlphaTexelByte(x, y);
    pixel[1] = pixel[2] = 0;
    pixel[3] = 255;
}
// A flat magenta, which must never show.
void FillOtherTexel(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = 255, pixel[1] = 0, pixel[2] = 255, pixel[3] = 255;
}

Sprite* MakeWholeTextureSprite(Texture2D* texture, Texture2D* alpha)
{
    Sprite* sprite = NewEngineObject<Sprite>(4, kMemBaseObject);
    const Rectf rect{0, 0, float(kSpriteTexWidth), float(kSpriteTexHeight)};
    sprite->SetRect(rect);
    sprite->SetPixelsToUnits(1.0f);
    SpriteRenderData& rd = sprite->GetRenderDataForWrite();
    rd.texture = PPtr<Texture2D>(texture);
    rd.alphaTexture = PPtr<Texture2D>(alpha != nullptr ? alpha->GetInstanceID() : 0);
    static_cast<Rectf&>(rd.textureRect) = rect;
    rd.settingsRaw = kSpriteSettingsPacked | kSpriteSettingsRectanglePacking;
    rd.uvTransform = Vector4f(1.0f, kSpriteTexWidth * 0.5f, 1.0f, kSpriteTexHeight * 0.5f);
    const float w = kSpriteTexWidth * 0.5f, h = kSpriteTexHeight * 0.5f;
    for (const Vector3f p : {Vector3f(-w, -h, 0), Vector3f(-w, h, 0), Vector3f(w, h, 0), Vector3f(w, -h, 0)})
    {
        StoredSpriteVertex v;
        v.pos = p;
        v.uv = Vector2f(0, 0);
        rd.vertices.push_back(v);
    }
    for (uint16_t i : {0, 1, 2, 2, 3, 0})
        rd.indices.push_back(i);
    sprite->AwakeAfterLoad(0);
    return sprite;
}
} // namespace

TEST(SpriteRendererOnMesa, TheSpriteShowsItsOwnTexturesOverTheMaterials)
{
    RendererWorldOnMesa world;
    {
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        GfxDeviceGLES& device = scope.Device();
        LogCapture log;

        Shader* error = MakeParsedShippedShader(BuiltinShaders(), "Hidden/InternalErrorShader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefault(error);
        Shader* spriteShader = MakeParsedShippedShader(BuiltinShaders(), kSpriteShaderName);
        ASSERT_NE(spriteShader, nullptr);
        Texture2D* texture =
            CreateGeneratedTexture2D("SpriteTexture", kSpriteTexWidth, kSpriteTexHeight, kTexFormatRGBA32, &FillSpriteTexel, 0, false);
        Texture2D* alpha =
            CreateGeneratedTexture2D("SpriteAlpha", kSpriteTexWidth, kSpriteTexHeight, kTexFormatRGBA32, &FillAlphaTexel, 0, false);
        Texture2D* other =
            CreateGeneratedTexture2D("OtherTexture", kSpriteTexWidth, kSpriteTexHeight, kTexFormatRGBA32, &FillOtherTexel, 0, false);
        ASSERT_TRUE(texture != nullptr && alpha != nullptr && other != nullptr);

        struct Case
        {
            const char* what;
            Texture* materialMainTex;
            Texture2D* alphaTexture;
        } cases[] = {
            // The built-in material holds no texture: without the block it draws the shader's white.
            {"the built-in material", nullptr, nullptr},
            {"a material with a main texture of its own", other, nullptr},
            // The split keyword, "_AlphaTex" and "_AlphaSplitEnabled" 1 all come from the renderer.
            {"a sprite with an alpha texture", nullptr, alpha},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            Material* material = MakeSpriteMaterial(spriteShader->GetInstanceID(), "Sprites-Default", c.materialMainTex);
            ASSERT_NE(material, nullptr);
            ASSERT_EQ(material->ResolvedShader(), spriteShader);
            Sprite* sprite = MakeWholeTextureSprite(texture, c.alphaTexture);
            GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
            static_cast<Transform*>(go.FindTransform())
                ->SetLocalPosition(Vector3f(kSpriteX + kSpriteTexWidth * 0.5f, kSpriteY + kSpriteTexHeight * 0.5f, 0));
            auto* renderer = static_cast<SpriteRenderer*>(go.FindComponentExact(kClassID_SpriteRenderer));
            ASSERT_NE(renderer, nullptr);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            renderer->SetSprite(sprite->GetInstanceID());

            const std::vector<uint8_t> pixels =
                DrawRendererAsTheForwardLoop(device, *material, *renderer, kSpriteTarget, kSpriteBackground);
            ASSERT_FALSE(pixels.empty());

            // The sprite's texel (its alpha from the alpha texture's red when it has one), blended.
            EXPECT_EQ(CountBlendMismatches(pixels, kSpriteTarget, kSpriteTarget, kSpriteBackground,
                                           [&](int x, int y, Rgba& out) {
                                               const int tx = x - kSpriteX, ty = y - kSpriteY;
                                               if (tx < 0 || tx >= kSpriteTexWidth || ty < 0 || ty >= kSpriteTexHeight)
                                                   return false;
                                               const uint8_t a = c.alphaTexture != nullptr ? AlphaTexelByte(tx, ty)
                                                                                           : SpriteTexelByte(tx, ty, 3);
                                               out = {SpriteTexelByte(tx, ty, 0) / 255.0,
                                                      SpriteTexelByte(tx, ty, 1) / 255.0,
                                                      SpriteTexelByte(tx, ty, 2) / 255.0, a / 255.0};
                                               return true;
                                           }),
                      0);
            DestroyObjectImmediateChecked(&go, 0);
            DestroyObjectNow(sprite);
            DestroyObjectNow(material);
        }
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();

        DestroyObjectNow(other);
        DestroyObjectNow(alpha);
        DestroyObjectNow(texture);
        DestroyObjectNow(spriteShader);
        Shader::ReleaseDefaultRuntimeShader();
        DestroyObjectNow(error);
    }
}
