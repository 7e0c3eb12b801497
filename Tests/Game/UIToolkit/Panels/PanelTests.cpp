// Panels without drawing: the registry and its order, render queues over several panels, the
// once-per-frame pass, alpha, placement of the clip region, the clip region's visible area and
// culling tests, the pool of draw-call objects, the panel spring and the widget's panel side
// (joining, raycast depth, anchored width changes).
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIPanelSpring.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

class PanelWidget : public UIWidgetBase
{
    OLX_CLASS(PanelWidget, UIWidgetBase)
};
} // namespace
} // namespace toolkit_test

OLX_REGISTER_NAMED(toolkit_test::PanelWidget, "PanelWidget", "Tests", "Assembly - Game.dll")
{
}

namespace toolkit_test
{
namespace
{
class Panels : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        // The root the kit builds for a widget without a panel hits in 3D, so its panel takes a
        // kinematic body: without the body's natives that panel's start stops short of joining
        // the panel list.
        RegisterPhysicsInternalCalls();
        ResetStatics();
    }
    void TearDown() override
    {
        ToolkitWorld::TearDown();
        ResetStatics();
    }
    // Panels and the pool outlive a test's objects; each test starts from none.
    static void ResetStatics()
    {
        UIDrawCall::ReleaseAll();
        UIPanel::GetPanelList()->Clear();
        UIPanel::lastUpdateFrame = -1;
    }
    rt::Ref<UIPanel> Panel(const char* name, int32_t depth = 0, const GO& parent = GO())
    {
        GO go = parent ? MakeChild(name, parent) : MakeObject(name);
        rt::Ref<UIPanel> panel = AddScript<UIPanel>(go);
        panel->SetDepth(depth);
        return panel;
    }
    rt::Ref<PanelWidget> Widget(const char* name, const GO& parent)
    {
        return AddScript<PanelWidget>(MakeChild(name, parent));
    }
    // Draw-call objects standing in for filled ones (the queue pass only counts and places them).
    void GiveDrawCalls(UIPanel* panel, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            panel->drawCallList->Add(UIDrawCall::CreateDrawCall(S("dc")));
    }
    static std::vector<int32_t> Queues(UIPanel* panel)
    {
        std::vector<int32_t> queues;
        for (int32_t i = 0; i < panel->drawCallList->count; ++i)
            queues.push_back((*panel->drawCallList->buffer)[i]->GetRenderQueue());
        return queues;
    }
};

TEST_F(Panels, NextFreeDepthAndTheOrderOfPanels)
{
    EXPECT_EQ(UIPanel::NextFreeDepth(), 0);
    rt::Ref<UIPanel> high = Panel("high", 5);
    rt::Ref<UIPanel> low = Panel("low", -3);
    rt::Ref<UIPanel> twin = Panel("twin", 5);
    Frame();
    EXPECT_EQ(UIPanel::NextFreeDepth(), 6);
    // Lowest depth first, ties by instance id.
    rt::Ref<UIPanel::PanelList> list = UIPanel::GetPanelList();
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ((*list->buffer)[0].get(), low.get());
    UIPanel* firstTwin = high->GetInstanceID() < twin->GetInstanceID() ? high.get() : twin.get();
    EXPECT_EQ((*list->buffer)[1].get(), firstTwin);
    EXPECT_EQ(UIPanel::CompareDepth(high.get(), high.get()), 0);
    EXPECT_EQ(UIPanel::CompareDepth(high.get(), nullptr), 0);
    EXPECT_EQ(UIPanel::CompareDepth(low.get(), high.get()), -1);
    EXPECT_EQ(UIPanel::CompareDepth(high.get(), low.get()), 1);
    // A new depth re-sorts the list at once.
    low->SetDepth(9);
    EXPECT_EQ((*list->buffer)[2].get(), low.get());
}

