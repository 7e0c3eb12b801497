// Draw calls over real meshes and materials: shared quad index arrays, the vertex limit, invalid
// lists, trimming, the clip shader variant, the clip parameters handed to the material and the
// made material a pooled draw call keeps.
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color32;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

// Fills a draw call's lists by hand, calls UpdateGeometry or OnWillRenderObject, and then looks at
// the native mesh and the made material behind it.
class DrawCalls : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        // The index cache outlives a test and answers by length alone: an array another test
        // cached for fewer vertices would answer this test's length.
        UIDrawCall::indexCache = nullptr;
    }
    // Makes a draw call with filled lists but no geometry yet; the mesh is only filled by the
    // caller's UpdateGeometry. A negative colour count means one colour per vertex.
    rt::Ref<UIDrawCall> Filled(int32_t vertices, int32_t colours = -1)
    {
        rt::Ref<UIDrawCall> dc = UIDrawCall::CreateDrawCall(S("dc"));
        dc->SetBatchShader(OlvexEngine::Shader::Find(S(kUIDefaultShaderName)));
        Fill(dc.get(), vertices, colours);
        return dc;
    }
    // Appends to the lists without clearing them. Repeated fills work because UpdateGeometry
    // empties the lists each time. Passing fewer colours than vertices makes an invalid set on
    // purpose.
    static void Fill(UIDrawCall* dc, int32_t vertices, int32_t colours = -1)
    {
        for (int32_t i = 0; i < vertices; ++i)
        {
            dc->positions->Add(Vector3(float(i), 0, 0));
            dc->texCoords->Add(Vector2(0, 0));
        }
        for (int32_t i = 0; i < (colours < 0 ? vertices : colours); ++i)
            dc->colors->Add(Color32(255, 255, 255, 255));
    }
    static ::Mesh* NativeMesh(UIDrawCall* dc) { return NativeObjectOrNull<::Mesh>(dc->mesh.get()); }
    // Reads the draw call's current shader, which RemakeMaterial may have exchanged for a clipping
    // variant, so it can differ from the one passed to SetBatchShader.
    static std::string ShaderName(UIDrawCall* dc)
    {
        return dc->batchShader ? U(dc->batchShader->get_name()) : "<none>";
    }
};

TEST_F(DrawCalls, QuadIndicesAreSharedByLengthAndTheCacheKeepsEleven)
{
    rt::Ref<UIDrawCall> a = Filled(16);
    a->UpdateGeometry(4);
    ASSERT_TRUE(a->indexArray);
    // Each quad is two triangles, 0 1 2 and 2 3 0, moved on by four vertices per quad. Four quads
    // make 24 indices, or 8 triangles.
    const std::vector<int32_t> expected = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8, 12, 13, 14, 14, 15, 12};
    EXPECT_EQ(std::vector<int32_t>(a->indexArray->Items(), a->indexArray->Items() + a->indexArray->Length()), expected);
    EXPECT_EQ(a->GetTriangleCount(), 8);
    rt::Ref<UIDrawCall> b = Filled(16);
    b->UpdateGeometry(4);
    EXPECT_EQ(b->indexArray.get(), a->indexArray.get()) << "the same array object from the cache";
    // Twelve more lengths: the oldest (16 vertices) leaves, at most eleven stay.
    for (int32_t quads = 5; quads < 17; ++quads)
        UIDrawCall::QuadIndices(quads * 4, quads * 6);
    // The lengths of 5 to 16 quads are twelve entries on their own, so the cache has had to drop
    // some of them besides the first.
    EXPECT_EQ(UIDrawCall::indexCache->count, 11);
    // The draw call still holds the old array, so its address cannot have been reused and a
    // different pointer really means a newly made array.
    EXPECT_NE(UIDrawCall::QuadIndices(16, 24).get(), a->indexArray.get());
}

