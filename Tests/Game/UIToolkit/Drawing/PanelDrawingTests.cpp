// Panels that draw: widgets batched into draw calls by depth and material (a batch going on past
// draw calls its widget does not overlap, and a change that breaks that order), where a new widget
// lands, refills that drop hidden widgets, and the whole road on Mesa: a panel's draw calls
// rendered through a camera, the pixels where the widgets are, and soft clipping fading them out.
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <cstdlib>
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
using Mat = rt::Ref<OlvexEngine::Material>;

class PanelDrawing : public DrawingWorld
{
protected:
    struct Span
    {
        int32_t first, last, widgets;
        UIDrawCall* dc;
    };
    static std::vector<Span> Spans(UIPanel* panel)
    {
        std::vector<Span> spans;
        for (int32_t i = 0; i < panel->drawCallList->count; ++i)
        {
            UIDrawCall* dc = (*panel->drawCallList->buffer)[i].get();
            spans.push_back({dc->firstDepth, dc->lastDepth, dc->widgetTotal, dc});
        }
        return spans;
    }
};

TEST_F(PanelDrawing, NeighboursOfOneMaterialShareADrawCall)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    Mat a = MaterialFor(kUIDefaultShaderName), b = MaterialFor(kUIDefaultShaderName);
    Quad(root, 4, a);
    Quad(root, 1, a);
    Quad(root, 3, b);
    Quad(root, 2, a);
    Frame();
    const std::vector<Span> spans = Spans(panel.get());
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ((std::vector<int32_t>{spans[0].first, spans[0].last, spans[0].widgets}), (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ((std::vector<int32_t>{spans[1].first, spans[1].last, spans[1].widgets}), (std::vector<int32_t>{3, 3, 1}));
    EXPECT_EQ((std::vector<int32_t>{spans[2].first, spans[2].last, spans[2].widgets}), (std::vector<int32_t>{4, 4, 1}));
    EXPECT_EQ(spans[0].dc->GetSourceMaterial().get(), a.get());
    EXPECT_EQ(spans[1].dc->GetSourceMaterial().get(), b.get());
    EXPECT_EQ(spans[0].dc->GetTriangleCount(), 4);
    EXPECT_EQ(spans[0].dc->GetFinalRenderQueue(), 3000);
    EXPECT_EQ(spans[2].dc->GetFinalRenderQueue(), 3002);

    // Where a newly added widget lands: inside a span of its material it only dirties that draw
    // call; anywhere else the panel rebuilds.
    Mat c = MaterialFor(kUIDefaultShaderName);
    struct Case
    {
        const char* name;
        int32_t depth;
        Mat material;
        int32_t assigned; // index of the draw call it joins, -1 none
        bool rebuild;
    };
    const Case cases[] = {
        {"depth 2, material A", 2, a, 0, false},
        {"depth 2, material B", 2, b, -1, true},
        {"depth 5, material C", 5, c, -1, true},
        {"depth 3, material B", 3, b, 1, false},
    };
    for (const Case& k : cases)
    {
        panel->rebuildPending = false;
        for (const Span& s : spans)
            s.dc->dirty = false;
        rt::Ref<QuadWidget> w = Quad(root, k.depth, k.material);
        w->RebuildGeometry(OlvexEngine::Time::get_frameCount()); // it has vertices before it joins
        rt::Ref<UIDrawCall> dc = panel->InsertWidget(w);
        EXPECT_EQ(dc.get(), k.assigned < 0 ? nullptr : spans[size_t(k.assigned)].dc) << k.name;
        EXPECT_EQ(panel->rebuildPending, k.rebuild) << k.name;
        for (size_t i = 0; i < spans.size(); ++i)
            EXPECT_EQ(spans[i].dc->dirty, int32_t(i) == k.assigned) << k.name << " draw call " << i;
        panel->DetachWidget(w);
        OlvexEngine::Object::DestroyImmediate(w->get_gameObject());
    }
}

// Two batches: A at depth 1 and B at depth 2 on one spot, a third widget of A at depth 3.
class ThreeWidgets : public PanelDrawing
{
protected:
    void Build()
    {
        root = MakeObject("root");
        panel = AddScript<UIPanel>(root);
        a = MaterialFor(kUIDefaultShaderName);
        b = MaterialFor(kUIDefaultShaderName);
        first = Sized(1, a, Vector3(0, 0, 0));
        other = Sized(2, b, Vector3(0, 0, 0));
        third = Sized(3, a, Vector3(40, 0, 0));
    }
    rt::Ref<QuadWidget> Sized(int32_t depth, const Mat& m, Vector3 at)
    {
        rt::Ref<QuadWidget> w = Quad(root, depth, m);
        w->get_transform()->set_localPosition(at);
        w->SetSize(20, 20);
        return w;
    }
    void RebuildWith(Vector3 thirdAt, Vector3 otherAt = Vector3(0, 0, 0))
    {
        third->get_transform()->set_localPosition(thirdAt);
        other->get_transform()->set_localPosition(otherAt);
        panel->RequestRebuild();
        Frame();
    }

public: // the cases name the widgets by member
    GO root;
    rt::Ref<UIPanel> panel;
    Mat a, b;
    rt::Ref<QuadWidget> first, other, third;
};

TEST_F(ThreeWidgets, ABatchGoesOnPastADrawCallItsWidgetDoesNotOverlap)
{
    Build();
    struct Case
    {
        const char* name;
        Vector3 thirdAt;
        int32_t drawCalls;
    };
    const Case cases[] = {
        {"apart from the other batch", Vector3(40, 0, 0), 2},
        {"over the other batch", Vector3(5, 5, 0), 3},
        {"edge to edge with it (counts as touching)", Vector3(20, 0, 0), 3},
        {"off the plane, no camera to say how it shows", Vector3(40, 0, 3), 3},
    };
    for (const Case& c : cases)
    {
        RebuildWith(c.thirdAt);
        ASSERT_EQ(panel->drawCallList->count, c.drawCalls) << c.name;
        const bool joined = c.drawCalls == 2;
        EXPECT_EQ(panel->reordered, joined) << c.name;
        EXPECT_EQ(third->drawCall.get() == first->drawCall.get(), joined) << c.name;
        EXPECT_EQ(first->drawCall->widgetTotal, joined ? 2 : 1) << c.name;
        EXPECT_EQ(first->drawCall->GetTriangleCount(), joined ? 4 : 2) << c.name;
        EXPECT_EQ(third->drawCall.get(), (*panel->drawCallList->buffer)[joined ? 0 : 2].get()) << c.name;
    }
}

TEST_F(ThreeWidgets, AMoveAcrossTheOrderTheBatchWasDrawnInRebuildsThePanel)
{
    Build();
    struct Case
    {
        const char* name;
        rt::Ref<QuadWidget> ThreeWidgets::*moved;
        rt::Ref<QuadWidget> ThreeWidgets::*still; // in a draw call the move leaves alone
        Vector3 to;
        bool rebuilt;
        int32_t drawCalls;
    };
    const Case cases[] = {
        {"the widget drawn ahead moves on, still apart", &ThreeWidgets::third, &ThreeWidgets::other, Vector3(80, 0, 0),
         false, 2},
        {"the widget drawn ahead moves over the other batch", &ThreeWidgets::third, &ThreeWidgets::other,
         Vector3(5, 5, 0), true, 3},
        {"the other batch moves over the widget drawn ahead", &ThreeWidgets::other, &ThreeWidgets::first,
         Vector3(45, 0, 0), true, 3},
        {"the first widget moves, in the order it is drawn in", &ThreeWidgets::first, &ThreeWidgets::other,
         Vector3(0, 5, 0), false, 2},
    };
    for (const Case& c : cases)
    {
        first->get_transform()->set_localPosition(Vector3(0, 0, 0));
        RebuildWith(Vector3(40, 0, 0));
        ASSERT_EQ(panel->drawCallList->count, 2) << c.name;
        const int64_t stamp = ((*this).*(c.still))->drawCall->fillStamp;
        ((*this).*(c.moved))->get_transform()->set_localPosition(c.to);
        Frame();
        EXPECT_EQ(panel->drawCallList->count, c.drawCalls) << c.name;
        // Only a rebuild fills a draw call none of whose widgets changed.
        EXPECT_EQ(((*this).*(c.still))->drawCall->fillStamp != stamp, c.rebuilt) << c.name;
        if (c.drawCalls == 3)
            EXPECT_EQ(third->drawCall.get(), (*panel->drawCallList->buffer)[2].get()) << c.name;
    }
}

TEST_F(PanelDrawing, RefillsDropHiddenWidgetsAndReturnEmptyDrawCalls)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    Mat a = MaterialFor(kUIDefaultShaderName), b = MaterialFor(kUIDefaultShaderName);
    rt::Ref<QuadWidget> first = Quad(root, 1, a);
    rt::Ref<QuadWidget> middle = Quad(root, 2, a);
    rt::Ref<QuadWidget> last = Quad(root, 3, a);
    rt::Ref<QuadWidget> other = Quad(root, 4, b);
    Frame();
    ASSERT_EQ(panel->drawCallList->count, 2);
    UIDrawCall* shared = (*panel->drawCallList->buffer)[0].get();
    ASSERT_EQ(shared->widgetTotal, 3);

    // Hidden inside the span: only that draw call is refilled, without the widget.
    middle->SetAlpha(0.0005f);
    Frame();
    EXPECT_FALSE(panel->rebuildPending);
    EXPECT_EQ((*panel->drawCallList->buffer)[0].get(), shared);
    EXPECT_EQ(shared->widgetTotal, 2);
    EXPECT_EQ(shared->GetTriangleCount(), 4);
    EXPECT_EQ(middle->drawCall.get(), nullptr);

    // The only widget of a draw call hidden: the draw call goes back to the pool.
    UIDrawCall* alone = (*panel->drawCallList->buffer)[1].get();
    other->SetAlpha(0.0f);
    Frame();
    EXPECT_EQ(panel->drawCallList->count, 1);
    EXPECT_EQ(UIDrawCall::GetIdleList()->count, 1);
    EXPECT_EQ((*UIDrawCall::GetIdleList()->buffer)[0].get(), alone);

    // Removing a widget at the span's edge rebuilds; inside it only dirties.
    middle->SetAlpha(1.0f);
    Frame();
    ASSERT_EQ(shared->widgetTotal, 3);
    panel->DetachWidget(middle);
    EXPECT_FALSE(panel->rebuildPending);
    EXPECT_TRUE(shared->dirty);
    panel->DetachWidget(last);
    EXPECT_TRUE(panel->rebuildPending);
}

