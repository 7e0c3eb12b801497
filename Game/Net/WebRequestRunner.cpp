/*
 * Turns an address and a map of parameters into an engine request, waits for it in a coroutine and
 * passes the outcome to NetEvents::RaiseWebResult. Get and Post each start a routine that records
 * its request in CurrentRequest, yields it and then calls Finish, which both share. Overlapping
 * requests share CurrentRequest and LastText, so each routine also keeps its own reference to the
 * request it waits for.
 */
#include "Game/Net/WebRequestRunner.h"

#include "Game/Net/HostBridges.h"
#include "Game/Net/NetEvents.h"
#include "Platform/Ravlet/Register.h"

#include <algorithm>

OLX_REGISTER(WebRequestRunner, "", rt::kGameImageName)
{
    c.method("Awake", &WebRequestRunner::Awake);
}

void WebRequestRunner::Awake()
{
    if (!Instance)
        Instance = this;
}

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

}  // namespace

std::string WebRequestRunner::EncodeComponent(const std::string& utf8)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        const char c = utf8[i];
        // A "%" passes through only with two hex digits behind it: "%41" stays "%41", while "5%"
        // becomes "5%25" and "%zz" becomes "%25zz". The bound i + 2 < size keeps the look-ahead
        // inside the string.
        if (IsUnreserved(c))
            out += c;
        else if (c == '%' && i + 2 < utf8.size() && IsHexDigit(utf8[i + 1]) && IsHexDigit(utf8[i + 2]))
        {
            out.append(utf8, i, 3);  // already escaped: one byte the caller encoded itself
            i += 2;
        }
        else
        {
            // char may be signed, so without this cast a byte such as 0xC3 could be negative and
            // index outside kHex. As unsigned, 0xC3 >> 4 is 12 and 0xC3 & 15 is 3, which gives
            // "%C3".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

rt::Ref<rt::String> WebRequestRunner::BuildAddress(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters)
{
    std::string text = rt::StringToUtf8(address.get());
    if (parameters && parameters->get_Count() > 0)
    {
        text += kQueryStart;
        bool first = true;
        for (auto pair : *parameters)
        {
            if (!first)
                text += kPairSeparator;
            first = false;
            text += EncodeComponent(rt::StringToUtf8(pair.key.get()));
            text += kKeyValueSeparator;
            text += EncodeComponent(rt::StringToUtf8(pair.value.get()));
        }
    }
    return rt::NewStringUtf8(text);
}

std::string WebRequestRunner::ReplyLogText(rt::Ref<rt::String> reply)
{
    if (!reply)
        return "(none)";
    const std::string text = rt::StringToUtf8(reply.get());
    // Without a line break find_first_of returns npos, the largest size_t, so one of the other two
    // limits wins: 300 bytes on one line give 120.
    size_t end = std::min({text.find_first_of("\r\n"), kReplyLogBytes, text.size()});
    if (end == text.size())
        return text;
    // text[end] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the
    // cut lies inside a character and moves back: for a three-byte character starting at 119, end
    // goes from 120 to 119 and the whole character is dropped.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + " ... (" + std::to_string(text.size()) + " bytes)";
}

std::string WebRequestRunner::FailureLogText(rt::Ref<OlvexEngine::WWW> request, rt::Ref<rt::String> address)
{
    // When the address has no query, find gives npos and substr keeps all of it.
    std::string where = address ? rt::StringToUtf8(address.get()) : std::string();
    where = where.substr(0, where.find(kQueryStart));
    if (!request->nativePtr)
        return std::string(kFailedLine) + "cancelled (" + where + ")";
    rt::Ref<rt::String> error = request->get_error();
    return std::string(kFailedLine) + (error ? rt::StringToUtf8(error.get()) : std::string()) + " (" + where + ")";
}

void WebRequestRunner::LogReply(const std::string& prefix, rt::Ref<rt::String> reply)
{
    LogLine(prefix + ReplyLogText(reply));
}

rt::Ref<rt::String> WebRequestRunner::Get(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters)
{
    StartCoroutine(GetRoutine(address, parameters));
    return LastText;
}

rt::Ref<rt::String> WebRequestRunner::Post(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters)
{
    StartCoroutine(PostRoutine(address, parameters));
    return LastText;
}

void WebRequestRunner::CancelCurrent()
{
    // CurrentRequest stays set here. The routine waiting on the request clears it in Finish, where
    // the null nativePtr marks the request as cancelled.
    if (CurrentRequest)
        CurrentRequest->Dispose();
}

rt::Enumerator WebRequestRunner::GetRoutine(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters)
{
    // The query goes into the request alone; Finish receives the plain address.
    rt::Ref<OlvexEngine::WWW> request = rt::New<OlvexEngine::WWW>(BuildAddress(address, parameters));
    CurrentRequest = request;
    co_yield request.get();
    Finish(request, address);
}

rt::Enumerator WebRequestRunner::PostRoutine(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters)
{
    rt::Ref<OlvexEngine::WebForm> form = rt::New<OlvexEngine::WebForm>();
    for (auto pair : *parameters)
        form->AddField(pair.key, pair.value);
    rt::Ref<OlvexEngine::WWW> request = rt::New<OlvexEngine::WWW>(address, form);
    CurrentRequest = request;
    co_yield request.get();
    Finish(request, address);
}

void WebRequestRunner::Finish(rt::Ref<OlvexEngine::WWW> request, rt::Ref<rt::String> address)
{
    // A request released by CancelCurrent has nothing left to read: it failed.
    rt::Ref<rt::String> answer;
    if (request->nativePtr && request->get_error().is_null_ref())
    {
        // The text has to be read before the Dispose below, which releases the request.
        answer = request->get_text();
        LastText = answer;
    }
    else
        LogLine(FailureLogText(request, address));
    // If B started while A was still running, CurrentRequest is B when A finishes. The comparison
    // leaves B in place, so CancelCurrent can still reach it.
    if (CurrentRequest.get() == request.get())
        CurrentRequest = nullptr;
    // The transfer is let go of now (its worker joined), not whenever the collector frees it.
    request->Dispose();
    // Raised last, when the finished request is already out of CurrentRequest: a listener may
    // start the next request from here without having it cleared afterwards.
    NetEvents::RaiseWebResult(answer);
}
