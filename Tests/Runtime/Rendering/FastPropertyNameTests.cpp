#include "Runtime/Rendering/FastPropertyName.h"

#include "Runtime/Device/BuiltinShaderParamNames.h"

#include <gtest/gtest.h>

namespace
{
// Asked for during static initialisation, before the name table exists.
FastPropertyName g_EarlyMainTex;
FastPropertyName g_EarlyTime;
struct EarlyRequests
{
    EarlyRequests()
    {
        g_EarlyMainTex.Init("_MainTex");
        g_EarlyTime.Init("_Time");
    }
} g_EarlyRequests;

// Runs the hook pair around each test, as start-up and shutdown do.
class PropertyNameTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeShaderPropertyNames(nullptr); }
    void TearDown() override { CleanupShaderPropertyNames(nullptr); }

    static int32_t IdOf(const char* name)
    {
        FastPropertyName property;
        property.Init(name);
        return property.index;
    }
};
} // namespace

TEST_F(PropertyNameTest, BuiltinTablesHaveTheirSizes)
{
    EXPECT_EQ(BuiltinShaderParamNameCount(kBuiltinPerDrawMatrixTable), 6);
    EXPECT_EQ(BuiltinShaderParamNameCount(kBuiltinVectorTable), 132);
    EXPECT_EQ(BuiltinShaderParamNameCount(kBuiltinMatrixTable), 22);
    EXPECT_EQ(BuiltinShaderParamNameCount(kBuiltinTextureTable), 24);
    int index = -1;
    EXPECT_TRUE(FindBuiltinShaderParam(kBuiltinVectorTable, "glstate_light2_position", &index));
    EXPECT_EQ(index, 10);
    EXPECT_FALSE(FindBuiltinShaderParam(kBuiltinVectorTable, "_time", &index));
}

TEST_F(PropertyNameTest, EarlyRequestsAreServedWhenTheTableIsCreated)
{
    // The first test to run sees them interned in request order; later ones find them again.
    EXPECT_EQ(g_EarlyTime.index, 0x40000000 | 70);
    EXPECT_NE(g_EarlyMainTex.index, -1);
    EXPECT_LT(g_EarlyMainTex.index, 0x40000000);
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(IdOf(c.name)), c.expected) << c.name;

    // Per-draw matrices and unknown names are ordinary: numbered in order, stable on repeat.
    const int32_t first = IdOf("_MyColor");
    const int32_t second = IdOf("glstate_matrix_mvp");
    EXPECT_LT(first, 0x40000000);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(IdOf("_MyColor"), first);
    EXPECT_NE(IdOf("_mycolor"), first); // case matters
}

TEST(FastPropertyNameQueue, RequestsWaitWhileTheTableIsDown)
{
    FastPropertyName property;
    property.Init("_Queued");
    EXPECT_EQ(property.index, -1);
    InitializeShaderPropertyNames(nullptr);
    EXPECT_NE(property.index, -1);
    CleanupShaderPropertyNames(nullptr);
}
