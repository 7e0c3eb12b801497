/*
 * Brings the player from the login screen to the loading scene. A logon starts from typed text,
 * the saved account, a link or a quick start answer, and these four meet in ConnectAndLogon, which
 * connects and sends the account with an MD5 digest. Before that call, account and password must
 * describe this attempt, because OnLogonReply stores them when the server accepts. Refusals arrive
 * there too, while connection failures arrive in OnConnectionState. The version check leads into
 * the saved logon through ContinueAfterUpdatePrompt, unless a newer version opens a prompt first.
 */
#include "Game/Screens/Login/LoginPanel.h"

#include "Classes/Bridges/ProjectBridges.h"
#include "Game/App/DataFile.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Kits/AnalyticsKit.h"
#include "Platform/LitJson/JsonData.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/ClientStores.h"

OLX_REGISTER(LoginPanel, "", rt::kGameImageName)
{
    c.field("loginButton", &LoginPanel::loginButton, rt::Public);
    c.field("accountInput", &LoginPanel::accountInput, rt::Public);
    c.field("passwordInput", &LoginPanel::passwordInput, rt::Public);
    c.field("wechatButton", &LoginPanel::wechatButton, rt::Public);
    c.field("connectingIndicator", &LoginPanel::connectingIndicator, rt::Public);
    c.field("viewA", &LoginPanel::viewA, rt::Public);
    c.field("viewB", &LoginPanel::viewB, rt::Public);
    c.field("viewC", &LoginPanel::viewC, rt::Public);
    c.field("quickStartButton", &LoginPanel::quickStartButton, rt::Public);
    c.field("registerButton", &LoginPanel::registerButton, rt::Public);
    c.field("showPasswordToggle", &LoginPanel::showPasswordToggle, rt::Public);
    c.field("resetButton", &LoginPanel::resetButton, rt::Public);
    c.method("Awake", &LoginPanel::Awake);
    c.method("Start", &LoginPanel::Start);
    c.method("OnDestroy", &LoginPanel::OnDestroy);
    c.method("OnLogonTimeout", &LoginPanel::OnLogonTimeout);
}

namespace
{
rt::Ref<rt::String> LoginText(const char* text)
{
    return rt::NewStringUtf8(text);
}

// The input must be alive, since it is used without a test; OnLogin checks both inputs beforehand.
// An object without a UIInput gives null, which callers treat like an empty text.
rt::Ref<rt::String> InputValue(const rt::Ref<OlvexEngine::GameObject>& input)
{
    rt::Ref<UIInput> field = input->GetComponent<UIInput>();
    return Alive(field.get()) ? field->get_value() : nullptr;
}

void SetInputValue(const rt::Ref<OlvexEngine::GameObject>& input, rt::Ref<rt::String> value)
{
    if (!Alive(input.get()))
        return;
    rt::Ref<UIInput> field = input->GetComponent<UIInput>();
    if (Alive(field.get()))
        field->set_value(value);
}

// Null and zero length both count as empty. A single space has length 1 and passes as filled.
bool IsEmptyText(const rt::Ref<rt::String>& text)
{
    return !text || text->Length() == 0;
}
} // namespace

rt::Ref<LoginPanel> LoginPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void LoginPanel::Awake()
{
    // The first live panel keeps the role; a later one does not replace it.
    if (!Alive(Instance.get()))
        Instance = this;
    // The delegates are kept in members because OnDestroy has to remove the very objects that were
    // added here.
    noticeListener = rt::Bind(this, &LoginPanel::OnLogonReply);
    stateListener = rt::Bind(this, &LoginPanel::OnConnectionState);
    NetEvents::AddServerNotice(noticeListener.get());
    NetEvents::AddConnectionStateB(stateListener.get());
}

void LoginPanel::Start()
{
    // Two separate conditions hide this button: the app not being installed, tested here, and
    // platform 2, tested in HookButtons. Either one is enough.
    if (!IsWechatInstalled() && Alive(wechatButton.get()))
        wechatButton->SetActive(false);
    HookButtons();
    // A marker from the way here holds this visit's automatic logon, and the check's overlay goes.
    if (Alive(OlvexEngine::GameObject::Find(LoginText(kAutoLogonMarker)).get()))
    {
        DestroyNamed(kAutoLogonMarker);
        DestroyNamed(kVersionOverlay);
    }
    if (GameGlobals::SwitchingAccount)
        LogOnWithLinkAccount();
}

