#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Services/Utility/StartupShutdown.h"

#include <gtest/gtest.h>

namespace
{
bool s_Ready = false;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override { EnsureSerializationRuntime(); }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

void EnsureSerializationRuntime()
{
    if (s_Ready)
        return;
    s_Ready = true;
    RunStartupHooks();
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
}
