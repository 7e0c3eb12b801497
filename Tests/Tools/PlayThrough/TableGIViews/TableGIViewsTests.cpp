// A play-through of the real client to table D by finger, where the felt is the scene's real-time
// GI system; there the GI debug view is set on the felt's renderer and drawn after the table's 3D
// camera, one kind after the other: the felt system's albedo, emission, irradiance and directional
// outputs and the kit's input lighting. Each view's texture is built from the system's data (its
// size the kind's), the frame (the camera drawing the felt's layer alone meanwhile, so the view
// covers no widget) shows it in
// the view's bottom-left corner within its white border, and each frame matches its reference
// capture. The selection is the test's: nothing in the client makes one.
#include "Game/Content/ContentNames.h"
#include "Game/Table/TableController.h"
#include "Runtime/EngineAPI/Objects/EngineObjectReads.h"
#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/GI/GIDebugDraw.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/TableReading.h"
#include "Tools/DataWriter/Recipes/TableLighting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace playthrough::table_gi_views
{
namespace
{
constexpr int32_t kKind = 333;

struct View
{
    int kind;
    const char* reference;
    const char* writeVariable;
};
const View kViews[] = {
    {1, "table_d_gi_albedo.png", "OLVEX_WRITE_GI_ALBEDO_CAPTURE"},
    {2, "table_d_gi_emission.png", "OLVEX_WRITE_GI_EMISSION_CAPTURE"},
    {3, "table_d_gi_irradiance.png", "OLVEX_WRITE_GI_IRRADIANCE_CAPTURE"},
    {4, "table_d_gi_directional.png", "OLVEX_WRITE_GI_DIRECTIONAL_CAPTURE"},
    {7, "table_d_gi_input_lighting.png", "OLVEX_WRITE_GI_INPUT_LIGHTING_CAPTURE"},
};
constexpr size_t kViewCount = std::size(kViews);

struct Seen
{
    RunResult result;
    bool solved = false;
    int textureWidth[kViewCount] = {}, textureHeight[kViewCount] = {};
    int expectedWidth[kViewCount] = {}, expectedHeight[kViewCount] = {};
    Capture frames[kViewCount];
};
Seen s_Seen;

MeshRenderer* FeltRenderer()
{
    auto* go = OlvexEngine::EngineObjectReads::NativeOf<::GameObject>(NamedObject(kTableFelt).get());
    return go != nullptr ? static_cast<MeshRenderer*>(go->FindComponentDerivedFrom(kClassID_MeshRenderer)) : nullptr;
}

// The scene's first camera that draws the felt's layer.
Camera* FeltCamera(const MeshRenderer& felt)
{
    dynamic_array<Object*> cameras(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Camera, cameras, true);
    const int layer = felt.GetGameObjectPtr()->GetLayer();
    for (Object* object : cameras)
    {
        auto* camera = static_cast<Camera*>(object);
        if (camera->GetEnabled() && (camera->GetCullingMask() & (1u << layer)) != 0)
            return camera;
    }
    return nullptr;
}

// The widgets, put aside while the views are drawn (a view covers half the frame): the camera
// draws the felt's layer alone meanwhile.
uint32_t s_CullingMask = 0;
void SetWidgetsShown(bool shown, Camera& camera, const MeshRenderer& felt)
{
    if (!shown)
    {
        s_CullingMask = camera.GetCullingMask();
        camera.SetCullingMask(1u << felt.GetGameObjectPtr()->GetLayer());
    }
    else
        camera.SetCullingMask(s_CullingMask);
}

void AddViews(ClientRun& run)
{
    run.ThenTap(GameItemName(kKind));
    run.Then("at table D, the felt's GI system solved", [](ClientRun&) {
        EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager();
        LightmapSettings* settings = LightmapSettingsInstanceOrNull();
        s_Seen.solved = TableControllerD::get_Instance() && FeltRenderer() != nullptr && gi != nullptr &&
                        settings != nullptr && gi->OutputTextureUpdateCount() > 0 && gi->AlbedoUpdateCount() > 0 &&
                        settings->GetEnlightenSceneMapping().m_Systems.size() == 1;
        return s_Seen.solved;
    }, 30.0);
    for (size_t i = 0; i < kViewCount; ++i)
        run.Then(std::string("the GI view of kind ") + std::to_string(kViews[i].kind),
                 [i, frames = std::make_shared<int>(0)](ClientRun& r) {
                     MeshRenderer* felt = FeltRenderer();
                     Camera* camera = felt != nullptr ? FeltCamera(*felt) : nullptr;
                     LightmapSettings* settings = LightmapSettingsInstanceOrNull();
                     if (camera == nullptr || settings == nullptr)
                         return false;
                     GIDebugView& view = GetGIDebugView();
                     if (*frames == 0)
                     {
                         // The view is a developer's: the table's widgets step aside for its picture.
                         SetWidgetsShown(false, *camera, *felt);
                         view.selected = felt->GetInstanceID();
                         view.system = settings->GetEnlightenSceneMapping().InputHashOfRenderer(view.selected);
                         view.kind = kViews[i].kind;
                         camera->SetDrawDebugViews(true);
                         GetEnlightenRuntimeManager()->GetDebugTextureSize(view.system, view.kind, s_Seen.expectedWidth[i],
                                                                          s_Seen.expectedHeight[i]);
                     }
                     if (++*frames < 3 || !ReadCapture(r, &s_Seen.frames[i]))
                         return false;
                     if (const Texture2D* texture = view.texture)
                     {
                         s_Seen.textureWidth[i] = texture->GetDataWidth();
                         s_Seen.textureHeight[i] = texture->GetDataHeight();
                     }
                     return true;
                 });
    run.Then("the view put away", [](ClientRun&) {
        GetGIDebugView().selected = 0;
        if (MeshRenderer* felt = FeltRenderer())
            if (Camera* camera = FeltCamera(*felt))
            {
                camera->SetDrawDebugViews(false);
                SetWidgetsShown(true, *camera, *felt);
            }
        return true;
    });
}

class TableGIViews : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenLogInToLobby(run, "player", "secret");
            ThenOpenGameList(run);
            AddViews(run);
        }, 200.0);
    }
    void SetUp() override { ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log; }
};

