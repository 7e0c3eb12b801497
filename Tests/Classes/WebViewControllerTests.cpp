#include "Classes/Olvex/WebViewController.h"
#include "Platform/UIKit/Application.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <gtest/gtest.h>

namespace
{
struct WebViewControllerTest : ::testing::Test
{
    // The player's pause state changes only once the build settings exist.
    void SetUp() override
    {
        SetGameManagerAt(10, &buildSettings);
        window.MakeKeyAndVisible();
    }
    void TearDown() override
    {
        SetPlayerPause(kPlayerRunning);
        SetGameManagerAt(10, nullptr);
    }

    BuildSettings buildSettings{0, kCreateObjectDefault};

    ApplicationDelegate appDelegate;
    Application application{appDelegate};
    ApplicationDriver driver{application};
    Window window{Rect{Point{}, Size{320, 480}}};

    bool InWindow(const View& view) const { return view.Superview() == &window; }
};
} // namespace

TEST_F(WebViewControllerTest, LoadShowsTheAddressAndTheErrorPageWithClose)
{
    WebViewController controller;
    EXPECT_EQ((Rect{Point{0, 16}, Size{320, 432}}), controller.Page().Frame());
    EXPECT_EQ((Rect{Point{0, 448}, Size{320, 32}}), controller.CloseButton().Frame());
    EXPECT_EQ("Close", controller.CloseButton().Title());
    ASSERT_TRUE(application.StatusBarHidden());

    controller.Load("https://example.test/help");
    ASSERT_TRUE(InWindow(controller.Page()));
    ASSERT_TRUE(InWindow(controller.CloseButton()));
    // Close is in front of the page.
    EXPECT_EQ(&controller.CloseButton(), window.Subviews().back());
    EXPECT_FALSE(application.StatusBarHidden());
    EXPECT_EQ("https://example.test/help", controller.Page().Address());
    const std::string& page = controller.Page().Html();
    EXPECT_EQ(0u, page.find("<html><center><font size=+5 color='red'>An error occurred:<br>")) << page;
    EXPECT_NE(std::string::npos, page.find("https://example.test/help")) << page;
    EXPECT_NE(std::string::npos, page.find("</font></center></html>")) << page;
}

TEST_F(WebViewControllerTest, CloseTouchedRemovesBothViewsAndResumesThePlayer)
{
    WebViewController controller;
    controller.Load("https://example.test/");
    SetPlayerPause(kPlayerPaused);
    ASSERT_EQ(kPlayerPaused, GetPlayerPause());

    // A finger that ends outside the button does not close.
    Touch outside;
    outside.windowLocation = Point{160, 300};
    controller.CloseButton().TouchesEnded({&outside}, TouchEvent{});
    EXPECT_TRUE(InWindow(controller.Page()));
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());

    Touch inside;
    inside.windowLocation = Point{160, 460};
    ASSERT_EQ(&controller.CloseButton(), window.HitTest(inside.windowLocation));
    controller.CloseButton().TouchesEnded({&inside}, TouchEvent{});
    EXPECT_FALSE(InWindow(controller.Page()));
    EXPECT_FALSE(InWindow(controller.CloseButton()));
    EXPECT_TRUE(application.StatusBarHidden());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
}

TEST_F(WebViewControllerTest, FailedLoadShowsTheErrorsDescription)
{
    WebViewController controller;
    controller.Load("https://example.test/");
    controller.WebViewDidFailLoad("The host answered 404");
    EXPECT_EQ("<html><center><font size=+5 color='red'>An error occurred:<br>The host answered 404</font></center></html>",
              controller.Page().Html());
}

TEST_F(WebViewControllerTest, DestroyedControllerLeavesTheWindow)
{
    {
        WebViewController controller;
        controller.Load("https://example.test/");
        ASSERT_EQ(2u, window.Subviews().size());
    }
    EXPECT_TRUE(window.Subviews().empty());
}
