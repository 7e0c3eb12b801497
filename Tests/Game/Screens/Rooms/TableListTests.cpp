// The table list of a room: the seated count and free chair of each table from the player
// directory, the items of the tables with players, a tap that takes the free chair (or asks for
// the password, or says the table is full), the search by shown number, the private table, and
// the records that change or shorten the list.
#include "Tests/Game/Screens/Rooms/RoomsTestSupport.h"

namespace screens_test
{
namespace
{
// Adds no state or helpers to RoomsWorld; it gives these tests their suite name.
class TableList : public RoomsWorld
{
};

// The expected chair is the highest-numbered empty one: eight chairs with nobody seated give 7,
// not 0. -1 means that no chair is left.
TEST_F(TableList, SeatedCountAndFreeChairFromTheDirectory)
{
    // Game 301 has three chairs and game 10 has eight. With 301, chairs 0, 1, 2 and 7 give a count
    // of 4, because chair 7 is still below the eight the count covers, but no free chair among the
    // three.
    struct Case
    {
        const char* name;
        int32_t game;
        std::vector<uint16_t> chairs;
        int32_t seated, free;
    } cases[] = {
        {"301, chairs 0 and 2", 301, {0, 2}, 2, 1},
        {"301, chairs 1 and 2", 301, {1, 2}, 2, 0},
        {"301, chairs 0 and 1", 301, {0, 1}, 2, 2},
        {"301, chair 7 is not one of its three", 301, {0, 1, 2, 7}, 4, -1},
        {"10, chairs 0 to 6", 10, {0, 1, 2, 3, 4, 5, 6}, 7, 7},
        {"a chair past the eighth counts nowhere", 10, {9}, 0, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The directory outlives a case while user numbers start again at 2000, so without this
        // the seats of a longer case would still count in the next one.
        data->Players->Clear();
        uint32_t user = 2000;
        for (uint16_t chair : c.chairs)
            Seat(user++, 1, chair);
        Seat(user++, kNoSeat, 0);  // standing players count nowhere
        Seat(user++, 40, 0);       // nor players of a table the list does not have
        rt::Ref<LobbyController> list = OpenList(c.game);
        // Lists tables 0 to 2. The case's players sit at table 1, so table 0 has to read zero
        // below.
        list->OnTableInfo(TableInfo(3));
        rt::Ref<TableSlot> slot = list->SlotOf(1);
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->seatedCount, c.seated);
        EXPECT_EQ(slot->freeChair, c.free);
        EXPECT_EQ(list->SlotOf(0)->seatedCount, 0);
        // The list is closed and a frame run before the next case opens one for its own game.
        manager->ClosePopupPanel(list->get_gameObject());
        Frame();
    }
}

// Tables are counted from 0 in the records and from 1 on screen, so table 2 shows "3".
TEST_F(TableList, ATapTakesTheFreeChairUnlessTheTableIsFull)
{
    // Chairs 0 to 6 are taken, which leaves chair 7 as the one the tap must ask for.
    for (uint16_t chair = 0; chair < 7; ++chair)
        Seat(2000 + chair, 2, chair);
    rt::Ref<LobbyController> list = OpenList(10);
    list->OnTableInfo(TableInfo(4));
    Frame();
    std::vector<rt::Ref<TableItemView>> items = Items(list);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(U(items[0]->numberLabel->GetText()), "3");
    EXPECT_EQ(U(items[0]->seatedLabel->GetText()), std::string("7") + TableItemView::kSeatedSuffixEight);
    // Reading the queue also empties it, so what opening the list queued does not mix with what
    // the tap sends.
    Queued();
    Click(items[0]->get_gameObject());
    std::vector<Sent> sent = Queued();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].main, 202);
    EXPECT_EQ(sent[0].sub, 101);
    // Two bytes of table and two of chair, low byte first, then the password's length, which is 0
    // here.
    EXPECT_EQ(sent[0].payload, (std::vector<uint8_t>{2, 0, 7, 0, 0})) << "table 2, chair 7, no password";

    // The directory is changed first and the status follows, because the list counts seats from
    // the directory when a status arrives. With eight of eight seated, the item held since before
    // the status must refuse the tap.
    Seat(2007, 2, 7);
    list->OnUserStatus(Status(2007, 2, 7, 2));
    Click(items[0]->get_gameObject());
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(BoxSays(TableItemView::kFull));
}