// Arrays are made from a kept pattern that grows: every length, asked in an order that grows the
// pattern, shrinks and grows it again, holds exactly what one quad per four vertices gives.
TEST_F(DrawCalls, QuadIndexArraysHoldOneQuadPerFourVerticesAtEveryLength)
{
    struct Case
    {
        int32_t vertices;
        int32_t indices;
    };
    // The uneven rows fix what happens at the ends. 10 vertices with 18 indices give three quads,
    // the last one reaching index 11. 16 with 20 give three quads and two zeros, since a fourth
    // does not fit. 0 with 7 gives only zeros, and so does 4 with 5.
    const Case cases[] = {
        {4, 6}, {400, 600}, {8, 12}, {10, 18}, {16, 20}, {8, 30}, {0, 7}, {4, 5}, {4000, 6000}, {12, 24},
    };
    UIDrawCall::indexCache = nullptr; // lengths already cached would answer without being made
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.vertices) + " vertices, " + std::to_string(c.indices) + " indices");
        // Starts with zeros because indices that no whole quad fills are expected to be zero.
        std::vector<int32_t> expected(size_t(c.indices), 0);
        // Stops at whichever ends first, the vertices or the room for six more indices.
        for (int32_t v = 0, at = 0; v < c.vertices && at + 6 <= c.indices; v += 4)
            for (int32_t k : {0, 1, 2, 2, 3, 0})
                expected[size_t(at++)] = v + k;
        rt::Ref<UIDrawCall::IndexArray> made = UIDrawCall::QuadIndices(c.vertices, c.indices);
        ASSERT_EQ(made->Length(), c.indices);
        EXPECT_EQ(std::vector<int32_t>(made->Items(), made->Items() + made->Length()), expected);
    }
}

// Geometry that cannot be drawn must leave an empty mesh, a message and cleared lists, not the
// previous picture. 64996 is the largest multiple of four below the limit of 65000.
TEST_F(DrawCalls, TheVertexLimitAndInvalidListsEmptyTheMesh)
{
    struct Case
    {
        const char* name;
        int32_t vertices, colours;
        bool drawn;
        const char* logged;
    };
    const Case cases[] = {
        {"just below the limit", 64996, -1, true, nullptr},
        {"at the limit", 65000, -1, false, "too many vertices for one mesh: 65000"},
        {"not whole quads", 10, -1, false, "do not form whole quads; vertices: 10"},
        {"colours short of the positions", 8, 4, false, "do not form whole quads; vertices: 8"},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIDrawCall> dc = Filled(8);
        dc->UpdateGeometry(2); // a mesh to empty
        ASSERT_NE(NativeMesh(dc.get()), nullptr) << c.name;
        // Opened after the first update, so only messages from the update under test are counted.
        EntryLog log;
        Fill(dc.get(), c.vertices, c.colours);
        // The argument does not decide how much is drawn: 64996 vertices passed with 1 still give
        // all their triangles.
        dc->UpdateGeometry(1);
        EXPECT_EQ(NativeMesh(dc.get())->GetVertexCount() > 0, c.drawn) << c.name;
        // Four vertices make two triangles, hence half the vertex count: 64996 gives 32498. At the
        // limit the count becomes 0, while the two invalid rows keep the 4 from the first fill of
        // 8 vertices.
        EXPECT_EQ(dc->GetTriangleCount(), c.drawn ? c.vertices / 2 : (c.vertices >= 65000 ? 0 : 4)) << c.name;
        EXPECT_EQ(dc->positions->count, 0) << c.name << ": the lists are cleared in every case";
        // A row without a message looks for the general text instead and expects to find it
        // nowhere.
        EXPECT_EQ(log.Count(c.logged != nullptr ? c.logged : "UI draw call"), c.logged != nullptr ? 1 : 0) << c.name;
    }
}

