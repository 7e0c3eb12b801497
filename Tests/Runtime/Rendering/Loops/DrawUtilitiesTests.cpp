// Drawing a mesh under a matrix and the current camera's view with the matrices restored after,
// and procedural draws (direct and indirect) with their capability checks and statistics.

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Loops/DrawUtilities.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Tests/Runtime/Rendering/CameraTestSupport.h"
#include "Tests/Runtime/Rendering/MeshRecordingDevice.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Elements 12 to 14 hold the translation, that is, the fourth column of a matrix stored column by
// column.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.MakeIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Compares without a tolerance, because a matrix that is saved and loaded again goes through no
// arithmetic and must come back exactly.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Remembers every view it is given.
class ViewRecordingDevice : public MeshRecordingDevice
{
public:
    // The call is also passed to the base class, so the device's own handling of the view goes on
    // while the order of loads is kept here.
    void LoadCameraMatrix(const Matrix4x4f& m) override
    {
        views.push_back(m);
        MeshRecordingDevice::LoadCameraMatrix(m);
    }
    std::vector<Matrix4x4f> views;
};

class DrawUtilitiesTest : public CameraWorldTest
{
protected:
    void SetUp() override
    {
        CameraWorldTest::SetUp();
        ResetGraphicsCaps();
        SetCurrentGfxDevice(&device);
    }
    // The mesh is destroyed while the device is still current. The device is a member of the
    // fixture, so the current-device pointer has to be cleared before the fixture goes, and the
    // current camera is reset for the tests that follow.
    void TearDown() override
    {
        if (mesh != nullptr)
            DestroyObjectNow(mesh);
        MeshVertexFormatManager::Destroy();
        SetCurrentGfxDevice(nullptr);
        ResetGraphicsCaps();
        CameraRegistry::Instance()->SetCurrentCamera(0);
        CameraWorldTest::TearDown();
    }
    // Four vertices and three one-triangle sub-meshes.
    Mesh& ThreeSubMeshes()
    {
        // The sub-mesh count is set before the indices because SetIndices addresses sub-meshes 0
        // to 2. With three indices of two bytes per sub-mesh, the ranges start at bytes 0, 6 and
        // 12, which are the numbers the draw test expects.
        mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        mesh->SetSubMeshCount(3, false);
        const int32_t triangles[3][3] = {{0, 1, 2}, {1, 3, 2}, {0, 3, 2}};
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(mesh->SetIndices(triangles[i], 3, i, kPrimitiveTriangles, 0));
        return *mesh;
    }

    ViewRecordingDevice device;
    Mesh* mesh = nullptr;
};

