/*
 * Checks how PlayerSettings is stored, read from other layouts, reset, clamped and queried. The
 * layout tests declare small structs that transfer only some fields or use other names, and
 * LoadedFromLayout turns such a struct into a type tree plus bytes for the converting read. The
 * round-trip test instead stores and loads a real PlayerSettings in its current layout. A transfer
 * can change the values it carries, so some tests look at the object that was written as well as
 * the one that was read.
 */
#include "Runtime/Startup/PlayerSettings.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Startup/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Reads the stored form of `old` the way the reader reads data of another layout.
template <class Old>
ManagerHandle<PlayerSettings> LoadedFromLayout(Old& old, PlayerSettings* into = nullptr)
{
    // The tree and the bytes come from the same object, so the tree describes exactly the bytes
    // handed over with it. The reader can then find fields by name instead of by position.
    TypeTree tree;
    GenerateTypeTreeOf(old, "PlayerSettings", tree, 0);
    // When `into` is given no manager is created and the returned handle is null, so such a caller
    // has to look at its own object for the result.
    ManagerHandle<PlayerSettings> loaded = into == nullptr ? NewManager<PlayerSettings>() : nullptr;
    ReadStoredLayout(into != nullptr ? *into : *loaded, tree, WriteDirect(old));
    return loaded;
}

// A layout that names five fields as older data did.
struct OldNames
{
    std::string iPhoneBundleIdentifier = "com.olvex.cards";
    std::string iPhoneBundleVersion = "2.3";
    int32_t defaultWebScreenWidth = 800;
    int32_t defaultWebScreenHeight = 480;
    bool enableHWStatistics = false;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // These strings become the names in the stored tree, and they are what the read has to
        // connect with bundleIdentifier and the other current fields.
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
        transfer.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(defaultWebScreenHeight, "defaultWebScreenHeight");
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // The bool takes a single byte, so the stream is padded after it.
        transfer.Align();
    }
};

// The stored identifier and version differ from the defaults "com.Company.ProductName" and "1.0",
// so a name that no longer matched would show up as a default instead of passing by chance.
TEST(PlayerSettings, OldFieldNamesFillTheCurrentFields)
{
    OldNames old;
    ManagerHandle<PlayerSettings> loaded = LoadedFromLayout(old);
    EXPECT_EQ(loaded->bundleIdentifier, "com.olvex.cards");
    EXPECT_EQ(loaded->bundleVersion, "2.3");
    EXPECT_EQ(loaded->defaultScreenWidthWeb, 800);
    EXPECT_EQ(loaded->defaultScreenHeightWeb, 480);
    EXPECT_FALSE(loaded->GetSubmitAnalytics());
}

// An older layout without identity, screen size, orientation and accelerometer fields.
struct OldLayout
{
    std::string companyName = "Olvex";
    int32_t targetDevice = 1;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // The order of these calls sets the stored layout, not the order of the members above:
        // targetDevice comes first in the bytes.
        transfer.Transfer(targetDevice, "targetDevice");
        transfer.Transfer(companyName, "companyName");
    }
};

// Each field set here gets a value other than its default. The expected values can then only come
// from the reset that ReadStoredLayout does before reading, because the stored data has nothing
// for these fields.
TEST(PlayerSettings, AnOldLayoutReadsWithTheDefaultsOfTheMissingFields)
{
    ManagerHandle<PlayerSettings> settings = NewManager<PlayerSettings>();
    settings->bundleIdentifier = "left.over";
    settings->bundleVersion = "9";
    settings->defaultScreenWidth = 1;
    settings->defaultScreenHeight = 2;
    settings->allowedAutorotateToLandscapeLeft = false;
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->defaultScreenOrientation = 0;
    settings->accelerometerFrequency = 0;
    OldLayout old;
    // The returned handle is null here; the outcome is in `settings`.
    LoadedFromLayout(old, settings.get());
    EXPECT_EQ(settings->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(settings->bundleVersion, "1.0");
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_EQ(settings->defaultScreenHeight, 768);
    // Two of the flags were cleared above, and the loop expects all four directions to be allowed
    // again.
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_TRUE(settings->IsOrientationAllowed(orientation)) << orientation;
    EXPECT_EQ(settings->defaultScreenOrientation, 4);
    EXPECT_EQ(settings->accelerometerFrequency, 60);
    // These two are the fields the old data does carry, so they show that the stored values are
    // applied after the reset.
    EXPECT_EQ(settings->companyName, "Olvex");
    EXPECT_EQ(settings->targetDevice, 1);
}

// A layout with a single field differs from the current one, which sends the resolution through
// the converting read instead of the direct one.
struct OnlyResolution
{
    int32_t targetResolution = 1;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(targetResolution, "targetResolution");
    }
};

