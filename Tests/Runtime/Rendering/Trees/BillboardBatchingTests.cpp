// Billboard batching: the module's names, batches of one material (at most four entries and 32
// images), the too-many-images report, purging, the instance writer, the manager's holder across
// repeated start-up hooks, and the camera orientation written before each camera renders.
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Rendering/Trees/BillboardBatching.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
class TreeBillboards : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        InternTreeBillboardPropertyIds();
        m_Material = MakeMaterial(MakeShader(MaterialTestShaderText("Test/Billboard", "")));
    }
    // A geometry of `images` images (each its own rectangle) over two triangles.
    BillboardGeometry Geometry(int images)
    {
        // Every call refills the fixture's two vectors, and the returned geometry only points into
        // them. An earlier geometry therefore sees the new contents, or dangling pointers if the
        // storage moved, so pass a geometry on before asking for one with another image count.
        m_Rects.assign(size_t(images) * 4, 0.0f);
        for (int i = 0; i < images; ++i)
            m_Rects[size_t(i) * 4] = float(i);
        m_Flags.assign(size_t(images), 1);
        BillboardGeometry g = {};
        g.size1 = 1.0f;
        g.size2 = 2.0f;
        g.size3 = 3.0f;
        g.imageRects = m_Rects.data();
        g.imageFlags = m_Flags.data();
        g.imageCount = uint64_t(images);
        g.vertices = m_Vertices;
        g.vertexCount = 4;
        g.indices = m_Indices;
        g.indexCount = 6;
        g.material = PPtr<Material>(m_Material);
        return g;
    }

    Material* m_Material = nullptr;
    std::vector<float> m_Rects;
    std::vector<uint8_t> m_Flags;
    // Four x, y pairs, the corners of a unit square; the indices below cut it into triangles 0, 1,
    // 2 and 2, 3, 0 along one diagonal.
    float m_Vertices[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    uint16_t m_Indices[6] = {0, 1, 2, 2, 3, 0};
};

TEST_F(TreeBillboards, TheModulesNamesAreTheEnginesNames)
{
    // A reference to the module's own table, so the checks after the second interning see the
    // updated ids.
    const TreeBillboardPropertyIds& ids = g_TreeBillboardPropertyIds;
    EXPECT_EQ(ids.mainTex.index, FastPropertyName::IndexOf("_MainTex"));
    EXPECT_EQ(ids.cameraXZAngle.index, FastPropertyName::IndexOf("_CameraXZAngle"));
    EXPECT_EQ(ids.treeSize[3].index, FastPropertyName::IndexOf("_TreeSize3"));
    EXPECT_EQ(ids.imageTexCoords[31].index, FastPropertyName::IndexOf("_ImageTexCoords31"));
    // Before the name table exists the ids wait at -1 for it.
    FastPropertyName::StaticCleanup();
    // Interning without a name table leaves each id at -1 but remembered; StaticInitialize then
    // fills them in without another interning call.
    InternTreeBillboardPropertyIds();
    EXPECT_EQ(ids.imageTexCoords[10].index, -1);
    FastPropertyName::StaticInitialize();
    // Checked apart from the equality that follows, which would also hold if the lookup itself
    // gave -1.
    EXPECT_NE(ids.imageTexCoords[10].index, -1);
    EXPECT_EQ(ids.imageTexCoords[10].index, FastPropertyName::IndexOf("_ImageTexCoords10"));
    EXPECT_EQ(ids.mainTex.index, FastPropertyName::IndexOf("_MainTex"));
}

// 32 images fit and 33 are refused with a message. An entry with no images is refused too, but
// silently.
TEST_F(TreeBillboards, ThirtyTwoImagesAreTheMost)
{
    BillboardBatchManager manager;
    struct Case
    {
        int images;
        bool batched;
    };
    for (const Case& c : {Case{32, true}, Case{33, false}, Case{0, false}})
    {
        // Adding the image count gives each case a source id of its own: 132, 133 and 100.
        const int entry = manager.AddEntry(100 + c.images, Geometry(c.images));
        // Opened after AddEntry, so a message found here was written by AssignBatch.
        LogCapture log;
        EXPECT_EQ(manager.AssignBatch(entry), c.batched) << c.images;
        const bool reported = log.All().find("Tree has too many billboard images (max 32).") != std::string::npos;
        EXPECT_EQ(reported, c.images == 33) << c.images << ": " << log.All();
        EXPECT_EQ(manager.Entry(entry).batch >= 0, c.batched) << c.images;
    }
}

