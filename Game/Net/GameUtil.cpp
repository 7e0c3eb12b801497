/*
 * Converts between the forms that text, addresses, amounts and bytes take in the game, and runs
 * delayed callbacks. The GBK helpers share code page 936, so one decodes what the other encodes,
 * and the two address functions agree on their byte order in the same way. The timeout functions
 * share one pending callback and one cancel flag, so a newer start replaces the pending one.
 * DelayedCall uses neither, so cancelling a timeout doesn't reach it.
 */
#include "Game/Net/GameUtil.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <cstdio>

#include "Game/Net/HostBridges.h"
#include "Platform/Corlib/Format/NumberFormat.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/Security/Md5.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

namespace {

rt::Ref<sys::Encoding> Gbk() { return sys::Encoding::GetEncoding(936); }

rt::Ref<rt::String> Text(const std::u16string& units) { return rt::NewString(units); }

}  // namespace

bool GameUtil::IsDottedAddress(rt::Ref<rt::String> address)
{
    if (!address)
        return false;
    const std::u16string_view text = address->View();
    int parts = 0;
    int digits = 0;
    int value = 0;
    // Runs one step past the end, so that the last part is closed by the same check as a part
    // before a dot.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i == text.size() || text[i] == u'.')
        {
            if (digits == 0 || value > 255)
                return false;
            ++parts;
            digits = value = 0;
            continue;
        }
        // The cap of three digits also keeps value at 999 or less, so it can't overflow.
        if (text[i] < u'0' || text[i] > u'9' || ++digits > 3)
            return false;
        value = value * 10 + (text[i] - u'0');
    }
    return parts == 4;
}

bool GameUtil::IsPhoneText(rt::Ref<rt::String> text)
{
    if (!text)
        return false;
    const std::u16string_view view = text->View();
    // One leading plus is skipped; a plus with nothing after it is refused just like empty text.
    const size_t first = !view.empty() && view[0] == u'+' ? 1 : 0;
    if (view.size() == first)
        return false;
    for (size_t i = first; i < view.size(); ++i)
        if (view[i] < u'0' || view[i] > u'9')
            return false;
    return true;
}

int64_t GameUtil::IpToInt(rt::Ref<rt::String> address)
{
    std::u16string_view text = address->View();
    int64_t parts[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i)
    {
        // After the last part, start is one past the size, so text with fewer than four parts
        // throws here. A start equal to the size goes on and hands the parser an empty part.
        if (start > text.size())
            rt::ThrowIndexOutOfRange();
        const size_t dot = text.find(u'.', start);
        const std::u16string_view part = text.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
        const corlib::ParseStatus status = corlib::ParseInteger(part, INT32_MIN, INT32_MAX, &parts[i]);
        if (status == corlib::ParseStatus::Format)
            corlib::ThrowFormat("Input string was not in a correct format.");
        if (status == corlib::ParseStatus::Overflow)
            corlib::ThrowOverflow("Value was either too large or too small for an Int32.");
        start = dot == std::u16string_view::npos ? text.size() + 1 : dot + 1;
    }
    // The parts are 64-bit, so a last part from 128 to 255 doesn't turn the result negative.
    return parts[0] | (parts[1] << 8) | (parts[2] << 16) | (parts[3] << 24);
}

rt::Ref<rt::String> GameUtil::IntToIp(int32_t value)
{
    const uint32_t v = uint32_t(value);
    const std::string text = std::to_string(v & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." +
                             std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 24) & 0xFF);
    return rt::NewStringUtf8(text);
}

int64_t GameUtil::NowMillis()
{
    // A set Clock replaces the system time altogether, and its answer is returned unrounded.
    if (Clock)
        return Clock();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const double ms = std::chrono::duration<double, std::milli>(since).count();
    return int64_t(std::round(ms));
}

rt::Ref<sys::ByteArray> GameUtil::TextToGbk(rt::Ref<rt::String> text)
{
    if (!text)
        corlib::ThrowArgumentNull("s");
    return Gbk()->GetBytes(text);
}

rt::Ref<rt::String> GameUtil::GbkToText(rt::Ref<sys::ByteArray> bytes)
{
    if (!bytes)
        corlib::ThrowArgumentNull("bytes");
    return Gbk()->GetString(bytes);
}

