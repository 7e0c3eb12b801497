#pragma once
// Messaging-app SDK stand-in: the login request the application sends to the messaging app and
// the answers that come back when the messaging app opens the application with a URL. Nothing
// here reaches a messaging app: by default none is installed and a request is refused; a test
// switches one on, reads the requests sent and answers through HandleOpenUrl with a URL of the
// form "<scheme>://<kind>?<key>=<value>&..." (kinds below; values are taken as written, the
// stand-in's answers need no escapes). Main thread only.
//
// Answer kinds: "oauth" an authorisation response (code, state, errcode), "sendmsg" a
// message-send response, "addcard" a card-package response; "getmsg", "showmsg" and "launch" are
// requests from the messaging app. Any other URL is not the SDK's (false).

#include "Platform/Foundation/URL.h"

#include <optional>
#include <string>
#include <vector>

namespace MessagingSdk
{
struct AuthRequest
{
    std::string scope;
    std::string state;
};

enum class ResponseKind
{
    Auth,
    SendMessage,
    AddCard,
};

struct Response
{
    ResponseKind kind = ResponseKind::Auth;
    int errorCode = 0;
    std::string code;  // authorisation only; empty when the user refused
    std::string state; // authorisation only: the request's state, echoed
};

enum class RequestKind
{
    GetMessage,
    ShowMessage,
    LaunchFromApp,
};

struct Request
{
    RequestKind kind = RequestKind::LaunchFromApp;
    std::string message;
};

class Delegate
{
public:
    virtual ~Delegate() = default;
    virtual void OnResp(const Response& response) = 0;
    virtual void OnReq(const Request& request) = 0;
};

// The application's registration with the messaging platform (its platform id and display name),
// made once at launch; requests are the platform's only after it.
void RegisterApp(const std::string& appId, const std::string& description);
struct Registration
{
    std::string appId;
    std::string description;
};
// The last registration, or null before any.
const Registration* RegisteredApp();

bool IsAppInstalled();
// False when no messaging app takes it.
bool SendRequest(const AuthRequest& request);
// Decodes an answer URL and hands it to the delegate; false when the URL is not an answer.
bool HandleOpenUrl(const URL& url, Delegate& delegate);

// --- Test-controlled path ---
void SetAppInstalled(bool installed);
const std::vector<AuthRequest>& SentRequests();
void Reset();
} // namespace MessagingSdk
