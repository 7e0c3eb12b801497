// The stored form of a material: maps sorted by name text, shader defaults written for a
// material whose sheet was never built, first-one-wins reads, tag texts, and reads of older
// layouts (absent tag map, absent maps, texture records without a scale).

#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <algorithm>

namespace
{
// A material as an older or hand-made file stores it; the fields a test leaves out of its
// variant are absent from the stored tree.
struct StoredTexEnvWithoutScale
{
    // The names decide what a converting read can match. With no "m_Scale" here, the reader has to
    // supply the scale itself.
    PPtr<Texture> m_Texture;
    Vector2f m_Offset;
    static const char* GetTypeString() { return "OlvexTexEnv"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The flags remove whole fields from the stored data instead of writing them empty, which is what
// tells an absent map from an empty one. The tests read CurrentLayout directly, so its fields have
// to keep the order and types of the material's own; the reduced variant goes through Convert.
template <class TexEnv, bool kWithTags, bool kWithFloats>
struct StoredMaterial
{
    std::string name = "Stored";
    PPtr<Shader> shader;
    std::string keywords;
    uint32_t lightmapFlags = 5;
    int32_t queue = -1;
    StoredMap<StoredPair<std::string, std::string>> tags;
    struct Sheet
    {
        // These are lists of pairs rather than real maps, so a test can store duplicate names and
        // choose their order.
        StoredMap<StoredPair<StoredPropertyName, TexEnv>> texEnvs;
        StoredMap<StoredPair<StoredPropertyName, float>> floats;
        StoredMap<StoredPair<StoredPropertyName, ColorRGBA>> colors;
        static const char* GetTypeString() { return "OlvexPropertySheet"; }
        template <class T>
        void Transfer(T& transfer)
        {
            transfer.Transfer(texEnvs, "m_TexEnvs");
            if constexpr (kWithFloats)
                transfer.Transfer(floats, "m_Floats");
            transfer.Transfer(colors, "m_Colors");
        }
    } sheet;

    static const char* GetTypeString() { return "Material"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "m_Name", 1);
        transfer.Transfer(shader, "m_Shader");
        transfer.Transfer(keywords, "m_ShaderKeywords", 1);
        transfer.Transfer(lightmapFlags, "m_LightmapFlags");
        transfer.Transfer(queue, "m_CustomRenderQueue");
        if constexpr (kWithTags)
            transfer.Transfer(tags, "stringTagMap");
        transfer.Transfer(sheet, "m_SavedProperties");
    }
};
using CurrentLayout = StoredMaterial<OlvexTexEnv, true, true>;

size_t Find(const dynamic_array<uint8_t>& bytes, const char* text)
{
    // Built from the byte range, so zero bytes do not end the text. A text that is not found gives
    // npos, which compares greater than any real position.
    const std::string haystack(bytes.begin(), bytes.end());
    return haystack.find(text);
}

class MaterialFileTest : public MaterialTest
{
protected:
    // Makes a material to read into, without setting a shader, and enters it in the fixture's
    // m_Materials list.
    Material* Blank()
    {
        Material* material = Material::CreateFromCode(4, kMemBaseObject);
        m_Materials.push_back(material);
        return material;
    }
};
} // namespace

TEST_F(MaterialFileTest, MapsAreWrittenSortedByNameTextWhateverTheInterningOrder)
{
    // "_MainTex" and "_Zed" are interned first, so they come first in the maps in memory.
    Shader* shader = MakeShader(MaterialTestShaderText(
        "Sorted", "_MainTex (\"m\", 2D) = \"white\" {} _Zed (\"z\", Float) = 1 _BumpMap (\"b\", 2D) = \"bump\" {}"
                  " _Alpha (\"a\", Float) = 2"));
    // Checks the premise: "_MainTex" has the lower index although "_BumpMap" comes first as text.
    // Without this, writing in index order could give the same result as sorting.
    ASSERT_LT(Name("_MainTex"), Name("_BumpMap"));
    Material* material = MakeMaterial(shader);
    // Both values differ from the shader's, whose default for "_Zed" is 1, so the copy cannot
    // match by falling back on defaults.
    material->SetTextureScale(Name("_BumpMap"), Vector2f(3, 4));
    material->SetFloat(Name("_Zed"), 7);

    const dynamic_array<uint8_t> bytes = WriteDirect(*material);
    EXPECT_LT(Find(bytes, "_BumpMap"), Find(bytes, "_MainTex"));
    EXPECT_LT(Find(bytes, "_Alpha"), Find(bytes, "_Zed"));
    // Sorting happens within each map. "_Alpha" precedes "_MainTex" as text but is written later,
    // since it belongs to the float map.
    EXPECT_LT(Find(bytes, "_MainTex"), Find(bytes, "_Alpha")) << "textures, then floats";

    Material* copy = Blank();
    ReadStreamed<DirectReadSerializer>(bytes, *copy);
    const OlvexPropertySheet& read = copy->GetSavedProperties();
    ASSERT_EQ(read.m_TexEnvs.count(Name("_BumpMap")), 1u);
    EXPECT_EQ(read.m_TexEnvs.at(Name("_BumpMap")).m_Scale, Vector2f(3, 4));
    EXPECT_EQ(read.m_Floats, material->GetSavedProperties().m_Floats);
    // The copy has to refer to the same shader too, or the comparison of the written bytes below
    // could not hold.
    EXPECT_EQ(copy->GetShaderPPtr(), material->GetShaderPPtr());
    // Equal values give equal files.
    EXPECT_EQ(ToVector(WriteDirect(*copy)), ToVector(bytes));
}

TEST_F(MaterialFileTest, AMaterialWhoseSheetWasNeverBuiltStillWritesTheShaderDefaults)
{
    Shader* shader = MakeShader(MaterialTestShaderText("Defaults", "_Cut (\"c\", Float) = 0.25"));
    // The sheet stays empty, so a "_Cut" value found later can only have come from the shader.
    CurrentLayout stored;
    stored.shader = PPtr<Shader>(shader);
    Material* material = Blank();
    ReadStreamed<DirectReadSerializer>(WriteDirect(stored), *material); // read, never awakened
    // Drops any sheet the read may have built. The assertion after it makes sure that writing
    // starts without one.
    material->ReleasePropertySheet();
    ASSERT_EQ(material->GetPropertySheet(), nullptr);
    Material* copy = Blank();
    // The check is made on a second material, so it sees what was actually written and not what
    // the first one holds in memory.
    ReadStreamed<DirectReadSerializer>(WriteDirect(*material), *copy);
    ASSERT_EQ(copy->GetSavedProperties().m_Floats.count(Name("_Cut")), 1u);
    EXPECT_EQ(copy->GetSavedProperties().m_Floats.at(Name("_Cut")), 0.25f);
}

TEST_F(MaterialFileTest, ReadingKeepsTheFirstOfDuplicateNamesAndMergesTagsByCase)
{
    CurrentLayout stored;
    stored.sheet.floats.push_back({{"_Shininess"}, 1.0f});
    // The second value for the same name is ignored, so 1 stays. "_Gloss" after it shows that the
    // rest of the map is still read properly.
    stored.sheet.floats.push_back({{"_Shininess"}, 2.0f});
    stored.sheet.floats.push_back({{"_Gloss"}, 3.0f});
    // Tag keys differing only in case are one tag: the key later in byte order wins.
    stored.tags.push_back({"rendertype", "Lower"});
    // Upper-case letters come before lower-case ones in byte order, so "RenderType" sorts ahead of
    // "rendertype" and the latter's "Lower" wins, whatever the order stored here.
    stored.tags.push_back({"RenderType", "Upper"});
    stored.tags.push_back({"Queue", "Overlay"});
    // This key is spelled exactly like the one before it, and here the first entry wins, leaving
    // "Overlay".
    stored.tags.push_back({"Queue", "Ignored"});
    Material* material = Blank();
    ReadStreamed<DirectReadSerializer>(WriteDirect(stored), *material);

    const OlvexPropertySheet::FloatMap& floats = material->GetSavedProperties().m_Floats;
    EXPECT_EQ(floats.at(Name("_Shininess")), 1.0f);
    EXPECT_EQ(floats.at(Name("_Gloss")), 3.0f);
    EXPECT_EQ(material->GetTag(ShaderTagMap::Intern("RENDERTYPE")), ShaderTagMap::Intern("Lower"));
    EXPECT_EQ(material->GetTag(ShaderTagMap::Intern("Queue")), ShaderTagMap::Intern("Overlay"));
    EXPECT_EQ(material->GetTag(ShaderTagMap::Intern("Missing")), -1);
    // Four stored entries become two tags: one pair merged by case, the other by equal keys.
    EXPECT_EQ(material->GetTagMap().size(), 2u);

    // Tags are written as texts sorted by key, and read back the same.
    Material* copy = Blank();
    ReadStreamed<DirectReadSerializer>(WriteDirect(*material), *copy);
    EXPECT_EQ(copy->GetTagMap(), material->GetTagMap());
}

TEST_F(MaterialFileTest, OlderLayoutsKeepWhatTheyDoNotStoreAndStartEachElementFresh)
{
    // A material with tags and floats of its own ...
    CurrentLayout first;
    first.tags.push_back({"RenderType", "Opaque"});
    first.sheet.floats.push_back({{"_Kept"}, 9.0f});
    // The record holds a scale of (5, 6), so values left over from it would show up against the
    // expected (1, 1).
    first.sheet.texEnvs.push_back({{"_Old"}, OlvexTexEnv{Vector2f(5, 6), Vector2f(7, 8), PPtr<Texture>()}});
    Material* material = Blank();
    ReadStreamed<DirectReadSerializer>(WriteDirect(first), *material);
    ASSERT_EQ(material->GetTagMap().size(), 1u);

    // ... then data without a tag map, without floats, and with texture records that store no scale.
    StoredMaterial<StoredTexEnvWithoutScale, false, false> older;
    older.sheet.texEnvs.push_back({{"_A"}, StoredTexEnvWithoutScale{PPtr<Texture>(), Vector2f(1, 2)}});
    // Two records are needed: if one temporary were reused without a reset, only the second could
    // show values left by the first.
    older.sheet.texEnvs.push_back({{"_B"}, StoredTexEnvWithoutScale{PPtr<Texture>(), Vector2f(3, 4)}});
    // Reading by conversion tolerates missing fields. A direct read expects the full layout and
    // would take the wrong bytes for them.
    Convert(older, *material);

    // The two absent maps are treated differently: the tags are cleared, while the floats keep
    // what the material had.
    EXPECT_TRUE(material->GetTagMap().empty()) << "absent tags clear the material's tags";
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(Name("_Kept")), 9.0f) << "absent floats stay";
    const OlvexPropertySheet::TexEnvMap& envs = material->GetSavedProperties().m_TexEnvs;
    EXPECT_EQ(envs.count(Name("_Old")), 0u) << "a stored map replaces the one in memory";
    ASSERT_EQ(envs.size(), 2u);
    for (const char* name : {"_A", "_B"})
        EXPECT_EQ(envs.at(Name(name)).m_Scale, Vector2f(1, 1)) << name;
    EXPECT_EQ(envs.at(Name("_B")).m_Offset, Vector2f(3, 4));
}

