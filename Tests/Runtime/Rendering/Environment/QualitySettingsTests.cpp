// Quality settings: the six default levels, the clamping after load, the level the saved
// preference picks, what applying a level hands to the texture and LOD systems, the stored form
// and the older stored forms.

#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Scripting/LODGroupManager.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace
{
// Registers a fresh QualitySettings as the game manager in its slot, and replaces the saved
// preference with a value the test controls. TearDown empties the slot before destroying the
// object, so the manager table never points to a dead one, and resets the texture globals that
// ApplySettings changes.
class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        settings = NewEngineObject<QualitySettings>(0, kMemBaseObject);
        SetGameManagerAt(QualitySettings::kSlot, settings);
        // With no value set, Preference hands back the default it is given, as if the user had
        // saved nothing.
        s_Preference.reset();
        SetIntPreferenceSource(&Preference);
    }
    void TearDown() override
    {
        SetIntPreferenceSource(nullptr);
        SetGameManagerAt(QualitySettings::kSlot, nullptr);
        DestroyObjectNow(settings);
        // Applying a level changes these process-wide values, which would otherwise carry over
        // into tests that sample textures.
        SetGlobalTextureMipLimit(0, false);
        SetAnisotropicFilteringMode(1, false);
    }
    // Also checks the key on every call, so reading the preference under another name fails the
    // test.
    static int Preference(const char* key, int defaultValue)
    {
        EXPECT_STREQ(key, "OlvexGraphicsQuality");
        return s_Preference.has_value() ? *s_Preference : defaultValue;
    }
    // Static because the preference source is a plain function pointer and cannot reach a fixture
    // object. SetUp therefore has to clear it for each test.
    static inline std::optional<int> s_Preference;
    QualitySettings* settings = nullptr;
};

TEST_F(QualitySettingsTest, ResetMakesTheSixNamedLevelsWithFantasticCurrent)
{
    settings->ResetToDefaults();
    ASSERT_EQ(settings->GetLevelCount(), 6);
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
    const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    // Position i in each of these tables belongs to the level names[i], from the cheapest to the
    // most expensive.
    const int pixelLights[] = {0, 0, 1, 2, 3, 4};
    const float distances[] = {15, 20, 20, 40, 70, 150};
    const int budgets[] = {4, 16, 64, 256, 1024, 4096};
    for (int i = 0; i < 6; ++i)
    {
        const QualitySetting& level = settings->GetLevel(i);
        EXPECT_EQ(level.name, names[i]);
        EXPECT_EQ(level.pixelLightCount, pixelLights[i]) << names[i];
        EXPECT_EQ(level.shadowDistance, distances[i]) << names[i];
        EXPECT_EQ(level.particleRaycastBudget, budgets[i]) << names[i];
        // The cascade splits are the same in all six levels, so they need no table.
        EXPECT_EQ(level.shadowCascade2Split, 0.33333334f);
        EXPECT_EQ(level.shadowCascade4Split, Vector3f(0.06666667f, 0.2f, 0.46666667f));
    }
    EXPECT_EQ(settings->GetLevel(0).textureQuality, 1);
    EXPECT_EQ(settings->GetLevel(4).antiAliasing, 2);
    EXPECT_TRUE(settings->GetLevel(3).softVegetation);
    EXPECT_FALSE(settings->GetLevel(3).softParticles);
}

