// Widgets: defaults and corners, the legacy scale upgrade, alpha-driven visibility and geometry
// rebuilds, size rules, pivot changes that keep the widget in place, placement and anchoring.
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;
using OlvexEngine::Vector3;

// Adds nothing to the base class, so whatever these tests observe is the base widget's own
// behaviour.
class PlainWidget : public UIWidgetBase
{
    OLX_CLASS(PlainWidget, UIWidgetBase)
};
} // namespace
} // namespace toolkit_test

// Stands outside the namespaces and so spells the class with its full name. The body is empty
// because no test here calls a method of this type by name.
OLX_REGISTER_NAMED(toolkit_test::PlainWidget, "PlainWidget", "Tests", "Assembly - Game.dll")
{
}

namespace toolkit_test
{
namespace
{
class Widgets : public ToolkitWorld
{
protected:
    // Without a parent the widget sits on a root object under no panel, which is enough for the
    // tests of size, pivot and placement. The widget is returned before any frame has passed, so a
    // test that needs its start-up work must call Frame() itself.
    rt::Ref<PlainWidget> Widget(const char* name, const GO& parent = GO())
    {
        GO go = parent ? MakeChild(name, parent) : MakeObject(name);
        return AddScript<PlainWidget>(go);
    }
    static Vector3 LocalPosition(UIWidgetBase* w) { return w->get_transform()->get_localPosition(); }
};

TEST_F(Widgets, NewWidgetIsAWhiteCentredSquareOf100)
{
    rt::Ref<PlainWidget> w = Widget("w");
    EXPECT_EQ(w->GetWidth(), 100);
    EXPECT_EQ(w->GetHeight(), 100);
    EXPECT_EQ(w->GetDepth(), 0);
    EXPECT_EQ(w->GetPivot(), UIWidgetBase::MiddleCenter);
    EXPECT_EQ(w->GetColor(), Color(1, 1, 1, 1));
    rt::Ref<rt::Array<Vector3>> c = w->GetLocalCornerPoints();
    // The corners run bottom left, top left, top right, bottom right. Later tests rely on this
    // order when they read index 0 as the lower left and index 2 as the upper right.
    const Vector3 expected[] = {{-50, -50, 0}, {-50, 50, 0}, {50, 50, 0}, {50, -50, 0}};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*c)[i], expected[i]) << i;
    // The base widget refuses a material by throwing, even when the argument is null.
    EXPECT_EQ(RaisedBy([&] { w->SetMaterial(nullptr); }).type, "System.NotImplementedException");
}

TEST_F(Widgets, LegacyScaleBecomesTheSize)
{
    struct Case
    {
        Vector3 scale;
        int32_t width, height;
        Vector3 scaleAfter;
    };
    // In the second row -30.5 loses its sign and 30.5 rounds to 30. The third scale has length
    // sqrt(25 + 25 + 1), about 7.1, so it is taken as a real scale and the size stays at the
    // default 100 by 100.
    const Case cases[] = {
        {{200, 40, 1}, 200, 40, {1, 1, 1}},
        {{-30.5f, 9, 1}, 30, 9, {1, 1, 1}}, // halves round to even, signs dropped
        {{5, 5, 1}, 100, 100, {5, 5, 1}},   // a scale of length 8 or less is kept
    };
    for (const Case& c : cases)
    {
        GO go = MakeChild("legacy", MakePanelObject("screen"));
        // The scale has to be in place before the frame below, since the upgrade reads it when the
        // widget starts. Afterwards the size carries the numbers and the scale is back to one, so
        // the widget covers the same area as before.
        go->get_transform()->set_localScale(c.scale);
        rt::Ref<PlainWidget> w = AddScript<PlainWidget>(go);
        Frame(); // Start initialises
        EXPECT_EQ(w->GetWidth(), c.width) << c.scale.x;
        EXPECT_EQ(w->GetHeight(), c.height) << c.scale.x;
        EXPECT_EQ(go->get_transform()->get_localScale(), c.scaleAfter) << c.scale.x;
    }
}

