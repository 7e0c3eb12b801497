// A widget's geometry: local quads mapped into panel space with their normal and tangent, and the
// panel-space geometry appended to a draw call's lists.
#include "Game/UIToolkit/Widgets/UIMeshBuffer.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <algorithm>
#include <cmath>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color32;
using OlvexEngine::Matrix4x4;
using OlvexEngine::Quaternion;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

// These tests build a UIMeshBuffer from local vertices, coordinates and colours, map it into panel
// space with a matrix, then append the result to the caller's lists. Panel vertices come from
// ApplyTransform, which settles normal and tangent too, or from TransformVertices, which leaves
// them to WriteToBuffers. Either transform has to follow the last vertex added, because a changed
// vertex count makes the panel geometry stale. The last two tests also cover writes with missing
// or short lists, which end in a raised exception.
class MeshBuffers : public ToolkitWorld
{
protected:
    // One quad: bottom-left, top-left, top-right, bottom-right.
    static rt::Ref<UIMeshBuffer> Quad()
    {
        rt::Ref<UIMeshBuffer> buffer = UIMeshBuffer::Make();
        const Vector3 corners[] = {{-1, -2, 0}, {-1, 2, 0}, {1, 2, 0}, {1, -2, 0}};
        for (int32_t i = 0; i < 4; ++i)
        {
            buffer->vertices->Add(corners[i]);
            buffer->uvs->Add(Vector2(float(i), 0.5f));
            buffer->colors->Add(Color32{uint8_t(i), 2, 3, 4});
        }
        return buffer;
    }
    static float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
};

TEST_F(MeshBuffers, TransformMapsPointsAndKeepsDirectionsUnitLength)
{
    // Expected values for the first corner, (-1, -2, 0), and for a normal and tangent that start
    // as (0, 0, -1) and (1, 0, 0, -1).
    struct Case
    {
        const char* name;
        Matrix4x4 matrix;
        Vector3 firstCorner;
        Vector3 normal;
        Vector4 tangent;
    };
    // Scale 2 then shift gives (-1*2+10, -2*2+20) = (8, 16). The quarter turn sends (x, y) to (-y,
    // x), so (-1, -2) becomes (2, -1) and the tangent's (1, 0) becomes (0, 1).
    const Case cases[] = {
        {"identity", Matrix4x4::Identity(), {-1, -2, 0}, {0, 0, -1}, {1, 0, 0, -1}},
        {"uniform scale 2 and a shift", Matrix4x4::FromTRS({10, 20, 0}, Quaternion::Identity(), {2, 2, 2}),
         {8, 16, 0}, {0, 0, -1}, {1, 0, 0, -1}},
        {"quarter turn about z", Matrix4x4::FromTRS({0, 0, 0}, Quaternion{0.0f, 0.0f, 0.70710677f, 0.70710677f}, {1, 1, 1}),
         {2, -1, 0}, {0, 0, -1}, {0, 1, 0, -1}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIMeshBuffer> buffer = Quad();
        EXPECT_FALSE(buffer->HasPanelVertices()) << c.name;
        buffer->ApplyTransform(c.matrix);
        // Fatal on failure, since the next line indexes the panel list.
        ASSERT_TRUE(buffer->HasPanelVertices()) << c.name;
        const Vector3 first = (*buffer->panelVertices->buffer)[0];
        EXPECT_NEAR(first.x, c.firstCorner.x, 1e-5f) << c.name;
        EXPECT_NEAR(first.y, c.firstCorner.y, 1e-5f) << c.name;
        EXPECT_NEAR(buffer->panelNormal.z, c.normal.z, 1e-6f) << c.name;
        // With z at -1, a length of 1 leaves no room for x or y. The scale 2 case would give
        // length 2 if the normal were not renormalised.
        EXPECT_NEAR(Length(buffer->panelNormal), 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(buffer->panelTangent.x, c.tangent.x, 1e-6f) << c.name;
        EXPECT_NEAR(buffer->panelTangent.y, c.tangent.y, 1e-6f) << c.name;
        // The tangent's w is a sign, not a direction, so no matrix changes it.
        EXPECT_EQ(buffer->panelTangent.w, -1.0f) << c.name;
    }

    // Under the identity the results are compared with EXPECT_EQ instead of a tolerance.
    rt::Ref<UIMeshBuffer> identity = Quad();
    identity->ApplyTransform(Matrix4x4::Identity());
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*identity->panelVertices->buffer)[i], (*identity->vertices->buffer)[i]);
    EXPECT_EQ(identity->panelNormal, Vector3(0, 0, -1));
    EXPECT_EQ(identity->panelTangent, Vector4(1, 0, 0, -1));
}

