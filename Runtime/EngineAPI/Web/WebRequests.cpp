/*
 * Builds URL-encoded form bodies, starts web requests with them, and turns finished downloads into
 * text, headers, textures and clips; it also loads assets by path and registers all these classes.
 * A form collects fields in parallel lists, its data getter escapes them through WebTranscoder,
 * and the WWW constructor passes the body and flattened headers to the native request. On the way
 * back, text depends on the response headers, because the content type there selects the decoder.
 * Headers and text may be read only once the request is done. The escaping tables are shared
 * static state, filled on first use.
 */
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/System/IO.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/WebRequestsCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <cctype>
#include <string>

namespace OlvexEngine
{
namespace
{
using ScriptBool = int32_t;

// The s_ functions through which the classes below reach the engine come from this expansion.
OLVEX_WEB_REQUESTS_CALLS(OLVEX_INTERNAL_CALL_SLOT)

rt::Ref<ByteArray> BytesOf(const std::string& text)
{
    // Sized from the string's length rather than a terminator, so zero bytes survive; empty text
    // gives an array of length 0, not null.
    rt::Ref<ByteArray> bytes(rt::NewArray<uint8_t>(static_cast<int32_t>(text.size())));
    for (size_t i = 0; i < text.size(); ++i)
        bytes->Items()[i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

rt::Ref<ByteArray> StreamBytes(const std::string& bytes)
{
    // Built in a memory stream in the managed API; the bytes are what matter.
    return BytesOf(bytes);
}

std::string Upper(std::string text)
{
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
    // and bytes above 127 are negative where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text, const char* set)
{
    // Strips characters of the set from both ends only. For " ab " with a blank as the set, first
    // is 1 and the last kept index is 2, so two characters are copied. Text made up wholly of set
    // characters must return early, since substr throws when its start is npos.
    const size_t first = text.find_first_not_of(set);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

// The header-handling texts, by the HTTP rules.
constexpr const char* kStatusPrefix = "HTTP/";
// The status line has no header name, so the parser stores it under this key.
constexpr const char* kStatusKey = "STATUS";
// Two characters long; the parser skips exactly that many to reach the value.
constexpr const char* kNameSeparator = ": ";
// Upper case because the parser upper-cases header names before storing them, and the lookup has
// to match.
constexpr const char* kContentTypeKey = "CONTENT-TYPE";
// Lower case because it is searched for in a lower-cased copy of the content type.
constexpr const char* kCharsetName = "charset";
} // namespace

// --- WebTranscoder -----------------------------------------------------------------------------

rt::Ref<ByteArray> WebTranscoder::ucHexChars;
rt::Ref<ByteArray> WebTranscoder::lcHexChars;
uint8_t WebTranscoder::urlEscapeChar;
uint8_t WebTranscoder::urlSpace;
rt::Ref<ByteArray> WebTranscoder::urlForbidden;
uint8_t WebTranscoder::qpEscapeChar;
uint8_t WebTranscoder::qpSpace;
rt::Ref<ByteArray> WebTranscoder::qpForbidden;

// Running this again only writes equal values, so it does no harm if both the runtime and
// EnsureTranscoder call it.
void WebTranscoder::cctor()
{
    rt::Ref<sys::Encoding> ascii = WWW::get_DefaultEncoding();
    ucHexChars = ascii->GetBytes(rt::NewStringUtf8("0123456789ABCDEF"));
    lcHexChars = ascii->GetBytes(rt::NewStringUtf8("0123456789abcdef"));
    urlEscapeChar = '%';
    urlSpace = '+';
    urlForbidden = ascii->GetBytes(rt::NewStringUtf8("@&;:<>=?\"'/\\!#%+$,{}|^[]`"));
    qpEscapeChar = '=';
    qpSpace = '_';
    qpForbidden = ascii->GetBytes(rt::NewStringUtf8("&;=?\"'%+_"));
}

namespace
{
void EnsureTranscoder()
{
    // A null urlForbidden stands for tables that have not been filled yet.
    if (!WebTranscoder::urlForbidden)
        WebTranscoder::cctor();
}
} // namespace

// Splits the byte into its high and low four bits and looks up a digit for each: 0x2F with the
// lower-case table gives '2' then 'f'. The table needs at least 16 entries.
rt::Ref<ByteArray> WebTranscoder::Byte2Hex(uint8_t b, rt::Ref<ByteArray> hexChars)
{
    rt::Ref<ByteArray> out(rt::NewArray<uint8_t>(2));
    out->Items()[0] = (*hexChars)[b >> 4];
    out->Items()[1] = (*hexChars)[b & 15];
    return out;
}

rt::Ref<ByteArray> WebTranscoder::URLEncode(rt::Ref<ByteArray> toEncode)
{
    // Must come before the call to Escape even though Escape does the same, because the static
    // members are read here as arguments and would otherwise still be unset.
    EnsureTranscoder();
    return Escape(toEncode, urlEscapeChar, urlSpace, urlForbidden, false);
}

// Encodes the text to bytes, then escapes with '=' and upper-case digits. A blank becomes '_', so
// a real underscore is in the forbidden set and comes out as =5F. The escaped bytes are all
// printable ASCII, so decoding them with the default encoding loses nothing.
rt::Ref<rt::String> WebTranscoder::QPEncode(rt::Ref<rt::String> toEncode, rt::Ref<sys::Encoding> encoding)
{
    EnsureTranscoder();
    rt::Ref<ByteArray> escaped = Escape(encoding->GetBytes(toEncode), qpEscapeChar, qpSpace, qpForbidden, true);
    return WWW::get_DefaultEncoding()->GetString(escaped);
}

bool WebTranscoder::ByteArrayContains(rt::Ref<ByteArray> array, uint8_t b)
{
    for (int32_t i = 0; i < array->Length(); ++i)
        if (array->Items()[i] == b)
            return true;
    return false;
}

// Maps each input byte to one output byte or to three: the escape character and two hex digits.
// With the URL settings "a b&c" becomes "a+b%26c", and a byte 0xE9 becomes "%e9". The flag chooses
// only the case of the digits; the other rules come from the arguments.
rt::Ref<ByteArray> WebTranscoder::Escape(rt::Ref<ByteArray> input, uint8_t escapeChar, uint8_t space,
                                         rt::Ref<ByteArray> forbidden, bool useQPTable)
{
    // Needed here as well because scripts can call Escape directly, and the hex tables are read on
    // the next line.
    EnsureTranscoder();
    rt::Ref<ByteArray> table = useQPTable ? ucHexChars : lcHexChars;
    std::string out;
    // Only a starting guess; input that is escaped throughout needs three bytes for each one and
    // makes the string grow.
    out.reserve(static_cast<size_t>(input->Length()) * 2);
    for (int32_t i = 0; i < input->Length(); ++i)
    {
        const uint8_t b = (*input)[i];
        // Tested first because 32 lies outside the 33 to 126 range and would otherwise be
        // hex-escaped.
        if (b == 32)
            out += static_cast<char>(space);
        else if (b >= 33 && b <= 126 && !ByteArrayContains(forbidden, b))
            out += static_cast<char>(b);
        else
        {
            rt::Ref<ByteArray> hex = Byte2Hex(b, table);
            out += static_cast<char>(escapeChar);
            out += static_cast<char>(hex->Items()[0]);
            out += static_cast<char>(hex->Items()[1]);
        }
    }
    return StreamBytes(out);
}

bool WebTranscoder::SevenBitClean(rt::Ref<rt::String> s, rt::Ref<sys::Encoding> e)
{
    return SevenBitClean(e->GetBytes(s));
}

// True when every byte lies in 32 to 126, so tabs and line breaks fail as well as bytes above 126.
// Empty input passes.
bool WebTranscoder::SevenBitClean(rt::Ref<ByteArray> input)
{
    for (int32_t i = 0; i < input->Length(); ++i)
        if ((*input)[i] < 32 || (*input)[i] > 126)
            return false;
    return true;
}

// --- WebForm -----------------------------------------------------------------------------------

void WebForm::ctor()
{
    // The four lists run in parallel: entry i of each describes field i, so whatever adds a field
    // has to append to all of them.
    formData = rt::New<sys::List<rt::Ref<ByteArray>>>();
    fieldNames = rt::New<sys::List<rt::Ref<rt::String>>>();
    fileNames = rt::New<sys::List<rt::Ref<rt::String>>>();
    types = rt::New<sys::List<rt::Ref<rt::String>>>();
    boundary = rt::NewArray<uint8_t>(40);
    // 40 draws from the shared generator, mapped one-to-one onto '0'-'9', 'A'-'Z', 'a'-'z'.
    for (int32_t i = 0; i < 40; ++i)
    {
        // The 62 values 48 to 109 cover the three ranges once the gaps are skipped. A draw of 58
        // becomes 65, 'A'; a draw of 84 becomes 91 and then 97, 'a'. The second test must
        // therefore see the already shifted value. Each new form advances the shared generator by
        // 40 draws, which changes what later users of it receive.
        int32_t v = Random::RandomRangeInt(48, 110);
        if (v >= 58)
            v += 7;
        if (v >= 91)
            v += 6;
        boundary->Items()[i] = static_cast<uint8_t>(v);
    }
}

void WebForm::AddField(rt::Ref<rt::String> fieldName, rt::Ref<rt::String> value)
{
    AddField(fieldName, value, sys::Encoding::get_UTF8());
}

void WebForm::AddField(rt::Ref<rt::String> fieldName, rt::Ref<rt::String> value, rt::Ref<sys::Encoding> encoding)
{
    fieldNames->Add(fieldName);
    // A plain field has no file name; the null entry keeps the lists aligned.
    fileNames->Add(rt::Ref<rt::String>());
    // The value is turned into bytes now, in the caller's encoding, so get_data escapes it without
    // knowing that encoding.
    formData->Add(encoding->GetBytes(value));
    types->Add(rt::NewStringUtf8(("text/plain; charset=\"" + rt::StringToUtf8(encoding->get_WebName().get()) + "\"").c_str()));
}

rt::Ref<HeaderTable> WebForm::get_headers()
{
    // A new table on each call, so changes made by a caller do not reach the form.
    rt::Ref<HeaderTable> table = rt::New<HeaderTable>();
    table->set_Item(rt::NewStringUtf8("Content-Type"), rt::NewStringUtf8("application/x-www-form-urlencoded"));
    return table;
}

// Joins the fields in the order they were added. Fields "a b" = "1&2" and "c" = "3" give
// "a+b=1%262&c=3". The raw '&' and '=' stay unambiguous because URLEncode escapes both inside
// names and values. A form without fields gives an empty array.
rt::Ref<ByteArray> WebForm::get_data()
{
    rt::Ref<sys::Encoding> utf8 = sys::Encoding::get_UTF8();
    std::string body;
    body.reserve(1024);
    for (int32_t i = 0; i < fieldNames->get_Count(); ++i)
    {
        if (i > 0)
            body += '&';
        // Names are always encoded as UTF-8, whatever encoding the field's value used.
        rt::Ref<ByteArray> name = WebTranscoder::URLEncode(utf8->GetBytes(fieldNames->get_Item(i)));
        rt::Ref<ByteArray> value = WebTranscoder::URLEncode(formData->get_Item(i));
        body.append(reinterpret_cast<const char*>(name->Items()), static_cast<size_t>(name->Length()));
        body += '=';
        body.append(reinterpret_cast<const char*>(value->Items()), static_cast<size_t>(value->Length()));
    }
    return StreamBytes(body);
}

// --- WWW ---------------------------------------------------------------------------------------

void WWW::ctor(rt::Ref<rt::String> url)
{
    // Null post data and null headers make this a plain GET.
    InitWWW(url, rt::Ref<ByteArray>(), rt::Ref<StringArray>());
}

void WWW::ctor(rt::Ref<rt::String> url, rt::Ref<WebForm> form)
{
    // Checked before anything native is started, so a null form leaves no request behind.
    if (!form)
        rt::ThrowNullReference();
    rt::Ref<StringArray> headers = FlattenedHeadersFrom(form->get_headers());
    InitWWW(url, form->get_data(), headers);
}

void WWW::InitWWW(rt::Ref<rt::String> url, rt::Ref<ByteArray> postData, rt::Ref<StringArray> headers)
{
    s_InitWWW(this, url.get(), postData.get(), headers.get());
}

void WWW::DestroyWWW(bool cancel)
{
    s_DestroyWWW(this, cancel);
}

void WWW::Finalize()
{
    // Finalisation passes false where Dispose passes true; that flag is the only difference
    // between the two releases. The base class finaliser is handed over as the second step.
    FinalizeReleasing([this] { DestroyWWW(false); }, [this] { rt::Object::Finalize(); });
}

bool WWW::get_isDone()
{
    return s_IsDone(this);
}

float WWW::get_progress()
{
    return s_Progress(this);
}

rt::Ref<rt::String> WWW::get_error()
{
    return s_Error(this);
}

rt::Ref<ByteArray> WWW::get_bytes()
{
    return s_Bytes(this);
}

rt::Ref<Texture2D> WWW::GetTexture(bool markNonReadable)
{
    // The native takes its flag as an integer and returns an untyped object, hence the 1 or 0 and
    // the cast.
    return rt::Ref<Texture2D>(
        rt::CastObject<Texture2D>(s_WebRequestsGetTexture(this, markNonReadable ? 1 : 0)));
}

rt::Ref<AudioClip> WWW::GetAudioClip(bool stream, AudioType audioType)
{
    // The third argument is the compressed flag: 0 here, 1 in GetAudioClipCompressed, which is
    // otherwise the same call.
    return rt::Ref<AudioClip>(rt::CastObject<AudioClip>(s_GetAudioClipInternal(this, stream ? 1 : 0, 0, audioType)));
}

rt::Ref<AudioClip> WWW::GetAudioClipCompressed(bool stream, AudioType audioType)
{
    return rt::Ref<AudioClip>(rt::CastObject<AudioClip>(s_GetAudioClipInternal(this, stream ? 1 : 0, 1, audioType)));
}

rt::Ref<rt::String> WWW::get_responseHeadersString()
{
    return s_Headers(this);
}

rt::Ref<HeaderTable> WWW::get_responseHeaders()
{
    // Raises rather than returning a partial table. The header string is parsed again on every
    // read, so callers that need several headers should keep the result.
    if (!get_isDone())
        RaiseEngineException("%s", kWWWNotDoneMessage);
    return ParseHTTPHeaderString(get_responseHeadersString());
}

rt::Ref<rt::String> WWW::get_text()
{
    if (!get_isDone())
        RaiseEngineException("%s", kWWWNotDoneMessage);
    rt::Ref<ByteArray> bytes = get_bytes();
    // Choosing the encoder parses the response headers, so each read of the text repeats both that
    // parsing and the decoding.
    return GetTextEncoder()->GetString(bytes);
}

// Picks the decoder from the charset in the content type. For text/html; Charset="ISO-8859-1" the
// name is found at 11 and the '=' at 18, and trimming the quotes leaves ISO-8859-1. A missing
// header, a missing charset or '=', or an unsupported name all end in UTF-8.
rt::Ref<sys::Encoding> WWW::GetTextEncoder()
{
    rt::Ref<HeaderTable> headers = get_responseHeaders();
    rt::Ref<rt::String> contentType;
    if (headers->TryGetValue(rt::NewStringUtf8(kContentTypeKey), contentType) && contentType)
    {
        const std::string value = rt::StringToUtf8(contentType.get());
        std::string lower = value;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find(kCharsetName);
        // An index found in the lower-cased copy is valid in the original, because lowering works
        // byte by byte and keeps the length. The charset name itself is taken from the original.
        const size_t equals = at != std::string::npos ? value.find('=', at) : std::string::npos;
        if (equals != std::string::npos)
        {
            // Blanks are trimmed both outside and inside the quotes, hence three passes.
            std::string name = Trim(Trim(Trim(value.substr(equals + 1), " \t\r\n"), "'\""), " \t\r\n");
            // Drops parameters that follow the charset: "utf-8; a=b" is cut to "utf-8".
            const size_t semicolon = name.find(';');
            if (semicolon != std::string::npos)
                name = name.substr(0, semicolon);
            try
            {
                return sys::Encoding::GetEncoding(rt::NewStringUtf8(name.c_str()));
            }
            catch (const rt::ManagedThrow& thrown)
            {
                // Only an ArgumentException is treated as an unsupported name, logged and answered
                // with UTF-8; other managed exceptions carry on to the caller.
                if (thrown.as<sys::ArgumentException>() == nullptr)
                    throw;
                Debug::Log(rt::Ref<rt::Object>(rt::NewStringUtf8(("Unsupported encoding: '" + name + "'").c_str())));
            }
        }
    }
    return sys::Encoding::get_UTF8();
}

// Lays the table out as name, value, name, value, so names sit at even indexes and a table of two
// headers gives four strings. A null table gives null, the same as sending no headers, while a
// null name or value inside the table raises.
rt::Ref<StringArray> WWW::FlattenedHeadersFrom(rt::Ref<HeaderTable> headers)
{
    if (!headers)
        return rt::Ref<StringArray>();
    rt::Ref<StringArray> flat(rt::NewArray<rt::Ref<rt::String>>(headers->get_Count() * 2));
    int32_t i = 0;
    for (const auto& entry : *headers)
    {
        rt::Ref<rt::String> key = entry.get_Key();
        rt::Ref<rt::String> value = entry.get_Value();
        if (!key || !value)
            rt::ThrowNullReference();
        flat->Items()[i++] = key->ToString();
        flat->Items()[i++] = value->ToString();
    }
    return flat;
}

// Turns raw response headers into a table with upper-cased names. "HTTP/1.1 200 OK" followed by
// "Content-Type: text/html" gives STATUS with the whole first line and CONTENT-TYPE with
// "text/html". Empty input gives an empty table; a repeated header keeps its last value.
rt::Ref<HeaderTable> WWW::ParseHTTPHeaderString(rt::Ref<rt::String> input)
{
    if (!input)
        RaiseArgumentException("input was null to ParseHTTPHeaderString");
    rt::Ref<HeaderTable> table = rt::New<HeaderTable>();
    const std::string text = rt::StringToUtf8(input.get());
    size_t start = 0;
    bool first = true;
    while (start < text.size())
    {
        // The last line may lack a line feed; end then becomes the text's size, and the later step
        // to end + 1 finishes the loop.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Lines may end in CR LF; a carriage return left in place would become part of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        // Only the very first line can be a status line. If it lacks the prefix it is parsed as an
        // ordinary header.
        if (first && line.compare(0, 5, kStatusPrefix) == 0)
        {
            table->set_Item(rt::NewStringUtf8(kStatusKey), rt::NewStringUtf8(line.c_str()));
            first = false;
            continue;
        }
        first = false;
        const size_t separator = line.find(kNameSeparator);
        // Skips blank lines and lines without a colon followed by a blank. The first separator
        // splits the line, so a value may contain another one.
        if (separator == std::string::npos)
            continue;
        table->set_Item(rt::NewStringUtf8(Upper(line.substr(0, separator)).c_str()),
                        rt::NewStringUtf8(line.substr(separator + 2).c_str()));
    }
    return table;
}

// --- Resources, TextAsset ----------------------------------------------------------------------

rt::Ref<Object> ResourceRequest::get_asset()
{
    // Nothing is stored here: each read goes through Resources::Load again with the saved path and
    // type.
    return Resources::Load(m_Path, m_Type);
}

rt::Ref<Object> Resources::Load(rt::Ref<rt::String> path)
{
    // Asks for the base Object class, so the path alone decides which kind of asset comes back.
    return Load(path, rt::Ref<rt::Type>(rt::TypeObjectOf(OlvexEngine::Object::StaticClass())));
}

rt::Ref<Object> Resources::Load(rt::Ref<rt::String> path, rt::Ref<rt::Type> systemTypeInstance)
{
    return rt::Ref<OlvexEngine::Object>(rt::CastObject<OlvexEngine::Object>(s_Load(path.get(), systemTypeInstance.get())));
}

rt::Ref<rt::Array<rt::Ref<Object>>> Resources::FindObjectsOfTypeAll(rt::Ref<rt::Type> type)
{
    using Objects = rt::Array<rt::Ref<OlvexEngine::Object>>;
    // The native's untyped result is cast to an array of Object references, not to an array of the
    // requested type; callers cast the elements.
    return rt::Ref<Objects>(rt::CastObject<Objects>(s_FindAll(type.get())));
}

rt::Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    return rt::Ref<AsyncOperation>(rt::CastObject<AsyncOperation>(s_UnloadUnused()));
}

rt::Ref<rt::String> TextAsset::get_text()
{
    // ToString returns this same string.
    return s_Text(this);
}

rt::Ref<ByteArray> TextAsset::get_bytes()
{
    return s_TextBytes(this);
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(WebForm, "WebForm", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("formData", &WebForm::formData, rt::Private);
    c.field("fieldNames", &WebForm::fieldNames, rt::Private);
    c.field("fileNames", &WebForm::fileNames, rt::Private);
    c.field("types", &WebForm::types, rt::Private);
    c.field("boundary", &WebForm::boundary, rt::Private);
    c.ctor(&WebForm::ctor);
    // Naming the signature is required, since the address of an overloaded method is ambiguous by
    // itself.
    c.method("AddField", rt::overload<void(rt::Ref<rt::String>, rt::Ref<rt::String>)>(&WebForm::AddField));
    c.method("AddField", rt::overload<void(rt::Ref<rt::String>, rt::Ref<rt::String>, rt::Ref<sys::Encoding>)>(
                             &WebForm::AddField));
    c.property("headers", &WebForm::get_headers);
    c.property("data", &WebForm::get_data);
}

OLX_REGISTER_NAMED(WebTranscoder, "WebTranscoder", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.static_field("ucHexChars", &WebTranscoder::ucHexChars, rt::Private);
    c.static_field("lcHexChars", &WebTranscoder::lcHexChars, rt::Private);
    c.static_field("urlEscapeChar", &WebTranscoder::urlEscapeChar, rt::Private);
    c.static_field("urlSpace", &WebTranscoder::urlSpace, rt::Private);
    c.static_field("urlForbidden", &WebTranscoder::urlForbidden, rt::Private);
    c.static_field("qpEscapeChar", &WebTranscoder::qpEscapeChar, rt::Private);
    c.static_field("qpSpace", &WebTranscoder::qpSpace, rt::Private);
    c.static_field("qpForbidden", &WebTranscoder::qpForbidden, rt::Private);
    // Registered for the runtime, while C++ callers reach the same set-up through
    // EnsureTranscoder.
    c.cctor(&WebTranscoder::cctor);
    c.method("URLEncode", &WebTranscoder::URLEncode);
    c.method("QPEncode", &WebTranscoder::QPEncode);
    c.method("Escape", &WebTranscoder::Escape);
}

OLX_REGISTER_NAMED(WWW, "WWW", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("nativePtr", &WWW::nativePtr, rt::Private);
    c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&WWW::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>, rt::Ref<WebForm>)>(&WWW::ctor));
    c.method("Dispose", &WWW::Dispose);
    c.method("InitWWW", &WWW::InitWWW);
    c.method("DestroyWWW", &WWW::DestroyWWW);
    c.property("isDone", &WWW::get_isDone);
    c.property("progress", &WWW::get_progress);
    c.property("error", &WWW::get_error);
    c.property("bytes", &WWW::get_bytes);
    c.property("text", &WWW::get_text);
    c.property("texture", &WWW::get_texture);
    c.method("GetTexture", &WWW::GetTexture);
    c.property("audioClip", &WWW::get_audioClip);
    c.method("GetAudioClip", &WWW::GetAudioClip);
    c.method("GetAudioClipCompressed", &WWW::GetAudioClipCompressed);
    c.property("responseHeadersString", &WWW::get_responseHeadersString);
    c.property("responseHeaders", &WWW::get_responseHeaders);
    c.method("GetTextEncoder", &WWW::GetTextEncoder);
    c.method("FlattenedHeadersFrom", &WWW::FlattenedHeadersFrom);
    c.method("ParseHTTPHeaderString", &WWW::ParseHTTPHeaderString);
}

OLX_REGISTER_NAMED(ResourceRequest, "ResourceRequest", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Path", &ResourceRequest::m_Path, rt::Private);
    c.field("m_Type", &ResourceRequest::m_Type, rt::Private);
    c.property("asset", &ResourceRequest::get_asset);
}

OLX_REGISTER_NAMED(Resources, "Resources", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // Only the two untyped forms are registered; the template form is a C++ convenience built on
    // the second.
    c.method("Load", rt::overload<rt::Ref<OlvexEngine::Object>(rt::Ref<rt::String>)>(&Resources::Load));
    c.method("Load", rt::overload<rt::Ref<OlvexEngine::Object>(rt::Ref<rt::String>, rt::Ref<rt::Type>)>(&Resources::Load));
    c.method("FindObjectsOfTypeAll", &Resources::FindObjectsOfTypeAll);
    c.method("UnloadUnusedAssets", &Resources::UnloadUnusedAssets);
}

OLX_REGISTER_NAMED(TextAsset, "TextAsset", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("text", &TextAsset::get_text);
    c.property("bytes", &TextAsset::get_bytes);
}
