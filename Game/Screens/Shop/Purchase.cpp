/*
 * Starts a payment for the recharge row tapped last, through the store or as a web order, and
 * turns the replies into boxes and balance refreshes. The two panels read the picked offer from
 * RechargeItem's static selection fields, not from each other. A store buy runs from
 * ShopPanel::OnBuy through InAppPurchasePanel::Buy to the shell and comes back in IOSIAPCallBack;
 * a receipt then takes a second round trip that ends in OnVerifyReply. A web order runs from
 * WebPayPanel::Pay to OnReplyA or OnReplyB, which share OnReply. Web replies reach bound
 * listeners, which are dropped when the reply comes in or the panel is destroyed.
 */
#include "Game/Screens/Shop/Purchase.h"

#include "Classes/Bridges/ProjectBridges.h"
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Shop/Recharge.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Platform/Ravlet/Register.h"


using namespace shop_screens;
namespace C = ContentNames;

OLX_REGISTER(InAppPurchasePanel, "", rt::kGameImageName)
{
    c.field("listener", &InAppPurchasePanel::listener, rt::Private);
    c.method("Awake", &InAppPurchasePanel::Awake);
    c.method("OnDestroy", &InAppPurchasePanel::OnDestroy);
    // The shell's purchase outcome arrives by this name.
    c.method("IOSIAPCallBack", &InAppPurchasePanel::IOSIAPCallBack);
    c.method("OnVerifyReply", &InAppPurchasePanel::OnVerifyReply);
}

// The click handlers have no entry here because Start binds them by member pointer; only what must
// be found by name is listed.
OLX_REGISTER(ShopPanel, "", rt::kGameImageName)
{
    c.field("switchButton", &ShopPanel::switchButton, rt::Public);
    c.field("closeButton", &ShopPanel::closeButton, rt::Public);
    c.field("buyButton", &ShopPanel::buyButton, rt::Public);
    c.field("waitMask", &ShopPanel::waitMask, rt::Public);
    c.field("waitCancelButton", &ShopPanel::waitCancelButton, rt::Public);
    c.method("Start", &ShopPanel::Start);
}

OLX_REGISTER(WebPayPanel, "", rt::kGameImageName)
{
    c.field("switchButton", &WebPayPanel::switchButton, rt::Public);
    c.field("closeButton", &WebPayPanel::closeButton, rt::Public);
    c.field("payButtonA", &WebPayPanel::payButtonA, rt::Public);
    c.field("payButtonB", &WebPayPanel::payButtonB, rt::Public);
    c.field("waitMask", &WebPayPanel::waitMask, rt::Public);
    c.field("waitCancelButton", &WebPayPanel::waitCancelButton, rt::Public);
    c.field("orderText", &WebPayPanel::orderText, rt::Private);
    c.field("orderData", &WebPayPanel::orderData, rt::Private);
    c.field("listenerA", &WebPayPanel::listenerA, rt::Private);
    c.field("listenerB", &WebPayPanel::listenerB, rt::Private);
    c.method("Start", &WebPayPanel::Start);
    c.method("OnDestroy", &WebPayPanel::OnDestroy);
}

OLX_REGISTER(PayResultReceiver, "", rt::kGameImageName)
{
    c.field("lastResult", &PayResultReceiver::lastResult, rt::Private);
    c.ctor(&PayResultReceiver::ctor);
    // Reached by name from outside (a message to the pay object).
    c.method("OnPayResult", &PayResultReceiver::OnPayResult);
    c.method("OnPayMessage", &PayResultReceiver::OnPayMessage);
    c.method("ShowText", &PayResultReceiver::ShowText);
    c.method("UploadPhoto", &PayResultReceiver::UploadPhoto);
}

namespace
{
void ClosePaymentPanel(OlvexEngine::GameObject* panel)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->ClosePanel(rt::Ref<OlvexEngine::GameObject>(panel));
}

// Closes this payment panel first, so at most one of the two is open.
void SwitchPaymentPanel(OlvexEngine::GameObject* panel)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    // Without a manager the panel stays open: closing it with nothing to open the next one would
    // leave the player without a payment panel.
    if (!manager)
        return;
    manager->ClosePanel(rt::Ref<OlvexEngine::GameObject>(panel));
    manager->OpenPanel(web_screens::Text(C::kWebPayPrefab));
}

void ShowMask(const rt::Ref<OlvexEngine::GameObject>& mask)
{
    if (Alive(mask.get()))
        mask->SetActive(true);
}
} // namespace

