// Runs of mesh renderers handed to RenderMeshBatch on a recording device: which items merge into
// one dynamic geometry batch, which share one static-batch draw, which draw alone, and what the
// merged chunk holds.

#include "Runtime/Rendering/Loops/MeshBatching.h"

#include "Runtime/Device/Geometry/GeometryBatch.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Rendering/MeshRecordingDevice.h"
#include "Tests/Runtime/Rendering/RenderLoopTestSupport.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The draws as the device saw them: "D" a buffer draw (with its range count when above 1), "["
// a batch opened, "+" a mesh added, "]" the batch closed.
std::string DrawShape(const MeshRecordingDevice& device)
{
    std::string shape;
    size_t draw = 0;
    for (const std::string& call : device.calls)
    {
        if (call == "IssueBufferDraw")
        {
            // The `draws` index moves only on "IssueBufferDraw", so the nth such call is matched
            // with the nth recorded draw. This holds only while both logs start from the same
            // point, so a caller must clear `calls` and `draws` together. Call names not tested
            // here leave no mark, so tests that care about them use CountOf.
            const size_t ranges = device.draws[draw++].ranges.size();
            shape += ranges > 1 ? "D" + std::to_string(ranges) : "D";
        }
        else if (call == "OpenGeometryBatch")
            shape += "[";
        else if (call == "AddMeshToGeometryBatch")
            shape += "+";
        else if (call == "CloseGeometryBatch")
            shape += "]";
    }
    return shape;
}

// Game objects are kept as pointers and meshes as instance ids. Helpers append to both lists as
// they create things, so a test can build as many as it likes, even in a loop over cases, and
// TearDown releases them all.
class MeshBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        ResetGraphicsCaps();
        SetCurrentGfxDevice(&m_Device);
        Renderer::SetRegistry(&m_Registry);
    }
    void TearDown() override
    {
        // The game objects go first, so no renderer is left pointing at a mesh when the meshes are
        // released.
        for (GameObject* go : m_Objects)
            DestroyObjectImmediateChecked(go, 0);
        ReleaseMeshTestWorld(m_Meshes);
    }

    // `quads` unit quads side by side along x, one sub-mesh per quad, with uv of `uvDimension`
    // components (none for 0). With `extraVertices` the vertices grow by that many and the last
    // quad's fourth corner moves to the last vertex, so its sub-mesh spans them all.
    Mesh* QuadMesh(int quads = 1, int uvDimension = 2, int extraVertices = 0, int topology = kPrimitiveTriangles)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        for (int q = 0; q < quads; ++q)
            for (const Vector3f corner : {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)})
                positions.push_back(corner + Vector3f(2.0f * float(q), 0, 0));
        // Every added vertex copies the last corner, so redirecting the fourth corner to the final
        // vertex changes the index span but neither the quad's shape nor its bounds.
        if (extraVertices > 0)
            positions.resize(positions.size() + size_t(extraVertices), positions.back());
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
        if (uvDimension > 0)
        {
            std::vector<float> uv(positions.size() * size_t(uvDimension));
            // The values climb steadily so that a misplaced component shows up. With two
            // components, vertex v holds 0.5v and 0.5v + 0.25, for example 1.5 and 1.75 for vertex
            // 3.
            for (size_t i = 0; i < uv.size(); ++i)
                uv[i] = float(i) * 0.25f;
            EXPECT_TRUE(mesh->SetUv(0, uv.data(), uvDimension, uint32_t(positions.size())));
        }
        mesh->SetSubMeshCount(uint32_t(quads), false);
        for (int q = 0; q < quads; ++q)
        {
            const int32_t b = 4 * q;
            // With one quad and 297 extra vertices there are 301 positions, so d is 300 and the
            // sub-mesh spans vertices 0 to 300. Without extras d is simply b + 3.
            const int32_t d = extraVertices > 0 && q == quads - 1 ? int32_t(positions.size()) - 1 : b + 3;
            const int32_t triangles[6] = {b, b + 1, b + 2, b, b + 2, d};
            // A strip has to zigzag across the quad, so the fourth corner comes before the third:
            // 0, 1, 3, 2 yields triangles 0-1-3 and 1-3-2, which cover the square.
            const int32_t strip[4] = {b, b + 1, d, b + 2};
            const bool isStrip = topology == kPrimitiveTriangleStrip;
            EXPECT_TRUE(mesh->SetIndices(isStrip ? strip : triangles, isStrip ? 4 : 6, uint32_t(q), topology, 0));
        }
        mesh->RecalculateBounds();
        return mesh;
    }

    MeshRenderer& AddRenderer(Mesh* mesh)
    {
        GameObject& go = CreateGameObjectWithComponents("Batched", "Transform", "MeshRenderer", nullptr);
        m_Objects.push_back(&go);
        auto* renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassID_MeshRenderer));
        // A null mesh becomes reference 0, which gives the run an item with nothing to draw.
        renderer->SetMeshReference(mesh != nullptr ? mesh->GetInstanceID() : 0);
        return *renderer;
    }

    // One entry per renderer, item i moved to x = 10 i.
    std::vector<RenderBatchEntry> Entries(const std::vector<MeshRenderer*>& renderers) const
    {
        std::vector<RenderBatchEntry> entries;
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            // Only the matrix and the renderer are filled in. Tests that need transformFlags or
            // subsetIndex set them on the returned vector before rendering.
            RenderBatchEntry entry{};
            entry.objectMatrix.MakeTranslation(Vector3f(10.0f * float(i), 0, 0));
            entry.renderer = renderers[i];
            entries.push_back(entry);
        }
        return entries;
    }

    static ChannelBindingMask Pass(uint32_t channels = kChannelMaskVertex | kChannelMaskTexCoord0)
    {
        ChannelBindingMask pass = {};
        pass.channelMask = channels;
        return pass;
    }

    std::string Shape() const { return DrawShape(m_Device); }

    void Render(const std::vector<RenderBatchEntry>& entries, bool dynamic, const ChannelBindingMask& pass = Pass())
    {
        // Both logs are emptied so that Shape describes this run alone. The frame statistics are
        // not reset and keep adding up over a test's runs.
        m_Device.calls.clear();
        m_Device.draws.clear();
        // The batch points into the caller's vector instead of copying it, so `entries` has to
        // stay alive and unresized during the call.
        RenderMeshBatch(MeshRenderBatch{entries.data(), uint32_t(entries.size()), dynamic}, pass);
    }

    MeshRecordingDevice m_Device;
    RendererRegistry m_Registry;
    std::vector<GameObject*> m_Objects;
    std::vector<InstanceID> m_Meshes;
};
} // namespace