// Handing over a whole buffer avoids a copy, at the price of spare vertices in the mesh. 100 x 2
// is not below 128, so the first fill is passed as it is.
TEST_F(DrawCalls, BuffersAreHandedOverWholeUntilMoreThanHalfIsSpare)
{
    rt::Ref<UIDrawCall> dc = Filled(100);
    dc->UpdateGeometry(25);
    EXPECT_EQ(dc->positions->Capacity(), 128);
    EXPECT_EQ(int32_t(NativeMesh(dc.get())->GetVertexCount()), 128) << "the whole buffer, spare tail included";
    // 100 / 4 x 6 = 150, so no triangle refers to the 28 spare vertices.
    EXPECT_EQ(dc->indexArray->Length(), 150) << "indices cover only the filled vertices";
    Fill(dc.get(), 8);
    dc->UpdateGeometry(2);
    EXPECT_EQ(dc->positions->Capacity(), 8) << "8 x 2 < 128: trimmed";
    EXPECT_EQ(int32_t(NativeMesh(dc.get())->GetVertexCount()), 8);
    EXPECT_EQ(dc->GetTriangleCount(), 4);
}

// Labels change their quad count nearly every frame: the mesh takes each count's indices without
// a managed array, and one is made (through the shared cache) only when the draw call's is read.
TEST_F(DrawCalls, ANewQuadCountMakesNoIndexArrayUntilOneIsRead)
{
    UIDrawCall::indexCache = nullptr;
    rt::Ref<UIDrawCall> dc = Filled(400);
    dc->UpdateGeometry(100);
    // The count falls, rises and falls again, so the mesh has to take both shorter and longer
    // index lists than it had before.
    for (int32_t vertices : {396, 400, 392, 4})
    {
        SCOPED_TRACE(vertices);
        Fill(dc.get(), vertices);
        dc->UpdateGeometry(vertices / 4);
        EXPECT_TRUE(!UIDrawCall::indexCache || UIDrawCall::indexCache->count == 0) << "no array made";
        const ::Mesh* mesh = NativeMesh(dc.get());
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        const SubMesh& quads = mesh->GetSubMesh(0);
        // Six indices per four vertices: 396 / 2 x 3 = 594.
        ASSERT_EQ(quads.indexCount, uint32_t(vertices / 2 * 3));
        EXPECT_EQ(quads.vertexCount, uint32_t(vertices));
        const uint16_t* indices = mesh->GetSubMeshIndices(0);
        // The last quad is the one a wrong length or offset would spoil first. For 396 vertices it
        // must read 392, 393, 394, 394, 395, 392.
        const uint32_t last = quads.indexCount - 6; // the last quad
        EXPECT_EQ(std::vector<uint16_t>(indices + last, indices + last + 6),
                  (std::vector<uint16_t>{uint16_t(vertices - 4), uint16_t(vertices - 3), uint16_t(vertices - 2),
                                         uint16_t(vertices - 2), uint16_t(vertices - 1), uint16_t(vertices - 4)}));
    }
    // Reading indexArray is what makes the array. Until this line the cache was empty, and now it
    // holds one entry, for the last count of 4 vertices.
    ASSERT_TRUE(dc->indexArray);
    EXPECT_EQ(dc->indexArray->Length(), 6);
    EXPECT_EQ(UIDrawCall::indexCache->count, 1);
    EXPECT_EQ(dc->indexArray.get(), UIDrawCall::QuadIndices(4, 6).get()) << "the cache's array for that length";
}