TEST_F(QualitySettingsTest, AnEmptyLevelListGetsOneGoodLevel)
{
    // The empty list goes through a write and a read first, as it would arrive from a file.
    settings->Levels().clear();
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*settings, bytes, 0);
    ReadObjectFromVector(*settings, bytes, 0);
    settings->CheckConsistency(); // the loader's step after reading
    ASSERT_EQ(settings->GetLevelCount(), 1);
    EXPECT_EQ(settings->GetLevel(0).name, "Good");
    // Two pixel lights and a distance of 40 are the values the default level "Good" has at index 3
    // of the full list.
    EXPECT_EQ(settings->GetLevel(0).pixelLightCount, 2);
    EXPECT_EQ(settings->GetLevel(0).shadowDistance, 40.0f);
    // With a single level, 0 is the only index that is in range.
    EXPECT_EQ(settings->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, OutOfRangeLevelValuesAreClamped)
{
    // The lambdas capture nothing, so they convert to these plain function pointers: one breaks a
    // value, the other checks the repaired one.
    struct Case
    {
        const char* name;
        void (*set)(QualitySetting&);
        bool (*check)(const QualitySetting&);
    };
    // There are two kinds of repair. Anti-aliasing, cascades and blend weights accept only certain
    // counts and fall to the next lower one, so 3 samples become 2 and 5 become 4. The other
    // fields are cut to the nearest end of their range, so a LOD level of 9 becomes 7.
    const Case cases[] = {
        {"antiAliasing 3 -> 2", [](QualitySetting& l) { l.antiAliasing = 3; }, [](const QualitySetting& l) { return l.antiAliasing == 2; }},
        {"antiAliasing 5 -> 4", [](QualitySetting& l) { l.antiAliasing = 5; }, [](const QualitySetting& l) { return l.antiAliasing == 4; }},
        {"antiAliasing 16 -> 8", [](QualitySetting& l) { l.antiAliasing = 16; }, [](const QualitySetting& l) { return l.antiAliasing == 8; }},
        {"antiAliasing 1 -> 0", [](QualitySetting& l) { l.antiAliasing = 1; }, [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"shadowCascades 3 -> 2", [](QualitySetting& l) { l.shadowCascades = 3; }, [](const QualitySetting& l) { return l.shadowCascades == 2; }},
        {"shadowCascades 9 -> 4", [](QualitySetting& l) { l.shadowCascades = 9; }, [](const QualitySetting& l) { return l.shadowCascades == 4; }},
        {"blendWeights 3 -> 2", [](QualitySetting& l) { l.blendWeights = 3; }, [](const QualitySetting& l) { return l.blendWeights == 2; }},
        {"shadowDistance -1 -> 0", [](QualitySetting& l) { l.shadowDistance = -1.0f; }, [](const QualitySetting& l) { return l.shadowDistance == 0.0f; }},
        {"lodBias -2 -> 0", [](QualitySetting& l) { l.lodBias = -2.0f; }, [](const QualitySetting& l) { return l.lodBias == 0.0f; }},
        {"maximumLODLevel 9 -> 7", [](QualitySetting& l) { l.maximumLODLevel = 9; }, [](const QualitySetting& l) { return l.maximumLODLevel == 7; }},
        {"textureQuality 11 -> 10", [](QualitySetting& l) { l.textureQuality = 11; }, [](const QualitySetting& l) { return l.textureQuality == 10; }},
        {"vSyncCount 5 -> 2", [](QualitySetting& l) { l.vSyncCount = 5; }, [](const QualitySetting& l) { return l.vSyncCount == 2; }},
        {"pixelLightCount -3 -> 0", [](QualitySetting& l) { l.pixelLightCount = -3; }, [](const QualitySetting& l) { return l.pixelLightCount == 0; }},
        {"shadows 3 -> 2", [](QualitySetting& l) { l.shadows = 3; }, [](const QualitySetting& l) { return l.shadows == 2; }},
    };
    for (const Case& c : cases)
    {
        // Each case starts from one default level, so a value broken by the previous case cannot
        // affect this one.
        settings->Levels().assign(1, QualitySetting());
        c.set(settings->Levels()[0]);
        settings->CheckConsistency();
        EXPECT_TRUE(c.check(settings->GetLevel(0))) << c.name;
    }
    settings->ResetToDefaults();
    // Six levels make 5 the last valid index, so 9 is brought down to 5.
    settings->SetCurrentIndex(9);
    settings->CheckConsistency();
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
}

TEST_F(QualitySettingsTest, TheSavedPreferencePicksTheLevelWithinTheList)
{
    const struct
    {
        std::optional<int> preference;
        // Traced: preference 7 is cut to the last level 5, and -1 is raised to 0. Without a
        // preference the stored 3 stays, and a valid preference of 4 wins over the stored 0.
        int stored, expected;
    } cases[] = {{7, 2, 5}, {-1, 2, 0}, {std::nullopt, 3, 3}, {4, 0, 4}};
    for (const auto& c : cases)
    {
        settings->ResetToDefaults();
        settings->SetCurrentIndex(c.stored);
        s_Preference = c.preference;
        // The preference is read here, with the stored index as the fallback, so the stored index
        // has to be set beforehand.
        settings->AwakeAfterLoad(0);
        // The -100 is only a label in the failure message for the case without a preference.
        EXPECT_EQ(settings->GetCurrentIndex(), c.expected) << (c.preference ? *c.preference : -100);
    }
}

TEST_F(QualitySettingsTest, ApplyingALevelReachesTexturesAndTheLODManager)
{
    LODGroupManager* lod = LODGroupManagerInstance();
    ASSERT_NE(lod, nullptr);
    settings->ResetToDefaults();
    // Writing to the list changes stored values only. Nothing reaches the textures or the LOD
    // manager before ApplySettings.
    QualitySetting& level = settings->Levels()[1];
    level.anisotropicTextures = 2;
    level.textureQuality = 3;
    level.lodBias = 0.75f;
    level.maximumLODLevel = 1;
    // The reset made level 5 current, so the edited level must be selected before it can be
    // applied.
    settings->SetCurrentIndex(1);
    // The level allows LOD 1 but the stripped level is 2, and the larger of the two is applied.
    // With the stripped level back at 0, the level's own 1 comes through.
    settings->SetStrippedMaximumLODLevel(2);
    settings->ApplySettings();
    EXPECT_EQ(AnisotropicFilteringMode(), 2);
    EXPECT_EQ(GlobalTextureMipLimit(), 3);
    EXPECT_EQ(lod->LODBias(), 0.75f);
    EXPECT_EQ(lod->MaximumLODLevel(), 2) << "the stripped level is a floor";
    settings->SetStrippedMaximumLODLevel(0);
    settings->ApplySettings();
    EXPECT_EQ(lod->MaximumLODLevel(), 1);

    // Every scene load applies the current level again.
    ASSERT_NE(GetSceneActivationHooks().applyQualitySettings, nullptr);
    // Only the stored bias changes here. The manager still has 0.75, so seeing 1.25 afterwards
    // proves that the hook applied the level again.
    settings->Levels()[1].lodBias = 1.25f;
    GetSceneActivationHooks().applyQualitySettings();
    EXPECT_EQ(lod->LODBias(), 1.25f);
}

TEST_F(QualitySettingsTest, ANegativeShadowDistanceIsStoredAsZero)
{
    settings->ResetToDefaults();
    // The setter works on the current level, which is 5 after the reset. The last check reads that
    // level directly.
    settings->SetShadowDistance(-5.0f);
    EXPECT_EQ(settings->GetShadowDistance(), 0.0f);
    settings->SetShadowDistance(33.0f);
    EXPECT_EQ(settings->GetLevel(5).shadowDistance, 33.0f);
}

TEST_F(QualitySettingsTest, TheStoredFormKeepsEveryLevel)
{
    settings->ResetToDefaults();
    // A string, a flag and a number are changed in one level, so each kind of field is shown to
    // survive the round trip.
    settings->Levels()[2].name = "Custom";
    settings->Levels()[2].softVegetation = true;
    settings->Levels()[2].vSyncCount = 2;
    settings->SetCurrentIndex(2);
    settings->SetStrippedMaximumLODLevel(3);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*settings, bytes, 0);
    QualitySettings* loaded = NewEngineObject<QualitySettings>(0, kMemBaseObject);
    ReadObjectFromVector(*loaded, bytes, 0);
    ASSERT_EQ(loaded->GetLevelCount(), 6);
    EXPECT_EQ(loaded->GetCurrentIndex(), 2);
    EXPECT_EQ(loaded->GetStrippedMaximumLODLevel(), 3);
    EXPECT_EQ(loaded->GetLevel(2).name, "Custom");
    EXPECT_TRUE(loaded->GetLevel(2).softVegetation);
    EXPECT_EQ(loaded->GetLevel(2).vSyncCount, 2);
    // The last level was not touched. Its default value shows that the levels before it were read
    // at their full length.
    EXPECT_EQ(loaded->GetLevel(5).particleRaycastBudget, 4096);

    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    EXPECT_EQ(tree.Root().FindChildByPath("m_QualitySettings").GetNode().m_MetaFlag & 2048u, 2048u);
    DestroyObjectNow(loaded);
}