TEST_F(Panels, RenderQueuesRunFrom3000ThroughThePanelsInDepthOrder)
{
    struct PanelSpec
    {
        int32_t mode, first, drawCalls;
    };
    struct Case
    {
        const char* name;
        std::vector<PanelSpec> panels;
        std::vector<std::vector<int32_t>> queues;
    };
    const Case cases[] = {
        {"from start pushes later auto panels",
         {{UIPanel::Auto, 0, 2}, {UIPanel::FromStart, 3500, 3}, {UIPanel::Auto, 0, 1}},
         {{3000, 3001}, {3500, 3501, 3502}, {3503}}},
        {"fixed gives one queue to all",
         {{UIPanel::Auto, 0, 1}, {UIPanel::Fixed, 4000, 2}, {UIPanel::Auto, 0, 1}},
         {{3000}, {4000, 4000}, {4001}}},
        {"empty panels leave the counter",
         {{UIPanel::Auto, 0, 1}, {UIPanel::FromStart, 3500, 0}, {UIPanel::Fixed, 4000, 0}, {UIPanel::Auto, 0, 1}},
         {{3000}, {}, {}, {3001}}},
        {"a start below the counter does not lower it",
         {{UIPanel::Auto, 0, 3}, {UIPanel::FromStart, 3001, 1}, {UIPanel::Auto, 0, 1}},
         {{3000, 3001, 3002}, {3001}, {3003}}},
    };
    for (const Case& c : cases)
    {
        ResetStatics();
        std::vector<rt::Ref<UIPanel>> panels;
        for (size_t i = 0; i < c.panels.size(); ++i)
        {
            rt::Ref<UIPanel> p = Panel("p", int32_t(i));
            p->queueMode = c.panels[i].mode;
            p->firstRenderQueue = c.panels[i].first;
            panels.push_back(p);
        }
        Frame(); // starts the panels and runs their first rebuild
        for (size_t i = 0; i < c.panels.size(); ++i)
            GiveDrawCalls(panels[i].get(), c.panels[i].drawCalls);
        Frame();
        for (size_t i = 0; i < c.panels.size(); ++i)
            EXPECT_EQ(Queues(panels[i].get()), c.queues[i]) << c.name << " panel " << i;
    }
}

TEST_F(Panels, ThePassRunsOncePerFrameUnlessForced)
{
    rt::Ref<UIPanel> a = Panel("a", 0);
    rt::Ref<UIPanel> b = Panel("b", 1);
    Frame();
    GiveDrawCalls(a.get(), 1);
    GiveDrawCalls(b.get(), 1);
    Frame();
    EXPECT_EQ(b->firstRenderQueue, 3001);
    // A hand-set queue of an automatic panel survives a second pass in the frame...
    b->firstRenderQueue = 5000;
    b->LateUpdate();
    a->LateUpdate();
    EXPECT_EQ(b->firstRenderQueue, 5000);
    // ... but not a forced refresh (which rebuilds b from its widgets: none), nor the next frame.
    b->ForceRefresh();
    EXPECT_EQ(b->firstRenderQueue, 3001);
    EXPECT_EQ(b->drawCallList->count, 0);
    EXPECT_EQ(a->drawCallList->count, 1);
    b->firstRenderQueue = 5000;
    Frame();
    EXPECT_EQ(b->firstRenderQueue, 3001);
}

TEST_F(Panels, AlphaIsClampedAndAnUnchangedValueDirtiesNothing)
{
    rt::Ref<UIPanel> p = Panel("p");
    Frame();
    GiveDrawCalls(p.get(), 1);
    UIDrawCall* dc = (*p->drawCallList->buffer)[0].get();
    struct Case
    {
        float set, stored;
        bool dirties;
    };
    const Case cases[] = {{1.7f, 1.0f, false}, {0.5f, 0.5f, true}, {0.5f, 0.5f, false}, {-2.0f, 0.0f, true}};
    for (const Case& c : cases)
    {
        dc->dirty = false;
        p->SetAlpha(c.set);
        EXPECT_EQ(p->GetAlpha(), c.stored) << c.set;
        EXPECT_EQ(dc->dirty, c.dirties) << c.set;
    }
}

