#pragma once
// Shared helpers of the game code: address texts, time, code page 936 texts, money and number
// texts, the logon digest and the delayed calls (GameUtil), byte padding and a copy that never fails
// (ByteUtil), and the game's log entry (GameLog). Bad input (too few address parts, a missing number
// word, a null array) raises a managed exception to the caller. The only state is the pending
// timeout (main thread); the rest serves any attached thread.
#include <cstdint>
#include <string>

#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Enumerator.h"
#include "Platform/Ravlet/String.h"

// The game's parameterless callback; a combined chain runs the earlier callbacks first.
using GameCallback = rt::Delegate<void()>;

struct GameUtil
{
    static int64_t IpToInt(rt::Ref<rt::String> address);
    // True for four decimal numbers 0..255 joined by dots, nothing else (no blanks, no signs).
    static bool IsDottedAddress(rt::Ref<rt::String> address);
    static rt::Ref<rt::String> IntToIp(int32_t value);
    // True for a phone number as a person types one: digits, a leading '+' allowed, nothing else
    // (no letters, no blanks); false for an empty or null text.
    static bool IsPhoneText(rt::Ref<rt::String> text);
    // Milliseconds since 1970-01-01 from the system clock, or from Clock when a test set one.
    static int64_t NowMillis();
    static inline int64_t (*Clock)() = nullptr;
    // The text of a fixed text (a key of the screens' text table) in the player's language; the
    // screens install it (null: the text itself), since the table lives above this area.
    static inline rt::Ref<rt::String> (*Localize)(rt::Ref<rt::String>) = nullptr;
    static rt::Ref<rt::String> LocalText(const char* text);
    static rt::Ref<rt::String> LocalText(rt::Ref<rt::String> text) { return Localize != nullptr ? Localize(text) : text; }
    static std::string LocalUtf8(const char* text) { return rt::StringToUtf8(LocalText(text).get()); }
    static rt::Ref<sys::ByteArray> TextToGbk(rt::Ref<rt::String> text);
    static rt::Ref<rt::String> GbkToText(rt::Ref<sys::ByteArray> bytes);
    // Decoded and cut before the first NUL (fixed fields are zero padded).
    static rt::Ref<rt::String> BytesToText(rt::Ref<sys::ByteArray> bytes);
    // The text's bytes in `toCodePage`, each written as kEscapePrefix and two lower-case hex digits
    // (a query value the web-request runner passes unchanged).
    static rt::Ref<rt::String> EscapeText(rt::Ref<rt::String> text, int32_t fromCodePage, int32_t toCodePage);
    static rt::Ref<rt::String> EscapeGbk(rt::Ref<rt::String> text);
    static rt::Ref<rt::String> MoneyText(int64_t value);
    static rt::Ref<rt::String> FormatNumberText(int32_t number);
    static rt::Ref<rt::String> NumberWord(int32_t number);
    // The logon digest: the text trimmed, as ASCII ('?' for anything else), MD5, 32 lowercase hex
    // digits. A null text raises NullReferenceException.
    static rt::Ref<rt::String> Md5Hex(rt::Ref<rt::String> text);

    // ---- Delayed calls: coroutines that a behaviour starts with StartCoroutine (they end with it).
    // DelayedCall runs `callback` (when set) `seconds` after it starts.
    // StartTimeout is the waiting indicator's timeout: when started it makes `callback` the
    // pending one and clears the cancel flag; after `seconds` it runs the pending callback unless
    // CancelTimeout ran meanwhile. One timeout is pending at a time: a newer start replaces the
    // callback, and the older wait then runs nothing (it would fire the newer one early). A
    // callback that ran is no longer pending. Main thread only.
    static rt::Enumerator DelayedCall(rt::Ref<GameCallback> callback, float seconds);
    static rt::Enumerator StartTimeout(rt::Ref<GameCallback> callback, float seconds);
    static void CancelTimeout();
    static inline rt::Ref<GameCallback> PendingTimeoutCallback;
    static inline bool TimeoutCancelled = false;

    // Configuration texts.
    static inline const char* kEscapePrefix = "%";
    static inline const char16_t* kMoneyFormat = u"0.##";
    static inline const char* kMoneyUnit = "\xE4\xB8\x87";  // the word of 10000
    // The text-table key whose text is the money unit in the player's language: its size in digits,
    // then its word ("1000K"); without a table, 10000 and kMoneyUnit.
    static inline const char* kMoneyUnitKey = "#money-unit";
    static inline rt::Ref<rt::String> HostPrefix;            // null: "127.0.0."
    static inline rt::Ref<rt::String> HostSuffix;            // null: ""
};

struct ByteUtil
{
    static rt::Ref<sys::List<uint8_t>> PadToLength(rt::Ref<sys::ByteArray> bytes, int32_t count);
    static void SafeCopy(rt::Ref<sys::ByteArray> source, int32_t sourceOffset, rt::Ref<sys::ByteArray> destination,
                         int32_t destinationOffset, int32_t count);
};

struct GameLog
{
    static void Log(rt::Ref<rt::String> text);
    static void Print(rt::Ref<rt::Object> value);
};
