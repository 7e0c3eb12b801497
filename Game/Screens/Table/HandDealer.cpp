/*
 * Shuffles a deck, deals three hands from it and lays the first one out as a sorted row of
 * clickable cards. HandDealer runs the three steps in order, each reading the arrays the one
 * before it filled. Deck values count from 0 while card codes count from 1: a HandCard adds the 1
 * in its own Start, and LayOut, which runs before the copies start, adds it separately for
 * sorting. HandCard::Derive and CardComparer::CompareCards are shared by both sides, so the order
 * on screen agrees with the faces drawn later.
 */
#include "Game/Screens/Table/HandDealer.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/System/Screen.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace
{
// Returns null when the card has no such child, which lets callers skip that part of the card.
rt::Ref<OlvexEngine::GameObject> DealtChild(const rt::Ref<OlvexEngine::GameObject>& card, const char* name)
{
    rt::Ref<OlvexEngine::Transform> found = card->get_transform()->Find(ScreenText(name));
    return found ? found->get_gameObject() : nullptr;
}

// Gives Compare a card it can read without checks: a null object or one without a HandCard
// component ends in a null-reference error.
rt::Ref<HandCard> DealtCard(rt::Object* object)
{
    rt::Ref<OlvexEngine::GameObject> go = rt::Cast<OlvexEngine::GameObject>(object);
    rt::Ref<HandCard> card = go ? go->GetComponent<HandCard>() : nullptr;
    if (!card)
        rt::ThrowNullReference();
    return card;
}
} // namespace

// ---- [Card] ----

OLX_REGISTER(HandCard, "", rt::kGameImageName)
{
    c.field("code", &HandCard::code, rt::Public);
    c.field("suit", &HandCard::suit, rt::Public);
    c.field("rank", &HandCard::rank, rt::Public);
    c.field("colourText", &HandCard::colourText, rt::Public);
    c.field("raised", &HandCard::raised, rt::Public);
    c.field("savedPosition", &HandCard::savedPosition, rt::Public);
    c.method("Start", &HandCard::Start);
}

// Splits a code counted from 1 into suit and rank. Codes 1 to 52 run in blocks of 13: 13 gives
// suit 0, rank 13, and 27 gives 26 / 13 = suit 2, rank 27 - 26 = 1. The jokers 53 and 54 get suits
// 4 and 5 and keep their code as rank; everything else gets kNoSuit and rank 0.
void HandCard::Derive(int32_t cardCode, int32_t& suitOut, int32_t& rankOut)
{
    if (cardCode >= 1 && cardCode <= 52)
    {
        suitOut = (cardCode - 1) / 13;
        rankOut = cardCode - 13 * suitOut;
    }
    else if (cardCode == 53 || cardCode == 54)
    {
        suitOut = cardCode - 49;
        rankOut = cardCode;
    }
    else
    {
        suitOut = kNoSuit;
        rankOut = 0;
    }
}

void HandCard::Start()
{
    // The code arrives as a deck value counted from 0, so deck value 0 becomes code 1. This must
    // happen exactly once per card and before Derive; a second run would show the next card.
    code += 1;
    Derive(code, suit, rank);
    // Suits 0 and 2 share one colour text, 1 and 3 the other. Jokers get none here.
    if (suit < 4)
        colourText = ScreenText(UIAssetNames::kDealColourTexts[suit % 2]);
    const bool joker = suit == 4 || suit == 5;
    rt::Ref<OlvexEngine::GameObject> self = get_gameObject();
    if (suit != kNoSuit)
        if (rt::Ref<OlvexEngine::GameObject> face = DealtChild(self, ContentNames::kDealtCardFace))
            if (rt::Ref<UIAtlasSprite> sprite = face->GetComponent<UIAtlasSprite>())
            {
                sprite->SetSpriteName(ScreenText(UIAssetNames::kDealSuitSprites[suit]));
                if (joker)
                    sprite->SetSize(kJokerWidth, kJokerHeight);
            }
    if (rt::Ref<OlvexEngine::GameObject> number = DealtChild(self, ContentNames::kDealtCardNumber))
        if (rt::Ref<UIAtlasSprite> sprite = number->GetComponent<UIAtlasSprite>())
        {
            // A joker may have no colour text, so null is turned into an empty string before the
            // name is put together.
            const std::string colour = colourText ? rt::StringToUtf8(colourText) : "";
            std::string name;
            // The infix changes at rank 10: rank 9 takes the low one and rank 10 the high one,
            // each followed by the plain number. Jokers build no rank name.
            if (suit < 4 && rank >= 1 && rank <= 13)
                name = UIAssetNames::kDealRankPrefix + colour +
                       (rank < 10 ? UIAssetNames::kDealRankLowInfix : UIAssetNames::kDealRankHighInfix) +
                       std::to_string(rank);
            if (joker)
                sprite->SetSize(kJokerWidth, kJokerHeight);
            sprite->SetSpriteName(ScreenText(name));
        }
    UIInputHook::GetOrAdd(self)->clickHandler = rt::Bind(this, &HandCard::OnClick);
}