// The pass works out a changed widget's alpha through its parents once and leaves it as the frame's
// alpha: the product when drawn, 0 when too faint to draw.
TEST_F(Panels, ThePassLeavesAChangedWidgetTheAlphaOfItsFrame)
{
    struct Case
    {
        const char* name;
        float panelAlpha, widgetAlpha, expected;
    };
    const Case cases[] = {
        {"through the panel", 0.5f, 0.6f, 0.3f},
        {"too faint itself", 1.0f, 0.0005f, 0.0f},
        {"too faint through the panel", 0.001f, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIPanel> p = Panel(c.name);
        rt::Ref<PanelWidget> w = Widget("w", p->get_gameObject());
        Frame();
        p->SetAlpha(c.panelAlpha);
        w->SetAlpha(c.widgetAlpha);
        Frame();
        const int32_t frame = p->matrixFrame + 100; // a frame nobody has asked the alpha of yet
        w->changed = true;
        p->UpdateWidgetStates(frame);
        EXPECT_EQ(w->alphaFrame, frame) << c.name;
        EXPECT_FLOAT_EQ(w->effectiveAlpha, c.expected) << c.name;
        EXPECT_EQ(w->visibleByAlpha, c.expected > 0.0f) << c.name;
    }
}

TEST_F(Panels, PlaceRectKeepsTheRegionOnWholeEvenPixels)
{
    struct Case
    {
        float x, y, w, h;
        Vector4 region;
    };
    const Case cases[] = {
        {10.4f, 20.6f, 101, 57, {10, 21, 100, 56}},
        {0, 0, 1, 1, {0, 0, 2, 2}},
        {-0.5f, 2.5f, 300, 200, {0, 3, 300, 200}}, // Floor(v + 0.5)
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIPanel> p = Panel("p");
        p->SetClippingMode(UIPanel::SoftEdge);
        p->PlaceRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(p->get_baseClipRegion(), c.region) << c.x;
    }
}

TEST_F(Panels, SoftEdgeRegionScrolledGivesTheVisibleAreaAndEdgeTouchesCount)
{
    rt::Ref<UIPanel> p = Panel("clip");
    Frame();
    p->SetClippingMode(UIPanel::SoftEdge);
    p->set_baseClipRegion(Vector4(0, 0, 300, 200));
    p->SetScrollOffset(Vector2(10, 0));
    EXPECT_EQ(p->finalClipRegion(), Vector4(10, 0, 300, 200));
    p->RefreshTransformCache();
    EXPECT_EQ(p->visibleMin, Vector2(-140, -100));
    EXPECT_EQ(p->visibleMax, Vector2(160, 100));
    struct Case
    {
        float x0, y0, x1, y1;
        bool visible;
    };
    const Case cases[] = {
        {160, 0, 170, 10, true},     // touching the right edge
        {160.5f, 0, 170, 10, false}, // half a unit beyond it
        {-150, -110, -140, -100, true},
        {-150, -110, -140.01f, -100, false},
        {-500, -500, 500, 500, true}, // covering the whole area
    };
    for (const Case& c : cases)
        EXPECT_EQ(p->IsVisibleCorners(Vector3(c.x0, c.y0, 0), Vector3(c.x0, c.y1, 0), Vector3(c.x1, c.y1, 0),
                                      Vector3(c.x1, c.y0, 0)),
                  c.visible)
            << c.x0 << "," << c.x1;
    // Points: bounds included; a transparent panel hides everything; an unclipped one nothing.
    EXPECT_TRUE(p->IsVisiblePoint(Vector3(160, 100, 0)));
    EXPECT_FALSE(p->IsVisiblePoint(Vector3(161, 0, 0)));
    p->SetAlpha(0.0005f);
    EXPECT_FALSE(p->IsVisiblePoint(Vector3(0, 0, 0)));
    p->SetAlpha(1.0f);
    p->SetClippingMode(UIPanel::ConstrainOnly);
    EXPECT_TRUE(p->IsVisiblePoint(Vector3(161, 0, 0)));
}

TEST_F(Panels, ClipRegionChangesBelowAThousandthAreIgnored)
{
    rt::Ref<UIPanel> p = Panel("clip");
    Frame();
    p->SetClippingMode(UIPanel::SoftEdge);
    static int s_Shifts;
    s_Shifts = 0;
    p->onClipShifted = rt::MakeDelegate<void(rt::Ref<UIPanel>)>([](rt::Ref<UIPanel>) { ++s_Shifts; });
    p->layoutChanged = false;
    p->set_baseClipRegion(Vector4(0.0005f, -0.0005f, 300.0005f, 199.9995f));
    EXPECT_EQ(p->get_baseClipRegion(), Vector4(0, 0, 300, 200));
    EXPECT_FALSE(p->layoutChanged);
    EXPECT_EQ(s_Shifts, 0);
    // The first real change only marks the region as set up; a later one opens the cull window.
    p->set_baseClipRegion(Vector4(0, 0, 310, 200));
    EXPECT_EQ(s_Shifts, 1);
    EXPECT_EQ(p->cullResumeTime, 0.001f);
    p->SetScrollOffset(Vector2(0, 5));
    EXPECT_EQ(s_Shifts, 2);
    EXPECT_FLOAT_EQ(p->cullResumeTime, OlvexEngine::Time::get_unscaledTime() + 0.15f);
    // The older clip-range property is the base region, written through the same setter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    p->set_legacyClipRange(Vector4(10, 20, 310, 200));
    EXPECT_EQ(p->get_baseClipRegion(), Vector4(10, 20, 310, 200));
    EXPECT_EQ(s_Shifts, 3);
    p->set_legacyClipRange(Vector4(10, 20, 310.0005f, 200));
    EXPECT_EQ(s_Shifts, 3) << "below a thousandth through the older property too";
    EXPECT_EQ(p->get_legacyClipRange(), Vector4(10, 20, 310, 200));
#pragma GCC diagnostic pop
}

TEST_F(Panels, ConstrainingWithoutARegionMeasuresTheContentInScreenPixelsUnderARoot)
{
    // Content from x 1000 to 1100: inside the 2732-pixel-wide screen as it is, but past its edge
    // (1366) once its UI units are turned into pixels under a root of 0.75 units per pixel.
    struct Case
    {
        const char* name;
        bool root;
        int32_t mode;
        float moved;
    };
    const Case cases[] = {
        {"no root", false, UIPanel::None, 0.0f},
        {"under a root", true, UIPanel::None, (1366.0f - 1100.0f / 0.75f) * 0.75f},
        {"a region ignores the root", true, UIPanel::ConstrainOnly, 150.0f - 1100.0f},
    };
    Screen() = {2732, 2048};
    for (const Case& c : cases)
    {
        UIRootScaler::rootList = nullptr;
        GO top = MakeObject("top");
        if (c.root)
            AddScript<UIRootScaler>(top);
        rt::Ref<UIPanel> panel = Panel("panel", 0, top);
        panel->SetClippingMode(c.mode);
        GO content = MakeChild("content", GO(panel->get_gameObject()));
        OlvexEngine::Bounds bounds(Vector3(1050, 5, 0), Vector3(100, 10, 0));
        EXPECT_EQ(panel->ConstrainToBounds(content->get_transform().get(), bounds, true), c.moved != 0.0f) << c.name;
        EXPECT_NEAR(content->get_transform()->get_localPosition().x, c.moved, 1e-3f) << c.name;
        EXPECT_NEAR(bounds.get_center().x, 1050.0f + c.moved, 1e-3f) << c.name;
    }
}

TEST_F(Panels, NestedClippingCountsAndWhichPanelsAffectAWidget)
{
    rt::Ref<UIPanel> outer = Panel("outer", 0);
    rt::Ref<UIPanel> inner = Panel("inner", 1, outer->get_gameObject());
    rt::Ref<PanelWidget> w = Widget("w", inner->get_gameObject());
    Frame();
    ASSERT_EQ(inner->GetEnclosingPanel().get(), outer.get());
    ASSERT_EQ(w->panel.get(), inner.get());
    struct Case
    {
        int32_t outerMode, innerMode;
        int32_t innerCount;
        bool outerAffects;
    };
    const Case cases[] = {
        {UIPanel::None, UIPanel::None, 0, false},
        {UIPanel::SoftEdge, UIPanel::None, 1, true},
        {UIPanel::None, UIPanel::SoftEdge, 1, true},
        {UIPanel::SoftEdge, UIPanel::MaskTexture, 2, true},
        {UIPanel::ConstrainOnly, UIPanel::ConstrainOnly, 0, false},
    };
    for (const Case& c : cases)
    {
        outer->SetClippingMode(c.outerMode);
        inner->SetClippingMode(c.innerMode);
        EXPECT_EQ(inner->CountClippingPanels(), c.innerCount) << c.outerMode << "/" << c.innerMode;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        EXPECT_EQ(inner->get_legacyClipping(), c.innerCount != 0) << "the older query counts the panels above";
#pragma GCC diagnostic pop
        EXPECT_EQ(outer->AffectsWidget(w.get()), c.outerAffects) << c.outerMode << "/" << c.innerMode;
        EXPECT_TRUE(inner->AffectsWidget(w.get()));
    }
}

TEST_F(Panels, WidgetsJoinTheNearestPanelAndTakeItsLayer)
{
    rt::Ref<UIPanel> root = Panel("root", 2);
    root->get_gameObject()->set_layer(5);
    GO holder = MakeChild("holder", root->get_gameObject());
    rt::Ref<PanelWidget> w = Widget("w", holder);
    w->SetDepth(7);
    Frame();
    EXPECT_EQ(w->panel.get(), root.get());
    EXPECT_EQ(w->get_gameObject()->get_layer(), 5);
    EXPECT_EQ(root->widgetList->count, 1);
    EXPECT_EQ(w->GetRaycastDepth(), 7 + 2000);
    // Re-parented under a nested panel, the widget moves over.
    rt::Ref<UIPanel> nested = Panel("nested", 0, root->get_gameObject());
    Frame();
    SetParent(w->get_gameObject(), nested->get_gameObject());
    w->OnParentChanged();
    EXPECT_EQ(w->panel.get(), nested.get());
    EXPECT_EQ(root->widgetList->count, 0);
    EXPECT_EQ(nested->widgetList->count, 1);
    // Disabled, it leaves; enabled again, it joins at its next update.
    w->set_enabled(false);
    EXPECT_EQ(w->panel.get(), nullptr);
    EXPECT_EQ(nested->widgetList->count, 0);
    w->set_enabled(true);
    Frame();
    EXPECT_EQ(w->panel.get(), nested.get());
}

// A widget that starts with no panel above it is drawn under a UI root the kit builds for it (a
// root scaler, a UI camera that sees its layer, a panel): its top object moves under that panel.
// The next widget without a panel joins the same root; one under a panel builds none.
TEST_F(Panels, AWidgetStartedWithoutAPanelIsPutUnderANewUIRoot)
{
    UIRootScaler::rootList = nullptr;
    GO top = MakeObject("top");
    top->set_layer(4);
    top->get_transform()->set_localPosition(Vector3(30, 40, 0));
    top->get_transform()->set_localScale(Vector3(2, 2, 2));
    rt::Ref<PanelWidget> w = Widget("w", top);
    w->get_gameObject()->set_layer(4);
    Frame();
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(w->panel.get()));
    GO rootObject = w->panel->get_gameObject();
    EXPECT_TRUE(OlvexEngine::Object::op_Implicit(rootObject->GetComponent<UIRootScaler>().get())) << "the panel of a root";
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(top->GetComponent<UIPanel>().get())) << "not a panel on the top object";
    rt::Ref<UICamera> eye = rootObject->GetComponentInChildren<UICamera>();
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(eye.get()));
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(eye->GetCamera().get()));
    EXPECT_EQ(eye->GetCamera()->get_cullingMask(), 1 << 4) << "the camera sees the widget's layer";
    EXPECT_EQ(top->get_transform()->get_parent().get(), w->panel->get_transform().get());
    EXPECT_EQ(top->get_transform()->get_localPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(top->get_transform()->get_localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(UIRootScaler::GetRootList()->count, 1);

    rt::Ref<PanelWidget> second = Widget("second", MakeObject("other"));
    second->get_gameObject()->set_layer(4);
    rt::Ref<PanelWidget> placed = Widget("placed", Panel("screen")->get_gameObject());
    Frame();
    EXPECT_EQ(second->panel.get(), w->panel.get()) << "the same root";
    EXPECT_NE(placed->panel.get(), w->panel.get());
    EXPECT_EQ(UIRootScaler::GetRootList()->count, 1);
}

TEST_F(Panels, WidgetsLeavingTogetherLeaveTheRestInTheirOrder)
{
    // Six widgets of one depth in a holder under the panel: the list keeps the order they joined
    // in, which is their draw order. A step's moves run between two frames: "-k" disables widget
    // k, "+k" enables it again (it joins at the next update, behind the others), "xk" destroys its
    // object, "<" adds a widget that joins in front of all (every later one's place shifts) and
    // "*" deactivates the holder.
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::string>> steps;
    };
    const Case cases[] = {
        {"first to last in one frame", {{"-0", "-1", "-2", "-3", "-4", "-5"}}},
        {"last to first in one frame", {{"-5", "-4", "-3", "-2", "-1", "-0"}}},
        {"ends and middle, rejoining", {{"-2", "-0", "-5"}, {"+0"}, {"-3", "+2"}, {"-4", "-1"}}},
        {"after one joined in front", {{"<"}, {"-1", "-3", "-0"}, {"-6", "-5"}, {"+3"}}},
        {"destroyed among disabled", {{"x1", "-2", "x4"}, {"+2"}, {"x5", "x0"}}},
        {"the holder deactivated", {{"-1"}, {"<"}, {"*"}}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIPanel> panel = Panel(c.name);
        GO holder = MakeChild("holder", panel->get_gameObject());
        std::vector<rt::Ref<PanelWidget>> widgets;
        std::vector<int32_t> expected; // the listed widgets' numbers in list order
        for (int32_t i = 0; i < 6; ++i)
        {
            widgets.push_back(Widget("w", holder));
            expected.push_back(i);
        }
        Frame();
        // The numbers of the widgets a list holds, in its order.
        auto listed = [&widgets](auto* list) {
            std::vector<int32_t> numbers;
            for (int32_t i = 0; list && i < list->count; ++i)
                for (size_t k = 0; k < widgets.size(); ++k)
                    if ((*list->buffer)[i].get() == widgets[k].get())
                        numbers.push_back(int32_t(k));
            return numbers;
        };
        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            for (const std::string& move : c.steps[s])
            {
                const int32_t k = move.size() > 1 ? std::stoi(move.substr(1)) : -1;
                auto leave = [&](int32_t n) { expected.erase(std::find(expected.begin(), expected.end(), n)); };
                if (move[0] == '-')
                {
                    widgets[k]->set_enabled(false);
                    leave(k);
                }
                else if (move[0] == '+')
                {
                    widgets[k]->set_enabled(true);
                    expected.push_back(k);
                }
                else if (move[0] == 'x')
                {
                    OlvexEngine::Object::DestroyImmediate(widgets[k]->get_gameObject());
                    leave(k);
                }
                else if (move[0] == '<')
                {
                    widgets.push_back(Widget("front", holder));
                    widgets.back()->SetDepth(-1);
                    expected.insert(expected.begin(), int32_t(widgets.size()) - 1);
                }
                else
                {
                    holder->SetActive(false);
                    expected.clear();
                }
            }
            if (expected.empty())
                EXPECT_EQ(panel->widgetList->count, 0) << c.name << ", step " << s << ": empty at once";
            Frame();
            EXPECT_EQ(listed(panel->widgetList.get()), expected) << c.name << ", step " << s;
            EXPECT_EQ(panel->widgetList->count, int32_t(expected.size())) << c.name << ", step " << s;
            // The panel's rect children are the same widgets (their order is not the draw order).
            std::vector<int32_t> inTree = listed(panel->childRects.get());
            std::sort(inTree.begin(), inTree.end());
            std::vector<int32_t> sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(inTree, sorted) << c.name << ", step " << s;
        }
        OlvexEngine::Object::DestroyImmediate(panel->get_gameObject()); // out of the next case's frames
        Frame();
    }
}

