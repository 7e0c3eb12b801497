// The web side of the loopback server: the web service's paths the client
// calls first (version check, address query, quick start), answered with
// canned JSON over HTTPS by Tools/WebFixture's server on 127.0.0.1 only, with
// a certificate authority of its own that the client is told to trust.
//
// Every reply is one JSON object: "status" (0 = success), "message" and, for
// the known paths, "data", an array with one entry object whose fields are
// texts. A path that is not in the table gets HTTP 404 with status 1 and a
// message. The query is not needed for the canned answers and is ignored.
//
// Threads: the server answers on its own thread; Start/Stop from one thread.
// Failures: Start answers false with the reason (no port, no certificate).
#pragma once

#include <cstdint>
#include <string>

#include "Tools/WebFixture/WebFixture.h"

namespace olvex::gameserver {

// The web service's fixed names, in one table: the client's paths, query
// keys and JSON keys must be these.
namespace web {
inline constexpr char kVersionCheckPath[] = "/api/version";
inline constexpr char kAddressQueryPath[] = "/api/address";
inline constexpr char kQuickStartPath[] = "/api/quickstart";

// Query keys the client sends (the canned answers do not depend on them).
inline constexpr char kVersionNumberKey[] = "ver";     // version check: client version number
inline constexpr char kVersionTextKey[] = "vertext";   // version check: client version text
inline constexpr char kClientAddressKey[] = "ip";      // quick start
inline constexpr char kPlatformKey[] = "platform";     // quick start
inline constexpr char kDeviceIdKey[] = "device";       // quick start

// The envelope.
inline constexpr char kStatusKey[] = "status";
inline constexpr char kMessageKey[] = "message";
inline constexpr char kDataKey[] = "data";
// Version-check entry: review number text, version number text, prompt selector, download address.
inline constexpr char kReviewKey[] = "review";
inline constexpr char kVersionKey[] = "version";
inline constexpr char kPromptKey[] = "prompt";
inline constexpr char kDownloadKey[] = "download";
// Address-query entry: the client's address as the service sees it.
inline constexpr char kAddressKey[] = "address";
// Quick-start entry: the issued account and its password.
inline constexpr char kAccountKey[] = "account";
inline constexpr char kPasswordKey[] = "password";
}  // namespace web

struct WebAnswer {
  int httpStatus = 200;
  std::string body;  // JSON
};

// The answer to one request target ("/path?query").
WebAnswer AnswerWebTarget(const std::string& target);

class LoopbackWebSide {
 public:
  LoopbackWebSide();
  LoopbackWebSide(const LoopbackWebSide&) = delete;
  LoopbackWebSide& operator=(const LoopbackWebSide&) = delete;

  // Listens on 127.0.0.1 at that port (0: any free port).
  bool Start(uint16_t port, std::string* error);
  void Stop();
  uint16_t Port() const;
  // The PEM certificate of the authority that signed the server's certificate.
  const std::string& AuthorityPem() const;

 private:
  WebFixture server_;
};

}  // namespace olvex::gameserver
