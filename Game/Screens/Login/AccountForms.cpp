#include "Game/Screens/Login/AccountForms.h"

#include "Game/App/GameData.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"

using namespace web_screens;

OLX_REGISTER(AccountRegisterPanel, "", rt::kGameImageName)
{
    c.field("accountInput", &AccountRegisterPanel::accountInput, rt::Public);
    c.field("passwordInput", &AccountRegisterPanel::passwordInput, rt::Public);
    c.field("confirmInput", &AccountRegisterPanel::confirmInput, rt::Public);
    c.field("submitButton", &AccountRegisterPanel::submitButton, rt::Public);
    c.method("Start", &AccountRegisterPanel::Start);
    c.method("OnDestroy", &AccountRegisterPanel::OnDestroy);
}

OLX_REGISTER(IdentityRegisterPanel, "", rt::kGameImageName)
{
    c.field("nameInput", &IdentityRegisterPanel::nameInput, rt::Public);
    c.field("idInput", &IdentityRegisterPanel::idInput, rt::Public);
}

OLX_REGISTER(PasswordResetPanel, "", rt::kGameImageName)
{
    c.field("codeButton", &PasswordResetPanel::codeButton, rt::Public);
    c.field("confirmButton", &PasswordResetPanel::confirmButton, rt::Public);
    c.field("backButton", &PasswordResetPanel::backButton, rt::Public);
    c.field("stepOne", &PasswordResetPanel::stepOne, rt::Public);
    c.field("stepTwo", &PasswordResetPanel::stepTwo, rt::Public);
    c.field("phoneInput", &PasswordResetPanel::phoneInput, rt::Public);
    c.field("codeInput", &PasswordResetPanel::codeInput, rt::Public);
    c.field("passwordInput", &PasswordResetPanel::passwordInput, rt::Public);
    c.field("confirmInput", &PasswordResetPanel::confirmInput, rt::Public);
    c.ctor(&PasswordResetPanel::ctor);
    c.method("Start", &PasswordResetPanel::Start);
    c.method("OnDestroy", &PasswordResetPanel::OnDestroy);
}

OLX_REGISTER(PhoneResetPanel, "", rt::kGameImageName)
{
    c.field("codeButton", &PhoneResetPanel::codeButton, rt::Public);
    c.field("confirmButton", &PhoneResetPanel::confirmButton, rt::Public);
    c.field("backButton", &PhoneResetPanel::backButton, rt::Public);
    c.field("stepOne", &PhoneResetPanel::stepOne, rt::Public);
    c.field("stepTwo", &PhoneResetPanel::stepTwo, rt::Public);
    c.field("accountInput", &PhoneResetPanel::accountInput, rt::Public);
    c.field("codeInput", &PhoneResetPanel::codeInput, rt::Public);
    c.field("passwordInput", &PhoneResetPanel::passwordInput, rt::Public);
    c.field("confirmInput", &PhoneResetPanel::confirmInput, rt::Public);
    c.ctor(&PhoneResetPanel::ctor);
    c.method("Start", &PhoneResetPanel::Start);
    c.method("OnDestroy", &PhoneResetPanel::OnDestroy);
}

namespace
{
using Query = WebParameters;
using F = AccountForms;

bool Blank(const rt::Ref<rt::String>& text)
{
    return !text || text->Length() == 0;
}

void FormBox(const std::string& text)
{
    Screens().ShowMessageBox("", text, true, F::kCaption, {});
}

rt::Ref<rt::String> ValueOf(const rt::Ref<UIInput>& input)
{
    return Alive(input.get()) ? input->get_value() : nullptr;
}

rt::Ref<rt::String> ValueOfObject(const rt::Ref<OlvexEngine::GameObject>& input)
{
    return Alive(input.get()) ? ValueOf(input->GetComponent<UIInput>()) : nullptr;
}

template <class Panel>
void HookForm(const rt::Ref<OlvexEngine::GameObject>& button, Panel* panel,
              void (Panel::*method)(rt::Ref<OlvexEngine::GameObject>))
{
    if (Alive(button.get()))
        UIInputHook::GetOrAdd(button)->clickHandler = rt::Bind(panel, method);
}

void Put(const rt::Ref<Query>& query, const char* key, const rt::Ref<rt::String>& value)
{
    query->set_Item(Text(key), value ? value : Text(""));
}

// The own user's code value the requests carry (0 before any logon).
rt::Ref<rt::String> UserCode()
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    return Text(std::to_string(self ? self->ValueA6 : 0));
}

bool Ascii(const rt::Ref<rt::String>& password)
{
    if (AccountForms::IsAsciiText(password))
        return true;
    FormBox(F::kNonAsciiText);
    return false;
}

