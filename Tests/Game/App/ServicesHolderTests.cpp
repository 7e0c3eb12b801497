// The start-up scene's services object: the run's quit_after setting quits the game through the
// engine bridge once, at its time, and a value that is no positive number only warns.
#include "Tests/Game/App/FlowSupport.h"

#include "Classes/Olvex/System/ClientStores.h"
#include "Game/App/ServicesHolder.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Tests/Platform/Foundation/ScopedEnvironment.h"
#include "Tests/Services/Files/FileTestFolder.h"

using namespace flow_test;

namespace {

TEST(ServicesHolderQuit, TheQuitAfterSettingQuitsThroughTheBridgeOnceAtItsTime)
{
    RegisterClientStoreInternalCalls();
    RegisterObjectInternalCalls();  // the holder keeps its object across loads and destroys a second one
    struct Case
    {
        const char* what;
        const char* value;  // null: unset
        double quitAt;      // negative: never
        bool warns;
    };
    const Case cases[] = {
        {"unset", nullptr, -1.0, false},
        {"whole seconds", "2", 2.0, false},
        {"a fraction", "0.5", 0.5, false},
        {"zero", "0", -1.0, true},
        {"a negative number", "-3", -1.0, true},
        {"no number", "soon", -1.0, true},
        {"a number with a unit", "2s", -1.0, true},
        {"not finite", "inf", -1.0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileTestFolder empty;  // no settings file
        ScopedEnvironment environment;
        environment.Set("XDG_CONFIG_HOME", empty.Path().c_str());
        environment.Set("OLVEX_QUIT_AFTER", c.value);
        Bridges bridges;
        ServicesHolder::Instance = nullptr;
        {
            EngineComponents engine;
            engine.Create({ServicesHolder::StaticClass()});
            ASSERT_TRUE(ServicesHolder::Instance);
            // The start-up scene loaded again: its holder goes and asks for no second quit.
            rt::Handle<ServicesHolder> first(ServicesHolder::Instance.get());
            engine.Create({ServicesHolder::StaticClass()});
            EXPECT_EQ(ServicesHolder::Instance.get(), first.get());

            FakeEngine& fake = bridges.engine;
            EXPECT_EQ(fake.PendingCalls(ServicesHolder::kQuitMethod), c.quitAt < 0 ? 0u : 1u);
            if (c.quitAt >= 0)
            {
                fake.RunUntil(c.quitAt - 0.01);
                EXPECT_EQ(fake.quits, 0);
                fake.RunUntil(c.quitAt);
                EXPECT_EQ(fake.quits, 1);
                EXPECT_EQ(fake.logs, (std::vector<std::string>{ServicesHolder::kQuitLogText}));
            }
            fake.RunUntil(1000.0);
            EXPECT_EQ(fake.quits, c.quitAt < 0 ? 0 : 1);
            ASSERT_EQ(fake.warnings.size(), c.warns ? 1u : 0u);
            if (c.warns)
                EXPECT_NE(fake.warnings[0].find(std::string(": ") + c.value), std::string::npos)
                    << "the warning names the value: " << fake.warnings[0];
        }
        ServicesHolder::Instance = nullptr;
    }
}

}  // namespace
