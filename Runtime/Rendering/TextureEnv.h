#pragma once
// Tintlore::TextureEnv: the record behind a texture property: the texture bound and its
// dimension, the dimension the property requires (kTexDimAny accepts all), the texture that
// stands in when none is assigned, and the scale and offset of the property's "_ST" vector
// (scale * uvScale, offset). A record inside a sheet writes that sheet's "_ST" vector.
// Threads: main thread.

#include "Runtime/Rendering/Texture.h"

#include <cstdint>

namespace Tintlore
{
class PropertySheet;

struct TextureEnv
{
    uint32_t dimension = kTexDimNone;
    int32_t declaredDimension = kTexDimAny;
    TextureID assignedTexture = 0;
    TextureID textureID = 0;
    PropertySheet* owner = nullptr;
    int32_t stOffset = -1;
    float uvScale[2] = {1, 1};
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
    int32_t defaultTextureName = -1;

    TextureEnv() = default;
    // dimension is both the current and the declared one; defaultName is interned (may be null).
    TextureEnv(int dimension, const char* defaultName);
    // Copies are free-standing until a sheet attaches them.
    TextureEnv(const TextureEnv& other);
    TextureEnv& operator=(const TextureEnv&) = default;

    // Assigns a texture id; 0 takes the substitute named by defaultTextureName. A texture of another
    // dimension than the declared one is reported and assigned all the same.
    void SetTexture(TextureID id, int newDimension, const Texture* texture, int newStOffset);
    // Values within 1e-6 of 1 (scale) or 0 (offset) store exactly 1 or 0.
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    // 0 scale.x, 1 scale.y, 2 offset.x, 3 offset.y.
    void SetScaleOffsetComponent(int index, float value);
    // Sets the texture's own UV scale and rewrites the owner's "_ST" vector when it has one.
    void SetUVScale(float x, float y);
    // (scale * uvScale, offset).
    void ScaleOffsetVector(float out[4]) const;
    // The binding handed to the device; no texture binds the declared dimension's default.
    void MakeBinding(int textureIndex, int samplerIndex, TextureBindingRecord* out);
};

// The device's stand-in texture for a dimension; installed by the texture code (0 until then).
typedef TextureID (*DefaultTextureSource)(int dimension);
void SetDefaultTextureSource(DefaultTextureSource source);
} // namespace Tintlore