// Version 3: the levels are fields named after the default levels; version 2 and older had no
// shadow projection choice.
struct Version3Layout
{
    // A variable rather than a constant, so the same layout can be written as version 3 or version
    // 2.
    int version = 3;
    int32_t mobile = 1;
    QualitySetting fast = DefaultQualityLevel(1);
    QualitySetting good = DefaultQualityLevel(3);
    // The old layout carries the type name of the current class, so its data is read as an earlier
    // version of QualitySettings.
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(fast, "Fast");
        // Only two of the six level fields are written. The reader has to fill in the other four.
        transfer.Transfer(good, "Good");
    }
};

TEST_F(QualitySettingsTest, Version3DataWithTwoLevelsYieldsAllSix)
{
    for (const int version : {3, 2})
    {
        Version3Layout old;
        old.version = version;
        old.fast.pixelLightCount = 9;
        old.good.shadowDistance = 55.0f;
        settings->ResetToDefaults();
        // Clearing the list makes sure that all six levels checked below come from the conversion
        // and not from the reset.
        settings->Levels().clear();
        Convert(old, *settings);
        ASSERT_EQ(settings->GetLevelCount(), 6) << version;
        const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(settings->GetLevel(i).name, names[i]);
        EXPECT_EQ(settings->GetLevel(1).pixelLightCount, 9) << "read over its default";
        EXPECT_EQ(settings->GetLevel(3).shadowDistance, 55.0f);
        EXPECT_EQ(settings->GetLevel(5).shadowDistance, 150.0f) << "absent levels keep their defaults";
        EXPECT_EQ(settings->GetCurrentIndex(), 1) << "the mobile default";
        // Level 4 is not in the old data, so its projection starts from the default 1. Version 2
        // data sets it to 0 even so, which shows that this step covers the absent levels too.
        EXPECT_EQ(settings->GetLevel(4).shadowProjection, version == 2 ? 0 : 1) << version;
    }
}

