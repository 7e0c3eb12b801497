/*
 * Checks and sends three account forms: two password changes over the game connection and an
 * identity check over the web. Each Submit tests its inputs in order and stops at the first one
 * that fails, so nothing is sent until all pass. Both password panels answer through one shared
 * listener slot, which belongs to the panel that started last, while the identity panel sets its
 * web listener anew for each submission. Accepted answers are written back to the own user's
 * shared record.
 */
#include "Game/Screens/Lobby/PasswordPanels.h"

#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Lobby/AccountSupport.h"
#include "Game/Screens/Web/WebOffers.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/LitJson/JsonData.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/ClientStores.h"

namespace
{
using T = PasswordTexts;

// A missing input gives null, which the callers' IsNullOrEmpty tests treat like an empty one.
rt::Ref<rt::String> InputText(const rt::Ref<UIInput>& input)
{
    return Alive(input.get()) ? input->get_value() : nullptr;
}

// A password message: the input checks' title, the standard button, no handler.
void PasswordMessage(const std::string& text)
{
    account::Message(text);
}

bool AsciiOnly(const rt::Ref<rt::String>& text)
{
    // The bytes are read as unsigned char because a signed char would hold values from 0x80 up as
    // negative numbers, and the test below would never catch them. An empty text passes, so
    // callers test for that first.
    for (unsigned char c : account::Plain(text))
        if (c >= 0x80)
            return false;
    return true;
}

rt::Ref<rt::String> Digest(const rt::Ref<rt::String>& text)
{
    // A null text is replaced by a real string first, so Md5Hex is never handed null.
    return GameUtil::Md5Hex(text ? text : ScreenText(""));
}

// The password slot holds one listener: the panel's own, until it goes.
void ListenForPassword(rt::Ref<ModifyPasswordHandler> listener)
{
    NetEvents::SetModifyPassword(listener.get());
}
void StopListening(const rt::Ref<ModifyPasswordHandler>& listener)
{
    // Clears the slot only while it still holds this listener. If another password panel has
    // started since, the slot is that panel's, and clearing it would lose its answer.
    if (listener && NetEvents::OnModifyPassword.get() == listener.get())
        NetEvents::SetModifyPassword(nullptr);
}
} // namespace

// ---- [Password change] ----

OLX_REGISTER(PasswordChangePanel, "", rt::kGameImageName)
{
    c.field("submitButton", &PasswordChangePanel::submitButton, rt::Public);
    c.field("closeButton", &PasswordChangePanel::closeButton, rt::Public);
    c.field("newInput", &PasswordChangePanel::newInput, rt::Public);
    c.field("confirmInput", &PasswordChangePanel::confirmInput, rt::Public);
    c.method("Start", &PasswordChangePanel::Start);
    c.method("OnDestroy", &PasswordChangePanel::OnDestroy);
}

void PasswordChangePanel::Start()
{
    account::Hook(submitButton, this, &PasswordChangePanel::Submit);
    account::Hook(closeButton, this, &PasswordChangePanel::Close);
    account::Disconnect();
    // The delegate is kept in the field because StopListening compares object identity; a second
    // Bind would make a different object and never match.
    listener = rt::Bind(this, &PasswordChangePanel::OnResult);
    ListenForPassword(listener);
}

void PasswordChangePanel::OnDestroy()
{
    StopListening(listener);
    listener = nullptr;
}

void PasswordChangePanel::Submit(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<rt::String> typed = InputText(newInput);
    rt::Ref<rt::String> again = InputText(confirmInput);
    if (sys::Str::IsNullOrEmpty(typed))
        return PasswordMessage(T::kNewMissing);
    if (sys::Str::IsNullOrEmpty(again))
        return PasswordMessage(T::kConfirmMissing);
    if (!AsciiOnly(typed) || !AsciiOnly(again))
        return PasswordMessage(T::kNotAscii);
    // The two entries are compared by digest, and the digest of the confirmation is also what gets
    // sent.
    rt::Ref<rt::String> confirmed = Digest(again);
    if (!sys::Str::Equals(Digest(typed), confirmed))
        return PasswordMessage(T::kMismatch);
    account::Connect();
    // This form has no input for the current password: the session's digest goes in the place
    // where PasswordChangeSavePanel sends the digest of the typed old one.
    NetProtocol::SendModifyPassword(GameState::Self()->SessionDigest(), confirmed);
}

