/*
 * Runs a web view controller inside a 320 x 480 window and checks what a player would see and
 * touch. Each test builds its own controller and calls Load, then reads back the frames, the
 * page's HTML, the drawn texts, the status bar or the player's pause state. The controller is
 * never handed the window, so the fixture makes its window key before a test body runs. The pause
 * state and the manager slot live outside the fixture, which puts both back afterwards.
 */
#include "Classes/Olvex/Web/WebViewController.h"
#include "Platform/UIKit/Application.h"
#include "Runtime/Objects/Managers/GameManager.h"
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
        // The order matters: the player can resume only while the build settings are registered.
        // The slot is cleared next because it points at a member that dies with the fixture.
        SetPlayerPause(kPlayerRunning);
        SetGameManagerAt(10, nullptr);
    }

    BuildSettings buildSettings{0, kCreateObjectDefault};

    // Declaration order is construction order: the application needs the delegate, and the driver
    // needs the application. Destruction runs the other way round.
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
    // The two frames meet without a gap: the page runs from 16 to 16 + 432 = 448, and the button
    // from there to 448 + 32 = 480, the window's bottom edge.
    EXPECT_EQ((Rect{Point{0, 16}, Size{320, 432}}), controller.Page().Frame());
    EXPECT_EQ((Rect{Point{0, 448}, Size{320, 32}}), controller.CloseButton().Frame());
    EXPECT_EQ("Close", controller.CloseButton().Title());
    // Hidden before Load, so the later check proves that Load brought the status bar back.
    ASSERT_TRUE(application.StatusBarHidden());

    controller.Load("https://example.test/help");
    ASSERT_TRUE(InWindow(controller.Page()));
    ASSERT_TRUE(InWindow(controller.CloseButton()));
    // Close is in front of the page.
    EXPECT_EQ(&controller.CloseButton(), window.Subviews().back());
    EXPECT_FALSE(application.StatusBarHidden());
    EXPECT_EQ("https://example.test/help", controller.Page().Address());
    const std::string& page = controller.Page().Html();
    // A find result of 0 means the page starts with this text; the two checks below accept their
    // text at any position.
    EXPECT_EQ(0u, page.find("<html><center><font size=+5 color='red'>An error occurred:<br>")) << page;
    EXPECT_NE(std::string::npos, page.find("https://example.test/help")) << page;
    EXPECT_NE(std::string::npos, page.find("</font></center></html>")) << page;
}

TEST_F(WebViewControllerTest, CloseTouchedRemovesBothViewsAndResumesThePlayer)
{
    WebViewController controller;
    controller.Load("https://example.test/");
    // Paused after Load, so only the touch on Close can account for the player running at the end.
    SetPlayerPause(kPlayerPaused);
    ASSERT_EQ(kPlayerPaused, GetPlayerPause());

    // A finger that ends outside the button does not close.
    Touch outside;
    // y = 300 lies on the page, above the button's top edge at 448. The touch goes straight to the
    // button, so the button itself has to reject the location.
    outside.windowLocation = Point{160, 300};
    controller.CloseButton().TouchesEnded({&outside}, TouchEvent{});
    EXPECT_TRUE(InWindow(controller.Page()));
    EXPECT_EQ(kPlayerPaused, GetPlayerPause());

    Touch inside;
    // y = 460 falls within the button's 448 to 480; the hit test confirms that the window would
    // pick the button there.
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
        // The inner scope destroys the controller while the window lives on.
        WebViewController controller;
        controller.Load("https://example.test/");
        ASSERT_EQ(2u, window.Subviews().size());
    }
    EXPECT_TRUE(window.Subviews().empty());
}

namespace
{
// The texts a view and its subviews show, each with its frame in the view's coordinates.
void ShownTexts(const View& view, Point origin, std::vector<std::pair<std::string, Rect>>& out)
{
    // Returning here also skips the subviews, since nothing below a hidden or fully transparent
    // view is visible.
    if (view.Hidden() || view.Alpha() <= 0.0f)
        return;
    if (const ViewText* text = view.DrawnText(); text != nullptr && !text->text.empty())
        out.emplace_back(text->text, Rect{origin, view.Frame().size});
    // A child's frame is relative to its parent, so origins add up: a child at (10, 20) in a view
    // at (5, 5) is listed at (15, 25).
    for (const View* child : view.Subviews())
        ShownTexts(*child, Point{origin.x + child->Frame().origin.x, origin.y + child->Frame().origin.y}, out);
}
} // namespace

// What the page shows is what a player reads: on an opaque page, the address and the error page's
// words in red (the markup is not shown), inside the page; Close says so on its own bar.
TEST_F(WebViewControllerTest, ThePageShowsTheAddressAndTheErrorTextAsItsViewsDrawThem)
{
    WebViewController controller;
    controller.Load("https://example.test/help");
    const WebPageView& page = controller.Page();
    EXPECT_EQ(page.BackgroundColor().a, 1.0f) << "the game does not show through the page";
    std::vector<std::pair<std::string, Rect>> texts;
    // Starting from a zero origin leaves out the page's own offset of 16, so the frames compare
    // directly with the page's size.
    ShownTexts(page, Point{}, texts);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].first, "https://example.test/help");
    // The <br> of the HTML is expected as a line break in the drawn text.
    EXPECT_EQ(texts[1].first, "An error occurred:\nThis platform has no web view to show https://example.test/help");
    for (const auto& [text, frame] : texts)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find('<'), std::string::npos) << "no markup on the screen";
        EXPECT_GE(frame.origin.x, 0.0f);
        EXPECT_GE(frame.origin.y, 0.0f);
        EXPECT_LE(frame.origin.x + frame.size.width, page.Frame().size.width);
        EXPECT_LE(frame.origin.y + frame.size.height, page.Frame().size.height);
        EXPECT_GT(frame.size.height, 0.0f);
    }
    // The address must end at or above the top of the message, so the two cannot overlap.
    EXPECT_LE(texts[0].second.origin.y + texts[0].second.size.height, texts[1].second.origin.y) << "the address first";
    const View* message = page.Subviews().back();
    EXPECT_GT(message->DrawnText()->color.r, 0.5f) << "the error in red";
    EXPECT_LT(message->DrawnText()->color.g, 0.5f);
    ASSERT_NE(controller.CloseButton().DrawnText(), nullptr);
    EXPECT_EQ(controller.CloseButton().DrawnText()->text, "Close");
    EXPECT_EQ(controller.CloseButton().BackgroundColor().a, 1.0f);
}
