// The login screen against both loopback peers: the version check (a newer version holds the
// logon), the saved account's automatic logon with its timeout, the logon typed in, and the
// logon's answers and connection states.
#include "Tests/Game/App/ServicesSupport.h"

#include "Classes/Olvex/System/ClientStores.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Game/App/DataFile.h"
#include "Platform/Foundation/CredentialStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Game/App/GameFlowController.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Platform/Kits/AnalyticsKit.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/Calls/ClientStoresCalls.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace services_test;

namespace {

std::map<std::string, std::string>& LoginPrefs()
{
    static std::map<std::string, std::string> prefs;
    return prefs;
}
std::map<std::string, std::string>& LoginPasswords()
{
    static std::map<std::string, std::string> passwords;
    return passwords;
}
std::string& LoginFolder()
{
    static std::string folder;
    return folder;
}
// The natives a program resolves once: the maps below stand in for the stores, unless a test asks
// for the client's own stores on disk, which the same natives then reach as the shell's do.
bool& LoginOnDisk()
{
    static bool onDisk = false;
    return onDisk;
}
std::string LoginKey(rt::String* key)
{
    return key ? rt::StringToUtf8(key) : std::string();
}
bool LoginSetString(rt::String* key, rt::String* value)
{
    if (LoginOnDisk())
        return PlayerPrefsSetString(LoginKey(key), LoginKey(value));
    LoginPrefs()[LoginKey(key)] = LoginKey(value);
    return true;
}
rt::String* LoginGetString(rt::String* key, rt::String* fallback)
{
    if (LoginOnDisk())
        return rt::NewStringUtf8(PlayerPrefsGetString(LoginKey(key), LoginKey(fallback)));
    auto found = LoginPrefs().find(LoginKey(key));
    return found == LoginPrefs().end() ? fallback : rt::NewStringUtf8(found->second);
}
bool LoginSetPassword(rt::String* key, rt::String* value)
{
    if (LoginOnDisk())
        return SavePassword(LoginKey(key), LoginKey(value));
    LoginPasswords()[LoginKey(key)] = LoginKey(value);
    return true;
}
// As the platform's store answers: a copy an earlier installation left in the plain preferences
// moves into the store on the first read.
rt::String* LoginGetPassword(rt::String* key)
{
    if (LoginOnDisk())
    {
        const std::optional<std::string> saved = SavedPassword(LoginKey(key));
        return saved ? rt::NewStringUtf8(*saved) : nullptr;
    }
    auto found = LoginPasswords().find(LoginKey(key));
    if (found != LoginPasswords().end())
        return rt::NewStringUtf8(found->second);
    auto plain = LoginPrefs().find(LoginKey(key));
    if (plain == LoginPrefs().end())
        return nullptr;
    const std::string moved = plain->second;
    LoginPasswords()[LoginKey(key)] = moved;
    LoginPrefs().erase(plain);
    return rt::NewStringUtf8(moved);
}
bool LoginHasKey(rt::String* key)
{
    if (LoginOnDisk())
        return PlayerPrefsHasKey(LoginKey(key));
    return LoginPrefs().count(LoginKey(key)) != 0;
}
void LoginDeleteKey(rt::String* key)
{
    if (LoginOnDisk())
        return PlayerPrefsDeleteKey(LoginKey(key));
    LoginPrefs().erase(LoginKey(key));
}
bool LoginSavePrefs()
{
    return LoginOnDisk() ? PlayerPrefsTrySave() : true;
}
bool LoginDeletePassword(rt::String* key)
{
    if (LoginOnDisk())
        return DeleteSavedPassword(LoginKey(key));
    LoginPasswords().erase(LoginKey(key));
    LoginPrefs().erase(LoginKey(key));
    return true;
}

// Every secret the store or the preferences hold, for the checks that none is the password.
std::vector<std::string> KeptSecrets()
{
    std::vector<std::string> kept;
    for (const auto& [key, value] : LoginPasswords())
        kept.push_back(key + "=" + value);
    for (const auto& [key, value] : LoginPrefs())
        kept.push_back(key + "=" + value);
    return kept;
}

void ExpectOnlyTheDigestKept(const std::string& password)
{
    for (const std::string& kept : KeptSecrets())
        EXPECT_EQ(kept.find("=" + password), std::string::npos) << kept;
    EXPECT_EQ(LoginPasswords()[ContentNames::kPrefPasswordDigest], Md5Text(password.c_str()));
    EXPECT_EQ(LoginPasswords().count(ContentNames::kPrefPassword), 0u);
    EXPECT_EQ(LoginPrefs().count(ContentNames::kPrefPassword), 0u);
}

// The file earlier versions kept the account in: a number, then account and password, each an
// int32 length and one byte per character.
void WriteLegacyFile(const std::string& account, const std::string& password)
{
    std::ofstream out(LoginFolder() + "/" + DataFile::kFileName, std::ios::binary);
    auto put = [&](int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    put(1);
    put(int32_t(account.size()));
    out << account;
    put(int32_t(password.size()));
    out << password;
}

class Login : public Services
{
protected:
    rt::Handle<LoginPanel> panel;

    void SetUp() override
    {
        Services::SetUp();
        // The login panel stands on the start-up scene, as the client first shows it.
        bridges.engine.scene = ContentNames::kStartScene;
        LoginPrefs().clear();
        LoginPasswords().clear();
        LoginFolder() = "/tmp/login-tests-" + std::to_string(getpid());
        std::filesystem::remove_all(LoginFolder());
        std::filesystem::create_directories(LoginFolder());
        RegisterInternalCall(application_calls::TrySetString, &LoginSetString);
        RegisterInternalCall(application_calls::GetString, &LoginGetString);
        RegisterInternalCall(client_stores_calls::TrySetPassword, &LoginSetPassword);
        RegisterInternalCall(client_stores_calls::GetPassword, &LoginGetPassword);
        RegisterInternalCall(client_stores_calls::DeletePassword, &LoginDeletePassword);
        RegisterInternalCall(application_calls::HasKey, &LoginHasKey);
        RegisterInternalCall(application_calls::DeleteKey, &LoginDeleteKey);
        RegisterInternalCall(application_calls::TrySave, &LoginSavePrefs);
        LoginPanel::SavedAccountFolder = S(LoginFolder().c_str());
        GameGlobals::ClientVersionText = "1";
        GameGlobals::DisconnectedOnPurpose = 0;
        LoginPanel::Instance = nullptr;
        CreateServices({WebRequestRunner::StaticClass(), LoginPanel::StaticClass()});
        panel = LoginPanel::get_Instance();
        ASSERT_TRUE(panel.get());
        // The login frame's inputs, box and indicator, as its prefab sets them.
        accountInput = rt::Cast<UIInput>(engine.CreateWith(ContentNames::kAccountInput, {UIInput::StaticClass()})[0]);
        passwordInput = rt::Cast<UIInput>(engine.CreateWith(ContentNames::kPasswordInput, {UIInput::StaticClass()})[0]);
        passwordInput.get()->entryKind = UIInput::Password;
        showPassword =
            rt::Cast<UIToggleSwitch>(engine.CreateWith(ContentNames::kShowPasswordToggle, {UIToggleSwitch::StaticClass()})[0]);
        engine.Frame();
        panel->accountInput = accountInput.get()->get_gameObject();
        panel->passwordInput = passwordInput.get()->get_gameObject();
        panel->showPasswordToggle = showPassword.get()->get_gameObject();
        panel->connectingIndicator = SceneObject(ContentNames::kConnectingIndicator);
        panel->HookButtons();
    }
    rt::Handle<UIInput> accountInput, passwordInput;
    rt::Handle<UIToggleSwitch> showPassword;
    static std::string ValueOf(const rt::Handle<UIInput>& input)
    {
        rt::Ref<rt::String> value = input.get()->get_value();
        return value ? rt::StringToUtf8(value.get()) : std::string();
    }
    void TearDown() override
    {
        LoginPanel::Instance = nullptr;
        LoginPanel::SavedAccountFolder = nullptr;
        UpdatePromptPanel::Instance = nullptr;
        GameGlobals::ClientVersionText = "1";
        GameGlobals::SwitchingAccount = false;
        GameGlobals::UrlAccount = GameGlobals::UrlPasswordDigest = nullptr;
        bridges.screens.onOpenPanel = nullptr;
        Services::TearDown();
        std::filesystem::remove_all(LoginFolder());
    }
    static std::string VersionReply(const char* version)
    {
        return std::string(R"({"status":0,"message":"ok","data":[{"review":"9","version":")") + version +
               R"(","prompt":"0","download":"https://127.0.0.1/d"}]})";
    }
    // The logon of account "a": the saved account's (with its 5-s timeout) or the typed one's.
    void StartLogon(bool automatic)
    {
        if (automatic)
        {
            LoginPrefs()[ContentNames::kPrefAccount] = "a";
            LoginPasswords()[ContentNames::kPrefPassword] = "123456";
            panel->LogonWithSavedAccount();
            return;
        }
        accountInput.get()->set_value(S("a"));
        passwordInput.get()->set_value(S("123456"));
        panel->OnLogin(nullptr);
    }
    // Frames for a while, for checks that something does not happen.
    void Settle(int frames = 60)
    {
        for (int i = 0; i < frames; ++i)
        {
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(Login, TheVersionCheckGoesOnToTheSavedAccountOnlyWhenNothingNewerIsOut)
{
    const struct
    {
        const char* local;
        const char* remote;
        bool logsOn;
    } cases[] = {
        {"5", "6", false},
        {"6", "6", true},
        {"7", "6", true},
    };
    // The panel manager's part: the prompt's prefab wakes its panel.
    rt::Handle<UpdatePromptPanel> prompt;
    bridges.screens.onOpenPanel = [&](const std::string&) {
        prompt = rt::Cast<UpdatePromptPanel>(engine.CreateWith("Prompt", {UpdatePromptPanel::StaticClass()})[0]);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.local) + " against " + c.remote);
        const size_t before = Logons().size();
        LoginPrefs()[ContentNames::kPrefAccount] = "a";
        LoginPasswords()[ContentNames::kPrefPassword] = "123456";
        GameGlobals::ClientVersionText = c.local;
        web.SetFailure(gs::web::kVersionCheckPath, gs::WebAnswer{200, VersionReply(c.remote)});
        panel->CheckVersion();
        if (c.logsOn)
        {
            ASSERT_TRUE(Frames([&] { return Logons().size() > before; }));
            EXPECT_EQ(TextAt(Logons().back().payload, 4, 32), "a");
            EXPECT_EQ(TextAt(Logons().back().payload, 36, 33), Md5Text("123456"));
            ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
            EXPECT_EQ(bridges.engine.levels.back(), ContentNames::kLoadingScene);
            bridges.engine.levels.clear();
            manager->Disconnect();
        }
        else
        {
            ASSERT_TRUE(Frames([&] { return rt::StringToUtf8(GameGlobals::ReviewNumberText) == "9"; }));
            Settle();
            EXPECT_EQ(Logons().size(), before);
            ASSERT_EQ(bridges.screens.panels, std::vector<std::string>{ContentNames::kUpdatePromptOptionalPrefab});
            ASSERT_TRUE(prompt.get());
            EXPECT_EQ(rt::StringToUtf8(prompt.get()->downloadUrl.get()), "https://127.0.0.1/d") << "the reply's address";
        }
        GameGlobals::ReviewNumberText = nullptr;
    }
    ExpectLogsFreeOf({"123456", Md5Text("123456")});
}