TEST_F(MaterialFileTest, RemappingVisitsTheShaderAndEveryTexture)
{
    CurrentLayout stored;
    stored.shader = PPtr<Shader>(m_Error);
    // Both textures are empty references with id 0, so this also shows that empty references are
    // passed to the functor.
    stored.sheet.texEnvs.push_back({{"_One"}, OlvexTexEnv{}});
    stored.sheet.texEnvs.push_back({{"_Two"}, OlvexTexEnv{}});
    Material* material = Blank();
    ReadStreamed<DirectReadSerializer>(WriteDirect(stored), *material);

    struct Collect : GenerateIDFunctor
    {
        std::vector<InstanceID> seen;
        InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
        {
            seen.push_back(id);
            // Adding a fixed amount makes each replaced id recognisable: an empty texture
            // reference turns from 0 into 1000.
            return id + 1000;
        }
    } collect;
    ReferenceRemapSerializer remap(0, true);
    remap.SetGenerateIDFunctor(&collect);
    material->SerializeReferenceRemap(remap);
    // One shader and two textures make three visits, with the shader first. Both textures have the
    // same id, so their own order is not checked.
    EXPECT_EQ(collect.seen.size(), 3u);
    EXPECT_EQ(collect.seen.front(), m_Error->GetInstanceID());
    // The ids returned by the functor have to be stored back into the material, not merely
    // reported to it.
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), m_Error->GetInstanceID() + 1000);
    for (const auto& entry : material->GetSavedProperties().m_TexEnvs)
        EXPECT_EQ(entry.second.m_Texture.GetInstanceID(), 1000);
}
