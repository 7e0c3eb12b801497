// Anchored rectangles: anchor passes once per frame in dependency order, the side helpers, the
// update modes and the parent tree.
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UIAnchoredRect.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;

// A rect that records its anchor passes by object name.
class RecordingRect : public UIAnchoredRect
{
    OLX_CLASS(RecordingRect, UIAnchoredRect)
public:
    // The list is static and shared by every rect of the program, so it outlives a test and has to
    // be cleared wherever a fresh count starts.
    static std::vector<std::string>& Applied()
    {
        static std::vector<std::string> applied;
        return applied;
    }
    float GetAlpha() override { return 1.0f; }
    void SetAlpha(float) override {}
    float ComputeFinalAlpha(int32_t) override { return 1.0f; }
    // Four corners of default value give the rect no extent, so offsets measured against it depend
    // on where its transform stands.
    rt::Ref<Points> GetLocalCornerPoints() override { return rt::NewArray<Vector3>(4); }
    rt::Ref<Points> GetWorldCornerPoints() override { return rt::NewArray<Vector3>(4); }
    // Only notes the name and moves nothing. The tests therefore see when and in which order
    // passes run, not where a rect ends up.
    void ApplyAnchors() override { Applied().push_back(U(get_gameObject()->get_name())); }
    void PlaceRect(float, float, float, float) override {}
    void OnStarted() override {}
};
} // namespace
} // namespace toolkit_test

OLX_REGISTER_NAMED(toolkit_test::RecordingRect, "RecordingRect", "Tests", "Assembly - Game.dll")
{
}

namespace toolkit_test
{
namespace
{
// Fixture for anchor tests: it builds rects that record their passes and starts each test with an
// empty record.
class Anchors : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        RecordingRect::Applied().clear();
    }
    // An empty parent makes a top object; otherwise the rect goes under the given one.
    rt::Ref<RecordingRect> Rect(const char* name, const GO& parent = GO())
    {
        GO go = parent ? MakeChild(name, parent) : MakeObject(name);
        return AddScript<RecordingRect>(go);
    }
    // Sets the left side's transform and nothing else. The cached rect of that side is not filled
    // here, so finding the target's rect is left to the anchor code.
    static void AnchorLeft(RecordingRect* rect, RecordingRect* target)
    {
        rect->anchorLeft->targetTransform = target->get_transform();
    }
    // Returns a copy, so a list taken by a test does not change with later passes.
    static std::vector<std::string> Applied() { return RecordingRect::Applied(); }
};

// A chain of three rects is made so that the update order is the reverse of the order the anchors
// need. A pass for A has to settle B first, and B has to settle C.
TEST_F(Anchors, ChainsSettleInDependencyOrderWhateverTheUpdateOrder)
{
    // Made in the order A, B, C, so the engine updates A first; A needs B, B needs C.
    rt::Ref<RecordingRect> a = Rect("A");
    rt::Ref<RecordingRect> b = Rect("B");
    rt::Ref<RecordingRect> c = Rect("C");
    // The end of the chain has no target of its own, so "free" never appears among the recorded
    // names.
    rt::Ref<RecordingRect> anchor = Rect("free");
    AnchorLeft(a.get(), b.get());
    AnchorLeft(b.get(), c.get());
    AnchorLeft(c.get(), anchor.get());
    Frame();
    EXPECT_EQ(Applied(), (std::vector<std::string>{"C", "B", "A"}));
    // Without this the second frame's names would be added to the first's, and a rect applied
    // twice could not be told from one applied once in each frame.
    RecordingRect::Applied().clear();
    Frame();
    EXPECT_EQ(Applied(), (std::vector<std::string>{"C", "B", "A"})) << "every frame, once each";
}