TEST_F(Widgets, NearlyTransparentWidgetsHideAndClearTheirGeometry)
{
    rt::Ref<PlainWidget> parent = Widget("parent", MakePanelObject("screen"));
    rt::Ref<PlainWidget> w = Widget("w", parent->get_gameObject());
    Frame();
    // One quad is written straight into the geometry buffers, because a plain widget has no
    // vertices of its own to move or drop. Vertices, uvs and colours grow together so that the
    // three lists keep equal lengths.
    for (const Vector3& v : {Vector3(-1, -1, 0), Vector3(-1, 1, 0), Vector3(1, 1, 0), Vector3(1, -1, 0)})
    {
        w->geometry->vertices->Add(v);
        w->geometry->uvs->Add(OlvexEngine::Vector2(0, 0));
        w->geometry->colors->Add(OlvexEngine::Color32{255, 255, 255, 255});
    }
    const int32_t frame = OlvexEngine::Time::get_frameCount();
    // Clearing the change flag and matching the last alpha leaves the move as the one reason to
    // rebuild. Without these two lines the check below could pass because of a pending change
    // instead.
    w->changed = false;
    w->lastFinalAlpha = w->ComputeFinalAlpha(frame); // no alpha change pending
    w->moved = true;
    w->get_transform()->set_position(Vector3(5, 0, 0));
    EXPECT_TRUE(w->RebuildGeometry(frame)) << "a move re-transforms";
    // The first vertex (-1, -1) is carried along by the move of 5 on x, which gives (4, -1) in
    // panel space.
    EXPECT_EQ((*w->geometry->panelVertices->buffer)[0], Vector3(4, -1, 0));

    // Alpha multiplies down the parent chain: 0.05 * 0.01 = 0.0005 counts as invisible, while 0.05
    // * 1 further down counts as visible. The child's own value alone does not decide it.
    parent->SetAlpha(0.05f);
    w->SetAlpha(0.01f); // 0.0005 through the parent
    EXPECT_FALSE(w->visibleByAlpha);
    EXPECT_FALSE(w->IsVisible());
    // Later frame numbers are passed by hand instead of running frames. The first call after
    // hiding reports a change because there were vertices to clear; the second finds none and
    // reports nothing, so the draw call is not rebuilt again and again.
    EXPECT_TRUE(w->RebuildGeometry(frame + 1)) << "the draw call must drop the geometry";
    EXPECT_FALSE(w->HasVertices());
    EXPECT_FALSE(w->RebuildGeometry(frame + 2)) << "nothing more to drop";

    w->SetAlpha(1.0f);
    EXPECT_TRUE(w->visibleByAlpha) << "0.05 is visible again";
}

TEST_F(Widgets, SizeSettersRespectMinimumAndAspect)
{
    // The action is a plain function pointer, so the lambdas in the table cannot capture anything
    // and must work on the widget they are given.
    struct Case
    {
        const char* name;
        int32_t lock;
        float ratio;
        void (*act)(UIWidgetBase*);
        int32_t width, height;
        float ratioAfter;
    };
    // Unlocked, the ratio follows the size: 2 / 100 = 0.02 and 200 / 50 = 4. Locked, the ratio is
    // kept and the driven side is derived from it: 50 * 2 = 100 for the width, 90 / 4 = 22.5 for
    // the height. A width set while height drives leaves the size untouched.
    const Case cases[] = {
        {"width below the minimum", UIWidgetBase::Unlocked, 1, [](UIWidgetBase* w) { w->SetWidth(1); }, 2, 100, 0.02f},
        {"unlocked size sets the ratio", UIWidgetBase::Unlocked, 1, [](UIWidgetBase* w) { w->SetSize(200, 50); }, 200,
         50, 4},
        {"height drives: width ignored", UIWidgetBase::HeightDrives, 2, [](UIWidgetBase* w) { w->SetWidth(300); }, 100,
         100, 2},
        {"height drives: size from height", UIWidgetBase::HeightDrives, 2, [](UIWidgetBase* w) { w->SetSize(300, 50); },
         100, 50, 2},
        {"width drives: height from width", UIWidgetBase::WidthDrives, 4, [](UIWidgetBase* w) { w->SetSize(90, 10); },
         90, 22, 4}, // 22.5 rounds to even
    };
    for (const Case& c : cases)
    {
        rt::Ref<PlainWidget> w = Widget("w");
        // Lock and ratio are written to the fields directly, which does not resize anything; the
        // widget is still 100 by 100 when the action runs.
        w->aspectLock = c.lock;
        w->aspectRatio = c.ratio;
        c.act(w.get());
        EXPECT_EQ(w->GetWidth(), c.width) << c.name;
        EXPECT_EQ(w->GetHeight(), c.height) << c.name;
        EXPECT_FLOAT_EQ(w->aspectRatio, c.ratioAfter) << c.name;
    }
}

