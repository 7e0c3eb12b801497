// Lightmap settings: merging an additively loaded scene (its renderers renumbered, its lightmaps
// and GI systems appended, the limit checked first), removing an unloaded scene's part (the
// renderers behind it renumbered), the older stored forms, the decode values, and what the render
// loops bind per object.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"
#include "Tests/Runtime/Rendering/RenderingTestRenderers.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// The values themselves do not matter, but they must differ, because lightmap ranges are found
// again by scene handle when a scene is unloaded.
constexpr int32_t kFirstScene = 11;
constexpr int32_t kLoadedScene = 12;

// Installs empty settings as the game's current ones and gives the tests two kinds of renderer:
// queued ones, which a load renumbers, and registered ones, which an unload renumbers.
class LightmapSettingsTest : public LightingTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since creating the settings needs the object world it
        // starts.
        LightingTest::SetUp();
        settings = NewSettings(0);
        SetGameManagerAt(LightmapSettings::kSlot, settings);
    }
    void TearDown() override
    {
        // The slot is emptied before the object goes, so nothing can reach destroyed settings
        // through it. The textures follow once the settings that referred to them are gone.
        SetGameManagerAt(LightmapSettings::kSlot, nullptr);
        DestroyObjectNow(settings);
        for (Texture2D* texture : textures)
            DestroyTexture(texture);
        // Removing an entry may move another: each renderer knows its current handle.
        for (const std::unique_ptr<FakeRenderer>& fake : fakes)
            Renderer::Registry().RemoveRenderer(fake->handle);
        // The fakes are freed with the fixture object, after this method returns, so the registry
        // has to finish dropping them now.
        Renderer::Registry().ProcessPendingRemovals();
        LightingTest::TearDown();
    }
    // Settings holding `lightmaps` lightmaps (the first `real` of them textures).
    LightmapSettings* NewSettings(int lightmaps, int real = 0)
    {
        LightmapSettings* made = NewEngineObject<LightmapSettings>(0, kMemBaseObject);
        for (int i = 0; i < lightmaps; ++i)
        {
            // A record without a texture still counts as a lightmap and takes up an index, which
            // is all the renumbering tests need.
            LightmapData data;
            if (i < real)
            {
                textures.push_back(NewTexture2D(4, 4, kTexFormatRGBA32, false));
                data.m_Lightmap = textures.back();
            }
            made->GetLightmaps().push_back(data);
        }
        // Runs after the list is filled, so that awakening finds the lightmaps in place.
        made->AwakeAfterLoad(0);
        return made;
    }
    // A renderer of the loaded scene, queued with it.
    Renderer& LoadedRenderer(uint16_t index, uint16_t dynamicIndex)
    {
        GameObject& go = CreateGameObjectWithComponents("loaded", "Transform", "MeshRenderer", nullptr);
        objects.push_back(&go);
        Renderer* renderer = static_cast<Renderer*>(go.FindComponentExact(kClassID_MeshRenderer));
        renderer->m_LightmapIndex = index;
        renderer->m_LightmapIndexDynamic = dynamicIndex;
        // OnSceneLoaded renumbers the renderers it finds in this queue, so they have to be added
        // before LoadAdditively is called.
        queue.Add(renderer);
        return *renderer;
    }
    // A renderer already in the scene registry (the unload renumbers those).
    FakeRenderer& RegisteredRenderer(uint16_t index, uint16_t dynamicIndex)
    {
        fakes.push_back(std::make_unique<FakeRenderer>("kept", 0, Box(0, 0, 0, 1)));
        fakes.back()->m_LightmapIndex = index;
        fakes.back()->m_LightmapIndexDynamic = dynamicIndex;
        // The handle is kept in the fake itself because TearDown needs it to take the entry out
        // again.
        fakes.back()->handle = Renderer::Registry().AddEntry(fakes.back().get(), 0, Box(0, 0, 0, 1));
        return *fakes.back();
    }
    void LoadAdditively(LightmapSettings* loaded)
    {
        // The loaded settings travel in the same queue as the renderers. The merge takes them over
        // and destroys them, so a caller must not use the pointer afterwards.
        queue.Add(loaded);
        LightmapSettings::OnSceneLoaded(kLoadedScene, queue, 1);
    }

    LightmapSettings* settings = nullptr;
    AwakeAfterLoadQueue queue{kMemTempAlloc};
    std::vector<Texture2D*> textures;
    std::vector<std::unique_ptr<FakeRenderer>> fakes;
};