void LoginPanel::LogOnWithLinkAccount()
{
    LogLine(kReloginLine);
    // The flag is cleared before any check can return, so a link lacking its account or digest is
    // used up as well and the next visit does not try it again.
    GameGlobals::SwitchingAccount = false;
    rt::Ref<rt::String> linkAccount = GameGlobals::UrlAccount;
    rt::Ref<rt::String> digest = GameGlobals::UrlPasswordDigest;
    // Sent once: nothing of the link stays behind.
    GameGlobals::UrlPasswordDigest = nullptr;
    if (IsEmptyText(linkAccount) || IsEmptyText(digest))
        return;
    account = linkAccount;
    // A link brings a digest and no password. A password left from an earlier attempt would make
    // OnLogonReply store that password's digest beside the link's account.
    password = nullptr;
    SetInputValue(accountInput, linkAccount);
    ConnectAndLogon(digest);
}

// The listeners are bound to this panel, so they must go before it does. The two web listeners are
// non-null only while their request is unanswered, because each result handler clears its own.
void LoginPanel::OnDestroy()
{
    NetEvents::RemoveServerNotice(noticeListener.get());
    NetEvents::RemoveConnectionStateB(stateListener.get());
    if (versionListener)
        NetEvents::RemoveWebResult(versionListener.get());
    if (quickStartListener)
        NetEvents::RemoveWebResult(quickStartListener.get());
    if (Instance.get() == this)
        Instance = nullptr;
}

void LoginPanel::HookButtons()
{
    if (OlvexEngine::Application::get_platform() == 2 && Alive(wechatButton.get()))
        wechatButton->SetActive(false);
    // The lambda lives only for this method; what stays behind is the bound handler. Assigning it
    // replaces an earlier click handler, so hooking twice does not make one tap act twice.
    auto hook = [this](const rt::Ref<OlvexEngine::GameObject>& button, void (LoginPanel::*method)(rt::Ref<OlvexEngine::GameObject>)) {
        if (Alive(button.get()))
            UIInputHook::GetOrAdd(button)->clickHandler = rt::Bind(this, method);
    };
    hook(loginButton, &LoginPanel::OnLogin);
    hook(quickStartButton, &LoginPanel::OnQuickStart);
    hook(registerButton, &LoginPanel::OnOpenAuxPanelA);
    hook(resetButton, &LoginPanel::OnOpenAuxPanelB);
    hook(wechatButton, &LoginPanel::OnWechatLogin);
    // The box's own click flips it, so its change (not the click, which may come first) is heard.
    if (Alive(showPasswordToggle.get()))
        if (rt::Ref<UIToggleSwitch> toggle = showPasswordToggle->GetComponent<UIToggleSwitch>())
            EventDelegate::Replace(toggle->onChange.get(), rt::Bind(this, &LoginPanel::OnShowPasswordChanged));
}

void LoginPanel::OnShowPasswordChanged()
{
    OnShowPasswordToggle(showPasswordToggle);
}

void LoginPanel::OnShowPasswordToggle(rt::Ref<OlvexEngine::GameObject>)
{
    // The argument is ignored and the toggle is read from its field, so the result follows the
    // box's present value and not the event that led here.
    if (!Alive(showPasswordToggle.get()) || !Alive(passwordInput.get()))
        return;
    rt::Ref<UIToggleSwitch> toggle = showPasswordToggle->GetComponent<UIToggleSwitch>();
    rt::Ref<UIInput> field = passwordInput->GetComponent<UIInput>();
    if (!Alive(toggle.get()) || !Alive(field.get()))
        return;
    // A ticked box shows the password as plain text, an unticked one hides it.
    const int32_t kind = toggle->get_value() ? UIInput::Plain : UIInput::Password;
    // The box announces its first state when it starts: nothing to redraw then.
    if (field->entryKind == kind)
        return;
    field->entryKind = kind;
    // Selecting the field redraws its text in the new kind.
    field->set_isSelected(true);
}

