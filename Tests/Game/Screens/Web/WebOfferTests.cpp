// The web offers against the loopback server's web side: the list fetched once and then rebuilt
// from the kept answer, its errors and unreadable answers, a tapped offer's three outcomes (too
// little balance, no contact, the order and its answer), the tabs and the order records.
#include "Tests/Game/Screens/Web/WebWorld.h"

#include "Game/Net/NetBuffers.h"
#include "Tools/GameServer/LoopbackGameServer.h"

namespace web_test
{
namespace
{
using T = WebOfferTexts;

class WebOffers : public WebWorld
{
protected:
    // A frame with an offer list over its grid, started.
    GO OpenList(GO* grid)
    {
        GO owner;
        *grid = GridUnder("OfferPage", &owner);
        AddScript<WebOfferList>(owner)->grid = *grid;
        Frame();
        return owner;
    }
    std::vector<std::string> Costs(const GO& grid)
    {
        std::vector<std::string> costs;
        for (const rt::Ref<WebOfferItem>& item : ItemsUnder<WebOfferItem>(grid))
            costs.push_back(TextOf(item->costLabel) + " " + TextOf(item->nameLabel));
        return costs;
    }
    // The requests queued for the game server, as "main/sub".
    static std::vector<std::string> Queued()
    {
        std::vector<std::string> frames;
        while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
        {
            const uint8_t* b = frame->Items();
            frames.push_back(std::to_string(b[4] | b[5] << 8) + "/" + std::to_string(b[6] | b[7] << 8));
        }
        return frames;
    }
    // An offer item set up as the list does, tapped.
    void TapOffer(const char* cost, const char* name)
    {
        GO owner = MakeChild("Offer", m_Root);
        auto item = AddScript<WebOfferItem>(owner);
        item->button = owner;
        item->Setup(S(cost), S(name), S("12"), S("b"));
        Frame();
        Click(owner);
    }
};

// A text, empty for none.
std::string Plain(const rt::Ref<rt::String>& text)
{
    return text ? U(text) : "";
}

const std::vector<std::string> kOffersInOrder = {"100 Phone card", "500 Big phone card", "2000 Headphones"};

TEST_F(WebOffers, TheFirstOpeningAsksAndLaterOnesBuildFromTheKeptAnswer)
{
    GO grid;
    GO first = OpenList(&grid);
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(LastTarget(), std::string(T::kPath) + "?account=player&action=list&session=session-1");
    EXPECT_EQ(Costs(grid), kOffersInOrder);
    ASSERT_TRUE(GameGlobals::OfferListAnswer);

    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(first.get()));
    GO again;
    OpenList(&again);
    EXPECT_EQ(Costs(again), kOffersInOrder) << "built at once from the kept answer";
    EXPECT_TRUE(Answered(1)) << "no second request";
}

TEST_F(WebOffers, ErrorsAndFailuresBuildNothingAndAreNotKept)
{
    struct Case
    {
        const char* name;
        gs::WebAnswer answer;
        std::string box;
        const char* logged;
    };
    const Case cases[] = {
        {"code 2", {200, R"({"code":2,"message":"Closed today"})"}, "Closed today", nullptr},
        {"HTTP 500", {500, R"({"code":0,"message":"ok","count":0,"list":[]})"}, T::kFailedText, nullptr},
        {"not JSON", {200, "<html>busy</html>"}, "", T::kUnreadableLine},
        {"a count that is text", {200, R"({"code":0,"message":"ok","count":"3","list":[]})"}, "", T::kUnreadableLine},
    };
    size_t requests = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        web.SetFailure(T::kPath, c.answer);
        GO grid;
        GO owner = OpenList(&grid);
        ASSERT_TRUE(Answered(++requests));
        EXPECT_TRUE(ItemsUnder<WebOfferItem>(grid).empty());
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        if (c.logged != nullptr)
            EXPECT_EQ(Logged(c.logged), 1);
        EXPECT_FALSE(GameGlobals::OfferListAnswer) << "an answer that is not a success is not kept";
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(owner.get()));
        if (GO box = Find(C::InstanceName(C::kMessageBoxName)))
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
        m_Log.reset();
        m_Log = std::make_unique<LogCapture>();
    }
    // The next opening asks again and builds.
    web.ClearFailures();
    GO grid;
    OpenList(&grid);
    ASSERT_TRUE(Answered(++requests));
    EXPECT_EQ(Costs(grid), kOffersInOrder);
}

TEST_F(WebOffers, AnEntryOfAnotherTypeIsLoggedAndBuildsNothing)
{
    web.SetFailure(T::kPath, {200, R"({"code":0,"message":"ok","count":2,"list":[)"
                                   R"({"id":"1","kind":"k","cost":"10","name":"A","note":"","extra":"x"},)"
                                   R"({"id":"2","kind":"k","cost":20,"name":"B","note":"","extra":"y"}]})"});
    GO grid;
    OpenList(&grid);
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(Logged(T::kUnreadableLine), 1);
    EXPECT_TRUE(ItemsUnder<WebOfferItem>(grid).empty()) << "the fields are read before anything is built";
}