// ---- [InAppPurchasePanel] ----

void InAppPurchasePanel::Awake()
{
    // The shell addresses its outcome message by object name, so without this rename
    // IOSIAPCallBack would not be found.
    get_gameObject()->set_name(web_screens::Text(C::kPayObject));
}

void InAppPurchasePanel::OnDestroy()
{
    // The listener is bound to this panel, so it is taken off before the panel goes; a receipt
    // answer still under way then has nobody to call here.
    web_screens::StopListening(listener);
    listener = nullptr;
}

bool InAppPurchasePanel::CanMakePayments()
{
    return IOSCanMakePayments() != 0;
}

void InAppPurchasePanel::BuyProduct(rt::Ref<rt::String> productId)
{
    // The local string owns the characters that c_str() points to, so it has to live until the
    // shell call returns.
    const std::string id = web_screens::Utf8(productId);
    IOSBuyProduct(id.c_str());
}

// True means only that the purchase was handed to the shell, not that anything was paid. The
// result comes later, through IOSIAPCallBack. ShopPanel::OnBuy uses the return value to decide
// whether a wait mask is needed.
bool InAppPurchasePanel::Buy(rt::Ref<rt::String> productId)
{
    if (!CanMakePayments())
    {
        LogText(web_screens::Text(kDisallowedLine));
        ShowBox(kNotAvailableText);
        return false;
    }
    LogText(web_screens::Text(kBuyLine + web_screens::Utf8(productId)));
    BuyProduct(productId);
    return true;
}

void InAppPurchasePanel::LogText(rt::Ref<rt::String> text)
{
    LogLine(kLogPrefix + web_screens::Utf8(text));
}

// The comparison is exact, including case: "failed" gives Failed, while "Failed" or "failed: 3"
// falls through to Receipt and would be sent for verification. A new outcome word from the shell
// therefore needs its own test here.
InAppPurchasePanel::Outcome InAppPurchasePanel::Classify(const std::string& outcome)
{
    // Whole texts only: a receipt that happens to contain one of the words is still a receipt.
    if (outcome == kFailedOutcomes[0] || outcome == kFailedOutcomes[1])
        return Outcome::Failed;
    if (outcome == kCancelledOutcome)
        return Outcome::Cancelled;
    return Outcome::Receipt;
}

void InAppPurchasePanel::HidePayMask()
{
    // The mask is looked up by name because this static method holds no reference to the panel
    // that shows it; PayResultReceiver ends its waits through it as well.
    UITools::SetActiveSafe(OlvexEngine::GameObject::Find(web_screens::Text(C::kPayMask)), false);
}

void InAppPurchasePanel::IOSIAPCallBack(rt::Ref<rt::String> outcome)
{
    const std::string text = web_screens::Utf8(outcome);
    LogText(web_screens::Text(kOutcomeLine + text));
    // Comes before the switch, whose failed and cancelled cases return at once, and before the
    // check for a user, so no exit leaves the mask up.
    HidePayMask();
    switch (Classify(text))
    {
    case Outcome::Failed: ShowBox(kFailedText); return;
    case Outcome::Cancelled: ShowBox(kCancelledText); return;
    case Outcome::Receipt: break;
    }
    rt::Ref<SelfUserInfo> self = OwnUser();
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    // The form needs the account and the POST needs a live runner, so both are checked before
    // anything is built. This exit leaves only a log line, no box.
    if (!self || !Alive(runner.get()))
    {
        LogText(web_screens::Text("no user to verify the receipt for"));
        return;
    }
    // GetBytes does not accept null, so a null outcome is replaced by an empty text. The bytes are
    // encoded from the original string, not from the copy used for the log.
    rt::Ref<ByteArray> bytes = sys::Encoding::get_UTF8()->GetBytes(outcome ? outcome : web_screens::Text(""));
    rt::Ref<WebParameters> form = rt::New<WebParameters>();
    form->set_Item(web_screens::Text(ShopWeb::kReceiptKey), sys::Convert::ToBase64String(bytes));
    form->set_Item(web_screens::Text(ShopWeb::kAccountKey), self->Account ? self->Account : web_screens::Text(""));
    // Bound once and reused by later receipts, so StopListening is given the same delegate that
    // was registered.
    if (!listener)
        listener = rt::Bind(this, &InAppPurchasePanel::OnVerifyReply);
    // Registered before the POST, so the answer has a receiver however soon it arrives.
    NetEvents::SetWebResult(listener.get());
    runner->Post(web_screens::Text(web_screens::Utf8(ServerConfig::get_WebBase()) + ShopWeb::kReceiptPath), form);
}