// Swaps between two layouts by flipping viewSwitchState. Switching on hides viewA and shows viewC
// but leaves viewB as it is; switching back shows viewA and hides both others, so a viewB opened
// meanwhile goes too.
void LoginPanel::OnSwitchView(rt::Ref<OlvexEngine::GameObject> clicked)
{
    viewSwitchState = !viewSwitchState;
    rt::Ref<UIAtlasSprite> sprite;
    if (Alive(clicked.get()))
        if (rt::Ref<OlvexEngine::Transform> child = clicked->get_transform()->Find(LoginText(kSwitchChild)))
            sprite = child->get_gameObject()->GetComponent<UIAtlasSprite>();
    auto show = [](const rt::Ref<OlvexEngine::GameObject>& go, bool active) {
        if (Alive(go.get()))
            go->SetActive(active);
    };
    if (viewSwitchState)
    {
        show(viewA, false);
        show(viewC, true);
    }
    else
    {
        show(viewA, true);
        show(viewB, false);
        show(viewC, false);
    }
    // The sprite follows the state just reached: true takes entry 0 and false entry 1. A tapped
    // object without the named child still switches the views.
    if (Alive(sprite.get()))
        sprite->SetSpriteName(LoginText(kSwitchSprites[viewSwitchState ? 0 : 1]));
}

void LoginPanel::OnOpenAuxPanelA(rt::Ref<OlvexEngine::GameObject>)
{
    Screens().OpenPanel(ContentNames::kRegisterPrefab);
}

void LoginPanel::OnOpenAuxPanelB(rt::Ref<OlvexEngine::GameObject>)
{
    Screens().OpenPanel(ContentNames::kPasswordResetPrefab);
}

bool LoginPanel::IsWechatInstalled()
{
    return IOSIsWechatInstalled() != 0;
}

void LoginPanel::RequestWechatAuth()
{
    IOSWechatLogin();
}

void LoginPanel::OnWechatLogin(rt::Ref<OlvexEngine::GameObject>)
{
    // Set before the request leaves the game. A typed logon, a quick start or a refused logon
    // clears it again.
    GameGlobals::MessagingAppLogin = true;
    RequestWechatAuth();
}

// Lets other code log on without going through the inputs. The panel, if there is one, gets copies
// because OnLogonReply stores its members and not what was sent. Connecting and sending happen
// even without a panel, and no indicator or timeout is started.
void LoginPanel::LogOnAs(rt::Ref<rt::String> newAccount, rt::Ref<rt::String> newPassword)
{
    if (rt::Ref<LoginPanel> panel = get_Instance())
    {
        panel->account = newAccount;
        panel->password = newPassword;
    }
    if (rt::Ref<NetManager> manager = NetManager::get_Instance())
        manager->ConnectDefault();
    NetProtocol::SendAccountLogon(newAccount, GameUtil::Md5Hex(newPassword));
}

void LoginPanel::CheckVersion()
{
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(LoginText(kVersionNumberKey), rt::NewStringUtf8(std::to_string(GameGlobals::ClientVersionNumber)));
    query->set_Item(LoginText(kVersionTextKey), LoginText(GameGlobals::ClientVersionText));
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    // Tested before the listener is registered, so returning here leaves no listener waiting for
    // an answer that was not requested.
    if (!runner)
        return;
    // The listener is in place before the request starts, so the answer cannot arrive unheard.
    versionListener = rt::Bind(this, &LoginPanel::OnVersionResult);
    NetEvents::SetWebResult(versionListener.get());
    runner->Get(rt::NewStringUtf8(rt::StringToUtf8(ServerConfig::get_WebBase()) + kVersionPath), query);
}

