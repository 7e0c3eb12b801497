// "olvex default resources": the engine's built-in assets the graphics start-up looks up by name
// (Runtime/Persistence/BuiltinResources.cpp): its shaders, the materials that draw with them and
// the built-in font.
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/FontAssets.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/ShaderAssets.h"

namespace
{
bool AddDefaultResources(ObjectFileBuilder& builder, std::string* error)
{
    return AddBuiltinShaders(builder, error) && AddBuiltinMaterials(builder, error) &&
           AddBuiltinFontResources(builder, error);
}

const DataFileRecipeRegistration s_DefaultResources({"olvex default resources", 15, false, true, &AddDefaultResources});
} // namespace