// An item's place depends on its order among the tables shown, not on its table number.
TEST_F(TableList, ATableWhoseLastPlayerLeavesDisappearsAndTheGridClosesTheGap)
{
    Seat(2000, 0, 0);
    Seat(2001, 1, 0);
    Seat(2002, 2, 1);
    rt::Ref<LobbyController> list = OpenList(301);
    list->OnTableInfo(TableInfo(3));
    Frame();
    std::vector<rt::Ref<TableItemView>> items = Items(list);
    ASSERT_EQ(items.size(), 3u);
    // Taken before the player leaves, as the place the third table's item has to move into.
    const OlvexEngine::Vector3 second = items[1]->get_transform()->get_localPosition();
    // The player has to be out of the directory before the status arrives, or the recount would
    // still find table 1 occupied.
    data->Players->Remove(2001);
    list->OnUserStatus(Status(2001, 1, 0, 0));
    Frame();
    std::vector<rt::Ref<TableItemView>> left = Items(list);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(U(left[0]->numberLabel->GetText()), "1");
    EXPECT_EQ(U(left[1]->numberLabel->GetText()), "3");
    const OlvexEngine::Vector3 moved = left[1]->get_transform()->get_localPosition();
    EXPECT_EQ(moved.x, second.x);
    EXPECT_EQ(moved.y, second.y) << "table 3 took table 2's place";

    // A player sitting at an unlisted table adds its item.
    Seat(2003, 1, 2);
    // The new item is expected at once, with no frame in between.
    list->OnUserStatus(Status(2003, 1, 2, 2));
    EXPECT_EQ(Items(list).size(), 3u);
}

// The loopback connection is needed because a search without one closes the list instead of
// searching.
TEST_F(TableList, SearchMatchesTheShownNumberExactly)
{
    ASSERT_TRUE(ConnectLoopback());
    // Tables 4 and 6 are shown as 5 and 7.
    Seat(2000, 4, 0);
    Seat(2001, 6, 0);
    rt::Ref<LobbyController> list = OpenList(301);
    list->OnTableInfo(TableInfo(8));
    Frame();
    ASSERT_EQ(Items(list).size(), 2u);
    // The text is compared as typed, so "05" does not find 5. A search that fails leaves both
    // items standing; the successful one comes last because it cuts the list down to its result.
    struct Case
    {
        const char* text;
        int items;
        const char* box;
    } cases[] = {
        {"05", 2, LobbyController::kNotFound},
        {"4", 2, LobbyController::kNotFound},  // table 3 has nobody
        {"", 2, LobbyController::kAskNumber},
        {"5", 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Clears the box of the previous case, which could otherwise pass for this one's.
        CloseBoxes();
        list->searchInput->set_value(S(c.text));
        Click(list->searchButton);
        Frame();
        std::vector<rt::Ref<TableItemView>> items = Items(list);
        ASSERT_EQ(int(items.size()), c.items);
        if (c.box)
            EXPECT_TRUE(BoxSays(c.box)) << BoxText();
        else
            EXPECT_EQ(items[0]->slot->tableNumber, 4);
    }
    // The result is a copy of a separate search item, not the list's own item kept on.
    EXPECT_EQ(U(Items(list)[0]->get_gameObject()->get_name()), "SearchItem(Clone)");
}

TEST_F(TableList, SearchWhileDisconnectedClosesTheList)
{
    rt::Ref<LobbyController> list = OpenList(301);
    // The object is kept before the click, so that it can be checked after the list has gone.
    GO go = list->get_gameObject();
    list->searchInput->set_value(S("1"));
    Click(list->searchButton);
    Frame();
    EXPECT_FALSE(Alive(go));
    EXPECT_TRUE(BoxSays(LobbyController::kNotConnected));
}

// The tap on a locked table only opens the password panel; the request leaves when the panel is
// confirmed.
TEST_F(TableList, ALockedTableAsksForThePasswordAndSendsItTrimmed)
{
    Seat(2000, 3, 0);
    rt::Ref<LobbyController> list = OpenList(301);
    // One lock flag per table: of the four, table 3 is locked.
    list->OnTableInfo(TableInfo(4, {0, 0, 0, 1}));
    Frame();
    Queued();
    Click(Items(list)[0]->get_gameObject());
    EXPECT_TRUE(Queued().empty()) << "a locked table sends nothing yet";
    rt::Ref<TablePasswordPanel> panel = TablePasswordPanel::get_Instance();
    ASSERT_TRUE(panel);
    Frame();
    EXPECT_EQ(panel->tableNumber, 3);
    // Chair 0 is taken, so chairs 1 and 2 are free and the higher one is offered.
    EXPECT_EQ(panel->seat, 2);

    // Confirming with nothing typed sends nothing and shows a box asking for the password.
    Click(panel->confirmButton);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(BoxSays(TablePasswordPanel::kEnterPassword));

    // Three characters of two bytes each in code page 936.
    panel->passwordInput->set_value(rt::NewStringUtf8("\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97"));
    Click(panel->confirmButton);
    std::vector<Sent> sent = Queued();
    ASSERT_EQ(sent.size(), 1u);
    // Five bytes of table, chair and length, then 6 password bytes. The record is cut to the bytes
    // in use rather than sent with its full 33-byte field.
    ASSERT_EQ(sent[0].payload.size(), 11u);
    EXPECT_EQ(sent[0].payload[0], 3);
    EXPECT_EQ(sent[0].payload[2], 2);
    EXPECT_EQ(sent[0].payload[4], 6) << "the password's byte count";
    // The first password byte is already in the code page; as UTF-8 it would be 0xE4.
    EXPECT_EQ(sent[0].payload[5], 0xC4);
}

TEST_F(TableList, APrivateTableTakesTheFirstEmptyTableOrSendsNothing)
{
    // Table 0 is occupied, so of the two tables table 1 is the first empty one.
    Seat(2000, 0, 0);
    rt::Ref<LobbyController> list = OpenList(301);
    list->OnTableInfo(TableInfo(2));
    Queued();
    list->CreatePrivateTable(S("abc"));
    std::vector<Sent> sent = Queued();
    ASSERT_EQ(sent.size(), 1u);
    // Table 1, chair 0, a length of 3 and the password's three bytes.
    EXPECT_EQ(sent[0].payload, (std::vector<uint8_t>{1, 0, 0, 0, 3, 'a', 'b', 'c'}));

    Seat(2001, 1, 1);
    list->OnUserStatus(Status(2001, 1, 1, 2));
    list->CreatePrivateTable(S("abc"));
    EXPECT_TRUE(Queued().empty()) << "no table is free: nothing goes out";
    EXPECT_TRUE(BoxSays(LobbyController::kNoFreeTable));

    // A password past the record's 33 bytes is cut there.
    data->Players->Clear();
    // The status names table 1, which the cleared directory now shows as empty, so it can be
    // offered again.
    list->OnUserStatus(Status(2001, 1, 1, 0));
    list->CreatePrivateTable(S(std::string(40, 'x').c_str()));
    sent = Queued();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload.size(), 5u + 33u);

    // A room with no tables at all has none to offer either.
    CloseBoxes();
    list->OnTableInfo(TableInfo(0));
    list->CreatePrivateTable(S("abc"));
    EXPECT_TRUE(Queued().empty()) << "no table: nothing goes out";
    EXPECT_TRUE(BoxSays(LobbyController::kNoFreeTable));
}

