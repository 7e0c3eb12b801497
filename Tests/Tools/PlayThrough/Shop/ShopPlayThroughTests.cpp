// A play-through of the shop with the real client: the player logs on and reaches the lobby, where
// a shop button (the writer's button, placed under the UI root as the lobby will hold it, calling
// the shop window's lobby entry) is tapped by finger. The shop opens on its recharge page with the
// web side's catalogue, drawn as the reference capture shows it; a finger taps the recharge tab, a
// row and the store panel's buy button; the store stand-in completes the purchase, the web side
// takes the receipt and the success box says so. The store panel's other way opens the web
// payment: its wait ("Please wait...", drawn as its reference capture shows it) ends with its own
// cancel button, the slow answer of the order given up is not taken, and the next order's answer
// ends the wait by itself with a box naming the order, which this device cannot pay. Then a prop is
// bought on the prop page and the loopback server receives
// its 130/2 request.
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Shop/PropCards.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/Screens/Shop/Recharge.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Kits/StoreKit.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Platform/Kits/StoreTransactions.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

constexpr const char* kReceipt = "loopback-store-receipt-1";

struct Seen
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    int rechargeRows = 0;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> frame;
    std::vector<std::string> payments;
    std::vector<olvex::gameserver::WebReceipt> receipts;
    std::string purchaseBox = "(not read)";
    int propRows = 0;
    std::vector<olvex::gameserver::Bytes> propRequests;
    std::string propBox = "(not read)";
    // The web payment's wait.
    std::vector<uint8_t> waitFrame;
    bool maskAfterCancel = true, maskAfterAnswer = true;
    std::string orderAfterCancel = "(not read)", orderAfterAnswer = "(not read)", orderBox = "(not read)";
    // The box's text for the offer the finger picked (its name and coins as its row showed them).
    std::string orderTold = "(not read)";
    // The score the shop and the lobby show against the loopback server's account, when the shop
    // opened and after the prop's purchase; the prop's count the table reads against the account's.
    struct Balance
    {
        std::string shop = "(not read)", lobby = "(not read)";
        int64_t server = -1;
    } opened, afterProp;
    int propKind = 0;
    int propCount = -1, serverPropCount = -2;
};
Seen s_Seen;

rt::Ref<rt::String> ShopText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

rt::Ref<OlvexEngine::GameObject> Live(const std::string& name)
{
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(ShopText(name));
    return OlvexEngine::Object::op_Implicit(go.get()) ? go : nullptr;
}

template <class T>
int LiveCount()
{
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<T>());
    return all ? all->Length() : 0;
}

std::string MessageBoxText()
{
    rt::Ref<OlvexEngine::GameObject> box = Live(C::InstanceName(C::kMessageBoxName));
    rt::Ref<OlvexEngine::Transform> text = box ? box->get_transform()->Find(ShopText(C::kBoxText)) : nullptr;
    rt::Ref<UILabel> label = text ? text->get_gameObject()->GetComponent<UILabel>() : nullptr;
    rt::Ref<rt::String> value = label ? label->GetText() : nullptr;
    return value ? rt::StringToUtf8(value.get()) : "";
}

