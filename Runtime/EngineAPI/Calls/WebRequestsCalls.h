#pragma once
// The internal calls behind WWW, Resources and TextAsset (WebRequests.cpp): one row each, with the
// wrapper's signature text and the native's type. WebRequests.cpp makes its slots from the rows and
// every native registers against its row's key (namespace web_requests_calls), so a native of
// another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_WEB_REQUESTS_CALLS(X)                                                                                  \
    X(InitWWW, "OlvexEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])", void(OlvexEngine::WWW*, rt::String*, OlvexEngine::ByteArray*, OlvexEngine::StringArray*)) \
    X(DestroyWWW, "OlvexEngine.WWW::DestroyWWW(System.Boolean)", void(OlvexEngine::WWW*, int32_t))                   \
    X(IsDone, "OlvexEngine.WWW::get_isDone()", int32_t(OlvexEngine::WWW*))                                           \
    X(Progress, "OlvexEngine.WWW::get_progress()", float(OlvexEngine::WWW*))                                         \
    X(Error, "OlvexEngine.WWW::get_error()", rt::String*(OlvexEngine::WWW*))                                         \
    X(Bytes, "OlvexEngine.WWW::get_bytes()", OlvexEngine::ByteArray*(OlvexEngine::WWW*))                             \
    X(Headers, "OlvexEngine.WWW::get_responseHeadersString()", rt::String*(OlvexEngine::WWW*))                       \
    X(WebRequestsGetTexture, "OlvexEngine.WWW::GetTexture(System.Boolean)", rt::Object*(OlvexEngine::WWW*, int32_t)) \
    X(GetAudioClipInternal, "OlvexEngine.WWW::GetAudioClipInternal(System.Boolean,System.Boolean,OlvexEngine.AudioType)", \
      rt::Object*(OlvexEngine::WWW*, int32_t, int32_t, OlvexEngine::AudioType))                                     \
    X(Load, "OlvexEngine.Resources::Load(System.String,System.Type)", rt::Object*(rt::String*, rt::Type*))           \
    X(FindAll, "OlvexEngine.Resources::FindObjectsOfTypeAll(System.Type)", rt::ArrayBase*(rt::Type*))                \
    X(UnloadUnused, "OlvexEngine.Resources::UnloadUnusedAssets()", rt::Object*())                                    \
    X(Text, "OlvexEngine.TextAsset::get_text()", rt::String*(OlvexEngine::TextAsset*))                               \
    X(TextBytes, "OlvexEngine.TextAsset::get_bytes()", OlvexEngine::ByteArray*(OlvexEngine::TextAsset*))

namespace web_requests_calls
{
OLVEX_WEB_REQUESTS_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
