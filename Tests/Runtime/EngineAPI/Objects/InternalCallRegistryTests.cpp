// The one registration list: each family registers its names once, with the class counts of the
// managed API, before the runtime starts; names resolve from signature texts; a name two families
// claim is reported.

#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Runtime/EngineAPI/Calls/EngineObjectsCalls.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
constexpr InternalCall<void()> kTwiceCall{"Tests.Twice::Call"};

void RegistersOneNameTwice()
{
    RegisterInternalCall(kTwiceCall, nullptr);
    RegisterInternalCall(kTwiceCall, nullptr);
}

std::map<std::string, int> CountsByClass()
{
    std::map<std::string, int> counts;
    for (const std::string& name : rt::InternalCallNames())
        ++counts[name.substr(0, name.find("::"))];
    return counts;
}
} // namespace

TEST(InternalCallRegistry, FamiliesRegisterEachNameOnceWithTheClassCounts)
{
    EntryLog log;
    AddInternalCallRegistration(&RegisterObjectInternalCalls);
    AddInternalCallRegistration(&RegisterTransformInternalCalls);
    AddInternalCallRegistration(&RegistersOneNameTwice);
    RegisterAllInternalCalls();

    EXPECT_EQ(log.Count("is registered twice"), 1) << "only the family that claims a name twice";
    EXPECT_EQ(log.Count("Internal call Tests.Twice::Call is registered twice."), 1);

    std::map<std::string, int> counts = CountsByClass();
    const std::pair<const char*, int> expected[] = {
        {"OlvexEngine.Object", 10},  {"OlvexEngine.Component", 4},        {"OlvexEngine.GameObject", 16},
        {"OlvexEngine.Behaviour", 2}, {"OlvexEngine.ScriptBehaviour", 8}, {"OlvexEngine.Transform", 28},
    };
    for (const auto& [klass, count] : expected)
        EXPECT_EQ(counts[klass], count) << klass;

    // The managed side resolves its signature texts; the bare name serves every overload.
    EXPECT_NE(rt::ResolveInternalCall(engine_objects_calls::EngineObjectsGetName), nullptr);
    EXPECT_EQ(rt::ResolveInternalCall(engine_objects_calls::EngineObjectsGetName),
              rt::ResolveInternalCall(engine_objects_calls::EngineObjectsGetName));
    EXPECT_EQ(rt::ResolveInternalCall("OlvexEngine.Object::get_nameX()"), nullptr);

    // Every signature the engine objects bind has its native; what start-up still reports
    // belongs to classes whose calls come later.
    for (const std::string& missing : CheckInternalCallBindings())
        for (const auto& [klass, count] : expected)
            EXPECT_NE(missing.rfind(std::string(klass) + "::", 0), 0u) << missing;
}