// A transfer turns 1 into 6 and 2 into 0 and leaves 3, 0 and 6 as they are. Both results map to
// themselves, so a write followed by a read ends at the same number as one transfer: 1 becomes 6
// and stays 6.
TEST(PlayerSettings, TargetResolutionOneAndTwoAreRenumberedByEveryTransfer)
{
    struct Case
    {
        int32_t stored;
        int32_t read;
    };
    for (const Case c : {Case{1, 6}, Case{2, 0}, Case{3, 3}, Case{0, 0}, Case{6, 6}})
    {
        ManagerHandle<PlayerSettings> stored = NewManager<PlayerSettings>();
        stored->targetResolution = c.stored;
        ManagerHandle<PlayerSettings> loaded = StoredAndLoaded(*stored);
        EXPECT_EQ(loaded->targetResolution, c.read) << c.stored;
        // Storing modifies the object being stored, so a comparison with its value from before the
        // write would fail for 1 and 2.
        EXPECT_EQ(stored->targetResolution, c.read) << "the writer renumbers its own value too";
    }
    OnlyResolution old;
    // OnlyResolution passes its 1 on unchanged, so the 6 has to come from the transfer of
    // PlayerSettings on the reading side.
    EXPECT_EQ(LoadedFromLayout(old)->targetResolution, 6) << "the converting read renumbers as well";
}

TEST(PlayerSettings, ConsistencyClampsRenderingPathAndColorSpace)
{
    struct Case
    {
        int32_t path, colorSpace;
        int32_t wantPath, wantColorSpace;
    };
    // The path is held to 0 through 3 and the color space to 0 or 1. For example {-5, -1} becomes
    // {0, 0} and {9, 2} becomes {3, 1}, while the last two rows are already in range and must stay
    // untouched.
    const Case cases[] = {{-5, -1, 0, 0}, {9, 2, 3, 1}, {2, 1, 2, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        ManagerHandle<PlayerSettings> settings = NewManager<PlayerSettings>();
        settings->m_RenderingPath = c.path;
        settings->m_ActiveColorSpace = c.colorSpace;
        // Created after the manager, so that the empty log speaks for CheckConsistency alone.
        LogCapture log;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_RenderingPath, c.wantPath) << c.path;
        EXPECT_EQ(settings->m_ActiveColorSpace, c.wantColorSpace) << c.colorSpace;
        EXPECT_EQ(log.All(), "") << "clamping says nothing";
    }
}

TEST(PlayerSettings, OrientationFlagsAnswerByIndexAndAnOutOfRangeIndexIsAnError)
{
    ManagerHandle<PlayerSettings> settings = NewManager<PlayerSettings>();
    settings->allowedAutorotateToPortrait = false;
    settings->allowedAutorotateToLandscapeRight = false;
    // Clearing the portrait and landscape right flags has to show at indices 0 and 2 and leave 1
    // and 3 allowed.
    const bool want[] = {false, true, false, true};
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_EQ(settings->IsOrientationAllowed(orientation), want[orientation]) << orientation;
    // These are the nearest values on either side of the valid range 0 to 3. The answer is false
    // in both cases, and the log message is what tells it apart from a direction that is merely
    // switched off.
    for (int outside : {4, -1})
    {
        // A fresh capture for each index keeps the message for 4 from satisfying the check for -1.
        LogCapture log;
        EXPECT_FALSE(settings->IsOrientationAllowed(outside));
        EXPECT_NE(log.All().find("orientation out of range"), std::string::npos) << outside;
    }
}

// ResetToDefaults is a partial reset. An object that is reused for ReadStoredLayout therefore
// still holds its old company name, project texts, aspect ratios, splash screen and preloaded
// assets when the read begins.
TEST(PlayerSettings, ResetLeavesIdentityTextsAspectRatiosSplashAndPreloadedAssets)
{
    ManagerHandle<PlayerSettings> settings = NewManager<PlayerSettings>();
    settings->companyName = "Olvex";
    settings->productName = "Cards";
    settings->cloudProjectId = "cloud";
    settings->projectName = "project";
    settings->organizationId = "org";
    settings->m_SupportedAspectRatios.ratio5x4 = false;
    settings->ps3SplashScreen.SetInstanceID(12);
    settings->preloadedAssets.push_back(PPtr<Object>(14));
    settings->defaultCursor.SetInstanceID(16);
    settings->cursorHotspot = Vector2f(3, 4);
    settings->gpuSkinning = true;
    settings->bundleIdentifier = "x";
    settings->ResetToDefaults();
    EXPECT_EQ(settings->companyName, "Olvex");
    EXPECT_EQ(settings->productName, "Cards");
    EXPECT_EQ(settings->cloudProjectId, "cloud");
    EXPECT_EQ(settings->projectName, "project");
    EXPECT_EQ(settings->organizationId, "org");
    EXPECT_FALSE(settings->m_SupportedAspectRatios.ratio5x4);
    EXPECT_EQ(settings->ps3SplashScreen.GetInstanceID(), 12);
    EXPECT_EQ(settings->preloadedAssets.size(), 1u);
    // Of the asset references set above, only the cursor is cleared, back to instance ID 0,
    // together with its hotspot.
    EXPECT_EQ(settings->defaultCursor.GetInstanceID(), 0);
    EXPECT_EQ(settings->cursorHotspot, Vector2f(0, 0));
    EXPECT_FALSE(settings->gpuSkinning);
    EXPECT_EQ(settings->bundleIdentifier, "com.Company.ProductName");
}

