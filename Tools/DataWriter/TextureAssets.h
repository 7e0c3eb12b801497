#pragma once
// Texture assets for the data writer's recipes: Texture2D and Cubemap objects made from PNG or
// JPEG bytes (or files) through the engine's own image loading. PNG gives ARGB32, JPEG RGB24;
// byte formats only, so a file of either byte order stores the pixels as they are.
//
// Threads: main thread. Failures: null with `error` set; nothing is left behind.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Texture2D;
class Cubemap;

struct TextureAssetOptions
{
    bool mipMaps = true;
    bool readable = false;
    int filterMode = 1;
    int wrapMode = 0;
    int aniso = 1;
};

Texture2D* MakeTexture2DFromImage(const char* name, const uint8_t* bytes, size_t count,
                                  const TextureAssetOptions& options, std::string* error);
Texture2D* MakeTexture2DFromImageFile(const char* name, const std::string& path, const TextureAssetOptions& options,
                                      std::string* error);
// A texture of the given RGBA pixels (width x height, bottom row first), as code makes one.
Texture2D* MakeTexture2DFromPixels(const char* name, int width, int height, const std::vector<uint32_t>& rgba,
                                   const TextureAssetOptions& options, std::string* error);
// Six faces (+X, -X, +Y, -Y, +Z, -Z) of one square power-of-two size.
Cubemap* MakeCubemapFromImages(const char* name, const std::vector<std::vector<uint8_t>>& faces,
                               const TextureAssetOptions& options, std::string* error);
