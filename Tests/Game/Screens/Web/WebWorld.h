#pragma once
// The web screens' world: the table world's own user (logged on as "player" with a session text
// and a web key), the loopback server's web side over HTTPS that the client trusts, the game's
// web-request runner on its own object, the screens' prefabs under the resources table (an offer,
// a record, a list row, the detail panel, the contact popup), a rest of the screen bridge that
// records the lobby pages asked for, and the URL opener recorded. Frames run on the test clock
// with a short real pause each, so the web side's answers arrive.
#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Web/WebList.h"
#include "Game/Screens/Web/WebOffers.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Game/Screens/TableTestSupport.h"
#include "Tools/GameServer/WebSide.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

#include <chrono>
#include <thread>

namespace web_test
{
using namespace screens_test;
namespace C = ContentNames;
namespace gs = olvex::gameserver;

inline std::vector<std::string>& OpenedUrls()
{
    static std::vector<std::string> urls;
    return urls;
}
inline void RecordOpenUrl(rt::String* url)
{
    OpenedUrls().push_back(url ? rt::StringToUtf8(url) : "(null)");
}

// The lobby's side of the screen bridge: which lobby pages were asked for.
struct LobbyPages : FakeControllers
{
    std::vector<int32_t> pages;
    void ShowLobbyPage(int32_t page) override { pages.push_back(page); }
};

class WebWorld : public TableWorld
{
protected:
    void SetUp() override
    {
        TableWorld::SetUp();
        RegisterApplicationInternalCalls();
        RegisterWebRequestInternalCalls();
        RegisterInternalCall(application_calls::OpenURL, &RecordOpenUrl);
        OpenedUrls().clear();
        InstallWebRequests();
        std::string error;
        ASSERT_TRUE(web.Start(0, &error)) << error;
        SetWebRequestTrustedCertificates(web.AuthorityPem());
        ServerConfig::WebBase = S(("https://127.0.0.1:" + std::to_string(web.Port())).c_str());
        WebRequestRunner::Instance = nullptr;
        AddScript<WebRequestRunner>(MakeObject("Runner"));
        ASSERT_TRUE(WebRequestRunner::get_Instance());
        PanelScreenBridge::Installed().SetRest(&lobby);
        net->MarkAlive();

        rt::Ref<SelfUserInfo> self = data->SelfUser;
        self->Account = S("player");
        self->SessionText = S("session-1");
        self->WebKey = S("key-1");
        self->Balance = 1000;
        self->ContactText = S("");
        GameGlobals::OfferListAnswer = nullptr;
        GameGlobals::WebListAnswer = nullptr;
        GameGlobals::LobbyPage = 0;
        WebOrderSender::instance = nullptr;
        WebOfferTabs::instance = nullptr;
        DetailTextPanel::Instance = nullptr;
        MakePrefabs();
    }
    void TearDown() override
    {
        GameGlobals::OfferListAnswer = nullptr;
        GameGlobals::WebListAnswer = nullptr;
        GameGlobals::LobbyPage = 0;
        GameGlobals::SelectedOfferId = GameGlobals::SelectedOfferCost = nullptr;
        GameGlobals::SelectedOfferExtra = GameGlobals::SelectedOfferName = nullptr;
        WebOrderSender::instance = nullptr;
        WebOfferTabs::instance = nullptr;
        DetailTextPanel::Instance = nullptr;
        WebRequestRunner::Instance = nullptr;
        TableWorld::TearDown();
        web.Stop();
        SetWebRequestTrustedCertificates(std::string());
        ServerConfig::WebBase = nullptr;
    }

    // Frames until `done` holds or about 10 s passed. The game connection counts as alive, so its
    // silence check shows no box of its own.
    template <class F>
    bool Until(F done)
    {
        for (int waited = 0; !done(); waited += 5)
        {
            if (waited > 10000)
                return false;
            net->MarkAlive();
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Frames until the web side has answered `count` requests in all and the answers were handled.
    bool Answered(size_t count)
    {
        if (!Until([&] { return web.Targets().size() >= count; }))
            return false;
        for (int i = 0; i < 40; ++i)
        {
            net->MarkAlive();
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return web.Targets().size() == count;
    }

    void MakePrefabs()
    {
        GO offer = Prefab(C::kWebOfferItemPrefab, "OfferItem");
        auto item = AddScript<WebOfferItem>(offer);
        item->nameLabel = LabelChild("Name", offer)->GetComponent<UILabel>();
        item->costLabel = LabelChild("Cost", offer)->GetComponent<UILabel>();
        item->button = offer;

        GO record = Prefab(C::kWebRecordItemPrefab, "RecordItem");
        auto recordItem = AddScript<WebRecordItem>(record);
        rt::Ref<UILabel>* labels[5] = {&recordItem->label1, &recordItem->label2, &recordItem->label3,
                                       &recordItem->label4, &recordItem->label5};
        for (int i = 0; i < 5; ++i)
        {
            *labels[i] = LabelChild(("Text" + std::to_string(i + 1)).c_str(), record)->GetComponent<UILabel>();
            (*labels[i])->SetText(S("kept"));
        }

        GO row = Prefab(C::kWebListRowPrefab, "ListRow");
        auto rowItem = AddScript<WebListItem>(row);
        rowItem->tapTarget = row;
        rowItem->firstLabel = LabelChild("First", row)->GetComponent<UILabel>();
        rowItem->secondLabel = LabelChild("Second", row)->GetComponent<UILabel>();
        rowItem->thirdLabel = LabelChild("Third", row)->GetComponent<UILabel>();

        GO detail = Prefab(C::kWebDetailPrefab, "Detail");
        auto panel = AddScript<DetailTextPanel>(detail);
        GO lines = LabelChild("Lines", detail);
        panel->label = lines->GetComponent<UILabel>();
        panel->textListObject = lines;
        AddScript<UIScrollingTextList>(lines)->textLabel = panel->label;
        panel->closeButton = ButtonChild(C::kBoxCloseButton, detail);

        GO contact = Prefab(C::kWebContactPrefab, "Contact");
        AddScript<PopupPanel>(contact)->closeButton = ButtonChild(C::kBoxCloseButton, contact);
    }

    // A scene object with a grid child; answers the grid.
    GO GridUnder(const char* name, GO* owner)
    {
        *owner = MakeChild(name, m_Root);
        GO grid = MakeChild("Grid", *owner);
        AddScript<UIGridLayout>(grid);
        return grid;
    }
    // The grid's children's components of that kind, in child order.
    template <class Item>
    static std::vector<rt::Ref<Item>> ItemsUnder(const GO& grid)
    {
        std::vector<rt::Ref<Item>> items;
        rt::Ref<OlvexEngine::Transform> t = grid->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (rt::Ref<Item> item = t->GetChild(i)->get_gameObject()->template GetComponent<Item>())
                items.push_back(item);
        return items;
    }
    static std::string TextOf(const rt::Ref<UILabel>& label) { return U(label->GetText()); }
    // The text of the newest box of that prefab name ("" when none).
    std::string BoxText(const char* name)
    {
        GO box = Find(C::InstanceName(name));
        if (!box)
            return "";
        GO text = Child(box, C::kBoxText);
        return text ? U(text->GetComponent<UILabel>()->GetText()) : "";
    }
    // The query of the newest request ("" before any).
    std::string LastTarget()
    {
        const std::vector<std::string> targets = web.Targets();
        return targets.empty() ? "" : targets.back();
    }

    gs::LoopbackWebSide web;
    LobbyPages lobby;
};
} // namespace web_test
