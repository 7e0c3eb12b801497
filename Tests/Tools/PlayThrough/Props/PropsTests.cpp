// One panel at a time, on the landscape screen: the lobby's Props button opens the prop box (each
// count under its prop's picture and name), whose Shop button opens the shop over it. The shop is then all that is drawn (the layout check and the
// reference capture) and all a finger reaches where the prop box's Close and Shop buttons lie
// beneath it: taps there close nothing and open no shop anew, and a finger on the shop's prop row
// that lies beside them gets the shop's answer, that prop's purchase panel.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

const std::string kPropBox = C::InstanceName("PropBox");
const std::string kShop = C::InstanceName(C::kShopWindowName);
// The prop box's two buttons (the lobby has a button named as the box's shop button).
const std::string kPropClose = kPropBox + "/" + C::kBoxCloseButton;
const std::string kPropShop = kPropBox + "/" + C::kShopButton;
const char* const kSeenShop = "ShopSeen";

struct Observed
{
    Capture box, shop;
    std::vector<std::string> boxNames; // the names over the box's five counts
    std::string underClose = "(not read)", underShop = "(not read)";
    // After a tap: the shop as it was opened, the prop box, a shop opened anew.
    struct Left
    {
        bool shop = false, propBox = false, newShop = true;
    };
    Left afterClose, afterShop;
    std::string answer = "(not read)";
};
Observed s_Seen;

class Props : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenLogOnToLobby(run);
            run.ThenTapWhenShown(C::InstanceName("SignIn"), C::kSignInCloseButton, 5.0);
            run.ThenTap(C::kLobbyButtons[3]);
            run.ThenWaitForObject(kPropBox, 3.0);
            run.ThenCheckLayout("the prop box");
            run.Then("the prop box", [](ClientRun& r) {
                for (int i = 0; i < 5; ++i)
                    s_Seen.boxNames.push_back(LabelText(kPropBox + "/Name" + std::to_string(i)));
                return ReadCapture(r, &s_Seen.box);
            });
            run.ThenTap(kPropShop);
            run.ThenWaitForObject(kShop, 3.0);
            run.Then("the prop page's rows", [](ClientRun&) { return bool(NamedObject(C::InstanceName("PropItem"))); },
                     5.0);
            run.ThenCheckLayout("the shop over the prop box");
            run.Then("the shop over the prop box", [](ClientRun& r) {
                s_Seen.underClose = ObjectUnder(kPropClose);
                s_Seen.underShop = ObjectUnder(kPropShop);
                // A shop opened anew by a tap would come under its own name again.
                NamedObject(kShop)->set_name(rt::NewStringUtf8(kSeenShop));
                return ReadCapture(r, &s_Seen.shop);
            });
            run.ThenTap(kPropClose);
            run.Then("after the tap on the box's close", [](ClientRun&) {
                s_Seen.afterClose = {bool(NamedObject(kSeenShop)), bool(NamedObject(kPropBox)), bool(NamedObject(kShop))};
                return true;
            });
            run.ThenTap(kPropShop);
            run.Then("after the tap on the box's shop button", [](ClientRun&) {
                s_Seen.afterShop = {bool(NamedObject(kSeenShop)), bool(NamedObject(kPropBox)), bool(NamedObject(kShop))};
                return true;
            });
            // Left of the box's shop button's centre, still on it: the shop's last prop row lies there.
            run.ThenDrag(kPropShop, kPropShop, Point{-50, 0}, 1, Point{-50, 0});
            run.Then("the shop's answer", [](ClientRun&) {
                rt::Ref<PanelManager> panels = PanelManager::get_Instance();
                rt::Ref<OlvexEngine::GameObject> top = panels ? panels->TopPanel() : nullptr;
                s_Seen.answer = top ? rt::StringToUtf8(top->get_name().get()) : "(none)";
                return s_Seen.answer == C::InstanceName("ShopPropBuy");
            }, 3.0);
        }, 90.0);
    }
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static const RunResult* s_Run;
};
const RunResult* Props::s_Run = nullptr;

TEST_F(Props, EveryStepFinished)
{
    for (const std::string& failure : s_Run->failures)
        ADD_FAILURE() << failure;
}

// Each count of the prop box stands under its own prop's picture and name (the columns' order is
// the box's: egg, bomb, flower, brick, megaphone).
TEST_F(Props, ThePropBoxNamesThePropOfEachCount)
{
    EXPECT_EQ(s_Seen.boxNames, (std::vector<std::string>{"Egg", "Bomb", "Flower", "Brick", "Megaphone"}));
    ExpectLikeReference(s_Seen.box, "props_box.png", "OLVEX_WRITE_PROPS_BOX_CAPTURE", 1136, 640);
}

TEST_F(Props, TheShopOverThePropBoxMatchesItsReference)
{
    ExpectLikeReference(s_Seen.shop, "props_shop_over_box.png", "OLVEX_WRITE_PROPS_SHOP_CAPTURE", 1136, 640);
}

// Where the prop box's buttons lie under the shop a finger reaches the shop's frame; a tap there
// closes nothing and opens no shop anew (the box stays under the shop as it was), and the shop's
// own row beside them answers with its prop's purchase panel.
TEST_F(Props, TapsWhereThePropBoxsButtonsLieReachTheShop)
{
    const std::string frame = std::string(C::kPopupContainerName) + C::kCloneSuffix + "/" + kShop;
    EXPECT_EQ(s_Seen.underClose, frame);
    EXPECT_EQ(s_Seen.underShop, frame);
    for (const auto& [where, left] : {std::pair{"the box's close", s_Seen.afterClose}, std::pair{"the box's shop", s_Seen.afterShop}})
    {
        EXPECT_TRUE(left.shop) << where;
        EXPECT_TRUE(left.propBox) << where;
        EXPECT_FALSE(left.newShop) << where;
    }
    EXPECT_EQ(s_Seen.answer, C::InstanceName("ShopPropBuy"));
}
} // namespace
} // namespace playthrough