TEST_F(MeshBatchTest, RunsBreakWhereAnItemMayNotJoin)
{
    // Four renderers; the case changes one of them and names the shape the device sees.
    struct Case
    {
        const char* name;
        bool dynamic;
        int changed;         // index of the item the change applies to, -1 none
        int negativeScale;   // transform flag 4 on the changed item
        int extraVertices;   // on the changed item's mesh
        int uvDimension;     // of the changed item's mesh
        bool extraStreams;   // the changed item draws an extra-streams mesh
        bool noMesh;         // the changed item has nothing to draw
        const char* shape;
    };
    // A run of one draws plainly, which explains the lone D's. With item 1 negatively scaled, item
    // 0 is left alone, item 1 draws alone, and items 2 and 3 merge: "DD[++]". With another uv
    // shape on item 2, item 3 matches its predecessor no better and draws alone too: "[++]DD". A
    // missing mesh issues no draw but still ends the run before it, hence "D[++]".
    const Case cases[] = {
        {"all small meshes merge", true, -1, 0, 0, 2, false, false, "[++++]"},
        {"dynamic merging forbidden", false, -1, 0, 0, 2, false, false, "DDDD"},
        {"negative scale ends the run", true, 1, 4, 0, 2, false, false, "DD[++]"},
        {"negative scale on the last", true, 3, 4, 0, 2, false, false, "[+++]D"},
        {"above 300 vertices", true, 2, 0, 297, 2, false, false, "[++]DD"},
        {"another uv shape", true, 2, 0, 0, 3, false, false, "[++]DD"},
        {"extra streams", true, 0, 0, 0, 2, true, false, "D[+++]"},
        {"an item without a mesh is skipped", true, 1, 0, 0, 2, false, true, "D[++]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<MeshRenderer*> renderers;
        for (int i = 0; i < 4; ++i)
        {
            const bool changed = i == c.changed;
            // Each renderer gets a mesh of its own, so merging here cannot depend on items sharing
            // one mesh.
            Mesh* mesh = changed && c.noMesh ? nullptr : QuadMesh(1, changed ? c.uvDimension : 2, changed ? c.extraVertices : 0);
            MeshRenderer& renderer = AddRenderer(mesh);
            // The streams mesh has the same layout as the main one, so it is the presence of extra
            // streams, not a differing vertex format, that splits the run.
            if (changed && c.extraStreams)
                renderer.SetAdditionalVertexStreams(QuadMesh()->GetInstanceID());
            renderers.push_back(&renderer);
        }
        std::vector<RenderBatchEntry> entries = Entries(renderers);
        // An index of -1 must not reach the vector. The cases that change something other than
        // scale write a flag value of 0 here.
        if (c.changed >= 0)
            entries[size_t(c.changed)].transformFlags = c.negativeScale;
        Render(entries, c.dynamic);
        EXPECT_EQ(Shape(), c.shape);
        // The shape shows only the recorded calls; this checks the global batch state as well, so
        // that one case cannot leave a batch open for the next.
        EXPECT_FALSE(IsGeometryBatchOpen());
    }
}

TEST_F(MeshBatchTest, ALoneBatchableItemDrawsWithoutABatch)
{
    MeshRenderer& renderer = AddRenderer(QuadMesh());
    Render(Entries({&renderer}), true);
    EXPECT_EQ(Shape(), "D");
    // DrawShape ignores GetChunk, so it is counted separately: a lone item must not even ask for
    // dynamic buffer space.
    EXPECT_EQ(m_Device.CountOf("GetChunk"), 0u);
}

TEST_F(MeshBatchTest, TheBatchHoldsEveryItemTransformedWithItsIndicesShifted)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
        renderers.push_back(&AddRenderer(QuadMesh()));
    const std::vector<RenderBatchEntry> entries = Entries(renderers);
    Render(entries, true);
    ASSERT_EQ(Shape(), "[+++]");
    ASSERT_NE(m_Device.vbo, nullptr);
    // Each item's indices grow by the number of vertices merged before it, 4 per quad. The last
    // triangle of item 2 is stored as 0, 2, 3 and becomes 8, 10, 11.
    EXPECT_EQ(m_Device.vbo->releasedIndices,
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
    // Position then uv per vertex: 20 bytes.
    const std::vector<uint8_t>& bytes = m_Device.vbo->releasedBytes;
    // Three quads of 4 vertices at 20 bytes need 240 bytes. A fatal assertion is used because the
    // loop below would otherwise read past the end.
    ASSERT_GE(bytes.size(), 12u * 20u);
    for (int item = 0; item < 3; ++item)
        for (int corner = 0; corner < 4; ++corner)
        {
            // Floats 0 to 2 are the position and 3 to 4 the uv. They are copied out because a byte
            // buffer may not be read directly as floats.
            float vertex[5];
            std::memcpy(vertex, &bytes[size_t(item * 4 + corner) * 20], sizeof vertex);
            // Corners 2 and 3 lie on the quad's right edge, and item i was moved by 10i, so corner
            // 3 of item 2 is expected at x = 21. Such small whole numbers are exact in float,
            // which permits EXPECT_EQ.
            const float x = (corner >= 2 ? 1.0f : 0.0f) + 10.0f * float(item);
            const float y = corner == 1 || corner == 2 ? 1.0f : 0.0f;
            EXPECT_EQ(vertex[0], x) << item << " " << corner;
            EXPECT_EQ(vertex[1], y) << item << " " << corner;
            // The expected uv depends on the corner alone, not the item, since the object matrix
            // applies to positions only.
            EXPECT_EQ(vertex[3], float(corner * 2) * 0.25f) << "uv copied as stored";
            EXPECT_EQ(vertex[4], float(corner * 2 + 1) * 0.25f);
        }
    // The fixture's device is new for this test, so the totals can be compared directly: one
    // batch, three objects, and two triangles from each, making 6.
    EXPECT_EQ(m_Device.GetFrameStats().batches, 1);
    EXPECT_EQ(m_Device.GetFrameStats().batchedObjects, 3);
    EXPECT_EQ(m_Device.GetFrameStats().batchedPrimitives, 6);
}

TEST_F(MeshBatchTest, StripsAreStitchedIntoOneStrip)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 2; ++i)
        renderers.push_back(&AddRenderer(QuadMesh(1, 2, 0, kPrimitiveTriangleStrip)));
    Render(Entries(renderers), true);
    ASSERT_EQ(Shape(), "[++]");
    // Item 1's strip 0, 1, 3, 2 is shifted by 4 to 4, 5, 7, 6. The join repeats the last index of
    // the first strip and the first of the second (2, 4), so the triangles between them have no
    // area. Two added indices put the second strip at the even position 6, which preserves its
    // winding.
    EXPECT_EQ(m_Device.vbo->releasedIndices, (std::vector<uint16_t>{0, 1, 3, 2, 2, 4, 4, 5, 7, 6}));
}

