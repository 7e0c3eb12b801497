// The claim prompts: the option entries of a card's flags with their card stacks, the pass by game
// kind, the short and long claims (the wild slots of game kind 301), the confirm prompt's two
// modes and its decline, each answer's table request, and a value that does not fit a byte.
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Table/CardFace.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

#include <tuple>

namespace table_widgets_test
{
namespace
{
namespace C = ContentNames;
using Sent = std::tuple<int, int, std::vector<int>>; // main, sub, payload

// Each test builds a panel or a single entry, clicks it and then compares three results: the
// frames drained from the send queue, the (kind, card) pairs collected in requests, and whether
// the popup object is still alive.
class Claims : public TableWidgetWorld
{
protected:
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        NetSendQueue::Clear();
        // The slots, the wild card delegate and the panel instance are statics that outlive a
        // fixture, so values left by an earlier test would change the claims made here.
        WildClaimSlots::Reset();
        WildClaimSlots::WildCardsInHand = nullptr;
        ClaimOptionsPanel::Instance = nullptr;
        NetManager::Instance = AddScript<NetManager>(MakeObject("Net"), false);
        // The option prefab must exist before a panel adds entries. It carries the button script
        // and the plate, with the word label as a child of the plate, because the tests read all
        // three back from the built entries.
        GO option = Prefab(C::kClaimOptionPrefab, "Option");
        AddScript<ClaimOptionButton>(option);
        AddScript<UILabel>(MakeChild(C::kActionWordChild, SpriteChild(C::kClaimOptionLabel, option)));
        GameEvents::AddTableRequest(rt::MakeDelegate<void(int32_t, int32_t)>(
            [this](int32_t kind, int32_t card) { requests.emplace_back(kind, card); }));
    }
    // Clears the statics before the base class takes the world down, so that none of them goes on
    // referring to an object of this test.
    void TearDown() override
    {
        NetSendQueue::Clear();
        NetManager::Instance = nullptr;
        ClaimOptionsPanel::Instance = nullptr;
        WildClaimSlots::Reset();
        WildClaimSlots::WildCardsInHand = nullptr;
        TableWidgetWorld::TearDown();
    }
    rt::Ref<ClaimOptionsPanel> Popup()
    {
        rt::Ref<ClaimOptionsPanel> panel = OptionsPopupOn(MakeChild("ClaimPopup", m_Root), "Options");
        Frame();
        return panel;
    }
    static std::vector<Sent> Drain() { return DrainSentFrames(); }
    struct Face
    {
        int32_t code, depth;
        float y;
    };
    // Collects the card faces among an entry's direct children, in child order. On the way it
    // checks what has to hold for each face: the second face is off and the scale is 0.6. Children
    // without a CardView, such as the label plate, are skipped, so the size of the result is the
    // number of cards shown.
    static std::vector<Face> Faces(const GO& entry)
    {
        std::vector<Face> faces;
        rt::Ref<OlvexEngine::Transform> t = entry->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (rt::Ref<CardView> view = t->GetChild(i)->get_gameObject()->GetComponent<CardView>())
            {
                EXPECT_FALSE(view->secondFaceObject->get_activeSelf());
                EXPECT_NEAR(view->get_transform()->get_localScale().x, 0.6f, 1e-6f);
                faces.push_back({view->GetCode(), view->GetDepth(), view->get_transform()->get_localPosition().y});
            }
        return faces;
    }
    static rt::Ref<ClaimOptionsPanel::Counts> Counts(std::initializer_list<std::pair<int32_t, int32_t>> items)
    {
        rt::Ref<ClaimOptionsPanel::Counts> counts = rt::New<ClaimOptionsPanel::Counts>();
        for (const auto& [index, n] : items)
            counts->Add(index, n);
        return counts;
    }
    // A popup with one entry of that option kind and request kind for the card.
    rt::Ref<ClaimOptionButton> Entry(int32_t optionKind, int32_t card, int32_t requestKind, int32_t count)
    {
        rt::Ref<ClaimOptionsPanel> panel = Popup();
        panel->AddOption(optionKind, card, 2, 0);
        rt::Ref<ClaimOptionButton> entry =
            panel->optionsRoot->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ClaimOptionButton>();
        // Both fields are overwritten after AddOption has built the entry, which lets a case
        // choose any request kind, even one that sends nothing, such as 7.
        entry->requestKind = requestKind;
        entry->count = count;
        Frame();
        return entry;
    }

