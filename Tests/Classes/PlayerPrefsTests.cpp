/*
 * Drives the preference functions against a store in a temporary folder, and checks what they
 * write both through their own getters and in the store itself. The functions reach the store
 * through one global pointer, which the fixture sets before each test and clears after it. One
 * test points it at a second store loaded from the same file, to act out a restart. The last goes
 * in through the internal calls that managed code uses and reads the results back on both sides.
 */
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Platform/Ravlet/String.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

#include <gtest/gtest.h>

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetPlayerPrefsStore(&store); }
    void TearDown() override { SetPlayerPrefsStore(nullptr); }

    // Declared before the store, whose path is made from it; members are destroyed in reverse
    // order, so the store goes before its folder.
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
    // Needs more than 32 bits: 5 in the upper half, 7 in the lower. The int getter answers the
    // lower half, 7.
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
    // The defaults passed below are -1, -1.0f and "-", so these values in a row mean that the
    // getter refused the stored kind.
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
        // A key exists whatever its kind: "receipt" is reported present although all three getters
        // answer their defaults.
        EXPECT_EQ(std::string(c.key) != "missing", PlayerPrefsHasKey(c.key));
    }
}

TEST_F(PlayerPrefsTest, AtSignsInKeysNameTheSamePreferenceAsUnderscores)
{
    PlayerPrefsSetString("a@b", "one");
    EXPECT_EQ("one", PlayerPrefsGetString("a_b"));
    EXPECT_TRUE(store.Lookup("a_b").has_value());
    EXPECT_FALSE(store.Lookup("a@b").has_value());
    // Writing and reading both turn the sign into an underscore, so "x_y@z" and "x@y_z" meet at
    // "x_y_z".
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
    // Set after the save, so it is only in the first store's memory and not in the file that the
    // second one loads.
    PlayerPrefsSetInt("unsaved", 1);

    // A new process loads the store from its file.
    UserDefaults restarted(folder / "Defaults");
    ASSERT_TRUE(restarted.Load());
    SetPlayerPrefsStore(&restarted);
    EXPECT_EQ(9, PlayerPrefsGetInt("level"));
    EXPECT_EQ("olv", PlayerPrefsGetString("name"));
    EXPECT_FALSE(PlayerPrefsHasKey("unsaved"));
}

TEST_F(PlayerPrefsTest, TheManagedApiReachesTheStoreThroughItsInternalCalls)
{
    // Must come before the lookups below, which find the calls by name.
    RegisterPlayerPrefsInternalCalls();
    auto trySetInt = rt::ResolveInternalCall(application_calls::TrySetInt);
    auto trySetFloat = rt::ResolveInternalCall(application_calls::TrySetFloat);
    auto trySetString = rt::ResolveInternalCall(application_calls::TrySetString);
    auto getInt = rt::ResolveInternalCall(application_calls::GetInt);
    auto getFloat =
        rt::ResolveInternalCall(application_calls::GetFloat);
    auto getString = rt::ResolveInternalCall(application_calls::GetString);
    auto hasKey = rt::ResolveInternalCall(application_calls::HasKey);
    auto deleteKey = rt::ResolveInternalCall(application_calls::DeleteKey);
    ASSERT_TRUE(trySetInt && trySetFloat && trySetString && getInt && getFloat && getString && hasKey && deleteKey);

    EXPECT_TRUE(trySetInt(rt::NewStringUtf8("coins@1"), 250));
    EXPECT_TRUE(trySetFloat(rt::NewStringUtf8("volume"), 0.75f));
    EXPECT_TRUE(trySetString(rt::NewStringUtf8("name"), rt::NewStringUtf8("\xe7\x8e\xa9\xe5\xae\xb6")));
    EXPECT_EQ(250, PlayerPrefsGetInt("coins_1"));
    EXPECT_EQ(250, getInt(rt::NewStringUtf8("coins_1"), 0));
    EXPECT_EQ(0.75f, getFloat(rt::NewStringUtf8("volume"), 0.0f));
    // "volume" holds a float, so reading it as an int gives the caller's default, as the native
    // getter does.
    EXPECT_EQ(-3, getInt(rt::NewStringUtf8("volume"), -3));
    EXPECT_EQ("\xe7\x8e\xa9\xe5\xae\xb6", rt::StringToUtf8(getString(rt::NewStringUtf8("name"), nullptr)));
    EXPECT_EQ("none", rt::StringToUtf8(getString(rt::NewStringUtf8("missing"), rt::NewStringUtf8("none"))));
    EXPECT_TRUE(hasKey(rt::NewStringUtf8("volume")));
    deleteKey(rt::NewStringUtf8("volume"));
    EXPECT_FALSE(hasKey(rt::NewStringUtf8("volume")));
}
