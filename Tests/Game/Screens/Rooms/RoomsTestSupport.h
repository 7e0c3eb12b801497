/*
 * Gives the room tests one fixture: SetUp registers the prefabs with the parts their scripts read,
 * and the helpers feed records in and read results back. Incoming records are built as raw bytes
 * and go through the router's padding and then Deserialize, so tests depend on the wire layout and
 * not on field setters. Outgoing frames are taken from the static send queue, which reading
 * empties. Globals and singletons are shared by all tests in the process, so a derived fixture
 * calls the base SetUp before its own work and the base TearDown after it.
 */
#pragma once
// The rooms' screens in the table world: the message router installed, the room's prefabs (table
// list, table and search items, password panels, match panels) under the holder, a flow
// controller for the score checks. The screen bridge's other controllers report none.
#include "Game/App/GameFlowController.h"
#include "Game/App/NetMessageRouter.h"
#include "Game/Screens/Rooms/MatchController.h"
#include "Game/Screens/Rooms/RoomsBridge.h"
#include "Game/Screens/Rooms/TableList.h"
#include "Game/Screens/Rooms/TablePasswords.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Game/Screens/TableTestSupport.h"

namespace screens_test
{
class RoomsWorld : public TableWorld
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below already use what it provides, such as data.
        TableWorld::SetUp();
        NetMessageRouter::Install();
        InstallRoomsBridge();  // as the room list does when it starts
        m_Controllers.alive = SceneController::TableD;
        // These globals are static and may hold what an earlier test left, so each test starts
        // from mode 2 without a fee.
        GameGlobals::ServerType = 2;
        GameGlobals::MatchFee = 0;
        // A fresh directory makes player counts depend only on what the test seats itself.
        data->Players = rt::New<PlayerDirectory>();
        data->SelfUser->Score = 1000;
        flow = AddScript<GameFlowController>(MakeObject("Flow"));
        // Prefabs of the room.
        GO item = Prefab(LobbyController::kItemPrefab, "TableItem");
        // Labels and buttons are wired on the prefab here, before any test opens a panel from it.
        ItemParts(AddScript<TableItemView>(item), item);
        GO search = Prefab(LobbyController::kSearchItemPrefab, "SearchItem");
        ItemParts(AddScript<TableItemView>(search), search);
        GO password = Prefab(TableItemView::kPasswordPanelPrefab, "TablePassword");
        rt::Ref<TablePasswordPanel> panel = AddScript<TablePasswordPanel>(password);
        panel->confirmButton = ButtonChild("Confirm", password);
        panel->closeButton = ButtonChild("Close", password);
        panel->passwordInput = AddScript<UIInput>(MakeChild("Input", password));
        GO list = Prefab(LobbyController::kPrefab, "TableList");
        rt::Ref<LobbyController> controller = AddScript<LobbyController>(list);
        controller->grid = MakeChild("Grid", list);
        AddScript<UIGridLayout>(controller->grid);
        controller->searchInput = AddScript<UIInput>(MakeChild("Search", list));
        controller->searchButton = ButtonChild("SearchButton", list);
        controller->privateButton = ButtonChild("PrivateButton", list);
        MatchPrefabs();
        Frame();
    }
    void TearDown() override
    {
        // The static pointers are cleared before the base teardown, so the next test cannot pick
        // up this test's controllers.
        NetManager::Instance = nullptr;
        GameFlowController::Instance = nullptr;
        GameGlobals::ServerType = 2;
        GameGlobals::PlazaNoticeText = nullptr;
        TableWorld::TearDown();
    }
    void ItemParts(rt::Ref<TableItemView> view, const GO& item)
    {
        view->numberLabel = LabelChild("Number", item)->GetComponent<UILabel>();
        view->seatedLabel = LabelChild("Seated", item)->GetComponent<UILabel>();
        view->nameLabel = LabelChild("Name", item)->GetComponent<UILabel>();
    }
    void MatchPrefabs()
    {
        GO wait = Prefab(MatchController::kWaitPanelPrefab, "MatchWait");
        AddScript<MatchWaitPanel>(wait)->noticeLabel = LabelChild("Notice", wait)->GetComponent<UILabel>();
        GO info = Prefab(MatchController::kInfoPanelPrefab, "MatchInfo");
        rt::Ref<MatchInfoPanel> infoPanel = AddScript<MatchInfoPanel>(info);
        // The array needs all eight slots filled, as InfoTextsReachTheInfoPanelInLabelOrder reads
        // labels 0 to 7.
        infoPanel->labels = rt::NewArray<rt::Ref<UILabel>>(8);
        for (int i = 0; i < 8; ++i)
            (*infoPanel->labels)[i] = LabelChild(("Line" + std::to_string(i)).c_str(), info)->GetComponent<UILabel>();
        for (int i = 0; i < 2; ++i)
        {
            // The same index picks the prefab and the name its instances are found by, so both
            // arrays must keep the same order.
            GO result = Prefab(MatchController::kResultPrefabs[i], ContentNames::kMatchResultNames[i]);
            rt::Ref<MatchResultPanel> panel = AddScript<MatchResultPanel>(result);
            panel->numberLabel = LabelChild("Number", result)->GetComponent<UILabel>();
            panel->againButton = ButtonChild("Again", result);
        }
    }

    // The table list opened as the room entry opens it.
    rt::Ref<LobbyController> OpenList(int32_t gameId)
    {
        Screens().OpenTableList(gameId);
        // The instance is read before the frame runs, so the list has to be reachable as soon as
        // it is opened. Callers get whatever get_Instance returned, without a check here.
        rt::Ref<LobbyController> list = LobbyController::get_Instance();
        Frame();
        return list;
    }
    // Adds the player straight to the directory and raises no event, so a panel that reacts only
    // to events is not told. User 2000 gets the name "p2000".
    void Seat(uint32_t user, uint16_t table, uint16_t chair)
    {
        rt::Ref<GamePlayer> player = rt::New<GamePlayer>();
        player->UserId = user;
        player->TableId = table;
        player->ChairId = chair;
        player->Name = toolkit_test::Bytes("p" + std::to_string(user));
        data->Players->Add(player);
    }
    // A table info of `count` tables as the server sends it (lock byte, play byte, 16 more each),
    // decoded as the router does.
    static rt::Ref<CMD_GR_TableInfo> TableInfo(uint16_t count, std::vector<uint8_t> locks = {})
    {
        // The count goes low byte first: 300 is 0x012C and becomes 2C 01.
        std::string bytes = {char(count & 0xFF), char(count >> 8)};
        for (uint16_t i = 0; i < count; ++i)
        {
            // Missing locks count as 0 and surplus ones are ignored. Three tables with locks {1}
            // give lock bytes 1, 0, 0 and 2 + 3 * 18 = 56 bytes in all.
            bytes += char(i < locks.size() ? locks[i] : 0);
            bytes += std::string(17, '\0');
        }
        return Decode<CMD_GR_TableInfo>(bytes);
    }
    // Pads the bytes to T::GetSize() before Deserialize, so a test may give only the leading
    // fields it cares about.
    template <class T>
    static rt::Ref<T> Decode(const std::string& bytes)
    {
        rt::Ref<T> record = rt::New<T>();
        record->Deserialize(NetMessageRouter::PadBytes(toolkit_test::Bytes(bytes), T::GetSize()));
        return record;
    }
    // Little-endian layout: user at byte 0, table at 4, chair at 6, status at 8. Only the low two
    // bytes of the user are written, so ids must stay below 65536; 2000 becomes D0 07 00 00.
    static rt::Ref<CMD_GR_UserStatus> Status(uint32_t user, uint16_t table, uint16_t chair, uint8_t status)
    {
        std::string b(9, '\0');
        b[0] = char(user & 0xFF), b[1] = char((user >> 8) & 0xFF);
        b[4] = char(table & 0xFF), b[5] = char(table >> 8);
        b[6] = char(chair & 0xFF), b[7] = char(chair >> 8);
        b[8] = char(status);
        return Decode<CMD_GR_UserStatus>(b);
    }
    // The queued frames' (main, sub, payload) in order; the queue is emptied.
    struct Sent
    {
        uint16_t main, sub;
        std::vector<uint8_t> payload;
    };
    // Tests also call this before an action just to empty the queue, so that the next call returns
    // only what the action queued.
    static std::vector<Sent> Queued()
    {
        std::vector<Sent> out;
        // The loop ends when Dequeue returns null, which is how an empty queue shows.
        while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
        {
            const uint8_t* b = frame->Items();
            // The first four bytes are skipped, main and sub follow low byte first, and the
            // payload starts at byte 8. D1 00 90 01 reads as 209 and 400. The payload is copied,
            // so it outlives the frame; a frame of exactly eight bytes has an empty one.
            Sent s{uint16_t(b[4] | b[5] << 8), uint16_t(b[6] | b[7] << 8), {b + 8, b + frame->Length()}};
            out.push_back(s);
        }
        return out;
    }
    // The grid's items in the order it holds them.
    static std::vector<rt::Ref<TableItemView>> Items(const rt::Ref<LobbyController>& list)
    {
        // One entry per child, so an index here is also the child's index in the grid.
        std::vector<rt::Ref<TableItemView>> out;
        rt::Ref<OlvexEngine::Transform> grid = list->grid->get_transform();
        for (int32_t i = 0; i < grid->get_childCount(); ++i)
            out.push_back(grid->GetChild(i)->get_gameObject()->GetComponent<TableItemView>());
        return out;
    }
    // Matches part of the text, so a prefix such as kFeePrefix is enough, and a false result also
    // covers the queued boxes.
    bool BoxSays(const char* text) { return BoxText().find(text) != std::string::npos; }
    // The texts of the boxes up and of those queued behind them (asked for, shown when the one
    // before is answered).
    std::string BoxText()
    {
        std::string all;
        // A box without a text child or label adds nothing; the bar keeps neighbouring texts
        // apart.
        auto add = [&all](const GO& box) {
            if (GO text = Child(box, ContentNames::kBoxText))
                if (rt::Ref<UILabel> label = text->GetComponent<UILabel>())
                    all += U(label->GetText()) + "|";
        };
        for (const char* name : {ContentNames::kMessageBoxName, ContentNames::kConfirmBoxName})
            if (GO box = Find(ContentNames::InstanceName(name)))
                add(box);
        // Reads the buffer only up to count and skips entries whose object is already destroyed.
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            for (int32_t i = 0; i < panels->queuedBoxes->count; ++i)
                if (GO queued = (*panels->queuedBoxes->buffer)[i]; OlvexEngine::Object::op_Implicit(queued.get()))
                    add(queued);
        return all;
    }
    void CloseBoxes()
    {
        // Find yields one box at a time, so each name is searched until none is left. This needs
        // DestroyImmediate: with a delayed destroy the same box would be found again and the loop
        // would not end.
        for (const char* name : {ContentNames::kMessageBoxName, ContentNames::kConfirmBoxName})
            while (GO box = Find(ContentNames::InstanceName(name)))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
    }
    // Kept so that tests can set the controller's fields, such as EntryServerType.
    rt::Ref<GameFlowController> flow;
};
} // namespace screens_test