TEST_F(MeshBuffers, DeferredNormalsFollowTheLastTransform)
{
    // Transforming without normals, then writing with them, gives exactly what the eager transform
    // gives for the last matrix, whatever matrix came before.
    const Matrix4x4 turn =
        Matrix4x4::FromTRS({3, 4, 0}, Quaternion{0.0f, 0.38268343f, 0.0f, 0.92387953f}, {2, 1, 1});
    // A 30 degree turn about x, which moves the normal but leaves the tangent along x. A normal or
    // tangent left over from the other matrix would therefore show.
    const Matrix4x4 tilt =
        Matrix4x4::FromTRS({0, 0, 5}, Quaternion{0.25881904f, 0.0f, 0.0f, 0.96592583f}, {1, 3, 1});
    const struct
    {
        const char* name;
        Matrix4x4 first;
        Matrix4x4 last;
    } cases[] = {{"turn then tilt", turn, tilt}, {"tilt then turn", tilt, turn}, {"identity last", turn, Matrix4x4::Identity()}};
    // The "identity last" case makes sure that an identity matrix still replaces the directions of
    // the turn before it.
    for (const auto& c : cases)
    {
        rt::Ref<UIMeshBuffer> eager = Quad();
        eager->ApplyTransform(c.last);
        rt::Ref<UIMeshBuffer> deferred = Quad();
        deferred->TransformVertices(c.first);
        // The second call starts again from the local vertices and replaces the first result; the
        // two matrices do not accumulate.
        deferred->TransformVertices(c.last);
        rt::Ref<FastList<Vector3>> verts = FastList<Vector3>::Make();
        rt::Ref<FastList<Vector2>> uvs = FastList<Vector2>::Make();
        rt::Ref<FastList<Color32>> cols = FastList<Color32>::Make();
        rt::Ref<FastList<Vector3>> normals = FastList<Vector3>::Make();
        rt::Ref<FastList<Vector4>> tangents = FastList<Vector4>::Make();
        // Passing normal and tangent lists is what makes the buffer work out the directions that
        // TransformVertices left pending.
        deferred->WriteToBuffers(verts.get(), uvs.get(), cols.get(), normals.get(), tangents.get());
        ASSERT_EQ(normals->count, 4) << c.name;
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ((*verts->buffer)[i], (*eager->panelVertices->buffer)[i]) << c.name;
            EXPECT_EQ((*normals->buffer)[i], eager->panelNormal) << c.name;
            EXPECT_EQ((*tangents->buffer)[i], eager->panelTangent) << c.name;
        }
        // The write also stores the normal in the buffer, beyond appending it to the list.
        EXPECT_EQ(deferred->panelNormal, eager->panelNormal) << c.name;
    }
}

TEST_F(MeshBuffers, EmptyOrRefilledBuffersHaveNoPanelGeometry)
{
    rt::Ref<UIMeshBuffer> empty = UIMeshBuffer::Make();
    // A marker value no transform would produce, so any write to the normal shows up.
    empty->panelNormal = Vector3(7, 7, 7);
    empty->ApplyTransform(Matrix4x4::FromTRS({1, 1, 1}, Quaternion::Identity(), {3, 3, 3}));
    EXPECT_FALSE(empty->HasVertices());
    EXPECT_EQ(empty->panelVertices->count, 0);
    EXPECT_EQ(empty->panelNormal, Vector3(7, 7, 7)) << "an empty buffer leaves normal and tangent alone";

    rt::Ref<UIMeshBuffer> buffer = Quad();
    buffer->ApplyTransform(Matrix4x4::Identity());
    EXPECT_EQ(buffer->vertices->Capacity(), 4) << "one quad fits the lists as made";
    EXPECT_EQ(buffer->panelVertices->Capacity(), 4);
    buffer->vertices->Add(Vector3(5, 5, 0)); // a refill that changed the vertex count
    // The panel list still holds 4 entries against 5 vertices, and that mismatch alone marks it as
    // out of date.
    EXPECT_FALSE(buffer->HasPanelVertices());
    buffer->Clear();
    EXPECT_FALSE(buffer->HasVertices());
    // The fifth Add outgrew the 4 slots and took the list to 32, which Clear leaves in place.
    EXPECT_EQ(buffer->vertices->Capacity(), 32) << "clearing keeps the storage";
}

