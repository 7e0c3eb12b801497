// The managed Mesh over a started engine: the wrappers reach the natives by name, and the natives
// reach the engine mesh with the readable check in front of the mesh's own checks.

#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Rendering/MeshManaged/MeshManagedTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Gives each test a new managed mesh and the native mesh behind it, so that a call made on one
// side can be checked on the other. TearDown destroys the native mesh, so a test that destroys it
// must set the pointer to null.
class ManagedMesh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMeshManagedEngine();
        managed = rt::New<OlvexEngine::Mesh>();
        native = static_cast<::Mesh*>(static_cast<Object*>(ScriptApi::GetCachedPtr(managed.get())));
        // A fatal failure in SetUp skips the test body but still runs TearDown, which is why
        // TearDown checks for null.
        ASSERT_NE(native, nullptr);
    }
    void TearDown() override
    {
        if (native != nullptr)
            DestroyObjectImmediateChecked(native, 0);
    }

    // Callers name T themselves, because it cannot be deduced from nested braces such as {{0, 0,
    // 0}, {1, 0, 0}}.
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

// Runs the setters in sequence on one mesh and reads the outcome from the native side, then
// removes a channel, offers a wrong count and clears the mesh.
TEST_F(ManagedMesh, TheToolkitSequenceBuildsOneQuad)
{
    using namespace OlvexEngine;
    // Starting from three sub-meshes makes the later count of one a result of set_triangles and
    // not of the starting state.
    native->SetSubMeshCount(3, false);
    managed->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    // The fourth colour has 9 in all four bytes, so the check below can read its first byte
    // whatever the component order is.
    managed->set_colors32(ArrayOf<Color32>({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}}));
    managed->set_uv(ArrayOf<Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    managed->set_triangles(ArrayOf<int32_t>({0, 1, 2, 0, 2, 3}));
    managed->MarkDynamic();

    EXPECT_EQ(managed->get_vertexCount(), 4);
    EXPECT_EQ(native->GetAvailableChannels(), kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0);
    ASSERT_EQ(native->GetSubMeshCount(), 1u);  // set_triangles leaves exactly one sub-mesh
    EXPECT_EQ(native->GetSubMesh(0).indexCount, 6u);
    EXPECT_NE(native->GetMeshFlags() & ::Mesh::kDynamic, 0);
    // The corners run from 0 to 1 in x, so half the width is 0.5. No bounds call comes before
    // this, so the setters must have produced it.
    EXPECT_EQ(native->GetLocalAABB().m_Extent.x, 0.5f);
    const uint8_t* colour = native->GetVertexData().GetChannelPointer(kVertexChannelColor);
    // Three strides from the channel's start lead to the fourth vertex, whose colour was (9, 9, 9,
    // 9).
    EXPECT_EQ(colour[3 * native->GetVertexData().GetChannelStride(kVertexChannelColor)], 9);

    // A null array removes the channel; the mesh's own checks stay in force behind the natives.
    managed->set_colors32(nullptr);
    EXPECT_FALSE(native->GetVertexData().HasChannel(kVertexChannelColor));
    LogCapture log;
    // One normal for four vertices is a mismatch, which the mesh reports in the log.
    managed->set_normals(ArrayOf<Vector3>({{0, 0, 1}}));
    EXPECT_NE(log.All().find("Mesh.normals is out of bounds."), std::string::npos);
    managed->Clear();
    EXPECT_EQ(managed->get_vertexCount(), 0);
}

// Locks a mesh that already has data, then tries the setters and the bounds call one by one. Each
// has to log its own message, and the contents must stay as they were.
TEST_F(ManagedMesh, AMeshThatIsNotReadableRefusesEverySetter)
{
    using namespace OlvexEngine;
    // The vertices go in while the mesh is still readable; after the flag is cleared this same
    // call is refused.
    managed->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    native->SetObjectName("Baked");
    native->SetIsReadable(false);
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    // Several calls pass null, so their message cannot depend on what an array holds: the readable
    // check has to come before the argument is looked at.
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
        // A capture for each case keeps the message of an earlier call from satisfying a later
        // check.
        LogCapture log;
        c.call();
        EXPECT_NE(log.All().find(c.message), std::string::npos) << c.message;
    }
    // The first case offered a single vertex, so a count still at 3 shows that it was not stored.
    EXPECT_EQ(managed->get_vertexCount(), 3);
    // No triangles were set before the lock, so an empty buffer means the refused set_triangles
    // wrote nothing.
    EXPECT_EQ(native->GetSharedData().m_IndexBuffer.size(), 0u);
    // MarkDynamic is the exception: on a locked mesh it leaves the flag unset and logs nothing.
    LogCapture quiet;
    managed->MarkDynamic();
    EXPECT_EQ(native->GetMeshFlags() & ::Mesh::kDynamic, 0);
    EXPECT_EQ(quiet.All(), "");
}

