// The practice hand: the card order (rank, suit, jokers last), what a card code shows, the deal
// (51 distinct values, the last three left), the layout on a 1137 x 640 UI and a card's raise and
// return.
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Table/HandDealer.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"

#include <set>

namespace screens_test
{
namespace
{
using OlvexEngine::Vector3;

// Cards are built by hand and mostly started by direct calls, so their values can be checked
// without running frames; only the full deal goes through the dealer and the frame loop.
class Dealing : public ScreensWorld
{
protected:
    void SetUp() override
    {
        ScreensWorld::SetUp();
        // The list is static. A root left in it would give the dealer a UI size even in the test
        // that needs it to have none.
        UIRootScaler::rootList = nullptr; // roots of earlier tests are gone
    }
    // A card object as the prefab builds it: a background sprite, face and number children.
    GO MakeCard(const GO& parent, int32_t deckValue, bool start = true)
    {
        GO go = MakeChild("Card", parent);
        AddScript<UIAtlasSprite>(go)->SetDepth(1);
        AddScript<UIAtlasSprite>(MakeChild(ContentNames::kDealtCardFace, go))->SetDepth(2);
        AddScript<UIAtlasSprite>(MakeChild(ContentNames::kDealtCardNumber, go))->SetDepth(3);
        // Added without being started, because Start works out suit, rank and sprites from the
        // code, which is set on the next line.
        rt::Ref<HandCard> card = AddScript<HandCard>(go, false);
        // Before Start this field holds the deck value, 0 to 53; Start turns it into the card
        // code, one higher, 1 to 54. Deck value 6 becomes code 7, for example.
        card->code = deckValue;
        if (start)
            card->Start();
        return go;
    }
    // A sprite without a name gives "", which is what the tests expect for a number that is not
    // shown.
    static std::string SpriteOf(const GO& card, const char* child)
    {
        rt::Ref<rt::String> name = Child(card, child)->GetComponent<UIAtlasSprite>()->GetSpriteName();
        return name ? rt::StringToUtf8(name.get()) : "";
    }
};

TEST_F(Dealing, CardOrderIsRankThenSuitWithJokersLast)
{
    struct Case
    {
        int32_t a, b; // card codes
        int sign;
    } cases[] = {
        {5, 18, -1},  // rank 5 of suits 0 and 1: by suit
        {18, 5, 1},
        {44, 44, 0},  // the same card
        {2, 14, 1},   // rank 2 after rank 1
        {13, 53, -1}, // a plain card before a joker
        {53, 52, 1},
        {53, 54, -1}, // the small joker first
        {54, 53, 1},
    };
    rt::Ref<CardComparer> order = rt::New<CardComparer>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        // The cases are written as card codes, while MakeCard takes deck values, hence the minus
        // one. Code 18 is deck value 17, which is suit 17 / 13 = 1 and rank 17 % 13 + 1 = 5.
        const int32_t result = order->Compare(rt::Ref<rt::Object>(MakeCard(m_Root, c.a - 1).get()),
                                              rt::Ref<rt::Object>(MakeCard(m_Root, c.b - 1).get()));
        // Only the sign of the result counts in a comparison, so its size is not checked.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
    std::string raised;
    try
    {
        // An object that is not a card is refused with a cast exception and is not sorted
        // anywhere.
        order->Compare(rt::Ref<rt::Object>(S("not a card").get()), rt::Ref<rt::Object>(MakeCard(m_Root, 0).get()));
    }
    catch (rt::ManagedThrow& thrown)
    {
        raised = thrown.get()->klass_->FullName();
    }
    EXPECT_EQ(raised, "System.InvalidCastException");
}

TEST_F(Dealing, CodeGivesSuitRankAndSprites)
{
    // For a plain card the suit is the deck value / 13 and the rank is the remainder + 1: 35 gives
    // suit 2, remainder 9 and so rank 10. The jokers, 52 and 53, get suits 4 and 5 of their own
    // and use their code as rank, which puts them after every plain card.
    struct Case
    {
        int32_t deckValue;
        int32_t suit, rank;
        const char* face;
        const char* number;
        bool jokerSize;
    } cases[] = {
        {0, 0, 1, "deal_suit_0", "deal_rank_r_01", false},
        {6, 0, 7, "deal_suit_0", "deal_rank_r_07", false},
        {24, 1, 12, "deal_suit_1", "deal_rank_b_12", false},
        {35, 2, 10, "deal_suit_2", "deal_rank_r_10", false},
        {51, 3, 13, "deal_suit_3", "deal_rank_b_13", false},
        {52, 4, 53, "deal_joker_0", "", true},
        {53, 5, 54, "deal_joker_1", "", true},
        // Outside the deck: no suit, nothing shown.
        {54, HandCard::kNoSuit, 0, "kept", "", false},
        {-1, HandCard::kNoSuit, 0, "kept", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deckValue);
        GO go = MakeCard(m_Root, c.deckValue, false);
        // The face gets a name beforehand, so that a card outside the deck can be seen to leave
        // the sprite untouched, which an empty name would not show.
        Child(go, ContentNames::kDealtCardFace)->GetComponent<UIAtlasSprite>()->SetSpriteName(S("kept"));
        rt::Ref<HandCard> card = go->GetComponent<HandCard>();
        card->Start();
        EXPECT_EQ(card->code, c.deckValue + 1);
        EXPECT_EQ(card->suit, c.suit);
        EXPECT_EQ(card->rank, c.rank);
        EXPECT_EQ(SpriteOf(go, ContentNames::kDealtCardFace), c.face);
        EXPECT_EQ(SpriteOf(go, ContentNames::kDealtCardNumber), c.number);
        rt::Ref<UIAtlasSprite> face = Child(go, ContentNames::kDealtCardFace)->GetComponent<UIAtlasSprite>();
        // Only jokers are resized to the joker's width and height; for other cards the two must
        // not both match.
        EXPECT_EQ(face->GetWidth() == HandCard::kJokerWidth && face->GetHeight() == HandCard::kJokerHeight,
                  c.jokerSize);
    }
}

TEST_F(Dealing, DealsSortedHandLaidOutFromTheUiSize)
{
    toolkit_test::Screen() = {1137, 640};
    rt::Ref<UIRootScaler> scaler = AddScript<UIRootScaler>(m_Root);
    // The screen height of 640 lies between the limits 320 and 1536, so no scaling applies and the
    // UI size equals the screen's.
    scaler->scaleMode = UIRootScaler::FollowScreen;
    scaler->minHeight = 320;
    scaler->maxHeight = 1536;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(UiMetrics::GetUiSize(width, height));
    EXPECT_EQ(width, 1137);
    EXPECT_EQ(height, 640);

    GO parent = MakeChild(ContentNames::kDealtCardsParent, m_Root);
    GO prefab = MakeCard(m_Holder, 0, false);
    prefab->GetComponent<HandCard>()->set_enabled(true); // under the inactive holder: only copies start
    GO dealerObject = MakeChild("Dealer", m_Root);
    // The dealer is held back until it has its card prefab, since it deals as soon as it starts.
    rt::Ref<HandDealer> dealer = AddScript<HandDealer>(dealerObject, false);
    dealer->cardPrefab = prefab;
    dealer->set_enabled(true);
    Frame(); // the dealer starts
    Frame(); // its cards start

    ASSERT_TRUE(dealer->deck);
    std::set<int32_t> deck, dealt;
    // 54 different values with 0 as the lowest and 53 as the highest mean that the deck holds each
    // card exactly once.
    for (int32_t i = 0; i < 54; ++i)
        deck.insert((*dealer->deck)[i]);
    EXPECT_EQ(deck.size(), 54u);
    EXPECT_EQ(*deck.begin(), 0);
    EXPECT_EQ(*deck.rbegin(), 53);
    // Three hands of 17 make 51. If a card were dealt twice, the set would be smaller.
    for (const auto& hand : {dealer->hand1, dealer->hand2, dealer->hand3})
        for (int32_t i = 0; i < 17; ++i)
            dealt.insert((*hand)[i]);
    EXPECT_EQ(dealt.size(), 51u);
    for (int32_t i = 51; i < 54; ++i)
        EXPECT_EQ(dealt.count((*dealer->deck)[i]), 0u) << "deck[" << i << "] was dealt";
    // The cards go round one at a time: the second hand takes deck positions 1, 4, 7 and so on up
    // to 3 * 16 + 1 = 49.
    for (int32_t i = 0; i < 17; ++i)
        EXPECT_EQ((*dealer->hand2)[i], (*dealer->deck)[3 * i + 1]);

    std::set<int32_t> hand1, shownCodes;
    // The hands hold deck values but the started cards hold codes, so one is added before the two
    // are compared.
    for (int32_t i = 0; i < 17; ++i)
        hand1.insert((*dealer->hand1)[i] + 1);
    rt::Ref<CardComparer> order = rt::New<CardComparer>();
    for (int32_t j = 0; j < 17; ++j)
    {
        SCOPED_TRACE(j);
        GO card = (*dealer->shownCards)[j];
        EXPECT_EQ(card->get_transform()->get_parent()->get_gameObject().get(), parent.get());
        shownCodes.insert(card->GetComponent<HandCard>()->code);
        const Vector3 at = card->get_transform()->get_localPosition();
        // Cards stand 35 apart from left to right: the first at -505, the last at -505 + 35 * 16 =
        // 55.
        EXPECT_EQ(at.x, -505.0f + 35.0f * float(j));
        EXPECT_EQ(at.y, -241.0f);
        EXPECT_EQ(at.z, 0.0f);
        // Depths rise with the position in the hand, and within a card the background is lowest,
        // then the face, then the number: card 4 uses 4, 6 and 7.
        EXPECT_EQ(card->GetComponent<UIAtlasSprite>()->GetDepth(), j);
        EXPECT_EQ(Child(card, ContentNames::kDealtCardFace)->GetComponent<UIAtlasSprite>()->GetDepth(), j + 2);
        EXPECT_EQ(Child(card, ContentNames::kDealtCardNumber)->GetComponent<UIAtlasSprite>()->GetDepth(), j + 3);
        // Each card must come strictly before its right neighbour, which proves the order and
        // rules out two equal cards.
        if (j > 0)
            EXPECT_LT(order->Compare(rt::Ref<rt::Object>((*dealer->shownCards)[j - 1].get()),
                                     rt::Ref<rt::Object>(card.get())),
                      0);
    }
    EXPECT_EQ(shownCodes, hand1);
}

TEST_F(Dealing, ClickRaisesThenRestoresTheSavedPosition)
{
    GO go = MakeCard(m_Root, 9);
    rt::Ref<HandCard> card = go->GetComponent<HandCard>();
    // The depth of 4.5 is there to show that the way back restores the whole saved position and
    // not only the height.
    card->savedPosition = Vector3(-470.0f, -241.0f, 4.5f);
    go->get_transform()->set_localPosition(card->savedPosition);
    Click(go);
    Vector3 at = go->get_transform()->get_localPosition();
    EXPECT_EQ(at.x, -470.0f);
    // Raising adds 35 to the saved height, -241 + 35 = -206, and sets z to 0.
    EXPECT_EQ(at.y, -206.0f);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_TRUE(card->raised);
    Click(go);
    at = go->get_transform()->get_localPosition();
    EXPECT_EQ(at.x, -470.0f);
    EXPECT_EQ(at.y, -241.0f);
    EXPECT_EQ(at.z, 4.5f);
    EXPECT_FALSE(card->raised);
}

TEST_F(Dealing, DealerWithoutUiRootRaises)
{
    GO prefab = MakeCard(m_Holder, 0, false);
    rt::Ref<HandDealer> dealer = AddScript<HandDealer>(MakeChild("Dealer", m_Root), false);
    // The prefab is supplied, so the missing UI root is the only thing that can stop the dealer.
    dealer->cardPrefab = prefab;
    std::string raised;
    try
    {
        // Start is called directly so that the exception arrives here and its type can be checked.
        dealer->Start();
    }
    catch (rt::ManagedThrow& thrown)
    {
        raised = thrown.get()->klass_->FullName();
    }
    EXPECT_EQ(raised, "System.NullReferenceException");
}
} // namespace
} // namespace screens_test
