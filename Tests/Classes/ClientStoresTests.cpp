// Saved passwords and settings as game code reaches them through the managed API: a password lives
// only in the credential store (its own owner-only file beside the preferences), survives a
// restart, is found where an earlier version left it in the clear and moved from there, leaves no
// copy when deleted, and never reaches the log.

#include "Classes/Olvex/System/ClientStores.h"
#include "Classes/Olvex/EngineAreaInternalCalls.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Platform/Foundation/CredentialStore.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/ClientStores.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Tests/Platform/Foundation/ScopedEnvironment.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace client_stores_test
{
using OlvexEngine::ClientSettings;
using OlvexEngine::PasswordStore;
using OlvexEngine::PlayerPrefs;

const char kKey[] = "login.password";
// The last three bytes lie outside ASCII, so each comparison with this text also covers the
// conversion from UTF-8 to a managed string and back.
const char kPassword[] = "pa55-\xe5\xaf\x86";

rt::Ref<rt::String> S(const char* utf8) { return rt::NewStringUtf8(utf8); }
std::string Text(const rt::Ref<rt::String>& text) { return rt::StringToUtf8(text.get()); }

// The preferences and the credential store of one client installation, each in its file under
// the test's folder; Restart drops both from memory and loads them again, as a new process would.
class ClientStores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        AddEngineAreaInternalCalls();
        RegisterAllInternalCalls();
        Restart();
    }
    // The stores are members that die after TearDown, so the process-wide pointers to them are
    // cleared here; left set, they would dangle into the next test.
    void TearDown() override
    {
        SetPlayerPrefsStore(nullptr);
        SetPasswordCredentialStore(nullptr);
    }
    // Each assignment destroys the old store while the process-wide pointer still refers to it, so
    // nothing may use the managed API until both setters below have run. The first call comes from
    // SetUp, before the test has saved anything, so Load must also succeed without a preferences
    // file.
    void Restart()
    {
        defaults = std::make_unique<UserDefaults>(DefaultsPath());
        ASSERT_TRUE(defaults->Load());
        credentials = std::make_unique<CredentialStore>(CredentialsPath());
        SetPlayerPrefsStore(defaults.get());
        SetPasswordCredentialStore(credentials.get());
    }
    std::string DefaultsPath() const { return folder / "Defaults"; }
    std::string CredentialsPath() const { return folder / "Credentials"; }
    // A plain search for the bytes: it finds a text only where the file stores it unencoded.
    bool FileHolds(const std::string& path, const std::string& text) const
    {
        return FileTestFolder::Contents(path).find(text) != std::string::npos;
    }

    // Declared first so that it is destroyed last: both stores keep their files inside this
    // folder.
    FileTestFolder folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CredentialStore> credentials;
};

