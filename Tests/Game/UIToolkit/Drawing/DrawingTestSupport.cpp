/*
 * Sets up and takes down the engine state that UI drawing tests need, and supplies the quads,
 * materials and cameras they draw with. DrawingWorld builds the common part: natives first, then
 * the device, then the shaders entered in a script mapper that lookups by name rely on.
 * PointerWorld and PixelWorld call that SetUp first and then add a square screen and camera of
 * their own. Much of the state is static or held by raw pointer outside the fixture, so each
 * TearDown withdraws what its SetUp published. A pixel test places quads, calls FrameAndRender and
 * then reads colours with Pixel.
 */
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"

#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/MaterialInternalCalls.h"
#include "Runtime/Rendering/Meshes/MeshInternalCalls.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Threads/JobScheduler.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <algorithm>

namespace toolkit_test
{
namespace
{
// The rendering classes must be known before the test programme's engine starts.
const bool s_RenderingPublished = (PublishRenderingClasses(), true);
// Slot of the script mapper among the game managers.
constexpr int kScriptMapperSlot = 4;

// A parse error fails the test without stopping it: the shader is still returned and registered. A
// null result is passed on to the caller as it is.
Shader* Parsed(const ShippedShader& shipped)
{
    Shader* shader = MakeShaderAsset(shipped);
    if (shader != nullptr)
    {
        EXPECT_TRUE(shader->SetSourceAndParse(shipped.text)) << shipped.declaredName;
    }
    return shader;
}
} // namespace

// Appends four vertices, four uvs and four colours per copy, so the three lists grow in step. The
// copies lie exactly on top of each other; they raise the vertex count, not the covered area.
void QuadWidget::FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols)
{
    const Vector4 r = GetDrawingDimensions();
    Color32 c = tint;
    // Adding 0.5 rounds to the nearest byte, as the cast truncates: alpha 255 at 0.5 gives 127.5 +
    // 0.5 = 128, and at 1 it gives 255.5, cut to 255. effectiveAlpha must stay within 0 to 1 for
    // the result to fit a byte.
    c.a = uint8_t(float(c.a) * effectiveAlpha + 0.5f);
    for (int32_t q = 0; q < std::max(quads, 1); ++q)
    {
        // Corners run (x, y), (x, w), (z, w), (z, y), around the rectangle's edge; the uvs below
        // follow the same order, so changing one means changing the other.
        verts->Add(Vector3(r.x, r.y, 0.0f));
        verts->Add(Vector3(r.x, r.w, 0.0f));
        verts->Add(Vector3(r.z, r.w, 0.0f));
        verts->Add(Vector3(r.z, r.y, 0.0f));
        uvs->Add(Vector2(0.0f, 0.0f));
        uvs->Add(Vector2(0.0f, 1.0f));
        uvs->Add(Vector2(1.0f, 1.0f));
        uvs->Add(Vector2(1.0f, 0.0f));
        for (int32_t i = 0; i < 4; ++i)
            cols->Add(c);
    }
}

namespace
{
// The physics classes join the engine this programme starts.
const bool s_PhysicsPublished = (PublishPhysicsClasses(), true);
} // namespace