// The managed object outlives its native mesh here, and calls through it must raise instead of
// reaching freed memory.
TEST_F(ManagedMesh, ADestroyedMeshRaisesNullReference)
{
    DestroyObjectImmediateChecked(native, 0);
    // Keeps TearDown from destroying the mesh a second time.
    native = nullptr;
    EXPECT_TRUE(RaisesNullReference([&] { managed->get_vertexCount(); }));
    EXPECT_TRUE(RaisesNullReference([&] { managed->set_triangles(nullptr); }));
}

namespace
{
// Managed quad lists of `count` vertices, every value distinct, and the triangles of the quads over
// the first `quadVertices`.
struct QuadLists
{
    // The two sizes are separate so that a list can have vertices no triangle uses: QuadLists(12,
    // 4) has twelve vertices but six indices, which refer to vertices 0 to 3 only.
    explicit QuadLists(int32_t count, int32_t quadVertices)
    {
        using namespace OlvexEngine;
        vertices = rt::NewArray<Vector3>(count);
        uv = rt::NewArray<Vector2>(count);
        colors = rt::NewArray<Color32>(count);
        normals = rt::NewArray<Vector3>(count);
        tangents = rt::NewArray<Vector4>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const float f = float(i);
            // Vertex 0 is at (-4, 10, 0) and vertex 7 at (6.5, 3, 1.75), so a swapped or skipped
            // vertex changes the bytes and, at the ends, the bounds.
            vertices->Items()[i] = Vector3(f * 1.5f - 4.0f, 10.0f - f, f * 0.25f);
            uv->Items()[i] = Vector2(f / 16.0f, 1.0f - f / 16.0f);
            // The casts do not wrap for the counts used here: with twelve vertices the largest i *
            // 7 is 77.
            colors->Items()[i] = Color32(uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3), 200);
            // Vertices 0 to 3 get 1 and those from 4 on get -1, here and in the tangents' w, so
            // data repeated from the first quad would not match.
            normals->Items()[i] = Vector3(0.0f, 0.0f, f > 3.0f ? -1.0f : 1.0f);
            tangents->Items()[i] = Vector4(1.0f, 0.0f, 0.0f, f > 3.0f ? -1.0f : 1.0f);
        }
        // The division comes first and drops an incomplete quad: 8 vertices give 2 quads and 12
        // indices.
        triangles = rt::NewArray<int32_t>(quadVertices / 4 * 6);
        for (int32_t q = 0; q < quadVertices / 4; ++q)
        {
            // Two triangles share the edge between corners 0 and 2. For q = 1 the six indices are
            // 4, 5, 6, 6, 7, 4.
            const int32_t pattern[6] = {0, 1, 2, 2, 3, 0};
            for (int32_t k = 0; k < 6; ++k)
                triangles->Items()[q * 6 + k] = q * 4 + pattern[k];
        }
    }
    rt::Ref<rt::Array<OlvexEngine::Vector3>> vertices;
    rt::Ref<rt::Array<OlvexEngine::Vector2>> uv;
    rt::Ref<rt::Array<OlvexEngine::Color32>> colors;
    rt::Ref<rt::Array<OlvexEngine::Vector3>> normals;
    rt::Ref<rt::Array<OlvexEngine::Vector4>> tangents;
    rt::Ref<rt::Array<int32_t>> triangles;
};

::Mesh& NativeOf(const rt::Ref<OlvexEngine::Mesh>& mesh)
{
    // Dereferences without a check, so the mesh must still have its native object, and the
    // reference must not be used once that is destroyed.
    return *static_cast<::Mesh*>(static_cast<Object*>(ScriptApi::GetCachedPtr(mesh.get())));
}

