#pragma once
// The recharge catalogue: the shop page of what the player buys for real money. `RechargeListPanel`
// asks the web service for the catalogue once per run (the first answer, whatever it held, is kept
// in GameGlobals and later openings rebuild from it without a request) and makes one `RechargeItem`
// per entry after the first (entry 0 never gets a row), in answer order; it shows the balance. A
// row shows the name and ten times the amount; its buy button keeps the row's amount text and key
// and opens the store payment panel (P1), or in review mode buys the product at once.
//
// The store's product id of a key is the fixed prefix followed by key - 1.
//
// Failures: an answer code other than 0 shows the answer's message (on every opening, as it is
// kept); an answer that is not JSON, has no data array or an entry without its texts is logged and
// builds nothing; an amount that is not a number is logged, and the rows built before it stay; a
// key that is not a number makes no product id (logged).
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;

class RechargeItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RechargeItem, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kDefaultKey = "0";
    static inline const char* kBadKeyLine = "recharge key is not a number: ";

    rt::Ref<OlvexEngine::GameObject> buyButton;
    rt::Ref<UILabel> amountLabel;
    rt::Ref<UILabel> nameLabel;
    int32_t amount;
    rt::Ref<rt::String> keyText;
    rt::Ref<rt::String> amountText;
    rt::Ref<rt::String> nameText;

    static inline rt::Ref<RechargeItem> Instance;
    // The key of the row tapped last (null until one is), its name and the coins it shows: what
    // an order of it tells the player.
    static inline rt::Ref<rt::String> SelectedKey;
    static inline rt::Ref<rt::String> SelectedName;
    static inline int64_t SelectedCoins = 0;

    void ctor();
    void Awake();
    void OnDestroy();
    void Start();
    void Setup(rt::Ref<rt::String> name, rt::Ref<rt::String> amountValue, rt::Ref<rt::String> key);
    void OnBuyClick(rt::Ref<OlvexEngine::GameObject>);
    // The store's product id for a key text; null (logged) when the key is not a number.
    static rt::Ref<rt::String> ProductIdFor(rt::Ref<rt::String> key);
};

class RechargeListPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RechargeListPanel, OlvexEngine::ScriptBehaviour)
public:
    using Texts = rt::Array<rt::Ref<rt::String>>;
    static inline const char* kAnswerLine = "recharge catalogue: ";

    rt::Ref<OlvexEngine::GameObject> grid;
    rt::Ref<UILabel> balanceLabel;
    rt::Ref<Texts> firstExtras, amounts, names, keys, secondExtras;
    rt::Ref<WebResultHandler> listener;

    static inline rt::Ref<RechargeListPanel> Instance;
    static rt::Ref<RechargeListPanel> get_Instance();

    void Awake();
    void OnDestroy();
    void Start();
    void OnCatalogue(rt::Ref<rt::String> reply);
    void BuildRows(int32_t count);
    void RefreshBalance();
};