void PasswordChangePanel::OnResult(rt::Ref<CMD_GP_ModifyLogonPwdResult> result)
{
    // Zero means the change was refused and any other value that it was done, the reverse of the
    // web code in IdentityVerifyPanel::OnReply. After a refusal the panel stays open for another
    // try.
    if (result->Result == 0)
        return PasswordMessage(std::string(T::kFailed) + std::to_string(result->Result));
    rt::Ref<SelfUserInfo> self = GameState::Self();
    // Only kind 10 changes, to 1; an account of another kind keeps its own.
    if (self->AccountKind == 10)
        self->AccountKind = 1;
    PasswordMessage(T::kDone);
    Close(nullptr);
}

void PasswordChangePanel::Close(rt::Ref<OlvexEngine::GameObject>)
{
    account::Panels()->ClosePanel(get_gameObject());
}

// ---- [Password change with the saved password] ----

OLX_REGISTER(PasswordChangeSavePanel, "", rt::kGameImageName)
{
    c.field("submitButton", &PasswordChangeSavePanel::submitButton, rt::Public);
    c.field("closeButton", &PasswordChangeSavePanel::closeButton, rt::Public);
    c.field("oldInput", &PasswordChangeSavePanel::oldInput, rt::Public);
    c.field("newInput", &PasswordChangeSavePanel::newInput, rt::Public);
    c.field("confirmInput", &PasswordChangeSavePanel::confirmInput, rt::Public);
    c.method("Start", &PasswordChangeSavePanel::Start);
    c.method("OnDestroy", &PasswordChangeSavePanel::OnDestroy);
}

void PasswordChangeSavePanel::Start()
{
    account::Hook(submitButton, this, &PasswordChangeSavePanel::Submit);
    account::Hook(closeButton, this, &PasswordChangeSavePanel::Close);
    listener = rt::Bind(this, &PasswordChangeSavePanel::OnResult);
    ListenForPassword(listener);
    account::Disconnect();
}

void PasswordChangeSavePanel::OnDestroy()
{
    StopListening(listener);
    listener = nullptr;
}

void PasswordChangeSavePanel::Submit(rt::Ref<OlvexEngine::GameObject>)
{
    GameLog::Log(ScreenText(T::kSubmitLine));
    // The inputs are read directly below, without InputText's check, so all three must be alive.
    // If one is not, the submission ends without a message.
    if (!Alive(oldInput.get()) || !Alive(newInput.get()) || !Alive(confirmInput.get()))
        return;
    rt::Ref<rt::String> old = oldInput->get_value();
    if (sys::Str::IsNullOrEmpty(old))
        return PasswordMessage(T::kOldMissing);
    oldDigest = Digest(old);
    rt::Ref<rt::String> typed = newInput->get_value();
    if (sys::Str::IsNullOrEmpty(typed))
        return PasswordMessage(T::kNewMissing);
    rt::Ref<rt::String> again = confirmInput->get_value();
    if (sys::Str::IsNullOrEmpty(again))
        return PasswordMessage(T::kConfirmMissing);
    if (!AsciiOnly(typed) || !AsciiOnly(again))
        return PasswordMessage(T::kNotAscii);
    newDigest = Digest(typed);
    // The typed text itself is kept beside the digests because OnResult stores it in the own
    // user's record once the server has agreed.
    newPassword = again;
    confirmDigest = Digest(again);
    if (!sys::Str::Equals(newDigest, confirmDigest))
        return PasswordMessage(T::kMismatch);
    account::Connect();
    NetProtocol::SendModifyPassword(oldDigest, confirmDigest);
}

void PasswordChangeSavePanel::OnResult(rt::Ref<CMD_GP_ModifyLogonPwdResult> result)
{
    if (result->Result == 0)
        return PasswordMessage(std::string(T::kFailed) + std::to_string(result->Result));
    // The hint is looked up by name among the scene's objects; when there is none, nothing is
    // destroyed and the rest goes on.
    if (rt::Ref<OlvexEngine::GameObject> hint = OlvexEngine::GameObject::Find(ScreenText(T::kHintObject)))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(hint.get()));
    PasswordMessage(T::kDone);
    // Record and saved digest change only past the refusal check, so a refused change leaves the
    // old logon data in place. Unlike PasswordChangePanel, this panel does not close itself
    // afterwards.
    GameState::Self()->Password = newPassword;
    // The saved account logs on with the new password's digest from now on.
    SavedLogonDigest::Write(newPassword ? Digest(newPassword) : ScreenText(""));
    GameLog::Log(ScreenText(T::kSavedLine));
}

void PasswordChangeSavePanel::Close(rt::Ref<OlvexEngine::GameObject>)
{
    account::Panels()->ClosePanel(get_gameObject());
}

// ---- [Identity] ----