std::vector<uint8_t> IndexBytes(const ::Mesh& mesh)
{
    // Returns a copy, so a snapshot taken before a call stays unchanged when the mesh's own buffer
    // is written.
    const dynamic_array<uint8_t>& bytes = mesh.GetSharedData().m_IndexBuffer;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool SameBits(const AABB& a, const AABB& b)
{
    // Stricter than comparing floats: 0.0 and -0.0 count as different, so both ways of computing
    // the bounds must agree to the bit.
    return std::memcmp(&a, &b, sizeof(AABB)) == 0;
}

// What a mesh shows its users: vertex bytes, channels, indices, the sub-mesh and both bounds.
void ExpectSameMesh(const ::Mesh& got, const ::Mesh& want)
{
    const VertexData& g = got.GetVertexData();
    const VertexData& w = want.GetVertexData();
    // These must hold before the memcmp below, which reads the same number of bytes from both
    // meshes. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(g.GetVertexCount(), w.GetVertexCount());
    ASSERT_EQ(g.GetChannelMask(), w.GetChannelMask());
    ASSERT_EQ(g.GetDataSize(), w.GetDataSize());
    EXPECT_EQ(std::memcmp(g.GetDataPtr(), w.GetDataPtr(), w.GetDataSize()), 0) << "vertex bytes";
    EXPECT_EQ(IndexBytes(got), IndexBytes(want));
    // With exactly one sub-mesh on each side, comparing sub-mesh 0 covers them all.
    ASSERT_EQ(got.GetSubMeshCount(), 1u);
    ASSERT_EQ(want.GetSubMeshCount(), 1u);
    const SubMesh& gs = got.GetSubMesh(0);
    const SubMesh& ws = want.GetSubMesh(0);
    EXPECT_EQ(std::tie(gs.topology, gs.indexCount, gs.firstVertex, gs.vertexCount),
              std::tie(ws.topology, ws.indexCount, ws.firstVertex, ws.vertexCount));
    EXPECT_TRUE(SameBits(gs.localAABB, ws.localAABB)) << "sub-mesh bounds";
    EXPECT_TRUE(SameBits(got.GetLocalAABB(), want.GetLocalAABB())) << "whole bounds";
}
} // namespace