TEST_F(Widgets, PivotChangesKeepTheWidgetInPlace)
{
    rt::Ref<PlainWidget> parent = Widget("parent");
    rt::Ref<PlainWidget> w = Widget("w", parent->get_gameObject());
    // The upper right corner starts at (50, 50, 0). It is compared in world space, since the local
    // corners do change with the pivot.
    const Vector3 before = (*w->GetWorldCornerPoints())[2];
    w->SetPivot(UIWidgetBase::BottomLeft);
    // The pivot point moves from the middle to the lower left corner, 50 to the left and 50 down,
    // and the transform goes with it so that the rect stays put.
    EXPECT_EQ(LocalPosition(w.get()), Vector3(-50, -50, 0));
    EXPECT_EQ((*w->GetWorldCornerPoints())[2], before);
    w->SetRawPivot(UIWidgetBase::TopRight);
    EXPECT_EQ(LocalPosition(w.get()), Vector3(-50, -50, 0)) << "the raw pivot moves the rect, not the transform";
    // With the pivot at the upper right, the rect reaches 100 to the left and 100 down from an
    // unmoved transform, so on screen it has jumped.
    EXPECT_EQ((*w->GetLocalCornerPoints())[0], Vector3(-100, -100, 0));
}

TEST_F(Widgets, PlaceRectRoundsToWholeAndEvenPixels)
{
    struct Case
    {
        int32_t pivot;
        float x, y, width, height;
        int32_t w, h;
        Vector3 position;
    };
    // A centred pivot needs an even size, so 101 by 51 becomes 100 by 50; its position comes from
    // the size asked for, 10 + 101 / 2 = 60.5 and 10 + 51 / 2 = 35.5, with halves going up to 61
    // and 36. A corner pivot keeps odd sizes. In the last row the size is raised to the minimum of
    // 2, yet the position is still 0 + 1 = 1.
    const Case cases[] = {
        {UIWidgetBase::MiddleCenter, 10, 10, 101, 51, 100, 50, {61, 36, 0}},
        {UIWidgetBase::BottomLeft, 10.4f, 20.6f, 101, 51, 101, 51, {10, 21, 0}},
        {UIWidgetBase::TopRight, 0, 0, 1, 1, 2, 2, {1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<PlainWidget> w = Widget("w");
        // The raw setter leaves the transform alone, so the position checked below comes from the
        // placement.
        w->SetRawPivot(c.pivot);
        w->PlaceRect(c.x, c.y, c.width, c.height);
        EXPECT_EQ(w->GetWidth(), c.w) << c.pivot;
        EXPECT_EQ(w->GetHeight(), c.h) << c.pivot;
        EXPECT_EQ(LocalPosition(w.get()), c.position) << c.pivot;
    }
}

TEST_F(Widgets, AnchorsMoveAndResizeTheWidget)
{
    rt::Ref<PlainWidget> target = Widget("target");
    target->SetSize(300, 200);
    rt::Ref<PlainWidget> w = Widget("w");
    // Offsets go left, bottom, right, top. The target spans -150 to 150 and -100 to 100, so the
    // edges land at -140, 140, -90 and 90, which gives 280 by 180. No frame runs in between: the
    // anchors take effect within the call.
    w->SetAnchorTarget(target->get_gameObject(), 10, 10, -10, -10);
    EXPECT_EQ(w->GetWidth(), 280);
    EXPECT_EQ(w->GetHeight(), 180);
    EXPECT_EQ(LocalPosition(w.get()), Vector3(0, 0, 0)) << "centred on the target";

    GO plain = MakeObject("plain");
    plain->get_transform()->set_position(Vector3(7, 3, 0));
    rt::Ref<PlainWidget> onPoint = Widget("onPoint");
    // A target without a widget has no edges to measure from, so the offsets themselves span the
    // rect: -50 to 50 is 100 wide and -20 to 20 is 40 high.
    onPoint->SetAnchorTarget(plain, -50, -20, 50, 20);
    EXPECT_EQ(onPoint->GetWidth(), 100) << "a plain target keeps the size the offsets give";
    EXPECT_EQ(onPoint->GetHeight(), 40);
}
// With `fitColliderToRect` the object's box takes the rect after every size, pivot or draw-region
// change (a 3D box also the drawn region); without it the box keeps its fit. The engine reads a
// box's centre back, so the cases are told apart by where the rect's middle moves.
TEST_F(Widgets, FittedBoxesFollowSizePivotAndDrawRegion)
{
    using OlvexEngine::Vector4;
    struct Case
    {
        const char* name;
        bool fit;
        void (*change)(UIWidgetBase*);
        Vector3 center;
    };
    RegisterPhysicsInternalCalls(); // boxes keep their centres
    // From a lower left pivot the middle is half the size: (30, 20) for 60 by 40. The upper right
    // pivot turns (50, 50) into (-50, -50), and drawing just the left half of 100 puts the middle
    // at x = 25. The last row repeats the first change without the flag and must stay at (50, 50).
    const Case cases[] = {
        {"size", true, [](UIWidgetBase* w) { w->SetSize(60, 40); }, {30, 20, 0}},
        {"raw pivot", true, [](UIWidgetBase* w) { w->SetRawPivot(UIWidgetBase::TopRight); }, {-50, -50, 0}},
        {"draw region", true, [](UIWidgetBase* w) { w->SetDrawRegion(Vector4(0, 0, 0.5f, 1)); }, {25, 50, 0}},
        {"not fitted", false, [](UIWidgetBase* w) { w->SetSize(60, 40); }, {50, 50, 0}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<PlainWidget> w = Widget(c.name);
        Frame();
        // With a centred pivot the middle would stay at the origin whatever the size, and a fitted
        // box could not be told from a stale one.
        w->SetRawPivot(UIWidgetBase::BottomLeft);
        rt::Ref<OlvexEngine::BoxCollider> box = w->get_gameObject()->AddComponent<OlvexEngine::BoxCollider>();
        EXPECT_TRUE(w->HasBoxCollider()) << c.name;
        // The direct call fits the box before the flag is set, giving all cases the same starting
        // centre.
        w->FitBoxCollider();
        ASSERT_EQ(box->get_center(), Vector3(50, 50, 0)) << c.name;
        w->fitColliderToRect = c.fit;
        c.change(w.get());
        EXPECT_EQ(box->get_center(), c.center) << c.name;
    }
    // The legacy upgrade fits the box it finds whatever the flag.
    GO go = MakeObject("legacy");
    go->get_transform()->set_localScale(Vector3(200, 40, 1));
    rt::Ref<OlvexEngine::BoxCollider> box = go->AddComponent<OlvexEngine::BoxCollider>();
    rt::Ref<PlainWidget> legacy = AddScript<PlainWidget>(go);
    legacy->SetRawPivot(UIWidgetBase::BottomLeft);
    Frame();
    // The scale became a size of 200 by 40, and half of that from the lower left pivot is (100,
    // 20).
    EXPECT_EQ(box->get_center(), Vector3(100, 20, 0));
    GO flat = MakeObject("flat");
    flat->AddComponent<OlvexEngine::BoxCollider2D>();
    EXPECT_TRUE(AddScript<PlainWidget>(flat)->HasBoxCollider()) << "a 2D box counts";
    EXPECT_FALSE(Widget("bare")->HasBoxCollider());
}

TEST_F(Widgets, BoundsOfTheCornersLocallyOrInAParentsSpace)
{
    GO parent = MakeObject("parent");
    parent->get_transform()->set_localScale(Vector3(2, 2, 1));
    rt::Ref<PlainWidget> w = Widget("w", parent);
    w->SetSize(40, 20);
    w->SetRawPivot(UIWidgetBase::BottomLeft);
    w->get_transform()->set_localPosition(Vector3(5, 0, 0));
    w->get_transform()->set_localScale(Vector3(1, 1, 1)); // the parent's scale reaches the corners
    GO other = MakeObject("other");
    other->get_transform()->set_localPosition(Vector3(10, 0, 0));
    struct Case
    {
        const char* name;
        OlvexEngine::Transform* relative;
        Vector3 center, size;
    };
    // Locally the rect runs from (0, 0) to (40, 20). In the parent's space the offset of 5 is
    // added. For the third row x runs from 5 to 45, doubles to 10 to 90 in the world, and loses
    // the other object's 10, leaving 0 to 80 with its middle at 40.
    const Case cases[] = {
        {"local", nullptr, {20, 10, 0}, {40, 20, 0}},
        {"own parent", parent->get_transform().get(), {25, 10, 0}, {40, 20, 0}},
        {"scaled, moved", other->get_transform().get(), {40, 20, 0}, {80, 40, 0}},
    };
    for (const Case& c : cases)
    {
        // A null transform in the table selects the overload without an argument instead of being
        // passed on.
        const OlvexEngine::Bounds b = c.relative ? w->ComputeBounds(c.relative) : w->ComputeBounds();
        EXPECT_EQ(b.get_center(), c.center) << c.name;
        EXPECT_EQ(b.get_size(), c.size) << c.name;
    }
}

TEST_F(Widgets, WidgetChildrenTakeTheNextFreeDepth)
{
    GO root = MakeObject("root");
    // With no widgets at or below the object the next depth is 0, so the first child starts there.
    EXPECT_EQ(UITools::NextFreeDepth(root.get()), 0);
    rt::Ref<PlainWidget> first = UITools::AddWidgetChild<PlainWidget>(root);
    EXPECT_EQ(first->GetDepth(), 0);
    Widget("seven", root)->SetDepth(7);
    Widget("three", root)->SetDepth(3);
    rt::Ref<PlainWidget> hidden = Widget("hidden", root);
    hidden->SetDepth(40);
    hidden->get_gameObject()->SetActive(false); // inactive descendants do not count
    rt::Ref<PlainWidget> made = UITools::AddWidgetChild<PlainWidget>(root);
    // The highest active depth is 7, so the new widget gets 8. The gaps at 1 and 2 are not filled,
    // and the inactive 40 would have given 41.
    EXPECT_EQ(made->GetDepth(), 8);
    EXPECT_EQ(made->GetWidth(), 100);
    EXPECT_EQ(made->GetHeight(), 100);
    EXPECT_EQ(made->get_transform()->get_parent().get(), root->get_transform().get());
    EXPECT_EQ(U(made->get_gameObject()->get_name()), "Tests.PlainWidget") << "named after its type";
}

// Asked to skip them, the next free depth leaves out widgets below that are hit targets of their
// own (a collider of either kind); the object's own widget counts whatever it carries.
TEST_F(Widgets, TheNextFreeDepthCanLeaveOutWidgetsWithColliders)
{
    GO root = MakeObject("root");
    rt::Ref<PlainWidget> self = AddScript<PlainWidget>(root);
    self->SetDepth(2);
    root->AddComponent<OlvexEngine::BoxCollider>();
    Widget("plain", root)->SetDepth(4);
    rt::Ref<PlainWidget> box = Widget("box", root);
    box->SetDepth(9);
    box->get_gameObject()->AddComponent<OlvexEngine::BoxCollider>();
    rt::Ref<PlainWidget> flat = Widget("flat", root);
    flat->SetDepth(12);
    flat->get_gameObject()->AddComponent<OlvexEngine::BoxCollider2D>();
    // The plain call sees depths 2, 4, 9 and 12 and answers 13. With the flag, 9 and 12 drop out
    // and 4 + 1 = 5 remains; the root's own 2 is still counted but is not the highest.
    EXPECT_EQ(UITools::NextFreeDepth(root.get()), 13);
    EXPECT_EQ(UITools::NextFreeDepth(root.get(), true), 5);
    EXPECT_EQ(UITools::NextFreeDepth(box->get_gameObject().get(), true), 10) << "its own widget counts";
}
} // namespace
} // namespace toolkit_test