TEST_F(LightmapSettingsTest, AnAdditiveLoadRenumbersTheLoadedRenderersPastTheCurrentLightmaps)
{
    // Added before the first scene is reported, so that its range covers both of them and the next
    // scene starts at index 2.
    settings->GetLightmaps().push_back(LightmapData{});
    settings->GetLightmaps().push_back(LightmapData{});
    LightmapSettings::OnSceneLoaded(kFirstScene, queue, 0);
    ASSERT_EQ(settings->GetLightmapRanges().size(), 1u);

    // Index 0 of the loaded scene becomes 0 + 2 = 2. The values 0xFFFE and 0xFFFF are reserved
    // marks and not positions, so adding the offset to them would turn them into something else.
    Renderer& first = LoadedRenderer(0, 0xFFFF);
    Renderer& reserved = LoadedRenderer(0xFFFE, 0xFFFE);
    Renderer& none = LoadedRenderer(0xFFFF, 0xFFFF);
    LightmapSettings* loaded = NewSettings(1);
    // Taken now because the object no longer exists after the load; the ID is then used to prove
    // that.
    const InstanceID loadedID = loaded->GetInstanceID();
    LoadAdditively(loaded);
    EXPECT_EQ(first.m_LightmapIndex, 2);
    EXPECT_EQ(reserved.m_LightmapIndex, 0xFFFE);
    EXPECT_EQ(reserved.m_LightmapIndexDynamic, 0xFFFE);
    EXPECT_EQ(none.m_LightmapIndex, 0xFFFF);
    EXPECT_EQ(settings->GetLightmaps().size(), 3u);
    ASSERT_EQ(settings->GetLightmapRanges().size(), 2u);
    EXPECT_EQ(settings->GetLightmapRanges()[1].first, 2);
    EXPECT_EQ(settings->GetLightmapTextureIDs().size(), 3u) << "the table follows the lightmaps";
    EXPECT_EQ(FindLoadedObject(loadedID), nullptr) << "the loaded settings are destroyed";
}

TEST_F(LightmapSettingsTest, LoadingIntoSettingsWithoutLightmapsKeepsTheIndices)
{
    // The current settings hold no lightmaps, so this scene gets no range, and the single range
    // found below belongs to the loaded scene.
    LightmapSettings::OnSceneLoaded(kFirstScene, queue, 2);
    Renderer& loadedRenderer = LoadedRenderer(0, 0);
    LoadAdditively(NewSettings(2));
    EXPECT_EQ(loadedRenderer.m_LightmapIndex, 0);
    EXPECT_EQ(loadedRenderer.m_LightmapIndexDynamic, 0);
    ASSERT_EQ(settings->GetLightmapRanges().size(), 1u);
    EXPECT_EQ(settings->GetLightmapRanges()[0].sceneHandle, kLoadedScene);
    EXPECT_EQ(settings->GetLightmapRanges()[0].first, 0);
}