void InAppPurchasePanel::OnVerifyReply(rt::Ref<rt::String> reply)
{
    // Dropped first, ahead of the early returns below, so that an answer to some later web request
    // does not land here as a receipt answer.
    web_screens::StopListening(listener);
    GameLog::Log(reply);
    try
    {
        // A null result means the answer did not report success, so neither the thank-you box nor
        // the refresh follows. A throw from reading the answer ends in the log instead.
        if (!SuccessAnswer(reply))
            return;
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogUnreadable("receipt answer", thrown);
        return;
    }
    ShowBox(kSucceededText);
    // A plain reference: the game data need not be a live component to hold the user.
    if (GameData::get_Instance().get() != nullptr)
        GameData::RefreshUserInfo();
}

// ---- [ShopPanel] ----

void ShopPanel::Start()
{
    HookClick(switchButton, rt::Bind(this, &ShopPanel::OnSwitch));
    HookClick(closeButton, rt::Bind(this, &ShopPanel::OnClose));
    HookClick(buyButton, rt::Bind(this, &ShopPanel::OnBuy));
    HookClick(waitCancelButton, rt::Bind(this, &ShopPanel::OnCancelWait));
}

void ShopPanel::OnCancelWait(rt::Ref<OlvexEngine::GameObject>)
{
    // Only uncovers the panel. The store purchase itself goes on, and its outcome is still handled
    // by IOSIAPCallBack.
    UITools::SetActiveSafe(waitMask, false);
}

void ShopPanel::OnSwitch(rt::Ref<OlvexEngine::GameObject>)
{
    LogLine(kSwitchLine);
    SwitchPaymentPanel(get_gameObject().get());
}

void ShopPanel::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    LogLine(kCloseLine);
    ClosePaymentPanel(get_gameObject().get());
}

void ShopPanel::OnBuy(rt::Ref<OlvexEngine::GameObject>)
{
    LogLine(kBuyLine);
    // Without a tapped row there is no product: "-1" would name none in the store.
    if (!RechargeItem::SelectedKey)
    {
        ShowBox(kChooseText);
        return;
    }
    rt::Ref<rt::String> product = RechargeItem::ProductIdFor(RechargeItem::SelectedKey);
    // ProductIdFor has already logged the unusable key, so this leaves quietly and before the mask
    // is shown.
    if (!product)
        return;
    // The mask waits for the outcome; a purchase the store refused brings none.
    if (InAppPurchasePanel::Buy(product))
        ShowMask(waitMask);
}

// ---- [WebPayPanel] ----

void WebPayPanel::Start()
{
    HookClick(switchButton, rt::Bind(this, &WebPayPanel::OnSwitch));
    HookClick(closeButton, rt::Bind(this, &WebPayPanel::OnClose));
    HookClick(payButtonA, rt::Bind(this, &WebPayPanel::OnPayA));
    HookClick(payButtonB, rt::Bind(this, &WebPayPanel::OnPayB));
    HookClick(waitCancelButton, rt::Bind(this, &WebPayPanel::OnCancelWait));
}

void WebPayPanel::OnCancelWait(rt::Ref<OlvexEngine::GameObject>)
{
    // Both listeners go before the request is cancelled, so a result raised by the cancelling
    // cannot reach OnReply and report the web service as unreachable.
    web_screens::StopListening(listenerA);
    web_screens::StopListening(listenerB);
    if (rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance(); Alive(runner.get()))
        runner->CancelCurrent();
    UITools::SetActiveSafe(waitMask, false);
}

void WebPayPanel::OnDestroy()
{
    // A reply after the panel closed still reaches its listener; nothing here must outlive it.
    web_screens::StopListening(listenerA);
    web_screens::StopListening(listenerB);
}

void WebPayPanel::OnSwitch(rt::Ref<OlvexEngine::GameObject>)
{
    LogLine(kSwitchLine);
    SwitchPaymentPanel(get_gameObject().get());
}

void WebPayPanel::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    LogLine(kCloseLine);
    ClosePaymentPanel(get_gameObject().get());
}

// The delegate is created on the first click and kept in a field, because OnReplyA, OnCancelWait
// and OnDestroy must later drop that same object. B has its own field, so a reply handler drops
// just the listener of its own action.
void WebPayPanel::OnPayA(rt::Ref<OlvexEngine::GameObject>)
{
    if (!listenerA)
        listenerA = rt::Bind(this, &WebPayPanel::OnReplyA);
    Pay(ShopWeb::kPayActionA, listenerA);
}

