// Natives of loading and downloading from scripts: WWW over the engine's web request, Resources
// over the resource manager, TextAsset over the text asset.

#include "Runtime/EngineAPI/EngineApiInternalCalls.h"

#include "Runtime/EngineAPI/Calls/WebRequestsCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/EngineAPI/Web/WebRequestNatives.h"

#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Persistence/WebStreams/WWW.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <cstring>

namespace
{
using ScriptBool = int32_t;
using OlvexEngine::ByteArray;
using OlvexEngine::StringArray;

::WWW* RequestOrThrow(OlvexEngine::WWW* self) { return WWWRequestOrThrow(self); }

// Copies native memory into a fresh script byte array, so the result doesn't depend on the source
// buffer afterwards. The length is narrowed to 32 bits, which is the range a script array can
// have.
ByteArray* NewBytes(const uint8_t* data, size_t length)
{
    ByteArray* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(length));
    // WWWBytes passes a null pointer together with length 0, and memcpy must not be given null
    // even for zero bytes.
    if (length > 0)
        std::memcpy(bytes->Items(), data, length);
    return bytes;
}

// Turns a null script string into an empty one, so InitWWW can convert the url and header entries
// without checking each for null.
std::string Utf8(rt::String* text)
{
    return text != nullptr ? rt::StringToUtf8(text) : std::string();
}

// Starts the native request and ties it to the script object through nativePtr. The other WWW
// natives reach the request through that field, so this has to run before them.
void InitWWW(OlvexEngine::WWW* self, rt::String* url, ByteArray* postData, StringArray* headerArray)
{
    // There is no native request to look up yet, so self is tested here directly instead of
    // through RequestOrThrow.
    if (self == nullptr)
        RaiseNullReferenceForObject(nullptr);
    WWWHeaders headers;
    if (headerArray != nullptr)
    {
        // Pairs of key and value; a later key replaces an earlier one, an odd last element is ignored.
        for (int32_t i = 0; i < headerArray->Length() - 1; i += 2)
            headers[Utf8(headerArray->Items()[i].get())] = Utf8(headerArray->Items()[i + 1].get());
    }
    // The string has to be a named local because Create receives a bare pointer into it. A null
    // body is passed as length -1, which keeps it distinct from an empty array, whose length is 0.
    const std::string address = Utf8(url);
    ::WWW* request = postData != nullptr
                         ? ::WWW::Create(address.c_str(), postData->Items(), postData->Length(), headers)
                         : ::WWW::Create(address.c_str(), nullptr, -1, headers);
    // nativePtr is a raw pointer that holds the reference DestroyWWW later gives back with
    // Release.
    self->nativePtr = request;
}

// Drops the script object's reference to the request, cancelling the transfer first when asked. A
// repeated call finds nativePtr null and does nothing, whereas the other WWW natives raise the
// disposed error from then on.
void DestroyWWW(OlvexEngine::WWW* self, ScriptBool cancel)
{
    if (self == nullptr)
        RaiseNullReferenceForObject(nullptr);
    ::WWW* request = static_cast<::WWW*>(self->nativePtr);
    // Cleared before Cancel and Release, so the script object no longer points at the request
    // while it is being torn down.
    self->nativePtr = nullptr;
    if (request == nullptr)
        return;
    // Cancel has to precede Release, since the request may be gone once this reference is given
    // up.
    if (cancel)
        request->Cancel();
    request->Release();
}

ScriptBool WWWIsDone(OlvexEngine::WWW* self)
{
    return RequestOrThrow(self)->IsDone();
}

float WWWProgress(OlvexEngine::WWW* self)
{
    return RequestOrThrow(self)->GetProgress();
}

rt::String* WWWError(OlvexEngine::WWW* self)
{
    const char* error = RequestOrThrow(self)->GetError();
    // A null string is how scripts see that there is no error; an empty string would count as one.
    return error != nullptr ? rt::NewStringUtf8(error) : nullptr;
}

