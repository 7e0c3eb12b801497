#pragma once
// The XML text form of property lists (the form an application's Info.plist takes): a reader
// into PlistValue and a writer from it. The reader knows the elements an Info.plist uses:
// dict (with key), array, string, integer, real, true and false; an XML declaration, a DOCTYPE
// and comments are skipped. Anything else (another element, a broken tag, text after the root,
// nesting deeper than kPropertyListMaxDepth, a number that does not parse) fails the whole read:
// the reader answers false and says what was wrong at which byte, and the output is left as it
// was. Any thread; no shared state.

#include "Platform/Foundation/PropertyList.h"

#include <string>
#include <string_view>

constexpr int kPropertyListMaxDepth = 32;

bool ParsePropertyListXml(std::string_view text, PlistValue* out, std::string* error);

// The value as an XML property list with its declaration and DOCTYPE, in the elements the reader
// takes; false (and `out` unchanged) when the value holds data or a date, or a dictionary key
// that is not a string.
bool WritePropertyListXml(const PlistValue& value, std::string* out);