TEST_F(Panels, DisablingTheLastPanelReleasesThePooledDrawCallObjects)
{
    rt::Ref<UIPanel> a = Panel("a");
    rt::Ref<UIPanel> b = Panel("b", 1);
    Frame();
    GiveDrawCalls(a.get(), 2);
    GiveDrawCalls(b.get(), 1);
    rt::Ref<UIDrawCall> first = (*a->drawCallList->buffer)[0];
    rt::Ref<UIDrawCall> second = (*a->drawCallList->buffer)[1];
    a->set_enabled(false);
    // Back in the pool, inactive, and reused by the next request.
    EXPECT_EQ(UIDrawCall::GetIdleList()->count, 2);
    EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
    EXPECT_EQ(a->drawCallList->count, 0);
    rt::Ref<UIDrawCall> again = UIDrawCall::CreateDrawCall(S("again"));
    EXPECT_EQ(again.get(), second.get()) << "the last one returned is taken first";
    EXPECT_EQ(UIDrawCall::GetIdleList()->count, 1);
    EXPECT_TRUE(again->get_gameObject()->get_activeSelf());
    EXPECT_EQ(U(again->get_name()), "again");
    b->drawCallList->Add(again);
    b->set_enabled(false);
    Frame(); // destruction lands at the end of the frame
    EXPECT_EQ(UIDrawCall::GetActiveList()->count, 0);
    EXPECT_EQ(UIDrawCall::GetIdleList()->count, 0);
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(first.get()));
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(again.get()));
}

