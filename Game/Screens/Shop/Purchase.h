#pragma once
// Paying for a recharge product. `InAppPurchasePanel` is the script side of the store purchase: it
// asks the shell whether payments are allowed, starts the purchase of a product id, and takes the
// outcome the shell sends to the object "PayObject" (method "IOSIAPCallBack"): "failed", "error"
// and "cancelled" (exactly these texts) show their boxes; any other text is a receipt (or, for a
// restored purchase, its product id) and is POSTed to the web service's receipt path, Base64 of
// its UTF-8 bytes with the account; the answer's code 0 says so and asks the game server for fresh
// balances (110/140), any other code shows the answer's message. The payment mask is switched off
// before any box, for every outcome.
//
// `ShopPanel` (panel P1) pays the recharge row tapped last through the store, showing the mask
// while the purchase runs; `WebPayPanel` (P2) asks the web service for an order of kind A or B and
// keeps its texts. Both panels' switch button closes the panel, then opens P2; the close button
// closes it. The mask ends: the web payment's with the answer, whatever it says (a reply that only
// keeps the order kept it for ever), and both with the mask's own cancel button (the web
// payment's request is given up with it; a store purchase the store refused brings no outcome). `PayResultReceiver` takes payment results made outside the store (by the fixed success
// code, compared exactly), messages and texts to show; its upload-photo entry runs a hook the
// account screens set (unset: nothing).
//
// Failures: payments disallowed start nothing and show nothing (the log says so); no game data or
// own user when a receipt arrives sends nothing (logged); a verification answer that is not JSON
// or has no code is logged and shows nothing; a store buy without a tapped row asks for one; a row
// key that is not a number is logged and buys nothing.
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <string>

class InAppPurchasePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(InAppPurchasePanel, OlvexEngine::ScriptBehaviour)
public:
    // The outcome texts the shell sends for a failed and for a cancelled purchase.
    static inline const char* kFailedOutcomes[2] = {"failed", "error"};
    static inline const char* kCancelledOutcome = "cancelled";
    static inline const char* kFailedText = "The purchase failed.";
    static inline const char* kCancelledText = "The purchase was cancelled.";
    static inline const char* kSucceededText = "Thank you! Your purchase is complete.";
    static inline const char* kLogPrefix = "store: ";
    static inline const char* kDisallowedLine = "payments are not allowed on this device";
    static inline const char* kNotAvailableText = "Payments are not available on this device.";
    static inline const char* kBuyLine = "buying ";
    static inline const char* kOutcomeLine = "outcome ";

    enum class Outcome
    {
        Failed,
        Cancelled,
        Receipt
    };

    rt::Ref<WebResultHandler> listener;

    void Awake();
    void OnDestroy();
    // Starts the purchase of the product; false (nothing started, a box saying payments are not
    // available) while the store disallows payments.
    static bool Buy(rt::Ref<rt::String> productId);
    static bool CanMakePayments();
    static void BuyProduct(rt::Ref<rt::String> productId);
    void IOSIAPCallBack(rt::Ref<rt::String> outcome);
    void OnVerifyReply(rt::Ref<rt::String> reply);
    static void LogText(rt::Ref<rt::String> text);
    static Outcome Classify(const std::string& outcome);
    // Switches the active payment mask off (nothing when none is shown).
    static void HidePayMask();
};

class ShopPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ShopPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kSwitchLine = "store payment: switch";
    static inline const char* kCloseLine = "store payment: close";
    static inline const char* kBuyLine = "store payment: buy";
    static inline const char* kChooseText = "Please choose an offer first.";

    rt::Ref<OlvexEngine::GameObject> switchButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<OlvexEngine::GameObject> buyButton;
    rt::Ref<OlvexEngine::GameObject> waitMask;
    // The mask's own way out.
    rt::Ref<OlvexEngine::GameObject> waitCancelButton;

    void Start();
    void OnSwitch(rt::Ref<OlvexEngine::GameObject>);
    void OnClose(rt::Ref<OlvexEngine::GameObject>);
    void OnBuy(rt::Ref<OlvexEngine::GameObject>);
    void OnCancelWait(rt::Ref<OlvexEngine::GameObject>);
};

class WebPayPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebPayPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kSwitchLine = "web payment: switch";
    static inline const char* kCloseLine = "web payment: close";
    static inline const char* kPayLine = "web payment: order";
    // The order the web side placed: what was ordered ({0}: the offer's name, {1}: its coins), that
    // nothing on this device pays it, and its number ({2}: the web side's text) for the player to
    // quote; without a picked offer, its number alone ({0}).
    static inline const char* kPlacedText =
        "Your order of {0} ({1} coins) is placed, but it cannot be paid on this device. Order number: {2}";
    static inline const char* kPlacedNumberOnlyText =
        "The order is placed, but it cannot be paid on this device. Order number: {0}";

    rt::Ref<OlvexEngine::GameObject> switchButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<OlvexEngine::GameObject> payButtonA;
    rt::Ref<OlvexEngine::GameObject> payButtonB;
    rt::Ref<OlvexEngine::GameObject> waitMask;
    // The mask's own way out.
    rt::Ref<OlvexEngine::GameObject> waitCancelButton;
    // The texts of the last order the web service made (its message and its data).
    rt::Ref<rt::String> orderText;
    rt::Ref<rt::String> orderData;
    rt::Ref<WebResultHandler> listenerA, listenerB;

    void Start();
    void OnDestroy();
    void OnSwitch(rt::Ref<OlvexEngine::GameObject>);
    void OnClose(rt::Ref<OlvexEngine::GameObject>);
    void OnPayA(rt::Ref<OlvexEngine::GameObject>);
    void OnPayB(rt::Ref<OlvexEngine::GameObject>);
    void OnReplyA(rt::Ref<rt::String> reply);
    void OnReplyB(rt::Ref<rt::String> reply);
    // Gives the order's request up and takes the mask away.
    void OnCancelWait(rt::Ref<OlvexEngine::GameObject>);

private:
    void Pay(const char* action, rt::Ref<WebResultHandler> handler);
    void OnReply(rt::Ref<rt::String> reply);
};

class PayResultReceiver : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PayResultReceiver, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kSuccessCode = "pay_ok";
    static inline const char* kDefaultResult = "none";

    rt::Ref<rt::String> lastResult;

    // Set by the account screens: uploads the photo the player picked.
    using UploadHook = void (*)();
    static inline UploadHook uploadPhotoHook = nullptr;

    void ctor();
    void OnPayResult(rt::Ref<rt::String> text);
    void OnPayMessage(rt::Ref<rt::String> text);
    void ShowText(rt::Ref<rt::String> text);
    void UploadPhoto();
};
