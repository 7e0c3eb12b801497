// A play-through of the real client at table D with a hand, in Chinese: the start-up scene's network manager
// connects to the loopback server, the own player sits ready at chair 0 of a kind-333 room and the
// table scene is loaded. The test deals a fixed hand into the columns; a finger raises the lowest
// card of the second column and drags it onto the empty fourth column; the server offers the upgrade
// options of flags 0x25 for card 0x05, drawn as the reference capture shows them; a finger on the
// four-card option sends its exact answer, main 400 sub 3 with the bytes 04 05, which the server
// receives, and the popup closes.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
using TC = TableController;

constexpr const char* kPicked = "PickedCard";
constexpr const char* kOption = "FourCardOption";
constexpr int32_t kOfferedCard = 0x05;

struct Seen
{
    RunResult result;
    std::vector<std::vector<int32_t>> dealt;           // the columns' codes after the deal
    std::vector<std::vector<int32_t>> afterDrag;       // and after the drag
    bool pickedRaised = false, pickedStillRaised = false;
    float pickedY = 0.0f;
    std::vector<int32_t> optionKinds;
    std::vector<std::string> optionWords; // the labels over the options' plates
    int answersBeforeTap = -1;
    std::vector<std::vector<uint8_t>> answers;         // payloads of 400/3 the server received
    bool popupGone = false;
    Capture frame;
    std::vector<std::string> tableFaults; // the table's own look at the reading
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;

rt::Ref<OlvexEngine::GameObject> Named(const std::string& name)
{
    return OlvexEngine::GameObject::Find(rt::NewStringUtf8(name));
}

std::vector<std::vector<int32_t>> ColumnCodes()
{
    std::vector<std::vector<int32_t>> columns;
    for (int32_t c = 1; c <= 8; ++c)
    {
        std::vector<int32_t> codes;
        if (rt::Ref<OlvexEngine::GameObject> column = Named(TC::kColumnPrefix + std::to_string(c)))
        {
            rt::Ref<OlvexEngine::Transform> t = column->get_transform();
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                codes.push_back(t->GetChild(i)->get_gameObject()->GetComponent<HandCardView>()->GetCode());
        }
        columns.push_back(codes);
    }
    return columns;
}

std::vector<std::vector<uint8_t>> AnswersReceived(ClientRun& run)
{
    std::vector<std::vector<uint8_t>> answers;
    for (const olvex::gameserver::ReceivedFrame& frame : run.Server()->Frames())
        if (frame.main == 400 && frame.sub == 3)
            answers.emplace_back(frame.payload.begin(), frame.payload.end());
    return answers;
}

class TableHand : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            // In Chinese, the game's own language: the options' words are the text table's.
            run.language = TextTable::kLanguages[0];
            ThenSitAtTable(run, C::kTableSceneD, 333, 3);
            run.Then("deal the hand", [](ClientRun&) {
                rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
                if (!table || !Named(TC::kColumnPrefix + std::string("1")))
                    return false;
                s_Table = table;
                rt::Ref<ByteArray> cards = rt::NewArray<uint8_t>(8);
                const uint8_t hand[8] = {0x22, 0x03, 0x07, 0x03, 0x0A, 0x05, 0x21, 0x03};
                for (int32_t i = 0; i < 8; ++i)
                    (*cards)[i] = hand[i];
                table->BuildHand(cards);
                s_Seen.dealt = ColumnCodes();
                // The lowest card of the second column, which lies in front of the others.
                rt::Ref<OlvexEngine::Transform> second = Named(TC::kColumnPrefix + std::string("2"))->get_transform();
                rt::Ref<OlvexEngine::GameObject> top;
                for (int32_t i = 0; i < second->get_childCount(); ++i)
                    if (second->GetChild(i)->get_gameObject()->GetComponent<HandCardView>()->GetCode() == 0x05)
                        top = second->GetChild(i)->get_gameObject();
                if (!top)
                    return false;
                top->set_name(rt::NewStringUtf8(kPicked));
                return true;
            });
            run.ThenTap(kPicked);
            run.Then("the card is raised", [](ClientRun& r) {
                rt::Ref<OlvexEngine::GameObject> hit = UICamera::rayHitObject;
                Point p;
                r.ProjectedPoint(kPicked, &p);
                r.note = std::string("the finger hit ") + (hit ? rt::StringToUtf8(hit->get_name().get()) : "nothing") +
                         " at " + std::to_string(p.x) + ", " + std::to_string(p.y);
                s_Seen.pickedRaised = s_Table->selectedCard.get() == Named(kPicked).get();
                return s_Seen.pickedRaised;
            });
            run.ThenDrag(kPicked, TC::kColumnPrefix + std::string("4"), Point{0.0f, 0.0f});
            run.Then("the card lies in the fourth column", [](ClientRun&) {
                s_Seen.afterDrag = ColumnCodes();
                if (s_Seen.afterDrag[3].empty())
                    return false;
                s_Seen.pickedStillRaised = s_Table->selectedCard.get() == Named(kPicked).get();
                s_Seen.pickedY = Named(kPicked)->get_transform()->get_localPosition().y;
                return true;
            });
            run.Then("the server offers the upgrade options", [](ClientRun& r) {
                s_Seen.answersBeforeTap = r.ServerReceived(400, 3);
                s_Table->OpenUpgradePopup(0x25, kOfferedCard);
                rt::Ref<OlvexEngine::GameObject> popup = Named(TC::kUpgradePopupName);
                if (!popup)
                    return false;
                rt::Ref<ClaimOptionsPanel> panel = popup->GetComponent<ClaimOptionsPanel>();
                rt::Ref<OlvexEngine::Transform> entries = panel->optionsRoot->get_transform();
                for (int32_t i = 0; i < entries->get_childCount(); ++i)
                {
                    rt::Ref<OlvexEngine::GameObject> entry = entries->GetChild(i)->get_gameObject();
                    const int32_t kind = entry->GetComponent<ClaimOptionButton>()->optionKind;
                    s_Seen.optionKinds.push_back(kind);
                    rt::Ref<OlvexEngine::Transform> plate = entry->get_transform()->Find(rt::NewStringUtf8(C::kClaimOptionLabel));
                    rt::Ref<OlvexEngine::Transform> word = plate ? plate->Find(rt::NewStringUtf8(C::kActionWordChild)) : nullptr;
                    rt::Ref<UILabel> label = word ? word->get_gameObject()->GetComponent<UILabel>() : nullptr;
                    s_Seen.optionWords.push_back(label && label->GetText() ? rt::StringToUtf8(label->GetText().get()) : "<no words>");
                    if (kind == 4)
                        entry->set_name(rt::NewStringUtf8(kOption));
                }
                return true;
            });
            table_reading::ThenReadTable(run, "the hand under the option popup", [] { return s_Table.get(); }, 0,
                                         &s_Seen.frame, &s_Seen.tableFaults);
            run.ThenTap(kOption);
            run.Then("the server receives the answer", [](ClientRun& r) {
                s_Seen.answers = AnswersReceived(r);
                if (s_Seen.answers.empty())
                    return false;
                s_Seen.popupGone = !Named(TC::kUpgradePopupName);
                return true;
            });
            ThenLeaveTable(run, [] { s_Table = nullptr; });
        }, 120.0);
    }
};

