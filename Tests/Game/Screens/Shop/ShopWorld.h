#pragma once
// The shop's world: the web screens' world (the own user "player" with a web key, the loopback web
// side over HTTPS, the game's web-request runner) with a loopback game server the game's default
// server points at (so the purchase and refresh requests reach it), the store stand-in reset and
// under the test's control, the shell's messages delivered every frame, and the shop's prefabs
// under the holder: the rows, the prop purchase panel, both payment panels and a shop window.
// A screen-bridge watch records, for every message box, its text and whether a payment mask was
// still showing when it opened.
#include "Classes/Bridges/ProjectBridges.h"
#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Game/App/NetMessageRouter.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/ScreenBridgeChain.h"
#include "Game/Screens/Shop/Exchange.h"
#include "Game/Screens/Shop/LobbyPopups.h"
#include "Game/Screens/Shop/PropCards.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/Screens/Shop/Recharge.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Kits/StoreKit.h"
#include "Tests/Game/Screens/Web/WebWorld.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <array>

namespace shop_test
{
using namespace web_test;
using shop_screens::ShopWeb;

// Every message box the screens ask for, with whether a payment mask was active at that moment;
// everything goes on to the panel manager's bridge.
class BoxWatch : public ChainedScreenBridge
{
public:
    struct Box
    {
        std::string text;
        bool maskShowing;
    };
    std::vector<Box> boxes;
    void ShowMessageBox(const std::string& title, const std::string& message, bool showSecond,
                        const std::string& caption, std::function<void()> onSecond) override
    {
        rt::Ref<OlvexEngine::GameObject> mask = OlvexEngine::GameObject::Find(S(ContentNames::kPayMask));
        boxes.push_back({message, OlvexEngine::Object::op_Implicit(mask.get())});
        Next().ShowMessageBox(title, message, showSecond, caption, std::move(onSecond));
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Box& box : boxes)
            texts.push_back(box.text);
        return texts;
    }
};

// A web answer that builds nothing: the boxes it shows and how many times it is logged unreadable.
struct UnusableAnswer
{
    const char* name;
    std::string answer;
    std::vector<std::string> boxes;
    int logged;
};

// The rest of the screen bridge: the lobby's member badge.
struct LobbyBadge : LobbyPages
{
    int badges = 0;
    void ShowMemberBadge() override { ++badges; }
};

class ShopWorld : public WebWorld
{
protected:
    void SetUp() override
    {
        WebWorld::SetUp();
        PanelScreenBridge::Installed().SetRest(&badge);
        watch.next = &PanelScreenBridge::Installed();
        InstallBridges(nullptr, &watch);
        NetMessageRouter::Install();
        StoreKit::PaymentQueue::Default().Reset();
        StoreKit::ResetProductsRequests();
        ResetPurchaseBridgeForTesting();
        AppShellDeliverScriptMessages(); // nothing left from another test
        gs::ServerOptions options;
        options.probePeriodMs = 0;
        server = std::make_unique<gs::LoopbackGameServer>(options);
        ASSERT_TRUE(server->Start());
        ServerConfig::GameHost = S("127.0.0.1");
        ServerConfig::GamePort = server->PlazaPort();
        ResetShopState();
        data->SelfUser->Score = 10000;
        data->SelfUser->Balance = 500;
        MakeShopPrefabs();
    }
    void TearDown() override
    {
        ResetShopState();
        StoreKit::PaymentQueue::Default().Reset();
        StoreKit::ResetProductsRequests();
        ResetPurchaseBridgeForTesting();
        AppShellDeliverScriptMessages();
        // The game's connection goes first: a server stopped under it is a lost connection, whose
        // box the next test would see.
        if (rt::Ref<NetManager> net = NetManager::get_Instance())
            net->Disconnect();
        WebWorld::TearDown();
        server->Stop();
        ServerConfig::GameHost = nullptr;
        ServerConfig::GamePort = 0;
    }
    static void ResetShopState()
    {
        GameGlobals::CatalogueAnswer = GameGlobals::ExchangeAnswer = nullptr;
        GameGlobals::SelectedRechargeAmount = nullptr;
        GameGlobals::SelectedExchangeKey = GameGlobals::SelectedExchangeName = nullptr;
        GameGlobals::SelectedExchangePrice = nullptr;
        GameGlobals::ExchangeRate = GameGlobals::kInitialExchangeRate;
        GameGlobals::LastCardKind = 0;
        GameGlobals::MemberFlag = false;
        GameGlobals::ReviewNumberText = nullptr;
        RechargeItem::SelectedKey = RechargeItem::SelectedName = nullptr;
        RechargeItem::SelectedCoins = 0;
        RechargeItem::Instance = nullptr;
        RechargeListPanel::Instance = nullptr;
        ShopWindow::Instance = nullptr;
        PropBuyPanel::Instance = nullptr;
        PropItem::Instance = nullptr;
        CardItem::Instance = nullptr;
        ExchangeRequest::Instance = nullptr;
        PropInfoPanel::Instance = nullptr;
        PayResultReceiver::uploadPhotoHook = nullptr;
    }

