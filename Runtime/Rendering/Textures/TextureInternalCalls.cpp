#include "Runtime/Rendering/Textures/TextureInternalCalls.h"

#include "Platform/Ravlet/Array.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/Calls/TextureCalls.h"
#include "Runtime/EngineAPI/Calls/WebRequestsCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Web/WebRequestNatives.h"
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace
{
std::atomic<bool> s_ScreenReadingAllowed{true};

static_assert(sizeof(OlvexEngine::Color) == sizeof(ColorRGBA), "colours cross as the engine's float colour");

Texture2D& ReadableTexture(rt::Object* self)
{
    Texture2D& texture = NativeObjectOrThrow<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseEngineException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                             "can make the texture readable in the Texture Import Settings.",
                             texture.GetObjectName());
    return texture;
}

int32_t TextureWidth(rt::Object* self) { return NativeObjectOrThrow<Texture>(self).GetDataWidth(); }
int32_t TextureHeight(rt::Object* self) { return NativeObjectOrThrow<Texture>(self).GetDataHeight(); }
int32_t RenderTextureWidth(rt::Object* self) { return NativeObjectOrThrow<RenderTexture>(self).GetWidth(); }
int32_t RenderTextureHeight(rt::Object* self) { return NativeObjectOrThrow<RenderTexture>(self).GetHeight(); }

void Texture2DCreate(rt::Object* wrapper, int32_t width, int32_t height, int32_t format, int32_t mipmap,
                     int32_t linear, intptr_t nativeTexture)
{
    // Scripts cannot make empty textures: the texture itself accepts a side of 0, the script API does not.
    if (width < 1 || height < 1)
        RaiseEngineException("Failed to create texture because of invalid parameters.");
    Texture2D* texture = static_cast<Texture2D*>(ProduceObject<Texture2D>(kMemTexture, kCreateObjectDefault));
    Object::AssignNewInstanceID(texture);
    texture->ResetToDefaults();
    if (!texture->InitTexture(width, height, static_cast<TextureFormat>(format), mipmap != 0 ? kTextureCreateMipMaps : 0,
                              1, -1, reinterpret_cast<void*>(nativeTexture)))
    {
        DestroyObjectNow(texture);
        RaiseEngineException("Failed to create texture because of invalid parameters.");
    }
    texture->ChangeColorSpace(linear != 0 ? 0 : 1);
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, texture);
    // Objects made by code wake as clones do.
    texture->AwakeAfterLoad(kAwakeCloned);
}

void Texture2DSetPixel(rt::Object* self, int32_t x, int32_t y, const OlvexEngine::Color* color)
{
    ReadableTexture(self).SetPixel(0, x, y, ColorRGBA(color->r, color->g, color->b, color->a));
}

void Texture2DSetPixels(rt::Object* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                        rt::Array<OlvexEngine::Color>* colors, int32_t mip)
{
    Texture2D& texture = ReadableTexture(self);
    const int32_t count = colors != nullptr ? colors->Length() : 0;
    const ColorRGBA* data = colors != nullptr ? reinterpret_cast<const ColorRGBA*>(colors->begin()) : nullptr;
    texture.SetPixels(x, y, blockWidth, blockHeight, count, data, mip, 0);
}

void Texture2DApply(rt::Object* self, int32_t updateMipmaps, int32_t makeNoLongerReadable)
{
    ReadableTexture(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

void Texture2DReadPixels(rt::Object* self, const OlvexEngine::Rect* source, int32_t destX, int32_t destY,
                         int32_t recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture(self);
    if (!IsScreenReadingAllowed())
        RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture "
                               "without proper crossdomain.xml authorization");
    // Targets drawn with the flipped projection come back upside down unless the device already
    // uses the OpenGL conventions.
    const bool flip = !GetGraphicsCaps().usesOpenGLConventions;
    texture.ReadPixels(0, static_cast<int>(source->x), static_cast<int>(source->y), static_cast<int>(source->width),
                       static_cast<int>(source->height), destX, destY, flip, recalculateMipMaps != 0);
}

rt::Array<uint8_t>* Texture2DEncodeToJPG(rt::Object* self, int32_t quality)
{
    Texture2D& texture = ReadableTexture(self);
    dynamic_array<uint8_t> bytes;
    if (!texture.EncodeTo(bytes, 1, std::clamp(quality, 0, 100)))
        return nullptr;
    rt::Array<uint8_t>* result = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), result->begin());
    return result;
}

rt::Object* WWWGetTexture(OlvexEngine::WWW* self, int32_t markNonReadable)
{
    ::WWW* request = WWWRequestOrThrow(self);
    if (request->GetType() == ::WWW::kTypeCached)
    {
        OLVEX_ERROR("WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    Texture2D* texture = NewEngineObject<Texture2D>(kAwakeCloned, kMemTexture);
    if (!request->IsDownloadFinished())
        texture->LoadImageAndUpload(nullptr, 0, markNonReadable != 0); // the placeholder until it is
    else
    {
        // The transfer may still append (a body after an error status): decode under its lock.
        request->LockPartialData();
        const uint8_t* data = request->GetData();
        texture->LoadImageAndUpload(data, data != nullptr ? static_cast<size_t>(request->GetSize()) : 0,
                                    markNonReadable != 0);
        request->UnlockPartialData();
        // Pixels from a place the cross-domain policy did not allow may not reach scripts, nor
        // may anything drawn with them: the screen is locked for the rest of the process.
        if (request->GetSecurityPolicy() != ::WWW::kSecurityPolicyAllowed)
        {
            texture->SetIsReadable(false);
            ForbidScreenReading();
        }
    }
    return ManagedWrapperOf(texture);
}

const InternalCallEntry kTextureCalls[] = {
    {texture_calls::TextureWidth, &TextureWidth},
    {texture_calls::TextureHeight, &TextureHeight},
    {texture_calls::TextureCreate, &Texture2DCreate},
    {texture_calls::SetPixel, &Texture2DSetPixel},
    {texture_calls::SetPixels, &Texture2DSetPixels},
    {texture_calls::Apply, &Texture2DApply},
    {texture_calls::ReadPixels, &Texture2DReadPixels},
    {texture_calls::EncodeToJPG, &Texture2DEncodeToJPG},
    {texture_calls::RenderTextureWidth, &RenderTextureWidth},
    {texture_calls::RenderTextureHeight, &RenderTextureHeight},
    {web_requests_calls::WebRequestsGetTexture, &WWWGetTexture},
};
static_assert(std::size(kTextureCalls) == 2 + 6 + 2 + 1);
} // namespace

void ForbidScreenReading() { s_ScreenReadingAllowed = false; }
bool IsScreenReadingAllowed() { return s_ScreenReadingAllowed; }
void ResetScreenReading() { s_ScreenReadingAllowed = true; }

void RegisterTextureInternalCalls() { RegisterEngineObjectNatives(kTextureCalls, std::size(kTextureCalls)); }
