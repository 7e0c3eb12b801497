#pragma once
// For test programs of areas with a managed API: the engine brought up as start-up does it (class
// table, message handlers, internal calls, the engine image's managed classes), with the area's
// classes published by `publishArea`; and checks of what a call raises.

#include "Platform/Ravlet/Exception.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Tests/Services/LogCapture.h"

#include <functional>
#include <string>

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

// The class and message of the managed exception a call raised (null class: none).
struct Raised
{
    const rt::ClassRecord* klass = nullptr;
    std::string message;
};

inline Raised RaisedBy(const std::function<void()>& call)
{
    Raised raised;
    try
    {
        call();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        raised.klass = thrown.get()->klass_;
        raised.message = rt::StringToUtf8(thrown.get()->get_Message().get());
    }
    return raised;
}
