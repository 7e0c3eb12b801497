#pragma once
// For test programs of areas with a managed API: the engine brought up as start-up does it (class
// table, message handlers, internal calls, the engine image's managed classes), with the area's
// classes published by `publishArea`; and a check that a call raises NullReferenceException.

#include "Platform/Ravlet/Exception.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Tests/Runtime/Services/LogCapture.h"

// Once per process; `afterClasses` runs between the class initialisation and the script start
// (the area's managers go there).
inline void StartManagedEngineForTests(void (*publishArea)(), void (*afterClasses)())
{
    StartScriptingWithoutPlayer(publishArea);
    RegisterAllInternalCalls();
    InitializeGameManagerClassIDs();
    if (afterClasses != nullptr)
        afterClasses();
    // The engine image's classes give wrappers their managed classes.
    LogCapture missingBuiltins; // the image has only the classes this test program links
    InstallScriptingManager({"OlvexEngine.dll"});
}

// True when f raises System.NullReferenceException.
template <class F>
bool RaisesNullReference(F f)
{
    try
    {
        f();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        return thrown.as<sys::NullReferenceException>() != nullptr;
    }
    return false;
}
