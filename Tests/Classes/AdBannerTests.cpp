// The shell's ad wrappers without an ad service: where banners sit by layout code, their failure
// reaching the managed class once per frame, and the interstitial's reloads.
#include "Classes/Olvex/Kits/AdBanner.h"
#include "Classes/Olvex/ShellEvents.h"
#include "Platform/UIKit/RunLoop.h"
#include "Tests/Classes/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class AdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Events left pending by an earlier test are delivered first and the journal cleared
        // after, so that neither they nor their lines count in this test.
        SetScriptReceivers(&receivers);
        DeliverDeferredShellEvents();
        ClearScriptJournal();
        AdKit::ResetCounts();
    }
    void TearDown() override
    {
        // The receivers are a member of the fixture, so the global pointer to them must go before
        // they do.
        SetScriptReceivers(nullptr);
        ClearScriptJournal();
    }
    Point Centre(const OlvexADBanner& banner)
    {
        const Rect frame = banner.GetView()->Frame();
        return Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    }
    RecordingReceivers receivers;
    TestFrameClock clock;
    // The loop keeps to this clock's address, so the clock is declared before it and outlives it.
    RunLoop loop{&clock};
    View parent{Rect{Point{}, Size{568, 320}}};
};
} // namespace

TEST_F(AdsTest, LayoutCodesPlaceRectanglesAndBanners)
{
    const float pw = 568, ph = 320;
    struct Case
    {
        AdKit::AdType type;
        int layout;
        Point centre; // while shown
    };
    const float bw = 300, bh = 250; // the medium rectangle
    // A layout code holds two fields of two bits: 5 has 1 in both, 10 has 2 and 15 has 3. For a
    // rectangle, 0 is the near edge, 1 the far edge, 2 the middle and 3 the user's coordinate, so
    // code 5 centres it at 568 - 150 = 418 across and 320 - 125 = 195 down. A banner takes the
    // user's height for -1 but not for 7, which goes by bit 0.
    const Case cases[] = {
        {AdKit::kAdTypeMediumRectangle, 5, {pw - bw / 2, ph - bh / 2}},  // bottom right
        {AdKit::kAdTypeMediumRectangle, 0, {bw / 2, bh / 2}},            // top left
        {AdKit::kAdTypeMediumRectangle, 2 | (2 << 2), {pw / 2, ph / 2}}, // centred
        {AdKit::kAdTypeMediumRectangle, 3 | (3 << 2), {10, 20}},         // the user's point, field by field
        {AdKit::kAdTypeMediumRectangle, -1, {10, 20}},
        {AdKit::kAdTypeBanner, 5, {pw / 2, ph - 25}},                    // bottom centre
        {AdKit::kAdTypeBanner, 4, {pw / 2, 25}},                         // bit 0 only: top
        {AdKit::kAdTypeBanner, 3 | (1 << 2), {pw / 2, ph - 25}},         // always centred across
        {AdKit::kAdTypeBanner, -1, {pw / 2, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        OlvexADBanner banner(&parent, c.layout, c.type);
        // Each case gets the user's point, which shows that the other layouts ignore it.
        banner.PositionForUserLayout(Point{10, 20});
        // An ad not on show has its centre a full height below the parent's bottom edge: 320 + 250
        // = 570 for a rectangle, 370 for a banner.
        const float height = c.type == AdKit::kAdTypeMediumRectangle ? bh : 50;
        // Never shown: below the parent.
        EXPECT_EQ(Centre(banner).y, ph + height);
        EXPECT_FALSE(banner.AdVisible());
        // The run loop is not turned in this test, so no failure answer arrives to move the ad
        // away before the checks.
        banner.ShowBanner(true);
        EXPECT_EQ(Centre(banner), c.centre);
        EXPECT_EQ(banner.GetView()->Superview(), &parent);
    }
    EXPECT_TRUE(parent.Subviews().empty()) << "a destroyed wrapper takes its view away";
}

TEST_F(AdsTest, FailuresWithoutAServiceReachTheManagedClassOncePerFrame)
{
    // Two types give two off-screen positions, so each wrapper's move can be checked by itself.
    OlvexADBanner first(&parent, 5);
    OlvexADBanner second(&parent, 4, AdKit::kAdTypeMediumRectangle);
    first.ShowBanner(true);
    second.ShowBanner(true);
    testing::internal::CaptureStdout();
    loop.RunOnce(); // the service's answer: not available, for both
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADBannerView error: not available\nADBannerView error: not available\n");
    // Both moved off-screen again.
    EXPECT_FALSE(first.AdVisible());
    EXPECT_EQ(Centre(first).y, 320 + 50);
    EXPECT_EQ(Centre(second).y, 320 + 250);
    // Both failures share one pending event, so the first delivery makes a single call and the
    // second finds nothing left.
    DeliverDeferredShellEvents();
    EXPECT_EQ(ScriptJournal(), (std::vector<std::string>{"OlvexEngine.iOS.ADBannerView.FireBannerFailedToLoad()"}));
    ClearScriptJournal();
    DeliverDeferredShellEvents();
    EXPECT_TRUE(ScriptJournal().empty());
    // A load and a finished action a service would report, in the fixed order.
    first.BannerViewActionDidFinish(first.GetView());
    first.BannerViewDidLoadAd(first.GetView());
    DeliverDeferredShellEvents();
    EXPECT_EQ(ScriptJournal(), (std::vector<std::string>{"OlvexEngine.iOS.ADBannerView.FireBannerWasClicked()",
                                                         "OlvexEngine.iOS.ADBannerView.FireBannerWasLoaded()"}));
}

TEST_F(AdsTest, OrientationChangesHideTheBannerUntilTheyEnd)
{
    OlvexADBanner banner(&parent, 5);
    // Hiding for a turn is separate from the off-screen position: the end of the turn unhides only
    // a banner that is on show.
    banner.InterfaceWillChangeOrientation();
    EXPECT_TRUE(banner.GetView()->Hidden());
    banner.InterfaceDidChangeOrientation();
    EXPECT_TRUE(banner.GetView()->Hidden()) << "not showing: stays hidden";
    banner.ShowBanner(true);
    banner.InterfaceWillChangeOrientation();
    // The parent changes size between the two calls, so the expected centre of 160 by 543 shows
    // that the banner is laid out again at the end of the turn.
    parent.SetFrame(Rect{Point{}, Size{320, 568}});
    banner.InterfaceDidChangeOrientation();
    EXPECT_FALSE(banner.GetView()->Hidden());
    EXPECT_EQ(Centre(banner), (Point{160, 568 - 25}));
}

TEST_F(AdsTest, AnInterstitialReloadsAfterItWasShownOnlyWithAutoReload)
{
    ViewController controller;
    for (bool autoReload : {true, false})
    {
        SCOPED_TRACE(autoReload);
        // The count is shared by both passes, so it starts again from zero for each.
        AdKit::ResetCounts();
        {
            OlvexInterstitialAd ad(&controller, autoReload);
            EXPECT_EQ(AdKit::InterstitialsMade(), 1);
            ad.Show();
            // The ad is not loaded, yet showing it is enough for the finished action to schedule
            // the next step.
            EXPECT_FALSE(ad.Interstitial()->Loaded());
            ad.InterstitialAdActionDidFinish(ad.Interstitial());
            EXPECT_EQ(AdKit::InterstitialsMade(), 1) << "the reload waits for the next turn";
            loop.RunOnce();
            EXPECT_EQ(AdKit::InterstitialsMade(), autoReload ? 2 : 1);
            // Without auto-reload no interstitial is left after the turn, so the calls below pass
            // null and must cope with it.
            EXPECT_EQ(ad.Interstitial() != nullptr, autoReload);
            // A finished action without a shown ad schedules nothing.
            ad.InterstitialAdActionDidFinish(ad.Interstitial());
            loop.RunOnce();
            EXPECT_EQ(AdKit::InterstitialsMade(), autoReload ? 2 : 1);
            // With auto-reload this schedules another reload, and the scope ends before the loop
            // turns.
            ad.Show();
            ad.InterstitialAdActionDidFinish(ad.Interstitial());
        }
        // Destroyed before its scheduled reload: the reload finds it gone.
        loop.RunOnce();
        // A reload that still ran for the destroyed ad would make the count 3 instead of 2.
        EXPECT_EQ(AdKit::InterstitialsMade(), autoReload ? 2 : 1);
    }
}