TEST_F(Login, AnUnreadableVersionAnswerLeavesTheLoginUsable)
{
    const char* replies[] = {"<html>not json</html>", R"({"status":0,"message":"ok"})", R"({"status":0,"data":[]})"};
    for (const char* reply : replies)
    {
        SCOPED_TRACE(reply);
        bridges.engine.logs.clear();
        OlvexEngine::GameObject* overlay = SceneObject(LoginPanel::kVersionOverlay);
        LoginPrefs()[ContentNames::kPrefAccount] = "a";
        LoginPasswords()[ContentNames::kPrefPassword] = "123456";
        web.SetFailure(gs::web::kVersionCheckPath, gs::WebAnswer{200, reply});
        panel->CheckVersion();
        ASSERT_TRUE(Frames([&] {
            for (const std::string& line : bridges.engine.logs)
                if (line.find("version answer unreadable") != std::string::npos)
                    return true;
            return false;
        }));
        Settle(20);
        EXPECT_TRUE(Logons().empty());
        EXPECT_TRUE(NetEvents::OnWebResult.is_null_ref());
        EXPECT_FALSE(OlvexEngine::Object::op_Implicit(overlay)) << "the overlay is gone";
    }
    // The player can still log on by hand.
    accountInput.get()->set_value(S("a"));
    passwordInput.get()->set_value(S("123456"));
    panel->OnLogin(nullptr);
    ASSERT_TRUE(Frames([&] { return !Logons().empty(); }));
    EXPECT_EQ(TextAt(Logons()[0].payload, 4, 32), "a");
    EXPECT_EQ(TextAt(Logons()[0].payload, 36, 33), Md5Text("123456"));
}