void LoginPanel::OnVersionResult(rt::Ref<rt::String> text)
{
    // Cleaning up comes before every return: whatever the answer holds, the listener, the overlay
    // and the indicator are gone when the player gets the screen back.
    NetEvents::RemoveWebResult(versionListener.get());
    versionListener = nullptr;
    DestroyNamed(kVersionOverlay);
    HideIndicator();
    int32_t local = 0, remote = 0;
    bool insisting = false;
    rt::Ref<rt::String> download;
    if (!text)
    {
        // The login stays usable behind the box: the player can still log on by hand.
        LogLine("version check failed");
        web_screens::ReportUnreachable();
        return;
    }
    // One try covers all members, so a missing entry or a text that is no whole number ends in the
    // same handler. Both versions must be plain integers: "12" parses, "1.2" throws.
    // ReviewNumberText is assigned first and therefore stays set even if a later member fails.
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(text);
        rt::Ref<LitJson::JsonData> entry = json->get_Item(LoginText(kDataMember))->get_Item(0);
        GameGlobals::ReviewNumberText = entry->get_Item(LoginText(kReviewMember))->GetString();
        local = sys::Int32::Parse(LoginText(GameGlobals::ClientVersionText));
        remote = sys::Int32::Parse(entry->get_Item(LoginText(kVersionMember))->GetString());
        insisting = rt::StringToUtf8(entry->get_Item(LoginText(kPromptMember))->GetString()) == kPromptSelector;
        download = entry->get_Item(LoginText(kDownloadMember))->GetString();
    }
    catch (rt::ManagedThrow& thrown)
    {
        // The login stays usable: the player can still log on by hand.
        rt::Ref<rt::String> message = thrown.get()->get_Message();
        LogLine("version answer unreadable: " + (message ? rt::StringToUtf8(message) : std::string()));
        return;
    }
    // Local 12 against remote 13 opens a prompt; 13 against 13, or a client ahead of the server,
    // goes on to the saved logon. The prompt member decides which of the two prefabs appears.
    if (local < remote)
    {
        Screens().OpenPanel(insisting ? ContentNames::kUpdatePromptPrefab : ContentNames::kUpdatePromptOptionalPrefab);
        // The address can be handed over only once the new prompt has set its Instance in Awake,
        // so this must follow OpenPanel. Without an instance the address is dropped.
        if (rt::Ref<UpdatePromptPanel> prompt = UpdatePromptPanel::get_Instance())
            prompt->SetDownloadUrl(download);
        // No logon starts behind the prompt; its Later button resumes at
        // ContinueAfterUpdatePrompt.
        return;
    }
    LogLine("version " + std::to_string(local) + " against " + std::to_string(remote));
    ContinueAfterUpdatePrompt();
}

// Reached when the version is current and when the player puts an update off, so both ways obey
// the marker. The marker is destroyed on use and suppresses a single automatic logon.
void LoginPanel::ContinueAfterUpdatePrompt()
{
    rt::Ref<OlvexEngine::GameObject> marker = OlvexEngine::GameObject::Find(LoginText(kAutoLogonMarker));
    if (Alive(marker.get()))
    {
        // No automatic logon this time.
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(marker.get()));
        return;
    }
    LogonWithSavedAccount();
}

