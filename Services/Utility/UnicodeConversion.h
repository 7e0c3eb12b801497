#pragma once
// Text conversion between UTF-8 and UTF-16, used wherever strings cross
// between the engine and the managed runtime. Stateless; any thread.
//
// UTF-8 to UTF-16 writes characters above U+FFFF as surrogate pairs, so names
// and chat texts survive a round trip; a caller's one-unit-per-input-byte
// buffer always has room for them (four bytes give two units).

#include <cstdint>

enum UnicodeConversionResult
{
    kConversionOK = 0,
    kSourceExhausted = 1, // the last UTF-8 sequence is incomplete
    kTargetExhausted = 2, // not enough room in the output
    kSourceIllegal = 3,
};

// Advances *source and *target past what was converted. targetEnd is not
// consulted: the caller provides at least one output unit per input byte.
UnicodeConversionResult ConvertUTF8toUTF16(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                                           uint16_t* targetEnd, bool lenient);
// The output is bounded by targetEnd.
UnicodeConversionResult ConvertUTF16toUTF8(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                                           uint8_t* targetEnd, bool lenient);
bool IsLegalUTF8(const uint8_t* sequence, int length);

// Lenient conversion of length bytes into out (room for length units). False
// with *outCount 0 on illegal input; an incomplete sequence at the end is dropped.
bool UTF8ToUTF16(const char* text, int length, uint16_t* out, unsigned* outCount);
// Lenient conversion of count units into out (room for 4 * count bytes). False
// with *outLength 0 on illegal input.
bool UTF16ToUTF8(const uint16_t* text, int count, char* out, int* outLength);
