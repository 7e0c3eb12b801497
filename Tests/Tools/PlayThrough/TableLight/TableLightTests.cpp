// A play-through of the real client to table D by finger on the landscape screen (the login panel
// typed through the shell's keyboard, the lobby's game list, the kind-333 game's item), where the
// table's felt, a mesh drawn with the lit felt shader behind the widgets, lies under the scene's
// directional light. The felt's colour and normals are the outputs of its procedural material,
// generated from the felt package when the scene loads: the scene is not shown before they are,
// so the first table frame already shows the woven felt, never the placeholder. The frame is read
// with the light on, and again after the light is switched off, when only the scene's ambient
// light remains: both read whole (the kit's layout check and the table's own look) and match the
// project's reference captures, and the felt is far darker in the second. The felt is the scene's
// real-time GI system: at the table the GI runtime holds it, solved into an atlas the loops bind as
// the felt's dynamic lightmap, which the felt's shader adds to its light (a lit frame drawn with
// the felt off its lightmap is darker), and an emission colour sent for the felt shows in that
// atlas until black is sent; leaving the table takes it out of the kit and its data out
// of the store. The kit runs threaded here (its commands and solve on its
// own thread, the solve's tasks on the "EnlightenWorker" threads), as OLVEX_GI_THREADED=1 asks.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/TableController.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/EngineObjectReads.h"
#include "Runtime/EngineAPI/Rendering/LightApi.h"
#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/DataWriter/Recipes/TableLighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

constexpr int32_t kKind = 333;
// A window point (points, from the bottom left, of the landscape screen's 568 x 320) where only the
// felt is seen: between the top seats and the own seat, clear of every widget.
constexpr int kFeltX = 284, kFeltY = 160;

struct Observed
{
    RunResult result;
    std::string scene;
    bool lightEnabled = false;
    bool lightFound = false;
    // The felt's material and its two outputs on the first table frame.
    int feltMaterialClass = -1;
    bool feltBroken = true;
    std::vector<int> outputStates, outputWidths;
    Capture lit, ambient;
    // A lit frame drawn with the felt's renderer taken off its real-time lightmap for a moment.
    Capture withoutLightmap;
    uint16_t feltLightmapIndex = 0xFFFF;
    uint8_t litLightmapTexel[4] = {};
    std::vector<std::string> tableFaults; // the table's own look at the readings
    // The GI runtime at the table and after it.
    size_t giSystems = 0, giRecords = 0, giSystemsAfter = 1, giRecordsAfter = 1;
    int liveKitSystemsAfter = 1;
    bool feltHasSystem = false;
    int32_t realtimeLightmap = 0;
    uint8_t feltLightmapTexel[4] = {};
    // The felt's atlas texel with a red emission colour sent for the felt, and after black.
    bool redEmissionTaken = false, blackEmissionTaken = false;
    uint8_t glowingLightmapTexel[4] = {}, restoredLightmapTexel[4] = {};
    // The light's shadows: its type, whether this device and quality level draw shadows at all,
    // and the shadow maps drawn from the table's arrival to the lit reading.
    int32_t shadowType = -1;
    bool shadowsAvailable = false;
    uint64_t mapsAtArrival = 0, mapsAtReading = 1;
};
Observed s_Seen;

MeshRenderer* FeltRenderer()
{
    auto* go = OlvexEngine::EngineObjectReads::NativeOf<::GameObject>(NamedObject(kTableFelt).get());
    return go != nullptr ? static_cast<MeshRenderer*>(go->FindComponentDerivedFrom(kClassID_MeshRenderer)) : nullptr;
}

// What the felt's renderer draws with, read from the engine's own objects.
void ReadFeltMaterial()
{
    MeshRenderer* renderer = FeltRenderer();
    Object* material = renderer != nullptr && renderer->GetMaterialCount() > 0 ? FindLoadedObject(renderer->GetMaterial(0)) : nullptr;
    s_Seen.feltMaterialClass = material != nullptr ? material->GetClassID() : -1;
    auto* felt = dynamic_cast<ProceduralMaterial*>(material);
    if (felt == nullptr)
        return;
    s_Seen.feltBroken = felt->IsBroken();
    for (PPtr<ProceduralTexture>& entry : felt->GetTextures())
    {
        const ProceduralTexture* texture = entry;
        s_Seen.outputStates.push_back(texture != nullptr ? texture->GetOutputDesc().uploadState : -1);
        s_Seen.outputWidths.push_back(texture != nullptr ? texture->GetDataWidth() : -1);
    }
}

