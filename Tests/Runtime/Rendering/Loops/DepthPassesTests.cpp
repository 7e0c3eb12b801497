// The depth pass's choice of objects and its sort key, and the subshader choice of replacement
// renders.

#include "Runtime/Rendering/Loops/DepthPasses.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"

#include <cstring>

namespace
{
// The asserts spell out a 32-bit layout from the top: five bits of subshader, eight of batch, ten
// of depth, five of material id and four zero bits. A field in higher bits outranks those below
// it, so the subshader decides first and the material id last.
TEST(ScenePassSortKey, FieldsLandInTheirBits)
{
    // For a negative float a larger magnitude gives a larger unsigned bit pattern, so a nearer
    // object gets the smaller key. The top ten bits are the sign, the exponent and one mantissa
    // bit: -2.5 is 0xC0200000, which gives 0x300, while -1.0 gives 0x2FE.
    float depth = -2.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof(bits));
    const uint32_t key = ScenePassSortKey(3, 0x1AB, depth, 0x3E);
    EXPECT_EQ(key >> 27, 3u);
    EXPECT_EQ((key >> 19) & 0xFF, 0xABu) << "only the low 8 bits of the batch value";
    EXPECT_EQ((key >> 9) & 0x3FF, bits >> 22);
    // The id loses its lowest bit before five bits are taken: 0x3E >> 1 is 0x1F, so 0x3E and 0x3F
    // share one field value.
    EXPECT_EQ((key >> 4) & 0x1F, (0x3Eu >> 1) & 0x1F);
    EXPECT_EQ(key & 0xF, 0u);
    EXPECT_EQ(ScenePassSortKey(33, 0, 0.0f, 0) >> 27, 1u) << "subshader wraps at 5 bits";
}

class DepthPassTest : public MaterialTest
{
protected:
    // Two entries made here with the same material differ in nothing but the batch value, so a
    // difference in their keys comes from the batch field.
    RenderObjectEntry Entry(Material* material, int batch = 0)
    {
        RenderObjectEntry e{};
        e.material = material;
        e.staticBatchKey = batch;
        e.sortDistance = -1.0f;
        return e;
    }
};

TEST_F(DepthPassTest, OnlyOpaqueMaterialsWithAShadowCasterEnter)
{
    const std::string caster = "Tags { \"LightMode\" = \"ShadowCaster\" }";
    Shader* withCaster = MakeShader(MaterialTestShaderText("Test/Caster", "", "", caster));
    Shader* without = MakeShader(MaterialTestShaderText("Test/NoCaster", ""));
    int passIndex = -1;
    // Checks the two test shaders first, so that a case which stays out can be put down to its
    // queue or its missing caster pass.
    ASSERT_NE(withCaster->ShadowCasterPassForSubShader(0, &passIndex), nullptr);
    ASSERT_EQ(without->ShadowCasterPassForSubShader(0, &passIndex), nullptr);
    struct Case
    {
        const char* name;
        Shader* shader;
        int queue;
        bool enters;
    };
    // The limit lies between 2500 and 2501, tested with the same shader on both sides. The last
    // case has an opaque queue, so only the missing caster keeps it out.
    const Case cases[] = {
        {"geometry queue", withCaster, 2000, true},
        {"last opaque queue", withCaster, 2500, true},
        {"first transparent queue", withCaster, 2501, false},
        {"transparent queue", withCaster, 3000, false},
        {"no shadow caster", without, 2000, false},
    };
    for (const Case& c : cases)
    {
        Material* material = MakeMaterial(c.shader);
        material->SetCustomRenderQueue(c.queue);
        const RenderObjectEntry entries[] = {Entry(material)};
        std::vector<ScenePassRecord> records;
        BuildEntryDepthRecords(entries, 1, ReplacementShader{}, records);
        EXPECT_EQ(records.size(), c.enters ? 1u : 0u) << c.name;
    }
}

TEST_F(DepthPassTest, RecordsSortByKey)
{
    const std::string caster = "Tags { \"LightMode\" = \"ShadowCaster\" }";
    Material* material = MakeMaterial(MakeShader(MaterialTestShaderText("Test/Caster", "", "", caster)));
    // The batch values are given out of order, and the keys must come back as 2, 5, 9. With equal
    // material and distance, a strict less-than can come from the batch bits alone.
    const RenderObjectEntry entries[] = {Entry(material, 9), Entry(material, 2), Entry(material, 5)};
    std::vector<ScenePassRecord> records;
    BuildEntryDepthRecords(entries, 3, ReplacementShader{}, records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_LT(records[0].sortKey, records[1].sortKey);
    EXPECT_LT(records[1].sortKey, records[2].sortKey);
    EXPECT_EQ(records[0].sortKey, ScenePassSortKey(0, 2, -1.0f, material->GetInstanceID()));
}

TEST_F(DepthPassTest, ReplacementSubshaderFollowsTheTagValue)
{
    // Subshader 0 is tagged Opaque and subshader 1 Cutout, so an answer of 1 proves a match by
    // value and not a fall back to the first one.
    Shader* replacement = MakeShader(
        "Shader \"Test/Replace\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Program \"vp\" { SubProgram "
        "\"gles gles3 \" { \"!!GLESv\" } } Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } "
        "SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { Program \"vp\" { SubProgram \"gles gles3 \" { "
        "\"!!GLESv\" } } Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } }");
    Material* cutout = MakeMaterial(MakeShader(MaterialTestShaderText("Test/Cut", "", "Tags { \"RenderType\" = \"Cutout\" }")));
    Material* untagged = MakeMaterial(MakeShader(MaterialTestShaderText("Test/Plain", "")));
    const ShaderTagID renderType = ShaderTagMap::Intern("RenderType");
    struct Case
    {
        const char* name;
        Material* material;
        ReplacementShader replacement;
        int expected;
    };
    const Case cases[] = {
        {"no replacement: the shader's own", cutout, ReplacementShader{}, 0},
        {"no tag: the first", cutout, ReplacementShader{replacement, -1}, 0},
        {"tag value of the material's shader", cutout, ReplacementShader{replacement, renderType}, 1},
        {"no value: left out", untagged, ReplacementShader{replacement, renderType}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubShaderIndexForReplacement(*c.material, c.replacement), c.expected) << c.name;
}
} // namespace
