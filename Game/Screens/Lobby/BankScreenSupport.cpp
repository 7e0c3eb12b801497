/*
 * Helpers that let the account panels read web replies and touch widgets without repeating the
 * checks. A reply goes through ReadReply first, either directly or by way of Accepted or
 * ShowReplyMessage, and only then are its message or list members read. Those reads raise on a
 * malformed reply, so they belong inside Guarded, which turns the exception into a report and a
 * false result.
 */
#include "Game/Screens/Lobby/BankScreenSupport.h"

#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

#include <algorithm>

namespace bank_screens
{
using web_screens::Text;

void Hook(const rt::Ref<GameObject>& button, rt::Ref<ClickHandler> handler)
{
    if (Alive(button.get()))
        UIInputHook::GetOrAdd(button)->clickHandler = handler;
}

bool ReadReply(const rt::Ref<rt::String>& reply, const char* what, WebReply* out)
{
    if (!reply)
    {
        LogLine(std::string(kFailedRequestLine) + what);
        web_screens::ReportUnreachable();
        return false;
    }
    try
    {
        // The json is stored before the status is read, so a reply without a usable status leaves
        // json set although the result is false. Callers must go by the result, not by json.
        out->json = LitJson::JsonMapper::ToObject(reply);
        out->status = web_screens::Member(out->json, kStatusMember)->GetInt();
        return true;
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogUnreadable(what, thrown);
        return false;
    }
}

std::string MessageOf(const WebReply& reply)
{
    return web_screens::Utf8(web_screens::TextMember(reply.json, kMessageMember));
}

void LogUnreadable(const char* what, rt::ManagedThrow& thrown)
{
    web_screens::ReportUnreadable(std::string(kUnreadableLine) + what + ": " + web_screens::ThrownMessage(thrown));
}

bool Accepted(const rt::Ref<rt::String>& reply, const char* what, WebReply* out)
{
    if (!ReadReply(reply, what, out))
        return false;
    if (out->status == 0)
        return true;
    // The message is read inside the guard because a refusal may come without one; it is then
    // reported as unreadable. The result is false either way.
    Guarded(what, [&] { ShowBox(MessageOf(*out)); });
    return false;
}

bool ShowReplyMessage(const rt::Ref<rt::String>& reply, const char* what, WebReply* out)
{
    // The message is touched only once the reply has been parsed; a failed read has already been
    // reported by then.
    return ReadReply(reply, what, out) && Guarded(what, [&] { ShowBox(MessageOf(*out)); });
}

int32_t ListOf(const WebReply& reply, rt::Ref<LitJson::JsonData>* items)
{
    // A negative count becomes 0, so a loop up to it simply does not run.
    const int32_t count = std::max(web_screens::Member(reply.json, kCountMember)->GetInt(), 0);
    *items = web_screens::Member(reply.json, kDataMember);
    return count;
}

int32_t HeldCount(int32_t count, const rt::Ref<LitJson::JsonData>& items)
{
    // A reply that claims 50 entries but carries 3 gives 3, so the claimed number never sets the
    // size of an allocation.
    return std::min(count, items->get_Count());
}

void Release(rt::Ref<WebResultHandler>& listener)
{
    // The listener must be taken out before the reference is cleared, as it is what identifies the
    // entry to remove. The parameter is a reference, so the panel's own field becomes null.
    web_screens::StopListening(listener);
    listener = nullptr;
}

void ShowBox(const std::string& text)
{
    Screens().ShowMessageBox("", text, true, kBoxCaption, {});
}

rt::Ref<rt::String> AccountText()
{
    rt::Ref<SelfUserInfo> self = web_screens::OwnUser();
    // A user without an account text gives the same empty text as no user at all, so the caller
    // never gets null from here.
    return self && self->Account ? self->Account : Text("");
}

rt::Ref<rt::String> CredentialText()
{
    rt::Ref<SelfUserInfo> self = web_screens::OwnUser();
    return self && self->WebKey ? self->WebKey : Text("");
}

rt::Ref<rt::String> UserIdText()
{
    rt::Ref<SelfUserInfo> self = web_screens::OwnUser();
    return Text(self ? std::to_string(self->UserId) : "");
}

void SetLabel(const rt::Ref<UILabel>& label, rt::Ref<rt::String> text)
{
    if (Alive(label.get()))
        label->SetText(Localized(text));
}

void SetSprite(const rt::Ref<GameObject>& go, const char* sprite)
{
    if (rt::Ref<UIAtlasSprite> widget = ComponentOf<UIAtlasSprite>(go))
        widget->SetSpriteName(Text(sprite));
}

void SetActive(const rt::Ref<GameObject>& go, bool active)
{
    if (Alive(go.get()))
        go->SetActive(active);
}

rt::Ref<rt::String> InputText(const rt::Ref<GameObject>& go)
{
    rt::Ref<UIInput> input = ComponentOf<UIInput>(go);
    // Null means there is no input field, while a field left blank gives its own value; IsEmpty
    // treats null and empty text alike.
    return input ? input->get_value() : nullptr;
}

bool IsEmpty(const rt::Ref<rt::String>& text)
{
    return !text || text->Length() == 0;
}

void AskFreshScore()
{
    // A plain reference test: the game data need not be a live component to hold the user.
    if (GameData::get_Instance().get() != nullptr)
        GameData::RefreshUserInfo();
}

void ClosePanelOf(OlvexEngine::Component* behaviour)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->ClosePanel(behaviour->get_gameObject());
}

void CloseOpenedOf(OlvexEngine::Component* behaviour)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->CloseOpened(behaviour->get_gameObject());
}

void RemoveChildren(const rt::Ref<GameObject>& parent)
{
    // The parent must exist, as its transform is taken without a test.
    rt::Ref<OlvexEngine::Transform> node = parent->get_transform();
    // Takes the first child each time instead of counting an index, because the list shrinks as
    // children go. The loop ends only because each destroyed child is detached at once; a delayed
    // detach would keep the count above 0.
    while (node->get_childCount() > 0)
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(node->GetChild(0)->get_gameObject().get()));
}
} // namespace bank_screens
