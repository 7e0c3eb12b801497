#pragma once
// The built-in GUI skin for the data writer (library `DataWriterScripts`): a GUISkin script object
// named "GameSkin" whose 20 built-in styles carry the engine's default look (paddings, margins,
// alignment, fixed sizes and light text on the default font; no background images), stored in the
// default resource file at the built-in table's local identifier of "GameSkin/GameSkin.guiskin".
//
// Threads: main thread; a scripting manager with the engine's script image must be installed.
// Failures: false with `error` set.

#include <cstdint>
#include <string>

class ObjectFileBuilder;

inline constexpr int64_t kBuiltinGUISkinLocalIdentifier = 11000;

bool AddBuiltinGUISkin(ObjectFileBuilder& builder, std::string* error);