// What the mesh holds after an update: each list's values for the vertices handed over (the whole
// buffers, or the filled part, trimmed, when more than half is spare or they are longer than a mesh
// takes), normals only where drawn, and bounds over the handed positions.
TEST_F(DrawCalls, TheMeshHoldsTheListsValuesForTheVerticesHandedOver)
{
    struct Case
    {
        const char* name;
        int32_t before, vertices; // a first fill that sizes the buffers, then the one checked
        bool normals;
        int32_t handed, capacityAfter;
    };
    // The first fill of 100 grows the buffers to 128. Then 96 x 2 is not below 128 and the whole
    // buffer goes over, while 40 x 2 = 80 is below it and the lists are trimmed. In the last row
    // the grown buffer is longer than a mesh may be, so it is cut to the filled part although
    // little of it is spare.
    const Case cases[] = {
        {"the whole buffers, spare tail included", 100, 96, false, 128, 128},
        {"with normals and tangents", 100, 96, true, 128, 128},
        {"trimmed: more than half spare", 100, 40, false, 40, 40},
        {"longer than a mesh takes: the filled part", 64992, 64996, false, 64996, 64996},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UIDrawCall::ReleaseIdle(); // a new draw call: a pooled one keeps the last case's lists
        rt::Ref<UIDrawCall> dc = Filled(c.before);
        // Empties the lists but keeps their buffers, so the second fill starts with the grown
        // capacity and with old values still in the slots behind it.
        dc->UpdateGeometry(1);
        for (int32_t i = 0; i < c.vertices; ++i)
        {
            // Each list gets values that depend on the index in its own way, so mixed up lists or
            // shifted vertices show in the checks below.
            dc->positions->Add(Vector3(float(i % 50), -float(i % 7), float(i % 3)));
            dc->texCoords->Add(Vector2(float(i), 0.5f));
            dc->colors->Add(Color32(uint8_t(i), 1, 2, 3));
            if (c.normals)
            {
                dc->normals->Add(Vector3(0, 0, -1));
                dc->tangents->Add(Vector4(1, 0, 0, float(i)));
            }
        }
        // Kept from before the update, because a trimmed list moves to a new buffer. It serves to
        // tell the two apart and still holds the values the bounds are worked out from.
        const rt::Ref<rt::Array<Vector3>> buffer = dc->positions->buffer;
        dc->UpdateGeometry(c.vertices / 4);
        const ::Mesh* mesh = NativeMesh(dc.get());
        ASSERT_EQ(int32_t(mesh->GetVertexCount()), c.handed);
        EXPECT_EQ(dc->positions->Capacity(), c.capacityAfter);
        // The capacity equals the vertex count only in the trimmed rows, so this expects the old
        // buffer in the first two and a new one in the others.
        EXPECT_EQ(dc->positions->buffer.get() == buffer.get(), c.capacityAfter != c.vertices)
            << "only a trimmed list has a new buffer";
        EXPECT_EQ(mesh->GetVertexData().HasChannel(kVertexChannelNormal), c.normals);
        EXPECT_EQ(mesh->GetVertexData().HasChannel(kVertexChannelTangent), c.normals);
        std::vector<Vector3f> points(mesh->GetVertexCount());
        mesh->ExtractVertexArray(points.data());
        std::vector<float> uvs(mesh->GetVertexCount() * 2);
        mesh->ExtractUvArray(0, 2, uvs.data());
        uint32_t stride = 0;
        const uint8_t* colours = mesh->GetChannelBegin(kVertexChannelColor, kChannelFormatColor, 4, &stride);
        ASSERT_NE(colours, nullptr);
        // The first two, a middle and the last filled vertex are enough to show a wrong stride,
        // offset or length.
        for (int32_t v : {0, 1, c.vertices / 2, c.vertices - 1})
        {
            EXPECT_EQ(points[size_t(v)].x, float(v % 50)) << v;
            EXPECT_EQ(points[size_t(v)].y, -float(v % 7)) << v;
            EXPECT_EQ(uvs[size_t(v) * 2], float(v)) << v;
            // The red byte wraps at 256: vertex 32498 of the last row carries 242.
            EXPECT_EQ(colours[size_t(v) * stride], uint8_t(v)) << v;
        }
        // Every handed vertex counts for the bounds, a spare tail's stale ones too.
        float right = -INFINITY, bottom = INFINITY;
        // In the first row slots 96 to 99 still hold the x values 96 to 99 from the first fill, so
        // the right edge is 99, although the second fill goes no further than 49.
        for (int32_t v = 0; v < c.handed; ++v)
        {
            right = std::max(right, (*buffer)[v].x);
            bottom = std::min(bottom, (*buffer)[v].y);
        }
        const AABB& box = mesh->GetLocalAABB();
        EXPECT_EQ(box.m_Center.x + box.m_Extent.x, right);
        EXPECT_EQ(box.m_Center.y - box.m_Extent.y, bottom);
        // The submesh counts the filled vertices alone, so 96 is expected here where the mesh
        // itself has 128.
        EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, uint32_t(c.vertices));
        UIDrawCall::DestroyDrawCall(dc);
    }
}