// Unloading the first scene moves the later lightmaps down; unloading the last renumbers nothing.
// The reserved indices never move.
TEST_F(LightmapSettingsTest, UnloadingAScenesLightmapsRenumbersOnlyTheRenderersBehindThem)
{
    // The layout after both loads is 0 and 1 for the first scene and 2 to 4 for the loaded one.
    for (int i = 0; i < 2; ++i)
        settings->GetLightmaps().push_back(LightmapData{});
    LightmapSettings::OnSceneLoaded(kFirstScene, queue, 0);
    LoadAdditively(NewSettings(3));
    // Registered after the load, so these indices already count in the merged list: 1 is the first
    // scene's last lightmap and 4 the loaded scene's last.
    FakeRenderer& ofFirst = RegisteredRenderer(1, 0xFFFF);
    FakeRenderer& ofLoaded = RegisteredRenderer(4, 0xFFFF);
    FakeRenderer& reserved = RegisteredRenderer(0xFFFE, 0xFFFF);
    FakeRenderer& none = RegisteredRenderer(0xFFFF, 0xFFFE);

    LightmapSettings::OnSceneUnloaded(kLoadedScene);
    EXPECT_EQ(settings->GetLightmaps().size(), 2u);
    EXPECT_EQ(ofFirst.m_LightmapIndex, 1) << "the last scene's lightmaps went: nothing renumbered";
    // Its own lightmap is gone, yet the index stays at 4: renderers are shifted just when
    // lightmaps behind the removed ones move down.
    EXPECT_EQ(ofLoaded.m_LightmapIndex, 4);

    // Fills 2 to 4 again, which makes index 4 valid once more. The registered renderers are not in
    // the queue, so this load leaves them alone.
    LoadAdditively(NewSettings(3));
    LightmapSettings::OnSceneUnloaded(kFirstScene);
    EXPECT_EQ(settings->GetLightmaps().size(), 3u);
    // The first scene's two lightmaps are removed from the front, so 4 becomes 4 - 2 = 2, and the
    // remaining range now starts at 0 instead of 2.
    EXPECT_EQ(ofLoaded.m_LightmapIndex, 2) << "moved down by the two removed";
    EXPECT_EQ(reserved.m_LightmapIndex, 0xFFFE);
    EXPECT_EQ(reserved.m_LightmapIndexDynamic, 0xFFFF);
    EXPECT_EQ(none.m_LightmapIndex, 0xFFFF) << "past the shift's first index, yet never moved";
    EXPECT_EQ(none.m_LightmapIndexDynamic, 0xFFFE);
    ASSERT_EQ(settings->GetLightmapRanges().size(), 1u);
    EXPECT_EQ(settings->GetLightmapRanges()[0].first, 0);
}

// 65,533 lightmaps fit; one more is refused and changes nothing, and the loaded renderers, whose
// lightmaps were not appended, lose them instead of pointing at other lightmaps.
TEST_F(LightmapSettingsTest, PastTheLimitALoadedScenesLightmapsAreRefused)
{
    // One below the limit, so the next load of a single lightmap just fits. With 65,533 lightmaps
    // the highest index is 65,532 (0xFFFC), which stays clear of the reserved 0xFFFE and 0xFFFF.
    settings->GetLightmaps().resize_initialized(kMaxLightmaps - 1, LightmapData{});
    LightmapSettings::OnSceneLoaded(kFirstScene, queue, 0);
    LoadAdditively(NewSettings(1));
    EXPECT_EQ(settings->GetLightmaps().size(), static_cast<size_t>(kMaxLightmaps));

    // Drops what the first load queued, so that the second sees just the renderers and settings
    // added below.
    queue.Clear();
    Renderer& loadedRenderer = LoadedRenderer(0, 0xFFFF);
    Renderer& reserved = LoadedRenderer(0xFFFE, 0xFFFF);
    LogCapture log;
    LoadAdditively(NewSettings(1));
    EXPECT_EQ(CountMessages(log, "Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. "), 1);
    EXPECT_EQ(settings->GetLightmaps().size(), static_cast<size_t>(kMaxLightmaps));
    EXPECT_EQ(settings->GetLightmapTextureIDs().size(), static_cast<size_t>(kMaxLightmaps));
    // One range for the first scene and one for the load that fitted; the refused load adds none.
    EXPECT_EQ(settings->GetLightmapRanges().size(), 2u);
    // Index 0 would now name a lightmap of the first scene, so it is replaced by the mark for no
    // lightmap, while the other reserved value is left as it is.
    EXPECT_EQ(loadedRenderer.m_LightmapIndex, 0xFFFF);
    EXPECT_EQ(reserved.m_LightmapIndex, 0xFFFE);
}