// Takes the account from one of two places and does not mix them: an intact earlier file wins,
// otherwise the preferences and the stored digest are used together.
void LoginPanel::LogonWithSavedAccount()
{
    rt::Ref<rt::String> folder =
        SavedAccountFolder ? SavedAccountFolder : OlvexEngine::Application::get_persistentDataPath();
    // Must be set before the file is looked up. SetEarlierAccountFileAside also builds its full
    // path from this directory.
    DataFile::SetBaseDirectory(rt::NewStringUtf8(rt::StringToUtf8(folder) + DataFile::kSeparator));
    rt::Ref<rt::String> fileName = LoginText(DataFile::kFileName);
    // The earlier versions' file holds the password itself; the credential store only its digest,
    // so the password input stays empty then.
    rt::Ref<rt::String> savedAccount, savedPassword, savedDigest;
    bool fromEarlierFile = false;
    if (DataFile::Exists(fileName))
    {
        fromEarlierFile = ReadEarlierAccountFile(fileName, &savedAccount, &savedPassword);
        if (!fromEarlierFile)
        {
            // Damaged (empty, cut short, garbage): it would hide the saved logon at every start.
            SetEarlierAccountFileAside(fileName);
            // The reader may have filled both texts before it noticed the damage, so they are
            // thrown away.
            savedAccount = savedPassword = nullptr;
        }
        else if (!IsEmptyText(savedPassword))
            savedDigest = GameUtil::Md5Hex(savedPassword);
    }
    if (!fromEarlierFile)
    {
        savedAccount = OlvexEngine::PlayerPrefs::GetString(LoginText(ContentNames::kPrefAccount), LoginText(""));
        savedDigest = SavedLogonDigest::Read();
    }
    LogLine("saved account " + (savedAccount ? rt::StringToUtf8(savedAccount) : std::string()));
    // The inputs are filled before the check below, so an account saved without a usable digest
    // still spares the player typing it. An intact file with account "anna" and an empty password
    // ends that way: "anna" is shown and nothing is sent.
    SetInputValue(accountInput, savedAccount);
    SetInputValue(passwordInput, savedPassword);
    if (IsEmptyText(savedAccount) || IsEmptyText(savedDigest))
        return;
    account = savedAccount;
    // Null when the digest came from the store, which tells OnLogonReply to leave that digest as
    // it is.
    password = savedPassword;
    ShowIndicator();
    // Set before connecting, so that a failure reported during the connect can clear it and is not
    // overwritten afterwards. Of the ways to log on, this one alone sets the flag and starts the
    // timeout.
    awaitingLogon = true;
    ConnectAndLogon(savedDigest);
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &LoginPanel::OnLogonTimeout), kLogonTimeoutSeconds));
}

// Reads a number, the account and the password, in that order. The outputs may hold partial text
// even when the result is false, so the caller must discard them then. An empty password is
// accepted, an empty account is not.
bool LoginPanel::ReadEarlierAccountFile(rt::Ref<rt::String> fileName, rt::Ref<rt::String>* readAccount,
                                        rt::Ref<rt::String>* readPassword)
{
    rt::Ref<DataFile> file = rt::New<DataFile>();
    bool whole = false;
    try
    {
        if (file->Open(fileName, LoginText(DataFile::kReadMode)))
        {
            // The leading number is not used, but it has to be read to reach the account behind
            // it.
            file->ReadInt32();
            *readAccount = file->ReadString();
            *readPassword = file->ReadString();
            // The reads fill what the file lacks with zeros: only a file that ends where its
            // password does was written whole.
            whole = file->RequestedBytes == file->Stream->get_Length();
        }
    }
    catch (rt::ManagedThrow&)
    {
        whole = false;
    }
    // Runs after success, a failed open and an exception alike, because the caller may move the
    // file next and a successful logon deletes it.
    file->Close();
    // Any character below the space, such as a zero or a tab, marks the text as garbage. Null and
    // empty texts pass, so the account needs its own emptiness test.
    auto printable = [](const rt::Ref<rt::String>& text) {
        for (int32_t i = 0; text && i < text->Length(); ++i)
            if (text->Chars()[i] < u' ')
                return false;
        return true;
    };
    // The length test works both ways: reads asking for 40 bytes of a 30 byte file mean it was cut
    // short, and of a 50 byte file that something follows the password. Both count as damaged.
    return whole && !IsEmptyText(*readAccount) && printable(*readAccount) && printable(*readPassword);
}

// Renames the file so that the next start no longer finds it under its old name. If that fails,
// the failure is logged and the login goes on; the file is then examined again at the next start.
void LoginPanel::SetEarlierAccountFileAside(rt::Ref<rt::String> fileName)
{
    const std::string base = rt::StringToUtf8(DataFile::BaseDirectory);
    const std::string path = base + rt::StringToUtf8(fileName);
    const std::string aside = path + kDamagedSuffix;
    try
    {
        sys::File::Move(rt::NewStringUtf8(path), rt::NewStringUtf8(aside));
        LogLine("saved account file " + path + " is damaged; set aside as " + aside + ", the saved logon is used");
    }
    catch (rt::ManagedThrow& thrown)
    {
        rt::Ref<rt::String> message = thrown.get()->get_Message();
        LogLine("saved account file " + path + " is damaged and could not be set aside: " +
                (message ? rt::StringToUtf8(message) : std::string()) + "; the saved logon is used");
    }
}

