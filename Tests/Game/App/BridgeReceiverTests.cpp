// The shell's messages to the bridge receiver: launch links confirmed before any logon, the
// messaging-app login through the web side, and the malformed messages it ignores.
#include "Tests/Game/App/ServicesSupport.h"

#include "Classes/Olvex/System/ClientStores.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Game/App/BridgeReceiver.h"
#include "Game/App/DataFile.h"
#include "Game/Content/ContentNames.h"
#include "Platform/Foundation/CredentialStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Tests/Services/Files/FileTestFolder.h"

#include <dirent.h>
#include <fstream>

using namespace services_test;

namespace {

// Every file of the folder with its bytes.
std::map<std::string, std::string> FolderFiles(const FileTestFolder& folder)
{
    std::map<std::string, std::string> files;
    if (DIR* dir = opendir(folder.Path().c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                files[entry->d_name] = FileTestFolder::Contents(folder / entry->d_name);
        closedir(dir);
    }
    return files;
}

class Receiver : public Services
{
protected:
    rt::Handle<BridgeReceiver> receiver;
    // Where this installation keeps an account: the preferences, the credential store and the
    // saved-account file of earlier versions, all in the test's folder.
    FileTestFolder folder;
    std::unique_ptr<UserDefaults> prefs;
    std::unique_ptr<CredentialStore> credentials;

    void SetUp() override
    {
        Services::SetUp();
        RegisterPlayerPrefsInternalCalls();
        RegisterClientStoreInternalCalls();
        prefs = std::make_unique<UserDefaults>(folder / "Defaults");
        credentials = std::make_unique<CredentialStore>(folder / "Credentials");
        SetPlayerPrefsStore(prefs.get());
        SetPasswordCredentialStore(credentials.get());
        DataFile::SetBaseDirectory(S((folder.Path() + "/").c_str()));
        BridgeReceiver::Instance = nullptr;
        CreateServices({WebRequestRunner::StaticClass(), BridgeReceiver::StaticClass()});
        receiver = BridgeReceiver::get_Instance();
        ASSERT_TRUE(receiver.get());
        ASSERT_TRUE(WebRequestRunner::get_Instance());
        GameGlobals::UrlAccount = nullptr;
        GameGlobals::UrlPasswordDigest = nullptr;
        GameGlobals::SwitchingAccount = false;
        GameGlobals::LinkedProfileValue = nullptr;
    }
    void TearDown() override
    {
        BridgeReceiver::Instance = nullptr;
        DataFile::SetBaseDirectory(nullptr);
        SetPlayerPrefsStore(nullptr);
        SetPasswordCredentialStore(nullptr);
        Services::TearDown();
    }
    // An account kept from before: "earlier" in the preferences and the credential store, and the
    // earlier versions' file with another one.
    void KeepEarlierAccount()
    {
        // Through the stores' own calls: the managed ones bind their natives once per process, and
        // other tests of this program bind stand-ins of their own.
        PlayerPrefsSetString(ContentNames::kPrefAccount, "earlier");
        ASSERT_TRUE(SavePassword(ContentNames::kPrefPassword, "earlier-pw"));
        PlayerPrefsSave();
        std::ofstream out(folder / DataFile::kFileName, std::ios::binary);
        const auto put = [&](int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        put(1);
        put(6);
        out << "oldest";
        put(9);
        out << "oldest-pw";
    }
    bool Answered() { return Frames([&] { return !bridges.screens.boxes.empty() || !Logons().empty(); }); }
};

TEST_F(Receiver, OneReceiverNamedForTheShellLivesForTheRun)
{
    EXPECT_EQ(rt::StringToUtf8(receiver->get_gameObject()->get_name().get()), BridgeReceiver::kObjectName);
    const auto& kept = GetSceneManager().GetKeepAliveList();
    EXPECT_NE(std::find(kept.begin(), kept.end(), receiver->get_gameObject()->GetInstanceID()), kept.end());

    // The start-up scene loaded again: its receiver goes, the first one stays.
    std::vector<rt::Object*> again = engine.CreateWith("Again", {BridgeReceiver::StaticClass()});
    EXPECT_EQ(BridgeReceiver::get_Instance().get(), receiver.get());
    engine.Frame();  // destruction comes at the frame's end
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(rt::Cast<BridgeReceiver>(again[0]))) << "destroyed with its object";
    EXPECT_TRUE(OlvexEngine::Object::op_Implicit(receiver.get()));
}

TEST_F(Receiver, ALaunchLinkLogsOnOnlyAfterThePlayersOk)
{
    KeepEarlierAccount();
    const std::map<std::string, std::string> before = FolderFiles(folder);
    ASSERT_EQ(before.size(), 3u) << "the preferences, the credentials and the earlier file";
    receiver->Callback(S("a|123456"));
    ASSERT_EQ(bridges.screens.confirms.size(), 1u);
    EXPECT_NE(bridges.screens.confirms[0].message.find("a"), std::string::npos);
    for (int i = 0; i < 10; ++i)
        engine.Frame();
    EXPECT_TRUE(Logons().empty()) << "nothing before the OK";

    bridges.screens.confirms[0].onOk();
    ASSERT_TRUE(Frames([&] { return !Logons().empty(); }));
    const gs::ReceivedFrame logon = Logons()[0];
    EXPECT_TRUE(logon.problems.empty());
    EXPECT_EQ(TextAt(logon.payload, 4, 32), "a");
    EXPECT_EQ(TextAt(logon.payload, 36, 33), "e10adc3949ba59abbe56e057f20f883e");
    // The logon is answered (the link's account is the one logged on) ...
    ASSERT_TRUE(Frames([&] { return data->SelfUser->UserId == 1002u; }));
    for (int i = 0; i < 10; ++i)
        engine.Frame();
    // ... and nothing of the link is stored: not in this run's memory, not in the preferences (even
    // once they are saved, as a pause saves them), the credential store or the earlier file.
    EXPECT_FALSE(data->SelfUser->Password && rt::StringToUtf8(data->SelfUser->Password.get()) == "123456");
    EXPECT_EQ(PlayerPrefsGetString(ContentNames::kPrefAccount), "earlier");
    EXPECT_EQ(SavedPassword(ContentNames::kPrefPassword), std::optional<std::string>("earlier-pw"));
    PlayerPrefsSave();
    EXPECT_EQ(FolderFiles(folder), before);
    ExpectLogsFreeOf({"123456", "e10adc3949ba59abbe56e057f20f883e"});
}

TEST_F(Receiver, LaunchLinksThatLogNobodyOn)
{
    const struct
    {
        const char* name;
        const char* query;
        bool stored;
    } cases[] = {
        {"account, separator and nothing more", "a|", true},
        {"empty account", "|123456", true},
        {"placeholder password", "a|null", true},
        {"placeholder account", "null|123456", true},
        {"one part", "a", false},
        {"keys and values instead of the separator", "account=a&password=123456", false},
        {"empty text", "", false},
    };
    for (const auto& c : cases)
    {
        GameGlobals::UrlAccount = nullptr;
        receiver->Callback(S(c.query));
        EXPECT_TRUE(bridges.screens.confirms.empty()) << c.name;
        EXPECT_EQ(bool(GameGlobals::UrlAccount), c.stored) << c.name;
    }
    for (int i = 0; i < 10; ++i)
        engine.Frame();
    EXPECT_TRUE(Logons().empty());
}

TEST_F(Receiver, InTheLobbyOnlyAnotherAccountAsksToSwitch)
{
    // The table list alone is not the lobby: a link there asks to log on, not to switch.
    bridges.screens.controllers[int(SceneController::Lobby)] = true;
    data->SelfUser->Account = S("a");
    receiver->Callback(S("b|654321"));
    ASSERT_EQ(bridges.screens.confirms.size(), 1u);
    EXPECT_NE(bridges.screens.confirms[0].message.find(BridgeReceiver::kLogOnQuestion), std::string::npos);
    bridges.screens.confirms.clear();

    bridges.screens.controllers[int(SceneController::LobbyHome)] = true;
    data->SelfUser->Account = S("a");
    receiver->Callback(S("a|123456"));
    EXPECT_TRUE(bridges.screens.confirms.empty()) << "the logged-in account";

    receiver->Callback(S("b|654321|more")); // the second part is the password, the rest is not read
    ASSERT_EQ(bridges.screens.confirms.size(), 1u);
    EXPECT_FALSE(GameGlobals::UrlPasswordDigest) << "nothing of the password before the OK";
    ConnectTo(server.PlazaPort());
    bridges.screens.confirms[0].onOk();
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::UrlPasswordDigest.get()), Md5Text("654321")) << "the digest, never the text";
    EXPECT_TRUE(GameGlobals::SwitchingAccount);
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_EQ(bridges.engine.levels, std::vector<std::string>{BridgeReceiver::kLoginScene});
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::UrlAccount.get()), "b") << "the login scene logs on with it";
    EXPECT_TRUE(Logons().empty());
}