TEST_F(WebOffers, ATappedOfferIsKeptAndCheckedAgainstTheBalance)
{
    struct Case
    {
        const char* name;
        uint32_t balance;
        const char* cost;
        const char* contact;
        const char* infoLine;   // the info box's first line, "" for none
        std::string confirm;    // the confirm box's text, "" for none
    };
    const Case cases[] = {
        {"balance 99, cost 100", 99, "100", "me@example", WebOfferItem::kLowBalanceLines[0], ""},
        {"balance 100, no contact", 100, "100", "", "", WebOfferItem::kContactText},
        {"balance 100 with a contact", 100, "100", "me@example", "", "Spend 100 on Phone card?"},
        {"a cost that is not a number", 100000, "abc", "me@example", "", ""},
        {"a balance above 2^31", 3000000000u, "2999999999", "me@example", "", "Spend 2999999999 on Phone card?"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        data->SelfUser->Balance = c.balance;
        data->SelfUser->ContactText = S(c.contact);
        TapOffer(c.cost, "Phone card");
        EXPECT_EQ(U(GameGlobals::SelectedOfferCost), c.cost);
        EXPECT_EQ(U(GameGlobals::SelectedOfferId), "12");
        EXPECT_EQ(U(GameGlobals::SelectedOfferExtra), "b");
        EXPECT_EQ(U(GameGlobals::SelectedOfferName), "Phone card");
        GO info = Find(C::InstanceName(C::kInfoBoxName));
        EXPECT_EQ(info ? TextOf(Child(info, "Line1")->GetComponent<UILabel>()) : "", c.infoLine);
        EXPECT_EQ(BoxText(C::kConfirmBoxName), c.confirm);
        EXPECT_TRUE(web.Targets().empty()) << "nothing is sent before the player confirms";
        for (const char* name : {C::kInfoBoxName, C::kConfirmBoxName})
            if (GO box = Find(C::InstanceName(name)))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
    }
}

TEST_F(WebOffers, TooLittleBalanceLeavesForTheLobbysTopUpPage)
{
    data->SelfUser->Balance = 99;
    GO frame = MakeChild("Frame", m_Root);
    AddScript<WebOfferTabs>(frame);
    TapOffer("100", "Phone card");
    GO info = Find(C::InstanceName(C::kInfoBoxName));
    ASSERT_TRUE(info);
    Click(Child(info, C::kBoxActionButton));
    Frame();
    EXPECT_EQ(lobby.pages, std::vector<int32_t>{2});
    EXPECT_EQ(GameGlobals::get_LobbyPage(), 3);
    EXPECT_FALSE(Find(C::InstanceName(C::kInfoBoxName)));
    EXPECT_FALSE(Alive(frame)) << "the offers frame closes";
}

TEST_F(WebOffers, WithoutAContactOkOpensTheContactPopup)
{
    data->SelfUser->Balance = 100;
    GO frame = MakeChild(C::InstanceName(C::kWebOffersName).c_str(), m_Root);
    TapOffer("100", "Phone card");
    GO confirm = Find(C::InstanceName(C::kConfirmBoxName));
    ASSERT_TRUE(confirm);
    Click(Child(confirm, C::kBoxOkButton));
    Frame();
    EXPECT_FALSE(Find(C::InstanceName(C::kConfirmBoxName)));
    EXPECT_TRUE(Find(C::InstanceName("Contact"))) << "the contact popup is open";
    EXPECT_FALSE(Alive(frame)) << "the offers frame closes";
    EXPECT_TRUE(web.Targets().empty());
}

TEST_F(WebOffers, OkSendsTheOrderAndItsAnswerRefreshesTheUser)
{
    gs::ServerOptions options;
    options.probePeriodMs = 0;
    gs::LoopbackGameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ServerConfig::GameHost = S("127.0.0.1");
    ServerConfig::GamePort = server.PlazaPort();
    AddScript<WebOrderSender>(MakeObject("Orders"));
    data->SelfUser->Balance = 600;
    data->SelfUser->ContactText = S("me & you=1");
    TapOffer("500", "Phone card");
    Queued();
    Click(Child(Find(C::InstanceName(C::kConfirmBoxName)), C::kBoxOkButton));
    ASSERT_TRUE(Answered(1));
    // Account, action, the title's code page 936 bytes, the offer, the source's bytes, the contact
    // (escaped as UTF-8) and the session, in that order.
    EXPECT_EQ(LastTarget(), std::string(T::kPath) +
                                "?account=player&action=order&title=%B6%D2%BB%BB&offer=12"
                                "&source=%BF%CD%BB%A7%B6%CB&contact=me%20%26%20you%3D1&session=session-1");
    const std::vector<gs::WebOrder> orders = web.Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].title, WebOrderSender::kFirstText);
    EXPECT_EQ(orders[0].source, WebOrderSender::kSecondText);
    EXPECT_EQ(orders[0].contact, "me & you=1");
    EXPECT_FALSE(Find(C::InstanceName(C::kConfirmBoxName)));
    EXPECT_EQ(BoxText(C::kMessageBoxName), WebOrderSender::kSuccessText);
    EXPECT_TRUE(Until([&] {
        for (const gs::ReceivedFrame& f : server.Frames())
            if (f.main == 110 && f.sub == 140)
                return true;
        return false;
    })) << "the own score is asked for";
    net->Disconnect();
    server.Stop();
    ServerConfig::GameHost = nullptr;
    ServerConfig::GamePort = 0;
}