TEST_F(Login, TheLegacyFileWinsAndGoesAfterASuccessfulLogon)
{
    LoginPrefs()[ContentNames::kPrefAccount] = "someone";
    LoginPasswords()[ContentNames::kPrefPassword] = "other";
    WriteLegacyFile("a", "123456");
    panel->LogonWithSavedAccount();
    EXPECT_EQ(ValueOf(accountInput), "a") << "the file's account fills the input";
    EXPECT_EQ(ValueOf(passwordInput), "123456");
    EXPECT_TRUE(panel->connectingIndicator->get_activeSelf());
    ASSERT_TRUE(Frames([&] { return !Logons().empty(); }));
    EXPECT_EQ(TextAt(Logons()[0].payload, 4, 32), "a");
    EXPECT_EQ(TextAt(Logons()[0].payload, 36, 33), Md5Text("123456"));
    ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    EXPECT_FALSE(std::filesystem::exists(LoginFolder() + "/" + DataFile::kFileName));
    EXPECT_EQ(LoginPrefs()[ContentNames::kPrefAccount], "a");
    ExpectOnlyTheDigestKept("123456");
    EXPECT_EQ(rt::StringToUtf8(data->SelfUser->Password), "123456");
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName), ContentNames::kNextSceneAfterLogin);
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::FallbackSceneName), ContentNames::kFallbackScene);
    ExpectLogsFreeOf({"123456", Md5Text("123456")});
}

