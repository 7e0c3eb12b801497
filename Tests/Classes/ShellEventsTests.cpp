/*
 * Checks that shell events noted as pending become script calls on delivery, once each and in a
 * fixed order. Tests note events, call DeliverDeferredShellEvents and compare the journal, which
 * holds the calls as text. Pending events and the journal outlive a test, so both are emptied
 * before one begins. The fixture's tests use recording receivers, while the last test uses named
 * scripted objects.
 */
#include "Classes/Olvex/ShellEvents.h"
#include "Tests/Classes/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class ShellEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScriptReceivers(&receivers);
        // Flushes events left pending by earlier tests. This may write to the journal, so the
        // journal is cleared after it.
        DeliverDeferredShellEvents();
        ClearScriptJournal();
    }
    void TearDown() override
    {
        // The receivers belong to this fixture, so they are unset before it is destroyed.
        SetScriptReceivers(nullptr);
        ClearScriptJournal();
    }
    RecordingReceivers receivers;
};
} // namespace

TEST_F(ShellEventsTest, EachEventReachesItsScriptCallOnceInTheFixedOrder)
{
    // Noted in reverse order, some twice: delivered once each, in the fixed order.
    for (int i = static_cast<int>(PendingShellEvent::Count) - 1; i >= 0; --i)
    {
        NotePendingShellEvent(static_cast<PendingShellEvent>(i));
        NotePendingShellEvent(static_cast<PendingShellEvent>(i));
    }
    DeliverDeferredShellEvents();
    EXPECT_EQ((std::vector<std::string>{
                  "OlvexEngine.Display.FireDisplaysUpdated()",
                  "OlvexEngine.iOS.ADBannerView.FireBannerWasClicked()",
                  "OlvexEngine.iOS.ADBannerView.FireBannerWasLoaded()",
                  "OlvexEngine.iOS.ADBannerView.FireBannerFailedToLoad()",
                  "OlvexEngine.iOS.ADInterstitialAd.FireInterstitialWasLoaded()",
                  "*.OnApplicationPause(true)",
                  "*.OnApplicationPause(false)",
              }),
              ScriptJournal());
    for (int i = 0; i < static_cast<int>(PendingShellEvent::Count); ++i)
        EXPECT_FALSE(IsShellEventPending(static_cast<PendingShellEvent>(i)));
    // Nothing is pending any more, so a second delivery must leave the journal at seven lines.
    DeliverDeferredShellEvents();
    EXPECT_EQ(7u, ScriptJournal().size());
}

TEST_F(ShellEventsTest, ResumeNotedBeforePauseStillArrivesAfterIt)
{
    NotePendingShellEvent(PendingShellEvent::Resuming);
    NotePendingShellEvent(PendingShellEvent::Pausing);
    DeliverDeferredShellEvents();
    EXPECT_EQ((std::vector<std::string>{"*.OnApplicationPause(true)", "*.OnApplicationPause(false)"}), ScriptJournal());
}

TEST(ShellEventsBroadcast, PauseReachesEveryActiveScriptedObject)
{
    ClearScriptJournal();
    DeliverDeferredShellEvents();
    ScriptedObject a("A");
    ScriptedObject b("B");
    // Built with false, this object must add no line to the journal.
    ScriptedObject silent("Silent", false);
    NotePendingShellEvent(PendingShellEvent::Pausing);
    NotePendingShellEvent(PendingShellEvent::Resuming);
    DeliverDeferredShellEvents();
    std::vector<std::string> lines = ScriptJournal();
    // Sorted because the order among objects is not part of the check; the order of pause and
    // resume is tested on the unsorted journal below.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ((std::vector<std::string>{"A.OnApplicationPause(false)", "A.OnApplicationPause(true)",
                                        "B.OnApplicationPause(false)", "B.OnApplicationPause(true)"}),
              lines);
    // All "true" calls come before any "false" call.
    ASSERT_EQ(4u, ScriptJournal().size());
    EXPECT_NE(std::string::npos, ScriptJournal()[1].find("(true)"));
    EXPECT_NE(std::string::npos, ScriptJournal()[2].find("(false)"));
    ClearScriptJournal();
}