TEST_F(TableGIViews, EveryViewIsBuiltFromTheFeltSystemsData)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
    ASSERT_TRUE(s_Seen.solved);
    for (size_t i = 0; i < kViewCount; ++i)
    {
        SCOPED_TRACE(kViews[i].kind);
        EXPECT_GT(s_Seen.expectedWidth[i], 0);
        EXPECT_EQ(s_Seen.textureWidth[i], s_Seen.expectedWidth[i]);
        EXPECT_EQ(s_Seen.textureHeight[i], s_Seen.expectedHeight[i]);
    }
}

// The view scaled to the frame stands in its bottom-left corner within a white border one pixel
// wide, 4 pixels in from the edges.
TEST_F(TableGIViews, EachFrameShowsItsViewInItsBorderAndMatchesItsReference)
{
    for (size_t i = 0; i < kViewCount; ++i)
    {
        SCOPED_TRACE(kViews[i].kind);
        const Capture& frame = s_Seen.frames[i];
        ASSERT_EQ(frame.width, table_reading::kCaptureWidth);
        const uint8_t* corner = &frame.frame[(size_t(4) * frame.width + 4) * 4];
        EXPECT_EQ(corner[0], 255);
        EXPECT_EQ(corner[1], 255);
        EXPECT_EQ(corner[2], 255);
        ExpectLikeReference(frame, kViews[i].reference, kViews[i].writeVariable, table_reading::kCaptureWidth,
                            table_reading::kCaptureHeight, 0, -1, 12);
    }
}
} // namespace
} // namespace playthrough::table_gi_views
