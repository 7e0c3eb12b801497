// "fonts.assets": the dynamic fonts of the client's text, over the installed font files: DejaVu
// Sans for Latin text, WenQuanYi Micro Hei and Droid Sans Fallback for Chinese; and the toolkit's
// fonts over the first two, as UIAssetNames names them. Each font carries its own material, as a
// font made at run time does: the engine's font shader (in the default resource file) over the
// font's atlas, so text drawn with a stored font is not empty.
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Tools/DataWriter/FontAssets.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/ToolkitAssets.h"

namespace
{
bool FillFonts(ObjectFileBuilder& builder, std::string* error)
{
    struct Row
    {
        const char* name;
        const char* path;
        std::vector<std::string> fallbacks;
        const char* toolkitName; // null: no toolkit font over it
    };
    const Row rows[] = {
        {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", {"Heiti SC"}, UIAssetNames::kLatinFont},
        {"WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", {"Arial"}, UIAssetNames::kChineseFont},
        {"Droid Sans Fallback", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", {"Arial"}, nullptr},
    };
    std::vector<ToolkitFontSource> toolkitFonts;
    const InstanceID fontShader =
        MapStandIn(builder, builder.AddExternalFile(kDefaultResourcesPath), kFontShaderLocalIdentifier);
    for (const Row& row : rows)
    {
        FontAsset asset = MakeDynamicFontAsset(row.name, row.path, 24, row.fallbacks, error);
        if (asset.font == nullptr)
            return false;
        Material* material = MakeFontMaterial(fontShader, row.name, asset.texture);
        asset.font->m_DefaultMaterial = PPtr<Material>(material);
        if (builder.AddOwnedObject(asset.font) == 0 || builder.AddOwnedObject(asset.texture) == 0 ||
            builder.AddOwnedObject(material) == 0)
        {
            *error = std::string("the font ") + row.name + " was not added";
            return false;
        }
        if (row.toolkitName != nullptr)
            toolkitFonts.push_back({row.toolkitName, asset.font});
    }
    return AddToolkitFonts(builder, toolkitFonts, error);
}

const DataFileRecipeRegistration s_Fonts({"fonts.assets", 15, false, true, &FillFonts});
} // namespace
