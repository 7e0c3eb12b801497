// The mesh filter and mesh renderer on a game object: the filter keeps the renderer on its mesh,
// the renderer follows the mesh's life (users list, deletion), reports its bounds and keys, and
// draws one sub-mesh per call through a recording device.

#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Tests/Runtime/Rendering/MeshRecordingDevice.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class MeshRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        EnsureSerializationRuntime();
        ResetGraphicsCaps();
        SetCurrentGfxDevice(&m_Device);
        Renderer::SetRegistry(&m_Registry);
        Renderer::ProcessPendingRenderers(true);
        m_Go = &CreateGameObjectWithComponents("Quad", "Transform", nullptr);
    }
    void TearDown() override
    {
        DestroyObjectImmediateChecked(m_Go, 0);
        ReleaseMeshTestWorld(m_Meshes);
    }

    MeshFilter& AddFilter() { return *static_cast<MeshFilter*>(AddComponent(*m_Go, kClassID_MeshFilter, nullptr, nullptr)); }
    MeshRenderer& AddRenderer()
    {
        return *static_cast<MeshRenderer*>(AddComponent(*m_Go, kClassID_MeshRenderer, nullptr, nullptr));
    }

    // A mesh of `subMeshes` quads side by side along x, quad i from x = 2i to 2i + 1, one quad per
    // sub-mesh.
    Mesh* QuadMesh(const char* name, int subMeshes = 1)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        mesh->SetObjectName(name);
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        for (int i = 0; i < subMeshes; ++i)
            for (const Vector3f corner : {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)})
                positions.push_back(corner + Vector3f(2.0f * float(i), 0, 0));
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
        mesh->SetSubMeshCount(uint32_t(subMeshes), false);
        for (int i = 0; i < subMeshes; ++i)
        {
            const int32_t b = 4 * i;
            const int32_t triangles[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            EXPECT_TRUE(mesh->SetIndices(triangles, 6, uint32_t(i), kPrimitiveTriangles, 0));
        }
        mesh->RecalculateBounds();
        return mesh;
    }

    static ChannelBindingMask Positions()
    {
        ChannelBindingMask binding = {};
        binding.channelMask = kChannelMaskVertex;
        return binding;
    }

    // Clears both dirty flags, as a cull does.
    static void Settle(MeshRenderer& renderer) { renderer.GetWorldAABB(); }

    MeshRecordingDevice m_Device;
    RendererRegistry m_Registry;
    GameObject* m_Go = nullptr;
    std::vector<InstanceID> m_Meshes;
};

void ExpectBox(const AABB& box, Vector3f center, Vector3f extent)
{
    EXPECT_EQ(box.m_Center, center);
    EXPECT_EQ(box.m_Extent, extent);
}
} // namespace

TEST_F(MeshRendererTest, TheRendererGetsTheFiltersMeshWhicheverComesFirst)
{
    for (const bool filterFirst : {true, false})
    {
        SCOPED_TRACE(filterFirst ? "filter first" : "renderer first");
        Mesh* mesh = QuadMesh("Quad Mesh");
        MeshFilter* filter = nullptr;
        MeshRenderer* renderer = nullptr;
        if (filterFirst)
        {
            filter = &AddFilter();
            filter->SetMesh(mesh);
            renderer = &AddRenderer(); // "OnDidAddComponent" hands it over at once
        }
        else
        {
            renderer = &AddRenderer();
            filter = &AddFilter();
            filter->SetMesh(mesh);
        }
        EXPECT_EQ(renderer->GetMeshReference(), mesh->GetInstanceID());
        EXPECT_EQ(renderer->GetResolvedMesh(), mesh);

        // Null clears the renderer's reference too.
        filter->SetMesh(nullptr);
        EXPECT_EQ(filter->GetSharedMeshID(), 0);
        EXPECT_EQ(renderer->GetMeshReference(), 0);
        EXPECT_EQ(renderer->GetResolvedMesh(), nullptr);
        DestroyObjectImmediateChecked(renderer, 0);
        DestroyObjectImmediateChecked(filter, 0);
    }

    // A filter on no game object keeps its mesh and pushes it nowhere.
    MeshFilter* loose = NewEngineObject<MeshFilter>(4, kMemBaseObject);
    Mesh* mesh = QuadMesh("Loose");
    loose->SetMesh(mesh);
    loose->AssignMeshToRenderer();
    EXPECT_EQ(loose->GetSharedMesh(), mesh);
    DestroyObjectNow(loose);
}

