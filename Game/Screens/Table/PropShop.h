#pragma once
// The prop shop. `PropShopPanel` lists the five prop kinds (1001 to 1005) from the own user's
// price list; a tap on a kind opens `PropBuyDialog` with that kind's price. The dialog picks a
// quantity of 1 or more, sends the purchase (the quantity travels as one byte, its low byte) and
// watches the own user's answer byte each frame: 1 takes the local cost of the whole quantity from
// the score, adds the byte that went out to the count and says so; 0 says it failed; both close
// the dialog and put the byte back to "no answer" (255).
// Failures: a score below the price shows a box, yet the request goes (the server decides); a
// price-list count above its eight entries reads only the eight; a kind outside 1001..1005 in the
// list is skipped. Missing widgets raise NullReferenceException.
// Threads: main thread only.

#include "Game/Content/ContentNames.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIAtlasSprite;
class UILabel;

struct PropKinds
{
    static constexpr int32_t kCount = 5;
    static constexpr int32_t kFirst = 1001;
    // Local cost per piece, by kind 1001 to 1005.
    static constexpr int64_t kLocalCost[kCount] = {500, 1000, 500, 1000, 20000};
    // 0..4 for kinds 1001..1005, else -1.
    static int32_t Slot(int32_t kind) { return kind >= kFirst && kind < kFirst + kCount ? kind - kFirst : -1; }
};

class PropShopPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropShopPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kButtonNames[PropKinds::kCount] = {"PropBuy1001", "PropBuy1002", "PropBuy1003",
                                                                 "PropBuy1004", "PropBuy1005"};
    static inline const char* kValuePrefix = "+";
    static inline const char* kClickLine = "prop shop: ";
    static inline const char* kBuyDialogPrefab = ContentNames::kPropBuyPrefab;

    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> propButtons;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<rt::Array<rt::Ref<UIAtlasSprite>>> icons;
    rt::Ref<rt::Array<rt::Ref<UILabel>>> priceLabels;
    rt::Ref<rt::Array<rt::Ref<UILabel>>> valueLabels;
    rt::Ref<rt::Array<int32_t>> prices;

    void ctor();
    void Start();
    void Refresh();
    void OnPropClick(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnClose(rt::Ref<OlvexEngine::GameObject>);
    static void OpenBuyDialog(int32_t kind, int32_t unitPrice);
};

class PropBuyDialog : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropBuyDialog, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kInitialQuantity = "1";
    static inline const char* kQuantityLine = "prop quantity ";
    static inline const char* kBuyLine = "prop buy x";
    static inline const char* kTooLittle = "Your score does not cover this purchase.";
    static inline const char* kBought = "Purchase complete.";
    static inline const char* kNotBought = "The purchase failed.";

    rt::Ref<OlvexEngine::GameObject> increaseButton;
    rt::Ref<OlvexEngine::GameObject> decreaseButton;
    rt::Ref<OlvexEngine::GameObject> buyButton;
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> icons;
    rt::Ref<UILabel> quantityLabel;
    int32_t quantity;
    int32_t kind;
    int32_t unitPrice;

    static inline rt::Ref<PropBuyDialog> Instance;
    static rt::Ref<PropBuyDialog> get_Instance();

    void ctor() { quantity = 1; }
    void Awake() { Instance = this; }
    void OnDestroy();
    void Start();
    void Update();
    void Setup(int32_t propKind, int32_t price);
    void OnIncrease(rt::Ref<OlvexEngine::GameObject>);
    void OnDecrease(rt::Ref<OlvexEngine::GameObject>);
    void OnBuy(rt::Ref<OlvexEngine::GameObject>);
    void OnClose(rt::Ref<OlvexEngine::GameObject>);

private:
    void ShowQuantity();
};