TEST(PlayerSettings, ColorSpaceFallsBackToGammaWithoutSRGBSupport)
{
    ManagerHandle<PlayerSettings> settings = NewManager<PlayerSettings>();
    settings->m_ActiveColorSpace = 1;
    EXPECT_EQ(settings->GetSupportedColorSpace(), 0) << "no device has answered";
    SetSRGBSupportQuery([] { return false; });
    EXPECT_EQ(settings->GetSupportedColorSpace(), 0);
    SetSRGBSupportQuery([] { return true; });
    // The request for color space 1 survived the two calls that answered 0, so the fallback is
    // worked out per call and does not overwrite the setting.
    EXPECT_EQ(settings->GetSupportedColorSpace(), 1);
    // The query is not part of the settings object and would outlive this test. The first
    // expectation above depends on no query being set.
    SetSRGBSupportQuery(nullptr);
}

TEST(PlayerSettings, AudioSessionModeFollowsTheRecordingAndMusicSwitches)
{
    struct Case
    {
        bool recording, overrideMusic;
        int32_t mode;
        bool otherMusic;
    };
    // Recording gives mode 4 whatever the music switch says; without it the mode is 1 or 2
    // depending on that switch. With recording on, only otherMusicAllowed still tells the two
    // music settings apart, and it is the opposite of overrideMusic.
    const Case cases[] = {{false, false, 1, true}, {false, true, 2, false}, {true, false, 4, true}, {true, true, 4, false}};
    ManagerHandle<PlayerSettings> settings = NewManager<PlayerSettings>();
    for (const Case& c : cases)
    {
        settings->prepareIOSForRecording = c.recording;
        settings->overrideIPodMusic = c.overrideMusic;
        const AudioSessionOptions options = settings->GetAudioSessionOptions();
        EXPECT_EQ(options.mode, c.mode) << c.recording << c.overrideMusic;
        EXPECT_EQ(options.otherMusicAllowed, c.otherMusic) << c.recording << c.overrideMusic;
    }
}

// The fields are spread over the layout, with single-byte bools between wider values. If writer
// and reader disagreed on one alignment, the fields behind it would be read from shifted
// positions. cloudEnabled is the last stored field, so its value also depends on all that precedes
// it.
TEST(PlayerSettings, EveryStoredFieldRoundTripsThroughItsAlignments)
{
    ManagerHandle<PlayerSettings> stored = NewManager<PlayerSettings>();
    stored->AndroidProfiler = true;
    stored->accelerometerFrequency = 30;
    stored->companyName = "Olvex";
    stored->cursorHotspot = Vector2f(1.5f, -2.0f);
    stored->m_MobileRenderingPath = 2;
    stored->iosAppInBackgroundBehavior = 1;
    stored->disableDepthAndStencilBuffers = true;
    stored->useOSAutorotation = false;
    stored->visibleInBackground = true;
    // With all 32 bits set, a loss of width or a signed conversion along the way would be noticed.
    stored->xboxSpeechDB = 0xFFFFFFFFu;
    stored->n3dsEnableVSync = true;
    stored->wiiUAllowScreenCapture = false;
    stored->m_SupportedAspectRatios.others = false;
    stored->preloadedAssets = {PPtr<Object>(3), PPtr<Object>(5)};
    stored->virtualRealitySupported = true;
    stored->organizationId = "org";
    stored->cloudEnabled = true;
    ManagerHandle<PlayerSettings> loaded = StoredAndLoaded(*stored);
    EXPECT_TRUE(loaded->AndroidProfiler);
    EXPECT_EQ(loaded->accelerometerFrequency, 30);
    EXPECT_EQ(loaded->companyName, "Olvex");
    EXPECT_EQ(loaded->cursorHotspot, Vector2f(1.5f, -2.0f));
    EXPECT_EQ(loaded->GetMobileRenderingPath(), 2);
    EXPECT_EQ(loaded->iosAppInBackgroundBehavior, 1);
    EXPECT_TRUE(loaded->disableDepthAndStencilBuffers);
    EXPECT_FALSE(loaded->useOSAutorotation);
    EXPECT_TRUE(loaded->visibleInBackground);
    EXPECT_EQ(loaded->xboxSpeechDB, 0xFFFFFFFFu);
    EXPECT_TRUE(loaded->n3dsEnableVSync);
    EXPECT_FALSE(loaded->wiiUAllowScreenCapture);
    EXPECT_FALSE(loaded->m_SupportedAspectRatios.others);
    // Never changed by the test, this shows that clearing `others` did not spill over to a
    // neighboring flag.
    EXPECT_TRUE(loaded->m_SupportedAspectRatios.ratio16x9);
    // An assertion, because the next line indexes the second element.
    ASSERT_EQ(loaded->preloadedAssets.size(), 2u);
    EXPECT_EQ(loaded->preloadedAssets[1].GetInstanceID(), 5);
    EXPECT_TRUE(loaded->virtualRealitySupported);
    EXPECT_EQ(loaded->organizationId, "org");
    EXPECT_TRUE(loaded->cloudEnabled);
}