TEST_F(LightmapSettingsTest, ADifferentLightmapsModeIsReportedAndTheCurrentOneKept)
{
    settings->GetLightmaps().push_back(LightmapData{});
    LightmapSettings* loaded = NewSettings(1);
    // The current settings are in mode 1, as the message below confirms, so any other value brings
    // out the report.
    loaded->SetLightmapsMode(2);
    LogCapture log;
    LoadAdditively(loaded);
    EXPECT_EQ(CountMessages(log, "The loaded level has a different lightmaps mode than the current one. Current: 1. "
                                 "Loaded: 2. Will use: 1."),
              1);
    EXPECT_EQ(settings->GetLightmapsMode(), 1);
    EXPECT_EQ(settings->GetLightmaps().size(), 2u) << "the merge goes on";
}

TEST_F(LightmapSettingsTest, TheProbeSetOfTheSceneLoadedLastWinsEvenWithoutLightmaps)
{
    GameObject& probes = CreateGameObjectWithComponents("probe stand-in", nullptr);
    objects.push_back(&probes);
    LightmapSettings* loaded = NewSettings(0);
    // An ordinary game object can serve as the probe set, since the test compares nothing but its
    // instance ID.
    loaded->SetLightProbes(probes.GetInstanceID());
    LoadAdditively(loaded);
    EXPECT_EQ(settings->GetLightProbes(), probes.GetInstanceID());
}

TEST_F(LightmapSettingsTest, AScenesGISystemsAreAppendedAndTheirAtlasesRenumberedOnUnload)
{
    // Builds a mapping with one atlas per system, each numbered from 0 within its own scene, as
    // separately built scenes would be.
    auto systemsOf = [](int count) {
        EnlightenSceneMapping mapping;
        for (int i = 0; i < count; ++i)
        {
            mapping.m_Systems.push_back(EnlightenSystemInformation{0, 0, i, 0, 0, Hash128{}, Hash128{}});
            mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{32, Hash128{}, i});
        }
        return mapping;
    };
    settings->GetEnlightenSceneMapping() = systemsOf(2);
    LightmapSettings::OnSceneLoaded(kFirstScene, queue, 0);
    // The static index is the mark for none and the dynamic one is 0, so a change to the wrong one
    // of the two would show. Two atlases are already present, hence 0 + 2 = 2.
    Renderer& loadedRenderer = LoadedRenderer(0xFFFF, 0);
    Renderer& loadedReserved = LoadedRenderer(0xFFFF, 0xFFFE);
    LightmapSettings* loaded = NewSettings(0);
    loaded->GetEnlightenSceneMapping() = systemsOf(1);
    LoadAdditively(loaded);
    EXPECT_EQ(loadedRenderer.m_LightmapIndexDynamic, 2) << "past the two atlases";
    EXPECT_EQ(loadedRenderer.m_LightmapIndex, 0xFFFF);
    EXPECT_EQ(loadedReserved.m_LightmapIndexDynamic, 0xFFFE);
    EXPECT_EQ(settings->GetEnlightenSceneMapping().m_Systems.size(), 3u);

    // Unloading the first scene removes atlases 0 and 1, so the shift starts at index 2: this
    // renderer goes from 2 to 0, while one at index 1 lies below the start and is not touched.
    FakeRenderer& behind = RegisteredRenderer(0xFFFF, 2);
    FakeRenderer& first = RegisteredRenderer(0xFFFF, 1);
    FakeRenderer& reserved = RegisteredRenderer(0xFFFF, 0xFFFE);
    FakeRenderer& none = RegisteredRenderer(0xFFFF, 0xFFFF);
    LightmapSettings::OnSceneUnloaded(kFirstScene);
    EXPECT_EQ(behind.m_LightmapIndexDynamic, 0);
    EXPECT_EQ(reserved.m_LightmapIndexDynamic, 0xFFFE);
    EXPECT_EQ(none.m_LightmapIndexDynamic, 0xFFFF);
    EXPECT_EQ(first.m_LightmapIndexDynamic, 1) << "below the shift: left as it was";
}