TEST_F(MeshBatchTest, ARefusedChunkStillDrawsEveryItem)
{
    m_Device.vboHasSpace = false;
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
        renderers.push_back(&AddRenderer(QuadMesh()));
    Render(Entries(renderers), true);
    // The batch is opened, but with no chunk granted nothing is added and no close call is
    // recorded. The three items then draw one by one, and the batch state must still read as not
    // open.
    EXPECT_EQ(Shape(), "[DDD");
    EXPECT_FALSE(IsGeometryBatchOpen());
}

TEST_F(MeshBatchTest, StaticBatchRunsShareOneDrawUpToTheIndexLimit)
{
    // One combined mesh of 8 quads; its sub-meshes are widened to 12,288 indices each (the same
    // quad repeated), so four items reach the 49,152-index limit exactly.
    Mesh* combined = QuadMesh(8);
    for (uint32_t s = 0; s < 8; ++s)
    {
        std::vector<int32_t> indices;
        for (int repeat = 0; repeat < 2048; ++repeat)
            for (int32_t i : {0, 1, 2, 0, 2, 3})
                indices.push_back(int32_t(4 * s) + i);
        ASSERT_TRUE(combined->SetIndices(indices.data(), uint32_t(indices.size()), s, kPrimitiveTriangles, 0));
    }
    struct Case
    {
        int items;
        const char* shape;
    };
    // Four items fill the limit exactly and still share one draw, so the limit is inclusive. The
    // fifth starts a second draw, which has a single range and is therefore written without a
    // number: "D4D".
    for (const Case& c : {Case{1, "D"}, Case{4, "D4"}, Case{5, "D4D"}, Case{8, "D4D4"}})
    {
        SCOPED_TRACE(c.items);
        std::vector<MeshRenderer*> renderers;
        for (int i = 0; i < c.items; ++i)
        {
            MeshRenderer& renderer = AddRenderer(combined);
            renderer.SetSubsetIndex(0, uint32_t(i));
            // Pointing the renderer at a subset of the combined mesh is what gives it a static
            // batch key, here the mesh's instance id. All the items have the same key, which the
            // shared draw relies on.
            ASSERT_EQ(renderer.GetStaticBatchKey(), combined->GetInstanceID());
            renderers.push_back(&renderer);
        }
        std::vector<RenderBatchEntry> entries = Entries(renderers);
        // The entry carries its own sub-mesh number, which must agree with the subset set on the
        // renderer.
        for (int i = 0; i < c.items; ++i)
            entries[size_t(i)].subsetIndex = i;
        // Statistics accumulate over the cases on the same device, so only the difference is
        // meaningful.
        const int callsBefore = m_Device.GetFrameStats().drawCalls;
        // Dynamic merging is allowed here, yet no bracket appears in the expected shapes: static
        // sharing takes precedence for these items.
        Render(entries, true);
        EXPECT_EQ(Shape(), c.shape);
        ASSERT_FALSE(m_Device.draws.empty());
        // Sub-meshes lie one after another in a 16-bit index buffer, so range 1 starts at byte
        // 24,576 and range 3 at 73,728.
        for (size_t r = 0; r < m_Device.draws[0].ranges.size(); ++r)
            EXPECT_EQ(m_Device.draws[0].ranges[r].firstIndexByte, r * 12288u * 2u) << "range " << r;
        // A draw with several ranges counts as one draw call, so "D4D" adds 2.
        EXPECT_EQ(m_Device.GetFrameStats().drawCalls - callsBefore, int(m_Device.draws.size()));
    }
}