TEST_F(Login, ASavedAccountWithoutItsPasswordOnlyFillsTheInputs)
{
    LoginPrefs()[ContentNames::kPrefAccount] = "a";
    panel->LogonWithSavedAccount();
    EXPECT_EQ(ValueOf(accountInput), "a");
    EXPECT_EQ(ValueOf(passwordInput), "");
    Settle(40);
    EXPECT_TRUE(Logons().empty());
}

TEST_F(Login, AnEarlierInstallationsPlainPasswordIsGoneAfterASuccessfulLogon)
{
    // Where an earlier installation left it: the plain preferences, not the store.
    LoginPrefs()[ContentNames::kPrefAccount] = "a";
    LoginPrefs()[ContentNames::kPrefPassword] = "123456";
    accountInput.get()->set_value(S("a"));
    passwordInput.get()->set_value(S("123456"));
    panel->OnLogin(nullptr);
    ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    ExpectOnlyTheDigestKept("123456");
}

// The store keeps what the logon sends, the digest: a saved account's next logon sends the same
// bytes, and a store an earlier version left holding the clear password is converted on its first
// read, before anything goes out.
TEST_F(Login, TheStoreKeepsOnlyTheDigestAndTheSavedLogonSendsItUnchanged)
{
    accountInput.get()->set_value(S("a"));
    passwordInput.get()->set_value(S("123456"));
    panel->OnLogin(nullptr);
    ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    ExpectOnlyTheDigestKept("123456");
    const std::string typedLogon = TextAt(Logons().back().payload, 36, 33);
    manager->Disconnect();
    bridges.engine.levels.clear();

    const struct
    {
        const char* where;
        std::map<std::string, std::string>* holder; // what an earlier version left, or nothing
    } starts[] = {{"the digest", nullptr}, {"a clear password in the store", &LoginPasswords()},
                  {"a clear password in the preferences", &LoginPrefs()}};
    for (const auto& start : starts)
    {
        SCOPED_TRACE(start.where);
        if (start.holder != nullptr)
        {
            LoginPasswords().clear();
            (*start.holder)[ContentNames::kPrefPassword] = "123456";
        }
        const size_t before = Logons().size();
        passwordInput.get()->set_value(S(""));
        panel->LogonWithSavedAccount();
        ExpectOnlyTheDigestKept("123456");
        EXPECT_EQ(ValueOf(passwordInput), "") << "no clear password to show";
        ASSERT_TRUE(Frames([&] { return Logons().size() > before; }));
        EXPECT_EQ(TextAt(Logons().back().payload, 36, 33), typedLogon) << "the same bytes as the typed logon";
        ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
        ExpectOnlyTheDigestKept("123456");
        EXPECT_EQ(data->SelfUser->SessionDigest()->Length(), 32) << "the room logon's digest";
        EXPECT_EQ(rt::StringToUtf8(data->SelfUser->SessionDigest()), Md5Text("123456"));
        manager->Disconnect();
        bridges.engine.levels.clear();
    }
    ExpectLogsFreeOf({"123456", Md5Text("123456")});
}

TEST_F(Login, TheShowPasswordBoxShowsThePasswordPlainWhileChecked)
{
    EXPECT_EQ(passwordInput.get()->entryKind, UIInput::Password);
    EXPECT_FALSE(passwordInput.get()->get_isSelected()) << "the box's first state selects nothing";
    showPassword.get()->set_value(true);
    EXPECT_EQ(passwordInput.get()->entryKind, UIInput::Plain);
    EXPECT_TRUE(passwordInput.get()->get_isSelected()) << "selected, so it redraws";
    showPassword.get()->set_value(false);
    EXPECT_EQ(passwordInput.get()->entryKind, UIInput::Password);
}

TEST_F(Login, AfterAConfirmedSwitchTheLoginLogsOnWithTheLinksAccountOnce)
{
    GameGlobals::SwitchingAccount = true;
    GameGlobals::UrlAccount = S("a");
    GameGlobals::UrlPasswordDigest = GameUtil::Md5Hex(S("123456"));
    LoginPanel::Instance = nullptr;
    CreateServices({LoginPanel::StaticClass()});
    ASSERT_TRUE(Frames([&] { return !Logons().empty(); }));
    EXPECT_EQ(TextAt(Logons()[0].payload, 4, 32), "a");
    EXPECT_EQ(TextAt(Logons()[0].payload, 36, 33), Md5Text("123456"));
    EXPECT_FALSE(GameGlobals::SwitchingAccount);
    EXPECT_FALSE(GameGlobals::UrlPasswordDigest) << "nothing of the link stays";
    ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    EXPECT_FALSE(LoginPasswords().count(ContentNames::kPrefPassword)) << "the link's password is saved nowhere";
    Settle(20);
    EXPECT_EQ(Logons().size(), 1u);
    ExpectLogsFreeOf({"123456", Md5Text("123456")});
}

