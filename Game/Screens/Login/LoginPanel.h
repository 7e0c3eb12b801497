#pragma once
// The login screen's behaviour: the version check against the web service (a newer version on
// the service opens the update prompt, given the reply's download address, instead of going on),
// the account logon from the inputs, quick start, the messaging-app login, the buttons that open
// the registration and reset forms, the show-password box, and the logon's answers: success
// stores the account (the name saved with the preferences at once, the password's digest in the
// credential store; the earlier versions' file goes only once both are on disk) and goes to the
// loading scene, after one box when they could not be saved; a refusal, a server that cannot be
// reached and a lost connection each show one box. A damaged file of the earlier versions is
// set aside as "account.dat.damaged" and the saved logon used.
// The version check runs when the start-up screen asks. After an account switch the player
// confirmed, it logs on with the launch link's account (the link's password only ever as its
// digest, forgotten once sent). No log line carries a password or its digest.
// Threads: main thread (engine messages, network events, web results).
#include "Game/Content/ContentNames.h"
#include "Game/Net/NetEvents.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class LoginPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(LoginPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> loginButton;
    rt::Ref<OlvexEngine::GameObject> accountInput;
    rt::Ref<OlvexEngine::GameObject> passwordInput;
    rt::Ref<OlvexEngine::GameObject> wechatButton;
    rt::Ref<OlvexEngine::GameObject> connectingIndicator;
    rt::Ref<OlvexEngine::GameObject> viewA;
    rt::Ref<OlvexEngine::GameObject> viewB;
    rt::Ref<OlvexEngine::GameObject> viewC;
    // D: quick start; E and F: the registration and the reset forms.
    rt::Ref<OlvexEngine::GameObject> quickStartButton;
    rt::Ref<OlvexEngine::GameObject> registerButton;
    rt::Ref<OlvexEngine::GameObject> showPasswordToggle;
    rt::Ref<OlvexEngine::GameObject> resetButton;
    bool viewSwitchState;
    rt::Ref<rt::String> account;
    rt::Ref<rt::String> password;

    static inline rt::Ref<LoginPanel> Instance;
    static rt::Ref<LoginPanel> get_Instance();

    void Awake();
    void Start();
    void OnDestroy();
    void HookButtons();

    void CheckVersion();
    void OnVersionResult(rt::Ref<rt::String> text);
    void ContinueAfterUpdatePrompt();

    // The saved account (the earlier versions' file, when whole, wins over the preferences and the
    // credential store) goes into the inputs and, when both are there, logs on with a 5-s timeout.
    void LogonWithSavedAccount();
    // The folder of the earlier versions' file; null: the persistent data folder.
    static inline rt::Ref<rt::String> SavedAccountFolder;
    void OnLogonTimeout();
    void OnLogin(rt::Ref<OlvexEngine::GameObject> clicked);
    // Checked: the password shows as plain text; unchecked: masked.
    void OnShowPasswordToggle(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnShowPasswordChanged();
    void OnSwitchView(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnOpenAuxPanelA(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnOpenAuxPanelB(rt::Ref<OlvexEngine::GameObject> clicked);
    static bool IsWechatInstalled();
    void RequestWechatAuth();
    void OnWechatLogin(rt::Ref<OlvexEngine::GameObject> clicked);
    // The forms' logon after a registration or a reset: the panel (when there is one) keeps the
    // account and password for its success handling, and the logon carries the digest.
    static void LogOnAs(rt::Ref<rt::String> account, rt::Ref<rt::String> password);
    // Asks the web service for a fresh account behind the waiting indicator and logs it on; a
    // refusal shows the service's message.
    void OnQuickStart(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnQuickStartResult(rt::Ref<rt::String> text);
    bool quickStartAccount;
    void ConnectAndLogon(rt::Ref<rt::String> digest);
    // The logged-on account, its kind and its name, for the analytics service.
    void ReportAccountToAnalytics();
    void OnLogonReply(int32_t code, rt::Ref<rt::String> text);
    void OnConnectionState(int32_t state);

    static inline const char* kVersionPath = "/api/version";
    static inline const char* kQuickStartPath = "/api/quickstart";
    static inline const char* kAddressKey = "ip";
    static inline const char* kPlatformKey = "platform";
    static inline const char* kDeviceKey = "device";
    static inline const char* kAccountMember = "account";
    static inline const char* kPasswordMember = "password";
    static inline const char* kQuickStartText = "A new account was made for you. Logging on...";
    static constexpr float kQuickStartWaitSeconds = 10.0f;
    static inline const char* kVersionNumberKey = "ver";
    static inline const char* kVersionTextKey = "vertext";
    static inline const char* kStatusMember = "status";
    static inline const char* kMessageMember = "message";
    static inline const char* kDataMember = "data";
    static inline const char* kReviewMember = "review";
    static inline const char* kVersionMember = "version";
    static inline const char* kPromptMember = "prompt";
    static inline const char* kPromptSelector = "1";
    static inline const char* kTitle = "Login";
    static inline const char* kCaption = "OK";
    static inline const char* kEmptyAccountText = "Please enter your account.";
    static inline const char* kEmptyPasswordText = "Please enter your password.";
    static inline const char* kConnectionLostText = "The connection to the server was lost.";
    static inline const char* kLogonTimeoutText = "The server did not answer. Please try again.";
    static inline const char* kConnectionImpossibleText = "The server cannot be reached. Check your network.";
    static inline const char* kAutoLogonMarker = ContentNames::kAutoLogonMarker;
    static inline const char* kVersionOverlay = "VersionCheckOverlay";
    static inline const char* kDownloadMember = "download";
    static inline const char* kSwitchChild = "Icon";
    static inline const char* kSwitchSprites[2] = {"view_on", "view_off"};
    static inline const char* kReloginLine = "logging on with the account of the link";
    static inline const char* kLogonNotSavedLine = "the logon could not be saved on this device";
    static inline const char* kLogonNotSavedText =
        "Your logon could not be saved on this device. Next time, log on again by hand.";
    static inline const char* kDamagedSuffix = ".damaged";
    static constexpr float kLogonTimeoutSeconds = 5.0f;
    static constexpr int32_t kLogonSucceeded = 110;
    // The running platform, as the analytics report asks it (tests stand in another).
    static inline int32_t (*PlatformQuery)() = &OlvexEngine::Application::get_platform;
    static constexpr int32_t kEditorPlatformA = 0;
    static constexpr int32_t kEditorPlatformB = 7;
    static constexpr int32_t kQuickStartAccountType = 0;
    static constexpr int32_t kAccountType = 1;
    static constexpr int32_t kLogonRefused = 111;

private:
    rt::Ref<ServerNoticeHandler> noticeListener;
    rt::Ref<ConnectionStateHandler> stateListener;
    rt::Ref<WebResultHandler> versionListener;
    rt::Ref<WebResultHandler> quickStartListener;
    // An automatic logon whose timeout is still to come has had no answer, no refusal and no
    // connection message yet: its timeout speaks only then.
    bool awaitingLogon;
    // Told once a panel that the logon could not be kept on disk.
    bool toldLogonNotSaved;
    // The earlier versions' file read whole (its length is what its texts declare, the account
    // present, no control characters); false for a damaged one.
    static bool ReadEarlierAccountFile(rt::Ref<rt::String> fileName, rt::Ref<rt::String>* readAccount,
                                       rt::Ref<rt::String>* readPassword);
    // Renamed to "<file>.damaged", one log line naming both.
    static void SetEarlierAccountFileAside(rt::Ref<rt::String> fileName);
    static void DeleteEarlierAccountFile();
    static void GoToLoadingScene();
    void ShowBox(const char* title, const std::string& text);
    void HideIndicator();
    void ShowIndicator();
    void LogOnWithLinkAccount();
    static void DestroyNamed(const char* name);
};