TEST_F(PanelDrawing, ARunPastTheVertexLimitSplitsIntoMoreDrawCalls)
{
    // Three widgets of one material with 24,000 vertices each: together past what one mesh takes.
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    Mat a = MaterialFor(kUIDefaultShaderName);
    rt::Ref<QuadWidget> w[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        w[i] = Quad(root, i + 1, a);
        w[i]->quads = 6000;
    }
    struct Expected
    {
        int32_t first, last, widgets, triangles;
    };
    auto check = [](UIPanel* p, const char* step, const std::vector<Expected>& expected) {
        const std::vector<Span> spans = Spans(p);
        ASSERT_EQ(spans.size(), expected.size()) << step;
        for (size_t i = 0; i < spans.size(); ++i)
        {
            const Expected& e = expected[i];
            EXPECT_EQ((std::vector<int32_t>{spans[i].first, spans[i].last, spans[i].widgets}),
                      (std::vector<int32_t>{e.first, e.last, e.widgets}))
                << step << ", draw call " << i;
            EXPECT_EQ(spans[i].dc->GetTriangleCount(), e.triangles) << step << ", draw call " << i;
            EXPECT_EQ(spans[i].dc->GetFinalRenderQueue(), 3000 + int32_t(i)) << step;
        }
    };
    EntryLog log;
    Frame();
    check(panel.get(), "built", {{1, 2, 2, 24000}, {3, 3, 1, 12000}});

    // A widget that grows past the limit inside its draw call: the refill gives way to a rebuild in
    // the same pass, never a refused mesh.
    w[0]->quads = 12000;
    w[0]->MarkChanged();
    Frame();
    check(panel.get(), "grown", {{1, 1, 1, 24000}, {2, 3, 2, 24000}});
    EXPECT_FALSE(panel->rebuildPending);
    EXPECT_EQ(log.Count("too many vertices"), 0);
}