    std::vector<std::pair<int32_t, int32_t>> requests;
};

TEST_F(Claims, FlagsListTheirOptionsInOrderWithGrowingStacks)
{
    rt::Ref<ClaimOptionsPanel> panel = Popup();
    EXPECT_EQ(ClaimOptionsPanel::get_Instance().get(), panel.get());
    // 0x27 is 1 + 2 + 4 + 32, one entry for each bit. With 0x08 and 0x10 added the argument is
    // 0x3F, so the two ignored bits lie between the ones that count and must leave no gap in the
    // list.
    panel->ShowOptions(0x27 | 0x08 | 0x10, 0x05, Counts({}));
    rt::Ref<OlvexEngine::Transform> root = panel->optionsRoot->get_transform();
    // An ASSERT, because the loop below reads children 0 to 3 without checking again.
    ASSERT_EQ(root->get_childCount(), 4) << "bits 0x08 and 0x10 add nothing";
    // The plate's sprite name follows the option kind for 1, 2 and 4, but kind 32 uses
    // "action_288", so the name cannot be built from the kind alone.
    const struct
    {
        int32_t kind;
        size_t faces;
        const char* label;
        const char* word;
    } expected[] = {{1, 2, "action_1", "Meld 3"}, {2, 3, "action_2", "Meld 4"}, {4, 4, "action_4", "Meld 5"},
                    {32, 5, "action_288", "Five"}};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        GO entry = root->GetChild(i)->get_gameObject();
        rt::Ref<ClaimOptionButton> button = entry->GetComponent<ClaimOptionButton>();
        EXPECT_EQ(button->optionKind, expected[i].kind);
        EXPECT_EQ(button->cardCode, 0x05);
        EXPECT_EQ(button->requestKind, 1);
        EXPECT_EQ(Faces(entry).size(), expected[i].faces);
        rt::Ref<UIAtlasSprite> label = SpriteOf(Child(entry, C::kClaimOptionLabel));
        EXPECT_EQ(U(label->GetSpriteName()), expected[i].label);
        // The plate's depth grows with the stack: 2 cards give 8, 5 cards give 11.
        EXPECT_EQ(label->GetDepth(), int32_t(expected[i].faces) + 6);
        // The plate is wordless; its words are a label over it.
        rt::Ref<UILabel> word = Child(Child(entry, C::kClaimOptionLabel), C::kActionWordChild)->GetComponent<UILabel>();
        EXPECT_EQ(U(word->GetText()), expected[i].word);
        EXPECT_GT(word->GetDepth(), label->GetDepth());
    }
    // The header sprites are numbered one below the card's low digit: code 0x05 shows "card_4".
    for (const char* name : C::kClaimHeaderSprites)
    {
        EXPECT_EQ(U(SpriteOf(Child(panel->headerObject, name))->GetSpriteName()), "card_4");
        EXPECT_EQ(SpriteOf(Child(panel->headerObject, name))->GetAtlas().get(), atlases[0].get());
    }
}