// Toggles the card between its resting place and kRaise above it. Both positions are computed from
// savedPosition rather than from the current one, so repeated clicks cannot make the card drift.
void HandCard::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<OlvexEngine::Transform> moved = get_transform();
    if (!raised)
        moved->set_localPosition(OlvexEngine::Vector3(savedPosition.x, savedPosition.y + float(kRaise), 0.0f));
    else
        moved->set_localPosition(savedPosition);
    raised = !raised;
}

// ---- [Order] ----

OLX_REGISTER(CardComparer, "", rt::kGameImageName)
{
    c.method("Compare", &CardComparer::Compare);
}

// Orders by rank first and by suit among equal ranks, so code 14 (suit 1, rank 1) comes before
// code 13 (suit 0, rank 13), and code 1 before code 14. Once a joker is involved the codes
// themselves decide, which puts 53 and 54 after every card up to 52.
int32_t CardComparer::CompareCards(int32_t codeA, int32_t suitA, int32_t rankA, int32_t codeB, int32_t suitB,
                                   int32_t rankB)
{
    if (codeA < 53 && codeB < 53)
        return rankA != rankB ? rankA - rankB : suitA - suitB;
    return codeA - codeB;
}

// Reads the suit and rank stored in the cards, which HandCard::Start fills in, so it suits cards
// that have already started.
int32_t CardComparer::Compare(rt::Ref<rt::Object> a, rt::Ref<rt::Object> b)
{
    rt::Ref<HandCard> p = DealtCard(a.get());
    rt::Ref<HandCard> q = DealtCard(b.get());
    return CompareCards(p->code, p->suit, p->rank, q->code, q->suit, q->rank);
}

// ---- [UI size] ----

bool UiMetrics::GetUiSize(int32_t& width, int32_t& height)
{
    // Without a live UIRootScaler the result is false and both outputs keep their old values.
    rt::Ref<UIRootScaler> root = OlvexEngine::Object::FindObjectOfType<UIRootScaler>();
    if (!Alive(root.get()))
        return false;
    const float screenHeight = float(OlvexEngine::Screen::get_height());
    const float screenWidth = float(OlvexEngine::Screen::get_width());
    // UI units per screen pixel. A 1280 x 720 screen with an active height of 1080 gives 1.5,
    // hence a UI size of 1920 x 1080; fractions are rounded up.
    const float scale = float(root->GetActiveHeight()) / screenHeight;
    height = int32_t(std::ceil(scale * screenHeight));
    width = int32_t(std::ceil(scale * screenWidth));
    return true;
}

// ---- [Dealer] ----

OLX_REGISTER(HandDealer, "", rt::kGameImageName)
{
    c.field("cardPrefab", &HandDealer::cardPrefab, rt::Public);
    c.method("Start", &HandDealer::Start);
}

void HandDealer::Start()
{
    Shuffle();
    Deal();
    LayOut();
}

void HandDealer::Shuffle()
{
    deck = rt::NewArray<int32_t>(kDeckSize);
    for (int32_t i = 0; i < kDeckSize; ++i)
        (*deck)[i] = i;
    // Swapping only moves entries, so each value stays in the deck exactly once however the random
    // picks fall. Picking the same index twice changes nothing.
    for (int32_t i = 0; i < kDeckSize; ++i)
    {
        const int32_t a = OlvexEngine::Random::Range(0, kDeckSize);
        const int32_t b = OlvexEngine::Random::Range(0, kDeckSize);
        std::swap((*deck)[a], (*deck)[b]);
    }
}