void LoginPanel::OnLogonTimeout()
{
    // The logon already ended with its own message (or its answer): nothing is left to time out.
    if (!awaitingLogon)
        return;
    awaitingLogon = false;
    if (rt::Ref<NetManager> manager = NetManager::get_Instance())
        manager->Disconnect();
    HideIndicator();
    // The timeout box is left out while the busy dialog is on screen, but the connection and the
    // indicator are ended either way.
    if (!Alive(OlvexEngine::GameObject::Find(LoginText(ContentNames::kBusyDialogMarker)).get()))
        ShowBox(kTitle, kLogonTimeoutText);
}

void LoginPanel::OnLogin(rt::Ref<OlvexEngine::GameObject>)
{
    GameGlobals::MessagingAppLogin = false;
    LogLine("login tapped");
    if (!Alive(accountInput.get()) || !Alive(passwordInput.get()))
        return;
    rt::Ref<rt::String> typed = InputValue(accountInput);
    if (IsEmptyText(typed))
    {
        ShowBox(kTitle, kEmptyAccountText);
        return;
    }
    // Stored before the password is checked, so the member already holds the typed account when
    // the empty password box appears.
    account = typed;
    LogLine("login account " + rt::StringToUtf8(account));
    rt::Ref<rt::String> secret = InputValue(passwordInput);
    if (IsEmptyText(secret))
    {
        ShowBox(kTitle, kEmptyPasswordText);
        return;
    }
    // Kept after the digest is sent, because OnLogonReply derives the digest to save from it. The
    // indicator then stays until a refusal, a connection state or a failed scene load hides it.
    password = secret;
    ShowIndicator();
    ConnectAndLogon(GameUtil::Md5Hex(password));
}

void LoginPanel::OnQuickStart(rt::Ref<OlvexEngine::GameObject>)
{
    GameGlobals::MessagingAppLogin = false;
    rt::Ref<rt::String> platform = DeviceInfo::PlatformName();
    rt::Ref<rt::String> device = DeviceInfo::GetDeviceId();
    rt::Ref<GameData> data = GameData::get_Instance();
    rt::Ref<rt::String> address = data && data->get_SelfUser() ? data->get_SelfUser()->AddressText : nullptr;
    // Puts an empty string in place of null, so the log line and the query can use all three
    // values without further tests.
    auto text = [](const rt::Ref<rt::String>& t) { return t ? t : LoginText(""); };
    LogLine("quick start " + rt::StringToUtf8(text(platform)) + " " + rt::StringToUtf8(text(device)) + " " +
            rt::StringToUtf8(text(address)));
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(LoginText(kAddressKey), text(address));
    query->set_Item(LoginText(kPlatformKey), text(platform));
    query->set_Item(LoginText(kDeviceKey), text(device));
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    // Tested before the waiting display goes up; otherwise nothing would come back to take it
    // down.
    if (!runner)
        return;
    Screens().ShowWaiting(kQuickStartWaitSeconds);
    quickStartListener = rt::Bind(this, &LoginPanel::OnQuickStartResult);
    NetEvents::SetWebResult(quickStartListener.get());
    runner->Get(rt::NewStringUtf8(rt::StringToUtf8(ServerConfig::get_WebBase()) + kQuickStartPath), query);
}