// Option 0x02 is a stack of three. Child n has depth 8 - n and y -74 + 25n, and a held card's face
// is the plain code plus 0x10, so 0x05 becomes 0x15. Marked faces come first and therefore get the
// greatest depths; plain faces fill up to three. With 4 held there is nothing left to fill, and
// the fourth marked face lands at depth 5 and y 1.
TEST_F(Claims, HeldCardsAreTheMarkedFacesOnTopOfTheStack)
{
    const struct
    {
        const char* what;
        int32_t card;
        int32_t held;
        std::vector<Face> faces;
    } cases[] = {
        {"held 1 of 3", 0x05, 1, {{0x15, 8, -74}, {0x05, 7, -49}, {0x05, 6, -24}}},
        {"a marked card: plain faces unmarked", 0x15, 1, {{0x15, 8, -74}, {0x05, 7, -49}, {0x05, 6, -24}}},
        {"held above total: only marked faces", 0x05, 4, {{0x15, 8, -74}, {0x15, 7, -49}, {0x15, 6, -24}, {0x15, 5, 1}}},
        {"a negative count holds none", 0x05, -2, {{0x05, 8, -74}, {0x05, 7, -49}, {0x05, 6, -24}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<ClaimOptionsPanel> panel = Popup();
        // The {0, 3} entry counts cards of another value. It has to stay without effect, or more
        // faces would be marked than the case expects.
        panel->ShowOptions(0x02, c.card, Counts({{CardFace::ValueIndex(c.card), c.held}, {0, 3}}));
        GO entry = panel->optionsRoot->get_transform()->GetChild(0)->get_gameObject();
        const std::vector<Face> faces = Faces(entry);
        ASSERT_EQ(faces.size(), c.faces.size());
        for (size_t i = 0; i < faces.size(); ++i)
        {
            EXPECT_EQ(faces[i].code, c.faces[i].code) << i;
            EXPECT_EQ(faces[i].depth, c.faces[i].depth) << i;
            EXPECT_EQ(faces[i].y, c.faces[i].y) << i;
        }
        // 9 is 3 + 6: the plate's depth follows the option's three cards even where four held
        // cards lay four faces, and it stays one above the top face at depth 8.
        EXPECT_EQ(SpriteOf(Child(entry, C::kClaimOptionLabel))->GetDepth(), 9);
        // Each case builds its own popup under the same root, so this one is removed at once.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
    }
}

// Kind 301 answers with five bytes, where 255 fills the place of the wild value; the other
// answering kinds send two zero bytes. Kind 5 has no answer at all.
TEST_F(Claims, APassAnswersByGameKindAndClosesThePopup)
{
    const struct
    {
        int32_t kind;
        std::vector<Sent> sent;
    } cases[] = {
        {333, {{400, 3, {0, 0}}}},
        {10, {{400, 3, {0, 0}}}},
        {3001, {{400, 3, {0, 0}}}},
        {301, {{400, 3, {0, 0, 255, 0, 0}}}},
        {5, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        requests.clear();
        GameGlobals::GameKind = c.kind;
        rt::Ref<ClaimOptionsPanel> panel = Popup();
        // The object is taken before the click, because the panel may be gone by the time Alive is
        // asked.
        GO popup = panel->get_gameObject();
        Click(panel->passButton);
        Frame();
        EXPECT_EQ(Drain(), c.sent);
        // A kind that sends no frame must also raise no request and leave the popup open, so one
        // flag decides both expectations.
        const bool answered = !c.sent.empty();
        using Requests = std::vector<std::pair<int32_t, int32_t>>;
        const Requests expected = answered ? Requests{{0, 0}} : Requests{};
        EXPECT_EQ(requests, expected);
        EXPECT_EQ(screens_test::Alive(popup), !answered);
    }
}

// Request kind 1 goes out as sub 3 and kind 2 as sub 2, both with the option kind and the card as
// payload. Unlike a pass without an answer, a claim that sends nothing still closes the popup.
TEST_F(Claims, AShortClaimGoesBySubCommandOfItsRequestKind)
{
    const struct
    {
        int32_t requestKind;
        std::vector<Sent> sent;
    } cases[] = {
        {1, {{400, 3, {4, 0x23}}}},
        {2, {{400, 2, {4, 0x23}}}},
        {7, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requestKind);
        requests.clear();
        rt::Ref<ClaimOptionButton> entry = Entry(4, 0x23, c.requestKind, 0);
        // Two parents up from the entry, past the options root, is the popup's object.
        GO popup = entry->get_transform()->get_parent()->get_parent()->get_gameObject();
        Click(entry->get_gameObject());
        Frame();
        EXPECT_EQ(Drain(), c.sent);
        EXPECT_EQ(requests.size(), c.sent.size());
        EXPECT_FALSE(screens_test::Alive(popup)) << "closed in every case";
    }
}

TEST_F(Claims, ALongClaimCarriesTheWildValueAndPairFlagOfTheSlots)
{
    // The payload is kind, card, wild value, count and pair flag. A card's value is one below its
    // low digit, so 0x07 gives 6; 255 means no wild value, and in a slot it means empty. Of the
    // values tried with wild cards in hand, 2, 4 and 6 qualify and 7 does not. The pair flag
    // follows the slots and the hand, not the value: card 0x08 sends 255 and still has flag 1. Sub
    // 2 sends 0 in place of the count.
    const struct
    {
        const char* what;
        int32_t requestKind, kind, card, count;
        int32_t wildInHand;
        int32_t slots[2];
        int32_t filled;
        Sent sent;
        int32_t slotsAfter[2];
        int32_t filledAfter;
    } cases[] = {
        {"two equal slots, two wild cards, kind 32: the pair", 1, 32, 0x07, 3, 2, {4, 4}, 2,
         {400, 3, {32, 0x07, 6, 3, 1}}, {6, 6}, 2},
        {"a pair that does not qualify keeps the slots", 1, 32, 0x08, 3, 2, {4, 4}, 2,
         {400, 3, {32, 0x08, 255, 3, 1}}, {4, 4}, 2},
        {"a free slot takes a qualifying value", 1, 16, 0x03, 1, 1, {255, 255}, 0,
         {400, 3, {16, 0x03, 2, 1, 0}}, {2, 255}, 1},
        {"no wild card in hand", 1, 16, 0x03, 1, 0, {255, 255}, 0, {400, 3, {16, 0x03, 255, 1, 0}}, {255, 255}, 0},
        {"a plain kind never uses a slot", 1, 1, 0x03, 2, 1, {255, 255}, 0, {400, 3, {1, 0x03, 255, 2, 0}}, {255, 255}, 0},
        {"three wild cards cannot reach past two slots", 1, 16, 0x03, 2, 3, {2, 2}, 2,
         {400, 3, {16, 0x03, 255, 2, 0}}, {2, 2}, 2},
        {"sub 2 fills from the free slot up to the count", 2, 32, 0x05, 2, 1, {255, 255}, 0,
         {400, 2, {32, 0x05, 4, 0, 0}}, {4, 4}, 2},
        {"sub 2 pair", 2, 32, 0x05, 2, 2, {6, 6}, 2, {400, 2, {32, 0x05, 4, 0, 1}}, {4, 4}, 2},
    };
    // This game kind selects the five-byte claim.
    GameGlobals::GameKind = 301;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        requests.clear();
        // A claim writes to the slots, so each case sets both slots and the filled count itself
        // instead of starting from what the case before left.
        WildClaimSlots::Slots[0] = c.slots[0];
        WildClaimSlots::Slots[1] = c.slots[1];
        WildClaimSlots::Filled = c.filled;
        // Copied into the lambda by value, since the static delegate lives on after this pass of
        // the loop.
        const int32_t inHand = c.wildInHand;
        WildClaimSlots::WildCardsInHand = rt::MakeDelegate<int32_t()>([inHand] { return inHand; });
        rt::Ref<ClaimOptionButton> entry = Entry(c.kind, c.card, c.requestKind, c.count);
        entry->OnClick();
        EXPECT_EQ(Drain(), std::vector<Sent>{c.sent});
        EXPECT_EQ(WildClaimSlots::Slots[0], c.slotsAfter[0]);
        EXPECT_EQ(WildClaimSlots::Slots[1], c.slotsAfter[1]);
        EXPECT_EQ(WildClaimSlots::Filled, c.filledAfter);
        // The request names only kind and card, whatever happened to the slots.
        EXPECT_EQ(requests, (std::vector<std::pair<int32_t, int32_t>>{{c.kind, c.card}}));
    }
}

TEST_F(Claims, AValueOutsideAByteStopsTheClaimBeforeItIsSent)
{
    // 300 is above 255, the largest value a byte holds. The conversion has to fail before the
    // frame is queued and before the request is raised, so both lists stay empty.
    rt::Ref<ClaimOptionButton> entry = Entry(300, 0x23, 1, 0);
    EXPECT_EQ(RaisedBy([&] { entry->OnClick(); }).type, "System.OverflowException");
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(requests.empty());
}

// The mode decides only the frame: the start mode sends sub 3, 101 sends sub 2, and 7 sends
// nothing yet still raises the request (128, 0). Declining sends no frame, raises (0, 0) and is
// the one path that raises the TableUi0 event.
TEST_F(Claims, TheConfirmPromptConfirmsByModeOrDeclines)
{
    int ui0 = 0;
    GameEvents::AddTableUi0(rt::MakeDelegate<void()>([&] { ++ui0; }));
    const struct
    {
        const char* what;
        int32_t mode; // 0: left at its start value
        bool decline;
        std::vector<Sent> sent;
        std::pair<int32_t, int32_t> request;
    } cases[] = {
        {"left at its start mode", 0, false, {{400, 3, {128, 0}}}, {128, 0}},
        {"mode 101", 101, false, {{400, 2, {128, 0}}}, {128, 0}},
        {"another mode sends nothing but closes", 7, false, {}, {128, 0}},
        {"decline", 101, true, {}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        requests.clear();
        ui0 = 0;
        GO go = MakeChild("Confirm", m_Root);
        rt::Ref<ClaimConfirmPrompt> prompt = AddScript<ClaimConfirmPrompt>(go);
        prompt->confirmButton = MakeChild("Yes", go);
        prompt->declineButton = MakeChild("No", go);
        // Mode 0 is not written, so the first case runs with the value the prompt itself starts
        // with.
        if (c.mode != 0)
            prompt->requestMode = c.mode;
        Frame();
        Click(c.decline ? prompt->declineButton : prompt->confirmButton);
        Frame();
        EXPECT_EQ(Drain(), c.sent);
        EXPECT_EQ(requests, (std::vector<std::pair<int32_t, int32_t>>{c.request}));
        EXPECT_EQ(ui0, c.decline ? 1 : 0);
        EXPECT_FALSE(screens_test::Alive(go));
    }
}
} // namespace
} // namespace table_widgets_test
