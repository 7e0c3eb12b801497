#include "Tools/GameServer/WebSide.h"

namespace olvex::gameserver {
namespace {

// One canned reply per path; the entry fields are texts, as the service sends them.
struct CannedReply {
  const char* path;
  const char* entry;  // the one object of the data array
};

// The review number equals the client's build number (9) and the version its version number (1):
// no review mode and no update prompt.
const CannedReply kReplies[] = {
    {web::kVersionCheckPath,
     R"({"review":"9","version":"1","prompt":"0","download":"https://127.0.0.1/olvex/download"})"},
    {web::kAddressQueryPath, R"({"address":"127.0.0.1"})"},
    // The loopback world's first account; it logs in with any digest unless the program was given one.
    {web::kQuickStartPath, R"({"account":"player","password":"loopback"})"},
    {web::kLobbyRefreshPath, R"({"notice":"Welcome back"})"},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The query's pairs, decoded; a key without '=' maps to the empty text.
std::map<std::string, std::string> QueryOf(const std::string& target) {
  std::map<std::string, std::string> pairs;
  const size_t start = target.find('?');
  if (start == std::string::npos) return pairs;
  const std::string query = target.substr(start + 1);
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string item = query.substr(at, end - at);
    const size_t eq = item.find('=');
    if (!item.empty())
      pairs[PercentDecode(item.substr(0, eq))] = eq == std::string::npos ? "" : PercentDecode(item.substr(eq + 1));
    at = end + 1;
  }
  return pairs;
}

std::string Quoted(const char* key, const std::string& value) {
  return std::string("\"") + key + "\":\"" + value + "\"";
}

WebAnswer LinkedLogin(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto code = query.find(web::kLinkCodeKey);
  const auto app = query.find(web::kLinkAppKey);
  if (code == query.end() || code->second != web::kIssuedCode || app == query.end() ||
      app->second != web::kLinkAppValue) {
    return WebAnswer{200, std::string("{\"") + web::kStatusKey + "\":" + std::to_string(web::kUnknownCodeStatus) +
                              "," + Quoted(web::kMessageKey, "The login code is not valid") + "}"};
  }
  return WebAnswer{200, std::string("{\"") + web::kStatusKey + "\":0," + Quoted(web::kMessageKey, "ok") + "," +
                            Quoted(web::kAccountKey, web::kLinkedAccount) + "," +
                            Quoted(web::kCredentialKey, web::kLinkedCredential) + "," +
                            Quoted(web::kProfileKey, web::kLinkedProfile) + "}"};
}

WebAnswer PropCheck(const std::string& target) {
  const std::map<std::string, std::string> query = QueryOf(target);
  const auto has = [&](const char* key) {
    const auto found = query.find(key);
    return found != query.end() && !found->second.empty();
  };
  const auto kind = query.find(web::kPropCheckKindKey);
  const bool offer = has(web::kPropCheckAccountKey) && has(web::kPropCheckSessionKey) && kind != query.end() &&
                     kind->second == web::kPropCheckKindValue;
  return WebAnswer{200, std::string("{\"") + web::kPropCheckCodeKey + "\":" + (offer ? "1" : "0") + "}"};
}

}  // namespace

WebAnswer AnswerWebTarget(const std::string& target) {
  const std::string path = target.substr(0, target.find('?'));
  if (path == web::kLinkedLoginPath) return LinkedLogin(target);
  if (path == web::kPropCheckPath) return PropCheck(target);
  for (const CannedReply& reply : kReplies) {
    if (path == reply.path) {
      return WebAnswer{200, std::string("{\"") + web::kStatusKey + "\":0,\"" + web::kMessageKey + "\":\"ok\",\"" +
                                web::kDataKey + "\":[" + reply.entry + "]}"};
    }
  }
  return WebAnswer{404, std::string("{\"") + web::kStatusKey + "\":1,\"" + web::kMessageKey +
                            "\":\"The web service has no such path\"}"};
}

LoopbackWebSide::LoopbackWebSide() {
  server_.SetHandler([this](const WebFixtureRequest& request) {
    WebAnswer answer = AnswerWebTarget(request.target);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto failure = failures_.find(request.target.substr(0, request.target.find('?')));
      if (failure != failures_.end()) answer = failure->second;
    }
    WebFixtureResponse response;
    response.status = answer.httpStatus;
    response.reason = answer.httpStatus == 200 ? "OK" : answer.httpStatus == 404 ? "Not Found" : "Failed";
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.pieces = {answer.body};
    return response;
  });
}

bool LoopbackWebSide::Start(uint16_t port, std::string* error) {
  if (server_.Start(port)) return true;
  if (error != nullptr) *error = "the web side could not listen on 127.0.0.1 port " + std::to_string(port);
  return false;
}

void LoopbackWebSide::Stop() { server_.Stop(); }

uint16_t LoopbackWebSide::Port() const { return static_cast<uint16_t>(server_.Port()); }

const std::string& LoopbackWebSide::AuthorityPem() const { return server_.CertificateAuthorityPem(); }

void LoopbackWebSide::SetFailure(const std::string& path, const WebAnswer& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_[path] = answer;
}

void LoopbackWebSide::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

std::vector<std::string> LoopbackWebSide::Targets() {
  std::vector<std::string> targets;
  for (const WebFixtureRequest& request : server_.Requests()) targets.push_back(request.target);
  return targets;
}

}  // namespace olvex::gameserver