TEST_F(MeshBatchTest, TheFirstItemsPropertyBlockIsAppliedAndSingleDrawsApplyTheirOwn)
{
    MeshRenderer& a = AddRenderer(QuadMesh());
    MeshRenderer& b = AddRenderer(QuadMesh());
    ShaderPropertyBlock& block = a.GetOrCreateCustomProperties();
    block.AddFloat(7, 0.5f);
    Render(Entries({&a, &b}), true);
    EXPECT_EQ(Shape(), "[++]");
    // Only a has a property block, yet b still merges with it, so the block is applied a single
    // time for the merged draw.
    EXPECT_EQ(m_Device.CountOf("ApplyShaderParameterBlock"), 1u);

    Render(Entries({&a, &b}), false);
    EXPECT_EQ(Shape(), "DD");
    EXPECT_EQ(m_Device.CountOf("ApplyShaderParameterBlock"), 2u) << "once for the run, once for a's own draw";

    // Clearing `calls` alone is enough here because only CountOf is read afterwards, not Shape.
    m_Device.calls.clear();
    a.Render(0, Pass());
    b.Render(0, Pass());
    // Drawn directly, outside any run, a applies its block once and b has none to apply.
    EXPECT_EQ(m_Device.CountOf("ApplyShaderParameterBlock"), 1u);
}