TEST_F(Login, ConnectionStatesAfterTheGamesOwnDisconnectOnlyHideTheIndicator)
{
    const struct
    {
        int32_t state;
        bool ownDisconnect;
        const char* box;
        int32_t flagAfter;  // the handler's own disconnect marks itself for the next state
    } cases[] = {
        {8, true, nullptr, 0},
        // A connect that never came up: the server cannot be reached, nothing was lost.
        {8, false, LoginPanel::kConnectionImpossibleText, 1},
        {1, false, LoginPanel::kConnectionImpossibleText, 1},
        {11, false, LoginPanel::kConnectionImpossibleText, 0},
        // A connection that was up and ended (a read or a write failed, the server closed it).
        {3, false, LoginPanel::kConnectionLostText, 1},
        {5, false, LoginPanel::kConnectionLostText, 1},
        {3, true, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        bridges.screens.boxes.clear();
        panel->connectingIndicator->SetActive(true);
        GameGlobals::DisconnectedOnPurpose = 0;
        if (c.ownDisconnect)
        {
            ConnectTo(server.PlazaPort());
            manager->Disconnect();
            EXPECT_FALSE(manager->IsConnected());
        }
        panel->OnConnectionState(c.state);
        EXPECT_FALSE(panel->connectingIndicator->get_activeSelf()) << "the indicator is hidden";
        if (c.box)
        {
            ASSERT_EQ(bridges.screens.boxes.size(), 1u);
            EXPECT_EQ(bridges.screens.boxes[0], c.box);
        }
        else
            EXPECT_TRUE(bridges.screens.boxes.empty());
        EXPECT_EQ(GameGlobals::DisconnectedOnPurpose, c.flagAfter);
    }
}

// Past the automatic logon's timeout (5 s at 1/30 s a frame), with some to spare.
constexpr int kPastTheLogonTimeout = 200;

TEST_F(Login, AServerThatCannotBeReachedShowsOneBoxSayingSo)
{
    const struct
    {
        const char* what;
        bool noHost;  // else the game port is closed
        bool automatic;  // the saved account's logon, else the typed one
    } cases[] = {
        {"the game port closed, the saved account", false, true},
        {"the game port closed, a typed account", false, false},
        {"no game host, the saved account", true, true},
        {"no game host, a typed account", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bridges.screens.boxes.clear();
        GameGlobals::DisconnectedOnPurpose = 0;
        ServerConfig::GameHost = S(c.noHost ? "" : "127.0.0.1");
        ServerConfig::GamePort = c.noHost ? server.PlazaPort() : uint16_t(corlib_test::ClosedPort());
        StartLogon(c.automatic);
        Settle(kPastTheLogonTimeout);
        EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{LoginPanel::kConnectionImpossibleText});
        EXPECT_FALSE(manager->IsConnected());
        EXPECT_TRUE(Logons().empty());
    }
    EXPECT_EQ(server.CountersFor(server.PlazaPort()).opened, 0u) << "no connect reaches a server without a host";
}

TEST_F(Login, AServerThatEndsTheConnectionAfterTheLogonShowsTheLostBoxAtOnce)
{
    enum End
    {
        Close,
        Reset,
        HeadOutOfRange,
    };
    const struct
    {
        const char* what;
        End end;
        bool automatic;
    } cases[] = {
        {"closed, the saved account", Close, true},
        {"closed, a typed account", Close, false},
        {"reset, the saved account", Reset, true},
        {"reset, a typed account", Reset, false},
        {"a head out of range, the saved account", HeadOutOfRange, true},
        {"a head out of range, a typed account", HeadOutOfRange, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bridges.screens.boxes.clear();
        GameGlobals::DisconnectedOnPurpose = 0;
        gs::FaultSwitches faults;
        faults.resetOnClose = c.end == Reset;
        server.SetFaults(faults);
        server.SetResponder(gs::Role::Plaza, 101, 101, [end = c.end](gs::Reply& reply, const gs::ReceivedFrame&) {
            if (end == HeadOutOfRange)
                reply.Server().SendRaw(reply.Connection(), {gs::HeadBytes(8193, 0, 0x41, 101, 100)});
            else
                reply.Close();
        });
        const size_t before = Logons().size();
        StartLogon(c.automatic);
        ASSERT_TRUE(Frames([&] { return Logons().size() > before; }));
        // The end reaches the client before the frames below, however slow the machine.
        Eventually([] {
            std::lock_guard<std::recursive_mutex> lock(NetManager::StateLock);
            return NetManager::PendingState != kStateNothingPending;
        }, 5000);
        int frames = 0;
        while (bridges.screens.boxes.empty() && frames < kPastTheLogonTimeout)
        {
            engine.Frame();
            ++frames;
        }
        EXPECT_LE(frames, 1) << "the box comes with the next frame";
        Settle(kPastTheLogonTimeout - frames);
        EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{LoginPanel::kConnectionLostText}) << "one box";
        EXPECT_FALSE(manager->IsConnected());
        manager->Disconnect();
    }
}

TEST_F(Login, ARefusedLogonShowsTheServersReason)
{
    panel->OnLogonReply(111, S("Wrong password"));
    ASSERT_EQ(bridges.screens.boxes.size(), 1u);
    EXPECT_EQ(bridges.screens.boxes[0], "Wrong password");
    EXPECT_TRUE(bridges.engine.levels.empty());
    panel->OnLogonReply(105, S("other"));
    EXPECT_EQ(bridges.screens.boxes.size(), 1u);
}

}  // namespace

