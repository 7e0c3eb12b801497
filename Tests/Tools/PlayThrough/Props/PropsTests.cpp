// One popup at a time, on the landscape screen: the lobby's Props button asks for the prop box and
// the score and opens the prop box (each count under its prop's picture and name) as a popup, whose
// Shop button opens the shop in its place. The shop is then all that is drawn (the layout check
// and the reference capture), and a finger on the shop's prop row gets the shop's answer, that
// prop's purchase panel.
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
// The prop box's shop button (the lobby has a button named as the box's shop button).
const std::string kPropShop = kPropBox + "/" + C::kShopButton;

struct Observed
{
    Capture box, shop;
    std::vector<std::string> boxNames; // the names over the box's five counts
    bool boxUnderShop = true;          // the prop box still there once the shop opened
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
            run.ThenCheckLayout("the shop in the prop box's place");
            run.Then("the shop in the prop box's place", [](ClientRun& r) {
                s_Seen.boxUnderShop = bool(NamedObject(kPropBox));
                return ReadCapture(r, &s_Seen.shop);
            });
            // A finger on the shop's first prop row gets the shop's answer, that prop's purchase panel.
            run.ThenTap(C::InstanceName("PropItem"));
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

TEST_F(Props, TheShopInThePropBoxsPlaceMatchesItsReference)
{
    ExpectLikeReference(s_Seen.shop, "props_shop_in_box_place.png", "OLVEX_WRITE_PROPS_SHOP_CAPTURE", 1136, 640);
}

// The shop opens in the prop box's place (one popup at a time: the box goes), and its own prop
// row answers with its prop's purchase panel.
TEST_F(Props, TheShopTakesThePropBoxsPlaceAndItsRowsAnswer)
{
    EXPECT_FALSE(s_Seen.boxUnderShop);
    EXPECT_EQ(s_Seen.answer, C::InstanceName("ShopPropBuy"));
}
} // namespace
} // namespace playthrough