TEST_F(WebOffers, ARefusedOrderShowsItsMessage)
{
    AddScript<WebOrderSender>(MakeObject("Orders"));
    GameGlobals::SelectedOfferId = S("99");
    WebOrderSender::instance->Send();
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(BoxText(C::kMessageBoxName), "The offer is not available");
    EXPECT_TRUE(web.Orders().empty());
    EXPECT_TRUE(Queued().empty()) << "no refresh";
}

TEST_F(WebOffers, TabsShowOnePageAndTheBalance)
{
    GO frame = MakeChild("Frame", m_Root);
    auto tabs = AddScript<WebOfferTabs>(frame);
    tabs->buttons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(3);
    tabs->pages = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(2);
    for (int i = 0; i < 3; ++i)
    {
        (*tabs->buttons)[i] = MakeChild(("Tab" + std::to_string(i)).c_str(), frame);
        if (i < 2)
            AddScript<UIAtlasSprite>((*tabs->buttons)[i]);
    }
    for (int i = 0; i < 2; ++i)
        (*tabs->pages)[i] = MakeChild(("Page" + std::to_string(i)).c_str(), frame);
    tabs->firstTab = AddScript<UIAtlasSprite>(MakeChild("FirstMark", frame));
    tabs->secondTab = AddScript<UIAtlasSprite>(MakeChild("SecondMark", frame));
    tabs->balanceLabel = LabelChild("Balance", frame)->GetComponent<UILabel>();
    data->SelfUser->Balance = 4321;
    Frame();
    const auto shown = [&] {
        return std::make_pair((*tabs->pages)[0]->get_activeSelf(), (*tabs->pages)[1]->get_activeSelf());
    };
    EXPECT_EQ(shown(), std::make_pair(true, false));
    EXPECT_EQ(TextOf(tabs->balanceLabel), "4321");

    tabs->SelectPage(1);
    EXPECT_EQ(shown(), std::make_pair(false, true));
    EXPECT_EQ(Plain(tabs->firstTab->GetSpriteName()), C::kWebTabSelectedSprite);
    EXPECT_EQ(Plain(tabs->secondTab->GetSpriteName()), "");
    tabs->SelectPage(2);
    EXPECT_EQ(shown(), std::make_pair(false, false));
    Click((*tabs->buttons)[0]);
    EXPECT_EQ(shown(), std::make_pair(true, false));
    EXPECT_EQ(U((*tabs->buttons)[0]->GetComponent<UIAtlasSprite>()->GetSpriteName()), C::kWebTabSelectedSprite);
    EXPECT_EQ(U((*tabs->buttons)[1]->GetComponent<UIAtlasSprite>()->GetSpriteName()), C::kWebTabNormalSprite);

    data->SelfUser->Balance = 7;
    WebOfferTabs::RefreshBalance();
    EXPECT_EQ(TextOf(tabs->balanceLabel), "7");
}

// A record flagged other than 0 is not the player's to see: it makes no row (an empty row would
// show the prefab's placeholder texts).
TEST_F(WebOffers, RecordsAreBuiltLastFirstAndFlaggedOnesMakeNoRow)
{
    GO owner;
    GO grid = GridUnder("RecordPage", &owner);
    AddScript<WebRecordList>(owner)->grid = grid;
    Frame();
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(LastTarget(), std::string(T::kPath) + "?account=player&action=records&session=session-1");
    std::vector<std::string> rows;
    for (const rt::Ref<WebRecordItem>& item : ItemsUnder<WebRecordItem>(grid))
        rows.push_back(TextOf(item->label1) + "|" + TextOf(item->label2) + "|" + TextOf(item->label3) + "|" +
                       TextOf(item->label4) + "|" + TextOf(item->label5) + "|" + Plain(item->value));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        std::string("903|2000|Headphones|2026-12-09|") + WebRecordItem::kFifthText + "|0",
                        std::string("901|100|Phone card|2026-12-01|") + WebRecordItem::kFifthText + "|0",
                    }));
    EXPECT_FALSE(GameGlobals::OfferListAnswer) << "records are never kept";
}
} // namespace
} // namespace web_test
