// "olvex default resources": the engine's built-in assets the graphics start-up looks up by name
// (Runtime/Persistence/BuiltinResources.cpp): for now its shaders.
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/ShaderAssets.h"

namespace
{
const DataFileRecipeRegistration s_DefaultResources({"olvex default resources", 15, false, true, &AddBuiltinShaders});
} // namespace