TEST_F(TableHand, EveryStepFinished)
{
    EXPECT_EQ(s_Seen.result.error, "");
    EXPECT_TRUE(s_Seen.result.failures.empty()) << s_Seen.result.failures.front();
}

TEST_F(TableHand, TheDealtHandStandsInColumnsAndAFingerMovesACard)
{
    using Columns = std::vector<std::vector<int32_t>>;
    const Columns empty(6);
    Columns dealt = {{0x03, 0x03, 0x03}, {0x05, 0x07, 0x0A, 0x21, 0x22}};
    dealt.insert(dealt.end(), empty.begin(), empty.end());
    EXPECT_EQ(s_Seen.dealt, dealt);
    EXPECT_TRUE(s_Seen.pickedRaised);
    Columns moved = dealt;
    moved[1].erase(moved[1].begin());
    moved[3] = {0x05};
    EXPECT_EQ(s_Seen.afterDrag, moved);
    EXPECT_TRUE(s_Seen.pickedStillRaised);
    EXPECT_EQ(s_Seen.pickedY, -120.0f) << "the column it joined laid it out";
}

TEST_F(TableHand, AFingerOnAnOptionSendsItsExactAnswer)
{
    EXPECT_EQ(s_Seen.optionKinds, (std::vector<int32_t>{1, 4, 32}));
    // Each option's words are a label over its plate, in the player's language.
    std::vector<std::string> words;
    for (int32_t kind : s_Seen.optionKinds)
        words.push_back(TableText(C::ActionWordKey(kind), TextTable::kLanguages[0]));
    EXPECT_EQ(s_Seen.optionWords, words);
    EXPECT_EQ(s_Seen.answersBeforeTap, 0);
    EXPECT_EQ(s_Seen.answers, (std::vector<std::vector<uint8_t>>{{0x04, uint8_t(kOfferedCard)}}));
    EXPECT_TRUE(s_Seen.popupGone);
}

// The hand in its columns (one card moved and raised) under the open option popup with its three
// card stacks, and the own clock at 21: each part whole and apart (the kit's layout check ran at the
// reading, its faults among the failures).
TEST_F(TableHand, TheHandAndTheOfferReadWholeAndMatchTheirReferenceCapture)
{
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    table_reading::ExpectTableLikeReference(s_Seen.frame, "table_hand_offer.png", "OLVEX_WRITE_TABLE_HAND_CAPTURE");
}
} // namespace
} // namespace playthrough
