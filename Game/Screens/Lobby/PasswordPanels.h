#pragma once
// The account's credentials. `PasswordChangePanel` sets a new logon password (typed twice) with
// the password the client holds as the old one, and turns an account of kind 10 into kind 1 when
// the server took it. `PasswordChangeSavePanel` asks for the old password too and, once the server
// took the new one, keeps it as the saved login password (the credential store's entry the login
// panel reads). Both send the 154-byte password change (101/106) with digests and take the result
// (101/113): a result byte that is not 0 means done. `IdentityVerifyPanel` sends a name and an id
// number to the web service; its success marks the account verified (state 1), refreshes the
// score, shows the account menu's verified mark and closes.
//
// The two texts are compared by their digests (so end blanks do not count). A new password with a
// character outside ASCII is refused with a fixed message and nothing is sent: the digest turns
// such characters into '?', so different passwords would share one. Nothing is sent while an
// input is empty. The game connection is closed while a password panel is open; each submit
// connects first. No log line carries a password, a digest or an identity text.
// Failures: a saved-password panel without one of its inputs does nothing on submit; an identity
// reply that is not JSON is logged; without the account menu the identity success stops before
// the panel closes (logged).
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Game/Net/WebRequestRunner.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIInput;

struct PasswordTexts
{
    static inline const char* kInputTitle = "Password";
    static inline const char* kNewMissing = "Please enter the new password.";
    static inline const char* kConfirmMissing = "Please enter the new password again.";
    static inline const char* kOldMissing = "Please enter the old password.";
    static inline const char* kMismatch = "The two new passwords differ.";
    static inline const char* kNotAscii = "A password may use letters, digits and signs only.";
    static inline const char* kDone = "The password was changed.";
    static inline const char* kSavedTitle = "Saved";
    static inline const char* kFailed = "The password was not changed: ";
    static inline const char* kSubmitLine = "saved-password change submitted";
    static inline const char* kSavedLine = "saved password replaced";
    // The object a saved-password change removes (the login hint the account menu shows).
    static inline const char* kHintObject = "PasswordHint";
};

class PasswordChangePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PasswordChangePanel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> submitButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<UIInput> newInput;
    rt::Ref<UIInput> confirmInput;
    rt::Ref<ModifyPasswordHandler> listener;

    void Start();
    void OnDestroy();
    void Submit(rt::Ref<OlvexEngine::GameObject> clicked);
    void Close(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnResult(rt::Ref<CMD_GP_ModifyLogonPwdResult> result);
};

class PasswordChangeSavePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PasswordChangeSavePanel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> submitButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<UIInput> oldInput;
    rt::Ref<UIInput> newInput;
    rt::Ref<UIInput> confirmInput;
    rt::Ref<rt::String> newPassword;
    rt::Ref<rt::String> oldDigest;
    rt::Ref<rt::String> newDigest;
    rt::Ref<rt::String> confirmDigest;
    rt::Ref<ModifyPasswordHandler> listener;

    void Start();
    void OnDestroy();
    void Submit(rt::Ref<OlvexEngine::GameObject> clicked);
    void Close(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnResult(rt::Ref<CMD_GP_ModifyLogonPwdResult> result);
};

class IdentityVerifyPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(IdentityVerifyPanel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> submitButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<UIInput> numberInput; // the first input
    rt::Ref<UIInput> nameInput;   // the second
    rt::Ref<rt::String> nameText;
    rt::Ref<rt::String> numberText;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void Submit(rt::Ref<OlvexEngine::GameObject> clicked);
    void Close(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnReply(rt::Ref<rt::String> reply);

    // The account menu's verified mark: the menu fills it when it wakes (false: no menu).
    static inline bool (*ShowAccountMenuMark)() = nullptr;

    static inline const char* kPath = "/api/identity";
    static inline const char* kNameKey = "name";
    static inline const char* kNumberKey = "idcard";
    static inline const char* kAccountKey = "account";
    static inline const char* kTokenKey = "session";
    static inline const char* kCodeMember = "code";
    static inline const char* kMessageMember = "message";
    static inline const char* kNameMissing = "Please enter your name.";
    static inline const char* kNumberMissing = "Please enter your id number.";
    static inline const char* kSubmitLine = "identity check sent for user ";
    static inline const char* kUnreadableLine = "identity reply unreadable";
    static inline const char* kNoMenuLine = "identity verified, but no account menu to mark";
};
