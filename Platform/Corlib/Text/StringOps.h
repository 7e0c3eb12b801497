#pragma once
// The text algorithms behind String, Char and StringBuilder, on UTF-16 views.
//
// Pure functions, any thread. Character classes and case mappings are the
// invariant culture's (Unicode simple case mapping, through glibc's built-in
// C.UTF-8 tables); the "culture" comparison is the invariant one: letters
// compare case-insensitively first, then lower case sorts before upper case,
// then ordinal order breaks the tie. Positions are UTF-16 units; -1 is "not
// found". Range checks are the caller's (the managed side raises
// ArgumentOutOfRangeException before calling).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corlib {

bool IsWhiteSpace(char16_t c);
bool IsDigit(char16_t c);
bool IsLetter(char16_t c);
bool IsLetterOrDigit(char16_t c);
bool IsUpper(char16_t c);
bool IsLower(char16_t c);
bool IsPunctuation(char16_t c);
char16_t ToUpperInvariant(char16_t c);
char16_t ToLowerInvariant(char16_t c);
std::u16string ToUpperInvariant(std::u16string_view s);
std::u16string ToLowerInvariant(std::u16string_view s);

enum class Comparison { Culture, CultureIgnoreCase, Ordinal, OrdinalIgnoreCase };

// Negative, zero or positive.
int CompareText(std::u16string_view a, std::u16string_view b, Comparison how);
bool EqualText(std::u16string_view a, std::u16string_view b, Comparison how);

// Searches from `start` (forward) or backward from `start` inclusive.
int IndexOf(std::u16string_view s, std::u16string_view value, int start, Comparison how);
int IndexOfChar(std::u16string_view s, char16_t c, int start);
int IndexOfAny(std::u16string_view s, std::u16string_view anyOf, int start);
int LastIndexOf(std::u16string_view s, std::u16string_view value, int start, Comparison how);
int LastIndexOfChar(std::u16string_view s, char16_t c, int start);
bool StartsWith(std::u16string_view s, std::u16string_view value, Comparison how);
bool EndsWith(std::u16string_view s, std::u16string_view value, Comparison how);

// Every occurrence of `oldValue` (not empty) replaced, scanning left to right.
std::u16string Replace(std::u16string_view s, std::u16string_view oldValue, std::u16string_view newValue);

// Trims the characters of `set` (white space when empty) from the chosen ends.
std::u16string_view Trim(std::u16string_view s, std::u16string_view set, bool start, bool end);

struct Piece {
  int start;
  int length;
};
// String.Split with separator characters (white space when empty): at most
// `count` pieces, the last one holding the rest; empty pieces dropped when
// asked (and then not counted).
std::vector<Piece> Split(std::u16string_view s, std::u16string_view separators, int count, bool removeEmpty);
// The same with separator strings, the first matching in list order winning at each position.
std::vector<Piece> SplitByStrings(std::u16string_view s, const std::vector<std::u16string_view>& separators,
                                  int count, bool removeEmpty);

// Ordinal hash of the text (stable across runs).
int32_t HashText(std::u16string_view s);

}  // namespace corlib
