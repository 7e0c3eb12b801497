#pragma once
// The project's entry points for the game's scripts: purchases, the messaging-app login, the
// photo picker, host-address resolution, opening a URL and a test log line.
//
// Plain C functions. Strings in are NUL-terminated UTF-8 owned by the caller for the call's
// duration; a string result is a malloc'ed copy the caller frees with free (null: no result);
// a boolean result is a 32-bit integer, non-zero meaning true. Work that finishes later answers
// through AppShellQueueScriptMessage to a named game object:
//   ("PayObject", "IOSIAPCallBack")        receipt text, restored product id, "cancelled", or
//                                           "failed" then "error"
//   ("OlvexIOSBridge", "WechatCallback")   "exec=login&code=<code>"
//   ("OlvexIOSBridge", "PhotoCallBack")    base64 of a 128 x 128 JPEG
// The store, the messaging app and the photo picker are Platform/Kits stand-ins: nothing here
// talks to a real service. Main thread only (the kits call their delegates there too).

#include <cstdint>

extern "C" {
int32_t IOSCanMakePayments();
void IOSBuyProduct(const char* productId);
void IOSWechatLogin();
int32_t IOSIsWechatInstalled();
// "<numeric address>&&ipv4" or "...&&ipv6" for the first answer of the resolver, or null (a null
// host, a failed resolution). The port text is not used.
char* IOSGetHostAddress(const char* host, const char* port);
void IOSOpenPhotoPicker();
void IOSLogTest();
// A null URL counts as the empty text.
int32_t IOSOpenUrl(const char* url);
}

// The system log the bridges write to: one console line per call (a line end is added).
void ShellSystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests: forget the purchase manager (and its queue registration); forget the open photo pickers.
void ResetPurchaseBridgeForTesting();
void ResetPhotoPickerBridgeForTesting();
