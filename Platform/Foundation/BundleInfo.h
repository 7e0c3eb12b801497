#pragma once
// The main bundle's information dictionary: "Info.plist" in the bundle's data folder
// (<MainBundlePath()>/Data/Info.plist), read on first use and kept for the process.
//
// A bundle without the file has no keys (silently). A file that is not a property list, or whose
// root is not a dictionary, is ignored whole and reported once with where it went wrong; a key
// whose value has the wrong kind is reported by name on each typed read and the caller's
// fallback is answered. Main thread only.

#include "Platform/Foundation/PropertyList.h"

#include <cstdint>
#include <string>
#include <vector>

extern const char* const kBundleInfoFileName; // "Info.plist"

// The dictionary (empty when there is none); the value under a key, or null.
const PlistValue& MainBundleInfo();
const PlistValue* MainBundleInfoValue(const char* key);

// Typed reads: the fallback when the key is absent or (reported) of another kind.
int64_t BundleInfoInteger(const char* key, int64_t fallback);
std::string BundleInfoString(const char* key, const std::string& fallback);
bool BundleInfoBool(const char* key, bool fallback);
// The strings of an array; entries that are not strings are left out and reported.
std::vector<std::string> BundleInfoStringArray(const char* key);

// Reads the file again at the next use (tests, and a bundle path set later).
void ForgetMainBundleInfo();