// The first texel of the felt system's atlas, as the solve wrote it.
void ReadFeltLightmapTexel(uint8_t out[4])
{
    EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager();
    LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    if (gi == nullptr || settings == nullptr || settings->GetEnlightenSceneMapping().m_Systems.empty())
        return;
    PackedColor32 texel[1];
    if (Texture2D* atlas = gi->GetSystemOutputTexture(settings->GetEnlightenSceneMapping().m_Systems[0].inputSystemHash, 0))
        if (atlas->GetPixels(0, 0, 1, 1, 0, texel, 0))
            std::memcpy(out, &texel[0], 4);
}

rt::Ref<OlvexEngine::Light> TableLight()
{
    rt::Ref<OlvexEngine::GameObject> go = NamedObject(kTableLight);
    return go ? go->GetComponent<OlvexEngine::Light>() : nullptr;
}

void AddTable(ClientRun& run)
{
    run.ThenTap(GameItemName(kKind));
    run.Then("seated, through the loading scene to the table", [](ClientRun&) {
        if (!TableControllerD::get_Instance() || !NamedObject(kTableFelt))
            return false;
        s_Seen.scene = Engine().LoadedLevelName();
        rt::Ref<OlvexEngine::Light> light = TableLight();
        s_Seen.lightFound = static_cast<bool>(light);
        s_Seen.lightEnabled = light && light->get_enabled();
        ReadFeltMaterial();
        if (auto* native = OlvexEngine::EngineObjectReads::NativeOf<::GameObject>(NamedObject(kTableLight).get()))
            if (auto* component = static_cast<::Light*>(native->FindComponentDerivedFrom(kClassID_Light)))
                s_Seen.shadowType = component->GetShadows().m_Type;
        s_Seen.shadowsAvailable = ShadowsAvailable(0, CurrentShadowDeviceSupport(), CurrentShadowQuality());
        s_Seen.mapsAtArrival = ShadowMapsDrawn();
        return true;
    }, 20.0);
    auto table = [] { return static_cast<TableController*>(TableControllerD::get_Instance().get()); };
    // Lit, while the own ready clock shows its first second.
    table_reading::ThenReadTable(run, "the lit table", table, 0, &s_Seen.lit, &s_Seen.tableFaults);
    run.Then("the shadow maps drawn so far", [](ClientRun&) {
        s_Seen.mapsAtReading = ShadowMapsDrawn();
        return true;
    });
    // The same light with the felt drawn as if it had no real-time lightmap, two frames on; then
    // its index back.
    run.Then("the lit felt without its real-time lightmap", [frames = std::make_shared<int>(0)](ClientRun& r) {
        MeshRenderer* felt = FeltRenderer();
        if (felt == nullptr)
            return false;
        if (*frames == 0)
        {
            s_Seen.feltLightmapIndex = felt->m_LightmapIndexDynamic;
            felt->m_LightmapIndexDynamic = 0xFFFF;
        }
        if (++*frames < 3 || !ReadCapture(r, &s_Seen.withoutLightmap))
            return false;
        felt->m_LightmapIndexDynamic = s_Seen.feltLightmapIndex;
        ReadFeltLightmapTexel(s_Seen.litLightmapTexel);
        return true;
    });
    run.Then("switch the light off", [](ClientRun&) {
        rt::Ref<OlvexEngine::Light> light = TableLight();
        if (!light)
            return false;
        light->set_enabled(false);
        return true;
    });
    // A frame drawn without the light, the clock at its next second.
    table_reading::ThenReadTable(run, "the table in the ambient light", table, 1, &s_Seen.ambient,
                                 &s_Seen.tableFaults);
    run.Then("the felt's GI system solved and bound", [](ClientRun&) {
        EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager();
        LightmapSettings* settings = LightmapSettingsInstanceOrNull();
        if (gi == nullptr || settings == nullptr || gi->OutputTextureUpdateCount() == 0)
            return false;
        s_Seen.giSystems = gi->Systems().size();
        s_Seen.giRecords = gi->GetDataStore().Systems().size();
        // The scene's mapping names the felt's system; the runtime holds it by that hash.
        const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        if (mapping.m_Systems.size() != 1)
            return false;
        const Hash128 felt = mapping.m_Systems[0].inputSystemHash;
        s_Seen.feltHasSystem = gi->Systems().count(ToGuid(felt)) != 0 &&
                               mapping.InputHashOfRenderer(NamedObject(kTableFelt)
                                                               ? mapping.m_Renderers[0].renderer.GetInstanceID()
                                                               : 0) == felt;
        const LightmapBindings& bindings = settings->GetBindings();
        s_Seen.realtimeLightmap = bindings.realtimeCount == 1 ? bindings.realtime[0].lightmap : 0;
        ReadFeltLightmapTexel(s_Seen.feltLightmapTexel);
        return true;
    }, 10.0);
    // The felt's emission colour as an animation of it sends it: red, until the atlas shows it,
    // then black, until the atlas no longer does.
    const auto thenSendEmission = [&run](const char* step, ColorRGBA colour, bool* taken, uint8_t* texel,
                                         const uint8_t* before) {
        run.Then(step, [colour, taken, texel, before, sent = std::make_shared<bool>(false)](ClientRun&) {
            MeshRenderer* felt = FeltRenderer();
            IEnlighten* gi = EnlightenInterface();
            if (felt == nullptr || gi == nullptr)
                return false;
            if (!*sent)
                *taken = gi->UpdateRendererEmission(*felt, colour), *sent = true;
            ReadFeltLightmapTexel(texel);
            return !*taken || std::memcmp(texel, before, 4) != 0;
        }, 5.0);
    };
    thenSendEmission("the felt's emission red", ColorRGBA(1, 0, 0, 1), &s_Seen.redEmissionTaken,
                     s_Seen.glowingLightmapTexel, s_Seen.feltLightmapTexel);
    thenSendEmission("the felt's emission black", ColorRGBA(0, 0, 0, 1), &s_Seen.blackEmissionTaken,
                     s_Seen.restoredLightmapTexel, s_Seen.glowingLightmapTexel);
    ThenLeaveTable(run, [] {});
    run.Then("the loading scene, the felt's system gone", [](ClientRun&) {
        if (Engine().LoadedLevelName() != C::kLoadingScene)
            return false;
        EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager();
        if (gi == nullptr)
            return false;
        s_Seen.giSystemsAfter = gi->Systems().size();
        s_Seen.giRecordsAfter = gi->GetDataStore().Systems().size();
        if (gi->GetUpdateManager() != nullptr)
            gi->GetUpdateManager()->FlushCommands();
        s_Seen.liveKitSystemsAfter = Enlighten::Counters().liveSystems.load();
        return true;
    }, 20.0);
}