void NoRenderWork(rt::Ref<OlvexEngine::Material>) {}

TEST_F(PanelDrawing, AChangedWidgetIsWrittenOverItsOwnVerticesExactlyAsARefillWritesThem)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    Mat a = MaterialFor(kUIDefaultShaderName);
    rt::Ref<QuadWidget> w[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        w[i] = Quad(root, i + 1, a);
        w[i]->get_transform()->set_localPosition(Vector3(float(i) * 120.0f, 0.0f, 0.0f));
    }
    Frame();
    ASSERT_EQ(panel->drawCallList->count, 1);
    UIDrawCall* dc = (*panel->drawCallList->buffer)[0].get();
    ASSERT_EQ(dc->widgetTotal, 4);

    struct MeshState
    {
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA> colours;
    };
    auto read = [](UIDrawCall* d) {
        const ::Mesh* mesh = NativeObjectOrNull<::Mesh>(d->mesh.get());
        MeshState m;
        m.positions.resize(mesh->GetVertexCount());
        m.colours.resize(mesh->GetVertexCount());
        mesh->ExtractVertexArray(m.positions.data());
        mesh->ExtractColorArray(m.colours.data());
        return m;
    };
    enum Change
    {
        Move,
        Recolour,
        MoreQuads,
        SwapRenderCallback,
        NormalsOn,
    };
    struct Case
    {
        const char* name;
        Change change;
        bool patched; // written in place; otherwise the draw call is refilled
    };
    const Case cases[] = {
        {"a widget moved", Move, true},
        {"a widget took a new colour", Recolour, true},
        {"a widget grew a second quad", MoreQuads, false},
        {"another widget swapped its render callback", SwapRenderCallback, false},
        {"the panel now emits normals", NormalsOn, false},
    };
    for (const Case& c : cases)
    {
        switch (c.change)
        {
        case Move:
            w[1]->get_transform()->set_localPosition(Vector3(130.0f, 45.0f, 0.0f));
            break;
        case Recolour:
            w[2]->tint = Color32(10, 200, 30, 255);
            w[2]->MarkChanged();
            break;
        case MoreQuads:
            w[1]->quads = 2;
            w[1]->MarkChanged();
            break;
        case SwapRenderCallback:
            w[0]->SetOnDrawCallRender(rt::MakeDelegate<void(rt::Ref<OlvexEngine::Material>)>(&NoRenderWork));
            w[3]->get_transform()->set_localPosition(Vector3(400.0f, 10.0f, 0.0f));
            break;
        case NormalsOn:
            panel->emitNormals = true;
            w[3]->get_transform()->set_localPosition(Vector3(400.0f, 20.0f, 0.0f));
            break;
        }
        const int64_t stamp = dc->fillStamp;
        Frame();
        ASSERT_EQ(panel->drawCallList->count, 1) << c.name;
        ASSERT_EQ((*panel->drawCallList->buffer)[0].get(), dc) << c.name;
        EXPECT_EQ(dc->fillStamp == stamp, c.patched) << c.name;
        EXPECT_FALSE(dc->dirty) << c.name;
        EXPECT_EQ(dc->widgetTotal, 4) << c.name;
        const MeshState patched = read(dc);

        // What a refill of the same widgets gives.
        dc->dirty = true;
        Frame();
        EXPECT_NE(dc->fillStamp, stamp) << c.name;
        const MeshState refilled = read(dc);
        ASSERT_EQ(patched.positions.size(), refilled.positions.size()) << c.name;
        for (size_t v = 0; v < patched.positions.size(); ++v)
        {
            EXPECT_EQ(patched.positions[v], refilled.positions[v]) << c.name << ", vertex " << v;
            EXPECT_EQ(patched.colours[v], refilled.colours[v]) << c.name << ", vertex " << v;
        }
    }
    // The moved widget's corner is where it now stands in the panel.
    EXPECT_EQ(read(dc).positions[4], Vector3f(80.0f, -5.0f, 0.0f));
}