TEST_F(Receiver, TheMessagingAppLoginSendsTheIssuedCredential)
{
    receiver->WechatCallback(S("exec=login&code=loopback-code"));
    ASSERT_TRUE(Answered());
    ASSERT_TRUE(bridges.screens.boxes.empty()) << bridges.screens.boxes[0];
    const gs::ReceivedFrame logon = Logons()[0];
    EXPECT_TRUE(logon.problems.empty());
    EXPECT_EQ(TextAt(logon.payload, 4, 32), gs::web::kLinkedAccount);
    EXPECT_EQ(TextAt(logon.payload, 36, 33), gs::web::kLinkedCredential);
    EXPECT_NE(TextAt(logon.payload, 36, 33), Md5Text(gs::web::kLinkedAccount)) << "never the account's digest";
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::LinkedProfileValue.get()), gs::web::kLinkedProfile);
    ASSERT_EQ(web.Targets().size(), 1u);
    EXPECT_EQ(web.Targets()[0], std::string(gs::web::kLinkedLoginPath) + "?code=loopback-code&app=olvex");
    // The answer came: a later web result is not taken for another login.
    EXPECT_TRUE(NetEvents::OnWebResult.is_null_ref());
    ExpectLogsFreeOf({"loopback-code", gs::web::kLinkedCredential});
}

