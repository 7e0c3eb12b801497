// Command buffers built byte by byte and run on Mesa: the stream walk and its errors, the pass
// checks of a draw, built-in and temporary targets, and the camera events of a forward camera in
// the order they run; the render loop's built-in targets go back to the pool after each render.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Loops/CommandBuffers.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Runtime/Rendering/CommandBufferTestSupport.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Used as the side of the screen and of the render textures and as the height of the camera's view
// in world units, so a quad from 8 to 24 covers pixels 8 to 23. Changing it would break the pixel
// positions written out in the tests.
constexpr int kCbSize = 32;

// Channels run from 0 to 255 as they are read back. They are divided by 255 where the engine takes
// floats.
struct CbRgba
{
    int r, g, b, a;
};


// A draw of sub-mesh 0 under the identity matrix, without a property block.
DrawMeshCommand CbDrawMesh(Mesh* mesh, Material* material, int pass)
{
    // Zeroing the whole command leaves the property counts at 0, which means no block follows it
    // in the stream.
    DrawMeshCommand draw = {};
    draw.code = kRenderCommandDrawMesh;
    Matrix4x4f identity;
    identity.MakeIdentity();
    std::memcpy(draw.matrix, identity.GetPtr(), sizeof(draw.matrix));
    draw.mesh = mesh->GetInstanceID();
    draw.material = material->GetInstanceID();
    // The stream holds the pass as a signed 16-bit number, so -1 for all passes survives the
    // narrowing.
    draw.pass = static_cast<int16_t>(pass);
    return draw;
}

// A target reference has three fields: a texture's instance id, a built-in kind and a name index.
// These three helpers fill one field and leave the others at their unset values, which are 0, 0
// and -1. A null texture becomes id 0 and so refers to nothing.
RenderTargetReference CbTextureRef(RenderTexture* texture) { return RenderTargetReference{texture != nullptr ? texture->GetInstanceID() : 0, 0, -1}; }
RenderTargetReference CbBuiltinRef(int kind) { return RenderTargetReference{0, kind, -1}; }
RenderTargetReference CbTemporaryRef(const char* name) { return RenderTargetReference{0, 0, FastPropertyName::IndexOf(name)}; }

// What the plugin events of the buffers and the test's filter saw, in order.
std::vector<std::string> s_CbOrder;
void CbNote(int eventID) { s_CbOrder.push_back("event " + std::to_string(eventID)); }
// Runs as an opaque-stage filter. It notes its place in the order and copies the image on, since a
// filter itself has to fill its destination.
void CbOpaqueFilter(Object*, RenderTexture* source, RenderTexture* destination)
{
    s_CbOrder.push_back("opaque filter");
    BlitCopy(source, destination);
}

// The camera that a plugin event stores a pooled texture for, at built-in slot 10.
Camera* s_CbCamera = nullptr;
// Written by CbStoreSlot10 during a render and set back to null by the test before each frame.
RenderTexture* s_CbStored = nullptr;
// Plays the part of a render path that fills built-in slot 10: it borrows a texture from the pool,
// clears it to magenta and gives it to the camera's loop. The test reaches it through a plugin
// command, so the camera has to come from s_CbCamera. It never returns the texture to the pool, as
// the end of the render is expected to do that.
void CbStoreSlot10(int)
{
    s_CbStored = GetTemporaryTexturePool()->Get(kCbSize, kCbSize, 0, 0, 0, kTempReadWriteLinear, 1);
    ASSERT_NE(s_CbStored, nullptr);
    // The target in use is remembered and bound again after the clear. Without that, the rest of
    // the render would draw into the pooled texture.
    RenderTexture* active = ActiveRenderSurfaceTexture();
    RenderTexture::MakeCurrentTarget(s_CbStored, 0, -1, 0);
    const float magenta[4] = {1, 0, 1, 1};
    CurrentGfxDevice().ClearTarget(1, magenta, 1.0f, 0);
    RenderTexture::MakeCurrentTarget(active, 0, -1, 0);
    s_CbCamera->GetRenderLoop().SetBuiltinTarget(10, s_CbStored);
}

// A plug-in's own drawing: a green clear of whatever GL has bound, through the device's entry points.
void CbPluginClearsGreen(int)
{
    // The cast holds only while the current device is the GLES one.
    GlesApi& api = static_cast<GfxDeviceGLES&>(CurrentGfxDevice()).Api();
    // A GL clear ignores the viewport but is cut by the scissor rectangle, so a scissor left on by
    // the engine could leave part of the target uncleared.
    GL_CALL(api, glDisable)(GL_SCISSOR_TEST);
    GL_CALL(api, glClearColor)(0.0f, 1.0f, 0.0f, 1.0f);
    GL_CALL(api, glClear)(GL_COLOR_BUFFER_BIT);
}