int g_firstCallbackRuns = 0;
int g_secondCallbackRuns = 0;
void FirstRenderWork(rt::Ref<OlvexEngine::Material>) { ++g_firstCallbackRuns; }
void SecondRenderWork(rt::Ref<OlvexEngine::Material>) { ++g_secondCallbackRuns; }

// Several draw calls refilled in one frame end as each refilled on its own: with its own widgets,
// vertices and render callbacks, also when one of them empties; one that outgrows its mesh leaves
// what a rebuild leaves.
TEST_F(PanelDrawing, DrawCallsRefilledInOneFrameEndAsEachRefilledAlone)
{
    struct DrawCallState
    {
        int32_t widgets, triangles, firstRuns, secondRuns;
        std::vector<Vector3f> positions;
        std::vector<ColorRGBA> colours;
        bool operator==(const DrawCallState&) const = default;
    };
    auto states = [](UIPanel* p) {
        std::vector<DrawCallState> out;
        for (int32_t i = 0; i < p->drawCallList->count; ++i)
        {
            UIDrawCall* dc = (*p->drawCallList->buffer)[i].get();
            DrawCallState s{dc->widgetTotal, dc->GetTriangleCount(), 0, 0, {}, {}};
            if (dc->onRenderCallback)
            {
                g_firstCallbackRuns = g_secondCallbackRuns = 0;
                dc->onRenderCallback->Invoke(nullptr);
                s.firstRuns = g_firstCallbackRuns;
                s.secondRuns = g_secondCallbackRuns;
            }
            const ::Mesh* mesh = NativeObjectOrNull<::Mesh>(dc->mesh.get());
            s.positions.resize(mesh->GetVertexCount());
            s.colours.resize(mesh->GetVertexCount());
            mesh->ExtractVertexArray(s.positions.data());
            mesh->ExtractColorArray(s.colours.data());
            // The drawn vertices: the mesh may also hold a spare tail left from earlier fills.
            s.positions.resize(size_t(s.triangles) * 2);
            s.colours.resize(size_t(s.triangles) * 2);
            out.push_back(std::move(s));
        }
        return out;
    };
    enum Change
    {
        GrowEveryRun,   // one widget of each draw call grows a quad
        HideAndGrow,    // a widget hidden in the first draw call, one grown in the last
        EmptyTheMiddle, // the middle draw call's only widget hidden, its neighbours grown
        Callbacks,      // render callbacks on widgets of the first and last draw calls
        Outgrow,        // the first draw call past the vertex limit, the last one grown
    };
    struct Case
    {
        const char* name;
        Change change;
        size_t drawCalls; // after the frame
    };
    const Case cases[] = {
        {"a widget of each draw call grown", GrowEveryRun, 3},
        {"one hidden, one grown", HideAndGrow, 3},
        {"the middle draw call emptied", EmptyTheMiddle, 2},
        {"render callbacks in two draw calls", Callbacks, 3},
        {"the first draw call outgrows its mesh", Outgrow, 4},
    };
    for (const Case& c : cases)
    {
        // Depths 1, 2 of material a, 3 of b, 4, 5 of a again: three draw calls.
        GO root = MakeObject("root");
        rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
        Mat a = MaterialFor(kUIDefaultShaderName), b = MaterialFor(kUIDefaultShaderName);
        rt::Ref<QuadWidget> w[5];
        for (int32_t i = 0; i < 5; ++i)
        {
            w[i] = Quad(root, i + 1, i == 2 ? b : a);
            w[i]->get_transform()->set_localPosition(Vector3(float(i) * 60.0f - 120.0f, float(i) * 10.0f, 0.0f));
        }
        Frame();
        ASSERT_EQ(panel->drawCallList->count, 3) << c.name;
        auto grow = [&](int32_t i, int32_t quads) {
            w[i]->quads = quads;
            w[i]->MarkChanged();
        };
        switch (c.change)
        {
        case GrowEveryRun:
            grow(0, 2);
            grow(2, 3);
            grow(4, 2);
            break;
        case HideAndGrow:
            w[1]->SetAlpha(0.0f);
            grow(3, 4);
            break;
        case EmptyTheMiddle:
            w[2]->SetAlpha(0.0f);
            grow(1, 2);
            grow(3, 2);
            break;
        case Callbacks:
            w[1]->SetOnDrawCallRender(rt::MakeDelegate<void(rt::Ref<OlvexEngine::Material>)>(&FirstRenderWork));
            w[4]->SetOnDrawCallRender(rt::MakeDelegate<void(rt::Ref<OlvexEngine::Material>)>(&SecondRenderWork));
            w[0]->SetOnDrawCallRender(rt::MakeDelegate<void(rt::Ref<OlvexEngine::Material>)>(&SecondRenderWork));
            grow(1, 2);
            grow(4, 2);
            break;
        case Outgrow:
            grow(0, 10000);
            grow(1, 7000);
            grow(4, 3);
            break;
        }
        Frame();
        EXPECT_FALSE(panel->rebuildPending) << c.name;
        const std::vector<DrawCallState> refilled = states(panel.get());
        EXPECT_EQ(refilled.size(), c.drawCalls) << c.name;
        for (int32_t i = 0; i < panel->drawCallList->count && c.change != Outgrow; ++i)
            EXPECT_FALSE((*panel->drawCallList->buffer)[i]->dirty) << c.name << ", draw call " << i;
        if (c.change == Callbacks)
        {
            ASSERT_EQ(refilled.size(), 3u);
            EXPECT_EQ((std::vector<int>{refilled[0].firstRuns, refilled[0].secondRuns}), (std::vector<int>{1, 1}));
            EXPECT_EQ((std::vector<int>{refilled[1].firstRuns, refilled[1].secondRuns}), (std::vector<int>{0, 0}));
            EXPECT_EQ((std::vector<int>{refilled[2].firstRuns, refilled[2].secondRuns}), (std::vector<int>{0, 1}));
        }

        // What each draw call refilled on its own gives; after an outgrown one, what a rebuild gives.
        if (c.change == Outgrow)
        {
            panel->rebuildPending = true;
            Frame();
        }
        else
        {
            for (int32_t i = 0; i < panel->drawCallList->count; ++i)
                ASSERT_TRUE(panel->RefillDrawCall((*panel->drawCallList->buffer)[i].get())) << c.name;
        }
        const std::vector<DrawCallState> alone = states(panel.get());
        ASSERT_EQ(refilled.size(), alone.size()) << c.name;
        for (size_t i = 0; i < alone.size(); ++i)
        {
            EXPECT_EQ((std::vector<int32_t>{refilled[i].widgets, refilled[i].triangles}),
                      (std::vector<int32_t>{alone[i].widgets, alone[i].triangles}))
                << c.name << ", draw call " << i;
            EXPECT_TRUE(refilled[i] == alone[i]) << c.name << ", draw call " << i;
        }
        OlvexEngine::Object::DestroyImmediate(root);
        Frame();
    }
}