// Cuts the decoded text at its first NUL, so a zero-filled buffer gives only the text before the
// fill. Null bytes throw in GbkToText.
rt::Ref<rt::String> GameUtil::BytesToText(rt::Ref<sys::ByteArray> bytes)
{
    rt::Ref<rt::String> text = GbkToText(bytes);
    const size_t nul = text->View().find(u'\0');
    if (nul == std::u16string_view::npos)
        return text;
    return rt::NewString(text->View().substr(0, nul));
}

rt::Ref<rt::String> GameUtil::EscapeText(rt::Ref<rt::String> text, int32_t fromCodePage, int32_t toCodePage)
{
    rt::Ref<sys::ByteArray> bytes = sys::Encoding::GetEncoding(fromCodePage)->GetBytes(text);
    if (fromCodePage != toCodePage)
    {
        // The bytes must go back through a string, since the two code pages encode the same
        // character differently.
        rt::Ref<rt::String> decoded = sys::Encoding::GetEncoding(fromCodePage)->GetString(bytes);
        bytes = sys::Encoding::GetEncoding(toCodePage)->GetBytes(decoded);
    }
    std::string out;
    char digits[4];
    for (uint8_t b : *bytes)
    {
        // Two digits always: a one-digit escape ("%9") is not an escape a query reader decodes.
        std::snprintf(digits, sizeof digits, "%02x", unsigned(b));
        out += kEscapePrefix;
        out += digits;
    }
    return rt::NewStringUtf8(out);
}

rt::Ref<rt::String> GameUtil::EscapeGbk(rt::Ref<rt::String> text)
{
    // 65001 is UTF-8 and 936 is GBK, so the escapes carry the GBK bytes of the text.
    return EscapeText(text, 65001, 936);
}

rt::Ref<rt::String> GameUtil::MoneyText(int64_t value)
{
    // The unit of the player's language: "10000" and the word of ten thousand in Chinese, a
    // thousand in English, as the text table gives it.
    int64_t size = 10000;
    std::string word = kMoneyUnit;
    const std::string unit = LocalUtf8(kMoneyUnitKey);
    size_t digits = 0;
    // At most nine digits are taken, so the number always fits the conversions below.
    while (digits < unit.size() && digits < 9 && unit[digits] >= '0' && unit[digits] <= '9')
        ++digits;
    // The table's unit counts only as a number above 1 followed by a word: "1000K" gives size 1000
    // and word "K". Otherwise the defaults stay, and the divisor can't become 0.
    if (digits > 0 && digits < unit.size() && std::stoll(unit.substr(0, digits)) > 1)
    {
        size = std::stoll(unit.substr(0, digits));
        word = unit.substr(digits);
    }
    // Amounts below one unit, and so all negative ones, are written in full. With size 10000, 9999
    // stays "9999", while 25000 is formatted as 2.5 and followed by the word.
    if (value < size)
        return rt::NewStringUtf8(std::to_string(value));
    std::u16string out;
    corlib::FormatDouble(double(value) / double(size), kMoneyFormat, out);
    out += rt::Utf8ToUtf16(word);
    return Text(out);
}

rt::Ref<rt::String> GameUtil::LocalText(const char* text)
{
    return LocalText(rt::NewStringUtf8(text));
}

rt::Ref<rt::String> GameUtil::FormatNumberText(int32_t number)
{
    const std::string prefix = HostPrefix ? rt::StringToUtf8(HostPrefix.get()) : "127.0.0.";
    const std::string suffix = HostSuffix ? rt::StringToUtf8(HostSuffix.get()) : "";
    return rt::NewStringUtf8(prefix + std::to_string(number) + suffix);
}

// Knows 0 to 31, 100, 1000 and 10000; any other number throws key not found.
rt::Ref<rt::String> GameUtil::NumberWord(int32_t number)
{
    static const char* const kDigits[] = {"\xE9\x9B\xB6", "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89",
                                          "\xE5\x9B\x9B", "\xE4\xBA\x94", "\xE5\x85\xAD", "\xE4\xB8\x83",
                                          "\xE5\x85\xAB", "\xE4\xB9\x9D"};
    static const char* const kTen = "\xE5\x8D\x81";
    // The table is rebuilt on every call: it serves only screen texts.
    struct Word
    {
        int32_t key;
        std::string word;
    };
    std::vector<Word> table;
    for (int32_t n = 0; n <= 31; ++n)
    {
        std::string word;
        // From 10 up, the tens digit is left out below 20 and the ones digit when it is 0: 10 is
        // kTen alone, 20 is kDigits[2] and kTen, and 25 adds kDigits[5].
        if (n < 10)
            word = kDigits[n];
        else
            word = std::string(n >= 20 ? kDigits[n / 10] : "") + kTen + (n % 10 ? kDigits[n % 10] : "");
        table.push_back({n, word});
    }
    table.push_back({100, "\xE7\x99\xBE"});
    table.push_back({1000, "\xE5\x8D\x83"});
    table.push_back({10000, kMoneyUnit});
    for (const Word& w : table)
        if (w.key == number)
            return LocalText(w.word.c_str());
    corlib::ThrowKeyNotFound();
}

