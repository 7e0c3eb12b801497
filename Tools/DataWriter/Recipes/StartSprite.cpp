#include "Tools/DataWriter/Recipes/StartSprite.h"

#include "Game/UIToolkit/Widgets/UISpriteAssetAnimator.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Meshes/SpriteRenderer.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/Recipes/StartSlider.h"
#include "Tools/DataWriter/TextureAssets.h"
#include "Tools/DataWriter/WriterKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t Word(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// The pips of faces 1-4 as fractions of the cell, as a die shows them.
const std::vector<std::array<float, 2>>& Pips(int face)
{
    static const std::vector<std::array<float, 2>> faces[kStartSpriteCells] = {
        {{0.5f, 0.5f}},
        {{0.3f, 0.7f}, {0.7f, 0.3f}},
        {{0.27f, 0.73f}, {0.5f, 0.5f}, {0.73f, 0.27f}},
        {{0.3f, 0.3f}, {0.3f, 0.7f}, {0.7f, 0.3f}, {0.7f, 0.7f}},
    };
    return faces[face];
}

// The atlas's pixels, bottom row first: each cell a face with a rounded rim; pips are discs.
std::vector<uint32_t> DicePixels()
{
    const int width = kStartSpriteCell * kStartSpriteCells, height = kStartSpriteCell;
    const uint32_t clear = Word(0, 0, 0, 0), rim = Word(40, 40, 48, 255), face = Word(250, 248, 240, 255);
    const uint32_t pip = Word(kStartSpritePipColor[0], kStartSpritePipColor[1], kStartSpritePipColor[2], 255);
    const float cell = float(kStartSpriteCell), corner = cell * 0.18f, radius = cell * 0.11f;
    std::vector<uint32_t> pixels(size_t(width) * height, clear);
    for (int n = 0; n < kStartSpriteCells; ++n)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kStartSpriteCell; ++x)
            {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                // Distance outside the rounded square that fills the cell less one pixel all round.
                const float inset = 1.0f + corner;
                const float dx = std::max(std::abs(px - cell * 0.5f) - (cell * 0.5f - inset), 0.0f);
                const float dy = std::max(std::abs(py - cell * 0.5f) - (cell * 0.5f - inset), 0.0f);
                const float outside = std::sqrt(dx * dx + dy * dy) - corner;
                uint32_t colour = outside > 0.0f ? clear : outside > -2.5f ? rim : face;
                for (const auto& p : Pips(n))
                {
                    const float ex = px - p[0] * cell, ey = py - p[1] * cell;
                    if (ex * ex + ey * ey <= radius * radius)
                        colour = pip;
                }
                pixels[size_t(y) * width + size_t(n * kStartSpriteCell + x)] = colour;
            }
    return pixels;
}

// Cell n of the atlas as a sprite centred on its object: a quad of the cell's size in units whose
// corners map onto the cell's pixels.
Sprite* MakeCellSprite(Texture2D* atlas, int n)
{
    auto* sprite =
        static_cast<Sprite*>(CreateObjectOfClass(kClassID_Sprite, 0, kMemBaseObject, kCreateObjectDefault));
    if (sprite == nullptr)
        return nullptr;
    sprite->SetObjectName(("StartDice_" + std::to_string(n)).c_str());
    const float cell = float(kStartSpriteCell), ppu = kStartSpritePixelsPerUnit;
    const Rectf rect{float(n) * cell, 0.0f, cell, cell};
    sprite->SetRect(rect);
    sprite->SetPixelsToUnits(ppu);
    SpriteRenderData& rd = sprite->GetRenderDataForWrite();
    rd.texture = PPtr<Texture2D>(atlas);
    static_cast<Rectf&>(rd.textureRect) = rect;
    rd.textureRectOffset = Vector2f(0.0f, 0.0f);
    rd.settingsRaw = kSpriteSettingsPacked | kSpriteSettingsRectanglePacking;
    // Units to pixels: the quad's centre is the cell's centre.
    rd.uvTransform = Vector4f(ppu, rect.x + cell * 0.5f, ppu, rect.y + cell * 0.5f);
    const float h = cell * 0.5f / ppu;
    const Vector2f corners[4] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
    rd.vertices.clear();
    for (const Vector2f& c : corners)
    {
        StoredSpriteVertex v;
        v.pos = Vector3f(c.x, c.y, 0.0f);
        v.uv = Vector2f(0.0f, 0.0f);
        rd.vertices.push_back(v);
    }
    rd.indices.clear();
    for (uint16_t i : {0, 1, 2, 2, 3, 0})
        rd.indices.push_back(i);
    return sprite;
}