void DrawingWorld::StartPhysics()
{
    RegisterPhysicsInternalCalls();
    // A manager already in the slot is kept, so calling this again does not replace it.
    if (GetGameManagerAt(9) == nullptr)
        SetGameManagerAt(9, CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
}

void DrawingWorld::SetUp()
{
    ToolkitWorld::SetUp();
    RegisterMaterialInternalCalls();
    RegisterMeshInternalCalls();
    RegisterTextureInternalCalls();
    RegisterCameraInternalCalls();
    ToolkitWorld::RegisterScreen(); // the camera natives answer the screen too: the test's own wins
    FastPropertyName::StaticInitialize();
    InitializeShaderLanguage(nullptr);
    InstallPropertySheetLookups();
    m_Registry = std::make_unique<RendererRegistry>();
    // The renderer side gets only a raw pointer; m_Registry owns the object, which is why TearDown
    // unsets the pointer before the reset.
    Renderer::SetRegistry(m_Registry.get());
    // One device for the programme: the device's vertex-format cache outlives a device that is
    // shut down, and Mesa's display is never terminated under the sanitizer anyway.
    static GlesTest::DeviceScope* s_Device = new GlesTest::DeviceScope(3);
    m_Device = s_Device;
    // A failure leaves SetUp here with m_Mapper still null and m_Shaders empty. GoogleTest runs
    // TearDown even then, hence its null check on the mapper.
    ASSERT_TRUE(m_Device->created) << m_Device->log;
    InitBuiltinTextures();
    m_Mapper = static_cast<ScriptMapper*>(
        CreateObjectOfClass(kClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    for (const std::vector<ShippedShader>* list : {&BuiltinShaders(), &UIShaders()})
        for (const ShippedShader& shipped : *list)
        {
            Shader* shader = Parsed(shipped);
            // Null shaders are stored too; TearDown skips them.
            m_Shaders.push_back(shader);
            m_Mapper->GetShaders().Add(PPtr<Shader>(shader), shipped.declaredName.c_str());
            if (shipped.declaredName == "Hidden/InternalErrorShader")
                Shader::SetDefault(shader);
        }
    // Done once after both lists are in, so the name index covers every shader added above.
    m_Mapper->GetShaders().RebuildNameIndex();
    SetGameManagerAt(kScriptMapperSlot, m_Mapper);
    ResetPanels();
}

void DrawingWorld::TearDown()
{
    ResetPanels();
    ToolkitWorld::TearDown();
    // The slot is emptied before the mapper is destroyed, so the manager table never points at a
    // dead object. The shaders the mapper refers to go after it.
    SetGameManagerAt(kScriptMapperSlot, nullptr);
    if (m_Mapper != nullptr)
        DestroyObjectNow(m_Mapper);
    Shader::ClearQueuedFixups();
    Shader::ReleaseDefaultRuntimeShader();
    for (Shader* shader : m_Shaders)
        if (shader != nullptr)
            DestroyObjectNow(shader);
    Renderer::SetRegistry(nullptr);
    m_Registry.reset();
    CleanupShaderLanguage(nullptr);
    FastPropertyName::StaticCleanup();
}

// These are statics that outlive a fixture; without the reset a test would start with the previous
// one's panels, draw calls and last update frame.
void DrawingWorld::ResetPanels()
{
    UIDrawCall::ReleaseAll();
    UIPanel::GetPanelList()->Clear();
    UIPanel::lastUpdateFrame = -1;
}

rt::Ref<OlvexEngine::Material> DrawingWorld::MaterialFor(const char* shaderName)
{
    rt::Ref<OlvexEngine::Shader> shader = OlvexEngine::Shader::Find(S(shaderName));
    return shader ? OlvexEngine::Material::New(shader) : nullptr;
}

rt::Ref<OlvexEngine::Texture> DrawingWorld::WhiteTexture()
{
    return rt::Ref<OlvexEngine::Texture>(rt::CastObject<OlvexEngine::Texture>(ManagedWrapperOf(BuiltinTexture::White())));
}

// Leaves `quads` alone, so a test that wants several copies sets it on the returned widget.
rt::Ref<QuadWidget> DrawingWorld::Quad(const GO& parent, int32_t depth, const rt::Ref<OlvexEngine::Material>& material)
{
    rt::Ref<QuadWidget> w = AddScript<QuadWidget>(MakeChild("quad", parent));
    w->get_transform()->set_localPosition(OlvexEngine::Vector3(0, 0, 0));
    w->material = material;
    w->texture = WhiteTexture();
    w->tint = OlvexEngine::Color32(255, 255, 255, 255);
    w->SetDepth(depth);
    return w;
}

rt::Ref<OlvexEngine::Camera> DrawingWorld::MakeSquareScreenCamera(const char* name)
{
    GO go = MakeObject(name);
    go->get_transform()->set_position(OlvexEngine::Vector3(0, 0, -10));
    rt::Ref<OlvexEngine::Camera> camera = go->AddComponent<OlvexEngine::Camera>();
    camera->set_orthographic(true);
    // The orthographic size is half the visible height: 64 / 2 = 32 shows y from -32 to 32, which
    // is 64 units over 64 pixels.
    camera->set_orthographicSize(SquareScreen::kSize / 2);
    camera->set_nearClipPlane(0.3f);
    camera->set_farClipPlane(100.0f);
    return camera;
}

void PointerWorld::SetUp()
{
    DrawingWorld::SetUp();
    Screen().width = Screen().height = SquareScreen::kSize;
    // The published screen is a member of the fixture, so TearDown must withdraw it before the
    // fixture is destroyed.
    PublishScreenManager(&m_Screen);
    // Clears the static input state first, so that the scheme, camera and pointer assigned below
    // are what the test sees.
    UICamera::ResetState();
    m_Camera = MakeSquareScreenCamera("eye");
    UICamera::inputScheme = UICamera::Touch;
    UICamera::eventCamera = m_Camera;
    m_Pointer = rt::New<UICamera::PointerState>();
    UICamera::activePointer = m_Pointer;
}

void PointerWorld::TearDown()
{
    UICamera::ResetState();
    DrawingWorld::TearDown();
    PublishScreenManager(nullptr);
}

void PixelWorld::SetUp()
{
    DrawingWorld::SetUp();
    Screen().width = Screen().height = SquareScreen::kSize;
    PublishScreenManager(&m_Screen);
    // Remembers whether the scheduler is this fixture's own: one that already exists is used as it
    // is and left running by TearDown.
    m_OwnScheduler = !HasJobScheduler();
    if (m_OwnScheduler)
        CreateJobSchedulerWithWorkers(2);
    InstallCameraRenderSteps();
    m_Camera = MakeSquareScreenCamera("camera");
    m_Camera->set_clearFlags(OlvexEngine::CameraClearFlags(2));
    m_Camera->set_backgroundColor(
        OlvexEngine::Color(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1));
}

void PixelWorld::TearDown()
{
    RemoveCameraRenderSteps();
    // The world goes down while the scheduler still exists; the scheduler is destroyed only
    // afterwards.
    DrawingWorld::TearDown();
    if (m_OwnScheduler)
        DestroyJobScheduler();
    PublishScreenManager(nullptr);
}

void PixelWorld::FrameAndRender()
{
    // Scripts run first, so the cameras draw what the panels produced in this same frame.
    Frame();
    GfxDeviceGLES& device = m_Device->Device();
    device.BeginFrame();
    CameraRegistry::Instance()->RenderCameras();
    device.EndFrame();
}

std::vector<int> PixelWorld::Pixel(int x, int y)
{
    uint8_t rgba[4] = {};
    // Moves the origin from the screen's middle to its corner: (0, 0) reads device pixel (32, 32),
    // and x and y may run from -32 to 31. A failed read is reported as a test failure, and
    // execution goes on to the return.
    EXPECT_TRUE(m_Device->Device().ReadPixelsToImage(x + SquareScreen::kSize / 2, y + SquareScreen::kSize / 2, 1, 1, rgba));
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}
} // namespace toolkit_test

OLX_REGISTER_NAMED(toolkit_test::QuadWidget, "QuadWidget", "Tests", "Assembly - Game.dll")
{
}
