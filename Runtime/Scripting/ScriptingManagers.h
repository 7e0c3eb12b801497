#pragma once
// The scripting area's global managers. Their fields and work arrive with the area; until then
// they keep their base's stored form, so that start-up can load or create every global slot.

#include "Runtime/Objects/GameManager.h"

class ScriptMapper : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_ScriptMapper;
    ScriptMapper(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "ScriptMapper"; }
};

class ScriptAssemblyManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_ScriptAssemblyManager;
    ScriptAssemblyManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "ScriptAssemblyManager"; }
};

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishScriptingClasses();