// One call leaves the mesh as the managed setters it stands for, with and without the optional
// channels and with a spare tail past the quads.
TEST_F(ManagedMesh, TrySetQuadsLeavesTheMeshAsTheSettersDo)
{
    // A count above quadVertices makes the spare tail: 12 and 4 mean one quad followed by eight
    // vertices that no triangle uses.
    struct Case
    {
        const char* name;
        int32_t count, quadVertices;
        bool normalsAndTangents;
    };
    const Case cases[] = {
        {"two quads, every channel", 8, 8, true},
        {"two quads, no normals or tangents", 8, 8, false},
        {"one quad and a spare tail", 12, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QuadLists lists(c.count, c.quadVertices);
        // The reference mesh. Vertices are set first because the other channels are checked
        // against the vertex count, and the bounds are recalculated last, when all the data is in.
        rt::Ref<OlvexEngine::Mesh> bySetters = rt::New<OlvexEngine::Mesh>();
        bySetters->set_vertices(lists.vertices);
        bySetters->set_uv(lists.uv);
        bySetters->set_colors32(lists.colors);
        bySetters->set_normals(c.normalsAndTangents ? lists.normals : nullptr);
        bySetters->set_tangents(c.normalsAndTangents ? lists.tangents : nullptr);
        bySetters->set_triangles(lists.triangles);
        bySetters->RecalculateBounds();

        // Starts from an empty mesh, so everything compared below has to come from the single
        // call.
        rt::Ref<OlvexEngine::Mesh> filled = rt::New<OlvexEngine::Mesh>();
        ASSERT_TRUE(filled->TrySetQuads(lists.vertices, lists.uv, lists.colors,
                                        c.normalsAndTangents ? lists.normals : nullptr,
                                        c.normalsAndTangents ? lists.tangents : nullptr, c.count, c.quadVertices, true,
                                        true));
        ExpectSameMesh(NativeOf(filled), NativeOf(bySetters));
        EXPECT_EQ(filled->get_vertexCount(), c.count);
        // These two meshes do not belong to the fixture, so its TearDown would not destroy them.
        DestroyObjectImmediateChecked(&NativeOf(bySetters), 0);
        DestroyObjectImmediateChecked(&NativeOf(filled), 0);
    }
}

// The arrays are read in place, so none may be shorter than the vertices it is asked for; where the
// setters would do more or other than the fill, it answers false. Either way the mesh stays as it was.
TEST_F(ManagedMesh, TrySetQuadsRefusesWhatItCannotStandInForAndChangesNothing)
{
    using namespace OlvexEngine;
    const QuadLists lists(8, 8);
    // Seven elements are one short of the eight asked for, the smallest shortfall the length
    // checks have to notice.
    const QuadLists shortLists(7, 4);
    // The accepted call that sets the baseline: eight vertices and twelve indices, without normals
    // or tangents.
    ASSERT_TRUE(managed->TrySetQuads(lists.vertices, lists.uv, lists.colors, nullptr, nullptr, 8, 8, true, true));
    // Both snapshots are copies, since comparing against the mesh's own memory would hide a
    // change.
    const std::vector<uint8_t> indices = IndexBytes(*native);
    const std::vector<uint8_t> bytes(native->GetVertexData().GetDataPtr(),
                                     native->GetVertexData().GetDataPtr() + native->GetVertexData().GetDataSize());
    struct Case
    {
        const char* name;
        std::function<bool()> call;
    };
    const QuadLists other(8, 8);
    for (int32_t i = 0; i < 8; ++i)
        other.vertices->Items()[i].x += 100.0f; // other values, to see that nothing is written
    // Each case has a single reason to be refused. Six quad vertices would leave half a quad, and
    // eight over four vertices would index past the end. In the last case the old triangles would
    // stay and still refer to vertex 7 of a mesh cut down to four vertices.
    const Case cases[] = {
        {"vertices shorter than the count",
         [&] { return managed->TrySetQuads(shortLists.vertices, lists.uv, lists.colors, nullptr, nullptr, 8, 8, false, true); }},
        {"uv shorter than the count",
         [&] { return managed->TrySetQuads(other.vertices, shortLists.uv, lists.colors, nullptr, nullptr, 8, 8, false, true); }},
        {"colours shorter than the count",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, shortLists.colors, nullptr, nullptr, 8, 8, false, true); }},
        {"normals shorter than the count",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, lists.colors, shortLists.normals, nullptr, 8, 8, false, true); }},
        {"tangents shorter than the count",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, lists.colors, nullptr, shortLists.tangents, 8, 8, false, true); }},
        {"no vertices", [&] { return managed->TrySetQuads(nullptr, lists.uv, lists.colors, nullptr, nullptr, 8, 8, false, true); }},
        {"no vertex count",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, lists.colors, nullptr, nullptr, 0, 0, true, true); }},
        {"a negative vertex count",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, lists.colors, nullptr, nullptr, -4, 0, true, true); }},
        {"a negative quad count",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, lists.colors, nullptr, nullptr, 8, -4, true, true); }},
        {"quads not a multiple of four",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, lists.colors, nullptr, nullptr, 8, 6, true, true); }},
        {"more quad vertices than vertices",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, lists.colors, nullptr, nullptr, 4, 8, true, true); }},
        {"a new count without triangles",
         [&] { return managed->TrySetQuads(other.vertices, lists.uv, lists.colors, nullptr, nullptr, 4, 4, false, true); }},
    };
    // The mesh is not reset between cases, so it must match the first snapshot after every one of
    // them.
    for (const Case& c : cases)
    {
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(managed->get_vertexCount(), 8) << c.name;
        EXPECT_EQ(IndexBytes(*native), indices) << c.name;
        // The sizes must agree before memcmp reads that many bytes from the mesh.
        ASSERT_EQ(native->GetVertexData().GetDataSize(), bytes.size()) << c.name;
        EXPECT_EQ(std::memcmp(native->GetVertexData().GetDataPtr(), bytes.data(), bytes.size()), 0) << c.name;
    }

    // A mesh scripts may not access refuses the fill, quietly: the caller's setters then log.
    native->SetIsReadable(false);
    LogCapture log;
    // Apart from the shifted positions these are the arguments accepted at the start, so only the
    // cleared readable flag can be the reason for the refusal.
    EXPECT_FALSE(managed->TrySetQuads(other.vertices, lists.uv, lists.colors, nullptr, nullptr, 8, 8, true, true));
    EXPECT_EQ(log.All(), "");
    EXPECT_EQ(std::memcmp(native->GetVertexData().GetDataPtr(), bytes.data(), bytes.size()), 0);
}