TEST_F(MeshBatchTest, TheInstalledSubmissionReadsTheDynamicMarkOfTheRun)
{
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
        renderers.push_back(&AddRenderer(QuadMesh()));
    const std::vector<RenderBatchEntry> entries = Entries(renderers);
    InstallMeshBatchSubmission();
    for (const bool dynamic : {true, false})
    {
        ChannelBindingMask pass = Pass();
        // Through this entry point the permission to merge travels as an extra bit in the channel
        // mask, next to the real vertex channels, instead of as a separate argument.
        pass.channelMask |= dynamic ? kRenderBatchDynamicAllowed : 0u;
        m_Device.calls.clear();
        m_Device.draws.clear();
        // The call is made on the first renderer, but the array covers the whole run, that
        // renderer included.
        renderers[0]->RenderBatched(entries.data(), int(entries.size()), pass);
        EXPECT_EQ(Shape(), dynamic ? "[+++]" : "DDD");
    }
    // The submitter is set globally, not on the fixture, so it would outlast this test if it were
    // not cleared.
    SetMeshRendererBatchSubmitter(nullptr);
}

// ---- through the forward loop ----

namespace
{
// Programs whose vertex stage reads positions and the first uv set, as a UI shader's does.
GpuProgram* BuildPositionUvProgram(const char*, GpuProgramCreationRecord& record)
{
    struct Program : GpuProgram
    {
        // The recording device executes no shader, so applying the program has nothing to do.
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };
    // The channels recorded here are the vertex inputs the program asks for. They match what
    // AddVisibleQuad's meshes supply: positions and a first uv set.
    ChannelBindingMask* channels = record.MakeChannelMask();
    channels->Add(kVertexChannelVertex, 0);
    channels->Add(kVertexChannelTexCoord0, 3);
    return new Program();
}

// Passes hand their programs over as to a device with a worker, as the material tests' device does.
class ThreadableMeshDevice : public MeshRecordingDevice
{
public:
    ThreadableMeshDevice() { SetThreadable(true); }
};

class ForwardBatchingTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        EnsureTextureWorld();
        // Takes the place of the base fixture's m_Device, so that draws are recorded. TearDown
        // puts m_Device back before the base fixture cleans up.
        SetCurrentGfxDevice(&m_MeshDevice);
        SetGlslProgramBuilder(&BuildPositionUvProgram);
        Renderer::SetRegistry(&m_Registry);
        m_CameraObject = &CreateGameObjectWithComponents("camera", "Transform", "Camera", nullptr);
        m_Loop = RenderLoop::Create(*static_cast<Camera*>(m_CameraObject->FindComponentExact(kClassID_Camera)));
        m_Loop->worldToCamera.MakeIdentity();
        m_Cull = NewTestCullOutput();
        InstallMeshBatchSubmission();
    }
    void TearDown() override
    {
        // Teardown runs from users to what they use: the loop goes before the camera it was
        // created from, and the renderers before their meshes.
        SetMeshRendererBatchSubmitter(nullptr);
        RenderLoop::Destroy(m_Loop);
        DeleteTestCullOutput(m_Cull);
        for (GameObject* go : m_Objects)
            DestroyObjectImmediateChecked(go, 0);
        DestroyObjectImmediateChecked(m_CameraObject, 0);
        for (Mesh* mesh : m_Meshes)
            DestroyObjectNow(mesh);
        // Pending renderer work is flushed while the registry is still installed; the next line
        // takes it away.
        Renderer::ProcessPendingRenderers(true);
        Renderer::SetRegistry(nullptr);
        MeshVertexFormatManager::Destroy();
        SetCurrentGfxDevice(&m_Device);
        MaterialTest::TearDown();
    }

    // A visible renderer of a unit quad with uv at depth z, drawn with `material`.
    void AddVisibleQuad(Material* material, float z)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        m_Meshes.push_back(mesh);
        const Vector3f positions[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        EXPECT_TRUE(mesh->SetUv(0, uv, 2, 4));
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0));
        GameObject& go = CreateGameObjectWithComponents("quad", "Transform", "MeshRenderer", nullptr);
        m_Objects.push_back(&go);
        auto* renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassID_MeshRenderer));
        renderer->SetMeshReference(mesh->GetInstanceID());
        renderer->SetMaterial(material->GetInstanceID(), 0);
        // The depth is handed to the cull output only; the object's transform is not moved. That
        // makes `z` a sorting input rather than a position.
        AddTestVisibleRenderer(*m_Cull, renderer, z);
    }

    ThreadableMeshDevice m_MeshDevice;
    RendererRegistry m_Registry;
    GameObject* m_CameraObject = nullptr;
    RenderLoop* m_Loop = nullptr;
    CullOutput* m_Cull = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};
} // namespace

