// Every Corlib test process runs with the managed runtime started.
#include <gtest/gtest.h>

#include "Platform/Ravlet/Collector.h"

namespace {

class RuntimeEnvironment : public testing::Environment {
 public:
  void SetUp() override { rt::StartRuntime(); }
};

[[maybe_unused]] testing::Environment* const gRuntime = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace
