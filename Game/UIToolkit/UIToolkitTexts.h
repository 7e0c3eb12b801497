/*
 * Keeps the toolkit's strings as shared inline constants, so each text has one definition however
 * many sources include it. Some are whole messages with two places for Fill; others are fragments
 * to join around a runtime value, and their spaces, quotes and line breaks are part of the result.
 */
#pragma once
// Every fixed text of the toolkit core in one place: preference keys, resource names, tag texts,
// separators and the messages the kit logs. Tests compare against these names, never copies.

#include <cstdio>
#include <string>

namespace UIToolkitTexts
{
// A message of this header with its two "%s" places filled.
inline std::string Fill(const char* format, const std::string& first, const std::string& second)
{
    // The first call only measures. Filling kCannotConvert with "System.String" and "System.Int32"
    // needs 47 characters; the second call is given 48, so the terminator lands on the string's
    // own closing null. The format must not ask for more than two strings.
    std::string text(size_t(std::snprintf(nullptr, 0, format, first.c_str(), second.c_str())), '\0');
    std::snprintf(text.data(), text.size() + 1, format, first.c_str(), second.c_str());
    return text;
}

// ---- Event delegates ----
inline constexpr const char* kAddToMissingList = "Attempting to add a callback to a list that's null";
inline constexpr const char* kMethodNotFound = "Could not find method '%s' on %s";
inline constexpr const char* kMethodNotVoid = "Callback %s.%s must return void";
inline constexpr const char* kArgumentErrorLead = "Failed to call ";
inline constexpr const char* kExpectedTypes = "\n  Expected: ";
inline constexpr const char* kReceivedTypes = "\n  Received: ";
inline constexpr const char* kNoArguments = "<none>";
inline constexpr const char* kListSeparator = ", ";
inline constexpr const char* kMemberSeparator = "/";
inline constexpr const char* kHandlerMarker = "[delegate]";
inline constexpr const char* kRawHandlerMarker = "[raw delegate]";

// ---- Property paths ----
inline constexpr const char* kNullText = "null";
// UIPropertyPath::Set fills in the value's type first, then the member's type.
inline constexpr const char* kCannotConvert = "Unable to convert %s to %s";
inline constexpr const char* kNullTypeName = "null";

// ---- Text reader ----
inline constexpr const char* kCommentPrefix = "//";
// Two characters, a backslash and the letter n, whereas kLineBreak is one real line break.
inline constexpr const char* kEscapedLineBreak = "\\n";
inline constexpr const char* kLineBreak = "\n";
inline constexpr const char* kDoubledQuote = "\"\"";
// One double-quote character, not an apostrophe.
inline constexpr const char* kSingleQuote = "\"";

// ---- Localization ----
inline constexpr const char* kLanguagePreference = "Language";
inline constexpr const char* kDefaultLanguage = "English";
inline constexpr const char* kTableResource = "Localization";
inline constexpr const char* kLanguageMessage = "OnLocalize";
// The leading space belongs to the suffix: "Play" becomes "Play Mobile".
inline constexpr const char* kVariantSuffix = " Mobile";
inline constexpr const char* kNoLocalizationData = "No localization data present";
inline constexpr const char* kLanguageNotFound = "Language not found: ";
// The key goes between lead and tail, which carry the quotes: Localization key 'Play' is already
// present.
inline constexpr const char* kDuplicateKeyLead = "Localization key '";
inline constexpr const char* kDuplicateKeyTail = "' is already present";
inline constexpr const char* kAddKeyFailedLead = "Unable to add '";
inline constexpr const char* kAddKeyFailedMiddle = "' to the Localization dictionary.\n";

// ---- Utilities ----
inline constexpr const char* kSoundVolumePreference = "Sound";
inline constexpr const char* kHierarchySeparator = "/";
inline constexpr const char* kMissingObject = "Null";
inline constexpr const char* kShortPrefix = "UI";
inline constexpr const char* kLongPrefix = "OlvexEngine.";
inline constexpr const char* kMissingMethodTarget = "<null>";
inline constexpr const char* kFileSeparator = "/";
inline constexpr const char* kUnsafeFileName = "Refusing a file name outside the data folder: ";

// ---- Maths ----
inline constexpr const char* kBitSeparator = " ";
inline constexpr const char* kNoCameraForLayer = "No camera found for layer ";

// ---- Markup ----
inline constexpr const char* kStyleOn[] = {"[b]", "[i]", "[u]", "[s]", "[c]"};
// Same order as kStyleOn, so one index names a pair: 1 is "[i]" and "[/i]".
inline constexpr const char* kStyleOff[] = {"[/b]", "[/i]", "[/u]", "[/s]", "[/c]"};
inline constexpr const char* kScriptOn[] = {"[sub]", "[sup]"};
// One entry longer than kScriptOn: "[/url]" has no opening partner there, so the two arrays cannot
// share a loop bound.
inline constexpr const char* kScriptOff[] = {"[/sub]", "[/sup]", "[/url]"};
// An array, not a pointer: its size is 5 with the terminator, for 4 characters of text. The
// opening bracket is not included.
inline constexpr char16_t kLinkStart[] = u"url=";
inline constexpr const char* kColorOpen = "[";
inline constexpr const char* kColorClose = "]";
inline constexpr const char* kColorPop = "[-]";
} // namespace UIToolkitTexts
