#pragma once
// What the shop's screens share: the web service's shop paths, keys and JSON members, the query
// every shop request starts with, reading an answer's code and message, the message box with an
// empty title, and the own user. The generic pieces (one web-result listener, prefab copies under a
// grid, JSON members by name) are the web screens' (Web/WebScreenSupport.h).
// Threads: main thread only.

#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

#include <string>

class UILabel;

namespace shop_screens
{
// The web service's shop: the recharge path serves the catalogue and the two web payments (by
// action), the exchange path the exchange list and an exchange, the receipt path takes a store
// receipt by POST, the record path answers the player's record list.
struct ShopWeb
{
    static inline const char* kRechargePath = "/api/recharge";
    static inline const char* kExchangePath = "/api/exchange";
    static inline const char* kReceiptPath = "/api/receipt";
    static inline const char* kRecordPath = "/api/records";
    static inline const char* kAccountKey = "account";
    static inline const char* kActionKey = "action";
    static inline const char* kProductKey = "product";
    static inline const char* kCredentialKey = "credential";
    static inline const char* kReceiptKey = "receipt";
    // The catalogue and the exchange list share one action; an exchange uses web payment A's.
    static inline const char* kListAction = "goods";
    static inline const char* kPayActionA = "pay_a";
    static inline const char* kPayActionB = "pay_b";
    static inline const char* kCodeMember = "code";
    static inline const char* kMessageMember = "message";
    static inline const char* kCountMember = "count";
    static inline const char* kDataMember = "data";
    // A catalogue entry's five texts: first extra, amount (the member is the store's product-id
    // prefix), name, key, second extra.
    static inline const char* kProductPrefix = "gold.";
    static inline const char* kCatalogueMembers[5] = {"note", kProductPrefix, "name", "key", "tag"};
    // An exchange entry's four texts: name, price, amount, key.
    static inline const char* kExchangeMembers[4] = {"name", "price", "amount", "key"};
    // The record list: three header numbers, then entries of two texts (a time and a signed change).
    static inline const char* kRecordHeaders[3] = {"shown", "won", "lost"};
    static inline const char* kRecordMembers[2] = {"time", "change"};
    // The caption of the button that closes the shop's message boxes.
    static inline const char* kBoxCaption = "OK";
};

// The own user, or null (Web/WebScreenSupport.h).
using web_screens::OwnUser;

// account, action and (when given) product, then the credential text: the query every shop GET
// carries. A missing own user sends empty texts.
rt::Ref<WebParameters> ShopQuery(const char* action, rt::Ref<rt::String> product = nullptr);

// The answer parsed; raises for text that is not JSON (or null) and, through `code`, for a code
// member that is missing or not a number.
rt::Ref<LitJson::JsonData> ParseAnswer(const rt::Ref<rt::String>& text, int32_t* code);
// The answer's message text (raises as the JSON reader does when it is missing).
std::string AnswerMessage(const rt::Ref<LitJson::JsonData>& json);
// An answer with code 0, parsed; for another code its message is shown and the answer is null.
// Raises as ParseAnswer does, and for another code without a message text.
rt::Ref<LitJson::JsonData> SuccessAnswer(const rt::Ref<rt::String>& text);

// A message box with an empty title, the text and the common caption on its closing button.
void ShowBox(const std::string& text);
// The log line of a managed exception caught while reading an answer, and the player told so
// (web_screens::ReportUnreadable).
void LogUnreadable(const char* what, rt::ManagedThrow& thrown);

// A label's text (nothing for a missing label), a fixed text of the text table (our captions, the
// web side's fixed names and messages) in the player's language, and a button's click handler
// (nothing for a missing button).
void SetLabel(const rt::Ref<UILabel>& label, rt::Ref<rt::String> text);
void SetLabel(const rt::Ref<UILabel>& label, const std::string& text);
void HookClick(const rt::Ref<OlvexEngine::GameObject>& button, rt::Ref<UIInputHook::ObjectHandler> handler);

// A screen's static instance: claimed when none lives, let go by its own screen only, and read as
// null once destroyed.
template <class T>
void ClaimInstance(rt::Ref<T>& slot, T* self)
{
    if (!Alive(slot.get()))
        slot = self;
}
template <class T>
void ReleaseInstance(rt::Ref<T>& slot, T* self)
{
    if (slot.get() == self)
        slot = nullptr;
}
template <class T>
rt::Ref<T> LiveInstance(const rt::Ref<T>& slot)
{
    return Alive(slot.get()) ? slot : nullptr;
}

// The text's 32-bit decimal value as the class library reads it; raises FormatException (or
// OverflowException) for anything else, an empty text included.
int32_t ParseInt32(const rt::Ref<rt::String>& text);
} // namespace shop_screens
