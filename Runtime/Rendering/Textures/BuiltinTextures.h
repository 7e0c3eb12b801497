#pragma once
// The engine's own textures, computed from formulas at start-up (identical on every run): plain
// colours, a flat normal map, the default textures of unbound samplers, a random rotation
// texture, a greyscale ramp, halo and light attenuation falloffs, dither masks for cross-fades
// and a specular lookup table. They are made once per process and live until it ends; the
// device's built-in texture records point at them.
//
// Threads: main thread. Failures: a texture that was not made (the volume textures on a device
// without them) answers null from its accessor and id 0 from the default table.

#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Rendering/Textures/Texture.h"

class Texture2D;
class Cubemap;
class Texture3D;

// Makes the textures once (later calls return at once) and fills the device's records.
void InitBuiltinTextures();
// Points the current device's built-in texture records at the textures.
void BindBuiltinTextureParams();
// Forgets the textures (their objects stay with their owner); tests and process end.
void ResetBuiltinTextureTable();

namespace BuiltinTexture
{
Texture2D* White();
Texture2D* Black();
Texture2D* Attenuation();
Texture2D* Halo();
Cubemap* BlackCube();
TextureID BlackId();
TextureID BlackCubeId();
// Kind 0 none, 1 the 2D default, 2 the 3D default, 3 the cube default, 4 the 2D default again.
TextureID DefaultTextureId(int kind);
// Any of the textures by its name ("OlvexWhite", ...); null when not made.
Texture* Find(const char* name);
} // namespace BuiltinTexture

// Fills one pixel at the address; x and y are its position in a width x height image.
typedef void (*GeneratedPixelCallback)(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height);
typedef void (*GeneratedTexelCallback)(uint8_t* texel, float x, float y, float z);
typedef void (*GeneratedVoxelCallback)(uint8_t* voxel, int x, int y, int z, int width, int height, int depth);

// Engine-made textures (hide flags 61, the colour space and the name set), every pixel filled in
// storage order and uploaded. The 16 form steps 2-byte pixels (R16).
Texture2D* CreateGeneratedTexture2D(const char* name, int width, int height, TextureFormat format,
                                    GeneratedPixelCallback callback, int colorSpace, bool mipMaps);
Texture2D* CreateGeneratedTexture2D16(const char* name, int width, int height, TextureFormat format,
                                      GeneratedPixelCallback callback, int colorSpace, bool mipMaps);
Cubemap* CreateGeneratedCubemap(const char* name, int size, TextureFormat format, GeneratedTexelCallback callback,
                                int colorSpace);
Texture3D* CreateGeneratedTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                    GeneratedVoxelCallback callback, int colorSpace);