TEST_F(Panels, TheSpringGlidesThePanelAndShiftsItsScrollTheOtherWay)
{
    rt::Ref<UIPanel> p = Panel("scrolled");
    p->SetClippingMode(UIPanel::SoftEdge);
    Frame();
    rt::Ref<UIPanelSpring> spring = UIPanelSpring::SpringTo(p->get_gameObject(), Vector3(100, 0, 0), 10);
    Frame(); // Start
    // One frame of 1/32 s at strength 10: 1 - 0.99^31 of the way (31 one-millisecond steps).
    const float x = p->get_transform()->get_localPosition().x;
    const float fraction = 1.0f - float(std::pow(0.99, 31.0));
    EXPECT_NEAR(x, 100.0f * fraction, 1e-3f) << "after the first frame";
    EXPECT_NEAR(p->GetScrollOffset().x, -x, 1e-4f);
    static int s_Arrivals;
    static UIPanelSpring* s_Active;
    s_Arrivals = 0;
    s_Active = nullptr;
    spring->onArrived = rt::MakeDelegate<void()>([] {
        ++s_Arrivals;
        s_Active = UIPanelSpring::activeSpring.get();
    });
    for (int i = 0; i < 200 && spring->get_enabled(); ++i)
        Frame();
    EXPECT_EQ(p->get_transform()->get_localPosition(), Vector3(100, 0, 0));
    EXPECT_FALSE(spring->get_enabled());
    EXPECT_EQ(s_Arrivals, 1);
    EXPECT_EQ(s_Active, spring.get());
    EXPECT_EQ(UIPanelSpring::activeSpring.get(), nullptr);
    EXPECT_NEAR(p->GetScrollOffset().x, -100.0f, 1e-3f);
}

