#pragma once
// Panels and draw calls that really draw: the toolkit's world (ToolkitWorld) plus the rendering
// classes, the natives of meshes, materials, textures and cameras, an OpenGL ES device on Mesa,
// the built-in textures, and the shipped UI shaders parsed and registered by name in a script
// mapper, as mainData's mapper holds them. `QuadWidget` is a widget whose geometry is one
// coloured quad over its drawing rectangle, with a material and texture the test chooses.
// `PixelWorld` adds a camera over a small screen and reads back what it drew.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include <memory>
#include <vector>

class Shader;
class ScriptMapper;

namespace toolkit_test
{
class QuadWidget : public UIWidgetBase
{
    OLX_CLASS(QuadWidget, UIWidgetBase)
public:
    rt::Ref<OlvexEngine::Material> material;
    rt::Ref<OlvexEngine::Texture> texture;
    OlvexEngine::Color32 tint;
    int32_t quads; // how many copies of the quad it fills; 0 counts as 1

    rt::Ref<OlvexEngine::Material> GetMaterial() override { return material; }
    // The texture the test chose, else the material's own.
    rt::Ref<OlvexEngine::Texture> GetMainTexture() override { return texture ? texture : UIWidgetBase::GetMainTexture(); }
    void FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols) override;
};

class DrawingWorld : public ToolkitWorld
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A material for the registered shader of that name (null when none is registered).
    rt::Ref<OlvexEngine::Material> MaterialFor(const char* shaderName);
    rt::Ref<OlvexEngine::Texture> WhiteTexture();
    // A quad widget under the parent at the depth, with the material and the built-in white texture.
    rt::Ref<QuadWidget> Quad(const GO& parent, int32_t depth, const rt::Ref<OlvexEngine::Material>& material);
    // Forgets the panels and releases the draw-call pool, as at the start of a test.
    static void ResetPanels();
    // The physics scene of the engine's physics manager, for tests that ray-cast or add bodies.
    static void StartPhysics();
    // An orthographic camera on a new object at z -10 over the 64 x 64 square screen: one unit per
    // pixel, the world origin at the screen's middle.
    rt::Ref<OlvexEngine::Camera> MakeSquareScreenCamera(const char* name);

    GlesTest::DeviceScope* m_Device = nullptr; // shared by every test of the programme
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
    std::unique_ptr<RendererRegistry> m_Registry;
};

// A 64 x 64 screen for pixel tests.
class SquareScreen : public ScreenManager
{
public:
    int Width() const override { return kSize; }
    int Height() const override { return kSize; }
    static constexpr int kSize = 64;
};

// A drawing world whose event system looks through the square screen's camera ("eye", one unit per
// pixel) at one touch pointer that the test moves by hand.
class PointerWorld : public DrawingWorld
{
protected:
    void SetUp() override;
    void TearDown() override;

    SquareScreen m_Screen;
    rt::Ref<OlvexEngine::Camera> m_Camera;
    rt::Ref<UICamera::PointerState> m_Pointer;
};

// A drawing world with an orthographic camera of one unit per pixel, the world origin at the
// middle of the 64 x 64 screen, clearing to blue; frames render it on the Mesa device.
class PixelWorld : public DrawingWorld
{
public:
    static constexpr uint8_t kBackground[4] = {0, 0, 255, 255};

protected:
    void SetUp() override;
    void TearDown() override;
    // One frame of scripts (the panels' pass), then the cameras on the device.
    void FrameAndRender();
    // The pixel whose centre is at world (x + 0.5, y + 0.5), as R G B A.
    std::vector<int> Pixel(int x, int y);

    SquareScreen m_Screen;
    bool m_OwnScheduler = false;
    rt::Ref<OlvexEngine::Camera> m_Camera;
};
} // namespace toolkit_test