// Reads a float back from the global property sheet. It returns false and leaves value alone when
// the name has no entry, so a property that was never set differs from one holding 0.
bool CbFloatOnGlobalSheet(const char* name, float& value)
{
    const Tintlore::PropertySheet& sheet = *GetGlobalShaderState()->sheet;
    const int offset = sheet.FindFloat(FastPropertyName::IndexOf(name));
    if (offset < 0)
        return false;
    // ValueAt gives the place of the value in the sheet's storage, and copying the bytes avoids
    // reading it through a float pointer.
    std::memcpy(&value, sheet.ValueAt(offset), sizeof(float));
    return true;
}

// A Mesa scene with a temporary texture pool and the shaders for blits and plain quads. Tests
// build buffers with NewBuffer, attach them to a camera's event lists, draw with RenderFrame and
// read pixels back. The lists have to be cleared before a test ends, because TearDown releases the
// buffers.
class CommandBufferMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(kCbSize);
        CreateTempRenderTexturePool();
        uiShader = ParseShipped(UIShaders(), kUIDefaultShaderName, true);
        ASSERT_NE(ParseShipped(BuiltinShaders(), "Hidden/BlitCopy", true), nullptr);
        ASSERT_NE(uiShader, nullptr);
        // The order is kept in a global that outlives a single test, so notes of an earlier one
        // must go.
        s_CbOrder.clear();
    }
    void TearDown() override
    {
        // The buffers go first, while the pool that their temporaries came from still exists; the
        // pool and then the scene follow.
        for (RenderingCommandBuffer* buffer : buffers)
            buffer->Release();
        buffers.clear();
        ReleaseBlitCopyMaterial();
        DestroyTempRenderTexturePool();
        s_CbCamera = nullptr;
        TearDownMesaScene();
    }
    // The name matters beyond debugging, since warnings quote it and tests search for it. The
    // vector stores pointers, so a returned reference stays valid when later buffers make it grow.
    RenderingCommandBuffer& NewBuffer(const char* name)
    {
        buffers.push_back(new RenderingCommandBuffer(name));
        return *buffers.back();
    }
    // An orthographic camera over world x, y in [0, 32], pixel for pixel, clearing to the colour.
    Camera* AddSceneCamera(CbRgba background)
    {
        // The centre (16, 16) with a half height of 16 shows y from 0 to 32, and z = -10 puts the
        // quads at z = 0 in front of the camera.
        Camera* camera = AddCamera(0.0f, Vector3f(kCbSize / 2.0f, kCbSize / 2.0f, -10.0f));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kCbSize / 2.0f);
        // 2 clears to the solid background colour; the event order test uses 1 for the skybox.
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBA{background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1});
        camera->ResetAspect();
        return camera;
    }
    Mesh* Quad(float x0, float y0, float x1, float y1)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        made.push_back(mesh);
        // The corners go around the quad, and the two triangles 0-1-2 and 2-3-0 share the diagonal
        // from corner 0 to corner 2, which gives both the same winding.
        const Vector3f positions[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
        const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    // Puts a quad into the scene as an ordinary renderer that the camera finds by itself. The new
    // object is the last in objects, which lets a caller fetch its renderer from there.
    void AddQuadObject(float x0, float y0, float x1, float y1)
    {
        Material* material = Material::CreateWithShader(uiShader, 0);
        made.push_back(material);
        GameObject& go = CreateGameObjectWithComponents("quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        objects.push_back(&go);
        static_cast<MeshFilter*>(go.FindComponentExact(kClassID_MeshFilter))->SetMesh(Quad(x0, y0, x1, y1));
        static_cast<MeshRenderer*>(go.FindComponentExact(kClassID_MeshRenderer))->SetMaterial(material->GetInstanceID(), 0);
    }
    // Pass 0 paints red and pass 1 green, so the colour of a pixel tells which pass wrote it last.
    // Pass 2 is the first that does not exist.
    Material* TwoPassMaterial()
    {
        Shader* shader = NewEngineObject<Shader>(4, kMemBaseObject);
        made.push_back(shader);
        EXPECT_TRUE(shader->SetSourceAndParse("Shader \"Test/TwoColours\" {\n  SubShader {\n" +
                                              OneColourPass("", "vec4(1.0, 0.0, 0.0, 1.0)") +
                                              OneColourPass("", "vec4(0.0, 1.0, 0.0, 1.0)") + "  }\n}\n"));
        Material* material = Material::CreateWithShader(shader, 0);
        made.push_back(material);
        return material;
    }
    // Draws the registered cameras as one frame of the device. The screen stays readable
    // afterwards, and Pixel depends on that.
    void RenderFrame()
    {
        scope->Device().BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        scope->Device().EndFrame();
    }
    // Reads from whatever target is bound, which after RenderFrame is the screen. A failed read
    // reports an error and returns zeros.
    CbRgba Pixel(int x, int y)
    {
        uint8_t p[4] = {};
        EXPECT_TRUE(scope->Device().ReadPixelsToImage(x, y, 1, 1, p));
        return CbRgba{p[0], p[1], p[2], p[3]};
    }
    // Opens a device frame of its own, so it must be called between frames. It binds the texture
    // just for the read and then goes back to the screen, so a following Pixel call reads the
    // screen again.
    CbRgba PixelOf(RenderTexture* texture, int x, int y)
    {
        scope->Device().BeginFrame();
        EXPECT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
        const CbRgba p = Pixel(x, y);
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
        scope->Device().EndFrame();
        return p;
    }
    // A render texture of the scene's size cleared to the colour.
    RenderTexture* ClearedTexture(CbRgba colour)
    {
        // Starting from a known colour lets a test tell a texture that was never written from one
        // that was.
        RenderTexture* texture = NewRenderTexture(kCbSize, kCbSize, kTexDim2D, 0, 0);
        made.push_back(texture);
        scope->Device().BeginFrame();
        EXPECT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
        const float c[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1};
        scope->Device().ClearTarget(1, c, 1.0f, 0);
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
        scope->Device().EndFrame();
        return texture;
    }

    Shader* uiShader = nullptr;
    std::vector<RenderingCommandBuffer*> buffers;
};

// Allows a difference of 1 per channel for rounding between floats and bytes. Alpha is not
// compared.
void CbExpectColour(const CbRgba& actual, const CbRgba& expected, const char* where)
{
    EXPECT_NEAR(actual.r, expected.r, 1) << where;
    EXPECT_NEAR(actual.g, expected.g, 1) << where;
    EXPECT_NEAR(actual.b, expected.b, 1) << where;
}

// A faulty command ends the walk: what came before it has taken effect and what follows is not
// run. Two global floats, one written before the fault and one after it, show where the walk
// stopped.
TEST_F(CommandBufferMesaTest, TheWalkStopsAtAnUnknownOrCutShortCommandNamingWhatCameBefore)
{
    struct Case
    {
        const char* name;
        void (*write)(CbStream&);
        const char* message;
        bool firstSet, lastSet;
    };
    // The message names the last command that ran, here 10 for a float. When the first code is
    // already bad, 15 stands in that place.
    const Case cases[] = {
        {"first code 99", [](CbStream& s) { s.Code(99).Float("_CbLast", 2.0f); },
         "Unknown RenderingCommandBuffer command: 99 (previous command: 15) in first code 99", false, false},
        {"after a float", [](CbStream& s) { s.Float("_CbFirst", 1.0f).Code(42).Float("_CbLast", 2.0f); },
         "Unknown RenderingCommandBuffer command: 42 (previous command: 10) in after a float", true, false},
        {"negative code", [](CbStream& s) { s.Float("_CbFirst", 1.0f).Code(-3); },
         "Unknown RenderingCommandBuffer command: -3 (previous command: 10) in negative code", true, false},
        {"cut short", [](CbStream& s) {
             s.Float("_CbFirst", 1.0f);
             const SetGlobalVectorCommand vector{kRenderCommandSetGlobalVector, 0, {1, 2, 3, 4}};
             // Writes the first 10 bytes of the command and nothing more, so the stream ends
             // inside it. The code is complete and known, which is why the message can name
             // command 11.
             s.Put(vector, 10);
         },
         "RenderingCommandBuffer: command 11 cut short in cut short", true, false},
        {"well formed", [](CbStream& s) { s.Float("_CbFirst", 1.0f).Float("_CbLast", 2.0f); }, nullptr, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both floats start each case at 0, so a value from the case before cannot pass for one
        // set now. This also creates their entries, and the lookups after the run depend on them.
        GetGlobalShaderState()->sheet->SetFloat(FastPropertyName::IndexOf("_CbFirst"), 0.0f);
        GetGlobalShaderState()->sheet->SetFloat(FastPropertyName::IndexOf("_CbLast"), 0.0f);
        RenderingCommandBuffer& buffer = NewBuffer(c.name);
        CbStream stream(buffer);
        c.write(stream);
        LogCapture log;
        scope->Device().BeginFrame();
        ExecuteCommandBuffer(buffer, *GetGlobalShaderState(), nullptr);
        scope->Device().EndFrame();
        const std::vector<CapturedLine> lines = log.Lines();
        if (c.message == nullptr)
            EXPECT_TRUE(lines.empty()) << log.All();
        else
        {
            // Exactly one line: the walk must not go on and report the bytes behind the fault as
            // further commands.
            ASSERT_EQ(lines.size(), 1u) << log.All();
            EXPECT_NE(lines[0].text.find(c.message), std::string::npos) << lines[0].text;
        }
        float first = -1, last = -1;
        ASSERT_TRUE(CbFloatOnGlobalSheet("_CbFirst", first));
        ASSERT_TRUE(CbFloatOnGlobalSheet("_CbLast", last));
        // In the case "after a float", _CbFirst becomes 1, code 42 stops the walk and _CbLast
        // stays 0.
        EXPECT_EQ(first, c.firstSet ? 1.0f : 0.0f);
        EXPECT_EQ(last, c.lastSet ? 2.0f : 0.0f) << "nothing after the stop runs";
    }
}

// A mesh drawn with pass -1 gets both passes (the second, green, lands last), with 0 the first
// (red); pass 3 of the two-pass material is refused with its message and draws nothing, as does
// a property block whose entry points past its values.
TEST_F(CommandBufferMesaTest, DrawMeshRunsTheNamedPassesAndRefusesOnesTheMaterialLacks)
{
    const CbRgba background{0, 0, 255, 255};
    Camera* camera = AddSceneCamera(background);
    Material* material = TwoPassMaterial();
    Mesh* mesh = Quad(8, 8, 24, 24);
    struct Case
    {
        int pass;
        bool badBlock;
        CbRgba inside;
        const char* message;
    };
    // Passes 0 and 1 exist, so 2 is the first invalid index and 3 lies further out. A refused draw
    // has to leave the background inside the quad.
    const Case cases[] = {
        {-1, false, {0, 255, 0, 255}, nullptr},
        {0, false, {255, 0, 0, 255}, nullptr},
        {1, false, {0, 255, 0, 255}, nullptr},
        {3, false, background, "RenderingCommandBuffer: invalid pass index 3 in DrawMesh"},
        {2, false, background, "RenderingCommandBuffer: invalid pass index 2 in DrawMesh"},
        {0, true, background, "bad property block in DrawMesh of draw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pass << (c.badBlock ? " bad block" : ""));
        RenderingCommandBuffer& buffer = NewBuffer("draw");
        DrawMeshCommand draw = CbDrawMesh(mesh, material, c.pass);
        CbStream stream(buffer);
        if (c.badBlock)
        {
            // The header promises one entry and two value words, while the entry below needs four.
            draw.propertyEntries = 1;
            draw.propertyValues = 2;
            stream.Put(draw);
            const ShaderPropertyDesc entry{FastPropertyName::IndexOf("_CbVector"), 1, 4, 0, 1, 0}; // 4 words of 2
            stream.Put(entry);
            // These 8 bytes are the two promised words. The stream is therefore complete, and the
            // fault lies in the entry's reach and not in a command cut short.
            stream.Put(uint64_t{0});
        }
        else
            stream.Put(draw);
        // Drops the buffer of the case before, so the frame runs one draw and the pixel belongs to
        // this case.
        camera->GetRenderLoop().commandBuffers.Clear();
        camera->GetRenderLoop().commandBuffers.Add(11, &buffer);
        LogCapture log;
        RenderFrame();
        CbExpectColour(Pixel(16, 16), c.inside, "inside the quad");
        CbExpectColour(Pixel(2, 2), background, "outside");
        // The search for "rror" finds both "Error" and "error".
        if (c.message == nullptr)
            EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
        else
            EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
    }
    // Takes the buffer off the camera before TearDown releases it.
    camera->GetRenderLoop().commandBuffers.Clear();
}

// A blit from built-in kind 10 reads what the render stored there; a forward camera has stored
// nothing, so the same buffer warns and leaves its destination alone. Either way the render's
// built-in targets are back in the pool afterwards.
TEST_F(CommandBufferMesaTest, ABlitFromBuiltinKindTenReadsItsSlotOrWarnsWhenTheRenderHasNone)
{
    Camera* camera = AddSceneCamera(CbRgba{0, 0, 0, 255});
    // CbStoreSlot10 receives just an event number, so it finds the camera through this global,
    // which must be set before the frame.
    s_CbCamera = camera;
    // Cyan is neither the camera's black nor the stored magenta, so a skipped blit can be told
    // from one that copied the wrong image.
    RenderTexture* destination = ClearedTexture(CbRgba{0, 255, 255, 255});
    RenderingCommandBuffer& blit = NewBuffer("Gather");
    CbStream(blit).Put(BlitCommand{kRenderCommandBlit, CbBuiltinRef(10), CbTextureRef(destination), 0, -1, 0});
    RenderingCommandBuffer& store = NewBuffer("Store");
    CbStream(store).Plugin(&CbStoreSlot10, 0);

    for (bool stored : {false, true})
    {
        SCOPED_TRACE(stored ? "slot 10 filled" : "forward camera");
        CommandBufferLists& lists = camera->GetRenderLoop().commandBuffers;
        lists.Clear();
        // Event 10 runs before event 17 in a forward render, so the slot is filled by the time the
        // blit reads it.
        if (stored)
            lists.Add(10, &store);
        lists.Add(17, &blit);
        s_CbStored = nullptr;
        LogCapture log;
        RenderFrame();
        const std::string warning = "CommandBuffer: built-in render texture type 10 not found while executing Gather (Blit source)";
        // The warning must be there exactly when nothing was stored, so both a missing and a
        // needless warning fail.
        EXPECT_EQ(log.All().find(warning) != std::string::npos, !stored) << log.All();
        CbExpectColour(PixelOf(destination, 5, 5), stored ? CbRgba{255, 0, 255, 255} : CbRgba{0, 255, 255, 255},
                       "destination");
        // CbStoreSlot10 borrowed a texture and did not return it, so a count of 0 shows that the
        // render's clean-up did.
        EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0) << "built-in targets go back after the render";
        // The slot must be emptied too, or the next render would read a texture that the pool may
        // have lent to someone else.
        EXPECT_EQ(camera->GetRenderLoop().BuiltinTarget(10), nullptr);
    }
    camera->GetRenderLoop().commandBuffers.Clear();
}

// Temporaries: acquiring one name twice holds two textures; freeing it gives back only the first.
// A temporary names a global texture; a name never acquired warns.
TEST_F(CommandBufferMesaTest, TemporariesAreFoundByNameAndFreeingAReusedNameFreesTheFirstOnly)
{
    RenderingCommandBuffer& buffer = NewBuffer("Temps");
    const int32_t name = FastPropertyName::IndexOf("_CbTemp");
    const AcquireTemporaryTextureCommand acquire{kRenderCommandAcquireTemporaryTexture, name, 16, 16, 0, 0, 0, 1, 1};
    // The same command twice: the second acquire must add a texture under the name and neither
    // reuse nor replace the first.
    CbStream(buffer).Put(acquire).Put(acquire);
    scope->Device().BeginFrame();
    ExecuteCommandBuffer(buffer, *GetGlobalShaderState(), nullptr);
    ASSERT_EQ(buffer.Temporaries().size(), 2u);
    // Kept to check later which of the two is still held once one has been freed.
    RenderTexture* second = buffer.Temporaries()[1].texture;
    ASSERT_NE(second, buffer.Temporaries()[0].texture);
    EXPECT_EQ(second->GetWidth(), 16);
    EXPECT_EQ(second->GetSettings().m_FilterMode, 0) << "the command filter mode";
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 2);

    // Empties the commands but not the temporaries, which belong to the buffer. The second run can
    // therefore free and look up what the first one acquired.
    buffer.Stream().clear();
    CbStream(buffer)
        .Put(FreeTemporaryTextureCommand{kRenderCommandFreeTemporaryTexture, name})
        .Put(SetGlobalTextureCommand{kRenderCommandSetGlobalTexture, FastPropertyName::IndexOf("_CbShown"),
                                     CbTemporaryRef("_CbTemp")})
        .Put(SetGlobalTextureCommand{kRenderCommandSetGlobalTexture, FastPropertyName::IndexOf("_CbNone"),
                                     CbTemporaryRef("_CbNeverAcquired")});
    LogCapture log;
    ExecuteCommandBuffer(buffer, *GetGlobalShaderState(), nullptr);
    scope->Device().EndFrame();
    ASSERT_EQ(buffer.Temporaries().size(), 1u);
    EXPECT_EQ(buffer.Temporaries()[0].texture, second) << "the first one went back";
    // Of the two lent textures one has gone back to the pool.
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 1);
    const Tintlore::TextureEnv* shown =
        GetGlobalShaderState()->sheet->FindTextureRecord(FastPropertyName::IndexOf("_CbShown"));
    ASSERT_NE(shown, nullptr);
    // The free ran before this lookup, so _CbTemp has to lead to the second texture, the one still
    // held.
    EXPECT_EQ(shown->textureID, second->GetTextureId());
    const std::vector<CapturedLine> lines = log.Lines();
    // The single line is for the name never acquired; freeing _CbTemp and finding it must log
    // nothing.
    ASSERT_EQ(lines.size(), 1u) << log.All();
    EXPECT_NE(lines[0].text.find("CommandBuffer: temporary render texture _CbNeverAcquired not found while executing "
                                 "Temps (SetGlobalTexture)"),
              std::string::npos)
        << lines[0].text;

    CommandBufferLists lists(kCameraEventListCount);
    // The release walks event lists, so the buffer has to be in one to be reached. It must return
    // the temporary that the commands left behind.
    lists.Add(3, &buffer);
    ReleaseCommandBufferTemporaries(lists);
    EXPECT_TRUE(buffer.Temporaries().empty());
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);
}