// The reply's status and message; false (logged) for a failed request or an unreadable reply.
bool ReadReply(const rt::Ref<rt::String>& text, const char* what, rt::Ref<LitJson::JsonData>* json, int32_t* status)
{
    if (!text)
    {
        FormBox(F::kFailedText);
        return false;
    }
    try
    {
        *json = LitJson::JsonMapper::ToObject(text);
        *status = Member(*json, F::kStatusMember)->GetInt();
        return true;
    }
    catch (rt::ManagedThrow& thrown)
    {
        web_screens::ReportUnreadable(std::string(what) + " answer unreadable: " + ThrownMessage(thrown));
        return false;
    }
}

std::string MessageOf(const rt::Ref<LitJson::JsonData>& json)
{
    try
    {
        return Utf8(TextMember(json, F::kMessageMember));
    }
    catch (rt::ManagedThrow&)
    {
        return std::string();
    }
}

// A code request's answer: the code's number on success (the state then 0); a refusal shows the
// service's message. False when no number came.
bool ReadCodeReply(const rt::Ref<rt::String>& text, const std::string& what, int32_t* codeState, int32_t* number)
{
    rt::Ref<LitJson::JsonData> json;
    int32_t status = 0;
    if (!ReadReply(text, what.c_str(), &json, &status))
        return false;
    Engine().Log(what + " answer status " + std::to_string(status));
    if (status != 0)
    {
        FormBox(MessageOf(json));
        return false;
    }
    *codeState = 0;
    try
    {
        *number = Member(json, F::kDataMember)->GetInt();
    }
    catch (rt::ManagedThrow& thrown)
    {
        Engine().Log(what + " answer without its number: " + ThrownMessage(thrown));
        return false;
    }
    FormBox(MessageOf(json));
    return true;
}

void CloseForm(OlvexEngine::ScriptBehaviour* panel)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(panel->get_gameObject());
    else
        OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
}

void ShowGroups(const rt::Ref<OlvexEngine::GameObject>& one, const rt::Ref<OlvexEngine::GameObject>& two, bool first)
{
    if (Alive(one.get()))
        one->SetActive(first);
    if (Alive(two.get()))
        two->SetActive(!first);
}
} // namespace

bool AccountForms::IsAsciiText(const rt::Ref<rt::String>& text)
{
    if (!text)
        return true;
    for (char16_t c : text->View())
        if (c > 0x7F)
            return false;
    return true;
}

// ---- [AccountRegisterPanel] ----

void AccountRegisterPanel::Start()
{
    HookForm(submitButton, this, &AccountRegisterPanel::Submit);
}

void AccountRegisterPanel::OnDestroy()
{
    StopListening(listener);
}

void AccountRegisterPanel::Submit(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<rt::String> typedAccount = ValueOfObject(accountInput);
    rt::Ref<rt::String> typedPassword = ValueOfObject(passwordInput);
    rt::Ref<rt::String> confirmation = ValueOfObject(confirmInput);
    accountText = typedAccount;
    passwordText = typedPassword;
    if (Blank(typedAccount))
        return FormBox(kEmptyAccountText);
    if (Blank(typedPassword))
        return FormBox(kEmptyPasswordText);
    if (!CheckMore())
        return;
    if (Blank(confirmation))
        return FormBox(kEmptyConfirmText);
    if (Utf8(typedPassword) != Utf8(confirmation))
        return FormBox(kMismatchText);
    if (!Ascii(typedPassword))
        return;

    rt::Ref<Query> query = rt::New<Query>();
    Put(query, F::kAccountKey, typedAccount);
    Put(query, F::kPasswordKey, GameUtil::Md5Hex(typedPassword));
    Put(query, F::kPlatformKey, DeviceInfo::PlatformName());
    Put(query, F::kDeviceKey, DeviceInfo::GetDeviceId());
    Put(query, F::kUserCodeKey, UserCode());
    AddFields(query);
    Screens().ShowWaiting(kWaitSeconds);
    if (!listener)
        listener = rt::Bind(this, &AccountRegisterPanel::OnReply);
    if (!StartWebGet(listener, Path(), query))
        Screens().HideWaiting();
}

void AccountRegisterPanel::OnReply(rt::Ref<rt::String> text)
{
    StopListening(listener);
    Screens().HideWaiting();
    rt::Ref<LitJson::JsonData> json;
    int32_t status = 0;
    if (!ReadReply(text, "registration", &json, &status))
        return;
    if (status != 0)
        return FormBox(MessageOf(json));
    FormBox(kRegisteredText);
    LoginPanel::LogOnAs(accountText, passwordText);
}

