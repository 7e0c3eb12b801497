// The managed Mesh over a started engine: the wrappers reach the natives by name, and the natives
// reach the engine mesh with the readable check in front of the mesh's own checks.

#include "Runtime/EngineAPI/MeshApi.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Rendering/MeshManaged/MeshManagedTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class ManagedMesh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMeshManagedEngine();
        managed = rt::New<OlvexEngine::Mesh>();
        native = static_cast<::Mesh*>(static_cast<Object*>(ScriptApi::GetCachedPtr(managed.get())));
        ASSERT_NE(native, nullptr);
    }
    void TearDown() override
    {
        if (native != nullptr)
            DestroyObjectImmediateChecked(native, 0);
    }

    template <class T>
    static rt::Ref<rt::Array<T>> ArrayOf(std::initializer_list<T> items)
    {
        rt::Ref<rt::Array<T>> array(rt::NewArray<T>(static_cast<int32_t>(items.size())));
        int32_t i = 0;
        for (const T& item : items)
            array->Items()[i++] = item;
        return array;
    }

    rt::Ref<OlvexEngine::Mesh> managed;
    ::Mesh* native = nullptr;
};
} // namespace

TEST_F(ManagedMesh, TheToolkitSequenceBuildsOneQuad)
{
    using namespace OlvexEngine;
    native->SetSubMeshCount(3, false);
    managed->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    managed->set_colors32(ArrayOf<Color32>({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}}));
    managed->set_uv(ArrayOf<Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    managed->set_triangles(ArrayOf<int32_t>({0, 1, 2, 0, 2, 3}));
    managed->MarkDynamic();

    EXPECT_EQ(managed->get_vertexCount(), 4);
    EXPECT_EQ(native->GetAvailableChannels(), kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0);
    ASSERT_EQ(native->GetSubMeshCount(), 1u);  // set_triangles leaves exactly one sub-mesh
    EXPECT_EQ(native->GetSubMesh(0).indexCount, 6u);
    EXPECT_NE(native->GetMeshFlags() & ::Mesh::kDynamic, 0);
    EXPECT_EQ(native->GetLocalAABB().m_Extent.x, 0.5f);
    const uint8_t* colour = native->GetVertexData().GetChannelPointer(kVertexChannelColor);
    EXPECT_EQ(colour[3 * native->GetVertexData().GetChannelStride(kVertexChannelColor)], 9);

    // A null array removes the channel; the mesh's own checks stay in force behind the natives.
    managed->set_colors32(nullptr);
    EXPECT_FALSE(native->GetVertexData().HasChannel(kVertexChannelColor));
    LogCapture log;
    managed->set_normals(ArrayOf<Vector3>({{0, 0, 1}}));
    EXPECT_NE(log.All().find("Mesh.normals is out of bounds."), std::string::npos);
    managed->Clear();
    EXPECT_EQ(managed->get_vertexCount(), 0);
}

TEST_F(ManagedMesh, AMeshThatIsNotReadableRefusesEverySetter)
{
    using namespace OlvexEngine;
    managed->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    native->SetObjectName("Baked");
    native->SetIsReadable(false);
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Not allowed to access vertices on mesh 'Baked'", [&] { managed->set_vertices(ArrayOf<Vector3>({{5, 5, 5}})); }},
        {"Not allowed to access normals on mesh 'Baked'", [&] { managed->set_normals(nullptr); }},
        {"Not allowed to access tangents on mesh 'Baked'", [&] { managed->set_tangents(nullptr); }},
        {"Not allowed to access uv on mesh 'Baked'", [&] { managed->set_uv(nullptr); }},
        {"Not allowed to access colors on mesh 'Baked'", [&] { managed->set_colors32(nullptr); }},
        {"Not allowed to access triangles on mesh 'Baked'", [&] { managed->set_triangles(ArrayOf<int32_t>({0, 1, 2})); }},
        {"Not allowed to call RecalculateBounds() on mesh 'Baked'", [&] { managed->RecalculateBounds(); }},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.call();
        EXPECT_NE(log.All().find(c.message), std::string::npos) << c.message;
    }
    EXPECT_EQ(managed->get_vertexCount(), 3);
    EXPECT_EQ(native->GetSharedData().m_IndexBuffer.size(), 0u);
    LogCapture quiet;
    managed->MarkDynamic();
    EXPECT_EQ(native->GetMeshFlags() & ::Mesh::kDynamic, 0);
    EXPECT_EQ(quiet.All(), "");
}

TEST_F(ManagedMesh, ADestroyedMeshRaisesNullReference)
{
    DestroyObjectImmediateChecked(native, 0);
    native = nullptr;
    EXPECT_TRUE(RaisesNullReference([&] { managed->get_vertexCount(); }));
    EXPECT_TRUE(RaisesNullReference([&] { managed->set_triangles(nullptr); }));
}