rt::String* WWWResponseHeaders(OlvexEngine::WWW* self)
{
    return rt::NewStringUtf8(RequestOrThrow(self)->GetResponseHeaders().c_str());
}

// Returns a snapshot of the downloaded bytes. Cached requests log an error and give null, a denied
// policy raises, and a download still running without an error gives an empty array. A request
// with an error goes on to the copy, so the body sent with an error status can still be read.
ByteArray* WWWBytes(OlvexEngine::WWW* self)
{
    ::WWW* request = RequestOrThrow(self);
    if (request->GetType() == ::WWW::kTypeCached)
    {
        OLVEX_ERROR("WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    if (request->GetSecurityPolicy() != ::WWW::kSecurityPolicyAllowed)
        RaiseSecurityException("No valid crossdomain policy available to allow access");
    if (request->GetError() == nullptr && !request->IsDownloadFinished())
        return rt::NewArray<uint8_t>(0);
    // The transfer may still append (a body after an error status): copy under its lock.
    request->LockPartialData();
    // Pointer and size are both read under the lock, so they describe the same state of the
    // buffer. A null pointer forces the length to 0 whatever GetSize says.
    const uint8_t* data = request->GetData();
    ByteArray* bytes = NewBytes(data, data != nullptr ? static_cast<size_t>(request->GetSize()) : 0);
    request->UnlockPartialData();
    return bytes;
}

// --- Resources ---------------------------------------------------------------------------------

rt::Object* ResourcesLoad(rt::String* path, rt::Type* type)
{
    // Type is checked before anything else because the class derived from it filters the
    // candidates below. A null path, by contrast, isn't an error and ends in a null result.
    if (type == nullptr)
        RaiseNullReferenceException("(null)");
    ScriptClass wanted = ScriptApi::ClassFromSystemType(type);
    ResourceManager* manager = GetResourceManager();
    rt::Object* result = nullptr;
    if (manager != nullptr && path != nullptr)
    {
        // Lookup uses a lower-case key, so "Textures/Brick" is searched as "textures/brick". Only
        // the letters A to Z are folded; the bytes of other UTF-8 characters stay as they are.
        std::string key = rt::StringToUtf8(path);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // Several objects may share one path. The loop walks them in range order and stops at the
        // first that fits the wanted type, either itself or, for a game object, through one of its
        // components.
        ResourceManager::Range range = manager->GetPathRange(key);
        for (auto it = range.first; it != range.second && result == nullptr; ++it)
        {
            // The id is read from the entry before the next line converts the entry to an object,
            // which may load it; PreloadDependencies needs that id.
            const InstanceID id = it->second.GetInstanceID();
            Object* object = it->second; // found in memory or loaded
            if (object == nullptr)
                continue;
            manager->PreloadDependencies(id);
            rt::Object* wrapper = ManagedWrapperOf(object);
            if (wrapper != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(wrapper), wanted))
                result = wrapper;
            else if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
            {
                // The object itself did not match, but a path naming a game object may be asked
                // for by component type, so the query looks for such a component on it.
                ComponentQuery query{gameObject, type, nullptr, 0, 1, 1, 0, 1};
                rt::Object* found = QueryComponents(query);
                // A first-only query over a typed array answers the component itself or null.
                if (found != nullptr && ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(found), wanted))
                    result = found;
            }
        }
    }
    // Procedural work is driven to its end before returning, so the caller doesn't receive an
    // asset whose generation is still pending. This also runs when nothing was found.
    if (IsProceduralSystemProcessing())
    {
        LoadingServiceHooks& hooks = GetLoadingServiceHooks();
        while (hooks.proceduralIsProcessing != nullptr && hooks.proceduralIsProcessing())
            if (hooks.proceduralUpdate != nullptr)
                hooks.proceduralUpdate(false);
    }
    return result;
}

rt::ArrayBase* ResourcesFindObjectsOfTypeAll(rt::Type* type)
{
    return FindAllObjectsOfType(type, 2);
}

rt::Object* ResourcesUnloadUnusedAssets()
{
    ::AsyncOperation* operation = UnloadUnusedAssetsOperation::Create(true);
    auto* wrapper = static_cast<OlvexEngine::AsyncOperation*>(ScriptApi::NewObject(rt::ClassOf<OlvexEngine::AsyncOperation>()));
    wrapper->nativePtr = operation;
    return wrapper;
}

// --- TextAsset ---------------------------------------------------------------------------------

::TextAsset& TextAssetOrThrow(OlvexEngine::TextAsset* self)
{
    ::TextAsset* asset = self != nullptr ? dynamic_cast<::TextAsset*>(static_cast<Object*>(self->m_CachedPtr)) : nullptr;
    // One test covers a null script object, a cleared native pointer and a native object of
    // another type, since dynamic_cast gives null for the last two.
    if (asset == nullptr)
        RaiseNullReferenceForObject(self);
    return *asset;
}

rt::String* TextAssetText(OlvexEngine::TextAsset* self)
{
    // A text asset with a NUL byte gives only the text before it.
    return rt::NewStringUtf8(TextAssetOrThrow(self).GetScriptText().c_str());
}

ByteArray* TextAssetBytes(OlvexEngine::TextAsset* self)
{
    // Copies by pointer and size, so bytes after a NUL are kept, unlike in TextAssetText.
    const std::string& bytes = TextAssetOrThrow(self).GetScriptText();
    return NewBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
// --- WWW's audio clip: made by the audio module, absent without one --------------------------------

rt::Object* WWWGetAudioClip(OlvexEngine::WWW* self, ScriptBool stream, ScriptBool compressed, OlvexEngine::AudioType type)
{
    ::WWW* request = RequestOrThrow(self);
    if (request->GetType() == ::WWW::kTypeCached)
    {
        OLVEX_ERROR("WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    // Looked up on each call; without an audio module the script gets null instead of an
    // exception.
    IAudio* audio = AudioInterface();
    if (audio == nullptr)
        return nullptr;
    return ManagedWrapperOf(audio->CreateAudioClipFromWWW(*request, stream != 0, compressed != 0, (int)type));
}
} // namespace

::WWW* WWWRequestOrThrow(OlvexEngine::WWW* self)
{
    // Separates two failures: a null script object, and a live one whose request was never set or
    // was already given up by DestroyWWW. The second gets the disposed message.
    if (self == nullptr)
        RaiseNullReferenceForObject(nullptr);
    if (self->nativePtr == nullptr)
        RaiseNullReferenceException("%s", OlvexEngine::kWWWDisposedMessage);
    return static_cast<::WWW*>(self->nativePtr);
}

// Binds the natives above to their script-side names. Booleans cross this boundary as 32-bit
// integers, hence ScriptBool in the signatures, so a changed parameter list has to be matched by
// the script declaration.
void RegisterWebRequestInternalCalls()
{
    RegisterInternalCall(web_requests_calls::InitWWW, &InitWWW);
    RegisterInternalCall(web_requests_calls::DestroyWWW, &DestroyWWW);
    RegisterInternalCall(web_requests_calls::IsDone, &WWWIsDone);
    RegisterInternalCall(web_requests_calls::Progress, &WWWProgress);
    RegisterInternalCall(web_requests_calls::Error, &WWWError);
    RegisterInternalCall(web_requests_calls::Bytes, &WWWBytes);
    RegisterInternalCall(web_requests_calls::Headers, &WWWResponseHeaders);
    RegisterInternalCall(web_requests_calls::GetAudioClipInternal, &WWWGetAudioClip);
    RegisterInternalCall(web_requests_calls::Load, &ResourcesLoad);
    RegisterInternalCall(web_requests_calls::FindAll, &ResourcesFindObjectsOfTypeAll);
    RegisterInternalCall(web_requests_calls::UnloadUnused, &ResourcesUnloadUnusedAssets);
    RegisterInternalCall(web_requests_calls::Text, &TextAssetText);
    RegisterInternalCall(web_requests_calls::TextBytes, &TextAssetBytes);
}