namespace {

TEST_F(Login, QuickStartLogsTheIssuedAccountOnOrShowsTheRefusal)
{
    const struct
    {
        const char* name;
        const char* reply;
        const char* box;
        const char* account;  // the logon sent, or null
    } cases[] = {
        {"refused", R"({"status":1,"message":"No accounts left today","data":[]})", "No accounts left today", nullptr},
        {"issued", R"({"status":0,"message":"ok","data":[{"account":"a","password":"123456"}]})",
         LoginPanel::kQuickStartText, "a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridges.screens.boxes.clear();
        const size_t before = Logons().size();
        const int hides = bridges.screens.hideWaiting;
        web.SetFailure(gs::web::kQuickStartPath, gs::WebAnswer{200, c.reply});
        panel->OnQuickStart(nullptr);
        ASSERT_EQ(bridges.screens.waitingShown.back(), 10.0f);
        ASSERT_TRUE(Frames([&] { return bridges.screens.hideWaiting == hides + 1; }));
        ASSERT_EQ(bridges.screens.boxes.size(), 1u);
        EXPECT_EQ(bridges.screens.boxes[0], c.box);
        if (c.account)
        {
            ASSERT_TRUE(Frames([&] { return Logons().size() > before; }));
            EXPECT_EQ(TextAt(Logons().back().payload, 4, 32), c.account);
            EXPECT_EQ(TextAt(Logons().back().payload, 36, 33), Md5Text("123456"));
            EXPECT_TRUE(panel->quickStartAccount);
        }
        else
        {
            Settle(30);
            EXPECT_EQ(Logons().size(), before);
        }
    }
    const std::vector<std::string> targets = web.Targets();
    ASSERT_FALSE(targets.empty());
    EXPECT_NE(targets.back().find(std::string(gs::web::kDeviceIdKey) + "="), std::string::npos) << targets.back();
}

int32_t s_Platform = 8;
int32_t LoginPlatform()
{
    return s_Platform;
}

// A logon that succeeds tells the analytics service the account, how it logged on (0 a quick
// start, 1 an account) and the account as the name, in that order; on the editor platforms (0, 7)
// nothing; never the password or its digest.
TEST_F(Login, ASuccessfulLogonReportsTheAccountToAnalyticsExceptOnTheEditorPlatforms)
{
    LoginPanel::PlatformQuery = &LoginPlatform;
    const struct
    {
        const char* road;
        int32_t platform;
        const char* type; // the account type recorded, or null for no account calls
    } cases[] = {{"quick start", 8, "0"}, {"account", 8, "1"}, {"account", 0, nullptr}, {"quick start", 7, nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.road) + " on platform " + std::to_string(c.platform));
        s_Platform = c.platform;
        AnalyticsKit::Reset();
        bridges.engine.levels.clear();
        if (std::string(c.road) == "quick start")
        {
            web.SetFailure(gs::web::kQuickStartPath,
                           gs::WebAnswer{200, R"({"status":0,"message":"ok","data":[{"account":"a","password":"123456"}]})"});
            panel->OnQuickStart(nullptr);
        }
        else
        {
            panel->quickStartAccount = false;
            accountInput.get()->set_value(S("a"));
            passwordInput.get()->set_value(S("123456"));
            panel->OnLogin(nullptr);
        }
        ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
        std::vector<std::string> calls;
        for (const AnalyticsKit::Call& call : AnalyticsKit::Calls())
        {
            calls.push_back(call.name + "=" + call.value);
            EXPECT_EQ(call.value.find("123456"), std::string::npos);
            EXPECT_EQ(call.value.find(Md5Text("123456")), std::string::npos);
        }
        const std::vector<std::string> expected =
            c.type ? std::vector<std::string>{"account=a", std::string("account type=") + c.type, "account name=a"}
                   : std::vector<std::string>{};
        EXPECT_EQ(calls, expected);
        manager->Disconnect();
    }
    LoginPanel::PlatformQuery = &OlvexEngine::Application::get_platform;
    AnalyticsKit::Reset();
}

// The logon was good but its scene cannot be loaded (the engine refuses the loading scene, whose data
// file is missing or damaged): the login says that loading failed, stops connecting, and the
// automatic logon's timeout, five seconds later, does not add that the server did not answer.
TEST_F(Login, ALogonWhoseSceneTheEngineRefusesSaysLoadingFailed)
{
    bridges.engine.refused = {ContentNames::kLoadingScene};
    LoginPrefs()[ContentNames::kPrefAccount] = "a";
    LoginPasswords()[ContentNames::kPrefPassword] = "123456";
    panel->LogonWithSavedAccount();
    ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    EXPECT_EQ(bridges.engine.levels, std::vector<std::string>{ContentNames::kLoadingScene});
    EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{GameFlowController::kLoadFailedText});
    EXPECT_FALSE(panel->connectingIndicator->get_activeSelf());
    EXPECT_FALSE(manager->IsConnected());
    // Past the automatic logon's five seconds (the engine's clock advances 1/30 s a frame).
    for (int frame = 0; frame < 200; ++frame)
        engine.Frame();
    EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{GameFlowController::kLoadFailedText});
    bridges.engine.refused.clear();
}