TEST_F(ForwardBatchingTest, MeshRenderersSharingAMaterialDrawAsOneBatch)
{
    // Both shaders use the same queue, so the queue cannot separate the two materials; depth puts
    // the second one last.
    Material* shared = MakeMaterial(MakeShader(MaterialTestShaderText("Batched", "", "Tags { \"Queue\" = \"Geometry\" }")));
    Material* other = MakeMaterial(MakeShader(MaterialTestShaderText("Other", "", "Tags { \"Queue\" = \"Geometry\" }")));
    // Depths run from 2 to 6, so the five quads are neighbours in the sorted order and can form
    // one run.
    for (int i = 0; i < 5; ++i)
        AddVisibleQuad(shared, 2.0f + float(i));
    AddVisibleQuad(other, 200.0f); // far behind, so it sorts after the five
    DoRenderLoop(*m_Loop, 1, *m_Cull, nullptr, false);
    // Five renderers of one material become one geometry batch; the other material draws alone.
    EXPECT_EQ(DrawShape(m_MeshDevice), "[+++++]D");
    // The lone draw of the other material counts neither as a batch nor as a batched object.
    EXPECT_EQ(m_MeshDevice.GetFrameStats().batches, 1);
    EXPECT_EQ(m_MeshDevice.GetFrameStats().batchedObjects, 5);
    EXPECT_FALSE(IsGeometryBatchOpen());
}
