#pragma once
// The one place that performs the game's web requests: a GET with a query built from a map of
// parameters, or a POST with the map as form fields. Each request runs as an engine coroutine of
// the runner and hands its answer to the single web-result listener (NetEvents::SetWebResult).
//
// Query: "?" k1 "=" v1 "&" k2 "=" v2 ... in the map's order; every key and value is
// percent-encoded as UTF-8 (only letters, digits and "-_.~" stay as they are), except that an
// existing escape ("%" and two hex digits) passes unchanged, so a caller that needs another byte
// encoding (code page 936) passes that value pre-escaped and it is never escaped twice.
//
// Get and Post return LastText at once: the answer of an earlier request, not of this one (null
// before the first answer). A request that fails (HTTP status outside 2xx, no connection, refused
// certificate, a limit hit) raises the listener with null and keeps LastText; the error page is
// never handed on as an answer. Its log line is kFailedLine, the engine's reason and the address
// without its query (which may carry a digest); a screen waiting on it tells the player.
// Requests run independently and answer in the order they finish; destroying the runner stops
// them without a result. CancelCurrent releases the newest request.
// Threads: main thread only (the calls, the coroutine steps and the event).
#include "Platform/Corlib/System/Dictionary.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

using WebParameters = sys::Dictionary<rt::Ref<rt::String>, rt::Ref<rt::String>>;

class WebRequestRunner : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebRequestRunner, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::WWW> CurrentRequest;
    rt::Ref<rt::String> LastText;

    static inline rt::Ref<WebRequestRunner> Instance;
    static rt::Ref<WebRequestRunner> get_Instance() { return Instance; }

    void Awake();
    rt::Ref<rt::String> Get(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters);
    rt::Ref<rt::String> Post(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters);
    void CancelCurrent();

    rt::Enumerator GetRoutine(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters);
    rt::Enumerator PostRoutine(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters);

    // The address followed by the query of the map (the address alone for a null or empty map).
    static rt::Ref<rt::String> BuildAddress(rt::Ref<rt::String> address, rt::Ref<WebParameters> parameters);
    // One key or value as it goes into a query.
    static std::string EncodeComponent(const std::string& utf8);

    // A reply as a log line shows it: its first line, at most kReplyLogBytes bytes of it (cut
    // between UTF-8 characters) and, when anything is left out, " ... (<n> bytes)" with the
    // reply's whole length; "(none)" for no reply. A reply is as long as the web side makes it
    // (up to the requests' size limit): the log keeps a glimpse, never the whole.
    static std::string ReplyLogText(rt::Ref<rt::String> reply);
    // Writes prefix and ReplyLogText(reply) as one engine log line.
    static void LogReply(const std::string& prefix, rt::Ref<rt::String> reply);
    static constexpr size_t kReplyLogBytes = 120;
    static inline const char* kFailedLine = "web request failed: ";

    // Configuration texts.
    static inline const char* kQueryStart = "?";
    static inline const char* kPairSeparator = "&";
    static inline const char* kKeyValueSeparator = "=";

private:
    // The answer of a finished request: its text, or null when it failed.
    void Finish(rt::Ref<OlvexEngine::WWW> request, rt::Ref<rt::String> address);
    // kFailedLine + "<reason> (<address>)", the reason "cancelled" for a request CancelCurrent
    // released; the address is cut before any query.
    static std::string FailureLogText(rt::Ref<OlvexEngine::WWW> request, rt::Ref<rt::String> address);
};
