// The offer frame over the four controllers: a claim opens the claim popup and stays pending
// without its claim bit; groups and melds open their popups and leave nothing pending; an
// unhandled bit stays pending; flags 0 change nothing; a short frame reads as zeros.
#include "Tests/Game/Table/Controllers/PlaySceneSupport.h"

namespace table_controller_test
{
namespace
{
class ActionOffers : public PlayScene
{
};

enum class Opens
{
    Nothing,
    Claim,
    Upgrade,
    Choices
};

TEST_F(ActionOffers, EachOfferOpensItsPopupAndLeavesTheRightStatePending)
{
    const struct
    {
        const char* what;
        int32_t flags;
        bool fourCardMeld; // the own seat has a four-card meld of the card's value
        Opens opens;
        int32_t pendingFlags;
        int32_t pendingCard;
        bool ownTurn;
    } cases[] = {
        {"claim", 0x81, false, Opens::Claim, 0x01, 0x05, false},
        {"unhandled bit", 0x08, false, Opens::Nothing, 0x08, 0x05, false},
        {"nothing", 0x00, false, Opens::Nothing, 0x40, 0x09, true},
        {"meld", 0x02, false, Opens::Upgrade, 0, 0, false},
        {"four kept", 0x10, false, Opens::Choices, 0, 0, false},
        {"five on a four-card meld", 0x20, true, Opens::Upgrade, 0, 0, false},
        {"five without one", 0x20, false, Opens::Choices, 0, 0, false},
    };
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " " + c.what);
            const char* claim = ClaimName(kind);
            rt::Ref<TableController> table = BuildPlayTable(kind);
            table->BuildHand(Bytes({0x03, 0x03, 0x03, 0x03, 0x05}));
            if (c.fourCardMeld)
                table->PlaceMeld(0, 0x02, 0x05, 0);
            table->ownTurn = true;
            table->pendingActionFlags = 0x40;
            table->pendingActionCard = 0x09;
            GameEvents::RaiseFrame103(OfferFrame(kind.letter, 0, c.flags, 0x05));
            EXPECT_EQ(Alive(Find(claim)), c.opens == Opens::Claim);
            EXPECT_EQ(Alive(Find(TableController::kUpgradePopupName)), c.opens == Opens::Upgrade);
            EXPECT_EQ(Alive(Find(TableController::kChoicePanelName)), c.opens == Opens::Choices);
            EXPECT_EQ(table->pendingActionFlags, c.pendingFlags);
            EXPECT_EQ(table->pendingActionCard, c.pendingCard);
            EXPECT_EQ(table->ownTurn, c.ownTurn);
            Leave(kind);
        }
}

TEST_F(ActionOffers, AShortFrameReadsItsMissingFieldsAsZero)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        const char* claim = ClaimName(kind);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        // Twenty bytes: the claim's hand state is cut short.
        rt::Ref<ByteArray> cut = rt::NewArray<uint8_t>(20);
        std::vector<int> head = {0, 0, 0x81, 0x07};
        for (size_t i = 0; i < head.size(); ++i)
            (*cut)[int32_t(i)] = uint8_t(head[i]);
        GameEvents::RaiseFrame103(cut);
        EXPECT_TRUE(Alive(Find(claim)));
        EXPECT_EQ(table->pendingActionFlags, 0x01);
        EXPECT_EQ(table->pendingActionCard, 0x07);

        // Three bytes: no card.
        GameEvents::RaiseFrame103(Bytes({0, 0, 0x08}));
        EXPECT_EQ(table->pendingActionFlags, 0x08);
        EXPECT_EQ(table->pendingActionCard, 0);
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
