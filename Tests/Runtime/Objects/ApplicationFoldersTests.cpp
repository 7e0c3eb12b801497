/*
 * Checks that the data, streaming and persistent folders follow the contents path and the
 * environment, that yes/no preferences parse strictly, and that the copy buffer stays apart from
 * the system pasteboard. The fixture gives each test a temporary root and afterwards puts back the
 * process-wide contents path and preference store. The copy buffer tests use no fixture and clear
 * the shared buffers themselves.
 */
#include "Platform/Foundation/SystemFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/Pasteboard.h"
#include "Runtime/Objects/Managers/ApplicationFolders.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/LocalFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
class ApplicationFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        // mkdtemp replaces the X characters in place, so this must be a writable array, and it
        // holds the real directory name afterwards.
        char pattern[] = "/tmp/olvex-folders-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_SavedBundle = ApplicationContentsPath();
    }
    void TearDown() override
    {
        SetDeviceFolders(m_SavedBundle.c_str(), nullptr);
        // The store a test installs is a local of its body and is already destroyed here, so the
        // global pointer has to be dropped.
        SetPreferenceStore(nullptr);
        FileSystemRegistryInstance().DeletePath(m_Root.c_str(), true);
    }

    std::string m_Root;
    std::string m_SavedBundle;
};

TEST_F(ApplicationFoldersTest, DataAndStreamingAssetsFollowTheContentsPath)
{
    struct Case
    {
        const char* contents;
        const char* data;
        const char* streaming;
    };
    // An empty contents path gives relative paths without a leading slash, and a trailing slash is
    // not doubled.
    const Case cases[] = {
        {"", "Data", "Data/Raw"},
        {"/apps/Game", "/apps/Game/Data", "/apps/Game/Data/Raw"},
        {"/apps/Game/", "/apps/Game/Data", "/apps/Game/Data/Raw"},
    };
    for (const Case& c : cases)
    {
        SetDeviceFolders(c.contents, nullptr);
        EXPECT_EQ(GetDataPath(), c.data) << c.contents;
        EXPECT_EQ(GetStreamingAssetsPath(), c.streaming) << c.contents;
    }
}

TEST_F(ApplicationFoldersTest, PersistentDataIsTheDocumentsFolderMadeWhenMissing)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_DATA_HOME", m_Root.c_str(), 1);
    const std::string expected = SystemFolder(SystemFolderKind::Documents);
    // Stops the test before it can create a folder outside the temporary root.
    ASSERT_EQ(expected.compare(0, m_Root.size(), m_Root), 0);
    EXPECT_FALSE(IsDirectoryAtPath(expected));
    EXPECT_EQ(GetPersistentDataPath(), expected);
    EXPECT_TRUE(IsDirectoryAtPath(expected));
    EXPECT_EQ(GetPersistentDataPath(), expected) << "an existing folder is answered as it is";
    // A variable that was unset is removed again, since unset and empty are different states.
    if (saved != nullptr)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(ApplicationFoldersTest, YesNoPreferencesMatchExactly)
{
    UserDefaults store(m_Root + "/Defaults");
    SetPreferenceStore(&store);
    store.SetInteger("number", 1);
    struct Case
    {
        const char* stored; // null: absent
        bool withTrueDefault;
        bool withFalseDefault;
    };
    // "YES" and the empty text match neither word, so the caller's default comes back: true in one
    // column, false in the other.
    const Case cases[] = {
        {"yes", true, true}, {"no", false, false}, {"YES", true, false},
        {"", true, false},   {nullptr, true, false},
    };
    for (const Case& c : cases)
    {
        // The null case needs a key that was never written, because "flag" still holds the text of
        // the case before.
        const char* key = c.stored != nullptr ? "flag" : "absent";
        if (c.stored != nullptr)
            SetPreferenceString(key, c.stored);
        EXPECT_EQ(GetPreferenceBool(key, true), c.withTrueDefault) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(GetPreferenceBool(key, false), c.withFalseDefault) << (c.stored ? c.stored : "absent");
    }
    EXPECT_EQ(GetPreferenceString("number"), "") << "a number is not text";
    EXPECT_FALSE(GetPreferenceBool("number", false));
    SetPreferenceBool("StatsDone", true);
    EXPECT_EQ(GetPreferenceString("StatsDone"), "yes");
    SetPreferenceBool("StatsDone", false);
    EXPECT_EQ(GetPreferenceString("StatsDone"), "no");
}

TEST(SystemCopyBuffer, HoldsAnIndependentCopyOfTheText)
{
    SetSystemCopyBuffer("first");
    std::string copy = GetSystemCopyBuffer();
    EXPECT_EQ(copy, "first");
    copy += " changed";
    SetSystemCopyBuffer("second");
    EXPECT_EQ(GetSystemCopyBuffer(), "second");
    EXPECT_EQ(copy, "first changed");
    SetSystemCopyBuffer("");
    EXPECT_EQ(GetSystemCopyBuffer(), "");
}

// The engine's buffer lives in the process only: the system pasteboard neither sees what the
// GUI copies nor changes what it pastes.
TEST(SystemCopyBuffer, IsNotTheSystemPasteboard)
{
    PasteboardSetString("on the pasteboard");
    SetSystemCopyBuffer("copied in the GUI");
    EXPECT_EQ(PasteboardGetString(), "on the pasteboard");
    PasteboardSetString("pasted elsewhere");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied in the GUI");
    // Both buffers outlive the test, so they are emptied for whatever runs next.
    PasteboardSetString("");
    SetSystemCopyBuffer("");
}
} // namespace
