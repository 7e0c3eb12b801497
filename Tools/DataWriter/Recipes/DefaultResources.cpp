// "olvex default resources": the engine's built-in assets the graphics start-up looks up by name
// (Runtime/Persistence/BuiltinResources.cpp): its shaders, the materials that draw with them and
// the built-in font and the built-in GUI skin (a script object, so the recipe needs the scripting
// manager the toolkit's recipes share).
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/FontAssets.h"
#include "Tools/DataWriter/GUISkinAsset.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/ShaderAssets.h"
#include "Tools/DataWriter/ToolkitAssets.h"

namespace
{
bool AddDefaultResources(ObjectFileBuilder& builder, std::string* error)
{
    // Texts without a font of their own (a legacy GUI text) draw with the built-in font and the
    // file's font material, which takes that font's atlas.
    return AddBuiltinShaders(builder, error) && AddBuiltinMaterials(builder, error) &&
           AddBuiltinFontResources(builder, error, MapStandIn(builder, 0, kFontMaterialLocalIdentifier)) &&
           EnsureToolkitScripting(error) && AddBuiltinGUISkin(builder, error);
}

const DataFileRecipeRegistration s_DefaultResources({"olvex default resources", 15, false, true, &AddDefaultResources});
} // namespace
