// The hand-choice panel and the claim popup with the hand: a group's badge and card column
// (flagged, wild stand-ins, plain), groups from maps and from table C's lists, the decline by game
// kind, an entry that answers and closes the panel, the claim popup's accept by kind and mode, and
// its decline.
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Table/ChoicePanels.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

#include <tuple>

namespace table_widgets_test
{
namespace
{
using Answer = std::tuple<int, int, std::vector<int>>; // main, sub, payload
using Raised = std::vector<std::pair<int32_t, int32_t>>;

// Opens the hand-choice panel and the claim popup, clicks their buttons and compares what comes
// out in three places: frames in the send queue, raised table events, and whether the panel is
// still alive. SetUp registers the group prefab the panel copies and the handlers that record
// events in the fixture. A test sets the global game kind before the click, because the kind
// decides the form of the answer or whether one is sent. A frame then runs before the panel is
// checked, so that a close can take effect.
class ChoicePanels : public TableWidgetWorld
{
protected:
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        // The queue and the wild slots are static, so they are emptied here as well as in
        // TearDown. A frame left over from elsewhere would otherwise turn up in the first
        // Answers().
        NetSendQueue::Clear();
        WildClaimSlots::Reset();
        NetManager::Instance = AddScript<NetManager>(MakeObject("Net"), false);
        // The panel's groups are copies of this prefab, so it has to carry the button script and
        // the badge child that the tests look up on them.
        GO group = Prefab(ContentNames::kChoiceGroupPrefab, "Group");
        AddScript<ClaimOptionButton>(group);
        SpriteChild(ContentNames::kChoiceBadge, group);
        // Requests and int pairs come from two separate events with the same signature. Separate
        // lists let a test tell which of them was raised.
        GameEvents::AddTableRequest(rt::MakeDelegate<void(int32_t, int32_t)>(
            [this](int32_t kind, int32_t card) { requests.emplace_back(kind, card); }));
        GameEvents::AddTableIntPair(rt::MakeDelegate<void(int32_t, int32_t)>(
            [this](int32_t a, int32_t b) { pairs.emplace_back(a, b); }));
        GameEvents::AddTableUi0(rt::MakeDelegate<void()>([this] { ++declines; }));
    }
    void TearDown() override
    {
        NetSendQueue::Clear();
        NetManager::Instance = nullptr;
        WildClaimSlots::Reset();
        TableWidgetWorld::TearDown();
    }
    // Container and button are set before the frame in which the panel starts. The panel comes
    // back without groups, and the test adds them.
    rt::Ref<CardGroupChoicePanel> Panel()
    {
        GO go = MakeChild("ChoicePanel", m_Root);
        rt::Ref<CardGroupChoicePanel> panel = AddScript<CardGroupChoicePanel>(go);
        panel->container = MakeChild("Groups", go);
        panel->declineButton = MakeChild("Decline", go);
        Frame();
        return panel;
    }
    rt::Ref<TableChoicePopup> Popup()
    {
        GO go = MakeChild("ClaimPopup", m_Root);
        rt::Ref<TableChoicePopup> popup = AddScript<TableChoicePopup>(go);
        popup->confirmButton = MakeChild("Yes", go);
        popup->declineButton = MakeChild("No", go);
        Frame();
        return popup;
    }
    // Reading takes the frames out of the queue, so a call returns what was sent since the last
    // one and the loops over cases need no clearing for it.
    static std::vector<Answer> Answers() { return DrainSentFrames(); }
    struct GroupCard
    {
        int32_t code, depth;
        float y;
        // y is compared exactly, which holds because the offsets are whole numbers that a float
        // stores without rounding.
        bool operator==(const GroupCard&) const = default;
    };
    // Reads the drawn cards in child order and skips children without a CardView, such as the
    // badge. On the way it checks what the cards of a group share: a hidden second face and a
    // scale of 0.8.
    static std::vector<GroupCard> CardsOfGroup(const GO& group)
    {
        std::vector<GroupCard> cards;
        rt::Ref<OlvexEngine::Transform> t = group->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (rt::Ref<CardView> view = t->GetChild(i)->get_gameObject()->GetComponent<CardView>())
            {
                EXPECT_FALSE(view->secondFaceObject->get_activeSelf());
                EXPECT_EQ(view->get_transform()->get_localScale(), OlvexEngine::Vector3(0.8f, 0.8f, 0.0f));
                cards.push_back({view->GetCode(), view->GetDepth(), view->get_transform()->get_localPosition().y});
            }
        return cards;
    }
    // Children keep the order in which the groups were added, so index 0 is the panel's first
    // group.
    static GO GroupAt(const rt::Ref<CardGroupChoicePanel>& panel, int32_t i)
    {
        return panel->container->get_transform()->GetChild(i)->get_gameObject();
    }