TEST_F(Login, AnAutomaticLogonNobodyAnswersEndsAfterFiveSeconds)
{
    // A listener that accepts and never answers stands in for the game server.
    const int listener = SilentGameServer();
    ASSERT_GE(listener, 0);

    LoginPrefs()[ContentNames::kPrefAccount] = "a";
    LoginPasswords()[ContentNames::kPrefPassword] = "123456";
    panel->LogonWithSavedAccount();
    // The engine's clock advances 1/30 s a frame: the box comes with the 150th.
    int frames = 0;
    while (bridges.screens.boxes.empty() && frames < 400)
    {
        engine.Frame();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(bridges.screens.boxes.empty());
    EXPECT_GE(frames, 149);
    EXPECT_LE(frames, 152);
    EXPECT_EQ(bridges.screens.boxes[0], LoginPanel::kLogonTimeoutText);
    EXPECT_FALSE(manager->IsConnected());
    close(listener);
}

}  // namespace

namespace
{
// The login over the client's own stores, on disk in a home folder of the test's own: the
// preferences file and the credential store beside it, reached as the shell's natives reach them.
class SavedLogonOnDisk : public Login
{
protected:
    void SetUp() override
    {
        Login::SetUp();
        home = std::make_unique<FileTestFolder>();
        preferences = home->Path() + "/config/olvex";
        defaults = std::make_unique<UserDefaults>(preferences + "/Defaults");
        credentials = std::make_unique<CredentialStore>(preferences + "/Credentials");
        SetPlayerPrefsStore(defaults.get());
        SetPasswordCredentialStore(credentials.get());
        LoginOnDisk() = true;
    }
    void TearDown() override
    {
        LoginOnDisk() = false;
        SetPlayerPrefsStore(nullptr);
        SetPasswordCredentialStore(nullptr);
        Login::TearDown();
    }
    // A good saved logon of account "a", on disk as a logon of this version leaves it.
    void SaveLogonOfA()
    {
        UserDefaults saved(preferences + "/Defaults");
        saved.SetString(ContentNames::kPrefAccount, "a");
        ASSERT_TRUE(saved.Synchronize());
        ASSERT_TRUE(CredentialStore(preferences + "/Credentials").Save(ContentNames::kPrefPasswordDigest, Md5Text("123456")));
        ASSERT_TRUE(defaults->Load());
    }
    // What the next start finds on disk (a kill leaves nothing else): the account and the digest.
    std::pair<std::string, std::string> OnDisk() const
    {
        UserDefaults saved(preferences + "/Defaults");
        saved.Load();
        const std::optional<DefaultsValue> account = saved.Lookup(ContentNames::kPrefAccount);
        const std::optional<std::string> digest =
            CredentialStore(preferences + "/Credentials").Lookup(ContentNames::kPrefPasswordDigest);
        return {account ? account->bytes : "<none>", digest ? *digest : "<none>"};
    }
    std::string EarlierFile() const { return LoginFolder() + "/" + DataFile::kFileName; }
    bool LoggedLine(const std::string& text) const
    {
        for (const std::string& line : bridges.engine.logs)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::unique_ptr<FileTestFolder> home; // makes the file system the stores' saves need
    std::string preferences;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CredentialStore> credentials;
};

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

// An earlier version's file that is empty, cut short or garbage no longer stands in for the good
// saved logon: it goes aside (one line naming it) and the saved logon logs on.
TEST_F(SavedLogonOnDisk, ADamagedEarlierFileGoesAsideAndTheSavedLogonLogsOn)
{
    WriteLegacyFile("someone", "654321");
    const std::string whole = FileBytes(EarlierFile());
    const struct
    {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"empty", ""},
        {"cut in the account", whole.substr(0, 10)},
        {"cut in the password", whole.substr(0, whole.size() - 2)},
        {"bytes after the password", whole + "zz"},
        {"garbage", "\x13\x37garbage that no version wrote"},
        {"lengths of zero", std::string(12, '\0')},
        {"control characters in the account", std::string("\1\0\0\0\2\0\0\0\1\2\1\0\0\0x", 15)},
    };
    SaveLogonOfA();
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.name);
        {
            std::ofstream out(EarlierFile(), std::ios::binary);
            out << d.bytes;
        }
        bridges.engine.logs.clear();
        bridges.engine.levels.clear();
        const size_t before = Logons().size();
        panel->LogonWithSavedAccount();
        EXPECT_EQ(ValueOf(accountInput), "a");
        ASSERT_TRUE(Frames([&] { return Logons().size() > before; }));
        EXPECT_EQ(TextAt(Logons().back().payload, 4, 32), "a");
        EXPECT_EQ(TextAt(Logons().back().payload, 36, 33), Md5Text("123456"));
        ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
        EXPECT_FALSE(std::filesystem::exists(EarlierFile()));
        EXPECT_EQ(FileBytes(EarlierFile() + ".damaged"), d.bytes) << "set aside whole";
        size_t naming = 0;
        for (const std::string& line : bridges.engine.logs)
            naming += line.find(EarlierFile() + ".damaged") != std::string::npos;
        EXPECT_EQ(naming, 1u);
        EXPECT_TRUE(LoggedLine("saved account a"));
        EXPECT_EQ(OnDisk(), std::make_pair(std::string("a"), Md5Text("123456")));
        manager->Disconnect();
    }
    ExpectLogsFreeOf({"123456", Md5Text("123456")});
}

