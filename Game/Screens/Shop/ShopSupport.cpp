/*
 * Builds the query of a shop request, reads the web service's answer and turns the outcome into
 * labels, message boxes or log lines. An answer goes from its text through ParseAnswer to
 * SuccessAnswer, which either hands back the parsed JSON or shows the message and hands back null.
 * These functions keep no state of their own; a missing label or button is passed over, while
 * unreadable text raises to the caller.
 */
#include "Game/Screens/Shop/ShopSupport.h"

#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Format.h"

namespace shop_screens
{
rt::Ref<WebParameters> ShopQuery(const char* action, rt::Ref<rt::String> product)
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    const auto text = [](const rt::Ref<rt::String>& value) { return value ? value : web_screens::Text(""); };
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(web_screens::Text(ShopWeb::kAccountKey), text(self ? self->Account : nullptr));
    query->set_Item(web_screens::Text(ShopWeb::kActionKey), web_screens::Text(action));
    // Without a product the key is left out altogether, unlike the account and credential, which
    // are then sent as empty texts.
    if (product)
        query->set_Item(web_screens::Text(ShopWeb::kProductKey), product);
    query->set_Item(web_screens::Text(ShopWeb::kCredentialKey), text(self ? self->WebKey : nullptr));
    return query;
}

rt::Ref<LitJson::JsonData> ParseAnswer(const rt::Ref<rt::String>& text, int32_t* code)
{
    if (!text)
        rt::ThrowNullReference();
    rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(text);
    *code = web_screens::Member(json, ShopWeb::kCodeMember)->GetInt();
    return json;
}

std::string AnswerMessage(const rt::Ref<LitJson::JsonData>& json)
{
    return web_screens::Utf8(web_screens::TextMember(json, ShopWeb::kMessageMember));
}

rt::Ref<LitJson::JsonData> SuccessAnswer(const rt::Ref<rt::String>& text)
{
    int32_t code = 0;
    rt::Ref<LitJson::JsonData> json = ParseAnswer(text, &code);
    if (code == 0)
        return json;
    ShowBox(AnswerMessage(json));
    return nullptr;
}

void SetLabel(const rt::Ref<UILabel>& label, rt::Ref<rt::String> text)
{
    if (Alive(label.get()))
        label->SetText(Localized(text));
}

void SetLabel(const rt::Ref<UILabel>& label, const std::string& text)
{
    SetLabel(label, web_screens::Text(text));
}

void HookClick(const rt::Ref<OlvexEngine::GameObject>& button, rt::Ref<UIInputHook::ObjectHandler> handler)
{
    // The handler is assigned, not added, so hooking the same button again replaces the earlier
    // handler.
    if (Alive(button.get()))
        UIInputHook::GetOrAdd(button)->clickHandler = handler;
}

void ShowBox(const std::string& text)
{
    Screens().ShowMessageBox("", text, true, ShopWeb::kBoxCaption, {});
}

void LogUnreadable(const char* what, rt::ManagedThrow& thrown)
{
    web_screens::ReportUnreadable(std::string(what) + " unreadable: " + web_screens::ThrownMessage(thrown));
}

int32_t ParseInt32(const rt::Ref<rt::String>& text)
{
    // A null text is read as an empty one, so it raises the FormatException of an unreadable
    // number.
    return sys::Int32::Parse(text ? text : web_screens::Text(""));
}
} // namespace shop_screens
