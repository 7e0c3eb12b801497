#pragma once
// The login screen's forms over the web service; each checks its inputs in a fixed order, shows
// the first check that fails in a box and then sends nothing:
// - AccountRegisterPanel: account, password and its confirmation; on success the new account
//   logs on (LoginPanel::LogOnAs). IdentityRegisterPanel adds a name and an id number, checked
//   between the password and its confirmation, and has a path of its own.
// - PasswordResetPanel: step 1 asks for a code for a phone (digits only) and checks the typed code, step 2 sets
//   the new password twice; success logs on with the account the reply names (not the phone).
// - PhoneResetPanel: asks for a code for an account, then sends account, code and new password in
//   one request; success closes it, no logon follows.
// Passwords only ever leave as their digest (GameUtil::Md5Hex). A password with a character
// outside ASCII is refused with kNonAsciiText, since the digest would turn every such character
// into '?' and different passwords would share one digest. Every request replaces the one
// web-result listener. No log line carries a password, a digest or a code.
// Threads: main thread (taps, web results).
#include "Game/Net/NetEvents.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

// What the forms share: checks, messages and the request around the web-request runner.
struct AccountForms
{
    // True when every character of the text is ASCII (0 to 127).
    static bool IsAsciiText(const rt::Ref<rt::String>& text);
    static inline const char* kNonAsciiText =
        "A password may hold only the letters, digits and signs of an English keyboard.";
    static inline const char* kCaption = "OK";
    static inline const char* kFailedText = "The service could not be reached. Please try again.";
    // Reply members.
    static inline const char* kStatusMember = "status";
    static inline const char* kMessageMember = "message";
    static inline const char* kDataMember = "data";
    static inline const char* kAccountMember = "account";
    // Query keys.
    static inline const char* kAccountKey = "account";
    static inline const char* kPasswordKey = "password";
    static inline const char* kPlatformKey = "platform";
    static inline const char* kDeviceKey = "device";
    static inline const char* kUserCodeKey = "uc";
    static inline const char* kNameKey = "name";
    static inline const char* kIdKey = "idno";
    static inline const char* kPhoneKey = "phone";
    static inline const char* kActionKey = "action";
    static inline const char* kCodeIdKey = "codeid";
    static inline const char* kCodeKey = "code";
    static inline const char* kDigestKey = "digest";
    static inline const char* kNumberKey = "number";
};

class AccountRegisterPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AccountRegisterPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> accountInput;
    rt::Ref<OlvexEngine::GameObject> passwordInput;
    rt::Ref<OlvexEngine::GameObject> confirmInput;
    rt::Ref<OlvexEngine::GameObject> submitButton;
    rt::Ref<rt::String> accountText;
    rt::Ref<rt::String> passwordText;

    void Start();
    void OnDestroy();
    void Submit(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnReply(rt::Ref<rt::String> text);

    static inline const char* kPath = "/api/register";
    static inline const char* kEmptyAccountText = "Please enter an account.";
    static inline const char* kEmptyPasswordText = "Please enter a password.";
    static inline const char* kEmptyConfirmText = "Please enter the password a second time.";
    static inline const char* kMismatchText = "The two passwords differ.";
    static inline const char* kRegisteredText = "Your account was made. Logging on...";
    static constexpr float kWaitSeconds = 10.0f;

protected:
    rt::Ref<WebResultHandler> listener;
    // The extra checks between the password and its confirmation; false after a box.
    virtual bool CheckMore() { return true; }
    virtual void AddFields(const rt::Ref<sys::Dictionary<rt::Ref<rt::String>, rt::Ref<rt::String>>>&) {}
    virtual const char* Path() const { return kPath; }
};

class IdentityRegisterPanel : public AccountRegisterPanel
{
    OLX_CLASS(IdentityRegisterPanel, AccountRegisterPanel)

public:
    rt::Ref<UIInput> nameInput;
    rt::Ref<UIInput> idInput;
    rt::Ref<rt::String> nameText;
    rt::Ref<rt::String> idText;

