// "olvex default resources": the engine's built-in assets the graphics start-up looks up by name
// (Runtime/Persistence/BuiltinResources.cpp): its shaders, the materials that draw with them, the
// built-in font, the built-in GUI skin (a script object, so the recipe needs the scripting
// manager the toolkit's recipes share), the spot lights' default cookie and the built-in meshes.
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/FontAssets.h"
#include "Tools/DataWriter/GUISkinAsset.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/MeshAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/ShaderAssets.h"
#include "Tools/DataWriter/TextureAssets.h"
#include "Tools/DataWriter/ToolkitAssets.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int64_t kSpotCookieLocalIdentifier = 10001;
constexpr int kSpotCookieSize = 64;

// "Soft.psd": white, its alpha falling off smoothly from the centre to nothing at the edge of the
// inscribed circle, so a spot light's cone ends softly.
bool AddSpotCookie(ObjectFileBuilder& builder, std::string* error)
{
    std::vector<uint32_t> pixels;
    const float half = kSpotCookieSize * 0.5f;
    for (int y = 0; y < kSpotCookieSize; ++y)
        for (int x = 0; x < kSpotCookieSize; ++x)
        {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float t = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            const uint32_t alpha = uint32_t(std::lround(255.0f * t * t * (3.0f - 2.0f * t)));
            pixels.push_back(0x00FFFFFFu | (alpha << 24));
        }
    TextureAssetOptions options;
    options.wrapMode = 1; // clamped: nothing outside the cone
    Texture2D* cookie = MakeTexture2DFromPixels("Soft.psd", kSpotCookieSize, kSpotCookieSize, pixels, options, error);
    if (cookie == nullptr)
        return false;
    if (builder.AddOwnedObject(cookie, kSpotCookieLocalIdentifier) == 0)
    {
        *error = "the default spot cookie was not added";
        return false;
    }
    return true;
}

bool AddDefaultResources(ObjectFileBuilder& builder, std::string* error)
{
    // Texts without a font of their own (a legacy GUI text) draw with the built-in font and the
    // file's font material, which takes that font's atlas.
    return AddBuiltinShaders(builder, error) && AddBuiltinMaterials(builder, error) &&
           AddBuiltinFontResources(builder, error, MapStandIn(builder, 0, kFontMaterialLocalIdentifier)) &&
           EnsureToolkitScripting(error) && AddBuiltinGUISkin(builder, error) && AddSpotCookie(builder, error) &&
           AddBuiltinMeshes(builder, false, error);
}

const DataFileRecipeRegistration s_DefaultResources({"olvex default resources", 15, false, true, &AddDefaultResources});
} // namespace