// The felt's pixel at the window point (RGBA).
const uint8_t* FeltPixel(const Capture& capture)
{
    const int scale = capture.width / (table_reading::kCaptureWidth / 2);
    return &capture.frame[(size_t(kFeltY * scale) * capture.width + size_t(kFeltX * scale)) * 4];
}

class TableLight : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetEnlightenKitThreaded(true);
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenLogInToLobby(run, "player", "secret");
            ThenOpenGameList(run);
            AddTable(run);
        }, 200.0);
        SetEnlightenKitThreaded(false);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableLight, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
    for (const std::string& fault : s_Seen.tableFaults)
        ADD_FAILURE() << fault;
    EXPECT_EQ(s_Seen.scene, C::kTableSceneD);
    EXPECT_TRUE(s_Seen.lightFound);
    EXPECT_TRUE(s_Seen.lightEnabled);
}

// The felt is procedural, linked, and both outputs (colour and normals) are generated at their
// 512 x 512 by the time the table first shows.
TEST_F(TableLight, TheFeltShowsItsGeneratedOutputsFromTheFirstTableFrame)
{
    EXPECT_EQ(s_Seen.feltMaterialClass, kClassID_ProceduralMaterial);
    EXPECT_FALSE(s_Seen.feltBroken);
    EXPECT_EQ(s_Seen.outputStates, (std::vector<int>{kUploadGenerated, kUploadGenerated}));
    EXPECT_EQ(s_Seen.outputWidths, (std::vector<int>{512, 512}));
}

// Lit, the felt is the table's green; with only the ambient light it keeps its hue at a fraction
// of that brightness. Its threads show: along a row of bare felt the green rises and falls (a flat
// colour, the placeholder or a missing texture would not).
TEST_F(TableLight, TheLightBrightensTheFeltAndTheAmbientLightAloneDimsIt)
{
    ASSERT_FALSE(s_Seen.lit.frame.empty());
    ASSERT_FALSE(s_Seen.ambient.frame.empty());
    const uint8_t* lit = FeltPixel(s_Seen.lit);
    const uint8_t* ambient = FeltPixel(s_Seen.ambient);
    int low = 255, high = 0;
    for (int dx = 0; dx < 64; ++dx)
    {
        const int g = lit[dx * 4 + 1];
        low = std::min(low, g), high = std::max(high, g);
        EXPECT_GT(g, lit[dx * 4]) << "green at " << dx;
    }
    EXPECT_GT(high - low, 20) << "the weave of the threads";
    EXPECT_GT(lit[1], lit[0] + 30) << "green felt";
    EXPECT_GT(lit[1], lit[2] + 20);
    EXPECT_GT(lit[1], 80);
    EXPECT_LT(ambient[1], lit[1] / 3) << "lit " << int(lit[1]) << ", ambient " << int(ambient[1]);
    EXPECT_GT(ambient[1], ambient[0]) << "still green";
}

