// A play-through of the real client at table C (kind 301) that reconnects in the opening, after
// the own seat declared a four-group its wild card completes. The own hand holds three of value 2
// beside the wild card, three of value 4 and four of value 10: the opening offers all three groups,
// a tap declares the group of 2 with the wild card, and the opening asks again, now for the group of
// 10 alone (the wild card stands in the declared group). Then the client logs on to the room again,
// the table scene loads anew and rebuilds itself from the server's opening snapshot: the wild
// card's value comes back with it, so the group choice offers again only the group of 10 (not the
// group of 4 with a wild card the hand no longer has free), which the capture shows and a tap
// declares, the server taking it.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandGroups.h"
#include "Game/Table/TableController.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tests/Tools/PlayThrough/TableRejoin.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"
#include "Tools/GameServer/TableRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;

constexpr uint16_t kKind = 301;
constexpr int32_t kBotsWait = 3600 * 1000; // the bots wait for the test's call
constexpr const char* kChosenOption = "ChosenOption";
// Value indices of the hand's groups and their plain card codes.
constexpr int32_t kWildGroup = 2, kOtherWildValue = 4, kPlainGroup = 10;
constexpr uint8_t kWildGroupCard = 0x03, kOtherWildCard = 0x05, kPlainGroupCard = 0x21, kWildCard = 0x31;

// The banker's 26 cards: no other value held more than twice, so nothing else makes a group.
gs::Bytes OwnHand()
{
    gs::Bytes hand = {kWildGroupCard, kWildGroupCard, kWildGroupCard, kWildCard, kOtherWildCard, kOtherWildCard,
                      kOtherWildCard, kPlainGroupCard, kPlainGroupCard, kPlainGroupCard, kPlainGroupCard};
    for (uint8_t code : {0x02, 0x04, 0x06, 0x08, 0x0A, 0x22, 0x23})
        hand.insert(hand.end(), 2, code);
    hand.push_back(0x24);
    return hand;
}

// One entry of the group choice: its kind, card and the wild cards it uses.
struct Entry
{
    int32_t kind = 0, value = -1, wilds = 0;
    auto operator<=>(const Entry&) const = default;
};
std::string Describe(const std::vector<Entry>& entries)
{
    std::string text;
    for (const Entry& e : entries)
        text += "{" + std::to_string(e.kind) + " of " + std::to_string(e.value) + ", " + std::to_string(e.wilds) + " wild} ";
    return text.empty() ? "(none)" : text;
}

GO Active(const std::string& name)
{
    GO go = NamedObject(name);
    return go && go->get_activeInHierarchy() ? go : nullptr;
}