TEST_F(ClientStores, ASavedPasswordSurvivesARestartInItsOwnFileAndNeverInThePreferences)
{
    // Capturing starts before the first password call, so the search at the end covers the save,
    // the restart and the read.
    LogCapture log;
    PlayerPrefs::SetString(S("login.account"), S("player"));
    PasswordStore::SetPassword(S(kKey), S(kPassword));
    // Writes the account name to disk. The password has no save call of its own: SetPassword must
    // have written it before Restart replaces the store.
    PlayerPrefsSave();
    Restart();
    EXPECT_EQ(Text(PasswordStore::GetPassword(S(kKey))), kPassword);
    EXPECT_TRUE(PasswordStore::HasPassword(S(kKey)));
    EXPECT_EQ(Text(PlayerPrefs::GetString(S("login.account"))), "player");
    EXPECT_FALSE(PlayerPrefs::HasKey(S(kKey)));

    struct stat info{};
    ASSERT_EQ(stat(CredentialsPath().c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions: 0600 is read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(FileHolds(CredentialsPath(), kPassword));
    EXPECT_FALSE(FileHolds(DefaultsPath(), kPassword));
    EXPECT_EQ(log.All().find(kPassword), std::string::npos);
}

TEST_F(ClientStores, APasswordLeftInThePreferencesIsReadAndMovedIntoTheStore)
{
    PlayerPrefs::SetString(S(kKey), S(kPassword)); // as an earlier version saved it
    PlayerPrefsSave();
    // Proves that the search can see a clear copy in this file, so the later check that it is gone
    // means removal and not another encoding.
    ASSERT_TRUE(FileHolds(DefaultsPath(), kPassword));
    Restart();

    LogCapture log;
    // The read itself makes the move. No save follows it, so the checks below hold only if
    // GetPassword has already written both files.
    EXPECT_EQ(Text(PasswordStore::GetPassword(S(kKey))), kPassword);
    EXPECT_FALSE(PlayerPrefs::HasKey(S(kKey)));
    EXPECT_FALSE(FileHolds(DefaultsPath(), kPassword)) << "the clear copy is gone from disk too";
    EXPECT_TRUE(FileHolds(CredentialsPath(), kPassword));
    EXPECT_NE(log.All().find("moved from the preferences"), std::string::npos);
    EXPECT_EQ(log.All().find(kPassword), std::string::npos);

    // With the clear copy gone, the credential file alone can answer after this restart.
    Restart();
    EXPECT_EQ(Text(PasswordStore::GetPassword(S(kKey))), kPassword);
}

TEST_F(ClientStores, SavingOrDeletingAPasswordRemovesAnyClearCopyAndDeletingLeavesNone)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* expected; // what GetPassword answers afterwards
    };
    // The last two rows set the rule that an empty or null password is not stored as a value but
    // ends just like a deletion.
    const Case cases[] = {
        {"saved over a clear copy", [] { PasswordStore::SetPassword(S(kKey), S("newer")); }, "newer"},
        {"deleted", [] { EXPECT_TRUE(PasswordStore::DeletePassword(S(kKey))); }, ""},
        {"set empty", [] { PasswordStore::SetPassword(S(kKey), S("")); }, ""},
        {"set null", [] { PasswordStore::SetPassword(S(kKey), nullptr); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerPrefs::SetString(S(kKey), S(kPassword));
        PlayerPrefsSave();
        // Written straight to the credential store, because PasswordStore::SetPassword would
        // remove the clear copy planted just above. Each change thus starts with the old password
        // in both files.
        credentials->Save(kKey, kPassword);
        c.change();
        // The answers below must come from the files, not from what the change left in memory.
        Restart();
        EXPECT_EQ(Text(PasswordStore::GetPassword(S(kKey))), c.expected);
        EXPECT_FALSE(FileHolds(DefaultsPath(), kPassword));
        EXPECT_FALSE(FileHolds(CredentialsPath(), kPassword));
        // HasPassword must agree with GetPassword: "newer" has a first character, so true is
        // expected there.
        EXPECT_EQ(PasswordStore::HasPassword(S(kKey)), c.expected[0] != '\0');
    }
}

TEST_F(ClientStores, AStoreThatCannotBeWrittenRaisesThePreferencesErrorAndKeepsTheOldPassword)
{
    PasswordStore::SetPassword(S(kKey), S("old"));
    CredentialStore blocked(folder / "Blocked");
    // A directory now occupies the path of the store's file, so writing a file there fails
    // whatever rights the test runs with; permission bits would not stop root.
    ASSERT_EQ(mkdir((folder / "Blocked").c_str(), 0700), 0);
    SetPasswordCredentialStore(&blocked);
    LogCapture log;
    std::string raised;
    try
    {
        PasswordStore::SetPassword(S(kKey), S(kPassword));
    }
    catch (rt::ManagedThrow& t)
    {
        // Another managed exception leaves the text empty, just as no exception does, and the
        // comparison below then fails for both.
        if (auto* e = t.as<OlvexEngine::PlayerPrefsException>())
            raised = Text(e->get_Message());
    }
    EXPECT_EQ(raised, OlvexEngine::kPasswordRefusedMessage);
    EXPECT_EQ(log.All().find(kPassword), std::string::npos);
    // The working store goes back before the read, and before `blocked`, a local of this test,
    // goes out of scope.
    SetPasswordCredentialStore(credentials.get());
    EXPECT_EQ(Text(PasswordStore::GetPassword(S(kKey))), "old");
}

TEST_F(ClientStores, SettingsReachGameCodeWithTheEnvironmentOverTheFile)
{
    ScopedEnvironment environment;
    // Makes the test's folder the base for configuration, so the settings.conf written below is
    // the file that gets read.
    environment.Set("XDG_CONFIG_HOME", folder.Path().c_str());
    // Takes away a value the machine may have set, which would otherwise win over the file's
    // web_base.
    environment.Set("OLVEX_WEB_BASE", nullptr);
    environment.Set("OLVEX_GAME_HOST", "10.1.2.3");
    mkdir((folder / ApplicationFolderName()).c_str(), 0700);
    folder.Write(ApplicationFolderName() + "/settings.conf", "web_base = https://127.0.0.1:4443\ngame_host = 127.0.0.2\n");
    EXPECT_EQ(Text(ClientSettings::GetString(S("web_base"), S("-"))), "https://127.0.0.1:4443");
    EXPECT_EQ(Text(ClientSettings::GetString(S("game_host"), S("-"))), "10.1.2.3");
    // The file has no game_port, so the caller's default comes back, and a null default stays null
    // rather than turning into an empty string.
    EXPECT_EQ(Text(ClientSettings::GetString(S("game_port"), S("32200"))), "32200");
    EXPECT_EQ(ClientSettings::GetString(S("game_port"), nullptr).get(), nullptr);
}
} // namespace client_stores_test
