// NativeLinkOpener as a script: the shell opens what the system takes, the engine's opener gets
// the fallback otherwise.

#include "Classes/Bridges/NativeLinkOpener.h"
#include "Classes/Olvex/EngineAreaInternalCalls.h"
#include "Platform/Kits/SystemUrlOpener.h"
#include "Platform/UIKit/Application.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class NativeLinkOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        AddEngineAreaInternalCalls();
        RegisterAllInternalCalls();
        SystemUrlOpener::Reset();
    }
    void TearDown() override { SystemUrlOpener::Reset(); }

    ApplicationDelegate appDelegate;
    Application application{appDelegate};
    ApplicationDriver driver{application};
    LogCapture console;
    // How often the console shows the text.
    int Count(const std::string& text)
    {
        const std::string all = console.All();
        int count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

};
} // namespace

TEST_F(NativeLinkOpenerTest, FallsBackToTheEngineOpenerWhenTheSystemRefuses)
{
    rt::Ref<NativeLinkOpener> opener = rt::New<NativeLinkOpener>();
    struct Case
    {
        const char* name;
        bool systemOpens;
        const char* url; // null: a null string
        std::vector<std::string> openedBySystem;
        int fallbacks;
    };
    const Case cases[] = {
        {"system takes it", true, "app://page", {"app://page"}, 0},
        {"system refuses", false, "app://page", {}, 1},
        {"null url", true, nullptr, {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SystemUrlOpener::Reset();
        SystemUrlOpener::SetOpensUrls(c.systemOpens);
        console.Clear();
        opener->OpenWithFallback(c.url ? rt::NewStringUtf8(c.url) : nullptr, rt::NewStringUtf8("https://fallback.invalid/x"));
        EXPECT_EQ(SystemUrlOpener::OpenedUrls(), c.openedBySystem);
        EXPECT_EQ(Count("not available in this build: https://fallback.invalid/x"), c.fallbacks);
        EXPECT_EQ(Count("NativeLinkOpener: opening a link"), 1);
        EXPECT_EQ(Count("\ntestSuccess------------\n"), 1);
    }
}

TEST_F(NativeLinkOpenerTest, FixedLinksAndNativeTextReachTheirTargets)
{
    rt::Ref<NativeLinkOpener> opener = rt::New<NativeLinkOpener>();
    SystemUrlOpener::SetOpensUrls(true);
    opener->OpenFirstLink();
    opener->OpenSecondLink();
    ASSERT_EQ(SystemUrlOpener::OpenedUrls().size(), 2u);
    EXPECT_NE(SystemUrlOpener::OpenedUrls()[0], SystemUrlOpener::OpenedUrls()[1]);

    opener->OnNativeText(rt::NewStringUtf8("hello from the shell"));
    EXPECT_EQ(Count("hello from the shell"), 1);
    EXPECT_EQ(Count("NativeLinkOpener: text from the shell"), 1);
}
