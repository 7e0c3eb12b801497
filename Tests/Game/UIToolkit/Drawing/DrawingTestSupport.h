#pragma once
// Panels and draw calls that really draw: the toolkit's world (ToolkitWorld) plus the rendering
// classes, the natives of meshes, materials, textures and cameras, an OpenGL ES device on Mesa,
// the built-in textures, and the shipped UI shaders parsed and registered by name in a script
// mapper, as mainData's mapper holds them. `QuadWidget` is a widget whose geometry is one
// coloured quad over its drawing rectangle, with a material and texture the test chooses.
#include "Game/UIToolkit/UIWidgetBase.h"
#include "Runtime/EngineAPI/MaterialApi.h"
#include "Runtime/EngineAPI/TextureApi.h"
#include "Runtime/Rendering/RendererRegistry.h"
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

    GlesTest::DeviceScope* m_Device = nullptr; // shared by every test of the programme
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
    std::unique_ptr<RendererRegistry> m_Registry;
};
} // namespace toolkit_test