// The quad form of the bounds gives what RecalculateBounds gives, by its run over the quads where the
// mesh is that and by the general pass otherwise, with the same refusal for a mesh scripts may not read.
TEST_F(ManagedMesh, RecalculateQuadBoundsGivesTheBoundsOfRecalculateBounds)
{
    // The asked count is what the test passes to RecalculateQuadBounds. It may differ from both
    // the vertices and the quads the mesh really has.
    struct Case
    {
        const char* name;
        int32_t count, quadVertices, asked;
    };
    // Only the first case has all three numbers equal. In the others the count asked for, the
    // vertices or the quads disagree, and the result must still match the general calculation.
    const Case cases[] = {
        {"quads over every vertex", 8, 8, 8},
        {"a count other than the quads'", 8, 8, 12},
        {"quads over part of the vertices", 12, 4, 12},
        {"quads over part of the vertices, asked for the quads", 12, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QuadLists lists(c.count, c.quadVertices);
        // Both meshes are built alike; the first then takes RecalculateBounds and the second the
        // quad form.
        rt::Ref<OlvexEngine::Mesh> meshes[2] = {rt::New<OlvexEngine::Mesh>(), rt::New<OlvexEngine::Mesh>()};
        for (rt::Ref<OlvexEngine::Mesh>& mesh : meshes)
        {
            mesh->set_vertices(lists.vertices);
            mesh->set_triangles(lists.triangles);
            // Positions moved after the triangles: the bounds the setters took are stale.
            for (int32_t i = 0; i < c.count; ++i)
                lists.vertices->Items()[i].y += 50.0f;
            mesh->set_vertices(lists.vertices);
            // Undoes the shift so that the second mesh is built from the same values. The y values
            // are small whole numbers, so adding and subtracting 50 brings them back exactly.
            for (int32_t i = 0; i < c.count; ++i)
                lists.vertices->Items()[i].y -= 50.0f;
        }
        // A copy taken before the recalculation, to compare with afterwards.
        const AABB stale = NativeOf(meshes[1]).GetLocalAABB();
        meshes[0]->RecalculateBounds();
        meshes[1]->RecalculateQuadBounds(c.asked);
        // If both calls did nothing, the two meshes would still match each other; this check rules
        // that out.
        EXPECT_FALSE(SameBits(NativeOf(meshes[1]).GetLocalAABB(), stale)) << "recalculated";
        ExpectSameMesh(NativeOf(meshes[1]), NativeOf(meshes[0]));
        for (rt::Ref<OlvexEngine::Mesh>& mesh : meshes)
            DestroyObjectImmediateChecked(&NativeOf(mesh), 0);
    }

    // The vertices have to be set before the readable flag is cleared, because the setter is
    // refused afterwards.
    managed->set_vertices(ArrayOf<OlvexEngine::Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    native->SetObjectName("Baked");
    native->SetIsReadable(false);
    LogCapture log;
    managed->RecalculateQuadBounds(4);
    // The message names RecalculateBounds() although the quad form was called.
    EXPECT_NE(log.All().find("Not allowed to call RecalculateBounds() on mesh 'Baked'"), std::string::npos);
}

// A missing native mesh is not one of the cases TrySetQuads answers with false: it raises, as the
// plain setters do.
TEST_F(ManagedMesh, QuadCallsOnADestroyedMeshRaiseNullReference)
{
    // The lists are valid for four vertices, so the destroyed mesh is the only thing wrong with
    // the call.
    const QuadLists lists(4, 4);
    DestroyObjectImmediateChecked(native, 0);
    native = nullptr;
    EXPECT_TRUE(RaisesNullReference([&] { managed->RecalculateQuadBounds(4); }));
    EXPECT_TRUE(RaisesNullReference(
        [&] { managed->TrySetQuads(lists.vertices, lists.uv, lists.colors, nullptr, nullptr, 4, 4, true, true); }));
}

// Quad triangles go into the array from its start, never past its last whole group of six.
TEST_F(ManagedMesh, WriteQuadTrianglesFillsWholeGroupsWithinTheArray)
{
    struct Case
    {
        const char* name;
        int32_t length, quadCount;
        std::vector<int32_t> expected; // -1: left as it was
    };
    // The groups written are the smaller of the count asked for and length / 6, and none for a
    // negative count. Length 10 with 3 quads has room for one whole group, so elements 6 to 9 keep
    // their -1.
    const Case cases[] = {
        {"two quads", 12, 2, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
        {"fewer quads than the array holds", 12, 1, {0, 1, 2, 2, 3, 0, -1, -1, -1, -1, -1, -1}},
        {"more quads than the array holds", 12, 5, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
        {"a tail short of a group", 10, 3, {0, 1, 2, 2, 3, 0, -1, -1, -1, -1}},
        {"no quads", 6, 0, {-1, -1, -1, -1, -1, -1}},
        {"a negative count", 6, -3, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<rt::Array<int32_t>> triangles = rt::NewArray<int32_t>(c.length);
        // Zero is a real index in the first quad, so the array is filled with -1, which no quad
        // writes.
        for (int32_t i = 0; i < c.length; ++i)
            triangles->Items()[i] = -1;
        OlvexEngine::Mesh::WriteQuadTriangles(triangles, c.quadCount);
        EXPECT_EQ(std::vector<int32_t>(triangles->Items(), triangles->Items() + c.length), c.expected) << c.name;
    }
    // A null array is accepted without raising, even when quads are asked for.
    EXPECT_FALSE(RaisesNullReference([] { OlvexEngine::Mesh::WriteQuadTriangles(nullptr, 4); }));
}