void WebPayPanel::OnPayB(rt::Ref<OlvexEngine::GameObject>)
{
    if (!listenerB)
        listenerB = rt::Bind(this, &WebPayPanel::OnReplyB);
    Pay(ShopWeb::kPayActionB, listenerB);
}

void WebPayPanel::Pay(const char* action, rt::Ref<WebResultHandler> handler)
{
    LogLine(std::string(kPayLine) + " " + action);
    // An order may be asked for without a tapped row; the key is then sent as empty text, and
    // OnReply falls back to the box that names only the order number.
    rt::Ref<rt::String> key = RechargeItem::SelectedKey ? RechargeItem::SelectedKey : web_screens::Text("");
    if (!web_screens::StartWebGet(handler, ShopWeb::kRechargePath, ShopQuery(action, key)))
    {
        // No request is running, so no reply will come to drop the listener; it is taken off here,
        // and the mask is never shown.
        web_screens::StopListening(handler);
        web_screens::ReportUnreachable();
        return;
    }
    ShowMask(waitMask);
}

void WebPayPanel::OnReplyA(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listenerA);
    OnReply(reply);
}

void WebPayPanel::OnReplyB(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listenerB);
    OnReply(reply);
}

void WebPayPanel::OnReply(rt::Ref<rt::String> reply)
{
    // The answer ends the wait, whatever it says.
    UITools::SetActiveSafe(waitMask, false);
    GameLog::Log(reply);
    if (!reply)
    {
        // The request failed (the log has why).
        web_screens::ReportUnreachable();
        return;
    }
    try
    {
        rt::Ref<LitJson::JsonData> json = SuccessAnswer(reply);
        // Without success the texts of the previous order stay as they were.
        if (!json)
            return;
        // The order is kept, not handed on: nothing on this device pays it, and the box says so.
        rt::Ref<rt::String> message = web_screens::TextMember(json, ShopWeb::kMessageMember);
        rt::Ref<rt::String> data = web_screens::TextMember(json, ShopWeb::kDataMember);
        // Both members are read before either field is written, so a throw while reading cannot
        // leave the text of one order beside the data of another.
        orderText = message;
        orderData = data;
        const std::string number = web_screens::Utf8(message);
        // The arguments follow the placeholders {0}, {1}, {2}. With the name "Gold", 300 coins and
        // the message "A17" the box reads "Your order of Gold (300 coins) is placed, but it cannot
        // be paid on this device. Order number: A17".
        if (RechargeItem::SelectedName)
            ShowBox(LocalizedWith(kPlacedText, {rt::StringToUtf8(Localized(RechargeItem::SelectedName).get()),
                                                std::to_string(RechargeItem::SelectedCoins), number}));
        else
            ShowBox(LocalizedWith(kPlacedNumberOnlyText, number));
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogUnreadable("web payment answer", thrown);
    }
}

// ---- [PayResultReceiver] ----

void PayResultReceiver::ctor()
{
    lastResult = web_screens::Text(kDefaultResult);
}

// Any text other than exactly "pay_ok" counts as a failure, even one that merely contains it. The
// raw text is kept in lastResult either way, replacing the "none" set by the constructor.
void PayResultReceiver::OnPayResult(rt::Ref<rt::String> text)
{
    lastResult = text;
    if (web_screens::Utf8(text) == kSuccessCode)
    {
        ShowBox(InAppPurchasePanel::kSucceededText);
        GameData::RefreshUserInfo();
    }
    else
        ShowBox(InAppPurchasePanel::kFailedText);
    InAppPurchasePanel::HidePayMask();
}

void PayResultReceiver::OnPayMessage(rt::Ref<rt::String> text)
{
    const std::string message = web_screens::Utf8(text);
    ShowBox(message);
    // The message is matched against the thank-you text itself, so rewording that constant also
    // changes which incoming message refreshes the balances.
    if (message == InAppPurchasePanel::kSucceededText)
        GameData::RefreshUserInfo();
    InAppPurchasePanel::HidePayMask();
}

// Display only: unlike OnPayMessage it leaves the mask and the balances alone.
void PayResultReceiver::ShowText(rt::Ref<rt::String> text)
{
    ShowBox(web_screens::Utf8(text));
}

void PayResultReceiver::UploadPhoto()
{
    // The hook is null until something sets it, and calling a null function pointer would crash.
    if (uploadPhotoHook != nullptr)
        uploadPhotoHook();
}