std::string TextOf(const rt::Ref<UILabel>& label)
{
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

// The shop's and the lobby's score once both show the server's account (the score answer has
// come); false until then.
bool ReadBalance(ClientRun& run, Seen::Balance* into)
{
    std::optional<olvex::gameserver::ScriptUser> account = run.Script()->AccountOf(1000);
    if (!account)
        return false;
    into->server = account->score;
    rt::Ref<ShopWindow> window = ShopWindow::get_Instance();
    rt::Ref<LobbyHomePanel> lobby = LobbyHomePanel::get_Instance();
    into->shop = window ? TextOf(window->scoreLabel) : "(no shop)";
    into->lobby = lobby ? TextOf(lobby->scoreLabel) : "(no lobby)";
    const std::string wanted = CoinsText(account->score);
    return into->shop == wanted && into->lobby == wanted;
}

// Waits `seconds` of the run's time from the step's first call.
Step Pause(double seconds)
{
    auto from = std::make_shared<double>(-1.0);
    return [from, seconds](ClientRun& run) {
        if (*from < 0)
            *from = run.Now();
        return run.Now() - *from >= seconds;
    };
}

void Steps(ClientRun& run)
{
    run.screen = kLandscapeScreen;
    run.ThenWaitForObject(C::kLoginButton, 10.0);
    run.Then("log on", [](ClientRun&) {
        rt::Ref<NetManager> net = NetManager::get_Instance();
        if (!GameData::get_Instance())
            net->get_gameObject()->AddComponent<GameData>();
        net->ConnectDefault();
        NetProtocol::SendAccountLogon(ShopText("player"), GameUtil::Md5Hex(ShopText("any")));
        // The store of this device allows payments.
        StoreKit::PaymentQueue::Default().SetCanMakePayments(true);
        return true;
    });
    run.Then("logged on with the price list", [](ClientRun&) {
        rt::Ref<GameData> data = GameData::get_Instance();
        rt::Ref<SelfUserInfo> self = data ? data->get_SelfUser() : nullptr;
        return self && self->UserId != 0 && self->SessionText && self->PropList;
    }, 5.0);
    // The login panel answers the logon with the loading scene, which carries the player on to the
    // lobby; the sign-in panel of the day's first visit is closed first.
    run.Then("the lobby scene", [](ClientRun&) { return Engine().LoadedLevelName() == C::kLobbyScene; }, 15.0);
    run.ThenWaitForObject(C::InstanceName("SignIn"), 5.0);
    run.ThenTap(C::kSignInCloseButton);
    run.Then("the sign-in panel closes", [](ClientRun&) { return !Live(C::InstanceName("SignIn")); });
    run.ThenTap(C::kLobbyButtons[4]);
    run.Then("the catalogue's rows", [](ClientRun&) {
        s_Seen.rechargeRows = LiveCount<RechargeItem>();
        return s_Seen.rechargeRows == 3;
    }, 5.0);
    run.Then("the shop and the lobby show the server's score", [](ClientRun& r) { return ReadBalance(r, &s_Seen.opened); },
             5.0);
    run.ThenTap(C::kShopTabButtons[0]);
    run.Then("settle", Pause(1.0), 3.0);
    run.ThenCheckLayout("the shop window");
    run.Then("read the frame", [](ClientRun& r) {
        s_Seen.frame = r.LastFrame(&s_Seen.frameWidth, &s_Seen.frameHeight);
        return !s_Seen.frame.empty();
    });
    run.ThenTap(C::InstanceName("RechargeItem"));
    run.ThenWaitForObject(C::InstanceName("StorePay"), 3.0);
    run.ThenCheckLayout("the store's payment panel");
    run.ThenTap(C::kStoreBuyButton);
    run.Then("the store completes the purchase", [](ClientRun&) {
        StoreKit::PaymentQueue& store = StoreKit::PaymentQueue::Default();
        s_Seen.payments = store.TakePayments();
        if (s_Seen.payments.empty())
            return false;
        store.Deliver({StoreTransaction(StoreKit::kTransactionPurchased, s_Seen.payments[0].c_str(), std::string(kReceipt))});
        return true;
    }, 3.0);
    run.Then("the web side takes the receipt and the box says so", [](ClientRun& r) {
        s_Seen.receipts = r.WebSide()->Receipts();
        s_Seen.purchaseBox = MessageBoxText();
        return !s_Seen.receipts.empty() && !s_Seen.purchaseBox.empty();
    }, 5.0);
    run.ThenCheckLayout("the purchase's message box");
    run.ThenTap(C::kBoxActionButton);
    run.Then("the box closes", [](ClientRun&) { return !Live(C::InstanceName(C::kMessageBoxName)); });
    // The web payment, its order's answer slow: the wait's own cancel ends it.
    run.Then("a slow web order", [](ClientRun& r) {
        r.WebSide()->SetDelay(shop_screens::ShopWeb::kRechargePath, 3000);
        return true;
    });
    run.ThenTap(C::InstanceName("StorePay") + "/" + C::kShopSwitchButton);
    run.ThenWaitForObject(C::InstanceName("WebPay"), 3.0);
    run.ThenTap(C::kWebPayButtons[0]);
    run.ThenWaitForObject(C::kPayMask, 3.0);
    run.ThenCheckLayout("the web payment's wait");
    run.Then("read the wait", [](ClientRun& r) {
        s_Seen.waitFrame = r.LastFrame(&s_Seen.frameWidth, &s_Seen.frameHeight);
        return !s_Seen.waitFrame.empty();
    });
    run.ThenTap(C::kPayMaskCancelButton);
    run.Then("the wait ends", [](ClientRun&) { return !Live(C::kPayMask); });
    run.Then("the given-up order's answer comes and is not taken", [](ClientRun& r) {
        rt::Ref<OlvexEngine::GameObject> panel = Live(C::InstanceName("WebPay"));
        rt::Ref<WebPayPanel> pay = panel ? panel->GetComponent<WebPayPanel>() : nullptr;
        if (!pay)
            return false;
        // The slow answer waits on the wall clock: past its time, and a few frames more.
        static std::optional<std::chrono::steady_clock::time_point> from;
        if (!from)
            from = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - *from < std::chrono::milliseconds(3500))
            return false;
        s_Seen.maskAfterCancel = bool(Live(C::kPayMask));
        s_Seen.orderAfterCancel = pay->orderText ? rt::StringToUtf8(pay->orderText.get()) : "(none)";
        r.WebSide()->SetDelay(shop_screens::ShopWeb::kRechargePath, 0);
        return true;
    }, 60.0);
    run.ThenTap(C::kWebPayButtons[0]);
    run.Then("the answer ends the wait by itself", [](ClientRun&) {
        rt::Ref<OlvexEngine::GameObject> panel = Live(C::InstanceName("WebPay"));
        rt::Ref<WebPayPanel> pay = panel ? panel->GetComponent<WebPayPanel>() : nullptr;
        if (!pay || !pay->orderText)
            return false;
        s_Seen.maskAfterAnswer = bool(Live(C::kPayMask));
        s_Seen.orderAfterAnswer = rt::StringToUtf8(pay->orderText.get());
        s_Seen.orderBox = MessageBoxText();
        s_Seen.orderTold = LocalizedWith(WebPayPanel::kPlacedText,
                                         {rt::StringToUtf8(RechargeItem::SelectedName.get()),
                                          std::to_string(RechargeItem::SelectedCoins), s_Seen.orderAfterAnswer});
        return !s_Seen.orderBox.empty();
    }, 5.0);
    run.ThenTap(C::kBoxActionButton);
    run.ThenTap(C::InstanceName("WebPay") + "/" + C::kBoxCloseButton);
    run.Then("the web payment closes", [](ClientRun&) { return !Live(C::InstanceName("WebPay")); });
    run.ThenTap(C::kShopTabButtons[2]);
    run.Then("the prop rows", [](ClientRun&) {
        s_Seen.propRows = LiveCount<PropItem>();
        return s_Seen.propRows == 5;
    }, 3.0);
    run.Then("a frame for the rows to start", [](ClientRun&) { return true; });
    run.ThenCheckLayout("the prop page");
    run.ThenTap(C::InstanceName("PropItem"));
    run.ThenWaitForObject(C::InstanceName("ShopPropBuy"), 3.0);
    run.ThenCheckLayout("the prop purchase panel");
    run.ThenTap(C::kShopBuyButton);
    run.Then("the server sees the purchase and the box says so", [](ClientRun& r) {
        s_Seen.propRequests.clear();
        for (const olvex::gameserver::ReceivedFrame& f : r.Server()->Frames())
            if (f.main == 130 && f.sub == 2)
                s_Seen.propRequests.push_back(f.payload);
        s_Seen.propBox = MessageBoxText();
        return !s_Seen.propRequests.empty() && !s_Seen.propBox.empty();
    }, 5.0);
    run.ThenTap(C::kBoxActionButton);
    run.Then("the shop, the lobby and the table's prop counts follow the server", [](ClientRun& r) {
        const olvex::gameserver::Bytes& request = s_Seen.propRequests[0];
        s_Seen.propKind = request.size() >= 6 ? request[4] | request[5] << 8 : 0;
        if (s_Seen.propKind < 1001 || s_Seen.propKind > 1005)
            return false;
        std::optional<olvex::gameserver::ScriptUser> account = r.Script()->AccountOf(1000);
        s_Seen.propCount = GameGlobals::PropCounts[s_Seen.propKind - 1001];
        const auto held = account ? account->props.find(uint16_t(s_Seen.propKind)) : decltype(account->props.end()){};
        s_Seen.serverPropCount = account && held != account->props.end() ? held->second : 0;
        return ReadBalance(r, &s_Seen.afterProp) && s_Seen.propCount == s_Seen.serverPropCount;
    }, 5.0);
}

