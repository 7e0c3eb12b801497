#pragma once
// The web offers frame the lobby opens (a popup): `WebOfferTabs` holds the two pages (the offer
// list, the player's order records) and the balance; `WebOfferList` asks the web service for the
// offers (account, the list action, the session text) and makes one `WebOfferItem` per offer under
// its grid; `WebRecordList` does the same for the records flagged 0 (built last entry first; a
// record with another flag is not shown). A tapped offer
// is kept in GameGlobals and checked against the own balance: too little shows the info box (its
// close leaves for the lobby's top-up page), no contact asks to leave one, otherwise a confirm box
// whose OK has `WebOrderSender` send the order and, on code 0, refresh the user and say so.
//
// Only an offer-list answer with code 0 whose entries read whole is kept
// (GameGlobals::OfferListAnswer) and rebuilt on later openings without a request; after an error, a
// failed request (null answer) or an unreadable answer the next opening asks again. A non-zero
// code shows the answer's message; a failed request the failure box. An answer that is not JSON, or
// whose members have other types, is caught and logged (the fields are read before any item is
// made, so it builds nothing). A cost that is not a decimal integer ends the tap after the offer was kept.
// Every query value goes through the runner's encoding; the two fixed order texts go as their
// code page 936 bytes, pre-escaped.
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIAtlasSprite;
class UILabel;

// The web service's offer path, its keys and the fixed texts the offer screens show.
struct WebOfferTexts
{
    static inline const char* kPath = "/api/shop";
    static inline const char* kAccountKey = "account";
    static inline const char* kActionKey = "action";
    static inline const char* kSessionKey = "session";
    static inline const char* kTitleKey = "title";
    static inline const char* kOfferKey = "offer";
    static inline const char* kSourceKey = "source";
    static inline const char* kContactKey = "contact";
    static inline const char* kListAction = "list";
    static inline const char* kOrderAction = "order";
    static inline const char* kRecordsAction = "records";
    static inline const char* kCodeMember = "code";
    static inline const char* kMessageMember = "message";
    static inline const char* kCountMember = "count";
    static inline const char* kListMember = "list";
    // Offer entries: id, kind, cost, name, note, extra; record entries: id, cost, name, time,
    // state, flag.
    static inline const char* kOfferMembers[6] = {"id", "kind", "cost", "name", "note", "extra"};
    static inline const char* kRecordMembers[6] = {"id", "cost", "name", "time", "state", "flag"};
    static inline const char* kCaption = "OK";
    static inline const char* kFailedText = "The offers could not be fetched. Please try again later.";
    static inline const char* kUnreadableLine = "web offers answer unreadable: ";
    static inline const char* kAnswerLine = "web offers answer: ";
};

class WebOfferItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebOfferItem, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kDefaultText = "-";
    static inline const char* kLowBalanceLines[4] = {"Your balance is too low for this offer.",
                                                     "Top up your balance first.", "", ""};
    static inline const char* kContactText = "Please leave a contact before ordering.";
    static inline const char* kOrderTexts[3] = {"Spend ", " on ", "?"};

    rt::Ref<UILabel> nameLabel;
    rt::Ref<UILabel> costLabel;
    rt::Ref<rt::String> cost, offerId, extra, offerName;
    rt::Ref<OlvexEngine::GameObject> button;

    void ctor();
    void Start();
    void Setup(rt::Ref<rt::String> costText, rt::Ref<rt::String> name, rt::Ref<rt::String> id,
               rt::Ref<rt::String> extraText);
    void OnClick(rt::Ref<OlvexEngine::GameObject>);
    static void SendOrder(rt::Ref<OlvexEngine::GameObject>);
    // The steps the boxes' buttons run.
    static void LeaveToLobby(rt::Ref<OlvexEngine::GameObject>);
    static void OpenContact(rt::Ref<OlvexEngine::GameObject>);
};

class WebOfferList : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebOfferList, OlvexEngine::ScriptBehaviour)
public:
    using Texts = rt::Array<rt::Ref<rt::String>>;

    rt::Ref<OlvexEngine::GameObject> grid;
    rt::Ref<Texts> ids, kinds, costs, names, notes, extras;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void Parse(rt::Ref<rt::String> text);
};

class WebOrderSender : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebOrderSender, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kFirstText = "\xE5\x85\x91\xE6\x8D\xA2";            // the order's title
    static inline const char* kSecondText = "\xE5\xAE\xA2\xE6\x88\xB7\xE7\xAB\xAF"; // where it came from
    static inline const char* kSuccessText = "Your order was placed.";

    rt::Ref<rt::String> firstText, secondText;
    rt::Ref<WebResultHandler> listener;

    static inline rt::Ref<WebOrderSender> instance;

    void ctor();
    void Awake();
    void OnDestroy();
    void Send();
    void OnResult(rt::Ref<rt::String> text);
    // The text's code page 936 bytes, each as "%" and two upper-case hex digits.
    static rt::Ref<rt::String> EscapedCodePage936(rt::Ref<rt::String> text);
};

class WebOfferTabs : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebOfferTabs, OlvexEngine::ScriptBehaviour)
public:
    using Objects = rt::Array<rt::Ref<OlvexEngine::GameObject>>;

    // buttons[0] shows the offers, buttons[1] the records (each also highlights itself),
    // buttons[2] closes the frame.
    rt::Ref<Objects> buttons;
    rt::Ref<Objects> pages;
    rt::Ref<UILabel> balanceLabel;
    rt::Ref<UIAtlasSprite> firstTab, secondTab;
    int32_t page;

    static inline rt::Ref<WebOfferTabs> instance;

    void Awake();
    void OnDestroy();
    void Start();
    void SelectPage(int32_t which);
    void Highlight(rt::Ref<OlvexEngine::GameObject> clicked);
    static void RefreshBalance();
    int32_t get_Page() { return page; }
    void set_Page(int32_t value);
    void OnFirstTab(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnSecondTab(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnClose(rt::Ref<OlvexEngine::GameObject>);

private:
    void Apply();
};

class WebRecordItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebRecordItem, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kFifthText = "Ordered";

    rt::Ref<UILabel> label1, label2, label3, label4, label5;
    rt::Ref<rt::String> value;

    void Setup(rt::Ref<rt::String> t1, rt::Ref<rt::String> t2, rt::Ref<rt::String> t3, rt::Ref<rt::String> t4,
               rt::Ref<rt::String> kept);
};

class WebRecordList : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebRecordList, OlvexEngine::ScriptBehaviour)
public:
    using Texts = rt::Array<rt::Ref<rt::String>>;

    rt::Ref<OlvexEngine::GameObject> grid;
    rt::Ref<Texts> ids, costs, names, times, states, flags;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void Parse(rt::Ref<rt::String> text);
};

// The lobby's two entry buttons: one opens the offers frame in the popup layer, the other the web
// list in the panel layer.
class WebEntryButtons : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebEntryButtons, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> offersButton;
    rt::Ref<OlvexEngine::GameObject> listButton;

    void Start();
    void OnOffers(rt::Ref<OlvexEngine::GameObject>);
    void OnList(rt::Ref<OlvexEngine::GameObject>);
};
