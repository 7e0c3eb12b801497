#pragma once
// The two table popups that put a decision of the own hand to the player:
// - `CardGroupChoicePanel`: one column of cards per group the hand can declare (four-groups, then
//   five-groups), each a selectable entry (`ClaimOptionButton`) with its kind's badge; flagged
//   cards first, then table C's wild stand-ins (shown as 0x2D), then the plain ones. Its decline
//   sends the empty answer on main 400 sub 2 and raises OnTableIntPair(0, 0).
// - `TableChoicePopup`: the claim popup of tables A, C and D - the claimed hand drawn as small
//   cards (melds in columns 40 apart, the loose cards after them), the claimed card and two
//   numbers - with the confirm prompt's two buttons.
// Game kinds other than 10, 301, 333 and 3001 make their buttons do nothing.
// Failures: a missing prefab, child or component ends the call with an error; cards already made
// stay.
// Threads: main thread only.
#include "Game/Net/TableRecords.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Table/CardRules.h"
#include "Game/Table/HandGroups.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class CardGroupChoicePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(CardGroupChoicePanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static constexpr int32_t kReservedCard = 0x2D;
    static constexpr float kFirstCardY = -125.0f;
    static constexpr float kCardStep = 30.0f;
    static constexpr float kCardScale = 0.8f;

    rt::Ref<GameObject> declineButton;
    rt::Ref<GameObject> container;

    void Start();
    // Groups of the value indices of each map (kinds 16, then 32); `held` gives flagged counts.
    void ShowFromMaps(rt::Ref<CountMap> four, rt::Ref<CountMap> five, rt::Ref<CountMap> held, int32_t mode);
    // The same from table C's candidate lists, each entry's wild slots as reserved cards.
    void ShowFromLists(rt::Ref<GroupCandidateList> four, rt::Ref<GroupCandidateList> five, rt::Ref<CountMap> held,
                       int32_t mode);
    void AddGroup(int32_t kind, int32_t code, int32_t cardCount, int32_t flaggedCount, int32_t mode,
                  int32_t reservedCount);
    void OnDecline();
    void OnDeclineClick(rt::Ref<GameObject>) { OnDecline(); }
};

class TableChoicePopup : public ClaimConfirmPrompt
{
    OLX_CLASS(TableChoicePopup, ClaimConfirmPrompt)
public:
    using GameObject = OlvexEngine::GameObject;
    static constexpr float kColumnStep = 40.0f;
    static constexpr float kMeldCardStep = -20.0f;
    static constexpr float kLooseCardStep = -30.0f;
    // A meld's five entries before the rules write them: unwritten ones are drawn with these.
    static constexpr int32_t kMeldEntryStart[5] = {0, 0, 0, 0, 0};

    rt::Ref<GameObject> cardContainer;
    rt::Ref<GameObject> claimedCardObject;
    rt::Ref<GameObject> numberLabelA;
    rt::Ref<GameObject> numberLabelB;
    int32_t storedCard;

    void ctor() { ClaimConfirmPrompt::ctor(); }
    // Draws the claimed hand; `wilds` (table C's, may be null) and the loose cards are rewritten.
    void ShowClaimHand(rt::Ref<TableBlock29> hand, int32_t card, rt::Ref<CountMap> held, rt::Ref<ByteArray> wilds);
    void PlaceCard(int32_t code, float x, float y);
};