// Two rects anchored to each other must not recurse without end. A updates first and asks for B;
// B's need of A starts no second pass, so B applies, then A, once each.
TEST_F(Anchors, RectsAnchoredToEachOtherUpdateOncePerFrame)
{
    rt::Ref<RecordingRect> a = Rect("A");
    rt::Ref<RecordingRect> b = Rect("B");
    AnchorLeft(a.get(), b.get());
    AnchorLeft(b.get(), a.get());
    Frame();
    EXPECT_EQ(Applied(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(Anchors, UpdateModesDecideWhenAnchorsApply)
{
    struct Case
    {
        int32_t mode;
        int32_t passesInThreeFrames;
        int32_t passesAfterRefresh;   // RefreshAnchors once more
        int32_t passesAfterReenable;  // disabled, enabled, one frame
    };
    // Counts are running totals. EveryFrame gives 3 passes in three frames, a fourth from the
    // refresh and a fifth from the frame after re-enabling. OnceAtStart stays at 1 because neither
    // a refresh nor re-enabling applies it again. WhenEnabled passes once at first, then once for
    // the refresh and once for the re-enable.
    const Case cases[] = {
        {UIAnchoredRect::EveryFrame, 3, 4, 5},
        {UIAnchoredRect::OnceAtStart, 1, 1, 1},
        {UIAnchoredRect::WhenEnabled, 1, 2, 3},
    };
    for (const Case& c : cases)
    {
        RecordingRect::Applied().clear();
        rt::Ref<RecordingRect> target = Rect("target");
        rt::Ref<RecordingRect> rect = Rect("rect");
        // The mode is set before the first frame, so it already holds when the rect has its first
        // pass. The target has no anchors, so every recorded pass belongs to "rect".
        rect->anchorUpdateMode = c.mode;
        AnchorLeft(rect.get(), target.get());
        Frames(3);
        EXPECT_EQ(int32_t(Applied().size()), c.passesInThreeFrames) << c.mode;
        rect->RefreshAnchors();
        EXPECT_EQ(int32_t(Applied().size()), c.passesAfterRefresh) << c.mode;
        rect->set_enabled(false);
        rect->set_enabled(true);
        Frame();
        EXPECT_EQ(int32_t(Applied().size()), c.passesAfterReenable) << c.mode;
        OlvexEngine::Object::DestroyImmediate(rect->get_gameObject()); // out of the next case's frames
        OlvexEngine::Object::DestroyImmediate(target->get_gameObject());
    }
}

// Distances are compared by magnitude, but the chosen offset keeps its sign: of 9, -4 and 12 the
// second wins, with fraction 0.5 and offset -4. In the tie 3, 3, 8 neither of the first two is
// strictly smallest, so the third is taken although it is the farthest.
TEST_F(Anchors, PickNearestTakesTheStrictlySmallestAndTiesTheThird)
{
    struct Case
    {
        float abs0, abs1, abs2;
        float fraction;
        int32_t offset;
    };
    const Case cases[] = {
        {4, -9, 12, 0.0f, 4},
        {9, -4, 12, 0.5f, -4},
        {9, 12, -4, 1.0f, -4},
        {3, 3, 8, 1.0f, 8},    // a tie for the smallest picks the third pair
        {-2.5f, 7, 7, 0.0f, -2}, // offsets round with Floor(v + 0.5)
        {2.5f, 7, 7, 0.0f, 3},
    };
    for (const Case& c : cases)
    {
        // The starting fraction 0.25 is none of the expected results, so a call that left the
        // fraction alone would fail in every case.
        rt::Ref<UIAnchorSide> side = UIAnchorSide::Make(0.25f);
        side->PickNearest(c.abs0, c.abs1, c.abs2);
        EXPECT_EQ(side->fraction, c.fraction) << c.abs0 << " " << c.abs1 << " " << c.abs2;
        EXPECT_EQ(side->pixelOffset, c.offset) << c.abs0 << " " << c.abs1 << " " << c.abs2;
    }
}

TEST_F(Anchors, TargetsSetTogetherAndClearedByNull)
{
    rt::Ref<RecordingRect> target = Rect("target");
    rt::Ref<RecordingRect> rect = Rect("rect");
    // One call sets all four sides and applies them without waiting for a frame. The last number,
    // 4, is the top offset, and the right side gets fraction 1.
    rect->SetAnchorTarget(target->get_gameObject(), 1, 2, 3, 4);
    EXPECT_TRUE(rect->IsFullyAnchored());
    EXPECT_EQ(rect->anchorRight->fraction, 1.0f);
    EXPECT_EQ(rect->anchorTop->pixelOffset, 4);
    EXPECT_EQ(rect->anchorLeft->TargetRect(), target.get()) << "the side rects are cached";
    EXPECT_EQ(Applied(), (std::vector<std::string>{"rect"})) << "applied at once";

    // An empty transform clears every side. The count below is still the single pass of the first
    // call, as the record is not cleared in between.
    rect->SetAnchorTarget(rt::Ref<OlvexEngine::Transform>());
    EXPECT_FALSE(rect->HasAnyAnchor());
    EXPECT_EQ(Applied().size(), 1u) << "nothing to apply without targets";

    rect->SetAnchorTarget(target->get_gameObject());
    // The test still holds a reference to the target here, so the anchor check has to ask whether
    // the engine object is alive; a plain null test would not notice.
    OlvexEngine::Object::DestroyImmediate(target->get_gameObject());
    EXPECT_FALSE(rect->IsHorizontallyAnchored()) << "a destroyed target counts as absent";
    // A side with no target has nothing to measure from, and recomputing its offset raises a null
    // reference instead of giving zero.
    rt::Ref<UIAnchorSide> free = UIAnchorSide::Make();
    EXPECT_EQ(RaisedBy([&] { free->RecomputeHorizontalOffset(nullptr, 3.0f); }).type,
              "System.NullReferenceException");
}

TEST_F(Anchors, OffsetsAreRecomputedFromTheTargetsSides)
{
    rt::Ref<RecordingRect> target = Rect("target");
    target->get_transform()->set_position(Vector3(10, 20, 0));
    GO plain = MakeObject("plain");
    plain->get_transform()->set_position(Vector3(-4, 6, 0));
    struct Case
    {
        const char* name;
        bool toRect;
        int32_t axis;
        float local;
        int32_t offset;
    };
    // The offset is the given position minus the target's, rounded. The plain object at (-4, 6)
    // gives 0 - (-4) = 4 on x and 0 - 6 = -6 on y.
    const Case cases[] = {
        {"rect, x", true, 0, 25.4f, 15},     // 25.4 - 10 rounds to 15
        {"rect, y", true, 1, 20.5f, 1},      // 0.5 rounds up
        {"plain, x", false, 0, 0.0f, 4},
        {"plain, y", false, 1, 0.0f, -6},
    };
    for (const Case& c : cases)
    {
        // The fraction 0.5 does not affect the rows with a rect, because its corners coincide and
        // any point between its sides is the same.
        rt::Ref<UIAnchorSide> side = UIAnchorSide::Make(0.5f);
        side->targetTransform = c.toRect ? target->get_transform() : plain->get_transform();
        if (c.toRect)
            side->SetTargetRect(target);
        if (c.axis == 0)
            side->RecomputeHorizontalOffset(nullptr, c.local);
        else
            side->RecomputeVerticalOffset(nullptr, c.local);
        EXPECT_EQ(side->pixelOffset, c.offset) << c.name;
    }
}

// A rect's parent is the nearest rect above it, not the nearest object, and each parent keeps a
// list of its enabled child rects. The steps follow that list through disabling, enabling and a
// move.
TEST_F(Anchors, ParentTreeFollowsEnableDisableAndReparenting)
{
    rt::Ref<RecordingRect> top = Rect("top");
    GO plain = MakeChild("plain", top->get_gameObject());
    rt::Ref<RecordingRect> child = Rect("child", plain); // a rect two levels down
    rt::Ref<RecordingRect> other = Rect("other");
    Frame();
    EXPECT_EQ(child->GetParent().get(), top.get()) << "found through an object without a rect";
    ASSERT_EQ(top->childRects->count, 1);

    // Both marks are cleared first, so the child's mark can only come from the invalidation of its
    // parent.
    top->changed = false;
    child->changed = false;
    top->InvalidateTree(true);
    EXPECT_TRUE(child->changed) << "invalidation reaches the children";

    child->set_enabled(false);
    EXPECT_EQ(top->childRects->count, 0);
    child->set_enabled(true);
    EXPECT_EQ(top->childRects->count, 1);

    // The object that moves is the plain one between the rects. The child's own transform parent
    // stays the same, yet its parent rect changes, and the call on the child makes it leave one
    // list and join the other.
    SetParent(plain, other->get_gameObject());
    child->OnParentChanged();
    EXPECT_EQ(top->childRects->count, 0);
    EXPECT_EQ(other->childRects->count, 1);
    EXPECT_EQ(child->GetParent().get(), other.get());
}
} // namespace
} // namespace toolkit_test

namespace toolkit_test
{
namespace
{
// Every rect of a tree answers the root scaler found above its top-most rect, kept on that rect
// until the top rect is re-parented or disabled.
TEST_F(Anchors, TheRootScalerIsFoundOnceForTheWholeTree)
{
    GO first = MakeObject("first");
    rt::Ref<UIRootScaler> firstRoot = AddScript<UIRootScaler>(first);
    GO second = MakeObject("second");
    rt::Ref<UIRootScaler> secondRoot = AddScript<UIRootScaler>(second);
    GO plain = MakeChild("plain", first); // not a rect: the walk goes past it
    rt::Ref<RecordingRect> top = Rect("top", plain);
    // The tree is top, middle, deep. Asking the deepest rect shows that the question is passed up
    // to the top-most one, which does the search and holds the answer.
    rt::Ref<RecordingRect> deep = Rect("deep", Rect("middle", top->get_gameObject())->get_gameObject());
    EXPECT_EQ(deep->GetRoot().get(), firstRoot.get());
    EXPECT_TRUE(top->rootResolved) << "kept on the top-most rect";
    EXPECT_FALSE(deep->rootResolved);

    // Changing the transform alone leaves the stored scaler in place. Only the call to
    // OnParentChanged drops it, after which the search finds the second one.
    top->get_transform()->set_parent(second->get_transform());
    EXPECT_EQ(deep->GetRoot().get(), firstRoot.get()) << "kept until the top rect hears of its move";
    top->OnParentChanged();
    EXPECT_EQ(deep->GetRoot().get(), secondRoot.get());
    // This time the rect is not told of the move; switching its object off and on is what drops
    // the stored scaler. Nothing is above it now, so the new search ends with null.
    top->get_transform()->set_parent(nullptr);
    top->get_gameObject()->SetActive(false);
    top->get_gameObject()->SetActive(true);
    EXPECT_EQ(top->GetRoot().get(), nullptr) << "searched again after a disable";
}
} // namespace
} // namespace toolkit_test