// A refill places the widget with its transform of this frame, also when the widget's change
// flag cannot tell it moved.
TEST_F(PanelDrawing, ARecolouredWidgetIsPlacedWhereItStandsThisFrame)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    Mat a = MaterialFor(kUIDefaultShaderName);
    rt::Ref<QuadWidget> w = Quad(root, 1, a);
    Frame();
    ASSERT_EQ(panel->drawCallList->count, 1);
    enum Hidden
    {
        FlagCleared,   // the game moved it and cleared the transform's change flag
        StaticWidgets, // its panel does not watch its widgets' transforms
    };
    struct Case
    {
        const char* name;
        Hidden how;
        Vector3 position;
        Vector3 corner; // its first vertex in panel space
    };
    const Case cases[] = {
        {"change flag cleared", FlagCleared, Vector3(30.0f, 20.0f, 0.0f), Vector3(-20.0f, -30.0f, 0.0f)},
        {"static widgets", StaticWidgets, Vector3(-40.0f, 10.0f, 0.0f), Vector3(-90.0f, -40.0f, 0.0f)},
    };
    uint8_t red = 0;
    for (const Case& c : cases)
    {
        panel->staticWidgets = c.how == StaticWidgets;
        w->get_transform()->set_localPosition(c.position);
        if (c.how == FlagCleared)
            w->get_transform()->set_hasChanged(false);
        w->tint = Color32(red += 40, 200, 30, 255);
        w->MarkChanged();
        Frame();
        UIDrawCall* dc = (*panel->drawCallList->buffer)[0].get();
        const ::Mesh* mesh = NativeObjectOrNull<::Mesh>(dc->mesh.get());
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->ExtractVertexArray(positions.data());
        ASSERT_FALSE(positions.empty()) << c.name;
        EXPECT_EQ(positions[0], Vector3f(c.corner.x, c.corner.y, c.corner.z)) << c.name;
        EXPECT_EQ((*w->geometry->panelVertices->buffer)[0], c.corner) << c.name;
    }
}

