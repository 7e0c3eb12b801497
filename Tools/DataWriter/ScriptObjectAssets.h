#pragma once
// Script objects for the data writer (library `DataWriterScripts`): a script behaviour of a class
// outside any game object, added to a file under its class's script asset.
//
// Threads: main thread; a scripting manager must be installed. Failures: null with `error` set.

#include "Runtime/Scripting/ScriptBehaviour.h"

#include <cstdint>
#include <string>

class ObjectFileBuilder;

// A new script behaviour of the class, named (when `name` is not null); not yet in any file.
ScriptBehaviour* NewScriptBehaviour(ScriptClass klass, const char* name, std::string* error);

// Named and owned by the builder at `pathID` (0: the builder picks it); the class's script asset
// is added on the first call, which sets `*scriptType` (start it at -1) for the later ones.
ScriptBehaviour* AddScriptObject(ObjectFileBuilder& builder, ScriptClass klass, const char* name, int16_t* scriptType,
                                 std::string* error, int64_t pathID = 0);
