#pragma once
// The shop's two pages that sell through the game server: props (kinds 1001 to 1005, paid with the
// score) and membership cards (1100 week, 1101 month, 1102 year, paid with the balance), built from
// the price list the server pushed after login (the own user's PropList). A purchase is one 130/2
// request with the kind and a count; the server's one answer byte lands in the own user's
// PropState, which every open purchase screen polls each frame: the first to see 0 or 1 takes it
// (back to 255, "none pending"), so one answer gives one message. A success asks for fresh balances
// (110/140) and a fresh prop box (130/3); a card also moves the own membership end date on (display
// only: the server's date wins at the next login), sets the member flag and asks the lobby for its
// member badge.
//
// `PropListPanel` makes a `PropItem` row for entries 0 to count - 4 (of the eight at most), filled
// only for flag 1; `CardListPanel` makes three `CardItem` rows for entries 5, 6 and 7, filled only
// for flag 0. A prop row opens `PropBuyPanel`, whose count is 1 or more (checked against the score
// whole, sent in a one-byte field as its low byte). Too little score or balance asks in a confirm box whose OK turns the shop to its first tab.
// The membership end date is the own user's three logon words (year, month, day).
// Threads: main thread only.

#include "Game/Screens/Table/PropShop.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIAtlasSprite;
class UILabel;
namespace sys
{
struct DateTime;
}

struct ShopKinds
{
    static constexpr int32_t kFirstProp = PropKinds::kFirst, kLastProp = PropKinds::kFirst + PropKinds::kCount - 1;
    static constexpr int32_t kWeekCard = 1100, kMonthCard = 1101, kYearCard = 1102;
    static constexpr int32_t kPropRowsBelowCount = 3; // rows for entries 0 .. count - 4
    static constexpr int32_t kFirstCardEntry = 5, kCardEntries = 3;
    static bool IsProp(int32_t kind) { return PropKinds::Slot(kind) >= 0; }
    static bool IsCard(int32_t kind) { return kind >= kWeekCard && kind <= kYearCard; }
};

class PropItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropItem, OlvexEngine::ScriptBehaviour)
public:
    // Each prop's own name (kinds 1001 to 1005, as their pictures draw them) and what it does: the
    // first four are thrown at a player, the fifth speaks to the room.
    static inline const char* kNames[PropKinds::kCount] = {"Egg", "Flower", "Bomb", "Brick", "Megaphone"};
    static inline const char* kCaptionA = "Throw at a player";
    static inline const char* kCaptionB = "Speak to the room";
    // Before the server's extra value, after what the prop does, when the value is above 0.
    static inline const char* kExtraPrefix = " +";
    static inline const char* kClickLine = "prop row: ";

    rt::Ref<OlvexEngine::GameObject> button;
    rt::Ref<UILabel> priceLabel;
    rt::Ref<UILabel> captionLabel;
    rt::Ref<UILabel> extraLabel;
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> icons; // one per kind 1001..1005
    int32_t kind;
    int32_t price;

    static inline rt::Ref<PropItem> Instance;

    void Awake() { Instance = this; }
    void Start();
    void Setup(int32_t propKind, int32_t unitPrice, int32_t extra);
    void OnClick(rt::Ref<OlvexEngine::GameObject>);
};

class PropListPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropListPanel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> grid;

    void Start();
};

class PropBuyPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropBuyPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kCountPrefix = "x ";
    static inline const char* kTooLittleScore = "Your score does not cover this purchase. Recharge now?";
    static inline const char* kFailedText = "The purchase failed.";
    static inline const char* kBoughtText = "The props are yours.";

    rt::Ref<OlvexEngine::GameObject> increaseButton;
    rt::Ref<OlvexEngine::GameObject> decreaseButton;
    rt::Ref<OlvexEngine::GameObject> buyButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<UIAtlasSprite> icon;
    rt::Ref<UILabel> countLabel;
    int32_t count;
    uint16_t kind;
    int32_t unitPrice;

    static inline rt::Ref<PropBuyPanel> Instance;
    static rt::Ref<PropBuyPanel> get_Instance();

    void ctor();
    void Awake() { Instance = this; }
    void OnDestroy();
    void Start();
    void Update();
    void Setup(int32_t propKind, int32_t price);
    void OnIncrease(rt::Ref<OlvexEngine::GameObject>);
    void OnDecrease(rt::Ref<OlvexEngine::GameObject>);
    void OnBuy(rt::Ref<OlvexEngine::GameObject>);
    void OnClose(rt::Ref<OlvexEngine::GameObject>);
    // OK of the not-enough box: the shop turns to its first tab and the box closes.
    static void OnNotEnough(rt::Ref<OlvexEngine::GameObject>);

private:
    void ShowCount();
};

class CardItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(CardItem, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kCardNames[3] = {"Week card", "Month card", "Year card"};
    static inline const char* kTooLittleBalance = "Your balance does not cover this card. Recharge now?";
    static inline const char* kBoughtText = "Welcome, member! Your card is active.";
    static inline const char* kNetFailedText = "The card could not be bought.";
    static inline const char* kCountLine = "membership cards: ";
    static inline const char* kYearLine = "member until year ";
    static inline const char* kMonthLine = "member until month ";
    static inline const char* kDayLine = "member until day ";

    rt::Ref<OlvexEngine::GameObject> button;
    rt::Ref<UILabel> priceLabel;
    rt::Ref<UILabel> nameLabel;
    rt::Ref<OlvexEngine::GameObject> icon;
    int32_t kind;
    int32_t price;

    static inline rt::Ref<CardItem> Instance;

    void Awake() { Instance = this; }
    void Start();
    void OnDestroy();
    void Update();
    void Setup(int32_t cardKind, int32_t cardPrice);
    void OnBuy(rt::Ref<OlvexEngine::GameObject>);
    void OnNetCode(uint8_t code);
    static void OnNotEnough(rt::Ref<OlvexEngine::GameObject>);
    // Moves the own membership end date on by the card of that kind, from today's local date.
    static void AdvanceMemberDate(int32_t cardKind);
    static void AdvanceMemberDate(int32_t cardKind, const sys::DateTime& today);

    rt::Ref<rt::Delegate<void(uint8_t)>> netCodeListener;
};

class CardListPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(CardListPanel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> grid;

    void Start();
};