// The count is the number of zeros appended, not the final length: 3 bytes with count 5 give 8.
rt::Ref<sys::List<uint8_t>> ByteUtil::PadToLength(rt::Ref<sys::ByteArray> bytes, int32_t count)
{
    rt::Ref<sys::List<uint8_t>> list = rt::New<sys::List<uint8_t>>();
    for (uint8_t b : *bytes)
        list->Add(b);
    for (int32_t i = 0; i < count; ++i)
        list->Add(0);
    return list;
}

// All checks come before the copy, so a refused copy leaves the destination untouched. Managed
// errors end in the log call, and the caller gets neither an exception nor a result.
void ByteUtil::SafeCopy(rt::Ref<sys::ByteArray> source, int32_t sourceOffset, rt::Ref<sys::ByteArray> destination,
                        int32_t destinationOffset, int32_t count)
{
    try
    {
        if (!source || !destination)
            corlib::ThrowArgumentNull(!source ? "sourceArray" : "destinationArray");
        if (sourceOffset < 0 || destinationOffset < 0 || count < 0)
            corlib::ThrowArgumentOutOfRange("length");
        // The sums are 64-bit because two large int32 values could overflow and slip past the
        // comparison.
        if (int64_t(sourceOffset) + count > source->Length() || int64_t(destinationOffset) + count > destination->Length())
            corlib::ThrowArgument("Destination array was not long enough.");
        // memmove allows both arrays to be the same one with overlapping ranges.
        std::memmove(destination->Items() + destinationOffset, source->Items() + sourceOffset, size_t(count));
    }
    catch (rt::ManagedThrow& error)
    {
        GameLog::Log(rt::NewString(corlib::TextOf(error.get())));
    }
}

void GameLog::Log(rt::Ref<rt::String>)
{
    // Progress texts of the game code produce no output.
}

void GameLog::Print(rt::Ref<rt::Object> value)
{
    Engine().LogWarning(value ? rt::Utf16ToUtf8(corlib::TextOf(value.get())) : std::string("Null"));
}

rt::Ref<rt::String> GameUtil::Md5Hex(rt::Ref<rt::String> text)
{
    // Trimmed before hashing, so white space around the text doesn't change the digest.
    rt::Ref<sys::ByteArray> bytes = sys::Encoding::get_ASCII()->GetBytes(sys::Str::Trim(text.operator->()));
    const corlib::Md5::Digest digest = corlib::Md5::Of({bytes->Items(), size_t(bytes->Length())});
    return rt::NewStringUtf8(corlib::Md5::Hex(digest));
}

// A null callback still waits the full time and then does nothing.
rt::Enumerator GameUtil::DelayedCall(rt::Ref<GameCallback> callback, float seconds)
{
    co_yield rt::Ref<rt::Object>(rt::New<OlvexEngine::WaitForSeconds>(seconds));
    if (callback)
        callback->Invoke();
}

rt::Enumerator GameUtil::StartTimeout(rt::Ref<GameCallback> callback, float seconds)
{
    PendingTimeoutCallback = callback;
    // Clears an earlier cancel. An older wait with a different callback is then turned away by the
    // comparison after the wait, not by this flag.
    TimeoutCancelled = false;
    co_yield rt::Ref<rt::Object>(rt::New<OlvexEngine::WaitForSeconds>(seconds));
    // Replaced by a newer start: that one's own wait runs it.
    if (TimeoutCancelled || !PendingTimeoutCallback || PendingTimeoutCallback.get() != callback.get())
        co_return;
    // Cleared before the call, so that a timeout started by the callback itself isn't wiped out
    // afterwards.
    PendingTimeoutCallback = nullptr;
    callback->Invoke();
}

// Doesn't stop a wait already running; that wait ends without calling when it resumes. The
// callback is dropped as well because the next StartTimeout lowers the flag again.
void GameUtil::CancelTimeout()
{
    TimeoutCancelled = true;
    PendingTimeoutCallback = nullptr;
}