TEST(PlayerSettings, TypeTreeNamesTheStoredTypes)
{
    ManagerHandle<PlayerSettings> settings = NewManager<PlayerSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    EXPECT_STREQ(tree.Root().GetTypeName(), "PlayerSettings");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 7);
    EXPECT_STREQ(tree.Root().FindChildByPath("defaultCursor").GetTypeName(), "PPtr<Texture2D>");
    TypeTreeIterator hotspot = tree.Root().FindChildByPath("cursorHotspot");
    EXPECT_STREQ(hotspot.GetTypeName(), "Vector2f");
    // Tests one bit of the mask, so other flags on the node do not matter here.
    EXPECT_NE(hotspot.GetNode().m_MetaFlag & 0x200000u, 0u);
    EXPECT_STREQ(tree.Root().FindChildByPath("xboxSpeechDB").GetTypeName(), "unsigned int");
    EXPECT_STREQ(tree.Root().FindChildByPath("preloadedAssets.Array.data").GetTypeName(), "PPtr<Object>");
    // The stored name contains spaces and differs from the member overrideIPodMusic. Data is
    // matched by the stored name, so renaming the member is harmless while changing this string is
    // not.
    EXPECT_FALSE(tree.Root().FindChildByPath("Override IPod Music").IsNull());
    std::vector<std::string> ratios;
    for (TypeTreeIterator it = tree.Root().FindChildByPath("m_SupportedAspectRatios").FirstChild(); !it.IsNull();
         it = it.NextSibling())
        ratios.push_back(it.GetName());
    // The order is compared along with the names, since a direct read takes the fields by
    // position.
    EXPECT_EQ(ratios, (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));
    EXPECT_EQ(tree.Root().FirstChild().LastSibling().GetName(), std::string("cloudEnabled"));
}

// Notes each ID it is asked about and answers with that ID plus 100, so a reference that was
// written back can be told from an untouched one.
class RecordingRemap : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id + 100;
    }
    std::vector<InstanceID> seen;
};

TEST(PlayerSettings, ReferenceRemapVisitsCursorSplashAndPreloadedAssets)
{
    ManagerHandle<PlayerSettings> settings = NewManager<PlayerSettings>();
    settings->defaultCursor.SetInstanceID(5);
    settings->ps3SplashScreen.SetInstanceID(6);
    settings->preloadedAssets = {PPtr<Object>(7), PPtr<Object>(8)};
    settings->targetResolution = 1;
    // The pass without write-back has to come first. The second pass then sees 5 to 8 again, which
    // proves that the first one changed no reference; in the other order it would see 105 to 108.
    for (bool writeBack : {false, true})
    {
        // Declared before the serializer that keeps a pointer to it, so it is destroyed after it.
        RecordingRemap functor;
        ReferenceRemapSerializer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        settings->SerializeReferenceRemap(remap);
        EXPECT_EQ(functor.seen, (std::vector<InstanceID>{5, 6, 7, 8})) << writeBack;
    }
    // 105 is 5 plus 100 applied once; had both passes written back, this would be 205.
    EXPECT_EQ(settings->defaultCursor.GetInstanceID(), 105);
    EXPECT_EQ(settings->preloadedAssets[1].GetInstanceID(), 108);
    EXPECT_EQ(settings->targetResolution, 6) << "the remap renumbers the resolution too";
}
} // namespace