    // Google Test builds a new fixture for each test, so these start empty. A test that loops over
    // cases has to clear them itself.
    Raised requests, pairs;
    int declines = 0;
};

TEST_F(ChoicePanels, AGroupShowsItsBadgeAndItsCardsFlaggedThenReservedThenPlain)
{
    rt::Ref<CardGroupChoicePanel> panel = Panel();
    // A group of 5 with 1 flagged and 2 wild cards: one 0x15 (0x05 + 0x10), two 0x2D, then 5 - 1 -
    // 2 = 2 plain 0x05. y climbs by 30 from -125 to -5 while the depth falls from 10 to 6, so a
    // lower card lies over the one above it.
    panel->AddGroup(32, 0x05, 5, 1, 2, 2);
    GO group = GroupAt(panel, 0);
    EXPECT_EQ(CardsOfGroup(group), (std::vector<GroupCard>{{0x15, 10, -125}, {0x2D, 9, -95}, {0x2D, 8, -65}, {0x05, 7, -35},
                                                           {0x05, 6, -5}}));
    rt::Ref<UIAtlasSprite> badge = SpriteOf(Child(group, ContentNames::kChoiceBadge));
    EXPECT_EQ(U(badge->GetSpriteName()), ContentNames::kChoiceBadgeSprites[1]);
    // One above the front card: 10 + 1 = 11.
    EXPECT_EQ(badge->GetDepth(), 11);
    rt::Ref<ClaimOptionButton> entry = group->GetComponent<ClaimOptionButton>();
    EXPECT_EQ(std::tie(entry->optionKind, entry->cardCode, entry->requestKind, entry->count),
              std::make_tuple(32, 0x05, 2, 2));

    // A kind-16 group of four flagged cards shows no plain card; more marks than cards make all of them.
    panel->AddGroup(16, 0x03, 4, 4, 1, 0);
    // With four cards the depths run from 9 down to 6, so the last card has the same depth as in
    // the group of five.
    EXPECT_EQ(CardsOfGroup(GroupAt(panel, 1)),
              (std::vector<GroupCard>{{0x13, 9, -125}, {0x13, 8, -95}, {0x13, 7, -65}, {0x13, 6, -35}}));
    EXPECT_EQ(U(SpriteOf(Child(GroupAt(panel, 1), ContentNames::kChoiceBadge))->GetSpriteName()),
              ContentNames::kChoiceBadgeSprites[0]);
    // 3 flagged and 2 wild cards exceed the size of 4. The plain remainder, 4 - 5, counts as none,
    // and the marked cards are not cut back to 4.
    panel->AddGroup(16, 0x03, 4, 3, 1, 2);
    EXPECT_EQ(CardsOfGroup(GroupAt(panel, 2)).size(), 5u);
}

TEST_F(ChoicePanels, GroupsComeFromMapsOrFromTableCsListsFourGroupsFirst)
{
    // The map keys are card indices, not codes: 12 is 0x23, 1 is 0x02 and 4 is 0x05. The held map
    // gives the number of flagged cards: 2 for index 1, none for index 4, and none for index 12,
    // which it lacks.
    rt::Ref<CountMap> four = rt::New<CountMap>(), five = rt::New<CountMap>(), held = rt::New<CountMap>();
    four->Add(12, 1);
    four->Add(1, 1);
    five->Add(4, 1);
    held->Add(1, 2);
    held->Add(4, 0);
    rt::Ref<CardGroupChoicePanel> maps = Panel();
    maps->ShowFromMaps(four, five, held, 1);
    using Group = std::tuple<int32_t, int32_t, int32_t, size_t>; // kind, code, flagged cards, cards
    auto groups = [](const rt::Ref<CardGroupChoicePanel>& panel) {
        std::vector<Group> shown;
        for (int32_t i = 0; i < panel->container->get_transform()->get_childCount(); ++i)
        {
            GO group = GroupAt(panel, i);
            std::vector<GroupCard> cards = CardsOfGroup(group);
            // Flagged cards are counted from what is drawn, while kind and code come from the
            // button, so the picture and the answer behind it are both checked.
            const size_t flagged = size_t(std::count_if(cards.begin(), cards.end(),
                                                        [](const GroupCard& c) { return CardFace::IsFlagged(c.code); }));
            rt::Ref<ClaimOptionButton> entry = group->GetComponent<ClaimOptionButton>();
            shown.emplace_back(entry->optionKind, entry->cardCode, int32_t(flagged), cards.size());
        }
        return shown;
    };
    // The groups of one map keep the order of insertion, 12 before 1, and are not sorted by index.
    EXPECT_EQ(groups(maps), (std::vector<Group>{{16, 0x23, 0, 4}, {16, 0x02, 2, 4}, {32, 0x05, 0, 5}}));

    GameGlobals::GameKind = 301;
    rt::Ref<GroupCandidateList> fourC = rt::New<GroupCandidateList>(), fiveC = rt::New<GroupCandidateList>();
    // Index 2 is 0x03 and index 22 is 0x2D. Neither is in the held map, so no card of these groups
    // is flagged.
    fourC->Add(2, 2);
    fiveC->Add(2, 2, 2);
    fiveC->Add(22);
    rt::Ref<CardGroupChoicePanel> lists = Panel();
    lists->ShowFromLists(fourC, fiveC, held, 2);
    EXPECT_EQ(groups(lists), (std::vector<Group>{{16, 0x03, 0, 4}, {32, 0x03, 0, 5}, {32, 0x2D, 0, 5}}));
    EXPECT_EQ(GroupAt(lists, 1)->GetComponent<ClaimOptionButton>()->count, 2) << "two wild stand-ins";
}

// Kinds 10 and 3001 answer with two zero bytes, kind 301 with five of which the third is 0xFF.
// Kind 7 has no answer: nothing is sent, no event is raised and the panel stays open.
TEST_F(ChoicePanels, DecliningSendsTheEmptyOpeningAnswerByGameKind)
{
    const struct
    {
        int32_t kind;
        std::vector<Answer> sent;
    } cases[] = {{10, {{400, 2, {0, 0}}}}, {3001, {{400, 2, {0, 0}}}}, {301, {{400, 2, {0, 0, 0xFF, 0, 0}}}}, {7, {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        GameGlobals::GameKind = c.kind;
        // The event list gathers over the whole test, so a pair from the previous kind has to be
        // dropped here.
        pairs.clear();
        rt::Ref<CardGroupChoicePanel> panel = Panel();
        GO go = panel->get_gameObject();
        Click(panel->declineButton);
        Frame();
        EXPECT_EQ(Answers(), c.sent);
        const bool answered = !c.sent.empty();
        EXPECT_EQ(pairs, (answered ? Raised{{0, 0}} : Raised{}));
        EXPECT_EQ(screens_test::Alive(go), !answered);
    }
}

TEST_F(ChoicePanels, ChoosingAGroupAnswersWithItsKindAndClosesThePanel)
{
    GameGlobals::GameKind = 333;
    rt::Ref<CardGroupChoicePanel> panel = Panel();
    panel->AddGroup(16, 0x04, 4, 0, 2, 0);
    GO go = panel->get_gameObject();
    Frame();
    // The click goes to the group object itself, which carries the button script. For kind 333 the
    // answer is two bytes, the group's kind 16 and its code 0x04, and the table request repeats
    // both.
    Click(GroupAt(panel, 0));
    Frame();
    EXPECT_EQ(Answers(), (std::vector<Answer>{{400, 2, {16, 0x04}}}));
    EXPECT_EQ(requests, (Raised{{16, 0x04}}));
    EXPECT_FALSE(screens_test::Alive(go));
}

// Mode 101 answers on sub 2 and mode 102 on sub 3, and kind 301 stretches the payload to five
// bytes, with 0xFF third in mode 102. Sending and closing are separate: kind 3001 with mode 7
// sends nothing yet raises the request and closes, while kind 5 does none of these.
TEST_F(ChoicePanels, TheClaimPopupAcceptsByGameKindAndMode)
{
    const struct
    {
        int32_t kind, mode;
        std::vector<Answer> sent;
        bool closes;
    } cases[] = {
        {10, 102, {{400, 3, {0x80, 0}}}, true},
        {333, 101, {{400, 2, {0x80, 0}}}, true},
        {301, 101, {{400, 2, {0x80, 0, 0, 0, 0}}}, true},
        {301, 102, {{400, 3, {0x80, 0, 0xFF, 0, 0}}}, true},
        {3001, 7, {}, true},
        {5, 102, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.mode));
        GameGlobals::GameKind = c.kind;
        requests.clear();
        rt::Ref<TableChoicePopup> popup = Popup();
        GO go = popup->get_gameObject();
        // The mode a new popup starts with is read here, before the next line overwrites it with
        // the case's own.
        EXPECT_EQ(popup->requestMode, 102) << "made answering on sub 3";
        popup->requestMode = c.mode;
        Click(popup->confirmButton);
        Frame();
        EXPECT_EQ(Answers(), c.sent);
        // 128 is 0x80, the first payload byte of the accepting answers, so the table hears the
        // same choice that is sent.
        EXPECT_EQ(requests, (c.closes ? Raised{{128, 0}} : Raised{}));
        EXPECT_EQ(screens_test::Alive(go), !c.closes);
    }
    // Declining sends nothing, tells the table first, then raises (0, 0).
    GameGlobals::GameKind = 301;
    requests.clear();
    rt::Ref<TableChoicePopup> popup = Popup();
    GO go = popup->get_gameObject();
    Click(popup->declineButton);
    Frame();
    EXPECT_TRUE(Answers().empty());
    // The counter runs over the whole test, so 1 also shows that no accept above raised the
    // decline event.
    EXPECT_EQ(declines, 1);
    EXPECT_EQ(requests, (Raised{{0, 0}}));
    EXPECT_FALSE(screens_test::Alive(go));
}
} // namespace
} // namespace table_widgets_test