TEST_F(MeshRendererTest, TheMeshPropertyMakesOnePrivateCopyOwnedByTheFilter)
{
    Mesh* shared = QuadMesh("Quad Mesh");
    MeshFilter& filter = AddFilter();
    MeshRenderer& renderer = AddRenderer();
    filter.SetMesh(shared);

    Mesh* first = filter.GetInstantiatedMesh();
    ASSERT_NE(first, nullptr);
    m_Meshes.push_back(first->GetInstanceID());
    EXPECT_NE(first, shared);
    EXPECT_STREQ(first->GetObjectName(), "Quad Mesh Instance");
    EXPECT_EQ(first->GetVertexCount(), 4u);
    EXPECT_EQ(filter.GetSharedMesh(), first);
    EXPECT_EQ(renderer.GetResolvedMesh(), first);
    EXPECT_EQ(filter.GetInstantiatedMesh(), first); // the second read returns the same copy

    // Editing the copy leaves the shared mesh alone.
    const Vector3f one[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    first->Clear(false);
    ASSERT_TRUE(first->SetVertices(one, 3));
    EXPECT_EQ(shared->GetVertexCount(), 4u);

    // Without a mesh the filter gets an empty one named after its game object.
    filter.SetMesh(nullptr);
    Mesh* empty = filter.GetInstantiatedMesh();
    ASSERT_NE(empty, nullptr);
    m_Meshes.push_back(empty->GetInstanceID());
    EXPECT_STREQ(empty->GetObjectName(), "Quad");
    EXPECT_EQ(empty->GetVertexCount(), 0u);
    EXPECT_EQ(renderer.GetMeshReference(), empty->GetInstanceID());
}

TEST_F(MeshRendererTest, ARendererHearsOnlyTheMeshItUses)
{
    Mesh* a = QuadMesh("A");
    Mesh* b = QuadMesh("B");
    MeshFilter& filter = AddFilter();
    MeshRenderer& renderer = AddRenderer();
    filter.SetMesh(a);
    Settle(renderer);

    // The same mesh again: nothing to do, nothing dirty.
    renderer.SetMeshReference(a->GetInstanceID());
    EXPECT_FALSE(renderer.IsBoundsDirty());
    EXPECT_FALSE(renderer.IsTransformDirty());

    // A change of the mesh marks the renderer.
    a->RecalculateBoundsAndNotify();
    EXPECT_TRUE(renderer.IsBoundsDirty());
    Settle(renderer);

    // Part of a static batch: the key is the mesh; switching drops the sub-mesh list.
    renderer.SetSubsetIndex(0, 0);
    EXPECT_EQ(renderer.GetStaticBatchKey(), a->GetInstanceID());
    filter.SetMesh(b);
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(renderer.GetStaticBatchKey(), 0); // outside a batch even with a mesh
    Settle(renderer);
    a->RecalculateBoundsAndNotify();
    EXPECT_FALSE(renderer.IsBoundsDirty()) << "the old mesh still lists the renderer";
    const Vector3f moved[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {3, 0, 0}};
    ASSERT_TRUE(b->SetVertices(moved, 4));
    EXPECT_TRUE(renderer.IsBoundsDirty());
}

TEST_F(MeshRendererTest, AfterTheMeshIsDeletedNothingDrawsAndBothKeysAreZero)
{
    Mesh* mesh = QuadMesh("Doomed");
    MeshFilter& filter = AddFilter();
    MeshRenderer& renderer = AddRenderer();
    filter.SetMesh(mesh);
    renderer.SetSubsetIndex(0, 0);
    ASSERT_NE(mesh->GetInternalMeshID(), 0u);
    EXPECT_EQ(renderer.GetShadowCasterSortKey(), mesh->GetInternalMeshID());
    EXPECT_EQ(renderer.GetStaticBatchKey(), mesh->GetInstanceID());
    renderer.Render(0, Positions());
    EXPECT_EQ(m_Device.draws.size(), 1u);
    Settle(renderer);
    ExpectBox(renderer.GetTransformInfo().localAABB, Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));

    const InstanceID deletedID = mesh->GetInstanceID();
    DestroyObjectNow(mesh);
    renderer.Render(0, Positions());
    EXPECT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(renderer.GetStaticBatchKey(), 0);
    EXPECT_EQ(renderer.GetShadowCasterSortKey(), 0u);
    EXPECT_EQ(renderer.GetMeshReference(), deletedID); // the reference is kept
    renderer.MarkBoundsDirty();
    Settle(renderer);
    ExpectBox(renderer.GetTransformInfo().localAABB, Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    // A new mesh from the filter relinks and draws again.
    filter.SetMesh(QuadMesh("Next"));
    renderer.Render(0, Positions());
    EXPECT_EQ(m_Device.draws.size(), 2u);
}

// Late in shutdown the message registry is gone before the last meshes and renderers: a renderer
// outliving its mesh must still let go of it without touching the freed mesh. Run in a child
// process, which alone loses the registry.
TEST_F(MeshRendererTest, ARendererOutlivingItsMeshWithoutMessagesLetsGoSafely)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the forked child of a death test hangs under the thread checker once job threads run";
#endif
    Mesh* mesh = QuadMesh("Shutdown");
    MeshFilter& filter = AddFilter();
    MeshRenderer& renderer = AddRenderer();
    filter.SetMesh(mesh);
    ASSERT_EQ(renderer.GetResolvedMesh(), mesh);
    EXPECT_EXIT(
        {
            DestroyMessageRegistry();
            DestroyObjectNow(mesh);
            const bool forgotten = renderer.GetResolvedMesh() == nullptr;
            DestroyObjectImmediateChecked(m_Go, 0);
            // No exit handlers: a graphics driver an earlier test loaded would join threads that
            // the forked child does not have.
            std::_Exit(forgotten ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MeshRendererTest, LocalBoundsFollowTheStaticBatchSubMeshes)
{
    struct Case
    {
        const char* name;
        int materials;
        std::vector<uint32_t> subsets; // empty: not in a static batch
        Vector3f center, extent;
    };
    // Quads span x 0..1, 2..3 and 4..5, y 0..1.
    const Case cases[] = {
        {"no batch: the whole mesh", 1, {}, {2.5f, 0.5f, 0}, {2.5f, 0.5f, 0}},
        {"one material: its sub-mesh", 1, {1}, {2.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
        {"two materials: the union", 2, {0, 1}, {1.5f, 0.5f, 0}, {1.5f, 0.5f, 0}},
        {"a sub-mesh the mesh lacks adds nothing", 2, {2, 9}, {4.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
        {"only sub-meshes the mesh lacks", 1, {7}, {0, 0, 0}, {0, 0, 0}},
    };
    Mesh* mesh = QuadMesh("Three", 3);
    MeshFilter& filter = AddFilter();
    MeshRenderer& renderer = AddRenderer();
    filter.SetMesh(mesh);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderer.ClearSubsetIndices();
        renderer.SetMaterialCount(c.materials);
        for (size_t i = 0; i < c.subsets.size(); ++i)
            renderer.SetSubsetIndex(int(i), c.subsets[i]);
        Settle(renderer);
        ExpectBox(renderer.GetTransformInfo().localAABB, c.center, c.extent);
    }

    // No mesh at all: a zero box at the origin.
    filter.SetMesh(nullptr);
    Settle(renderer);
    ExpectBox(renderer.GetTransformInfo().localAABB, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

TEST_F(MeshRendererTest, RenderDrawsOneSubMeshWithTheExtraStreams)
{
    Mesh* mesh = QuadMesh("Two", 2);
    Mesh* extra = QuadMesh("Colours");
    const PackedColor32 red[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    // Only the first four vertices get colours in the extra mesh: its colour channel is its own.
    ASSERT_TRUE(extra->SetColors(red, 4));
    MeshFilter& filter = AddFilter();
    MeshRenderer& renderer = AddRenderer();
    filter.SetMesh(mesh);

    struct Case
    {
        int subset;
        uint32_t firstIndexByte;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 12}, Case{7, 12}}) // past the last: the last
    {
        m_Device.draws.clear();
        renderer.Render(c.subset, Positions());
        ASSERT_EQ(m_Device.draws.size(), 1u);
        ASSERT_EQ(m_Device.draws[0].ranges.size(), 1u);
        EXPECT_EQ(m_Device.draws[0].ranges[0].firstIndexByte, c.firstIndexByte) << c.subset;
        EXPECT_EQ(m_Device.draws[0].ranges[0].indexCount, 6u);
        EXPECT_EQ(m_Device.draws[0].streams.size(), 1u);
    }

    // The extra mesh's streams are drawn along, its colours in the declaration.
    renderer.SetAdditionalVertexStreams(extra->GetInstanceID());
    ChannelBindingMask coloured = Positions();
    coloured.channelMask |= kChannelMaskColor;
    m_Device.draws.clear();
    renderer.Render(0, coloured);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].streams.size(), 2u);
    ASSERT_FALSE(m_Device.declarations.empty());
    EXPECT_EQ(m_Device.declarations.back().channels[kVertexChannelColor].stream, 1);
}

namespace
{
struct SubmittedRun
{
    const RenderBatchEntry* entries = nullptr;
    int count = 0;
    uint32_t channelMask = 0;
};
SubmittedRun s_Submitted;
void RecordRun(const RenderBatchEntry* entries, int count, const ChannelBindingMask& channels)
{
    s_Submitted = {entries, count, channels.channelMask};
}
} // namespace

TEST_F(MeshRendererTest, ABatchedRunGoesWholeToTheInstalledSubmission)
{
    MeshRenderer& renderer = AddRenderer();
    EXPECT_TRUE(renderer.CanRenderBatched());
    SetMeshRendererBatchSubmitter(&RecordRun);
    alignas(16) unsigned char run[256] = {};
    const RenderBatchEntry* entries = reinterpret_cast<const RenderBatchEntry*>(run);
    ChannelBindingMask binding = Positions();
    binding.channelMask |= kChannelMaskTexCoord0;
    renderer.RenderBatched(entries, 3, binding);
    SetMeshRendererBatchSubmitter(nullptr);
    EXPECT_EQ(s_Submitted.entries, entries);
    EXPECT_EQ(s_Submitted.count, 3);
    EXPECT_EQ(s_Submitted.channelMask, kChannelMaskVertex | kChannelMaskTexCoord0);
}

namespace
{
// The filter as older files store it, under its earlier field name.
struct OldFilter
{
    PPtr<Object> gameObject;
    PPtr<Object> lodMesh;
    static const char* GetTypeString() { return "MeshFilter"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(lodMesh, "m_LodMesh", 0x800);
    }
};
} // namespace

TEST_F(MeshRendererTest, StoredFormsRoundTripAndReadTheOlderFilterField)
{
    MeshRenderer& renderer = AddRenderer();
    Mesh* extra = QuadMesh("Extra");
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(1234, 1);
    renderer.SetSubsetIndex(1, 5);
    renderer.SetSortingLayerID(77);
    renderer.SetSortingOrder(-3);
    renderer.SetAdditionalVertexStreams(extra->GetInstanceID());
    renderer.m_UseLightProbes = 0; // a fresh renderer holds 1
    renderer.m_LightmapIndex = 2;

    dynamic_array<uint8_t> bytes = WriteDirect(renderer);
    // Component part (12), flags, lightmap fields, two materials, two subset indices, batch root,
    // probes, sorting fields, then the extra-streams reference.
    EXPECT_EQ(bytes.size(), 12u + 4 + 4 + 4 + 32 + (4 + 24) + (4 + 8) + 12 + 4 + 4 + 12 + 4 + 4 + 12);
    MeshRenderer* copy = NewEngineObject<MeshRenderer>(4, kMemBaseObject);
    ReadStreamed<DirectReadSerializer>(bytes, *copy);
    EXPECT_EQ(copy->GetMaterialCount(), 2);
    EXPECT_EQ(copy->GetMaterial(1), 1234);
    ASSERT_EQ(copy->GetSubsetIndices().size(), 2u);
    EXPECT_EQ(copy->GetSubsetIndices()[1], 5u);
    EXPECT_EQ(copy->GetSortingLayerID(), 77);
    EXPECT_EQ(copy->GetSortingOrder(), -3);
    EXPECT_EQ(copy->ResolveExtraStreamsMesh(), extra);
    EXPECT_EQ(copy->m_UseLightProbes, 0);
    EXPECT_EQ(copy->m_LightmapIndex, 2);
    DestroyObjectNow(copy);

    OldFilter old;
    old.lodMesh.SetInstanceID(extra->GetInstanceID());
    MeshFilter* filter = NewEngineObject<MeshFilter>(4, kMemBaseObject);
    Convert(old, *filter);
    EXPECT_EQ(filter->GetSharedMeshID(), extra->GetInstanceID());
    DestroyObjectNow(filter);
}
