#pragma once
// The internal calls behind Texture, RenderTexture and Texture2D (TextureApi.cpp): one row each,
// with the wrapper's signature text and the native's type. TextureApi.cpp makes its slots from the
// rows and every native registers against its row's key (namespace texture_calls), so a native of
// another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_TEXTURE_CALLS(X)                                                                                   \
    X(TextureWidth, "OlvexEngine.Texture::Internal_GetWidth(OlvexEngine.Texture)", int32_t(rt::Object*))         \
    X(TextureHeight, "OlvexEngine.Texture::Internal_GetHeight(OlvexEngine.Texture)", int32_t(rt::Object*))       \
    X(RenderTextureWidth, "OlvexEngine.RenderTexture::Internal_GetWidth(OlvexEngine.RenderTexture)", int32_t(rt::Object*)) \
    X(RenderTextureHeight, "OlvexEngine.RenderTexture::Internal_GetHeight(OlvexEngine.RenderTexture)", int32_t(rt::Object*)) \
    X(TextureCreate, "OlvexEngine.Texture2D::Internal_Create(OlvexEngine.Texture2D,System.Int32,System.Int32,OlvexEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)", void(rt::Object*, int32_t, int32_t, int32_t, int32_t, int32_t, intptr_t)) \
    X(SetPixel, "OlvexEngine.Texture2D::INTERNAL_CALL_SetPixel(OlvexEngine.Texture2D,System.Int32,System.Int32,OlvexEngine.Color&)", void(rt::Object*, int32_t, int32_t, const OlvexEngine::Color*)) \
    X(SetPixels, "OlvexEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,OlvexEngine.Color[],System.Int32)", void(rt::Object*, int32_t, int32_t, int32_t, int32_t, rt::Array<OlvexEngine::Color>*, int32_t)) \
    X(Apply, "OlvexEngine.Texture2D::Apply(System.Boolean,System.Boolean)", void(rt::Object*, int32_t, int32_t)) \
    X(ReadPixels, "OlvexEngine.Texture2D::INTERNAL_CALL_ReadPixels(OlvexEngine.Texture2D,OlvexEngine.Rect&,System.Int32,System.Int32,System.Boolean)", void(rt::Object*, const OlvexEngine::Rect*, int32_t, int32_t, int32_t)) \
    X(EncodeToJPG, "OlvexEngine.Texture2D::EncodeToJPG(System.Int32)", rt::Array<uint8_t>*(rt::Object*, int32_t))

namespace texture_calls
{
OLVEX_TEXTURE_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