void HandDealer::Deal()
{
    // The cards go round the three hands in turn: i = 1 gives deck entries 3, 4 and 5 to hands 1,
    // 2 and 3. The deck must hold at least 3 * kHandSize entries.
    hand1 = rt::NewArray<int32_t>(kHandSize);
    hand2 = rt::NewArray<int32_t>(kHandSize);
    hand3 = rt::NewArray<int32_t>(kHandSize);
    for (int32_t i = 0; i < kHandSize; ++i)
    {
        (*hand1)[i] = (*deck)[3 * i];
        (*hand2)[i] = (*deck)[3 * i + 1];
        (*hand3)[i] = (*deck)[3 * i + 2];
    }
}

void HandDealer::LayOut()
{
    rt::Ref<OlvexEngine::GameObject> parent = OlvexEngine::GameObject::Find(ScreenText(ContentNames::kDealtCardsParent));
    if (!Alive(cardPrefab.get()))
        rt::ThrowNullReference();
    rt::Ref<HandCard> prefabCard = cardPrefab->GetComponent<HandCard>();
    if (!prefabCard)
        rt::ThrowNullReference();
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> made = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(kHandSize);
    for (int32_t i = 0; i < kHandSize; ++i)
    {
        // The code is set on the prefab before the copy is made, so that the copy starts out with
        // it. The prefab itself keeps the code of the last card. If the named parent was not
        // found, the copy is made with a null parent.
        prefabCard->code = (*hand1)[i];
        (*made)[i] = UITools::InstantiateUnder(Alive(parent.get()) ? parent : nullptr, cardPrefab);
    }

    // The copies have not started yet: order them by the suit and rank their codes will give.
    std::vector<int32_t> order(kHandSize);
    // Indices are sorted instead of the objects, so made, codes, suits and ranks all stay in deal
    // order and can be reached through order[j].
    std::iota(order.begin(), order.end(), 0);
    std::vector<int32_t> codes(kHandSize), suits(kHandSize), ranks(kHandSize);
    for (int32_t i = 0; i < kHandSize; ++i)
    {
        // Adds the same 1 that HandCard::Start will add; the two must change together or the
        // sorting and the faces disagree.
        codes[i] = (*hand1)[i] + 1;
        HandCard::Derive(codes[i], suits[i], ranks[i]);
    }
    // Hand values 12, 0 and 52 become codes 13, 1 and 53, and the resulting order is 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return CardComparer::CompareCards(codes[a], suits[a], ranks[a], codes[b], suits[b], ranks[b]) < 0;
    });
    shownCards = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(kHandSize);
    for (int32_t j = 0; j < kHandSize; ++j)
        (*shownCards)[j] = (*made)[order[j]];

    int32_t width = 0, height = 0;
    // By now the copies exist, so failing here leaves them in the scene without a position.
    if (!UiMetrics::GetUiSize(width, height))
        rt::ThrowNullReference();
    GameLog::Log(ScreenText("dealt hand ui size " + std::to_string(width) + " x " + std::to_string(height)));
    // Subtracting half the UI size measures the start point from the left and lower edge of a UI
    // centred on 0. The halves are integer divisions, so a width of 1921 counts as 960.
    float x = float(kStartX - width / 2);
    const float y = float(kStartY - height / 2);
    for (int32_t j = 0; j < kHandSize; ++j)
    {
        rt::Ref<OlvexEngine::GameObject> card = (*shownCards)[j];
        const OlvexEngine::Vector3 at(x, y, 0.0f);
        card->get_transform()->set_localPosition(at);
        rt::Ref<HandCard> shown = card->GetComponent<HandCard>();
        // OnClick moves the card relative to this position, so it has to match the one just set.
        shown->savedPosition = at;
        GameLog::Log(ScreenText("dealt card at " + std::to_string(int32_t(x)) + ", " + std::to_string(int32_t(y)) +
                                " suit " + std::to_string(suits[order[j]]) + " rank " +
                                std::to_string(ranks[order[j]])));
        // Depths rise along the row, so each card lies over its left neighbour.
        if (rt::Ref<UIWidgetBase> widget = card->GetComponent<UIWidgetBase>())
            widget->SetDepth(j);
        // The children add the card's index to their own depth, which keeps face and number in
        // their prefab order: a child at depth 2 on card 3 ends at 5.
        for (const char* childName : {ContentNames::kDealtCardFace, ContentNames::kDealtCardNumber})
            if (rt::Ref<OlvexEngine::GameObject> child = DealtChild(card, childName))
                if (rt::Ref<UIWidgetBase> widget = child->GetComponent<UIWidgetBase>())
                    widget->SetDepth(j + widget->GetDepth());
        x += float(kSpacing);
    }
}