// The variant is chosen from the clip panel's own mode and those of the panels above it. The
// number in the name is how many nested regions clip.
TEST_F(DrawCalls, TheShaderVariantFollowsTheClippingPanelsAbove)
{
    GO outerGo = MakeObject("outer");
    rt::Ref<UIPanel> outer = AddScript<UIPanel>(outerGo);
    rt::Ref<UIPanel> inner = AddScript<UIPanel>(MakeChild("inner", outerGo));
    Frame();
    struct Case
    {
        const char* name;
        int32_t outerMode, innerMode;
        const char* batchShader; // what the widgets bring
        std::string chosen;
        bool suffix, mask;
    };
    const std::string colored = kUIDefaultShaderName;
    const Case cases[] = {
        {"no clipping", UIPanel::None, UIPanel::None, kUIDefaultShaderName, colored, false, false},
        {"one region", UIPanel::None, UIPanel::SoftEdge, kUIDefaultShaderName, "Hidden/" + colored + " 1", false, false},
        {"two nested regions", UIPanel::SoftEdge, UIPanel::SoftEdge, kUIDefaultShaderName, "Hidden/" + colored + " 2",
         false, false},
        {"a variant's name comes back to its base", UIPanel::None, UIPanel::SoftEdge, "Hidden/UI/Colored 3",
         "Hidden/" + colored + " 1", false, false},
        {"mask texture", UIPanel::None, UIPanel::MaskTexture, kUIDefaultShaderName,
         "Hidden/" + colored + " (TextureClip)", false, true},
        {"the font shader draws as text", UIPanel::None, UIPanel::None, kUIFontShaderName, kUITextShaderName, false,
         false},
    };
    for (const Case& c : cases)
    {
        // Both modes are set in every row, so nothing is carried over from the row before.
        outer->SetClippingMode(c.outerMode);
        inner->SetClippingMode(c.innerMode);
        rt::Ref<UIDrawCall> dc = UIDrawCall::CreateDrawCall(S("dc"));
        // The draw call belongs to the inner panel; the outer one counts only because it is the
        // parent.
        dc->clipPanel = inner;
        dc->SetBatchShader(OlvexEngine::Shader::Find(S(c.batchShader)));
        ASSERT_TRUE(dc->batchShader) << c.name;
        dc->RemakeMaterial();
        EXPECT_EQ(ShaderName(dc.get()), c.chosen) << c.name;
        // The material has to be made with the chosen shader too, not just have it noted in the
        // draw call.
        EXPECT_EQ(U(dc->liveMaterial->get_shader()->get_name()), c.chosen) << c.name;
        // False in every row, since each variant asked for here exists. The suffix is the fallback
        // for a missing one.
        EXPECT_EQ(dc->suffixClipShader, c.suffix) << c.name;
        EXPECT_EQ(dc->maskClip, c.mask) << c.name;
        UIDrawCall::DestroyDrawCall(dc);
    }
}