// The first logon from an earlier version's file keeps the account and its digest on disk before
// the file goes: what a kill in the lobby leaves is enough for the next start to log on.
TEST_F(SavedLogonOnDisk, TheFirstLogonFromAnEarlierFileIsOnDiskBeforeTheFileGoes)
{
    WriteLegacyFile("a", "123456");
    panel->LogonWithSavedAccount();
    ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    EXPECT_FALSE(std::filesystem::exists(EarlierFile()));
    // No pause and no quit: the kill comes in the lobby.
    EXPECT_EQ(OnDisk(), std::make_pair(std::string("a"), Md5Text("123456")));
    manager->Disconnect();
    bridges.engine.levels.clear();

    // The next start: a fresh store from the same files, and the saved logon goes out.
    defaults = std::make_unique<UserDefaults>(preferences + "/Defaults");
    ASSERT_TRUE(defaults->Load());
    SetPlayerPrefsStore(defaults.get());
    credentials = std::make_unique<CredentialStore>(preferences + "/Credentials");
    SetPasswordCredentialStore(credentials.get());
    const size_t before = Logons().size();
    panel->LogonWithSavedAccount();
    ASSERT_TRUE(Frames([&] { return Logons().size() > before; }));
    EXPECT_EQ(TextAt(Logons().back().payload, 4, 32), "a");
    EXPECT_EQ(TextAt(Logons().back().payload, 36, 33), Md5Text("123456"));
}

// A disk that takes no more bytes: the file-size limit makes the stores' own writes fail in the
// kernel, as a full disk does (EFBIG in place of ENOSPC).
class FullDisk
{
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        m_Previous = signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_Saved;
        none.rlim_cur = 0;
        m_Set = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        signal(SIGXFSZ, m_Previous);
    }
    bool IsSet() const { return m_Set; }

private:
    rlimit m_Saved{};
    void (*m_Previous)(int) = nullptr;
    bool m_Set = false;
};

// A logon that cannot be saved still goes on to the lobby: the failure is logged, the player is
// told once (one box for both stores, none at a second such logon), the lobby follows the box, and
// an earlier version's file, then the only copy on disk, stays.
TEST_F(SavedLogonOnDisk, AFullDiskAtTheLogonIsToldOnceAndTheGameGoesOn)
{
    {
        FullDisk full;
        ASSERT_TRUE(full.IsSet());
        accountInput.get()->set_value(S("a"));
        passwordInput.get()->set_value(S("123456"));
        panel->OnLogin(nullptr);
        ASSERT_TRUE(Frames([&] { return !bridges.screens.boxes.empty(); }));
        Settle(20);
    }
    ASSERT_EQ(bridges.screens.boxes.size(), 1u);
    EXPECT_EQ(bridges.screens.boxes[0], LoginPanel::kLogonNotSavedText);
    EXPECT_TRUE(LoggedLine(LoginPanel::kLogonNotSavedLine));
    EXPECT_TRUE(bridges.engine.levels.empty()) << "the box first";
    ASSERT_TRUE(bridges.screens.boxButtons[0]);
    bridges.screens.boxButtons[0]();
    ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    EXPECT_EQ(bridges.engine.levels.back(), ContentNames::kLoadingScene);
    manager->Disconnect();
    bridges.engine.levels.clear();
    bridges.engine.logs.clear();

    WriteLegacyFile("a", "123456");
    {
        FullDisk full;
        ASSERT_TRUE(full.IsSet());
        panel->LogonWithSavedAccount();
        ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    }
    EXPECT_EQ(bridges.engine.levels.back(), ContentNames::kLoadingScene);
    EXPECT_EQ(bridges.screens.boxes.size(), 1u) << "told once";
    EXPECT_TRUE(LoggedLine(LoginPanel::kLogonNotSavedLine));
    EXPECT_TRUE(std::filesystem::exists(EarlierFile())) << "the only copy stays";
    EXPECT_EQ(OnDisk(), std::make_pair(std::string("<none>"), std::string("<none>")));
    ExpectLogsFreeOf({"123456", Md5Text("123456")});
}
} // namespace