    // Frames (each delivering the shell's messages) until `done` holds or about 10 s passed.
    template <class F>
    bool Settle(F done)
    {
        return Until([&] {
            AppShellDeliverScriptMessages();
            return done();
        });
    }
    // A few frames for the answers in flight to be handled.
    void Frames(int count = 10)
    {
        for (int i = 0; i < count; ++i)
        {
            AppShellDeliverScriptMessages();
            net->MarkAlive();
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The frames of main/sub the game server saw, waiting until there are `count` (about 5 s).
    std::vector<gs::ReceivedFrame> ServerSaw(uint16_t main, uint16_t sub, size_t count = 1)
    {
        std::vector<gs::ReceivedFrame> seen;
        Settle([&] {
            seen.clear();
            for (const gs::ReceivedFrame& f : server->Frames())
                if (f.main == main && f.sub == sub)
                    seen.push_back(f);
            return seen.size() >= count;
        });
        return seen;
    }
    // How many frames of main/sub the game server has seen by now.
    size_t Saw(uint16_t main, uint16_t sub)
    {
        size_t seen = 0;
        for (const gs::ReceivedFrame& f : server->Frames())
            seen += f.main == main && f.sub == sub ? 1 : 0;
        return seen;
    }
    // The targets the web side saw on a path.
    std::vector<std::string> TargetsOn(const char* path)
    {
        std::vector<std::string> seen;
        for (const std::string& target : web.Targets())
            if (target.substr(0, target.find('?')) == path)
                seen.push_back(target);
        return seen;
    }
    // How many live objects carry the component.
    template <class T>
    static int Live()
    {
        rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<T>());
        return all ? all->Length() : 0;
    }
    static GO Copy(const char* path, const GO& parent)
    {
        rt::Ref<OlvexEngine::Object> loaded =
            OlvexEngine::Resources::Load(S(path), OlvexEngine::TypeOf<OlvexEngine::GameObject>());
        return UITools::InstantiateUnder(parent, GO(rt::As<OlvexEngine::GameObject>(loaded.get())));
    }
    static rt::Ref<UILabel> LabelOf(const GO& parent, const char* name)
    {
        GO child = Child(parent, name);
        return child ? child->GetComponent<UILabel>() : nullptr;
    }
    // A new case of a table: no boxes and a fresh log.
    void NewCase()
    {
        CloseBoxes();
        m_Log.reset();
        m_Log = std::make_unique<LogCapture>();
    }
    void CloseBoxes()
    {
        for (const char* name : {C::kMessageBoxName, C::kConfirmBoxName, C::kInfoBoxName})
            while (GO box = Find(C::InstanceName(name)))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
        watch.boxes.clear();
    }
    // A catalogue answer of `count` entries: entry i is named "P<i>", amount 10 * (i + 1), key i + 1.
    static std::string Catalogue(int count, int listed = -1)
    {
        std::string data;
        for (int i = 0; i < (listed < 0 ? count : listed); ++i)
            data += std::string(i ? "," : "") + R"({"note":"","gold.":")" + std::to_string(10 * (i + 1)) +
                    R"(","name":"P)" + std::to_string(i) + R"(","key":")" + std::to_string(i + 1) + R"(","tag":""})";
        return R"({"code":0,"message":"ok","count":)" + std::to_string(count) + R"(,"data":[)" + data + "]}";
    }
    // A price list of `count` with the entries given (kind, flag, prop price, card price, extra).
    void SetPriceList(uint8_t count, std::vector<std::array<int32_t, 5>> entries)
    {
        rt::Ref<PropListRecord> list = rt::New<PropListRecord>();
        list->Count = count;
        for (size_t i = 0; i < entries.size() && i < 8; ++i)
        {
            rt::Ref<PropListEntry> entry = rt::New<PropListEntry>();
            (*list->Entries)[int32_t(i)] = entry;
            entry->Id = uint16_t(entries[i][0]);
            entry->ValueL1 = uint8_t(entries[i][1]);
            entry->ValueL2 = entries[i][2];
            entry->ValueL3 = entries[i][3];
            entry->ValueL4 = entries[i][4];
        }
        data->SelfUser->PropList = list;
    }
    // A scene object with a page behaviour over a grid child; answers the behaviour.
    template <class Page>
    rt::Ref<Page> OpenPage(GO* grid, const char* name = "Page")
    {
        GO owner;
        *grid = GridUnder(name, &owner);
        rt::Ref<Page> page = AddScript<Page>(owner);
        page->grid = *grid;
        Frame();
        return page;
    }

    void MakeShopPrefabs();
    // A shop window copied from its prefab under the UI root, started.
    rt::Ref<ShopWindow> OpenWindow();

    std::unique_ptr<gs::LoopbackGameServer> server;
    BoxWatch watch;
    LobbyBadge badge;
};
} // namespace shop_test