OLX_REGISTER(IdentityVerifyPanel, "", rt::kGameImageName)
{
    c.field("submitButton", &IdentityVerifyPanel::submitButton, rt::Public);
    c.field("closeButton", &IdentityVerifyPanel::closeButton, rt::Public);
    c.field("numberInput", &IdentityVerifyPanel::numberInput, rt::Public);
    c.field("nameInput", &IdentityVerifyPanel::nameInput, rt::Public);
    c.method("Start", &IdentityVerifyPanel::Start);
    c.method("OnDestroy", &IdentityVerifyPanel::OnDestroy);
    c.method("OnReply", &IdentityVerifyPanel::OnReply);
}

void IdentityVerifyPanel::Start()
{
    account::Hook(submitButton, this, &IdentityVerifyPanel::Submit);
    account::Hook(closeButton, this, &IdentityVerifyPanel::Close);
}

void IdentityVerifyPanel::OnDestroy()
{
    // An answer still on its way reaches nobody once the panel is gone.
    if (listener)
        NetEvents::RemoveWebResult(listener.get());
    listener = nullptr;
}

void IdentityVerifyPanel::Submit(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<rt::String> number = InputText(numberInput);
    if (sys::Str::IsNullOrEmpty(number))
        return PasswordMessage(kNumberMissing);
    rt::Ref<rt::String> name = InputText(nameInput);
    if (sys::Str::IsNullOrEmpty(name))
        return PasswordMessage(kNameMissing);
    nameText = name;
    numberText = number;
    // Fetched here but tested only inside the try, so a missing runner ends in the same log line
    // as other failures to send.
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    try
    {
        rt::Ref<SelfUserInfo> self = GameState::Self();
        rt::Ref<WebParameters> query = rt::New<WebParameters>();
        // The service reads the name as code page 936 bytes: escaped here, passed on as they are.
        query->set_Item(ScreenText(kNameKey), WebOrderSender::EscapedCodePage936(name));
        query->set_Item(ScreenText(kNumberKey), number);
        // A user without an account or session text still sends both keys, with a replacement
        // string instead of null.
        query->set_Item(ScreenText(kAccountKey), self->Account ? self->Account : ScreenText(""));
        query->set_Item(ScreenText(kTokenKey), self->SessionText ? self->SessionText : ScreenText(""));
        // The user id only: the two identity texts stay out of the log.
        LogLine(kSubmitLine + std::to_string(self->UserId));
        // The field remembers just one listener, so the one from an earlier submission has to be
        // removed before the field is overwritten. Otherwise OnDestroy could no longer take it
        // away.
        if (listener)
            NetEvents::RemoveWebResult(listener.get());
        listener = rt::Bind(this, &IdentityVerifyPanel::OnReply);
        // Set before the request starts, so the listener is in place whenever the reply comes. If
        // sending fails, it stays until the next submission or OnDestroy removes it.
        NetEvents::SetWebResult(listener.get());
        if (!Alive(runner.get()))
            rt::ThrowNullReference();
        runner->Get(ScreenText(account::Plain(ServerConfig::get_WebBase()) + kPath), query);
    }
    catch (rt::ManagedThrow& error)
    {
        LogLine("identity check not sent: " + account::Plain(error.get()->get_Message()));
    }
}

void IdentityVerifyPanel::OnReply(rt::Ref<rt::String> reply)
{
    // Removed before the reply is read, so each submission handles one reply at most, even when
    // reading it fails.
    if (listener)
        NetEvents::RemoveWebResult(listener.get());
    listener = nullptr;
    int32_t code = -1;
    rt::Ref<rt::String> message;
    try
    {
        // A null reply is thrown on purpose, so it takes the same path as unreadable JSON: one log
        // line, no message to the player and no change to the account.
        if (!reply)
            rt::ThrowNullReference();
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(reply);
        code = json->get_Item(ScreenText(kCodeMember))->GetInt();
        message = json->get_Item(ScreenText(kMessageMember))->GetString();
    }
    catch (rt::ManagedThrow&)
    {
        LogLine(kUnreadableLine);
        return;
    }
    // The service's message is shown for every code that could be read, but only code 0 goes on to
    // change the account.
    PasswordMessage(account::Plain(message));
    if (code != 0)
        return;
    // The state is set before the refresh, so the refresh already finds the new value.
    GameState::Self()->AccountState = 1;
    GameData::RefreshUserInfo();
    // The pointer is tested before the call because it may be unset. When it is unset or returns
    // false, the account stays verified but the panel is left open.
    if (ShowAccountMenuMark == nullptr || !ShowAccountMenuMark())
    {
        LogLine(kNoMenuLine);
        return;
    }
    Close(nullptr);
}

void IdentityVerifyPanel::Close(rt::Ref<OlvexEngine::GameObject>)
{
    account::Panels()->ClosePanel(get_gameObject());
}