// A patch after a move writes only the positions: the colours the draw call holds must be those of
// the widget's latest fill, wherever that fill was made.
TEST_F(PanelDrawing, AMovedWidgetShowsTheColoursOfItsLatestFill)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    Mat a = MaterialFor(kUIDefaultShaderName);
    rt::Ref<QuadWidget> w[2] = {Quad(root, 1, a), Quad(root, 2, a)};
    w[1]->get_transform()->set_localPosition(Vector3(200.0f, 0.0f, 0.0f));
    Frame();
    ASSERT_EQ(panel->drawCallList->count, 1);
    UIDrawCall* dc = (*panel->drawCallList->buffer)[0].get();
    auto colours = [&] {
        const ::Mesh* mesh = NativeObjectOrNull<::Mesh>(dc->mesh.get());
        std::vector<ColorRGBA> c(mesh->GetVertexCount());
        mesh->ExtractColorArray(c.data());
        return c;
    };
    enum Fill
    {
        ByThePass,     // recoloured and patched in one frame, moved in the next
        OutsideThePass, // refilled by a direct call, then moved by the pass
    };
    struct Case
    {
        const char* name;
        Fill fill;
        uint8_t red;
    };
    const Case cases[] = {{"filled by the pass", ByThePass, 90}, {"filled outside the pass", OutsideThePass, 170}};
    float x = 0.0f;
    for (const Case& c : cases)
    {
        w[0]->tint = Color32(c.red, 20, 30, 255);
        w[0]->changed = true;
        const int64_t stamp = dc->fillStamp;
        if (c.fill == ByThePass)
            Frame();
        else
            ASSERT_TRUE(w[0]->RebuildGeometry(OlvexEngine::Time::get_frameCount()));
        w[0]->get_transform()->set_localPosition(Vector3(x += 7.0f, 0.0f, 0.0f));
        Frame();
        ASSERT_EQ(dc->fillStamp, stamp) << c.name << ": patched, not refilled";
        const std::vector<ColorRGBA> patched = colours();
        ASSERT_EQ(patched.size(), 8u) << c.name;
        for (int32_t v = 0; v < 4; ++v)
            EXPECT_FLOAT_EQ(patched[v].r, float(c.red) / 255.0f) << c.name << ", vertex " << v;

        dc->dirty = true; // what a refill of the same widgets gives
        Frame();
        const std::vector<ColorRGBA> refilled = colours();
        for (size_t v = 0; v < refilled.size(); ++v)
            EXPECT_EQ(patched[v], refilled[v]) << c.name << ", vertex " << v;
    }
}