    static inline const char* kIdentityPath = "/api/register/identity";
    static inline const char* kEmptyNameText = "Please enter your name.";
    static inline const char* kEmptyIdText = "Please enter your id number.";

protected:
    bool CheckMore() override;
    void AddFields(const rt::Ref<sys::Dictionary<rt::Ref<rt::String>, rt::Ref<rt::String>>>& query) override;
    const char* Path() const override { return kIdentityPath; }
};

class PasswordResetPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PasswordResetPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> codeButton;
    rt::Ref<OlvexEngine::GameObject> confirmButton;
    rt::Ref<OlvexEngine::GameObject> backButton;
    rt::Ref<OlvexEngine::GameObject> stepOne;
    rt::Ref<OlvexEngine::GameObject> stepTwo;
    rt::Ref<UIInput> phoneInput;
    rt::Ref<UIInput> codeInput;
    rt::Ref<UIInput> passwordInput;
    rt::Ref<UIInput> confirmInput;
    rt::Ref<rt::String> accountText;
    rt::Ref<rt::String> passwordText;
    int32_t codeId;
    int32_t codeState;
    bool stepOneShown;

    void ctor();
    void Start();
    void OnDestroy();
    void RequestCode(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnCodeReply(rt::Ref<rt::String> text);
    void Confirm(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnCheckReply(rt::Ref<rt::String> text);
    void OnResetReply(rt::Ref<rt::String> text);
    void Back(rt::Ref<OlvexEngine::GameObject> clicked);

    static inline const char* kPath = "/api/reset";
    static inline const char* kCodeAction = "sendcode";
    static inline const char* kCheckAction = "checkcode";
    static inline const char* kResetAction = "reset";
    static inline const char* kPlatformText = "ios";
    static inline const char* kEmptyPhoneText = "Please enter your phone number.";
    // A phone of letters or blanks gets no code: the service would send one to no phone.
    static inline const char* kNotPhoneText = "A phone number holds only digits.";
    static inline const char* kCodeFirstText = "Please ask for a code first.";
    static inline const char* kEmptyCodeText = "Please enter the code you were sent.";
    static inline const char* kEmptyPasswordText = "Please enter a new password.";
    static inline const char* kEmptyConfirmText = "Please enter the new password a second time.";
    static inline const char* kMismatchText = "The two passwords differ.";

private:
    rt::Ref<WebResultHandler> listener;
    void Send(void (PasswordResetPanel::*reply)(rt::Ref<rt::String>),
              const rt::Ref<sys::Dictionary<rt::Ref<rt::String>, rt::Ref<rt::String>>>& query);
    void ShowStep(bool one);
};

class PhoneResetPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PhoneResetPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> codeButton;
    rt::Ref<OlvexEngine::GameObject> confirmButton;
    rt::Ref<OlvexEngine::GameObject> backButton;
    rt::Ref<OlvexEngine::GameObject> stepOne;
    rt::Ref<OlvexEngine::GameObject> stepTwo;
    rt::Ref<UIInput> accountInput;
    rt::Ref<UIInput> codeInput;
    rt::Ref<UIInput> passwordInput;
    rt::Ref<UIInput> confirmInput;
    int32_t codeNumber;
    int32_t codeState;
    bool stepOneShown;

    void ctor();
    void Start();
    void OnDestroy();
    void OnRequestCode(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnCodeReply(rt::Ref<rt::String> text);
    void OnConfirm(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnResetReply(rt::Ref<rt::String> text);
    void OnBack(rt::Ref<OlvexEngine::GameObject> clicked);

    static inline const char* kPath = "/api/phonereset";
    static inline const char* kCodeAction = "code";
    static inline const char* kResetAction = "reset";
    static inline const char* kEmptyAccountText = "Please enter your account.";          // R1
    static inline const char* kCodeFirstText = "Please ask for a code first.";           // C1
    static inline const char* kEmptyCodeText = "Please enter the code you were sent.";   // C2
    static inline const char* kEmptyPasswordText = "Please enter a new password.";       // C3
    static inline const char* kEmptyConfirmText = "Please enter the new password again."; // C4
    static inline const char* kMismatchText = "The two passwords differ.";               // C5

private:
    rt::Ref<WebResultHandler> listener;
    void ShowStep(bool one);
};
