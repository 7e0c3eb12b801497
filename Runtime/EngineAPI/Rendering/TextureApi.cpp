/*
 * Passes script calls on textures to the engine through slots that one macro list declares, then
 * registers the classes with the runtime. Shorter overloads fill in fixed values and end in the
 * longest form, which makes the single native call. Managed references cross as raw pointers,
 * structs by address and flags as 0 or 1. No texture state is kept here; even the size used for a
 * whole-level write is asked for again on each call.
 */
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/TextureCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_TEXTURE_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

int32_t Texture::Internal_GetWidth(rt::Ref<Texture> texture)
{
    return s_TextureWidth(texture.get());
}

int32_t Texture::Internal_GetHeight(rt::Ref<Texture> texture)
{
    return s_TextureHeight(texture.get());
}

// Hides the base class's static of the same name rather than overriding it. The virtual get_width
// and get_height pick between the two, so a RenderTexture held as a Texture still reaches these
// calls.
int32_t RenderTexture::Internal_GetWidth(rt::Ref<RenderTexture> texture)
{
    return s_RenderTextureWidth(texture.get());
}

int32_t RenderTexture::Internal_GetHeight(rt::Ref<RenderTexture> texture)
{
    return s_RenderTextureHeight(texture.get());
}

void Texture2D::ctor(int32_t width, int32_t height)
{
    // Same as the four-argument form with format 5 and mipmaps on; both leave linear off and pass
    // 0 as the native texture.
    Internal_Create(this, width, height, kDefaultFormat, true, false, 0);
}

void Texture2D::ctor(int32_t width, int32_t height, int32_t format, bool mipmap)
{
    Internal_Create(this, width, height, format, mipmap, false, 0);
}

void Texture2D::Internal_Create(rt::Ref<Texture2D> self, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, intptr_t nativeTexture)
{
    s_TextureCreate(
        self.get(), width, height, format, mipmap ? 1 : 0, linear ? 1 : 0, nativeTexture);
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    s_SetPixel(this, x, y, &color);
}

void Texture2D::SetPixels(rt::Ref<rt::Array<Color>> colors, int32_t mip)
{
    // An arithmetic shift by the level modulo 32, as the managed shift operator does.
    const int32_t shift = mip & 31;
    // For a 256 by 64 texture, level 3 gives 32 by 8. Level 7 gives 2 by 0, and the height is then
    // raised to 1. The size comes from the masked shift, but the native gets `mip` as the caller
    // passed it.
    int32_t width = get_width() >> shift;
    int32_t height = get_height() >> shift;
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    SetPixels(0, 0, width, height, colors, mip);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                          rt::Ref<rt::Array<Color>> colors, int32_t mip)
{
    s_SetPixels(
        this, x, y, blockWidth, blockHeight, colors.get(), mip);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    s_Apply(this, updateMipmaps ? 1 : 0, makeNoLongerReadable ? 1 : 0);
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY)
{
    // `source` is this call's own copy, so its address is good only until the native returns.
    s_ReadPixels(this, &source, destX, destY, 1);
}

rt::Ref<rt::Array<uint8_t>> Texture2D::EncodeToJPG(int32_t quality)
{
    return rt::Ref<rt::Array<uint8_t>>(s_EncodeToJPG(this, quality));
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(Texture, "Texture", "OlvexEngine", rt::kEngineImageName)
{
    c.method("Internal_GetWidth", &Texture::Internal_GetWidth);
    c.method("Internal_GetHeight", &Texture::Internal_GetHeight);
    c.property("width", &Texture::get_width);
    c.property("height", &Texture::get_height);
}

OLX_REGISTER_NAMED(RenderTexture, "RenderTexture", "OlvexEngine", rt::kEngineImageName)
{
    c.method("Internal_GetWidth", &RenderTexture::Internal_GetWidth);
    c.method("Internal_GetHeight", &RenderTexture::Internal_GetHeight);
    c.property("width", &RenderTexture::get_width);
    c.property("height", &RenderTexture::get_height);
}

OLX_REGISTER_NAMED(Texture2D, "Texture2D", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Overloaded members need their signature spelled out, since the bare member name does not say
    // which one is meant.
    c.ctor(rt::overload<void(int32_t, int32_t)>(&Texture2D::ctor));
    c.ctor(rt::overload<void(int32_t, int32_t, int32_t, bool)>(&Texture2D::ctor));
    c.method("Internal_Create", &Texture2D::Internal_Create);
    c.method("SetPixel", &Texture2D::SetPixel);
    c.method("SetPixels", rt::overload<void(rt::Ref<rt::Array<Color>>)>(&Texture2D::SetPixels));
    c.method("SetPixels", rt::overload<void(rt::Ref<rt::Array<Color>>, int32_t)>(&Texture2D::SetPixels));
    c.method("SetPixels", rt::overload<void(int32_t, int32_t, int32_t, int32_t, rt::Ref<rt::Array<Color>>, int32_t)>(
                              &Texture2D::SetPixels));
    c.method("Apply", rt::overload<void()>(&Texture2D::Apply));
    c.method("Apply", rt::overload<void(bool, bool)>(&Texture2D::Apply));
    c.method("ReadPixels", &Texture2D::ReadPixels);
    // Registered apart from the form with a quality, because scripts see two methods; this one
    // encodes at 75.
    c.method("EncodeToJPG", rt::overload<rt::Ref<rt::Array<uint8_t>>()>(&Texture2D::EncodeToJPG));
    c.method("EncodeToJPG", rt::overload<rt::Ref<rt::Array<uint8_t>>(int32_t)>(&Texture2D::EncodeToJPG));
}