TEST_F(PanelDrawing, TheBatchTextureIsTheMaterialsMainTexture)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    Mat textured = MaterialFor(kUIDefaultShaderName);
    textured->set_mainTexture(WhiteTexture());
    rt::Ref<QuadWidget> w = Quad(root, 0, textured);
    w->texture = nullptr;
    rt::Ref<QuadWidget> bare = Quad(root, 1, MaterialFor(kUIDefaultShaderName));
    bare->texture = nullptr;
    EXPECT_EQ(w->GetMainTexture().get(), WhiteTexture().get());
    EXPECT_EQ(bare->GetMainTexture().get(), nullptr);
    Frame();
    ASSERT_EQ(panel->drawCallList->count, 2);
    EXPECT_EQ((*panel->drawCallList->buffer)[0]->GetBatchTexture().get(), WhiteTexture().get());
    EXPECT_EQ((*panel->drawCallList->buffer)[1]->GetBatchTexture().get(), nullptr);
}

// ---- On Mesa, through a camera ----

const uint8_t* const kBackground = PixelWorld::kBackground;

class PanelPixels : public PixelWorld
{
protected:
    static std::vector<int> Blend(const uint8_t* colour, float alpha)
    {
        std::vector<int> out;
        for (int c = 0; c < 3; ++c)
            out.push_back(int(float(colour[c]) * alpha + float(kBackground[c]) * (1.0f - alpha) + 0.5f));
        return out;
    }
    static void ExpectNear(const std::vector<int>& pixel, const std::vector<int>& rgb, const std::string& where)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(pixel[size_t(c)] - rgb[size_t(c)]), 2) << where << " channel " << c;
    }
    rt::Ref<QuadWidget> Tinted(const GO& parent, int32_t depth, const Mat& material, const uint8_t* colour,
                               Vector3 position, int32_t width, int32_t height)
    {
        rt::Ref<QuadWidget> w = Quad(parent, depth, material);
        w->tint = Color32(colour[0], colour[1], colour[2], 255);
        w->get_transform()->set_localPosition(position);
        w->SetSize(width, height);
        return w;
    }
};

const uint8_t kRed[3] = {255, 0, 0};
const uint8_t kGreen[3] = {0, 255, 0};