TEST_F(DrawCalls, APooledDrawCallTakesItsMaterialUpAgainOnlyForTheSameBatch)
{
    GO go = MakeObject("panel");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(go);
    Frame();
    // Both materials use the same shader and differ only as objects, so a match by shader name
    // alone would wrongly take b for a.
    const rt::Ref<OlvexEngine::Material> a = MaterialFor(kUIDefaultShaderName), b = MaterialFor(kUIDefaultShaderName);
    const rt::Ref<OlvexEngine::Texture> white = WhiteTexture();
    // Makes a draw call for a batch and fills one quad, so that it has a made material to keep.
    auto made = [&](const rt::Ref<OlvexEngine::Material>& m) {
        rt::Ref<UIDrawCall> dc = UIDrawCall::CreateDrawCall(panel, m, white, nullptr);
        dc->clipPanel = panel;
        Fill(dc.get(), 4);
        dc->UpdateGeometry(1);
        return dc;
    };
    // Destroying is deferred to the end of the frame, and a destroyed draw call's material goes at
    // the end of the next: two frames run before each look.
    auto alive = [&](OlvexEngine::Material* m) {
        Frame();
        Frame();
        return NativeObjectOrNull<::Material>(m) != nullptr;
    };
    struct Case
    {
        const char* name;
        bool otherMaterial;
        bool handedOut; // a render callback was given the material before the draw call went back
        bool kept;
    };
    const Case cases[] = {
        {"the same batch", false, false, true},
        {"another material", true, false, false},
        {"the same batch after a callback had the material", false, true, false},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIDrawCall> first = made(a);
        OlvexEngine::Material* material = first->liveMaterial.get();
        ASSERT_TRUE(alive(material)) << c.name;
        if (c.handedOut)
        {
            first->onRenderCallback = rt::MakeDelegate<void(rt::Ref<OlvexEngine::Material>)>([](rt::Ref<OlvexEngine::Material>) {});
            // This call passes the made material to the callback. From then on other code may have
            // changed it, so it may not be taken up again for a later batch.
            first->OnWillRenderObject();
        }
        UIDrawCall::DestroyDrawCall(first);
        // A material that was handed out is destroyed when its draw call goes back to the pool;
        // one that was not waits there with it.
        EXPECT_EQ(alive(material), !c.handedOut) << c.name << ": kept in the pool";
        rt::Ref<UIDrawCall> again = made(c.otherMaterial ? b : a);
        // The draw call object is reused in every row; only its material depends on the batch.
        EXPECT_EQ(again.get(), first.get()) << c.name;
        EXPECT_EQ(again->liveMaterial.get() == material, c.kept) << c.name;
        EXPECT_EQ(alive(material), c.kept) << c.name;
        // Whichever material is used, the renderer must show the current one and not a destroyed
        // one from before.
        EXPECT_EQ(again->meshRenderer->get_sharedMaterial().get(), again->liveMaterial.get()) << c.name;
        EXPECT_EQ(again->liveMaterial->get_mainTexture().get(), white.get()) << c.name;
        UIDrawCall::DestroyDrawCall(again);
        // Empties the pool, so the next row cannot be given this row's draw call.
        UIDrawCall::ReleaseIdle();
    }

    // Of two pooled draw calls, the one whose material was made for the batch comes back, though
    // the other went back last; releasing the pool destroys both materials.
    rt::Ref<UIDrawCall> forA = made(a), forB = made(b);
    OlvexEngine::Material* materialA = forA->liveMaterial.get();
    OlvexEngine::Material* materialB = forB->liveMaterial.get();
    UIDrawCall::DestroyDrawCall(forA);
    UIDrawCall::DestroyDrawCall(forB);
    // forB went back last, so a pool that simply took its newest entry would return it here and
    // the kept material would be lost.
    rt::Ref<UIDrawCall> back = made(a);
    EXPECT_EQ(back.get(), forA.get());
    EXPECT_EQ(back->liveMaterial.get(), materialA);
    // Returned once more, so that releasing the pool finds both draw calls in it and destroys both
    // materials.
    UIDrawCall::DestroyDrawCall(back);
    UIDrawCall::ReleaseIdle();
    EXPECT_FALSE(alive(materialA));
    EXPECT_FALSE(alive(materialB));
}

