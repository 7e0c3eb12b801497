// Finding shaders by name: the stored map, legacy aliases, hidden duplicates, and the
// stored form with and without preloaded shaders.

#include "Runtime/Rendering/Shaders/ScriptMapper.h"

#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Tracks what the tests create: NewShader and NewMapper put each object into m_Objects, and
// TearDown destroys them while the recording device is still current and the shader language still
// initialised. Tests therefore must not destroy these objects themselves.
class ScriptMapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeShaderLanguage(nullptr);
        SetCurrentGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObjectNow(object);
        SetCurrentGfxDevice(nullptr);
        CleanupShaderLanguage(nullptr);
    }
    // Unparsed shaders: the mapper only needs their identities.
    Shader* NewShader()
    {
        LogCapture quiet;
        Shader* shader = NewEngineObject<Shader>(0, kMemBaseObject);
        m_Objects.push_back(shader);
        return shader;
    }
    ScriptMapper* NewMapper()
    {
        ScriptMapper* mapper = NewEngineObject<ScriptMapper>(0, kMemBaseObject);
        m_Objects.push_back(mapper);
        return mapper;
    }
    RecordingGfxDevice m_Device;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(ScriptMapperTest, NamesAndLegacyAliases)
{
    ScriptMapper* mapper = NewMapper();
    Shader* legacy = NewShader();
    // The full name is the only entry, so "Diffuse" and " Diffuse" can match only through the
    // alias step. The alias keeps case significant: "diffuse" finds nothing.
    mapper->GetShaders().Add(legacy, "Legacy Shaders/Diffuse");
    struct Case
    {
        const char* name;
        Shader* expected;
    } cases[] = {
        {"Legacy Shaders/Diffuse", legacy}, {"Diffuse", legacy}, {" Diffuse", legacy}, {"diffuse", nullptr},
        {"Nope", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper->FindShader(c.name), c.expected) << c.name;

    // A shader registered under the old name itself wins over the alias.
    Shader* own = NewShader();
    mapper->GetShaders().Add(own, "Diffuse");
    EXPECT_EQ(mapper->FindShader("Diffuse"), own);
}

TEST_F(ScriptMapperTest, LaterDuplicateWinsUnlessHidden)
{
    struct Case
    {
        // 60 and 61 differ in the lowest bit alone, and that bit flips the result: with 61 the
        // earlier shader is found, with 60 the later one. 63 adds the next bit to 61 and changes
        // nothing.
        int laterHideFlags;
        bool laterWins;
    } cases[] = {{0, true}, {61, false}, {63, false}, {60, true}};
    for (const Case& c : cases)
    {
        // Each case gets its own mapper, so "Same" stands for this pair alone and no shader from
        // an earlier case can answer.
        ScriptMapper* mapper = NewMapper();
        // The index follows instance ids: "later" is the one with the larger id.
        Shader* first = NewShader();
        Shader* later = NewShader();
        if (later->GetInstanceID() < first->GetInstanceID())
            std::swap(first, later);
        // Must come after the swap: the flags belong on the shader with the larger id, and set
        // earlier they could land on the smaller one.
        later->ApplyHideFlags(c.laterHideFlags);
        mapper->GetShaders().Add(first, "Same");
        mapper->GetShaders().Add(later, "Same");
        EXPECT_EQ(mapper->FindShader("Same"), c.laterWins ? later : first) << c.laterHideFlags;
    }
}

TEST_F(ScriptMapperTest, StoredFormKeepsTheMapUnlessShadersAreNotPreloaded)
{
    struct Case
    {
        uint32_t options;
        bool preload;
        // In the last case the copy holds "Stale" before the read and nothing after it: leaving
        // the map out still empties the reader's own map.
        size_t entriesAfterRead;
    } cases[] = {
        {0, false, 1},
        {ScriptMapper::kSkipUnpreloadedShaders, true, 1},
        {ScriptMapper::kSkipUnpreloadedShaders, false, 0},
    };
    for (const Case& c : cases)
    {
        ScriptMapper* mapper = NewMapper();
        Shader* shader = NewShader();
        mapper->GetShaders().Add(shader, "UI/Colored");
        mapper->SetPreloadShaders(c.preload);
        // The same options and preload flag are used for writing and reading, so both sides agree
        // on whether the map is part of the data.
        dynamic_array<uint8_t> bytes = WriteDirect(*mapper, c.options);
        ScriptMapper* copy = NewMapper();
        // Gives the read something to replace. If it appended instead, the first two cases would
        // end with 2 entries, not 1.
        copy->GetShaders().Add(NewShader(), "Stale");
        // Whether the map travels is decided by the reading object's own flag.
        copy->SetPreloadShaders(c.preload);
        ReadStreamed<DirectReadSerializer>(bytes, *copy, c.options);
        EXPECT_EQ(copy->GetPreloadShaders(), c.preload);
        EXPECT_EQ(copy->GetShaders().Size(), c.entriesAfterRead) << c.options << c.preload;
        if (c.entriesAfterRead == 1)
        {
            // The stored reference leads back to the very same object, because the shader is still
            // alive while the copy is read.
            EXPECT_EQ(copy->FindShader("UI/Colored"), shader);
            EXPECT_EQ(copy->FindShader("Stale"), nullptr) << "a read replaces the map";
        }
    }
}

TEST_F(ScriptMapperTest, WalksThatNeitherReadNorWriteKeepTheMap)
{
    // Building the type tree (the data writer does, for every object it stores) and walking the
    // references (copies, dependency collection) must see the map and leave it in place.
    struct Swap : GenerateIDFunctor
    {
        // Records each id the walk hands over and answers `to` for `from`; other ids pass through
        // unchanged. `seen` thus shows what was visited, and the mapper shows whether the answer
        // was written back.
        InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
        {
            seen.push_back(id);
            return id == from ? to : id;
        }
        InstanceID from = 0, to = 0;
        std::vector<InstanceID> seen;
    };
    for (const uint32_t options : {0u, ScriptMapper::kSkipUnpreloadedShaders})
        for (const bool preload : {true, false})
        {
            SCOPED_TRACE(std::to_string(options) + (preload ? " preloaded" : " not preloaded"));
            ScriptMapper* mapper = NewMapper();
            Shader* shader = NewShader();
            // Never added to the map, so finding it under "UI/Colored" later proves that the walk
            // stored the swapped id.
            Shader* replacement = NewShader();
            mapper->GetShaders().Add(shader, "UI/Colored");
            mapper->SetPreloadShaders(preload);

            TypeTree tree;
            GenerateTypeTreeOf(*mapper, "ScriptMapper", tree, options);
            EXPECT_EQ(mapper->FindShader("UI/Colored"), shader) << "the type tree walk";

            Swap swap;
            swap.from = shader->GetInstanceID();
            swap.to = replacement->GetInstanceID();
            ReferenceRemapSerializer remap(options, true);
            remap.SetGenerateIDFunctor(&swap);
            mapper->SerializeReferenceRemap(remap);
            // Of the four combinations, only skipping without preload leaves the map out of the
            // walk. `seen` then stays empty and the mapper still finds the original shader; in the
            // other three the one entry is visited exactly once and replaced.
            const bool travels = options == 0 || preload;
            EXPECT_EQ(swap.seen, travels ? std::vector<InstanceID>{swap.from} : std::vector<InstanceID>{});
            EXPECT_EQ(mapper->FindShader("UI/Colored"), travels ? replacement : shader) << "the reference walk";
        }
}
