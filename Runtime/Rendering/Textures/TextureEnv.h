#pragma once
// Tintlore::TextureEnv, the record behind a texture property (declared with the device's built-in
// values, which keep an array of them: Runtime/Device/BuiltinParams.h); its operations live here
// because they read textures, sheets and the global shader state.
// Threads: main thread.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace Tintlore
{
// The device's stand-in texture for a dimension; installed by the texture code (0 until then).
typedef TextureID (*DefaultTextureSource)(int dimension);
void SetDefaultTextureSource(DefaultTextureSource source);
} // namespace Tintlore