// The felt draws its solved lightmap: lit, it is lighter than the same frame drawn without the
// lightmap in every channel the solve's texel lights, most in the green the solve gives most of
// (the felt's green albedo lit by the warm light and the ambient).
TEST_F(TableLight, TheFeltDrawsItsSolvedLightmapOverItsDirectLight)
{
    ASSERT_FALSE(s_Seen.lit.frame.empty());
    ASSERT_FALSE(s_Seen.withoutLightmap.frame.empty());
    EXPECT_EQ(s_Seen.feltLightmapIndex, 0) << "the felt's renderer is on atlas 0";
    const uint8_t* texel = s_Seen.litLightmapTexel;
    ASSERT_GT(texel[1], texel[0]) << "the solve is greenest";
    ASSERT_GT(texel[1], texel[2]);
    // Along a row of bare felt, the same texels of the weave in both frames.
    int added[3] = {};
    for (int dx = 0; dx < 64; ++dx)
        for (int c = 0; c < 3; ++c)
        {
            const int lit = FeltPixel(s_Seen.lit)[dx * 4 + c], bare = FeltPixel(s_Seen.withoutLightmap)[dx * 4 + c];
            EXPECT_GE(lit, bare) << "channel " << c << " at " << dx;
            added[c] += lit - bare;
        }
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(added[c], texel[c] > 0 ? 64 : -1) << "channel " << c << " (texel " << int(texel[c]) << ")";
    EXPECT_GT(added[1], added[0]) << "green most";
    EXPECT_GT(added[1], added[2]);
}

TEST_F(TableLight, TheFeltIsAGISystemSolvedIntoItsDynamicLightmapUntilTheTableIsLeft)
{
    EXPECT_EQ(1u, s_Seen.giSystems);
    EXPECT_EQ(1u, s_Seen.giRecords);
    EXPECT_TRUE(s_Seen.feltHasSystem);
    EXPECT_NE(0, s_Seen.realtimeLightmap);
    EXPECT_NE(TextureIDOrBlack(nullptr), s_Seen.realtimeLightmap);
    // The solve wrote the atlas: the scene's light and environment on the felt's albedo.
    EXPECT_EQ(255, s_Seen.feltLightmapTexel[3]);
    EXPECT_GT(int(s_Seen.feltLightmapTexel[0]) + s_Seen.feltLightmapTexel[1] + s_Seen.feltLightmapTexel[2], 0);
    EXPECT_EQ(0u, s_Seen.giSystemsAfter);
    EXPECT_EQ(0u, s_Seen.giRecordsAfter);
    EXPECT_EQ(0, s_Seen.liveKitSystemsAfter);
}

// An emission colour sent for the felt (what animating its "_EmissionColor" sends) reaches its GI
// system: red over the whole felt adds a fifth of full red to its atlas texel (the atlas is RGBM
// with M = 1), and black takes exactly that off again.
TEST_F(TableLight, AnEmissionColourOnTheFeltReachesItsLightmapAndLeavesIt)
{
    EXPECT_TRUE(s_Seen.redEmissionTaken);
    EXPECT_TRUE(s_Seen.blackEmissionTaken);
    const uint8_t* glowing = s_Seen.glowingLightmapTexel;
    const uint8_t* restored = s_Seen.restoredLightmapTexel;
    EXPECT_NEAR(int(glowing[0]) - int(restored[0]), 51, 1);
    EXPECT_EQ(glowing[1], restored[1]);
    EXPECT_EQ(glowing[2], restored[2]);
    EXPECT_EQ(std::vector<uint8_t>(s_Seen.feltLightmapTexel, s_Seen.feltLightmapTexel + 4),
              std::vector<uint8_t>(restored, restored + 4));
}

// The light casts hard shadows wherever the device and quality level draw them, but nothing in its
// view casts one (the felt casts none, the UI lies outside the light's layers): no map is drawn.
TEST_F(TableLight, TheShadowedLightDrawsNoMapWithNoCasterInView)
{
    EXPECT_EQ(s_Seen.shadowType, 1);
    EXPECT_TRUE(s_Seen.shadowsAvailable) << "this device and quality level draw no shadows: the check says nothing";
    EXPECT_EQ(s_Seen.mapsAtReading, s_Seen.mapsAtArrival);
}

TEST_F(TableLight, BothFramesMatchTheirReferenceCaptures)
{
    table_reading::ExpectTableLikeReference(s_Seen.lit, "table_d_lit.png", "OLVEX_WRITE_TABLE_LIT_CAPTURE");
    table_reading::ExpectTableLikeReference(s_Seen.ambient, "table_d_ambient.png", "OLVEX_WRITE_TABLE_AMBIENT_CAPTURE");
}
} // namespace
} // namespace playthrough
