#pragma once
// A table scene on engine game objects for the four controllers: the table widgets' world (card
// rules from the data writer's text, effect sounds recorded by clip name) with game data, an
// unconnected network manager and its send queue, and a builder for a controller's scene - the
// seats root with one seat object per view position (action mark, card holder, panel with name,
// banker, badge, ready, counter, score and avatar-with-face children), one seat view with its clock per view position, the buttons and the
// labels. Everything is reset when the test ends.
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/ScreenBridgeChain.h"
#include "Game/Screens/ScreenClasses.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Game/Table/Controllers/HubListeners.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace table_controller_test
{
using table_widgets_test::GO;
using table_widgets_test::PlayedEffects;
using table_widgets_test::S;
using table_widgets_test::U;

using Sent = std::pair<int, int>; // main, sub

// The engine bridge with its log lines and scene loads recorded (the loads not done); invokes pass
// through.
class SceneLoadRecorder final : public EngineBridge
{
public:
    void Log(const std::string& line) override { logs.push_back(line); }
    void LogWarning(const std::string& line) override { logs.push_back(line); }
    bool LoadLevel(const std::string& scene) override
    {
        loads.push_back(scene);
        kindsAtLoad.push_back(GameGlobals::GameKind);
        return true;
    }
    void Quit() override {}
    std::string LoadedLevelName() override { return {}; }
    void Invoke(OlvexEngine::ScriptBehaviour* target, const std::string& method, float delay, float rate) override
    {
        if (rate > 0.0f)
            target->InvokeRepeating(table_widgets_test::S(method.c_str()), delay, rate);
        else
            target->Invoke(table_widgets_test::S(method.c_str()), delay);
    }
    void CancelInvoke(OlvexEngine::ScriptBehaviour* target, const std::string& method) override
    {
        target->CancelInvoke(table_widgets_test::S(method.c_str()));
    }

    std::vector<std::string> logs;
    std::vector<std::string> loads;
    std::vector<int32_t> kindsAtLoad; // the game kind as each load was asked for
};


// The class of each controller, by letter, with what its scene holds: B seats eight with the
// draining ring on every seat view, the others three with the second clock. These are the tables'
// own numbers, written out here rather than read from the controllers' policies.
struct ControllerKind
{
    char letter;
    int32_t gameKind;
    SceneController scene;
    int32_t seats;
    bool ring;
};
inline const ControllerKind kControllers[] = {
    {'A', 333, SceneController::TableA, 3, false},
    {'B', 10, SceneController::TableB, 8, true},
    {'C', 301, SceneController::TableC, 3, false},
    {'D', 3001, SceneController::TableD, 3, false},
};

class TableScene : public table_widgets_test::TableWidgetWorld
{
protected:
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        PublishScreenClasses();
        Reset();
        data = AddScript<GameData>(MakeObject("Data")).get();
        Frame();
        data.get()->SelfUser->UserId = 1000;
        data.get()->RoomUsers = rt::New<RoomUserList>();
        net = AddScript<NetManager>(MakeObject("Net")).get();
        Frame();
    }
    void TearDown() override
    {
        Reset();
        GameData::Instance = nullptr;
        NetManager::Instance = nullptr;
        TableWidgetWorld::TearDown();
    }
    static void Reset()
    {
        NetSendQueue::Clear();
        NetEvents::ClearAll();
        GameEvents::ClearAll();
        GameGlobals::LeftTable = false;
        GameFlowController::Instance = nullptr;
        TableControllerA::Instance = nullptr;
        TableControllerB::Instance = nullptr;
        TableControllerC::Instance = nullptr;
        TableControllerD::Instance = nullptr;
    }

    // A player of that name and user id on `chair`, in no list yet.
    static rt::Ref<GamePlayer> NamedPlayer(const std::string& name, uint32_t user, int32_t chair)
    {
        rt::Ref<GamePlayer> player = rt::New<GamePlayer>();
        player->Name = rt::NewArray<uint8_t>(int32_t(name.size()));
        std::copy(name.begin(), name.end(), player->Name->Items());
        player->UserId = user;
        player->ChairId = uint16_t(chair);
        return player;
    }
    // Seats a player (in the room list and the directory) named "P" and the user id; own = the
    // own chair.
    rt::Ref<GamePlayer> Seat(int32_t chair, uint32_t user, uint8_t status, bool own = false)
    {
        rt::Ref<GamePlayer> player = NamedPlayer("P" + std::to_string(user), user, chair);
        player->Status = status;
        data.get()->RoomUsers->Add(player);
        data.get()->Players->Add(player);
        if (own)
            data.get()->RoomUsers->OwnChair = chair;
        return player;
    }

    // The scene of a controller; `start` runs its Start (the next frame).
    rt::Ref<TableController> Build(const ControllerKind& kind, bool start = true)
    {
        GameGlobals::GameKind = kind.gameKind;
        const int32_t seats = kind.seats;
        GO root = MakeChild(TableController::kSeatsRoot, m_Root);
        for (int32_t p = 1; p <= seats; ++p)
        {
            GO seat = MakeChild((std::string(TableController::kSeatPrefix) + std::to_string(p)).c_str(), root);
            GO mark = MakeChild(TableController::kActionMarkChild, seat);
            rt::Ref<ClaimAnnouncement> announcement = AddScript<ClaimAnnouncement>(mark);
            announcement->sprite = AddScript<UIAtlasSprite>(mark);
            announcement->sprite->SetSpriteName(S("before"));
            mark->SetActive(false);
            GO panel = MakeChild(TableController::kPanelChild, seat);
            AddScript<UILabel>(MakeChild(TableController::kNameLabelChild, panel))->SetText(S("Ann"));
            AddScript<UIAtlasSprite>(MakeChild(TableController::kBankerMarkChild, panel));
            MakeChild(TableController::kBadgeMarkChild, panel);
            MakeChild(TableController::kReadyMarkChild, panel);
            GO counter = MakeChild(TableController::kCounterChild, panel);
            AddScript<UILabel>(MakeChild(SeatCounterLabel::kLabelChild, counter))->SetText(S("7"));
            AddScript<SeatCounterLabel>(counter);
            AddScript<UILabel>(MakeChild(TableController::kScoreLabelChild, panel))->SetText(S("old score"));
            GO avatar = MakeChild(TableController::kAvatarChild, panel);
            AddScript<SeatAvatarButton>(avatar);
            AddScript<UITextureWidget>(MakeChild(TableController::kFaceChild, avatar));
            MakeChild(TableController::kCardHolderChild, seat);
        }
        views = rt::Handle<ViewArray>(rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(seats));
        for (int32_t p = 1; p <= seats; ++p)
        {
            GO view = MakeChild(("View" + std::to_string(p)).c_str(), m_Root);
            if (kind.ring)
            {
                rt::Ref<CountdownRing> ring = AddScript<CountdownRing>(view);
                ring->segment1 = AddScript<UIAtlasSprite>(MakeChild("S1", view));
                ring->segment2 = AddScript<UIAtlasSprite>(MakeChild("S2", view));
                ring->segment3 = AddScript<UIAtlasSprite>(MakeChild("S3", view));
                ring->segment4 = AddScript<UIAtlasSprite>(MakeChild("S4", view));
            }
            else
            {
                rt::Ref<TurnCountdown> clock = AddScript<TurnCountdown>(view);
                clock->labelObject = MakeChild("Seconds", view);
                AddScript<UILabel>(clock->labelObject);
            }
            view->SetActive(false);
            (*views.get())[p - 1] = view;
        }
        Frame();
        GO tableObject = MakeChild("Table", m_Root);
        controllerObject = tableObject;
        rt::Ref<TableController> table = Add(kind.letter, tableObject);
        table->seatViews = views.ref();
        table->ruleNameLabel = AddScript<UILabel>(MakeChild("RuleName", tableObject));
        table->remainingCardsLabel = AddScript<UILabel>(MakeChild("Remaining", tableObject));
        table->remainingCardsLabel->SetText(S("-"));
        table->turnHintObject = MakeChild("Hint", tableObject);
        AddScript<UILabel>(table->turnHintObject);
        for (auto field : {&TableController::readyButton, &TableController::menuOpenButton, &TableController::menuPanel,
                           &TableController::autoPlayButton, &TableController::autoPlayPanel,
                           &TableController::autoPlayCancelButton, &TableController::changeTableButtonA,
                           &TableController::changeTableButtonB, &TableController::leaveButton,
                           &TableController::playButton, &TableController::infoButton,
                           &TableController::ownAvatarButton, &TableController::avatarButtonA,
                           &TableController::avatarButtonB})
            (table.get()->*field) = MakeChild("Button", tableObject);
        table->autoPlayPanel->SetActive(false);
        table->menuPanel->SetActive(false);
        if (start)
            Frame();
        return table;
    }

    // The scene is left: the controller, the seats and the seat views go, the lists are emptied.
    void Leave(const ControllerKind& kind)
    {
        if (OlvexEngine::Object::op_Implicit(controllerObject.get()))
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(controllerObject.get()));
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(Find(TableController::kSeatsRoot).get()));
        for (int32_t p = 1; p <= kind.seats; ++p)
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(View(p).get()));
        Reset();
        data.get()->RoomUsers->Clear();
        data.get()->Players->Clear();
        Frame();
    }

    rt::Ref<TableController> Add(char letter, const GO& go)
    {
        switch (letter)
        {
        case 'A': return AddScript<TableControllerA>(go);
        case 'B': return AddScript<TableControllerB>(go);
        case 'C': return AddScript<TableControllerC>(go);
        default: return AddScript<TableControllerD>(go);
        }
    }

    // The seat object at a view position, and its named part.
    static GO SeatObject(int32_t position)
    {
        return Find(TableController::kSeatPrefix + std::to_string(position));
    }
    static GO PanelPart(int32_t position, const char* part)
    {
        return Child(Child(SeatObject(position), TableController::kPanelChild), part);
    }
    GO View(int32_t position) { return (*views.get())[position - 1]; }
    static GO Child(const GO& parent, const char* name)
    {
        rt::Ref<OlvexEngine::Transform> t = parent->get_transform()->Find(S(name));
        return t ? t->get_gameObject() : nullptr;
    }
    static GO Find(const std::string& name) { return OlvexEngine::GameObject::Find(S(name.c_str())); }

    // What the table queued for the server since the last call, as (main, sub); the network
    // manager's own connection probe (201/200, every 20 s) is left out.
    static std::vector<Sent> Queued()
    {
        std::vector<Sent> sent;
        while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
        {
            const uint8_t* b = frame->Items();
            const Sent one(b[4] | (b[5] << 8), b[6] | (b[7] << 8));
            if (one != Sent{201, 200})
                sent.push_back(one);
        }
        return sent;
    }

    // Hub listeners (both hubs, every slot) whose target is `target`.
    static int ListenersOf(rt::Object* target) { return HubListenersOf(target); }

    // Runs frames for `seconds` of the test's clock (32 frames a second).
    void Run(double seconds)
    {
        for (int frame = 0; frame < int(seconds * 32 + 0.5); ++frame)
            Frame();
    }

    // The fixture lives in malloc'd memory: what it keeps goes through handles.
    using ViewArray = rt::Array<rt::Ref<OlvexEngine::GameObject>>;
    rt::Handle<GameData> data;
    rt::Handle<NetManager> net;
    rt::Handle<ViewArray> views;
    rt::Handle<OlvexEngine::GameObject> controllerObject;
};
// A table scene whose engine bridge records log lines and scene loads and whose screens record
// every message box (then pass it on).
class TableBoxes final : public ChainedScreenBridge
{
public:
    void ShowMessageBox(const std::string& title, const std::string& message, bool showSecond,
                        const std::string& caption, std::function<void()> onSecond) override
    {
        boxes.push_back(message);
        Next().ShowMessageBox(title, message, showSecond, caption, std::move(onSecond));
    }
    // A confirm box is recorded with its confirming action (not passed on: the test presses it).
    void ShowConfirmBox(const std::string&, const std::string& message, std::function<void()> onOk,
                        std::function<void()>) override
    {
        confirms.push_back(message);
        confirmActions.push_back(std::move(onOk));
    }
    std::vector<std::string> boxes;
    std::vector<std::string> confirms;
    std::vector<std::function<void()>> confirmActions;
};

class RecordedTableScene : public TableScene
{
protected:
    void SetUp() override
    {
        TableScene::SetUp();
        m_Screens = &Screens();
        screens.next = m_Screens;
        InstallBridges(&engine, &screens);
    }
    void TearDown() override
    {
        InstallBridges(nullptr, m_Screens);
        TableScene::TearDown();
    }
    int LoggedLines(const std::string& words) const
    {
        int n = 0;
        for (const std::string& line : engine.logs)
            n += line.find(words) != std::string::npos ? 1 : 0;
        return n;
    }
    SceneLoadRecorder engine;
    TableBoxes screens;
    ScreenBridge* m_Screens = nullptr;
};
} // namespace table_controller_test
