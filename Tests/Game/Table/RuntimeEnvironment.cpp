// The table tests run with the managed runtime started on the test's main thread, and with the
// card rules' tables read from the very text the data writer stores as their resource.
#include <gtest/gtest.h>

#include <algorithm>

#include "Game/Table/CardRuleData.h"
#include "Platform/Ravlet/Collector.h"
#include "Tools/DataWriter/CardRuleText.h"

namespace {

struct StartedRuntime : testing::Environment
{
    void SetUp() override
    {
        rt::StartRuntime();
        CardRuleData::Loader = rt::MakeDelegate<rt::Ref<sys::ByteArray>()>([]() -> rt::Ref<sys::ByteArray> {
            const std::string text = CardRuleText();
            rt::Ref<sys::ByteArray> bytes = rt::NewArray<uint8_t>(int32_t(text.size()));
            std::copy(text.begin(), text.end(), bytes->Items());
            return bytes;
        });
    }
};

[[maybe_unused]] testing::Environment* const gStartedRuntime = testing::AddGlobalTestEnvironment(new StartedRuntime);

}  // namespace
