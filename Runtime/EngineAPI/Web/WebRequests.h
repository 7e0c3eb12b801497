#pragma once
// Loading and downloading from scripts: the managed WWW (one HTTP request: GET for a URL, POST
// with a form), WebForm (a URL-encoded form body and its header), WebTranscoder (the form's byte
// escaping), ResourceRequest, Resources (assets by path) and TextAsset.
//
// Layouts: WWW's first instance field is nativePtr, one counted reference to the engine's
// request (null before InitWWW and after DestroyWWW). Threads: main thread.
// Failures: calls on a disposed request raise NullReferenceException "WWW class has already been
// disposed."; text and responseHeaders before the request is done raise OlvexException.

#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

namespace OlvexEngine
{
using ByteArray = rt::Array<uint8_t>;
using StringArray = rt::Array<rt::Ref<rt::String>>;
using HeaderTable = sys::Dictionary<rt::Ref<rt::String>, rt::Ref<rt::String>>;

class WebForm : public rt::Object
{
    OLX_CLASS(WebForm, rt::Object)
public:
    rt::Ref<sys::List<rt::Ref<ByteArray>>> formData;
    rt::Ref<sys::List<rt::Ref<rt::String>>> fieldNames;
    rt::Ref<sys::List<rt::Ref<rt::String>>> fileNames;
    rt::Ref<sys::List<rt::Ref<rt::String>>> types;
    rt::Ref<ByteArray> boundary;

    void ctor();
    void AddField(rt::Ref<rt::String> fieldName, rt::Ref<rt::String> value);
    void AddField(rt::Ref<rt::String> fieldName, rt::Ref<rt::String> value, rt::Ref<sys::Encoding> encoding);
    rt::Ref<HeaderTable> get_headers();
    rt::Ref<ByteArray> get_data();
};

class WebTranscoder : public rt::Object
{
    OLX_CLASS(WebTranscoder, rt::Object)
public:
    static rt::Ref<ByteArray> Byte2Hex(uint8_t b, rt::Ref<ByteArray> hexChars);
    static rt::Ref<ByteArray> URLEncode(rt::Ref<ByteArray> toEncode);
    static rt::Ref<rt::String> QPEncode(rt::Ref<rt::String> toEncode, rt::Ref<sys::Encoding> encoding);
    static rt::Ref<ByteArray> Escape(rt::Ref<ByteArray> input, uint8_t escapeChar, uint8_t space,
                                     rt::Ref<ByteArray> forbidden, bool useQPTable);
    static bool ByteArrayContains(rt::Ref<ByteArray> array, uint8_t b);
    static bool SevenBitClean(rt::Ref<rt::String> s, rt::Ref<sys::Encoding> e);
    static bool SevenBitClean(rt::Ref<ByteArray> input);
    // The static state its static constructor fills (from the default request encoding).
    static rt::Ref<ByteArray> ucHexChars;
    static rt::Ref<ByteArray> lcHexChars;
    static uint8_t urlEscapeChar;
    static uint8_t urlSpace;
    static rt::Ref<ByteArray> urlForbidden;
    static uint8_t qpEscapeChar;
    static uint8_t qpSpace;
    static rt::Ref<ByteArray> qpForbidden;
    static void cctor();
};

class WWW : public rt::Object
{
    OLX_CLASS(WWW, rt::Object)
public:
    void* nativePtr;

    void ctor(rt::Ref<rt::String> url);
    void ctor(rt::Ref<rt::String> url, rt::Ref<WebForm> form);
    void InitWWW(rt::Ref<rt::String> url, rt::Ref<ByteArray> postData, rt::Ref<StringArray> headers);
    void Dispose() { DestroyWWW(true); }
    void Finalize() override;
    void DestroyWWW(bool cancel);
    bool get_isDone();
    float get_progress();
    rt::Ref<rt::String> get_error();
    rt::Ref<ByteArray> get_bytes();
    rt::Ref<rt::String> get_responseHeadersString();
    rt::Ref<HeaderTable> get_responseHeaders();
    rt::Ref<rt::String> get_text();
    // A new texture decoded from the downloaded image (the placeholder before the download ends).
    rt::Ref<Texture2D> GetTexture(bool markNonReadable);
    rt::Ref<Texture2D> get_texture() { return GetTexture(false); }
    // A new clip of the download's sound: streamed while it arrives, or playable once it is done
    // (kept compressed for the second form); null when the type is unknown or cannot be played.
    rt::Ref<AudioClip> GetAudioClip(bool stream, AudioType audioType);
    rt::Ref<AudioClip> GetAudioClipCompressed(bool stream, AudioType audioType);
    rt::Ref<AudioClip> get_audioClip() { return GetAudioClip(false, AudioType::UNKNOWN); }
    static rt::Ref<sys::Encoding> get_DefaultEncoding() { return sys::Encoding::get_ASCII(); }
    rt::Ref<sys::Encoding> GetTextEncoder();
    static rt::Ref<StringArray> FlattenedHeadersFrom(rt::Ref<HeaderTable> headers);
    static rt::Ref<HeaderTable> ParseHTTPHeaderString(rt::Ref<rt::String> input);
};

class ResourceRequest : public AsyncOperation
{
    OLX_CLASS(ResourceRequest, AsyncOperation)
public:
    rt::Ref<rt::String> m_Path;
    rt::Ref<rt::Type> m_Type;
    rt::Ref<OlvexEngine::Object> get_asset();
};

class Resources : public rt::Object
{
    OLX_CLASS(Resources, rt::Object)
public:
    static rt::Ref<OlvexEngine::Object> Load(rt::Ref<rt::String> path);
    static rt::Ref<OlvexEngine::Object> Load(rt::Ref<rt::String> path, rt::Ref<rt::Type> systemTypeInstance);
    // The resource at that path of class T (or T's component on a prefab), or null; an answer of
    // another class raises InvalidCastException.
    template <class T>
    static rt::Ref<T> Load(rt::Ref<rt::String> path)
    {
        return CastTo<T>(rt::Ref<rt::Object>(Load(path, TypeOf<T>()).get()));
    }
    static rt::Ref<rt::Array<rt::Ref<OlvexEngine::Object>>> FindObjectsOfTypeAll(rt::Ref<rt::Type> type);
    static rt::Ref<AsyncOperation> UnloadUnusedAssets();
};

class TextAsset : public Object
{
    OLX_CLASS(TextAsset, Object)
public:
    rt::Ref<rt::String> get_text();
    rt::Ref<ByteArray> get_bytes();
    rt::String* ToString() override { return get_text().get(); }
};

// The messages of text and responseHeaders before the request is done.
inline constexpr const char* kWWWNotDoneMessage = "WWW is not ready downloading yet";
inline constexpr const char* kWWWDisposedMessage = "WWW class has already been disposed.";
} // namespace OlvexEngine

// The natives of these classes (handed to the internal-call registration list by the shell).
void RegisterWebRequestInternalCalls();
