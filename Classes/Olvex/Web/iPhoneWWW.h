#pragma once
// iPhoneWWW: the shell's web request, one libcurl transfer on a thread of its own, with TLS
// certificate verification on. Installed as the engine's WWW implementation by
// InstallWebRequests (shell start-up).
//
// Threads: created, read and released on the main thread; the transfer thread appends the
// response under the partial-data lock and feeds a web stream. Destroying a running request
// cancels its transfer and waits for the thread.
// Failures: an HTTP status outside 200..299 gives "<status>: <status text>" (the request is
// done, the body may still arrive); a failed transfer gives libcurl's text with its error number;
// a limit that was hit (connect time, low speed, total time, size, redirect hops) is named in the
// text.

#include "Runtime/Persistence/WebStreams/WWW.h"

#include <cstdint>
#include <string>

void InstallWebRequests();
// PEM certificates the requests trust instead of the system's (tests: their own authority);
// empty restores the system's.
void SetWebRequestTrustedCertificates(const std::string& pem);
// The setting (Platform/Foundation/Settings.h) naming a PEM file whose authorities the requests
// trust instead of the system's: the loopback web service's own authority in runs and tests.
inline constexpr const char* kWebAuthoritySetting = "web_authority";
// Applies that setting (shell start-up): when set, the file's certificates become the trusted
// ones. A file that cannot be read or holds no certificate is reported and changes nothing.
void TrustWebAuthorityFromSettings();

// Limits every request runs under; a request takes the values in force when it starts. A time
// of 0 leaves that limit to libcurl (no low-speed limit; 300 s to connect; no total time).
struct WebRequestLimits
{
    int connectTimeoutSeconds = 30;  // name lookup, TCP and TLS handshake together
    // Slower than this for lowSpeedSeconds ends the request: a server that trickles its answer
    // (a few bytes a second) or stops sending is given up on within half a minute, not at the
    // total limit.
    int lowSpeedBytesPerSecond = 64;
    int lowSpeedSeconds = 20;
    int maxRedirects = 10;           // hops followed before a redirect chain fails
    // A body declared or grown past this many bytes ends the request (the whole body is kept in
    // memory); a trickle that stays above the low-speed limit ends after totalSeconds.
    uint64_t maxBytes = 8u << 20;
    int totalSeconds = 300;
};
// A trickle of 2 bytes a second ends by the low-speed limit within 30 s.
static_assert(WebRequestLimits{}.lowSpeedBytesPerSecond > 2 && WebRequestLimits{}.lowSpeedSeconds < 30);
void SetWebRequestLimits(const WebRequestLimits& limits);
WebRequestLimits GetWebRequestLimits();
// The settings over the size, total-time and low-speed limits: a whole number of bytes (at least
// 1), of seconds (at least 1), of bytes a second and of seconds. Applies them at shell start-up; a
// value that is not such a number is reported and that limit keeps its default.
inline constexpr const char* kWebSizeLimitSetting = "web_size_limit";
inline constexpr const char* kWebTimeLimitSetting = "web_time_limit";
inline constexpr const char* kWebLowSpeedLimitSetting = "web_low_speed_limit";
inline constexpr const char* kWebLowSpeedTimeSetting = "web_low_speed_time";
void ApplyWebRequestLimitsFromSettings();
