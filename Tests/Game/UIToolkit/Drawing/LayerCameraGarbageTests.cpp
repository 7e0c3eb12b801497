// The layer-camera lookup that falls through to the engine's camera list (no UI camera and no main
// camera sees the layer): a panel's anchors ask it every frame, so it must leave no garbage behind
// and hold no camera between calls.
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Camera;

constexpr int32_t kListedLayer = 9;

class LayerCameraGarbage : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        UICamera::ResetState();
    }
    void TearDown() override
    {
        UICamera::ResetState();
        DrawingWorld::TearDown();
    }
};

TEST_F(LayerCameraGarbage, RepeatedLookupsThroughTheCameraListAllocateNothingAndKeepNoCamera)
{
    rt::Ref<Camera> disabled = MakeObject("disabled")->AddComponent<Camera>();
    disabled->set_cullingMask(1 << kListedLayer);
    disabled->set_enabled(false);
    rt::Ref<Camera> seeing = MakeObject("seeing")->AddComponent<Camera>();
    seeing->set_cullingMask(1 << kListedLayer);
    ASSERT_EQ(UITools::LayerCamera(kListedLayer).get(), seeing.get());
    const size_t before = rt::TotalAllocatedBytes();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(UITools::LayerCamera(kListedLayer).get(), seeing.get());
    EXPECT_EQ(rt::TotalAllocatedBytes(), before);
    ASSERT_TRUE(UITools::allCameras);
    for (int32_t i = 0; i < UITools::allCameras->Length(); ++i)
        EXPECT_FALSE((*UITools::allCameras)[i]) << i;

    // A camera more: the list grows with it and the new one is found once the first is gone.
    rt::Ref<Camera> later = MakeObject("later")->AddComponent<Camera>();
    later->set_cullingMask(1 << kListedLayer);
    seeing->set_enabled(false);
    EXPECT_EQ(UITools::LayerCamera(kListedLayer).get(), later.get());
}
} // namespace
} // namespace toolkit_test