TEST_F(MeshBuffers, WritingAppendsEveryCallWithOptionalNormals)
{
    rt::Ref<UIMeshBuffer> buffer = Quad();
    buffer->ApplyTransform(Matrix4x4::FromTRS({10, 0, 0}, Quaternion::Identity(), {1, 1, 1}));
    rt::Ref<FastList<Vector3>> verts = FastList<Vector3>::Make();
    rt::Ref<FastList<Vector2>> uvs = FastList<Vector2>::Make();
    rt::Ref<FastList<Color32>> cols = FastList<Color32>::Make();
    rt::Ref<FastList<Vector3>> normals = FastList<Vector3>::Make();
    rt::Ref<FastList<Vector4>> tangents = FastList<Vector4>::Make();
    // Null for both normals and tangents is allowed and skips them.
    buffer->WriteToBuffers(verts.get(), uvs.get(), cols.get(), nullptr, nullptr);
    buffer->WriteToBuffers(verts.get(), uvs.get(), cols.get(), normals.get(), tangents.get());
    ASSERT_EQ(verts->count, 8) << "written twice, appended twice";
    EXPECT_EQ(uvs->count, 8);
    EXPECT_EQ(cols->count, 8);
    EXPECT_EQ(normals->count, 4) << "only the second call carried normals";
    EXPECT_EQ(tangents->count, 4);
    // Entry 4 is the first corner of the second copy: -1 + 10 = 9. Likewise entry 7 below is
    // corner 3 and entry 6 is corner 2.
    EXPECT_EQ((*verts->buffer)[4], Vector3(9, -2, 0));
    EXPECT_EQ((*uvs->buffer)[7], Vector2(3, 0.5f));
    EXPECT_EQ((*cols->buffer)[6].r, 2);
    EXPECT_EQ((*tangents->buffer)[3], Vector4(1, 0, 0, -1));

    // Normals and tangents go together: a normal list without a tangent list raises.
    EXPECT_EQ(RaisedBy([&] { buffer->WriteToBuffers(verts.get(), uvs.get(), cols.get(), normals.get(), nullptr); })
                  .type,
              "System.NullReferenceException");
    buffer->uvs->ReleaseBuffer(); // colours or coordinates missing: raised, never read past the end
    EXPECT_EQ(RaisedBy([&] { buffer->WriteToBuffers(verts.get(), uvs.get(), cols.get(), nullptr, nullptr); }).type,
              "System.NullReferenceException");
}

TEST_F(MeshBuffers, ColoursShortOfTheVerticesRaiseAtTheEndOfTheirBuffer)
{
    // 40 vertices, but colours only for 4 (a buffer of 32 slots): the slots that exist are written,
    // then the read past the buffer raises; nothing beyond it is read.
    rt::Ref<UIMeshBuffer> buffer = Quad();
    // x equals the index from vertex 4 on, so a written position names its vertex.
    for (int32_t i = 4; i < 40; ++i)
    {
        buffer->vertices->Add(Vector3(float(i), 0, 0));
        buffer->uvs->Add(Vector2(0, 0));
    }
    // Runs after the adds so that all 40 vertices have panel positions; only the colours are
    // short.
    buffer->ApplyTransform(Matrix4x4::Identity());
    rt::Ref<rt::Array<Color32>> wide = rt::NewArray<Color32>(32); // room beyond the four colours
    std::copy(buffer->colors->buffer->Items(), buffer->colors->buffer->Items() + 4, wide->Items());
    // Only the storage is swapped and the list's count stays 4, so the write is bounded by the
    // array's length, not by that count.
    buffer->colors->buffer = wide;
    rt::Ref<FastList<Vector3>> verts = FastList<Vector3>::Make();
    rt::Ref<FastList<Vector2>> uvs = FastList<Vector2>::Make();
    rt::Ref<FastList<Color32>> cols = FastList<Color32>::Make();
    EXPECT_EQ(RaisedBy([&] { buffer->WriteToBuffers(verts.get(), uvs.get(), cols.get(), nullptr, nullptr); }).type,
              "System.IndexOutOfRangeException");
    // Indices 0 to 31 were read and index 32 raised. The output lists keep what was appended
    // before the exception; nothing is rolled back.
    EXPECT_EQ(cols->count, 32);
    EXPECT_EQ((*verts->buffer)[31], Vector3(31, 0, 0));
}
} // namespace
} // namespace toolkit_test