// Every event of a forward camera, in the order it runs: the depth textures first, the opaque
// objects, the skybox (for a camera clearing with one), the opaque image filters between events
// 12 and 13, the transparent objects, the final filters and event 20. The deferred events (4-9,
// 21, 22) never run.
TEST_F(CommandBufferMesaTest, AForwardCameraRunsItsEventsInOrderAndNeverTheDeferredOnes)
{
    // The camera below asks for a depth and normals texture, and this shader has to be parsed
    // before that can be drawn.
    ASSERT_NE(ParseShipped(BuiltinShaders(), kDepthNormalsShaderName, true), nullptr);
    Shader* skyShader = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(skyShader);
    ASSERT_TRUE(skyShader->SetSourceAndParse("Shader \"Test/CbSky\" {\n  SubShader {\n" +
                                             OneColourPass("      ZWrite Off Cull Off\n", "vec4(1.0)") + "  }\n}\n"));
    Material* sky = Material::CreateWithShader(skyShader, 0);
    made.push_back(sky);
    AddQuadObject(4, 4, 20, 20);
    Camera* camera = AddSceneCamera(CbRgba{0, 0, 0, 255});
    camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureDepthNormals);
    // The last field puts the filter into the opaque stage, which is why its note is expected
    // between events 12 and 13 and not near the end.
    camera->AddImageFilter(ImageFilter{camera->GetInstanceID(), &CbOpaqueFilter, 0, 1});
    CommandBufferLists& lists = camera->GetRenderLoop().commandBuffers;
    // One buffer for every event, including those that must stay silent. Each writes its own
    // number, so a wrong, missing or repeated event shows up in the list.
    for (int event = 0; event < kCameraEventListCount; ++event)
    {
        RenderingCommandBuffer& buffer = NewBuffer("order");
        CbStream(buffer).Plugin(&CbNote, event);
        lists.Add(event, &buffer);
    }
    // Without a skybox, events 14 and 15 are missing as well, since there is no sky for them to
    // stand before and after.
    const std::vector<std::string> solid = {
        "event 0",  "event 1",  "event 2",  "event 3",  "event 10", "event 11", "event 12",
        "opaque filter", "event 13", "event 16", "event 17", "event 18", "event 19", "event 20",
    };
    std::vector<std::string> skybox = solid;
    // Index 6 is "event 12", because 0, 1, 2, 3, 10 and 11 come before it. The sky's events
    // therefore go after 11 and before 12, although their numbers are higher.
    skybox.insert(skybox.begin() + 6, {"event 14", "event 15"});
    struct Case
    {
        const char* name;
        int clearFlags;
        // A reference to one of the two vectors above, which must outlive the table.
        const std::vector<std::string>& order;
    } const cases[] = {{"solid colour", 2, solid}, {"skybox", 1, skybox}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera->SetClearFlags(c.clearFlags);
        // The sky material is set for the skybox case alone; id 0 leaves the settings without one.
        GetRenderSettings().m_SkyboxMaterial.SetInstanceID(c.clearFlags == 1 ? sky->GetInstanceID() : 0);
        s_CbOrder.clear();
        LogCapture log;
        RenderFrame();
        EXPECT_EQ(s_CbOrder, c.order);
        EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
        // The depth textures and the filter's images are borrowed during the render and must all
        // be back by its end.
        EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);
    }
    lists.Clear();
    camera->RemoveImageFilter(camera->GetInstanceID(), &CbOpaqueFilter);
}