// Version 1 stored neither GI switch nor mode; GI settings of version 1 a dynamic-environment switch.
struct Version1LightmapSettings
{
    // Deliberately not the value expected after the upgrade: a stored 2 has to come out as mode 1.
    int32_t mode = 2;
    bool dynamicEnvironment = false;
    static const char* GetTypeString() { return "LightmapSettings"; }
    struct OldGI
    {
        // The single field of the old GI record. It is turned into the environment lighting mode
        // on reading, with the sense reversed: true gives 0 and false gives 1.
        bool dynamicEnvironment;
        static const char* GetTypeString() { return "GISettings"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(1);
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            // Pads after the lone bool, so that whatever follows starts on an aligned position in
            // the stored data.
            transfer.Align();
        }
    };
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mode, "m_LightmapsMode");
        OldGI gi{dynamicEnvironment};
        transfer.Transfer(gi, "m_GISettings");
    }
};

TEST_F(LightmapSettingsTest, Version1DataBakesWithoutRealTimeGIInMode1)
{
    for (const bool dynamicEnvironment : {false, true})
    {
        SCOPED_TRACE(dynamicEnvironment);
        Version1LightmapSettings old;
        old.dynamicEnvironment = dynamicEnvironment;
        // Back to the defaults before each pass; otherwise values left by the previous pass could
        // satisfy the checks. The real-time switch starts out true here, so finding it false
        // proves the upgrade cleared it.
        settings->GetGISettingsForWriting() = GISettings();
        Convert(old, *settings);
        EXPECT_EQ(settings->GetLightmapsMode(), 1);
        EXPECT_TRUE(settings->GetGISettings().m_EnableBakedLightmaps);
        EXPECT_FALSE(settings->GetGISettings().m_EnableRealtimeLightmaps);
        EXPECT_EQ(settings->GetGISettings().m_EnvironmentLightingMode, dynamicEnvironment ? 0u : 1u);
    }
}

// Compares each field with a literal instead of with a default-constructed GISettings, so a change
// to the defaults themselves is noticed too.
bool IsDefaultGISettings(const GISettings& gi)
{
    return gi.m_BounceScale == 1.0f && gi.m_IndirectOutputScale == 1.0f && gi.m_AlbedoBoost == 1.0f &&
           gi.m_TemporalCoherenceThreshold == 1.0f && gi.m_EnvironmentLightingMode == 0 && gi.m_EnableBakedLightmaps &&
           gi.m_EnableRealtimeLightmaps;
}

TEST_F(LightmapSettingsTest, TheGISettingsStartAtTheirDefaultsAndAStoredRecordReplacesThemAll)
{
    EXPECT_TRUE(IsDefaultGISettings(GetGISettings()));
    // Compares addresses: the free function hands out the current manager's own record and not a
    // copy.
    EXPECT_EQ(&GetGISettings(), &settings->GetGISettings());

    // A stored record with every field away from its default.
    LightmapSettings* stored = NewSettings(0);
    GISettings& written = stored->GetGISettingsForWriting();
    // The five numbers all differ from one another, so two fields swapped in reading or writing
    // would be noticed.
    written = GISettings{0.5f, 2.0f, 3.0f, 0.25f, 1u, false, false};
    Convert(*stored, *settings);
    const GISettings& read = GetGISettings();
    EXPECT_EQ(0.5f, read.m_BounceScale);
    EXPECT_EQ(2.0f, read.m_IndirectOutputScale);
    EXPECT_EQ(3.0f, read.m_AlbedoBoost);
    EXPECT_EQ(0.25f, read.m_TemporalCoherenceThreshold);
    EXPECT_EQ(1u, read.m_EnvironmentLightingMode);
    EXPECT_FALSE(read.m_EnableBakedLightmaps);
    EXPECT_FALSE(read.m_EnableRealtimeLightmaps);
    // These settings were never queued or installed, so neither a merge nor TearDown will destroy
    // them.
    DestroyObjectNow(stored);

    settings->ResetToDefaults();
    EXPECT_TRUE(IsDefaultGISettings(GetGISettings()));

    // Without a manager the defaults are answered.
    SetGameManagerAt(LightmapSettings::kSlot, nullptr);
    EXPECT_TRUE(IsDefaultGISettings(GetGISettings()));
    // Puts the fixture's settings back in the slot, so that it agrees with the member again.
    SetGameManagerAt(LightmapSettings::kSlot, settings);
}