// ---- [IdentityRegisterPanel] ----

bool IdentityRegisterPanel::CheckMore()
{
    nameText = ValueOf(nameInput);
    if (Blank(nameText))
    {
        FormBox(kEmptyNameText);
        return false;
    }
    idText = ValueOf(idInput);
    if (Blank(idText))
    {
        FormBox(kEmptyIdText);
        return false;
    }
    return true;
}

void IdentityRegisterPanel::AddFields(const rt::Ref<Query>& query)
{
    Put(query, F::kNameKey, nameText);
    // Code page 936 bytes, escaped here; the runner passes escapes on unchanged.
    Put(query, F::kIdKey, GameUtil::EscapeGbk(idText));
}

// ---- [PasswordResetPanel] ----

void PasswordResetPanel::ctor()
{
    codeState = -1;
    stepOneShown = true;
}

void PasswordResetPanel::Start()
{
    HookForm(codeButton, this, &PasswordResetPanel::RequestCode);
    HookForm(confirmButton, this, &PasswordResetPanel::Confirm);
    HookForm(backButton, this, &PasswordResetPanel::Back);
}

void PasswordResetPanel::OnDestroy()
{
    StopListening(listener);
}

void PasswordResetPanel::Send(void (PasswordResetPanel::*reply)(rt::Ref<rt::String>), const rt::Ref<Query>& query)
{
    StopListening(listener);
    listener = rt::Bind(this, reply);
    StartWebGet(listener, kPath, query);
}

void PasswordResetPanel::RequestCode(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<rt::String> phone = ValueOf(phoneInput);
    if (Blank(phone))
        return FormBox(kEmptyPhoneText);
    if (!GameUtil::IsPhoneText(phone))
        return FormBox(kNotPhoneText);
    rt::Ref<Query> query = rt::New<Query>();
    Put(query, F::kPhoneKey, phone);
    Put(query, F::kActionKey, Text(kCodeAction));
    Send(&PasswordResetPanel::OnCodeReply, query);
}

void PasswordResetPanel::OnCodeReply(rt::Ref<rt::String> text)
{
    StopListening(listener);
    ReadCodeReply(text, "reset code", &codeState, &codeId);
}

void PasswordResetPanel::Confirm(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<Query> query = rt::New<Query>();
    if (stepOneShown)
    {
        if (codeState != 0)
            return FormBox(kCodeFirstText);
        rt::Ref<rt::String> code = ValueOf(codeInput);
        if (Blank(code))
            return FormBox(kEmptyCodeText);
        Put(query, F::kActionKey, Text(kCheckAction));
        Put(query, F::kCodeIdKey, Text(std::to_string(codeId)));
        Put(query, F::kCodeKey, code);
        return Send(&PasswordResetPanel::OnCheckReply, query);
    }
    rt::Ref<rt::String> newPassword = ValueOf(passwordInput);
    rt::Ref<rt::String> confirmation = ValueOf(confirmInput);
    if (Blank(newPassword))
        return FormBox(kEmptyPasswordText);
    if (Blank(confirmation))
        return FormBox(kEmptyConfirmText);
    if (Utf8(newPassword) != Utf8(confirmation))
        return FormBox(kMismatchText);
    if (!Ascii(newPassword))
        return;
    passwordText = newPassword;
    Put(query, F::kActionKey, Text(kResetAction));
    // The service must know whose password changes: the phone and its verified code go along.
    Put(query, F::kPhoneKey, ValueOf(phoneInput));
    Put(query, F::kCodeIdKey, Text(std::to_string(codeId)));
    Put(query, F::kCodeKey, ValueOf(codeInput));
    Put(query, F::kPlatformKey, Text(kPlatformText));
    Put(query, F::kDeviceKey, DeviceInfo::GetDeviceId());
    Put(query, F::kUserCodeKey, UserCode());
    Put(query, F::kDigestKey, GameUtil::Md5Hex(newPassword));
    Send(&PasswordResetPanel::OnResetReply, query);
}

void PasswordResetPanel::OnCheckReply(rt::Ref<rt::String> text)
{
    StopListening(listener);
    rt::Ref<LitJson::JsonData> json;
    int32_t status = 0;
    if (!ReadReply(text, "reset check", &json, &status))
        return;
    if (status != 0)
        return FormBox(MessageOf(json));
    ShowStep(false);
}