// A plug-in callback draws into the target the buffer set before it, even though the engine binds
// targets only when it next draws itself: the device applies them before handing GL over.
TEST_F(CommandBufferMesaTest, APluginCallbackDrawsIntoTheTargetTheBufferSet)
{
    const CbRgba background{0, 0, 255, 255};
    Camera* camera = AddSceneCamera(background);
    // Starts black, so the green read from it later can come from the callback alone.
    RenderTexture* target = ClearedTexture(CbRgba{0, 0, 0, 255});
    RenderingCommandBuffer& buffer = NewBuffer("Plugin");
    // The command order is the point: the target is set first, and the callback then clears
    // through GL directly without binding anything.
    CbStream(buffer)
        .Put(SetRenderTargetCommand{kRenderCommandSetRenderTarget, CbTextureRef(target), 0, -1})
        .Plugin(&CbPluginClearsGreen, 0);
    CommandBufferLists& lists = camera->GetRenderLoop().commandBuffers;
    lists.Add(11, &buffer);
    RenderFrame();
    // If the new target were not bound in time, the green clear would land on the screen instead.
    CbExpectColour(Pixel(16, 16), background, "the screen keeps the camera's background");
    CbExpectColour(PixelOf(target, 16, 16), CbRgba{0, 255, 0, 255}, "the buffer's target");
    lists.Clear();
}