// While playing, clearing every draw call puts them all in the pool (switched off, taken again by
// the next batches) and releasing the pool then destroys their objects; none is left switched off
// outside both lists.
TEST_F(DrawCalls, ClearingAllWhilePlayingPoolsEveryDrawCall)
{
    GO go = MakeObject("panel");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(go);
    Frame();
    const rt::Ref<OlvexEngine::Material> m = MaterialFor(kUIDefaultShaderName);
    const rt::Ref<UIDrawCall> first = UIDrawCall::CreateDrawCall(panel, m, WhiteTexture(), nullptr);
    const rt::Ref<UIDrawCall> second = UIDrawCall::CreateDrawCall(panel, m, WhiteTexture(), nullptr);
    // The objects are held separately because the test still asks about them after their draw
    // calls have been destroyed.
    const rt::Ref<OlvexEngine::GameObject> objects[] = {first->get_gameObject(), second->get_gameObject()};
    // Compared as a difference, since the pool may already hold draw calls when the test begins.
    const int32_t idleBefore = UIDrawCall::GetIdleList()->count;
    UIDrawCall::ClearAll();
    EXPECT_EQ(UIDrawCall::GetActiveList()->count, 0);
    ASSERT_EQ(UIDrawCall::GetIdleList()->count, idleBefore + 2) << "both wait in the pool";
    for (const rt::Ref<OlvexEngine::GameObject>& object : objects)
        EXPECT_FALSE(object->get_activeSelf());
    const rt::Ref<UIDrawCall> again = UIDrawCall::CreateDrawCall(panel, m, WhiteTexture(), nullptr);
    EXPECT_TRUE(again.get() == first.get() || again.get() == second.get()) << "a pooled one is taken";
    EXPECT_TRUE(again->get_gameObject()->get_activeSelf());
    // At this point one draw call is active again and the other is idle, so both lists have to be
    // emptied.
    UIDrawCall::ReleaseAll();
    Frame();
    for (const rt::Ref<OlvexEngine::GameObject>& object : objects)
        EXPECT_FALSE(Alive(object.get())) << "released with the pool";
}