TEST_F(DrawUtilitiesTest, MeshWithMatrixDrawsUnderTheCurrentCameraAndRestoresBothMatrices)
{
    Mesh& three = ThreeSubMeshes();
    Camera* camera = AddCamera(0.0f, Vector3f(0, 0, 5));
    CameraRegistry::Instance()->SetCurrentCamera(camera->GetInstanceID());
    // Both matrices differ from the camera's view and from the matrix passed to the draw, so a
    // missing restore shows up as a mismatch.
    const Matrix4x4f view = Translation(7, 8, 9), object = Translation(-1, -2, -3);
    device.LoadCameraMatrix(view);
    device.LoadObjectMatrix(object);
    ChannelBindingMask binding = {};
    binding.channelMask = kChannelMaskVertex;

    struct Case
    {
        int subMesh;
        std::vector<uint32_t> firstIndexBytes; // one per draw
    };
    // -1 draws the three sub-meshes, 1 draws just the second, and 9, which is past the end, draws
    // the last one, at byte 12.
    const Case cases[] = {{-1, {0, 6, 12}}, {1, {6}}, {9, {12}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        device.draws.clear();
        device.calls.clear();
        device.views.clear();
        DrawMeshWithMatrix(binding, three, Translation(4, 0, 0), c.subMesh);
        ASSERT_EQ(device.draws.size(), c.firstIndexBytes.size());
        for (size_t i = 0; i < c.firstIndexBytes.size(); ++i)
            EXPECT_EQ(device.draws[i].ranges[0].firstIndexByte, c.firstIndexBytes[i]) << i;
        EXPECT_TRUE(SameMatrix(device.FetchCameraMatrix(), view));
        EXPECT_TRUE(SameMatrix(device.FetchObjectMatrix(), object));
        // The object matrix is loaded once per call and not once per sub-mesh: the case with three
        // draws also expects a count of one.
        EXPECT_EQ(device.CountOf("LoadObjectMatrixAndWinding"), 1u);
        ASSERT_EQ(device.views.size(), 2u); // the camera's view, then the saved one
        EXPECT_TRUE(SameMatrix(device.views[0], camera->WorldToCameraMatrix()));
        EXPECT_EQ(device.views[0][14], 5.0f); // the camera five units up z, looking down it
        EXPECT_TRUE(SameMatrix(device.views[1], view));
    }

    CameraRegistry::Instance()->SetCurrentCamera(0); // no current camera: the view stays
    device.views.clear();
    DrawMeshWithMatrix(binding, three, Translation(4, 0, 0), 0);
    ASSERT_EQ(device.views.size(), 1u); // only the restore
    EXPECT_TRUE(SameMatrix(device.views[0], view));
}

TEST_F(DrawUtilitiesTest, ProceduralDrawsNeedInstancingForMoreThanOneInstance)
{
    struct Case
    {
        bool instancing;
        int instances;
        bool drawn;
    };
    // A single instance needs no instancing support, two do. Zero instances still reach the device
    // and count as one draw call and one batch, with 6 * 0 = 0 vertices.
    const Case cases[] = {{false, 1, true}, {false, 2, false}, {true, 2, true}, {true, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.instancing << " " << c.instances);
        GetGraphicsCaps().gles.hasInstancing = c.instancing;
        device.calls.clear();
        device.GetFrameStats() = GfxDeviceStats();
        LogCapture log;
        DrawProcedural(kPrimitiveTriangles, 6, c.instances);
        EXPECT_EQ(device.CountOf("IssueProceduralDraw"), c.drawn ? 1u : 0u);
        // Compares two truth values: the message must be there when the draw is refused and must
        // be absent when it goes through.
        EXPECT_EQ(log.All().find("Can't do instanced Graphics.DrawProcedural") != std::string::npos, !c.drawn);
        const GfxDeviceStats& stats = device.GetFrameStats();
        EXPECT_EQ(stats.drawCalls, c.drawn ? 1 : 0);
        EXPECT_EQ(stats.batches, c.drawn ? 1 : 0);
        EXPECT_EQ(stats.drawnVertices, c.drawn ? 6 * c.instances : 0);
    }
}

TEST_F(DrawUtilitiesTest, IndirectProceduralDrawsNeedInstancingIndirectDrawsAndABuffer)
{
    struct Case
    {
        bool instancing, indirect;
        uint32_t buffer;
        const char* message; // empty: drawn
    };
    // Either missing capability gives the same message. The buffer check is tested with both
    // capabilities present, so that its own message is the one that appears.
    const Case cases[] = {
        {true, true, 7, ""},
        {true, false, 7, "Can't do indirect Graphics.DrawProcedural"},
        {false, true, 7, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, 0, "Graphics.DrawProcedural with invalid buffer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.instancing << " " << c.indirect << " " << c.buffer);
        GetGraphicsCaps().gles.hasInstancing = c.instancing;
        GetGraphicsCaps().gles.hasIndirectDraw = c.indirect;
        device.calls.clear();
        device.GetFrameStats() = GfxDeviceStats();
        LogCapture log;
        DrawProceduralIndirect(kPrimitiveTriangles, c.buffer, 16);
        const bool drawn = c.message[0] == '\0';
        EXPECT_EQ(device.CountOf("IssueProceduralDrawIndirect"), drawn ? 1u : 0u);
        if (drawn)
            EXPECT_TRUE(log.Lines().empty()) << log.All();
        else
            EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        const GfxDeviceStats& stats = device.GetFrameStats();
        EXPECT_EQ(stats.drawCalls, drawn ? 1 : 0);
        EXPECT_EQ(stats.batches, drawn ? 1 : 0);
        // An indirect draw takes its vertex count from the buffer, so the call has no number to
        // add, and the statistics count one vertex for it.
        EXPECT_EQ(stats.drawnVertices, drawn ? 1 : 0);
    }
}
} // namespace
