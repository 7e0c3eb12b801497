#pragma once
// The shop's exchange page: the player spends the balance on goods the web service lists.
// `ExchangeListPanel` asks for the list once per run (the first answer, whatever it held, is kept
// and replayed on later openings) and makes one `ExchangeItem` per entry; each row sets up the
// exchange rate the shop window shows (amount / price, 0 for price 0). A tapped row is kept; a
// balance below its price shows an info box whose close turns the shop to its first tab, otherwise a
// confirm box whose OK has `ExchangeRequest` send the exchange; code 0 asks for fresh balances
// (110/140), says so and closes the confirm box; another code shows the answer's message.
//
// Failures: an answer that is not JSON, lacks its data array or an entry's texts is logged and
// builds nothing; a price or amount that is not a number is logged (rows built before it stay).
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;

class ExchangeItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ExchangeItem, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kTooLittleLines[4] = {"Your balance is too low for this exchange.",
                                                    "Recharge to get more balance.", "", ""};
    static inline const char* kConfirmTexts[3] = {"Spend ", " balance on ", "?"};

    rt::Ref<OlvexEngine::GameObject> button;
    rt::Ref<UILabel> nameLabel;
    rt::Ref<UILabel> priceLabel;
    rt::Ref<rt::String> keyText;
    rt::Ref<rt::String> nameText;
    int32_t price;

    void Start();
    void Setup(rt::Ref<rt::String> name, rt::Ref<rt::String> priceText, rt::Ref<rt::String> key,
               rt::Ref<rt::String> amountText);
    void OnClick(rt::Ref<OlvexEngine::GameObject>);
    static void OnTooLittleClosed(rt::Ref<OlvexEngine::GameObject>);
    static void OnConfirmed(rt::Ref<OlvexEngine::GameObject>);
};

class ExchangeListPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ExchangeListPanel, OlvexEngine::ScriptBehaviour)
public:
    using Texts = rt::Array<rt::Ref<rt::String>>;

    rt::Ref<OlvexEngine::GameObject> grid;
    rt::Ref<Texts> names, prices, amounts, keys;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void OnList(rt::Ref<rt::String> reply);
};

class ExchangeRequest : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ExchangeRequest, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kSucceededText = "Exchanged! The goods are on their way.";

    rt::Ref<WebResultHandler> listener;

    static inline rt::Ref<ExchangeRequest> Instance;
    static rt::Ref<ExchangeRequest> get_Instance();

    void Awake() { Instance = this; }
    void OnDestroy();
    void Send();
    void OnReply(rt::Ref<rt::String> reply);
};