TEST_F(PanelPixels, WidgetsOfTwoMaterialsDrawWhereTheyAreInQueueOrder)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    Tinted(root, 0, MaterialFor(kUIDefaultShaderName), kRed, Vector3(-10, 0, 0), 20, 20);
    // Overlapping the red one by 10 pixels, drawn after it.
    Tinted(root, 1, MaterialFor(kUIDefaultShaderName), kGreen, Vector3(0, 0, 0), 20, 20);
    FrameAndRender();
    ASSERT_EQ(panel->drawCallList->count, 2);
    EXPECT_EQ((*panel->drawCallList->buffer)[0]->GetFinalRenderQueue(), 3000);
    EXPECT_EQ((*panel->drawCallList->buffer)[1]->GetFinalRenderQueue(), 3001);
    struct Probe
    {
        int x, y;
        std::vector<int> rgb;
        const char* where;
    };
    const Probe probes[] = {
        {-18, 0, Blend(kRed, 1), "red only"},
        {-5, -5, Blend(kGreen, 1), "the overlap: green drawn last"},
        {8, 8, Blend(kGreen, 1), "green only"},
        {-25, 0, Blend(kRed, 0), "left of both"},
        {0, 15, Blend(kRed, 0), "above both"},
    };
    for (const Probe& p : probes)
        ExpectNear(Pixel(p.x, p.y), p.rgb, p.where);
}

TEST_F(PanelPixels, ABatchDrawnPastAnotherShowsTheListOrdersPicture)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    const Mat red = MaterialFor(kUIDefaultShaderName), green = MaterialFor(kUIDefaultShaderName);
    Tinted(root, 0, red, kRed, Vector3(-16, 0, 0), 16, 16);
    Tinted(root, 1, green, kGreen, Vector3(-16, 0, 0), 8, 8); // over the first one's middle
    rt::Ref<QuadWidget> last = Tinted(root, 2, red, kRed, Vector3(16, 0, 0), 16, 16);
    struct Probe
    {
        int x, y;
        const uint8_t* colour;
        const char* where;
    };
    struct Case
    {
        const char* name;
        Vector3 lastAt;
        int32_t lastSize;
        int32_t drawCalls;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"apart: the last one drawn with the first",
         Vector3(16, 0, 0),
         16,
         2,
         {{-16, 0, kGreen, "green over the first"}, {-22, -6, kRed, "the first around it"}, {16, 0, kRed, "the last"}}},
        {"moved over the green one: drawn after it again",
         Vector3(-16, 0, 0),
         4,
         3,
         {{-16, 0, kRed, "the last over green"}, {-19, 0, kGreen, "green around it"}, {-22, -6, kRed, "the first"}}},
    };
    for (const Case& c : cases)
    {
        last->get_transform()->set_localPosition(c.lastAt);
        last->SetSize(c.lastSize, c.lastSize);
        FrameAndRender();
        EXPECT_EQ(panel->drawCallList->count, c.drawCalls) << c.name;
        for (const Probe& p : c.probes)
            ExpectNear(Pixel(p.x, p.y), Blend(p.colour, 1), std::string(c.name) + ": " + p.where);
    }
}

TEST_F(PanelPixels, ASoftClippedPanelFadesItsWidgetsOverTheSoftness)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    panel->SetClippingMode(UIPanel::SoftEdge);
    panel->set_baseClipRegion(Vector4(0, 0, 40, 40));
    panel->SetEdgeSoftness(Vector2(10, 0));
    // Wider than the region: its ends lie outside.
    Tinted(root, 0, MaterialFor(kUIDefaultShaderName), kRed, Vector3(0, 0, 0), 60, 20);
    FrameAndRender();
    ASSERT_EQ(panel->drawCallList->count, 1);
    UIDrawCall* dc = (*panel->drawCallList->buffer)[0].get();
    EXPECT_EQ(dc->clipLevels, 1);
    // Across x the alpha is clamp((20 - |x|) / 10): 1 up to 10 from the centre, 0 from 20.
    // Pixels: well inside, in the fading band on both sides, and outside the region.
    for (int x : {0, -9, 12, -15, 17, 22, -28})
    {
        const float centre = float(x) + 0.5f;
        const float alpha = std::min(1.0f, std::max(0.0f, (20.0f - std::abs(centre)) / 10.0f));
        ExpectNear(Pixel(x, 0), Blend(kRed, alpha), "x " + std::to_string(x));
    }
}
} // namespace
} // namespace toolkit_test
