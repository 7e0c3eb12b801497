/*
 * Checks that interfaces are found by a two-word id and that the graphics interface feeds
 * device-event callbacks into a shared list. The fixture puts the graphics interface in the
 * registry before each test. Registry and callback list are both global, so TearDown empties them
 * to keep one test's entries out of the next.
 */
#include "Runtime/Device/PluginInterfaceRegistry.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
void EventA(int) {}
void EventB(int) {}
} // namespace

// The registry as start-up leaves it: the map, then the graphics interface in it.
struct PluginRegistryTest : ::testing::Test
{
    void SetUp() override
    {
        InitializePluginInterfaceRegistry();
        RegisterPluginGraphicsInterface();
    }
    void TearDown() override
    {
        CleanupPluginInterfaceRegistry();
        GlobalCallbackList<void(int)>& list = PluginDeviceEventCallbacks();
        // Draining from the front also copes with duplicates: Unregister takes out the first
        // match, which is the entry at 0 itself, so each pass shortens the list by one.
        while (list.Count() != 0)
            list.Unregister(list.At(0));
    }
};

TEST_F(PluginRegistryTest, GraphicsInterfaceIsFoundByItsIdAndAnswersRenderer4)
{
    PluginInterfaceRegistry& registry = PluginInterfaceRegistry::Instance();
    ASSERT_NE(registry.GetInterface, nullptr);
    void* found = registry.GetInterface({0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull});
    ASSERT_EQ(found, &PluginGraphicsInterface::Instance());
    EXPECT_EQ(static_cast<PluginGraphicsInterface*>(found)->GetRenderer(), 4);

    // Ids that differ in one word only are other ids.
    EXPECT_EQ(registry.GetInterface({0x7CBA0A9CA4DDB544ull, 0}), nullptr);
    EXPECT_EQ(registry.GetInterface({0, 0x8C5AD4926EB17B11ull}), nullptr);
}

TEST_F(PluginRegistryTest, AnIdRegisteredTwiceKeepsItsFirstPointer)
{
    PluginInterfaceRegistry& registry = PluginInterfaceRegistry::Instance();
    int first = 0, second = 0;
    const PluginInterfaceId id = {0x1234, 0x5678};
    registry.RegisterInterface(id, &first);
    registry.RegisterInterface(id, &second);
    EXPECT_EQ(registry.GetInterface(id), &first);
    // SetUp has already taken this id, so the rule protects the built-in interface too.
    registry.RegisterInterface(kPluginGraphicsInterfaceId, &second);
    EXPECT_EQ(registry.GetInterface(kPluginGraphicsInterfaceId), &PluginGraphicsInterface::Instance());
}

TEST_F(PluginRegistryTest, DeviceEventCallbacksStopAt32AndUnregisterTheFirstMatch)
{
    PluginGraphicsInterface& graphics = PluginGraphicsInterface::Instance();
    GlobalCallbackList<void(int)>& list = PluginDeviceEventCallbacks();
    graphics.RegisterDeviceEventCallback(&EventA);
    graphics.RegisterDeviceEventCallback(&EventB);
    graphics.RegisterDeviceEventCallback(&EventA);
    // From A, B, A the first A goes and the rest keep their order, leaving B, A.
    graphics.UnregisterDeviceEventCallback(&EventA);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.At(0), &EventB);
    EXPECT_EQ(list.At(1), &EventA);
    graphics.UnregisterDeviceEventCallback([](int) {}); // never registered: nothing changes
    EXPECT_EQ(list.Count(), 2u);

    // Two entries are left, so 30 more fill the list to 32. The fill is EventB and the refused
    // 33rd is EventA, so the check of slot 31 would show an overwrite.
    for (int i = 2; i < 32; ++i)
        graphics.RegisterDeviceEventCallback(&EventB);
    LogCapture capture;
    graphics.RegisterDeviceEventCallback(&EventA);
    EXPECT_EQ(list.Count(), 32u);
    EXPECT_EQ(list.At(31), &EventB);
    EXPECT_NE(capture.All().find("Callback registration failed. Increase kMaxCallback."), std::string::npos)
        << capture.All();
}