void PasswordResetPanel::OnResetReply(rt::Ref<rt::String> text)
{
    StopListening(listener);
    rt::Ref<LitJson::JsonData> json;
    int32_t status = 0;
    if (!ReadReply(text, "reset", &json, &status))
        return;
    FormBox(MessageOf(json));
    if (status != 0)
        return;
    try
    {
        accountText = TextMember(Member(json, F::kDataMember)->get_Item(0), F::kAccountMember);
    }
    catch (rt::ManagedThrow& thrown)
    {
        Engine().Log("reset answer without its account: " + ThrownMessage(thrown));
        return;
    }
    if (Blank(accountText))
        return;
    LoginPanel::LogOnAs(accountText, passwordText);
    CloseForm(this);
}

void PasswordResetPanel::Back(rt::Ref<OlvexEngine::GameObject>)
{
    if (stepOneShown)
        return CloseForm(this);
    ShowStep(true);
}

void PasswordResetPanel::ShowStep(bool one)
{
    stepOneShown = one;
    ShowGroups(stepOne, stepTwo, one);
}

// ---- [PhoneResetPanel] ----

void PhoneResetPanel::ctor()
{
    codeState = -1;
    stepOneShown = true;
}

void PhoneResetPanel::Start()
{
    HookForm(codeButton, this, &PhoneResetPanel::OnRequestCode);
    HookForm(confirmButton, this, &PhoneResetPanel::OnConfirm);
    HookForm(backButton, this, &PhoneResetPanel::OnBack);
}

void PhoneResetPanel::OnDestroy()
{
    StopListening(listener);
}

void PhoneResetPanel::OnRequestCode(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<rt::String> account = ValueOf(accountInput);
    if (Blank(account))
        return FormBox(kEmptyAccountText);
    rt::Ref<Query> query = rt::New<Query>();
    Put(query, F::kAccountKey, account);
    Put(query, F::kActionKey, Text(kCodeAction));
    StopListening(listener);
    listener = rt::Bind(this, &PhoneResetPanel::OnCodeReply);
    StartWebGet(listener, kPath, query);
}

void PhoneResetPanel::OnCodeReply(rt::Ref<rt::String> text)
{
    StopListening(listener);
    if (ReadCodeReply(text, "phone code", &codeState, &codeNumber))
        Engine().Log("phone code obtained");
}

void PhoneResetPanel::OnConfirm(rt::Ref<OlvexEngine::GameObject>)
{
    if (stepOneShown)
    {
        if (codeState != 0)
            return FormBox(kCodeFirstText);
        if (Blank(ValueOf(codeInput)))
            return FormBox(kEmptyCodeText);
        return ShowStep(false);
    }
    rt::Ref<rt::String> newPassword = ValueOf(passwordInput);
    rt::Ref<rt::String> confirmation = ValueOf(confirmInput);
    if (Blank(newPassword))
        return FormBox(kEmptyPasswordText);
    if (Blank(confirmation))
        return FormBox(kEmptyConfirmText);
    if (Utf8(newPassword) != Utf8(confirmation))
        return FormBox(kMismatchText);
    if (!Ascii(confirmation))
        return;
    rt::Ref<Query> query = rt::New<Query>();
    Put(query, F::kAccountKey, ValueOf(accountInput));
    Put(query, F::kNumberKey, Text(std::to_string(codeNumber)));
    // Only the digest leaves the device, as with every other password.
    Put(query, F::kDigestKey, GameUtil::Md5Hex(confirmation));
    Put(query, F::kCodeKey, ValueOf(codeInput));
    Put(query, F::kActionKey, Text(kResetAction));
    StopListening(listener);
    listener = rt::Bind(this, &PhoneResetPanel::OnResetReply);
    StartWebGet(listener, kPath, query);
}

void PhoneResetPanel::OnResetReply(rt::Ref<rt::String> text)
{
    StopListening(listener);
    rt::Ref<LitJson::JsonData> json;
    int32_t status = 0;
    if (!ReadReply(text, "phone reset", &json, &status))
        return;
    if (status != 0)
        return FormBox(MessageOf(json));
    try
    {
        codeNumber = Member(json, F::kDataMember)->GetInt();
    }
    catch (rt::ManagedThrow& thrown)
    {
        Engine().Log("phone reset answer without its number: " + ThrownMessage(thrown));
    }
    FormBox(MessageOf(json));
    CloseForm(this);
    Engine().Log("phone reset done");
}

void PhoneResetPanel::OnBack(rt::Ref<OlvexEngine::GameObject>)
{
    if (stepOneShown)
        return CloseForm(this);
    ShowStep(true);
}

void PhoneResetPanel::ShowStep(bool one)
{
    stepOneShown = one;
    ShowGroups(stepOne, stepTwo, one);
}
