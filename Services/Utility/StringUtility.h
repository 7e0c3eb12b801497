#pragma once
// Small text helpers: comparison, case, number and hex conversion, splitting.
//
// All helpers work on bytes: UTF-8 passes through untouched and only the
// ASCII letters A to Z are folded. Stateless; callable from any thread.

#include "Services/Containers/LabelledString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool HasPrefix(const char* text, const char* prefix);
// Difference of the first differing bytes as unsigned values; 0 when equal.
int StrCmp(const char* a, const char* b);
int CompareIgnoreCase(const char* a, const char* b);
int CompareIgnoreCase(const std::string& a, const std::string& b);
std::string AsciiToLowerCopy(const std::string& text);

std::string ConcatToString(const char* a, const char* b);
std::string ConcatToString(const std::string& a, const char* b);

// a + separator + b when both are non-empty, otherwise a + b; a short-lived text.
TempLabelledString JoinWithSeparator(const std::string& a, const std::string& separator, const std::string& b);

std::string IntToString(int value);
int64_t StringToInt64(const char* text);
// Sign, digits and an optional fraction; no exponent, no leading blanks.
// *consumed (when given) counts the characters taken, a trailing '.' included.
float StringToFloat(const char* text, int* consumed);

// Reads 2 * count hex digits without validating them.
void HexToBytes(const char* hex, size_t count, uint8_t* out);
// Writes 2 * count lower-case digits; out is not terminated.
void BytesToHex(const uint8_t* data, size_t count, char* out);
std::string BytesToHexString(const uint8_t* data, size_t count);

std::string TrimCharacters(const std::string& text, const std::string& characters);
// Non-empty pieces between separators.
std::vector<std::string> SplitByCharacter(const char* text, size_t length, char separator);
// Appends the non-empty pieces. maxPieces 1 keeps the whole text; n >= 2 stops
// after n - 1 pieces and appends the rest of the text as the last; <= 0 no limit.
void SplitString(const std::string& text, char separator, std::vector<std::string>& out, int maxPieces);
