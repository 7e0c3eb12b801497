/*
 * Builds players and server entries by hand and checks how the room's user list, the player
 * directory and the server list file them, look them up and drop them. Each test starts from a
 * fresh container, but the relief threshold is a global that outlives the test.
 */
#include <gtest/gtest.h>

#include "Game/App/GameData.h"
#include "Game/Net/GameGlobals.h"

namespace {

rt::Ref<GamePlayer> Player(uint32_t user, uint16_t table, uint16_t chair)
{
    rt::Ref<CMD_GR_UserStatus> status = rt::New<CMD_GR_UserStatus>();
    status->UserId = user;
    status->TableId = table;
    status->ChairId = chair;
    status->Status = 2;
    return rt::New<GamePlayer>(status);
}

TEST(RoomUserList, StartsUnseatedAndNeverReplaces)
{
    rt::Ref<RoomUserList> users = rt::New<RoomUserList>();
    EXPECT_EQ(users->OwnChair, 0xFFFF);
    EXPECT_EQ(users->OwnTable, 0xFFFF);

    rt::Ref<GamePlayer> first = Player(1, 4, 2);
    rt::Ref<GamePlayer> second = Player(2, 4, 2);  // the same chair
    // Both players sit on chair 2: BySeat keeps the first, while ByUser, keyed by user id, takes
    // both and counts 2.
    users->Add(first);
    users->Add(second);
    EXPECT_EQ(users->BySeat->get_Item(2).get(), first.get());
    EXPECT_EQ(users->ByUser->get_Count(), 2);

    // Removing user 1 also frees chair 2; the seat does not pass to user 2, who still claims it.
    users->RemoveUser(1);
    EXPECT_FALSE(users->ByUser->ContainsKey(1));
    EXPECT_FALSE(users->BySeat->ContainsKey(2));
    users->RemoveUser(99);  // unknown: nothing happens
    users->Remove(second);
    EXPECT_EQ(users->ByUser->get_Count(), 0);
    users->OwnChair = 3;
    users->Clear();
    EXPECT_EQ(users->OwnChair, 3);
}

TEST(PlayerDirectory, FindReplaceAndRemove)
{
    rt::Ref<PlayerDirectory> players = rt::New<PlayerDirectory>();
    EXPECT_EQ(players->Find(7).get(), nullptr);
    players->Replace(7, Player(7, 1, 1));  // unknown id: unchanged
    EXPECT_EQ(players->get_Map()->get_Count(), 0);

    rt::Ref<GamePlayer> p = Player(7, 1, 1);
    players->Add(p);
    EXPECT_EQ(players->Find(7).get(), p.get());
    rt::Ref<GamePlayer> q = Player(7, 2, 0);
    // Both objects carry id 7, so only comparing pointers shows that the entry was swapped.
    players->Replace(7, q);
    EXPECT_EQ(players->Find(7).get(), q.get());
    EXPECT_EQ(q->Values->Length(), 100);
    players->Remove(7);
    players->Remove(7);
    EXPECT_EQ(players->Find(7).get(), nullptr);
}

TEST(GameData, ServerListFilesByKindAndSetsTheReliefThreshold)
{
    GameGlobals::ReliefThreshold = 0;
    rt::Ref<GameData> data = rt::New<GameData>();

    // Kind 10 comes twice, around a 301, so two entries must share one key; the threshold must end
    // at 3000, not at the higher 5000.
    const struct
    {
        uint16_t kind;
        int64_t minimum;
    } entries[] = {{10, 0}, {301, 5000}, {10, 3000}};
    for (const auto& e : entries)
    {
        rt::Ref<GameServerEntry> entry = rt::New<GameServerEntry>();
        entry->KindId = e.kind;
        entry->MinScore = e.minimum;
        data->AddGameServer(entry);
    }
    EXPECT_EQ(GameGlobals::ReliefThreshold, 3000);
    ASSERT_TRUE(data->ServersByKind->ContainsKey(10));
    EXPECT_EQ(data->ServersByKind->get_Item(10)->get_Count(), 2);
    // Index 1 is the later entry of kind 10, so arrival order is kept.
    EXPECT_EQ(data->ServersByKind->get_Item(10)->get_Item(1)->MinScore, 3000);
    data->ClearServers();
    EXPECT_EQ(data->ServersByKind->get_Count(), 0);
    // Zeroed again so that no later test in this process inherits 3000.
    GameGlobals::ReliefThreshold = 0;
}

}  // namespace
