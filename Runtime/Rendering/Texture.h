#pragma once
// Texture: what shader properties read of a texture. The texture classes fill these values when
// they upload; property sheets and texture environments only read them.

#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>

enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5,
};

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" outside 0-5.
const char* TextureDimensionName(int dimension);

class Texture
{
public:
    virtual ~Texture() = default;

    TextureID textureId = 0;
    int dimension = kTexDim2D;
    int width = 0;
    int height = 0;
    float texelWidth = 1.0f;  // 1 / uploaded data width
    float texelHeight = 1.0f;
    int usageMode = 0;        // selects the shader decode values
    bool linearColorSpace = false; // the texture holds linear (sRGB-decoded) data
};
