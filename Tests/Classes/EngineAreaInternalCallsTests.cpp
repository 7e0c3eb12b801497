// The shell's one list of internal-call families: every family runs once through the registration
// list, its names claimed by no other family.

#include "Classes/Olvex/EngineAreaInternalCalls.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

TEST(EngineAreaInternalCalls, EveryFamilyRegistersThroughTheOneList)
{
    // One signature of each family on the list.
    const char* const signatures[] = {
        "OlvexEngine.Application::get_targetFrameRate()",
        "OlvexEngine.Object::get_name()",
        "OlvexEngine.Transform::GetChild(System.Int32)",
        "OlvexEngine.PlayerPrefs::GetInt(System.String,System.Int32)",
        "OlvexEngine.PasswordStore::GetPassword(System.String)",
        "OlvexEngine.Input::get_touchCount()",
    };
    EntryLog log;
    AddEngineAreaInternalCalls();
    RegisterAllInternalCalls();
    for (const char* signature : signatures)
        EXPECT_NE(rt::ResolveInternalCall(signature), nullptr) << signature;
    EXPECT_EQ(log.Count("is registered twice"), 0);
}
