// The credential store: a saved secret is on disk at once in a file only its owner may read,
// beside the preferences and not in them; a deleted one leaves no copy; failures keep the store as
// it was and never log the secret.
#include "Platform/Foundation/CredentialStore.h"
#include "Platform/Foundation/SystemFolders.h"

#include "Tests/Platform/Foundation/ScopedEnvironment.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Services/Utility/PathUtility.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

namespace credential_store_test
{
const char kSecret[] = "s3cr3t-\xe5\xaf\x86\xe7\xa0\x81";

// Every file below the folder whose bytes hold the text, by name relative to the folder.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text, const std::string& prefix = "")
{
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return found;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat info{};
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        {
            for (const std::string& inner : FilesHolding(path, text, prefix + name + "/"))
                found.push_back(inner);
        }
        else if (FileTestFolder::Contents(path).find(text) != std::string::npos)
            found.push_back(prefix + name);
    }
    closedir(dir);
    return found;
}

mode_t Permissions(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(CredentialStore, ASavedSecretSurvivesARestartInAnOwnerOnlyFileBesideThePreferences)
{
    FileTestFolder folder;
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", folder.Path().c_str());
    const std::string preferences = SystemFolder(SystemFolderKind::Preferences);
    const std::string path = preferences + "/Credentials";
    {
        CredentialStore store(path);
        ASSERT_TRUE(store.Save("login.password", kSecret));
        EXPECT_EQ(store.Lookup("login.password"), kSecret);
    }
    EXPECT_EQ(Permissions(path), 0600u);
    EXPECT_EQ(FilesHolding(folder.Path(), kSecret), std::vector<std::string>{ApplicationFolderName() + "/Credentials"});

    CredentialStore restarted(path);
    EXPECT_EQ(restarted.Lookup("login.password"), kSecret);
    EXPECT_FALSE(restarted.Lookup("other"));
    EXPECT_EQ(CredentialStore::Standard().FilePath(), JoinPath(preferences, "Credentials"));
}

TEST(CredentialStore, AnOverwrittenOrDeletedSecretLeavesNoCopyBehind)
{
    FileTestFolder folder;
    const std::string path = folder / "Credentials";
    CredentialStore store(path);
    ASSERT_TRUE(store.Save("a", kSecret));
    ASSERT_TRUE(store.Save("b", "kept"));
    ASSERT_TRUE(store.Save("a", "newer"));
    EXPECT_TRUE(FilesHolding(folder.Path(), kSecret).empty()) << "the overwritten secret is gone from disk";

    ASSERT_TRUE(store.Delete("a"));
    EXPECT_TRUE(store.Delete("never-saved"));
    EXPECT_TRUE(FilesHolding(folder.Path(), "newer").empty());
    EXPECT_FALSE(store.Lookup("a"));
    CredentialStore restarted(path);
    EXPECT_FALSE(restarted.Lookup("a"));
    EXPECT_EQ(restarted.Lookup("b"), "kept");
}

TEST(CredentialStore, ARefusedWriteKeepsTheStoreAsItWasAndLogsNoSecret)
{
    FileTestFolder folder;
    const std::string path = folder / "Credentials";
    CredentialStore store(path);
    ASSERT_TRUE(store.Save("a", "old"));
    // A folder where the file must go: the rename over it fails.
    const std::string blocked = folder / "Blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    CredentialStore refused(blocked);
    LogCapture log;
    EXPECT_FALSE(refused.Save("a", kSecret));
    EXPECT_FALSE(refused.Lookup("a")) << "a secret that is not on disk is not answered";
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.All().find(kSecret), std::string::npos);

    // The same for a delete that cannot be written: the secret is still there.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_FALSE(store.Delete("a"));
    EXPECT_EQ(store.Lookup("a"), "old");
}

TEST(CredentialStore, ADamagedFileIsReportedAndReadAsEmpty)
{
    FileTestFolder folder;
    const std::string path = folder.Write("Credentials", "OlvexDf1 damaged");
    CredentialStore store(path);
    LogCapture log;
    EXPECT_FALSE(store.Lookup("a"));
    EXPECT_NE(log.All().find("damaged"), std::string::npos) << log.All();
    ASSERT_TRUE(store.Save("a", "fresh"));
    EXPECT_EQ(CredentialStore(path).Lookup("a"), "fresh");
    EXPECT_EQ(FileTestFolder::Contents(path + ".damaged"), "OlvexDf1 damaged") << "kept beside, not saved over";
}

// The folder holding the store is its owner's alone, whether the store's first save makes it or
// the preferences made it before (0755); a store found open to others is closed again, saying so
// once, and still answers its secret.
TEST(CredentialStore, TheFolderAndTheFileAreTheOwnersAlone)
{
    FileTestFolder home;
    const std::string fresh = home / "fresh/prefs/Credentials";
    CredentialStore made(fresh);
    ASSERT_TRUE(made.Save("a", kSecret));
    EXPECT_EQ(Permissions(home / "fresh/prefs"), 0700u);
    EXPECT_EQ(Permissions(fresh), 0600u);

    const struct
    {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        size_t lines; // the one warning when the file was open to others
    } cases[] = {
        {"folder 0755, file 0600", 0755, 0600, 0},
        {"folder 0755, file 0644", 0755, 0644, 1},
        {"folder 0700, file 0640", 0700, 0640, 1},
        {"folder 0777, file 0666", 0777, 0666, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod((home / "fresh/prefs").c_str(), c.folderMode), 0);
        ASSERT_EQ(chmod(fresh.c_str(), c.fileMode), 0);
        LogCapture log;
        CredentialStore restarted(fresh);
        EXPECT_EQ(restarted.Lookup("a"), kSecret);
        EXPECT_EQ(Permissions(fresh), 0600u);
        EXPECT_EQ(Permissions(home / "fresh/prefs"), 0700u);
        ASSERT_EQ(log.Lines().size(), c.lines) << log.All();
        if (c.lines != 0)
        {
            EXPECT_NE(log.All().find(fresh + " could be read by others"), std::string::npos) << log.All();
        }
        EXPECT_EQ(log.All().find(kSecret), std::string::npos);
    }
}
} // namespace credential_store_test
