/*
 * Keeps the installed flag, the sent requests and the registration in file-level variables, and
 * turns answer URLs into delegate calls. HandleOpenUrl takes the kind from the text after "://"
 * and the values from the query, then calls the delegate before it returns. It consults neither
 * the installed flag nor the registration, so an answer needs no earlier request.
 */
#include "Platform/Kits/MessagingSdk.h"

#include <cstdlib>
#include <map>

namespace MessagingSdk
{
namespace
{
bool g_Installed = false;
std::vector<AuthRequest> g_Sent;
std::optional<Registration> g_Registration;

// Splits at each '&', then at the first '=' of a pair, so "a=1=2" gives a the value "1=2". A key
// without '=' gets an empty value, empty pairs are skipped, and the last of duplicate keys wins.
std::map<std::string, std::string> QueryFields(const std::string& query)
{
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= query.size())
    {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (!pair.empty())
            fields[pair.substr(0, equals)] = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        // For "code=7", end is 6 and start becomes 7, past the size, which ends the loop.
        start = end + 1;
    }
    return fields;
}

// "<scheme>://<kind>?..." -> kind.
std::string AnswerKind(const URL& url)
{
    const std::string& text = url.absoluteString;
    const size_t slashes = text.find("://");
    if (slashes == std::string::npos)
        return {};
    const size_t begin = slashes + 3;
    const size_t end = text.find_first_of("/?#", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}
} // namespace

void RegisterApp(const std::string& appId, const std::string& description)
{
    g_Registration = Registration{appId, description};
}

// The pointer is to the stored registration: a later RegisterApp changes what it shows, and Reset
// invalidates it.
const Registration* RegisteredApp() { return g_Registration ? &*g_Registration : nullptr; }

bool IsAppInstalled() { return g_Installed; }

bool SendRequest(const AuthRequest& request)
{
    // A refused request isn't recorded, so SentRequests lists accepted ones only.
    if (!g_Installed)
        return false;
    g_Sent.push_back(request);
    return true;
}

bool HandleOpenUrl(const URL& url, Delegate& delegate)
{
    const std::string kind = AnswerKind(url);
    const std::map<std::string, std::string> fields = QueryFields(url.query.value_or(""));
    auto field = [&](const char* key) {
        auto found = fields.find(key);
        return found != fields.end() ? found->second : std::string();
    };
    if (kind == "oauth" || kind == "sendmsg" || kind == "addcard")
    {
        Response response;
        response.kind = kind == "oauth" ? ResponseKind::Auth : kind == "sendmsg" ? ResponseKind::SendMessage : ResponseKind::AddCard;
        // A missing or non-numeric errcode becomes 0, because atoi finds no digits.
        response.errorCode = std::atoi(field("errcode").c_str());
        response.code = field("code");
        response.state = field("state");
        delegate.OnResp(response);
        return true;
    }
    if (kind == "getmsg" || kind == "showmsg" || kind == "launch")
    {
        Request request;
        request.kind = kind == "getmsg" ? RequestKind::GetMessage : kind == "showmsg" ? RequestKind::ShowMessage : RequestKind::LaunchFromApp;
        request.message = field("message");
        delegate.OnReq(request);
        return true;
    }
    return false;
}

void SetAppInstalled(bool installed) { g_Installed = installed; }
const std::vector<AuthRequest>& SentRequests() { return g_Sent; }

void Reset()
{
    g_Installed = false;
    g_Sent.clear();
    g_Registration.reset();
}
} // namespace MessagingSdk