// A new entry joins the first batch of its material with room for both its entry and its images,
// otherwise it opens another. Batch indices stay put when a batch empties, so entries holding
// other indices are not disturbed.
TEST_F(TreeBillboards, AFifthEntryOfOneMaterialStartsANewBatchAndFreedBatchesAreReused)
{
    BillboardBatchManager manager;
    std::vector<int> entries;
    for (int i = 0; i < 5; ++i)
    {
        entries.push_back(manager.AddEntry(200 + i, Geometry(1)));
        ASSERT_TRUE(manager.AssignBatch(entries.back()));
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(manager.Entry(entries[size_t(i)]).batch, 0) << i;
    EXPECT_EQ(manager.Entry(entries[4]).batch, 1) << "four entries fill a batch, whatever their images";
    // The CRC is non-zero while the entry has a slot and goes back to 0 with the release below.
    EXPECT_NE(manager.Entry(entries[0]).geometryCRC, 0u);

    // Images count too: 20 + 20 do not share.
    const int big = manager.AddEntry(300, Geometry(20));
    ASSERT_TRUE(manager.AssignBatch(big));
    // Batch 0 is full at four entries. Batch 1 holds one entry with one image, and 1 + 20 = 21 is
    // within 32.
    EXPECT_EQ(manager.Entry(big).batch, 1);
    const int bigger = manager.AddEntry(301, Geometry(20));
    ASSERT_TRUE(manager.AssignBatch(bigger));
    // 21 + 20 = 41 images would pass 32, so batch 1 is no use although it has only two entries.
    EXPECT_EQ(manager.Entry(bigger).batch, 2);

    // The last member gone, the batch returns to its creation state and its index is handed out next.
    manager.ReleaseBatchSlot(bigger);
    EXPECT_EQ(manager.Entry(bigger).batch, -1);
    EXPECT_EQ(manager.Entry(bigger).geometryCRC, 0u);
    EXPECT_EQ(manager.Batch(2).materialHash, 0u);
    // -1 marks an empty member slot.
    EXPECT_EQ(manager.Batch(2).members[0], -1);
    const int again = manager.AddEntry(302, Geometry(20));
    ASSERT_TRUE(manager.AssignBatch(again));
    EXPECT_EQ(manager.Entry(again).batch, 2);
    // Still three: the emptied batch stayed in the list and was filled again.
    EXPECT_EQ(manager.BatchCount(), 3u);
}

TEST_F(TreeBillboards, EntriesWithoutUsersArePurgedAndSourcesThatAreGoneLoseTheirSlot)
{
    BillboardBatchManager manager;
    const int kept = manager.AddEntry(400, Geometry(2));
    const int dropped = manager.AddEntry(401, Geometry(2));
    manager.UpdateBatches(); // no live source answers: both are batched, then lose the slot
    EXPECT_EQ(manager.Entry(kept).batch, -1);
    // UpdateBatches took both slots away, so they are assigned again to let the purge have
    // something to release.
    manager.AssignBatch(kept);
    manager.AssignBatch(dropped);
    manager.Entry(dropped).users = 0;
    manager.PurgeReleasedEntries();
    // A source of 0 marks the entry as free. It is cleared in place, which leaves the other
    // entry's index valid.
    EXPECT_EQ(manager.Entry(dropped).source, 0);
    EXPECT_EQ(manager.Entry(dropped).batch, -1);
    EXPECT_EQ(manager.Entry(dropped).geometry.imageRects, nullptr) << "its copies freed";
    EXPECT_EQ(manager.Entry(kept).source, 400);
    EXPECT_EQ(manager.Entry(kept).batch, 0);
    EXPECT_EQ(manager.AddEntry(402, Geometry(1)), dropped) << "the purged entry's index is handed out next";
}

// The CRC tells whether sizes or images changed; the mesh can differ without changing it.
TEST_F(TreeBillboards, TheGeometryCRCCoversSizesAndImagesOnly)
{
    BillboardGeometry a = Geometry(3);
    const uint32_t crc = a.ComputeCRC();
    float otherVertices[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    a.vertices = otherVertices;
    EXPECT_EQ(a.ComputeCRC(), crc) << "vertices do not enter it";
    a.size2 = 9.0f;
    EXPECT_NE(a.ComputeCRC(), crc);
    // Refills the shared vectors with the same values and starts from size2 = 2 again, so before
    // the next line this geometry matches the first CRC.
    BillboardGeometry b = Geometry(3);
    // Written through the fixture's vector, which b.imageFlags points to.
    m_Flags[1] = 0;
    EXPECT_NE(b.ComputeCRC(), crc) << "flags enter it";
}

// Each instance is expanded into a full copy of its geometry: six 16-bit indices and four vertices
// of ten floats. The third argument is the first base vertex, and it grows by the vertices
// written.
TEST_F(TreeBillboards, InstanceGeometryOffsetsIndicesByTheRunningBaseVertex)
{
    const BillboardGeometry geometries[2] = {Geometry(1), Geometry(1)};
    BillboardInstance instances[2] = {};
    instances[0].position[0] = 7.0f;
    // The top byte picks the geometry, and the whole word is also copied to the vertices, low bits
    // included.
    instances[0].packed = 1u << 24 | 5u; // geometry 1, the rest passed on
    instances[1].packed = 0u;
    // The bit pattern of 1.0f, since the extra words are integers here and are read back as
    // floats.
    instances[1].extra[3] = 0x3F800000u;
    // Room for exactly two instances: 2 * 6 indices packed two to a word make 6 words, and 2 * 4
    // vertices of 10 floats make 80.
    uint32_t indices[6] = {};
    float vertices[80] = {};
    // The last argument counts instance words, eight to an instance: 7 covers none, so nothing is
    // written, and 16 covers two.
    EXPECT_EQ(WriteBillboardInstanceGeometry(vertices, indices, 10, geometries, instances, 7), 0) << "under 8 words";
    EXPECT_EQ(indices[0], 0u);
    ASSERT_EQ(WriteBillboardInstanceGeometry(vertices, indices, 10, geometries, instances, 16), 2);
    // Indices 0,1 / 2,2 / 3,0 as little-endian pairs, plus 10 then 14 in both halves.
    EXPECT_EQ(indices[0], (1u + 10) << 16 | (0u + 10));
    // The last pair, 3 and 0, becomes 13 in the low half and 10 in the high half. The second
    // instance starts at 10 + 4 = 14.
    EXPECT_EQ(indices[2], (0u + 10) << 16 | (3u + 10));
    EXPECT_EQ(indices[3], (1u + 14) << 16 | (0u + 14));
    EXPECT_EQ(vertices[0], 7.0f);
    uint32_t packed;
    // Copied as bytes, because the float slot carries an integer's bits and comparing it as a
    // float would not compare those bits reliably.
    std::memcpy(&packed, &vertices[3], 4);
    EXPECT_EQ(packed, 1u << 24 | 5u);
    EXPECT_EQ(vertices[10 * 2 + 4], 1.0f) << "the third vertex's geometry x";
    // Vertex 4 is the first of the second instance, so this is float 49 of the array.
    EXPECT_EQ(vertices[10 * 4 + 9], 1.0f) << "the second instance's last extra word";
}

// Two hook tables share one holder. The first start-up creates the manager and the second finds it
// there; likewise the first shutdown destroys it and the second must do nothing, above all not
// take another callback off the camera list.
TEST_F(TreeBillboards, TheHolderMakesOneManagerHoweverOftenTheHooksRun)
{
    StaticObject<BillboardBatchManager>& holder = TreeBillboardBatchHolder();
    StartupShutdownHookTable first, second;
    first.AddStaticObject(&holder, "", "", kCreateAtStartup, 1);
    second.AddStaticObject(&holder, "", "", kCreateAtStartup, 1);
    first.RunStartup();
    BillboardBatchManager* made = holder.Get();
    ASSERT_NE(made, nullptr);
    second.RunStartup();
    EXPECT_EQ(holder.Get(), made);
    EXPECT_EQ(BillboardBatchManager::Instance(), made);
    // Read while the manager exists, so its own callback is included.
    const uint32_t callbacks = EngineEventHooks::Instance().cameraPreRender.Count();
    first.RunShutdown();
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(EngineEventHooks::Instance().cameraPreRender.Count(), callbacks - 1) << "its camera step goes with it";
    second.RunShutdown(); // finds nothing
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(EngineEventHooks::Instance().cameraPreRender.Count(), callbacks - 1);
}

// Runs the manager through the start-up hooks, as its camera step is registered only while it
// exists. The holder outlives each test, so TearDown has to empty it or the next test would start
// with this one's manager.
class TreeBillboardCameras : public CameraWorldTest
{
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        // The material tests of this program end with the name table gone; the camera world is
        // started once and does not bring it back.
        FastPropertyName::StaticInitialize();
        InternTreeBillboardPropertyIds();
        m_Hooks.AddStaticObject(&TreeBillboardBatchHolder(), "", "", kCreateAtStartup, 1);
        m_Hooks.RunStartup();
    }
    void TearDown() override
    {
        // The manager goes first, while the camera world it is hooked into is still up.
        m_Hooks.RunShutdown();
        CameraWorldTest::TearDown();
    }
    StartupShutdownHookTable m_Hooks;
};

// The normal points back along the view direction flattened onto the ground, and the tangent lies
// at right angles to it. The angles fit the normal's direction measured from +x towards +z within
// 0 to 2 pi: (0, 0, -1) gives 3 pi / 2 = 4.712389 and (-1, 0, 0) gives pi.
TEST_F(TreeBillboardCameras, EachCameraGetsItsBillboardOrientationBeforeItRenders)
{
    struct Case
    {
        const char* what;
        Quaternionf rotation;
        float tangent[3], normal[3], angle;
    };
    // Sine and cosine of 45 degrees, half the angle of a quarter turn, as a quaternion needs.
    // Turned that way about x the camera looks along -y, which has no ground part, so the
    // orientation has to come from its right axis.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"identity, looking along +z", Quaternionf(0, 0, 0, 1), {1, 0, 0}, {0, 0, -1}, 4.712389f},
        {"turned a quarter about y", Quaternionf(0, h, 0, h), {0, 0, -1}, {-1, 0, 0}, 3.1415927f},
        {"looking straight down: the right axis", Quaternionf(h, 0, 0, h), {1, 0, 0}, {0, 0, -1}, 4.712389f},
    };
    const TreeBillboardPropertyIds& ids = g_TreeBillboardPropertyIds;
    for (const Case& c : cases)
    {
        Camera* camera = AddCamera();
        static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform())->SetLocalRotation(c.rotation);
        // Runs the list directly, so the block can be read without rendering anything.
        EngineEventHooks::Instance().cameraPreRender.Invoke(*camera);
        const ShaderPropertyBlock& block = BillboardBatchManager::Instance()->CameraProperties();
        const float* tangent = block.FindVector(ids.billboardTangent.index);
        const float* normal = block.FindVector(ids.billboardNormal.index);
        const float* angle = block.FindFloat(ids.cameraXZAngle.index);
        // Has to stop the test, since the pointers are read right after.
        ASSERT_TRUE(tangent != nullptr && normal != nullptr && angle != nullptr) << c.what;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(tangent[i], c.tangent[i], 1e-5f) << c.what << " tangent " << i;
            EXPECT_NEAR(normal[i], c.normal[i], 1e-5f) << c.what << " normal " << i;
        }
        EXPECT_EQ(tangent[3], 0.0f);
        EXPECT_NEAR(*angle, c.angle, 1e-5f) << c.what;
        // Tangent, normal and angle. Appending would give six entries from the second camera on.
        EXPECT_EQ(block.Entries().size(), 3u) << c.what << ": the block is rebuilt, not appended to";
    }
}
TEST_F(TreeBillboardCameras, ACamerasRenderRunsThePreRenderListFirst)
{
    // Static so that the lambdas can reach it without capturing. A static is initialised once
    // only, so it is reset by hand for repeated runs.
    static Camera* s_Seen = nullptr;
    s_Seen = nullptr;
    auto probe = [](Camera& camera) { s_Seen = &camera; };
    EngineEventHooks::Instance().cameraPreRender.Register(probe);
    // A render step of the test's own: it sees the list already run.
    static bool s_ListRanFirst = false;
    s_ListRanFirst = false;
    // The hooks are shared by every camera, so the whole set is saved and put back right after the
    // one render, before any check.
    const CameraHooks saved = GetCameraHooks();
    // True only if the probe has already seen this same camera when the render step starts.
    GetCameraHooks().render = [](Camera& camera, void*, int) { s_ListRanFirst = s_Seen == &camera; };
    Camera* camera = AddCamera();
    camera->Render(nullptr, 0);
    GetCameraHooks() = saved;
    // Left registered, the probe would stay in the list for later tests.
    EngineEventHooks::Instance().cameraPreRender.Unregister(probe);
    EXPECT_EQ(s_Seen, camera);
    EXPECT_TRUE(s_ListRanFirst);
    EXPECT_NE(BillboardBatchManager::Instance()->CameraProperties().FindFloat(
                  g_TreeBillboardPropertyIds.cameraXZAngle.index),
              nullptr)
        << "the manager's step ran too";
}
} // namespace
