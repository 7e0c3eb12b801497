#include "Classes/Olvex/PlayerPrefs.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Runtime/Services/Files/FileTestFolder.h"

#include <gtest/gtest.h>

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetPlayerPrefsStore(&store); }
    void TearDown() override { SetPlayerPrefsStore(nullptr); }

    FileTestFolder folder;
    UserDefaults store{folder / "Defaults"};
};
} // namespace

TEST_F(PlayerPrefsTest, KindsStayApartAndMismatchesAnswerTheDefault)
{
    PlayerPrefsSetInt("int", 42);
    PlayerPrefsSetFloat("float", 2.5f);
    PlayerPrefsSetString("text", "h\xc3\xa9");
    store.SetBool("bool", true);
    store.SetInteger("wide", (int64_t{5} << 32) | 7, 'q');
    store.SetDouble("double", 0.25);
    store.SetData("receipt", "raw");

    struct Case
    {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    };
    const Case cases[] = {
        {"int", 42, -1.0f, "-"},
        {"float", -1, 2.5f, "-"},
        {"text", -1, -1.0f, "h\xc3\xa9"},
        {"bool", 1, -1.0f, "-"},
        {"wide", 7, -1.0f, "-"},
        {"double", -1, 0.25f, "-"},
        {"receipt", -1, -1.0f, "-"},
        {"missing", -1, -1.0f, "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.asInt, PlayerPrefsGetInt(c.key, -1));
        EXPECT_EQ(c.asFloat, PlayerPrefsGetFloat(c.key, -1.0f));
        EXPECT_EQ(c.asString, PlayerPrefsGetString(c.key, "-"));
        EXPECT_EQ(std::string(c.key) != "missing", PlayerPrefsHasKey(c.key));
    }
}

TEST_F(PlayerPrefsTest, AtSignsInKeysNameTheSamePreferenceAsUnderscores)
{
    PlayerPrefsSetString("a@b", "one");
    EXPECT_EQ("one", PlayerPrefsGetString("a_b"));
    EXPECT_TRUE(store.Lookup("a_b").has_value());
    EXPECT_FALSE(store.Lookup("a@b").has_value());
    PlayerPrefsSetInt("x_y@z", 3);
    EXPECT_EQ(3, PlayerPrefsGetInt("x@y_z"));
    PlayerPrefsDeleteKey("a_b");
    EXPECT_FALSE(PlayerPrefsHasKey("a@b"));
}

TEST_F(PlayerPrefsTest, SavedValuesSurviveARestartAndUnsavedOnesDoNot)
{
    PlayerPrefsSetInt("level", 9);
    PlayerPrefsSetString("name", "olv");
    PlayerPrefsSave();
    PlayerPrefsSetInt("unsaved", 1);

    // A new process loads the store from its file.
    UserDefaults restarted(folder / "Defaults");
    ASSERT_TRUE(restarted.Load());
    SetPlayerPrefsStore(&restarted);
    EXPECT_EQ(9, PlayerPrefsGetInt("level"));
    EXPECT_EQ("olv", PlayerPrefsGetString("name"));
    EXPECT_FALSE(PlayerPrefsHasKey("unsaved"));
}
