// The game networking tests run with the managed runtime started on the test's main thread.
#include <gtest/gtest.h>

#include "Platform/Ravlet/Collector.h"

namespace {

struct StartedRuntime : testing::Environment
{
    void SetUp() override { rt::StartRuntime(); }
};

[[maybe_unused]] testing::Environment* const gStartedRuntime = testing::AddGlobalTestEnvironment(new StartedRuntime);

}  // namespace