// A renderer in the camera's intermediate list is culled and drawn with the camera's scene, and
// the list deletes it once the render is over.
TEST_F(CommandBufferMesaTest, TheCamerasIntermediateRenderersDrawWithItAndGoAfterTheRender)
{
    // A minimal renderer with one material on layer 0 that draws a given mesh. It counts its own
    // destruction through a pointer, because the object itself is gone when the test checks.
    class CbIntermediate : public BaseRenderer
    {
    public:
        CbIntermediate(InstanceID material_, Mesh* mesh_, int* deleted_)
            : BaseRenderer(kRendererKindMesh), material(material_), mesh(mesh_), deleted(deleted_)
        {
            m_TransformInfo.worldMatrix.MakeIdentity();
            // Centre (16, 16) and extent 8 span 8 to 24, the same area as the quad. Bounds that
            // missed the view would get the renderer culled.
            m_TransformInfo.localAABB = AABB{Vector3f(16, 16, 0), Vector3f(8, 8, 1)};
            m_TransformInfo.worldAABB = m_TransformInfo.localAABB;
        }
        ~CbIntermediate() override { ++*deleted; }
        void Render(int subset, const ChannelBindingMask& channels) override { DrawMeshSubset(channels, *mesh, subset, nullptr); }
        int GetLayer() const override { return 0; }
        int GetMaterialCount() const override { return 1; }
        InstanceID GetMaterial(int) const override { return material; }
        // The matrix stays the identity, so the world bounds equal the local ones.
        void UpdateWorldBounds() override { m_TransformInfo.worldAABB = m_TransformInfo.localAABB; }
        InstanceID material;
        Mesh* mesh;
        int* deleted;
    };
    const CbRgba background{0, 0, 255, 255};
    Camera* camera = AddSceneCamera(background);
    Material* twoPass = TwoPassMaterial();
    int deleted = 0;
    IntermediateRendererList& list = camera->GetRenderLoop().intermediateRenderers;
    RendererEntry& entry = list.AppendEntry();
    // The list takes over the renderer and deletes it, so the test must not.
    entry.renderer = new CbIntermediate(twoPass->GetInstanceID(), Quad(8, 8, 24, 24), &deleted);
    // The bounds are appended separately from the entry, one for one, so that both stay in step.
    list.AppendBounds(AABB{Vector3f(16, 16, 0), Vector3f(8, 8, 1)});
    LogCapture log;
    RenderFrame();
    CbExpectColour(Pixel(16, 16), CbRgba{0, 255, 0, 255}, "both passes drawn, the second last");
    CbExpectColour(Pixel(2, 2), background, "outside");
    // Exactly one: 0 would be a leak and 2 a double delete.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(list.Count(), 0u);
    // The second frame shows that the entry left the list along with the object, so nothing tries
    // to draw it again.
    RenderFrame();
    CbExpectColour(Pixel(16, 16), background, "gone in the next frame");
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// Built-in target 1 is whatever render texture is active; other ids are slots, empty by default.
TEST_F(CommandBufferMesaTest, BuiltinTargetOneIsTheActiveRenderTexture)
{
    Camera* camera = AddSceneCamera(CbRgba{0, 0, 0, 255});
    RenderLoop& loop = camera->GetRenderLoop();
    RenderTexture* texture = ClearedTexture(CbRgba{0, 0, 0, 255});
    scope->Device().BeginFrame();
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
    // Kind 1 is looked up when asked for. Nothing was stored in a slot, and the answer changes as
    // soon as another target is bound.
    EXPECT_EQ(loop.BuiltinTarget(1), texture);
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    EXPECT_EQ(loop.BuiltinTarget(1), nullptr) << "the back buffer";
    scope->Device().EndFrame();
    loop.SetBuiltinTarget(7, texture);
    EXPECT_EQ(loop.BuiltinTarget(7), texture);
    // Storing null empties the slot again. This texture belongs to the test and not to the pool,
    // so it should not stay there.
    loop.SetBuiltinTarget(7, nullptr);
    loop.SetBuiltinTarget(15, texture); // past the slots: ignored
    // Covers slots that were never set, the emptied slot 7, and the ids 15 and -1 outside the
    // range, which give null as well.
    for (int id : {0, 3, 7, 9, 14, 15, -1})
        EXPECT_EQ(loop.BuiltinTarget(id), nullptr) << id;
}

// A buffer that switches targets and clears them leaves the camera's target bound again for what
// follows: a later buffer's draws (after the transparent objects) land on the screen. DrawRenderer
// draws a renderer's slot with the pass named; a mesh with a property block is drawn.
TEST_F(CommandBufferMesaTest, TargetCommandsClearTheirTargetsAndTheCameraTargetComesBack)
{
    const CbRgba background{0, 0, 255, 255};
    AddQuadObject(2, 2, 10, 10);
    // Depends on AddQuadObject having just appended its object.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(objects.back()->FindComponentExact(kClassID_MeshRenderer));
    Camera* camera = AddSceneCamera(background);
    Material* twoPass = TwoPassMaterial();
    Shader* tinted = NewEngineObject<Shader>(4, kMemBaseObject);
    made.push_back(tinted);
    ASSERT_TRUE(tinted->SetSourceAndParse("Shader \"Test/Tinted\" {\n  Properties { _Color (\"c\", Color) = (1, 1, 1, 1) }\n"
                                          "  SubShader {\n" +
                                          OneColourPass("", "_Color", "uniform lowp vec4 _Color;\n") + "  }\n}\n"));
    Material* white = Material::CreateWithShader(tinted, 0);
    made.push_back(white);
    Mesh* right = Quad(20, 20, 28, 28);

    // All three start black, so the green and red read back later come from the clears in the
    // buffer.
    RenderTexture* a = ClearedTexture(CbRgba{0, 0, 0, 255});
    RenderTexture* b = ClearedTexture(CbRgba{0, 0, 0, 255});
    RenderTexture* c = ClearedTexture(CbRgba{0, 0, 0, 255});
    RenderingCommandBuffer& targets = NewBuffer("Targets");
    // Zeroed first, so the colour slots past the two in use refer to nothing.
    SetRenderTargetMultiCommand multi = {};
    multi.code = kRenderCommandSetRenderTargetMulti;
    multi.count = 2;
    multi.colorTextures[0] = b->GetInstanceID();
    multi.colorTextures[1] = c->GetInstanceID();
    // -1 means that no temporary's name is given, so both targets are found by their instance ids.
    multi.colorNameIDs[0] = multi.colorNameIDs[1] = -1;
    multi.depth = CbTextureRef(b);
    // The target is switched between two clears. Green must stay in the first texture, and red
    // must reach both textures of the pair through a single clear.
    CbStream(targets)
        .Put(SetRenderTargetCommand{kRenderCommandSetRenderTarget, CbTextureRef(a), 0, -1})
        .Put(ClearTargetsCommand{kRenderCommandClearTargets, {0, 1, 0, 1}, 1, 1.0f, 0})
        .Put(multi)
        .Put(ClearTargetsCommand{kRenderCommandClearTargets, {1, 0, 0, 1}, 1, 1.0f, 0});

    RenderingCommandBuffer& draws = NewBuffer("Draws");
    DrawMeshCommand draw = CbDrawMesh(right, white, -1);
    // One entry with four value words: the colour's description and its four floats have to follow
    // the command in the stream in exactly this order.
    draw.propertyEntries = 1;
    draw.propertyValues = 4;
    const ShaderPropertyDesc colour{FastPropertyName::IndexOf("_Color"), 1, 4, 0, 1, 0};
    const float yellow[4] = {1, 1, 0, 1};
    // The last two numbers of the first command are slot 0 and pass 1, so the quad drawn by the
    // scene is painted over in green.
    CbStream(draws)
        .Put(DrawRendererCommand{kRenderCommandDrawRenderer, renderer->GetInstanceID(), twoPass->GetInstanceID(), 0, 1})
        .Put(draw)
        .Put(colour)
        .Put(yellow);

    CommandBufferLists& lists = camera->GetRenderLoop().commandBuffers;
    // Event 11 leaves the pair of textures bound, and event 17 comes later in the same render. Its
    // draws reach the screen only if the camera's target was bound again in between.
    lists.Add(11, &targets);
    lists.Add(17, &draws);
    LogCapture log;
    RenderFrame();
    CbExpectColour(Pixel(6, 6), CbRgba{0, 255, 0, 255}, "the renderer drawn with pass 1");
    // Red and green are 1 whether the block (yellow) or the material (white) gives the colour:
    // applying a block is the device's part, and the GLES device does not apply one yet.
    const CbRgba mesh = Pixel(24, 24);
    EXPECT_EQ(mesh.r, 255);
    EXPECT_EQ(mesh.g, 255);
    // This point lies in neither quad. Red or green here would mean that a clear meant for a
    // texture hit the screen.
    CbExpectColour(Pixel(16, 3), background, "the camera's background");
    // Green also shows that the later red clear did not reach the target bound before the switch.
    CbExpectColour(PixelOf(a, 3, 3), CbRgba{0, 255, 0, 255}, "cleared by the first target command");
    CbExpectColour(PixelOf(b, 3, 3), CbRgba{255, 0, 0, 255}, "first of two targets");
    CbExpectColour(PixelOf(c, 3, 3), CbRgba{255, 0, 0, 255}, "second of two targets");
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    lists.Clear();
}
} // namespace