TEST_F(Receiver, AnEmptyCodeIsStillSentAndItsRefusalShown)
{
    receiver->WechatCallback(S("exec=login&code="));
    ASSERT_TRUE(Answered());
    ASSERT_EQ(web.Targets().size(), 1u);
    EXPECT_EQ(web.Targets()[0], std::string(gs::web::kLinkedLoginPath) + "?code=&app=olvex");
    EXPECT_EQ(bridges.screens.boxes,
              std::vector<std::string>{std::string(BridgeReceiver::kFailurePrefix) + "The login code is not valid"});
    EXPECT_TRUE(Logons().empty());
}

TEST_F(Receiver, BadAnswersShowTheErrorBoxAndLeaveTheConnection)
{
    const struct
    {
        const char* name;
        gs::WebAnswer answer;
    } cases[] = {
        {"not JSON", {200, "<html>busy</html>"}},
        {"HTTP 500", {500, R"({"status":0,"account":"linked","credential":"5f0c3a9e7b1d4e2a8c6f0b9d3e7a1c5b"})"}},
        {"no credential", {200, R"({"status":0,"message":"ok","account":"linked","profile":""})"}},
        {"credential not a digest", {200, R"({"status":0,"message":"ok","account":"linked","credential":"x","profile":""})"}},
        {"status not a number", {200, R"({"status":"0","message":"ok"})"}},
    };
    ConnectTo(server.PlazaPort());
    for (const auto& c : cases)
    {
        bridges.screens.boxes.clear();
        web.SetFailure(gs::web::kLinkedLoginPath, c.answer);
        receiver->WechatCallback(S("exec=login&code=loopback-code"));
        ASSERT_TRUE(Frames([&] { return !bridges.screens.boxes.empty(); })) << c.name;
        EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{BridgeReceiver::kErrorText}) << c.name;
        EXPECT_TRUE(manager->IsConnected()) << c.name;
    }
    EXPECT_TRUE(Logons().empty());
}

TEST_F(Receiver, MalformedShellMessagesAreIgnored)
{
    const char* const texts[] = {"", "login", "code=1", "exec", "exec=other&code=1", "&&==&"};
    for (const char* text : texts)
        EXPECT_EQ(RaisedBy([&] { receiver->WechatCallback(S(text)); }), "") << text;
    receiver->WechatCallback(S("exec=deny"));
    EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{BridgeReceiver::kRefusalText});
    for (int i = 0; i < 10; ++i)
        engine.Frame();
    EXPECT_TRUE(web.Targets().empty());
}

TEST_F(Receiver, ParseQueryReadsKeyValuePairs)
{
    const struct
    {
        const char* text;
        std::vector<std::pair<std::string, std::string>> pairs;  // empty with null: no marker
        bool null;
    } cases[] = {
        {"exec=login&code=abc", {{"exec", "login"}, {"code", "abc"}}, false},
        {"exec=login&code=", {{"exec", "login"}, {"code", ""}}, false},
        {"exec=a=b&skip&k=v", {{"exec", "a"}, {"k", "v"}}, false},
        {"code=abc", {}, true},
    };
    for (const auto& c : cases)
    {
        rt::Ref<WebParameters> map = BridgeReceiver::ParseQuery(S(c.text));
        ASSERT_EQ(map.is_null_ref(), c.null) << c.text;
        if (c.null)
            continue;
        std::vector<std::pair<std::string, std::string>> got;
        for (auto pair : *map)
            got.push_back({rt::StringToUtf8(pair.key.get()), rt::StringToUtf8(pair.value.get())});
        EXPECT_EQ(got, c.pairs) << c.text;
    }
}

}  // namespace