class ShopPlayThrough : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce(&Steps, 120.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(ShopPlayThrough, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(ShopPlayThrough, TheShopButtonOpensTheCatalogueAndARowBuysThroughTheStore)
{
    EXPECT_EQ(s_Seen.rechargeRows, 3);
    ASSERT_EQ(s_Seen.payments.size(), 1u);
    // The rows' keys are 2, 3 and 4: a product of the prefix and key - 1.
    const std::string& product = s_Seen.payments[0];
    EXPECT_TRUE(product == "gold.1" || product == "gold.2" || product == "gold.3") << product;
    ASSERT_EQ(s_Seen.receipts.size(), 1u);
    EXPECT_TRUE(s_Seen.receipts[0].valid);
    EXPECT_EQ(s_Seen.receipts[0].receipt, kReceipt);
    EXPECT_EQ(s_Seen.receipts[0].account, "player");
    EXPECT_EQ(s_Seen.purchaseBox, InAppPurchasePanel::kSucceededText);
}

TEST_F(ShopPlayThrough, APropBoughtOnThePropPageReachesTheServer)
{
    EXPECT_EQ(s_Seen.propRows, 5);
    ASSERT_EQ(s_Seen.propRequests.size(), 1u);
    const olvex::gameserver::Bytes& request = s_Seen.propRequests[0];
    ASSERT_EQ(request.size(), 7u);
    EXPECT_EQ(request[0] | request[1] << 8, 1000) << "the own user";
    const int kind = request[4] | request[5] << 8;
    EXPECT_TRUE(kind >= 1001 && kind <= 1005) << kind;
    EXPECT_EQ(request[6], 1) << "one piece";
    EXPECT_EQ(s_Seen.propBox, PropBuyPanel::kBoughtText);
}

// Every score on screen is the server's: the shop's (it showed 0 beside the lobby's) and the
// lobby's when the shop opens and after a prop's purchase, whose prop the counts the table reads
// hold as the server's box does.
TEST_F(ShopPlayThrough, TheShopAndTheLobbyShowTheServersScoreAndTheBoughtProp)
{
    for (const Seen::Balance* balance : {&s_Seen.opened, &s_Seen.afterProp})
    {
        EXPECT_EQ(balance->shop, CoinsText(balance->server)) << "coins read as at the table";
        EXPECT_EQ(balance->lobby, CoinsText(balance->server));
    }
    EXPECT_LT(s_Seen.afterProp.server, s_Seen.opened.server) << "the prop was paid with the score";
    EXPECT_EQ(s_Seen.propCount, s_Seen.serverPropCount);
    EXPECT_GT(s_Seen.propCount, 0);
}

TEST_F(ShopPlayThrough, TheWebPaymentsWaitEndsByItsCancelOrItsAnswer)
{
    EXPECT_FALSE(s_Seen.maskAfterCancel);
    EXPECT_EQ(s_Seen.orderAfterCancel, "(none)") << "the given-up order's answer was taken";
    EXPECT_FALSE(s_Seen.maskAfterAnswer) << "the answer left the wait up";
    EXPECT_NE(s_Seen.orderAfterAnswer.find("pay_a"), std::string::npos) << s_Seen.orderAfterAnswer;
    EXPECT_EQ(s_Seen.orderBox, s_Seen.orderTold);
    EXPECT_NE(s_Seen.orderBox.find("Order number: " + s_Seen.orderAfterAnswer), std::string::npos) << s_Seen.orderBox;
    std::vector<uint8_t> reference;
    if (const char* out = std::getenv("OLVEX_WRITE_SHOP_WAIT_CAPTURE"))
        toolkit_test::WriteScreenImage(out, s_Seen.waitFrame, 1136, 640);
    ASSERT_TRUE(toolkit_test::ReadScreenImage(OLVEX_TEST_FIXTURES "/PlayThrough/shop_web_payment_wait.png", reference,
                                              1136, 640))
        << "no reference image";
    EXPECT_LE(toolkit_test::WorstDifference(s_Seen.waitFrame, reference), 8);
}

// The shop window on its recharge page: tabs, marker, score and rate, the balance and the three
// rows in their sprites and fonts. A window drawn without them differs far beyond the rounding.
TEST_F(ShopPlayThrough, TheShopWindowMatchesItsReferenceCapture)
{
    constexpr int width = 1136, height = 640;
    ASSERT_EQ(s_Seen.frameWidth, width);
    ASSERT_EQ(s_Seen.frameHeight, height);
    if (const char* out = std::getenv("OLVEX_WRITE_SHOP_CAPTURE"))
        toolkit_test::WriteScreenImage(out, s_Seen.frame, width, height);
    std::vector<uint8_t> reference;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(OLVEX_TEST_FIXTURES "/PlayThrough/shop_window.png", reference, width,
                                              height))
        << "no reference image";
    // The whole screen: the window and the lobby's shop button under it.
    EXPECT_LE(toolkit_test::WorstDifference(s_Seen.frame, reference), 8);
}
} // namespace
} // namespace playthrough
