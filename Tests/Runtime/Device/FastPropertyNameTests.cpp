#include "Runtime/Device/FastPropertyName.h"

#include "Runtime/Device/BuiltinParams.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Asked for during static initialisation, before the name table exists.
FastPropertyName g_EarlyMainTex;
FastPropertyName g_EarlyTime;
FastPropertyName g_EarlyDetail;
struct EarlyRequests
{
    EarlyRequests()
    {
        g_EarlyMainTex.Init("_MainTex");
        g_EarlyTime.Init("_Time");
        g_EarlyDetail.Init("_EarlyDetail");
    }
} g_EarlyRequests;

// Runs the hook pair around each test, as start-up and shutdown do.
class PropertyNameTest : public ::testing::Test
{
protected:
    void SetUp() override { FastPropertyName::StaticInitialize(); }
    void TearDown() override { FastPropertyName::StaticCleanup(); }

    static int32_t IdOf(const char* name)
    {
        FastPropertyName property;
        property.Init(name);
        return property.index;
    }
};
} // namespace

TEST_F(PropertyNameTest, BuiltinTablesFindPrimaryNamesAndAliases)
{
    struct Case
    {
        const char* name;
        bool (*lookup)(const char*, int*);
        bool found;
        int index;
    };
    const Case cases[] = {
        {"glstate_light2_position", &IsBuiltinVector, true, 10},
        {"glstate_light2_spotDirection", &IsBuiltinVector, true, 18},
        {"olvex_World2Shadow", &IsBuiltinMatrix, true, 5},
        {"olvex_World2Shadow0", &IsBuiltinMatrix, true, 5},
        {"_World2Shadow", &IsBuiltinMatrix, true, 5},
        {"olvex_CameraInvProjection", &IsBuiltinMatrix, true, 16},
        {"glstate_matrix_invtrans_modelview0", &IsBuiltinPerDrawMatrix, true, 5},
        {"_PlanarReflectionTex2", &IsBuiltinTexture, true, 23},
        {"_time", &IsBuiltinVector, false, -1},
        {"glstate_matrix_mvp", &IsBuiltinMatrix, false, -1},
    };
    for (const Case& c : cases)
    {
        int index = -1;
        EXPECT_EQ(c.lookup(c.name, &index), c.found) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    EXPECT_STREQ(BuiltinVectorName(115), "olvex_SpecCube1_ProbePosition");
    EXPECT_STREQ(BuiltinMatrixName(5), "_World2Shadow");
    EXPECT_EQ(BuiltinVectorName(116), nullptr);
}

TEST_F(PropertyNameTest, EveryPrimaryNameComesBackAtItsIndex)
{
    const struct
    {
        const char* (*name)(int);
        bool (*lookup)(const char*, int*);
        int count;
    } tables[] = {
        {&BuiltinPerDrawMatrixName, &IsBuiltinPerDrawMatrix, kBuiltinPerDrawMatrixCount},
        {&BuiltinVectorName, &IsBuiltinVector, kBuiltinVectorCount},
        {&BuiltinMatrixName, &IsBuiltinMatrix, kBuiltinMatrixCount},
        {&BuiltinTextureName, &IsBuiltinTexture, kBuiltinTextureCount},
    };
    for (const auto& table : tables)
        for (int i = 0; i < table.count; ++i)
        {
            int index = -1;
            EXPECT_TRUE(table.lookup(table.name(i), &index)) << table.name(i);
            EXPECT_EQ(index, i) << table.name(i);
        }
}

TEST_F(PropertyNameTest, NamesBetweenTheTablesEntriesAreNotFound)
{
    // Before the first entry, after the last, a prefix of an entry and an entry with more after it.
    for (const char* name : {"", "~", "olvex_LightColor", "olvex_LightColor00", "_Time_", "glstate_light0", "whit"})
    {
        int index = -1;
        EXPECT_FALSE(IsBuiltinVector(name, &index)) << name;
        EXPECT_FALSE(IsBuiltinTexture(name, &index)) << name;
        EXPECT_EQ(index, -1) << name;
    }
}

TEST_F(PropertyNameTest, ChannelNamesIgnoreCase)
{
    const struct
    {
        const char* name;
        int channel;
    } cases[] = {{"texcoord2", 5}, {"TANGENT", 7}, {"Vertex", 0}, {"TEXCOORD4", -1}, {"", -1},
                 {"averyveryverylongname", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ShaderChannelFromName(c.name), c.channel) << c.name;
}

TEST_F(PropertyNameTest, NamesComeBackFromIdentifiers)
{
    EXPECT_STREQ(FastPropertyName{IdOf("_ProjectionParams")}.GetName(), "_ProjectionParams");
    EXPECT_STREQ(FastPropertyName{IdOf("olvex_World2Shadow0")}.GetName(), "_World2Shadow");
    EXPECT_STREQ(FastPropertyName{IdOf("_SomethingPlain")}.GetName(), "_SomethingPlain");
    EXPECT_STREQ(FastPropertyName{-1}.GetName(), "<noninit>");
    EXPECT_STREQ(FastPropertyName{static_cast<int32_t>(0x40000000u | 500)}.GetName(), "<noninit>");
    EXPECT_STREQ(FastPropertyName{0x3FFFFFFF}.GetName(), "<noninit>");
}

TEST_F(PropertyNameTest, EarlyRequestsAreServedWhenTheTableIsCreated)
{
    // The first test to run sees them interned in request order; later ones find them again.
    EXPECT_EQ(g_EarlyTime.index, 0x40000000 | 70);
    EXPECT_NE(g_EarlyMainTex.index, -1);
    EXPECT_LT(g_EarlyMainTex.index, 0x40000000);
    // Queue order decides ordinary numbers; the built-in between them takes none.
    EXPECT_EQ(g_EarlyDetail.index, g_EarlyMainTex.index + 1);
}

TEST_F(PropertyNameTest, BuiltinAndPlainIndices)
{
    struct Case
    {
        const char* name;
        uint32_t expected;
    };
    const Case cases[] = {
        {"_Time", 0x40000000u | 70},
        {"glstate_light0_diffuse", 0x40000000u | 0}, // an alias carries its parameter's index
        {"olvex_World2Shadow1", 0x80000000u | 6},
        {"glstate_matrix_projection", 0x80000000u | 1},
        {"white", 0xC0000000u | 0},
        {"_PlanarReflectionTex2", 0xC0000000u | 23},
        {"_WorldToCamera", 0x80000003u},
        {"black", 0xC0000001u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(IdOf(c.name)), c.expected) << c.name;

    // Per-draw matrices and unknown names are ordinary: numbered in order, stable on repeat. The
    // numbering is checked on names no other test interns (the table keeps what earlier tests of
    // the process interned, the device's matrices among them).
    const int32_t matrix = IdOf("glstate_matrix_mvp");
    EXPECT_GE(matrix, 0);
    EXPECT_LT(matrix, 0x40000000);
    EXPECT_EQ(IdOf("glstate_matrix_mvp"), matrix);
    const int32_t first = IdOf("_PlainIndexFirst");
    const int32_t second = IdOf("_PlainIndexSecond");
    EXPECT_LT(first, 0x40000000);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(IdOf("_PlainIndexFirst"), first);
    EXPECT_NE(IdOf("_plainindexfirst"), first); // case matters
}

TEST_F(PropertyNameTest, HashesFindInternedNames)
{
    EXPECT_EQ(PropertyNameHash("abc"), 0x052441C2u);
    EXPECT_EQ(PropertyNameHash(""), 0u);

    const int32_t plain = FastPropertyName::IndexOf("_HashedName");
    EXPECT_EQ(FastPropertyName::IndexOf("_HashedName"), plain);
    FastPropertyName found;
    FastPropertyName::FindByNameHash(&found, PropertyNameHash("_HashedName"));
    EXPECT_EQ(found.index, plain);
    FastPropertyName::IndexOf("black");
    FastPropertyName::FindByNameHash(&found, PropertyNameHash("black"));
    EXPECT_EQ(static_cast<uint32_t>(found.index), 0xC0000001u);
    FastPropertyName::FindByNameHash(&found, PropertyNameHash("_NeverInterned"));
    EXPECT_EQ(found.index, -1);
}

// Two threads intern overlapping names at once (the render thread's reflection does this):
// both must see one index per name and read back the right text.
TEST_F(PropertyNameTest, TwoThreadsInternTheSameNames)
{
    const int kNames = 200;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("_Threaded" + std::to_string(i));
    std::vector<int32_t> seen[2];
    auto intern = [&](int which) {
        for (int i = 0; i < kNames; ++i)
        {
            const int k = which == 0 ? i : kNames - 1 - i;
            FastPropertyName property;
            property.Init(names[k].c_str());
            seen[which].push_back(property.index);
            EXPECT_STREQ(property.GetName(), names[k].c_str());
        }
    };
    std::thread other(intern, 1);
    intern(0);
    other.join();
    for (int i = 0; i < kNames; ++i)
        EXPECT_EQ(seen[0][i], seen[1][kNames - 1 - i]) << names[i];
}

// These start from the table down, as before start-up: an earlier test of the process (a device
// fixture) may have left it up.
namespace
{
class FastPropertyNameQueue : public ::testing::Test
{
protected:
    void SetUp() override { FastPropertyName::StaticCleanup(); }
};
} // namespace

TEST_F(FastPropertyNameQueue, HashLookupBeforeTheTableIsEmpty)
{
    FastPropertyName found{5};
    FastPropertyName::FindByNameHash(&found, PropertyNameHash("_MainTex"));
    EXPECT_EQ(found.index, -1);
}

TEST_F(FastPropertyNameQueue, RequestsWaitWhileTheTableIsDown)
{
    FastPropertyName property;
    property.Init("_Queued");
    EXPECT_EQ(property.index, -1);
    FastPropertyName::StaticInitialize();
    EXPECT_NE(property.index, -1);
    FastPropertyName::StaticCleanup();
}

// An engine started again in the same process: an index kept from the first run (a static
// filled then) still names its text and is what that text interns to, and the first name new to
// the second run takes a fresh index rather than one the first run handed out.
TEST(FastPropertyNameRestart, AnIndexKeptFromTheFirstRunNamesTheSameTextInTheSecond)
{
    static FastPropertyName s_Kept;
    FastPropertyName::StaticInitialize();
    s_Kept.Init("_KeptAcrossRestart");
    const int32_t kept = s_Kept.index;
    const int32_t firstRunOnly = FastPropertyName::IndexOf("_FirstRunOnly");
    FastPropertyName::StaticCleanup();

    FastPropertyName::StaticInitialize();
    const int32_t newcomer = FastPropertyName::IndexOf("_SecondRunNewcomer");
    EXPECT_STREQ(s_Kept.GetName(), "_KeptAcrossRestart");
    EXPECT_EQ(FastPropertyName::IndexOf("_KeptAcrossRestart"), kept);
    EXPECT_STREQ(FastPropertyName{firstRunOnly}.GetName(), "_FirstRunOnly");
    EXPECT_NE(newcomer, kept);
    EXPECT_GT(newcomer, firstRunOnly) << "numbering goes on after the first run's names";
    EXPECT_STREQ(FastPropertyName{newcomer}.GetName(), "_SecondRunNewcomer");
    FastPropertyName::StaticCleanup();
}