// The entries of the open group choice, sorted; empty without one.
std::vector<Entry> ChoiceEntries()
{
    std::vector<Entry> entries;
    GO panel = Active(TC::kChoicePanelName);
    if (!panel)
        return entries;
    rt::Ref<rt::Array<rt::Ref<ClaimOptionButton>>> options = panel->GetComponentsInChildren<ClaimOptionButton>();
    for (int32_t i = 0; i < options->Length(); ++i)
    {
        const rt::Ref<ClaimOptionButton>& o = (*options)[i];
        entries.push_back({o->optionKind, CardFace::ValueIndex(o->cardCode), o->count});
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// What the server's rules let the own seat declare now, as entries.
std::vector<Entry> ServerOptions(ClientRun& r)
{
    std::vector<Entry> entries;
    std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
    if (!round)
        return entries;
    for (const gs::GatherOption& o : gs::TableRules(kKind).Gathers(round->CardsOf(0)))
        entries.push_back({o.kind, o.value, o.wilds});
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Names the open choice's entry of `value` with `wilds` wild cards for the finger.
bool NameEntry(int32_t value, int32_t wilds)
{
    GO panel = Active(TC::kChoicePanelName);
    if (!panel || !table_reading::CardsAtRest())
        return false;
    rt::Ref<rt::Array<rt::Ref<ClaimOptionButton>>> options = panel->GetComponentsInChildren<ClaimOptionButton>();
    for (int32_t i = 0; i < options->Length(); ++i)
        if (CardFace::ValueIndex((*options)[i]->cardCode) == value && (*options)[i]->count == wilds)
        {
            (*options)[i]->get_gameObject()->set_name(rt::NewStringUtf8(kChosenOption));
            return true;
        }
    return false;
}

struct Seen
{
    RunResult result;
    std::vector<Entry> firstOffer, beforeRejoin, afterRejoin, serverAfterRejoin;
    int32_t slotsBefore[2] = {-1, -1}, slotsAfter[2] = {-1, -1};
    bool newController = false;
    int32_t statusAfter = -1;
    std::vector<std::pair<int32_t, int32_t>> declared; // the own seat's declared groups: value, wilds
    std::vector<std::string> violations;
    Capture rebuilt;
    std::vector<std::string> tableFaults;
};
Seen s_Seen;
rt::Handle<TableController> s_Table;
const void* s_Old = nullptr;

void AddRoad(ClientRun& run)
{
    run.screen = kLandscapeScreen;
    run.configure = [](gs::ScriptConfig& config) {
        config.round.seed = 17;
        config.round.bankerChair = 0;
        config.round.botPauseMs = kBotsWait;
        config.round.deck.hands[0] = OwnHand();
    };
    ThenLogOnToLobby(run);
    ThenEnterRoom(run, kKind);
    ThenAtTableAndReady(run, C::kTableSceneC, [] { return TableOf('C').get(); },
                        [](TableController* table) { s_Table = rt::Ref<TableController>(table); });
    run.Then("the opening offers the three groups", [](ClientRun&) {
        s_Seen.firstOffer = ChoiceEntries();
        return !s_Seen.firstOffer.empty() && NameEntry(kWildGroup, 1);
    }, 15.0);
    run.ThenTap(kChosenOption);
    run.Then("the opening asks again, for the group of 10", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round || round->CardsOf(0).declared.empty())
            return false;
        s_Seen.beforeRejoin = ChoiceEntries();
        s_Seen.slotsBefore[0] = WildClaimSlots::Slots[0];
        s_Seen.slotsBefore[1] = WildClaimSlots::Slots[1];
        return !s_Seen.beforeRejoin.empty() && table_reading::CardsAtRest();
    }, 10.0);
    run.Then("note the table that goes", [](ClientRun&) {
        s_Old = s_Table.get();
        return true;
    });
    ThenEnterRoom(run, kKind);
    ThenTableSceneBuiltAnew(run, C::kTableSceneC);
    run.Then("the rebuilt table offers its group choice", [](ClientRun& r) {
        rt::Ref<TableController> table = TableOf('C');
        if (!table || table.get() == s_Old || table->gameStatus != 101 || !Active(TC::kChoicePanelName))
            return false;
        s_Table = table;
        s_Seen.newController = true;
        s_Seen.statusAfter = table->gameStatus;
        s_Seen.afterRejoin = ChoiceEntries();
        s_Seen.serverAfterRejoin = ServerOptions(r);
        s_Seen.slotsAfter[0] = WildClaimSlots::Slots[0];
        s_Seen.slotsAfter[1] = WildClaimSlots::Slots[1];
        return true;
    }, 30.0);
    table_reading::ThenReadTable(run, "the group choice after the reconnect", [] { return s_Table.get(); }, 2,
                                 &s_Seen.rebuilt, &s_Seen.tableFaults);
    run.Then("the group of 10 named", [](ClientRun&) { return NameEntry(kPlainGroup, 0); }, 5.0);
    run.ThenTap(kChosenOption);
    run.Then("the server takes the declaration", [](ClientRun& r) {
        std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
        if (!round || round->CardsOf(0).declared.size() < 2)
            return false;
        for (const gs::DeclaredGroup& d : round->CardsOf(0).declared)
            s_Seen.declared.push_back({d.value, d.wilds});
        s_Seen.violations = r.Server()->Violations();
        return true;
    }, 10.0);
    ThenLeaveTable(run, [] { s_Table = nullptr; });
}

class TableRejoinC : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) { AddRoad(run); }, 150.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableRejoinC, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

// Before the reconnect the wild card stands in the declared group: the second offer holds the
// group of 10 alone, as the first held all three.
TEST_F(TableRejoinC, TheWildCardsGroupLeavesOnlyThePlainGroupToChoose)
{
    const std::vector<Entry> all = {{16, kWildGroup, 1}, {16, kOtherWildValue, 1}, {16, kPlainGroup, 0}};
    EXPECT_EQ(s_Seen.firstOffer, all) << Describe(s_Seen.firstOffer);
    EXPECT_EQ(s_Seen.beforeRejoin, (std::vector<Entry>{{16, kPlainGroup, 0}})) << Describe(s_Seen.beforeRejoin);
    EXPECT_EQ(s_Seen.slotsBefore[0], kWildGroup);
    EXPECT_EQ(s_Seen.slotsBefore[1], WildClaimSlots::kFree);
}

// After the reconnect the snapshot brings the wild card's value back: the offer is the one before
// and what the server's rules allow, and the server takes the group chosen from it.
TEST_F(TableRejoinC, AfterAReconnectTheChoiceOffersWhatTheServerAllows)
{
    ASSERT_TRUE(s_Seen.newController) << "the table scene did not load anew";
    EXPECT_EQ(s_Seen.statusAfter, 101);
    EXPECT_EQ(s_Seen.slotsAfter[0], kWildGroup);
    EXPECT_EQ(s_Seen.slotsAfter[1], WildClaimSlots::kFree);
    EXPECT_EQ(s_Seen.afterRejoin, s_Seen.beforeRejoin) << Describe(s_Seen.afterRejoin);
    EXPECT_EQ(s_Seen.afterRejoin, s_Seen.serverAfterRejoin) << "the server allows " << Describe(s_Seen.serverAfterRejoin);
    EXPECT_EQ(s_Seen.declared, (std::vector<std::pair<int32_t, int32_t>>{{kWildGroup, 1}, {kPlainGroup, 0}}));
    EXPECT_TRUE(s_Seen.violations.empty()) << s_Seen.violations.front();
}

// The rebuilt table with its group choice, its parts whole and apart (the kit's layout check ran at
// the reading, its faults among the failures).
TEST_F(TableRejoinC, TheRebuiltChoiceLooksAsTheProjectMadeIt)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Seen.rebuilt, "table_rejoin_c_choice.png", "OLVEX_WRITE_TABLE_REJOIN_C_CAPTURE");
}
} // namespace
} // namespace playthrough
