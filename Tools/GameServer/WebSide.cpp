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
};

}  // namespace

WebAnswer AnswerWebTarget(const std::string& target) {
  const std::string path = target.substr(0, target.find('?'));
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
  server_.SetHandler([](const WebFixtureRequest& request) {
    const WebAnswer answer = AnswerWebTarget(request.target);
    WebFixtureResponse response;
    response.status = answer.httpStatus;
    response.reason = answer.httpStatus == 200 ? "OK" : "Not Found";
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

}  // namespace olvex::gameserver