// Version 4 kept the list; a level of version 1 had a vertical-sync switch.
struct Version1Level : QualitySetting
{
    bool syncToVBL = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This is the version of a single level, separate from the version of the settings around
        // it. The function hides the Transfer of QualitySetting, so only the name, the light count
        // and the old switch are written.
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(syncToVBL, "syncToVBL");
        // The switch is a single byte, so the stream is aligned again before the next level
        // begins.
        transfer.Align();
    }
};

// The list form of the settings, with six old levels inside. The reader meets two versions at
// once: 4 for the settings and 1 for each level.
struct Version4Layout
{
    int32_t mobile = 4;
    std::vector<Version1Level> levels = std::vector<Version1Level>(6);
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(levels, "m_QualitySettings");
    }
};

TEST_F(QualitySettingsTest, Version4DataTakesTheMobileDefaultAndNamesSixLevels)
{
    Version4Layout old;
    // All levels get the same name, so the default names checked below can only have been given by
    // position during the conversion.
    for (Version1Level& level : old.levels)
        level.name = "unnamed";
    old.levels[1].syncToVBL = false;
    old.levels[2].pixelLightCount = 6;
    Convert(old, *settings);
    ASSERT_EQ(settings->GetLevelCount(), 6);
    // The current level is taken from the mobile default, which is 4 here.
    EXPECT_EQ(settings->GetCurrentIndex(), 4);
    EXPECT_EQ(settings->GetLevel(0).name, "Fastest");
    EXPECT_EQ(settings->GetLevel(5).name, "Fantastic");
    // The old switch becomes a count: true turns into 1 and false into 0. Level 0 kept the
    // layout's default of true, and level 1 was switched off above.
    EXPECT_EQ(settings->GetLevel(0).vSyncCount, 1) << "syncToVBL true";
    EXPECT_EQ(settings->GetLevel(1).vSyncCount, 0) << "syncToVBL false";
    EXPECT_EQ(settings->GetLevel(2).pixelLightCount, 6);
}
} // namespace