void LoginPanel::OnQuickStartResult(rt::Ref<rt::String> text)
{
    // The listener and the waiting display go first, because several returns follow.
    NetEvents::RemoveWebResult(quickStartListener.get());
    quickStartListener = nullptr;
    Screens().HideWaiting();
    if (!text)
    {
        LogLine("quick start failed");
        return;
    }
    rt::Ref<rt::String> issuedAccount, issuedPassword;
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(text);
        // Any status other than 0 is a refusal, and the server's own message is shown. An answer
        // without a status throws and is logged below without a box.
        if (json->get_Item(LoginText(kStatusMember))->GetInt() != 0)
        {
            ShowBox("", rt::StringToUtf8(json->get_Item(LoginText(kMessageMember))->GetString()));
            return;
        }
        rt::Ref<LitJson::JsonData> entry = json->get_Item(LoginText(kDataMember))->get_Item(0);
        issuedAccount = entry->get_Item(LoginText(kAccountMember))->GetString();
        issuedPassword = entry->get_Item(LoginText(kPasswordMember))->GetString();
    }
    catch (rt::ManagedThrow& thrown)
    {
        rt::Ref<rt::String> message = thrown.get()->get_Message();
        LogLine("quick start answer unreadable: " + (message ? rt::StringToUtf8(message) : std::string()));
        return;
    }
    // Well-formed JSON can still carry empty texts; logging on with them would replace the account
    // held so far.
    if (IsEmptyText(issuedAccount) || IsEmptyText(issuedPassword))
    {
        LogLine("quick start answer without an account");
        return;
    }
    ShowBox("", kQuickStartText);
    // Read by ReportAccountToAnalytics once the logon succeeds, to pick the account type.
    quickStartAccount = true;
    account = issuedAccount;
    // With the issued password in place, a successful logon stores its digest, so the next start
    // can log on to the same account without typing.
    password = issuedPassword;
    ConnectAndLogon(GameUtil::Md5Hex(password));
}

void LoginPanel::ReportAccountToAnalytics()
{
    // The analytics service's account calls do nothing on the editor platforms.
    const int32_t platform = PlatformQuery();
    if (platform == kEditorPlatformA || platform == kEditorPlatformB)
        return;
    // The same text serves as both account and account name; a null account is reported as an
    // empty text.
    const std::string text = account ? rt::StringToUtf8(account) : std::string();
    AnalyticsKit::SetAccount(text);
    AnalyticsKit::SetAccountType(quickStartAccount ? kQuickStartAccountType : kAccountType);
    AnalyticsKit::SetAccountName(text);
}

// Expects the account member to be set and takes the finished digest, not a password. The connect
// comes before the send. A missing manager skips the connect, but the logon is still handed to
// NetProtocol.
void LoginPanel::ConnectAndLogon(rt::Ref<rt::String> digest)
{
    if (rt::Ref<NetManager> manager = NetManager::get_Instance())
        manager->ConnectDefault();
    NetProtocol::SendAccountLogon(account, digest);
}

void LoginPanel::OnLogonReply(int32_t code, rt::Ref<rt::String> text)
{
    // Other notices arrive here too and must leave the flag alone. Clearing it at once for both
    // answers keeps a running timer from disconnecting a logon that was just accepted.
    if (code == kLogonSucceeded || code == kLogonRefused)
        awaitingLogon = false;
    if (code == kLogonSucceeded)
    {
        // Both names are set before either way into GoToLoadingScene below.
        GameGlobals::FallbackSceneName = LoginText(ContentNames::kFallbackScene);
        GameGlobals::NextSceneName = LoginText(ContentNames::kNextSceneAfterLogin);
        // The account goes to disk now, not at the next pause: a kill in the lobby keeps it.
        OlvexEngine::PlayerPrefs::SetString(LoginText(ContentNames::kPrefAccount), account);
        // Becomes true only if every needed write worked. The digest write stands left of the &&
        // below so that it runs even when this save failed: with TrySave false and TryWrite true,
        // the digest is stored but kept stays false and the earlier file remains.
        bool kept = OlvexEngine::PlayerPrefs::TrySave();
        // A link's logon and the saved account's have no password here, and the digest saved stays.
        if (!IsEmptyText(password))
            kept = SavedLogonDigest::TryWrite(GameUtil::Md5Hex(password)) && kept;
        // The session's user gets the password of this attempt, which is null after a link's logon
        // or one from the stored digest.
        if (rt::Ref<GameData> data = GameData::get_Instance(); data && data->get_SelfUser())
            data->get_SelfUser()->Password = password;
        // The earlier versions' file held the password in the clear: it goes once the account
        // and its digest are on disk where this version keeps them, and stays until then.
        if (kept)
            DeleteEarlierAccountFile();
        ReportAccountToAnalytics();
        if (!kept)
        {
            LogLine(kLogonNotSavedLine);
            // The game goes on either way; the player hears it once, and the lobby follows the box.
            if (!toldLogonNotSaved)
            {
                toldLogonNotSaved = true;
                // The callback captures nothing and calls a static method, so it does not depend
                // on this panel still being there. The return keeps the scene from changing while
                // the box is being read; a later failure goes straight on.
                Screens().ShowMessageBox(kTitle, kLogonNotSavedText, true, kCaption, [] { GoToLoadingScene(); });
                return;
            }
        }
        GoToLoadingScene();
        return;
    }
    if (code == kLogonRefused)
    {
        // The player stays on this screen after a refusal, so the flag, the indicator and the
        // connection are all reset for the next attempt. A refusal without text shows an empty
        // box.
        GameGlobals::MessagingAppLogin = false;
        HideIndicator();
        ShowBox(kTitle, text ? rt::StringToUtf8(text) : std::string());
        if (rt::Ref<NetManager> manager = NetManager::get_Instance())
            manager->Disconnect();
    }
}