TEST_F(LightmapSettingsTest, DecodeValuesFollowTheColourSpaceAndTheFirstLightmap)
{
    // The second value is 1 / 2.2 in gamma space and 1 in linear space; the first stays at 5 in
    // both.
    EXPECT_EQ(settings->GetRealtimeLightmapDecodeValues(), Vector4f(5.0f, 0.45454547f, 0.0f, 0.0f));
    s_ColorSpace = 1;
    EXPECT_EQ(settings->GetRealtimeLightmapDecodeValues(), Vector4f(5.0f, 1.0f, 0.0f, 0.0f));
    s_ColorSpace = 0;
    EXPECT_EQ(settings->GetLightmapDecodeValues(), Vector4f(1.0f, 0.01f, 0.0f, 0.0f)) << "no lightmap: kind 0";
    // Not installed in the slot: the decode values are asked of this object directly. The
    // fixture's own settings made no textures, so textures[0] is this object's lightmap.
    LightmapSettings* withMaps = NewSettings(1, 1);
    // Changed after the settings were awakened, so the expected result shows that the format is
    // read when the values are asked for.
    textures[0]->ChangeLightmapFormat(2);
    EXPECT_EQ(withMaps->GetLightmapDecodeValues(), Vector4f(5.0f, 1.0f, 0.0f, 0.0f));
    DestroyObjectNow(withMaps);
}

// The loops bind lightmap s's textures, the default pair past the table; a static index counts as
// lightmapped only where the record (or that default) holds a texture.
TEST_F(LightmapSettingsTest, TheLoopsBindTheLightmapOfTheIndexAndTheDefaultPastTheTable)
{
    // The fixture's empty settings are exchanged for ones awakened with two real textures, because
    // the loops bind from the table of texture IDs. The member is reassigned as well, so TearDown
    // destroys the new object.
    SetGameManagerAt(LightmapSettings::kSlot, nullptr);
    DestroyObjectNow(settings);
    settings = NewSettings(2, 2);
    SetGameManagerAt(LightmapSettings::kSlot, settings);
    int slot = -1;
    ASSERT_TRUE(IsBuiltinTexture("olvex_Lightmap", &slot));
    // A reference into the device's recorded values, so each check below sees the binding left by
    // the latest SetupLightmaps call without another lookup.
    const Tintlore::TextureEnv& bound = device.device.GetBuiltinParamValues().textures[slot];
    SetupLightmaps(1, 0xFFFF);
    EXPECT_EQ(bound.textureID, textures[1]->GetTextureId());
    EXPECT_TRUE(Keyword("LIGHTMAP_ON"));
    EXPECT_TRUE(Keyword("DIRLIGHTMAP_COMBINED")) << "mode 1";
    // Index 9 lies past the two entries. It must neither read beyond the table nor keep the
    // texture bound by the call before.
    SetupLightmaps(9, 0xFFFF);
    EXPECT_EQ(bound.textureID, 0u) << "the default pair";
    // 0xFFFE is reserved and names no lightmap, so together with a dynamic index of 0xFFFF both
    // keyword groups go to their OFF variants.
    SetupLightmaps(0xFFFE, 0xFFFF);
    EXPECT_TRUE(Keyword("LIGHTMAP_OFF"));
    EXPECT_TRUE(Keyword("DIRLIGHTMAP_OFF")) << "no lightmap of either kind";

    EXPECT_TRUE(LightmapSettingsHoldLightmap(1));
    EXPECT_FALSE(LightmapSettingsHoldLightmap(2)) << "past the list: the default record";

    Tintlore::PropertySheet& sheet = *GetGlobalShaderState()->sheet;
    SetLightmapDecodeParameters(sheet);
    const int offset = sheet.FindVector(FastPropertyName::IndexOf("olvex_DynamicLightmap_HDR"));
    // Stops the test if the property is absent, since the offset is used to read from the sheet
    // just below.
    ASSERT_GE(offset, 0);
    float values[4];
    // Copies the four floats out of the sheet's raw storage instead of reading them through a cast
    // pointer.
    std::memcpy(values, sheet.ValueAt(offset), sizeof(values));
    // The second component is the gamma space exponent 1 / 2.2, because the colour space is still
    // the 0 that SetUp chose.
    EXPECT_FLOAT_EQ(values[1], 0.45454547f);
}
} // namespace