bool AddSpriteObjects(WriterKit& kit, InstanceID material, const std::vector<Sprite*>& frames)
{
    if (!AddStartOverlayCamera(kit, "Sprite Camera", kStartSpriteLayer, kStartSpriteOrthographicSize))
        return false;

    GameObject* go = kit.Object(kStartSpriteObjectName, nullptr, kStartSpriteX, kStartSpriteY);
    auto* renderer = static_cast<SpriteRenderer*>(kit.Native(go, kClassID_SpriteRenderer));
    auto* animator = kit.Script<UISpriteAssetAnimator>(go);
    if (renderer == nullptr || animator == nullptr)
        return false;
    go->SetLayer(kStartSpriteLayer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    renderer->SetSprite(frames.front()->GetInstanceID());
    // The first face held for its steps, then one step a face.
    const int32_t steps = kStartSpriteFirstFaceSteps + int32_t(frames.size()) - 1;
    animator->frames = rt::NewArray<rt::Ref<OlvexEngine::Sprite>>(steps);
    for (int32_t i = 0; i < steps; ++i)
    {
        Sprite* face = frames[size_t(std::max(i - kStartSpriteFirstFaceSteps + 1, 0))];
        (*animator->frames)[i] = rt::Ref<OlvexEngine::Sprite>(rt::CastObject<OlvexEngine::Sprite>(ManagedWrapperOf(face)));
    }
    animator->framesPerSecond = kStartSpriteFramesPerSecond;
    animator->ignoreTimeScale = false;
    animator->loop = false;
    return true;
}
} // namespace

bool AddStartSprite(ObjectFileBuilder& builder, std::string* error)
{
    TextureAssetOptions options;
    options.mipMaps = false;
    options.wrapMode = 1; // clamped: a cell's edge never picks up the neighbouring one's wrap
    Texture2D* atlas = MakeTexture2DFromPixels("StartDice", kStartSpriteCell * kStartSpriteCells, kStartSpriteCell,
                                               DicePixels(), options, error);
    if (atlas == nullptr)
        return false;
    std::vector<Object*> assets = {atlas};
    std::vector<Sprite*> frames;
    for (int n = 0; n < kStartSpriteCells; ++n)
    {
        Sprite* sprite = MakeCellSprite(atlas, n);
        if (sprite == nullptr)
            break;
        frames.push_back(sprite);
        assets.push_back(sprite);
    }
    // The default resource file's sprite material: the renderer hands each frame's texture to the
    // draw in its property block.
    const InstanceID material =
        MapStandIn(builder, builder.AddExternalFile(kDefaultResourcesPath), kSpriteMaterialLocalIdentifier);
    WriterKitAssets kitAssets;
    bool added =
        int(frames.size()) == kStartSpriteCells && FindWriterKitAssets(builder, &kitAssets, error);
    if (added)
    {
        // The scene objects go to the builder before the assets: it destroys in that order. A kit
        // not finished destroys its own objects.
        WriterKit kit(builder, kitAssets);
        added = AddSpriteObjects(kit, material, frames);
        if (!added && error->empty())
            *error = "a start sprite object could not be made";
        added = added && kit.Finish(error);
    }
    else if (error->empty())
        *error = "the start sprite's frames were not made";
    // The builder owns what was made, added or not.
    for (Object* asset : assets)
        if (builder.AddOwnedObject(asset) == 0 && added)
        {
            *error = std::string("the start sprite's ") + asset->GetObjectName() + " was not added";
            added = false;
        }
    return added;
}