TEST_F(Panels, AnchoredWidthsMoveTheEdgesAroundThePivot)
{
    struct Case
    {
        const char* name;
        bool left, right;
        int32_t pivot;
        int32_t to;
        int32_t width;
        float leftEdgeShift; // where the left edge ends, relative to before
    };
    const Case cases[] = {
        {"centre widens by the even part", true, true, UIWidgetBase::TopCenter, 103, 102, -1},
        {"centre ignores one pixel", true, true, UIWidgetBase::TopCenter, 101, 100, 0},
        {"centre narrows by the even part below", true, true, UIWidgetBase::TopCenter, 97, 96, 2},
        {"left column moves the right edge", true, true, UIWidgetBase::MiddleLeft, 120, 120, 0},
        {"right column moves the left edge", true, true, UIWidgetBase::BottomRight, 120, 120, -20},
        {"only the right side anchored", false, true, UIWidgetBase::MiddleCenter, 120, 120, -20},
        {"only the left side anchored", true, false, UIWidgetBase::MiddleCenter, 120, 120, 0},
    };
    for (const Case& c : cases)
    {
        GO target = MakeObject("target");
        GO holder = MakeObject("holder");
        rt::Ref<PanelWidget> w = AddScript<PanelWidget>(holder);
        w->SetRawPivot(c.pivot);
        if (c.left)
            w->anchorLeft->Assign(target->get_transform(), 0.0f, -50.0f);
        if (c.right)
            w->anchorRight->Assign(target->get_transform(), 1.0f, 50.0f);
        w->CacheAnchors();
        const float leftBefore = (*w->GetLocalCornerPoints())[0].x + w->get_transform()->get_localPosition().x;
        w->SetWidth(c.to);
        EXPECT_EQ(w->GetWidth(), c.width) << c.name;
        const float leftAfter = (*w->GetLocalCornerPoints())[0].x + w->get_transform()->get_localPosition().x;
        EXPECT_EQ(leftAfter - leftBefore, c.leftEdgeShift) << c.name;
        // The anchors follow the new edges.
        if (c.left)
            EXPECT_EQ(float(w->anchorLeft->pixelOffset), leftAfter) << c.name;
        if (c.right)
            EXPECT_EQ(float(w->anchorRight->pixelOffset), leftAfter + float(c.width)) << c.name;
    }
}
} // namespace
} // namespace toolkit_test