// A colour property carries four plain numbers to the shader: first the region as offset and
// scale, then the edge sharpness with the sine and cosine of the rotation.
TEST_F(DrawCalls, ClipParametersCarrySharpnessAndRotation)
{
    GO go = MakeObject("clip");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(go);
    panel->SetClippingMode(UIPanel::SoftEdge);
    panel->set_baseClipRegion(Vector4(0, 0, 300, 200));
    panel->SetEdgeSoftness(Vector2(0, 8));
    Frame();
    // Works out shaderClipRect, the centre and half size of the region: 300 x 200 becomes 150 and
    // 100. It has to run before OnWillRenderObject, which passes the region on.
    panel->PlaceDrawCalls();
    EXPECT_EQ(panel->shaderClipRect, Vector4(0, 0, 150, 100));
    rt::Ref<UIDrawCall> dc = UIDrawCall::CreateDrawCall(S("dc"));
    dc->clipPanel = panel;
    dc->SetBatchShader(OlvexEngine::Shader::Find(S(kUIDefaultShaderName)));
    dc->OnWillRenderObject();
    ASSERT_TRUE(dc->liveMaterial);
    const OlvexEngine::Color range = dc->liveMaterial->GetColor(S(kUIClipRectNames[0]));
    // The parts are minus the centre over the half size, then one over the half size. A centre of
    // zero gives -0.0, which compares equal to 0.
    EXPECT_EQ(OlvexEngine::Vector4(range.r, range.g, range.b, range.a), Vector4(-0.0f, -0.0f, 1 / 150.0f, 1 / 100.0f));
    const OlvexEngine::Color edge = dc->liveMaterial->GetColor(S(kUIClipEdgeNames[0]));
    EXPECT_EQ(edge.r, 1000.0f) << "no softness across x";
    // Sharpness is the half size over the softness. Across x the softness is 0, so the fixed value
    // 1000 stands in for the division.
    EXPECT_EQ(edge.g, 12.5f) << "100 / 8";
    EXPECT_EQ(edge.b, 0.0f);
    EXPECT_EQ(edge.a, 1.0f);
    // Regions past the fourth reach nothing, and a rotated outer region is applied by its z angle.
    dc->SetClipParams(4, Vector4(1, 1, 1, 1), Vector2(0, 0), 0);
    // Half sizes 50 and 40 with softness 5 and 0 give a sharpness of 50 / 5 = 10 across x and the
    // fixed 1000 across y.
    dc->SetClipParams(1, Vector4(10, 20, 50, 40), Vector2(5, 0), 90);
    const OlvexEngine::Color turned = dc->liveMaterial->GetColor(S(kUIClipEdgeNames[1]));
    EXPECT_EQ(turned.r, 10.0f);
    EXPECT_EQ(turned.g, 1000.0f);
    // The angle is negated first: the sine of -90 degrees is -1 and the cosine is 0. Without a
    // rotation the pair is 0 and 1, as above.
    EXPECT_NEAR(turned.b, -1.0f, 1e-6f);
    EXPECT_NEAR(turned.a, 0.0f, 1e-6f);
    const OlvexEngine::Color moved = dc->liveMaterial->GetColor(S(kUIClipRectNames[1]));
    // From the centre (10, 20) and half size (50, 40): -10 / 50, -20 / 40, 1 / 50 and 1 / 40.
    EXPECT_EQ(OlvexEngine::Vector4(moved.r, moved.g, moved.b, moved.a), Vector4(-0.2f, -0.5f, 0.02f, 0.025f));
}
// The fallback: with no numbered variant to be found, the base name with the soft clip suffix is
// looked up, and the region then reaches the shader by other properties.
TEST_F(DrawCalls, WithoutAOneRegionVariantTheSoftClipShaderCarriesTheRegion)
{
    // The mapper without the numbered one-region variant, as an older set of shaders would be.
    const std::string numbered = std::string(kUIHiddenPrefix) + kUIDefaultShaderName + kUIClipSeparator + "1";
    // The list is rebuilt with one shader left out, and the name index is made anew because the
    // lookup by name depends on it.
    m_Mapper->GetShaders().Clear();
    for (Shader* shader : m_Shaders)
        if (numbered != shader->GetObjectName())
            m_Mapper->GetShaders().Add(PPtr<Shader>(shader), shader->GetObjectName());
    m_Mapper->GetShaders().RebuildNameIndex();
    // Confirms that the variant is really gone; otherwise the fallback would never be reached.
    ASSERT_FALSE(OlvexEngine::Shader::Find(S(numbered.c_str())));

    GO go = MakeObject("clip");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(go);
    panel->SetClippingMode(UIPanel::SoftEdge);
    panel->set_baseClipRegion(Vector4(20, 10, 300, 200));
    panel->SetEdgeSoftness(Vector2(0, 8));
    Frame();
    panel->PlaceDrawCalls();
    rt::Ref<UIDrawCall> dc = UIDrawCall::CreateDrawCall(S("dc"));
    // The region comes from this panel, so clipPanel has to be set before the material is made in
    // OnWillRenderObject.
    dc->clipPanel = panel;
    dc->SetBatchShader(OlvexEngine::Shader::Find(S(kUIDefaultShaderName)));
    dc->OnWillRenderObject();
    EXPECT_TRUE(dc->suffixClipShader);
    EXPECT_EQ(ShaderName(dc.get()), std::string(kUIDefaultShaderName) + kUISoftClipSuffix);
    const OlvexEngine::Color sharpness = dc->liveMaterial->GetColor(S(kUIClipSharpnessName));
    // The same sharpness as with the numbered variant, 1000 and 100 / 8 = 12.5, but in a property
    // of its own and without a rotation.
    EXPECT_EQ(OlvexEngine::Vector4(sharpness.r, sharpness.g, sharpness.b, sharpness.a), Vector4(1000, 12.5f, 0, 0));
    // A range worked out for this region would be about (-0.13, -0.1, 0.0067, 0.01), so four zeros
    // show that none was written here.
    const OlvexEngine::Color range = dc->liveMaterial->GetColor(S(kUIClipRectNames[0]));
    EXPECT_EQ(OlvexEngine::Vector4(range.r, range.g, range.b, range.a), Vector4(0, 0, 0, 0))
        << "the range travels in the main texture's scale and offset instead";
}
} // namespace
} // namespace toolkit_test
