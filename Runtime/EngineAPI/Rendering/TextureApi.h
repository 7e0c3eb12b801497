#pragma once
// The managed texture API: Texture (width and height, virtual so a render texture answers its
// own), Texture2D (creation from script, pixel access, upload, screen reads, JPEG encoding) and
// RenderTexture. Members are extern wrappers of the internal calls (the natives live in
// Runtime/Rendering, TextureInternalCalls.h) or overloads with fixed values.
//
// Threads: the main thread. Failures: those of the natives: a destroyed receiver raises
// NullReferenceException, a texture that is not readable raises OlvexException.

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

namespace OlvexEngine
{
class Texture : public Object
{
    OLX_CLASS(Texture, Object)
public:
    static int32_t Internal_GetWidth(rt::Ref<Texture> texture);
    static int32_t Internal_GetHeight(rt::Ref<Texture> texture);
    virtual int32_t get_width() { return Internal_GetWidth(this); }
    virtual int32_t get_height() { return Internal_GetHeight(this); }
};

class RenderTexture : public Texture
{
    OLX_CLASS(RenderTexture, Texture)
public:
    static int32_t Internal_GetWidth(rt::Ref<RenderTexture> texture);
    static int32_t Internal_GetHeight(rt::Ref<RenderTexture> texture);
    int32_t get_width() override { return Internal_GetWidth(this); }
    int32_t get_height() override { return Internal_GetHeight(this); }
};

class Texture2D : public Texture
{
    OLX_CLASS(Texture2D, Texture)
public:
    // The texture-format code scripts get without naming one (RGBA32).
    static constexpr int32_t kDefaultFormat = 5;

    void ctor(int32_t width, int32_t height);
    void ctor(int32_t width, int32_t height, int32_t format, bool mipmap);
    static void Internal_Create(rt::Ref<Texture2D> self, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, intptr_t nativeTexture);

    void SetPixel(int32_t x, int32_t y, Color color);
    void SetPixels(rt::Ref<rt::Array<Color>> colors) { SetPixels(colors, 0); }
    // The whole of mip level `mip`: its size is the texture's shifted by the level (at least 1).
    void SetPixels(rt::Ref<rt::Array<Color>> colors, int32_t mip);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, rt::Ref<rt::Array<Color>> colors,
                   int32_t mip);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply() { Apply(true, false); }
    void ReadPixels(Rect source, int32_t destX, int32_t destY);
    rt::Ref<rt::Array<uint8_t>> EncodeToJPG(int32_t quality);
    rt::Ref<rt::Array<uint8_t>> EncodeToJPG() { return EncodeToJPG(75); }
};
} // namespace OlvexEngine
