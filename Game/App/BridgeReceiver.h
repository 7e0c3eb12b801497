#pragma once
// The script component the application shell addresses by object name ("OlvexIOSBridge") with
// its messages: "Callback" (the query of the link the game was opened with), "WechatCallback"
// (the messaging app's login result, "exec=login&code=<code>") and "PhotoCallBack" (the photo the
// player picked, base64 of a JPEG).
//
// A launch link ("<account>|<password>": the first two parts at '|') never logs on by
// itself and saves nothing: outside the lobby the player confirms a logon as that account; in the
// lobby (its home screen is there) with another account logged in, the player confirms the switch
// (back to the login scene, which logs on with the link's account). Only the account is kept
// (UrlAccount); the password lives as its digest in the confirm box's button until the OK, which
// hands the digest to the login scene (GameGlobals::UrlPasswordDigest). An empty part or the
// placeholder does nothing.
//
// A picked photo is written to the avatar cache's folder under the picked-photo name; the open
// avatar picture panel uploads it (the screens' bridge). Text that is not base64, or no avatar
// cache, writes nothing; without an open avatar panel the file stays for a later upload.
//
// The messaging-app login asks the web service with the code; its answer names the linked
// account and a credential the service issued for it, which the account logon carries in its
// digest field (the account name is never used as a password).
//
// The first receiver to wake keeps its object for the whole run; a later one destroys its own.
// Failures: a malformed shell message is ignored (logged without its text); a failed web request,
// an answer that is not JSON or lacks a member, or a credential that is not 32 lowercase hex
// digits shows the error box and leaves the connection alone. No log line carries a password, a
// digest, the login code or the credential.
// Threads: main thread (engine messages, web results, box buttons).
#include "Game/Content/ContentNames.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/WebRequestRunner.h"

class BridgeReceiver : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(BridgeReceiver, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<rt::String> UrlAccountText;
    // This receiver's web-result listener while a linked login waits for its answer.
    rt::Ref<WebResultHandler> LinkedLoginListener;

    static inline rt::Ref<BridgeReceiver> Instance;
    static rt::Ref<BridgeReceiver> get_Instance() { return Instance; }

    void Awake();
    void OnDestroy();
    void Callback(rt::Ref<rt::String> query);
    void WechatCallback(rt::Ref<rt::String> text);
    void PhotoCallBack(rt::Ref<rt::String> base64);
    void OnLinkedLoginResult(rt::Ref<rt::String> reply);
    // The shell's query as a map; null without the marker.
    static rt::Ref<WebParameters> ParseQuery(rt::Ref<rt::String> text);
    void SwitchAccount(rt::Ref<rt::Object> clicked);
    // The logon a confirmed launch link asks for.
    static void LogOn(rt::Ref<rt::String> account, rt::Ref<rt::String> passwordDigest);

    // Configuration texts.
    static inline const char* kObjectName = ContentNames::kBridgeObject;
    static inline const char* kPlaceholder = "null";
    static constexpr char kSeparator = '|';
    static inline const char* kQueryMarker = "exec=";
    static inline const char* kActionKey = "exec";
    static inline const char* kCodeKey = "code";
    static inline const char* kLoginAction = "login";
    static inline const char* kRefusalAction = "deny";
    static inline const char* kLinkedLoginPath = "/api/linkedlogin";
    static inline const char* kFixedKey = "app";
    static inline const char* kFixedValue = "olvex";
    static inline const char* kStatusKey = "status";
    static inline const char* kMessageKey = "message";
    static inline const char* kAccountKey = "account";
    static inline const char* kCredentialKey = "credential";
    static inline const char* kProfileKey = "profile";
    static inline const char* kLogOnQuestion = "Log in with the account of the link: ";
    static inline const char* kSwitchQuestion = "Log out and log in with the account of the link?";
    static inline const char* kRefusalText = "The login was cancelled.";
    static inline const char* kFailurePrefix = "Login failed: ";
    static inline const char* kErrorText = "The login service could not be reached.";
    static inline const char* kButtonCaption = "OK";
    static inline const char* kLoginScene = ContentNames::kLoginScene;
};