// A failure is only logged, since the logon has already succeeded. A file that stays behind is
// preferred over the stored digest again at the next start.
void LoginPanel::DeleteEarlierAccountFile()
{
    rt::Ref<rt::String> fileName = LoginText(DataFile::kFileName);
    try
    {
        DataFile::Delete(fileName);
    }
    catch (rt::ManagedThrow& thrown)
    {
        rt::Ref<rt::String> message = thrown.get()->get_Message();
        LogLine("saved account file not deleted: " + (message ? rt::StringToUtf8(message) : std::string()));
    }
}

void LoginPanel::GoToLoadingScene()
{
    // A scene that cannot load leaves the player here, told so, with nothing connecting.
    if (!GameFlowController::LoadScene(ContentNames::kLoadingScene))
        if (rt::Ref<LoginPanel> panel = get_Instance())
            panel->HideIndicator();
}

void LoginPanel::OnConnectionState(int32_t state)
{
    // Hidden for any state and before the returns below, so no path leaves the indicator turning.
    HideIndicator();
    // A disconnect the game made itself is no lost connection.
    if (GameGlobals::DisconnectedOnPurpose == 1)
    {
        // The flag covers one notice: it is reset here so that the next disconnect is judged as a
        // real one.
        GameGlobals::DisconnectedOnPurpose = 0;
        return;
    }
    // A connect that never came up (1, 8, 11) says the server cannot be reached; one that was up
    // and ended (3, 5: a read or write failed, the server closed it) says it was lost.
    const bool neverUp = state == kStateConnectFailed || state == kStateNoConnection || state == 11;
    const bool lost = state == kStateReadError || state == kStateWriteError;
    // Other states end here with nothing but the indicator changed. State 5, for example, makes
    // lost true and goes on to disconnect and show the lost text, while state 8 shows the
    // unreachable text.
    if (!neverUp && !lost)
        return;
    // State 11 gets the same box as a failed connect, but without a call to Disconnect.
    if (state != 11)
    {
        if (rt::Ref<NetManager> manager = NetManager::get_Instance())
            manager->Disconnect();
    }
    // The box below already explains the failure; with the flag left set, a running timer would
    // add a second one.
    awaitingLogon = false;
    ShowBox(kTitle, neverUp ? kConnectionImpossibleText : kConnectionLostText);
}

// Passes no callback, so the player stays on the login screen after closing the box. The box about
// a logon that was not saved calls Screens() directly because it needs one.
void LoginPanel::ShowBox(const char* title, const std::string& text)
{
    Screens().ShowMessageBox(title, text, true, kCaption, nullptr);
}

void LoginPanel::ShowIndicator()
{
    if (Alive(connectingIndicator.get()))
        connectingIndicator->SetActive(true);
}

// Hiding an indicator that is hidden or missing does no harm, so the handlers call this without
// knowing whether it was shown.
void LoginPanel::HideIndicator()
{
    if (Alive(connectingIndicator.get()))
        connectingIndicator->SetActive(false);
}

// An absent name is no error, which lets callers clear the overlay without checking whether it was
// ever put up.
void LoginPanel::DestroyNamed(const char* name)
{
    rt::Ref<OlvexEngine::GameObject> found = OlvexEngine::GameObject::Find(LoginText(name));
    if (Alive(found.get()))
        OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(found.get()));
}