// The records are given as raw bytes with an explicit length, because they contain zero bytes at
// which a plain C string would end.
TEST_F(TableList, ShortOrLateRecordsChangeOnlyWhatTheyName)
{
    Seat(2000, 0, 1);
    Seat(2001, 2, 1);
    rt::Ref<LobbyController> list = OpenList(301);
    // Statuses before the first table info change nothing.
    list->OnUserStatus(Status(2000, 0, 1, 2));
    // Two bytes of table number, low byte first, then the lock byte and the play byte.
    list->OnTableStatus(Decode<CMD_GR_TableStatus>(std::string("\x00\x00\x01\x00", 4)));
    EXPECT_TRUE(Items(list).empty());
    // A count of 3 with one table's bytes: the rest read as zeros, only tables with players show.
    list->OnTableInfo(Decode<CMD_GR_TableInfo>(std::string("\x03\x00\x01", 3)));
    Frame();
    std::vector<rt::Ref<TableItemView>> items = Items(list);
    // Tables 0 and 2 have players and table 1 has none. The one byte sent is table 0's lock, so
    // table 2's reads as 0.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->slot->lockFlag, 1);
    EXPECT_EQ(items[1]->slot->lockFlag, 0);
    // A status with the play byte set leaves the slot; one without it sets the lock.
    list->OnTableStatus(Decode<CMD_GR_TableStatus>(std::string("\x02\x00\x01\x01", 4)));
    EXPECT_EQ(list->SlotOf(2)->lockFlag, 0);
    list->OnTableStatus(Decode<CMD_GR_TableStatus>(std::string("\x02\x00\x01\x00", 4)));
    EXPECT_EQ(list->SlotOf(2)->lockFlag, 1);
    // Table 9 lies past the three listed; the status must be ignored rather than lengthen the
    // list.
    list->OnTableStatus(Decode<CMD_GR_TableStatus>(std::string("\x09\x00\x01\x00", 4)));  // no such table
    EXPECT_EQ(list->tableCount, 3);
}

// An open list counts as the lobby controller. Closing it takes that away in both cases, but the
// connection goes only when the player is not seated.
TEST_F(TableList, ClosingTheListEndsTheConnectionUnlessSeated)
{
    ASSERT_TRUE(ConnectLoopback());
    rt::Ref<LobbyController> list = OpenList(301);
    EXPECT_TRUE(Screens().ControllerExists(SceneController::Lobby)) << "the heartbeat's lobby";
    Screens().SetLobbySeatedFlag(1);
    manager->ClosePopupPanel(list->get_gameObject());
    Frame();
    EXPECT_TRUE(net->IsConnected());
    EXPECT_FALSE(Screens().ControllerExists(SceneController::Lobby));
    // The seated flag is not set again, so it must not carry over from the first list to the
    // second.
    list = OpenList(301);
    manager->ClosePopupPanel(list->get_gameObject());
    Frame();
    EXPECT_FALSE(net->IsConnected());
}
} // namespace
} // namespace screens_test
