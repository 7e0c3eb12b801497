#pragma once
// A practice hand from a full 54-card deck, apart from the table's protocol cards: deck values
// 0..53 are card codes 1..54 (codes 1-13 suit 0, 14-26 suit 1, 27-39 suit 2, 40-52 suit 3, rank =
// code - 13 x suit; 53 and 54 the two jokers, suits 4 and 5, rank = code; any other code suit 6
// with nothing derived).
// - `HandDealer` shuffles (54 random swaps), deals three hands of 17 (deck[3i], deck[3i+1],
//   deck[3i+2]; deck[51..53] stay undealt) and lays the first hand out under its parent in card
//   order, 35 UI units apart from (63 - W/2, 79 - H/2) of the UI size, each card one depth above
//   the last.
// - `HandCard` turns its code into suit, rank and its face and number sprites, and a click raises
//   it by 35 or puts it back at its saved position.
// - `CardComparer` orders plain cards by rank, then suit, and both jokers after every plain card,
//   53 before 54.
// - `UiMetrics::GetUiSize` is the screen in UI units of the scene's UI root.
// Failures: the dealer needs a UI root (none: NullReferenceException) and its card prefab;
// comparing anything but game objects with a hand card raises InvalidCastException.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class HandCard : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(HandCard, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kNoSuit = 6;
    static constexpr int32_t kRaise = 35;
    static constexpr int32_t kJokerWidth = 13;
    static constexpr int32_t kJokerHeight = 75;

    int32_t code;
    int32_t suit;
    int32_t rank;
    rt::Ref<rt::String> colourText;
    bool raised;
    OlvexEngine::Vector3 savedPosition;

    // Suit and rank of a card code (suit kNoSuit and rank 0 outside 1..54).
    static void Derive(int32_t cardCode, int32_t& suitOut, int32_t& rankOut);
    void Start();
    void OnClick(rt::Ref<OlvexEngine::GameObject>);
};

class CardComparer : public rt::Object
{
    OLX_CLASS(CardComparer, rt::Object)
public:
    // Negative when a comes first; both must be game objects carrying a hand card.
    int32_t Compare(rt::Ref<rt::Object> a, rt::Ref<rt::Object> b);
    // The same order over card codes, suits and ranks.
    static int32_t CompareCards(int32_t codeA, int32_t suitA, int32_t rankA, int32_t codeB, int32_t suitB,
                                int32_t rankB);
};

struct UiMetrics
{
    // Width and height of the screen in the UI units of the scene's UI root; false without a root.
    static bool GetUiSize(int32_t& width, int32_t& height);
};

class HandDealer : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(HandDealer, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kDeckSize = 54;
    static constexpr int32_t kHandSize = 17;
    static constexpr int32_t kStartX = 63;
    static constexpr int32_t kStartY = 79;
    static constexpr int32_t kSpacing = 35;

    rt::Ref<OlvexEngine::GameObject> cardPrefab;
    rt::Ref<rt::Array<int32_t>> deck;
    rt::Ref<rt::Array<int32_t>> hand1;
    rt::Ref<rt::Array<int32_t>> hand2;
    rt::Ref<rt::Array<int32_t>> hand3;
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> shownCards;

    void Start();
    void Shuffle();
    void Deal();
    void LayOut();
};
