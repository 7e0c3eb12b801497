/*
 * Builds small RectTransform hierarchies and checks the rectangles, positions, messages and
 * callbacks that follow from a change. Several layout cases first settle the tree with
 * UpdateRectAndNotify and clear the shared ProbeJournal, so that set-up messages do not count,
 * then make one change and read both the geometry and the journal. The hook cases install
 * process-wide callbacks as lambdas without captures, which is why their input and output pass
 * through file-level variables. Both set the callback back to null at the end, so that later tests
 * do not run into it.
 */
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Tests/Runtime/Objects/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

::testing::AssertionResult RectIs(const Rectf& r, float x, float y, float width, float height)
{
    // The tolerance is absolute and applies to the four fields separately. A NaN makes its
    // comparison false, so a rectangle that was never computed properly fails here.
    if (std::fabs(r.x - x) < 1e-4f && std::fabs(r.y - y) < 1e-4f && std::fabs(r.width - width) < 1e-4f &&
        std::fabs(r.height - height) < 1e-4f)
        return ::testing::AssertionSuccess();
    // Prints the actual rectangle only, since the expected numbers already appear in the text of
    // the failing EXPECT_TRUE.
    return ::testing::AssertionFailure() << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

TEST(RectTransformLayout, DefaultsGiveACentredHundredSquare)
{
    SceneBuilder scene;
    RectTransform* rect = scene.MakeRect("rect");
    // The corner lies at minus pivot times size from the pivot: -0.5 * 100 = -50 on both axes.
    EXPECT_TRUE(RectIs(rect->GetRectInParentSpace(), -50, -50, 100, 100));
    EXPECT_TRUE(RectIs(rect->GetRect(), -50, -50, 100, 100));
    EXPECT_TRUE(NearlyEqual(rect->GetLocalPosition(), {0, 0, 0}));
}

TEST(RectTransformLayout, AnOutsidePositionWriteBecomesTheAnchoredPosition)
{
    SceneBuilder scene;
    RectTransform* rect = scene.MakeRect("rect", nullptr, true);
    // Must come before the journal is cleared, or messages from this first layout could be taken
    // for a result of the position write.
    rect->UpdateRectAndNotify();
    ProbeJournal().clear();
    // With no father and the default centred anchors, the local position (10, 0) and the anchored
    // position are the same. The rectangle is measured from the pivot, so moving the pivot leaves
    // it at -50.
    rect->SetLocalPosition({10, 0, 0});
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(10, 0));
    EXPECT_TRUE(RectIs(rect->GetRect(), -50, -50, 100, 100));
    EXPECT_TRUE(NearlyEqual(rect->GetLocalPosition(), {10, 0, 0}));
    // Other messages are allowed here; only the dimension message is ruled out, because the size
    // stays 100 by 100.
    for (const std::string& line : ProbeJournal())
        EXPECT_EQ(line.find("OnRectTransformDimensionsChange"), std::string::npos) << line;
}

TEST(RectTransformLayout, AStretchedChildFollowsItsFatherAndIsToldFirst)
{
    SceneBuilder scene;
    RectTransform* father = scene.MakeRect("father", nullptr, true);
    RectTransform* child = scene.MakeRect("child", father, true);
    // Anchors from 0 to 1 with a zero size delta give the child the father's full size, 100 * (1 -
    // 0) + 0 = 100. The raw setters are followed by explicit updates, father first, because the
    // child's rectangle is derived from the father's.
    child->SetAnchorsRaw({0, 0}, {1, 1});
    child->SetSizeDeltaRaw({0, 0});
    father->UpdateRectAndNotify();
    child->UpdateRectAndNotify();
    EXPECT_TRUE(RectIs(child->GetRect(), -50, -50, 100, 100));
    EXPECT_TRUE(NearlyEqual(child->GetLocalPosition(), {0, 0, 0}));
    ProbeJournal().clear();
    // No update is called on the child, so the setter itself has to carry the change down. The
    // child becomes 200 wide and its corner moves to -0.5 * 200 = -100.
    father->SetSizeDeltaIfChanged({200, 100});
    EXPECT_TRUE(RectIs(child->GetRect(), -100, -50, 200, 100));
    Lines dimensions;
    for (const std::string& line : ProbeJournal())
        if (line.find("OnRectTransformDimensionsChange") != std::string::npos)
            dimensions.push_back(line);
    EXPECT_EQ(dimensions, (Lines{"child:OnRectTransformDimensionsChange", "father:OnRectTransformDimensionsChange"}));
}

TEST(RectTransformLayout, SettersIgnoreApproximatelyEqualValues)
{
    struct Case
    {
        Vector2f sizeDelta;
        bool changes;
    };
    // The differences of 0.00005 and 0.0002 lie on either side of the tolerance. Floats near 100
    // are about 0.000008 apart, so both inputs really differ from 100. The last case changes y
    // alone, and downwards.
    const Case cases[] = {{{100.00005f, 100}, false}, {{100.0002f, 100}, true}, {{100, 99.9f}, true}};
    for (const Case& c : cases)
    {
        SceneBuilder scene;
        RectTransform* rect = scene.MakeRect("rect", nullptr, true);
        rect->UpdateRectAndNotify();
        ProbeJournal().clear();
        rect->SetSizeDeltaIfChanged(c.sizeDelta);
        EXPECT_EQ(!(rect->GetSizeDelta() == Vector2f(100, 100)), c.changes) << c.sizeDelta.x;
        EXPECT_EQ(!ProbeJournal().empty(), c.changes) << c.sizeDelta.x;
    }
}

TEST(RectTransformLayout, ReparentKeepingWorldPoseKeepsPositionAndSize)
{
    SceneBuilder scene;
    RectTransform* oldFather = scene.MakeRect("old");
    RectTransform* newFather = scene.MakeRect("new");
    RectTransform* item = scene.MakeRect("item", oldFather);
    newFather->SetSizeDeltaIfChanged({300, 40});
    newFather->SetLocalPosition({25, -10, 0});
    // Under the old father the item measures 100 - 20 = 80 on both axes. With the same anchors and
    // size delta, the new 300 by 40 father would give 280 by 20, so keeping the size takes more
    // than keeping the layout values.
    item->SetAnchorsRaw({0, 0}, {1, 1});
    item->SetSizeDeltaRaw({-20, -20});
    item->UpdateRectAndNotify();
    const Rectf before = item->GetRect();
    const Vector3f position = item->GetWorldPosition();
    ASSERT_TRUE(item->SetParent(newFather, kSetParentKeepWorldPose));
    EXPECT_TRUE(NearlyEqual(item->GetWorldPosition(), position, 1e-3f));
    EXPECT_NEAR(item->GetRect().width, before.width, 1e-3f);
    EXPECT_NEAR(item->GetRect().height, before.height, 1e-3f);
    EXPECT_TRUE(newFather->CheckHierarchyConsistency());
}

TEST(RectTransformLayout, RemovalTellsTheWholeSubtree)
{
    SceneBuilder scene;
    RectTransform* top = scene.MakeRect("top", nullptr, true);
    scene.MakeRect("below", top, true);
    ProbeJournal().clear();
    // A nonzero argument sends the removal message through the subtree, father before child; zero
    // sends nothing.
    top->OnDeactivated(1);
    EXPECT_EQ(ProbeJournal(), (Lines{"top:OnRectTransformRemoved", "below:OnRectTransformRemoved"}));
    ProbeJournal().clear();
    top->OnDeactivated(0);
    EXPECT_TRUE(ProbeJournal().empty());
}
std::vector<RectTransform*> s_Reapplied;

TEST(RectTransformHooks, DrivenPropertiesAreReappliedOnlyOnceScriptAssembliesExist)
{
    SceneBuilder scene;
    RectTransform* rect = scene.MakeRect("rect");
    s_Reapplied.clear();
    SetReapplyDrivenPropertiesCall([](RectTransform* r) { s_Reapplied.push_back(r); });
    rect->OnDeactivated(0);
    rect->AwakeAfterLoad(3);
    EXPECT_TRUE(s_Reapplied.empty());

    SetGameManagerAt(kScriptAssemblyManagerSlot, rect); // any object stands in for the assemblies
    rect->OnDeactivated(0);
    rect->AwakeAfterLoad(3);
    // The slot and the hook outlive the test while rect dies with the scene, so both are emptied
    // here. The two expected entries come from one OnDeactivated and one AwakeAfterLoad call.
    SetGameManagerAt(kScriptAssemblyManagerSlot, nullptr);
    SetReapplyDrivenPropertiesCall(nullptr);
    EXPECT_EQ(s_Reapplied, (std::vector<RectTransform*>{rect, rect}));
}

struct SpriteCase
{
    const char* name;
    bool hasSprite;
    SpriteFrame frame;
    Vector2f sizeDelta;
    Vector2f pivot;
};
// Read by the frame callback, so it has to point at the current case before
// ResetWithScriptCallback runs.
const SpriteCase* s_Sprite = nullptr;

TEST(RectTransformHooks, FittingToASpriteSetsSizeAndPivot)
{
    // Size is pixels divided by pixels per unit: 64 / 32 = 2 and 32 / 32 = 1. The pivot is where
    // the origin falls within the bounds: 0.5 / 2 = 0.25 across and 0 / 1 = 0 up. A width of zero
    // allows no such division, and 0.5 is expected there.
    const SpriteCase cases[] = {
        {"no sprite", false, {}, {1, 1}, {0.5f, 0.5f}},
        // 64 x 32 pixels at 32 per unit, bounds from (-0.5, 0) to (1.5, 1).
        {"sprite", true, {{0, 0, 64, 32}, 32, {0.5f, 0.5f, 0}, {1, 0.5f, 0}}, {2, 1}, {0.25f, 0}},
        {"empty sprite", true, {{0, 0, 0, 32}, 32, {0, 0, 0}, {0, 0.5f, 0}}, {0, 1}, {0.5f, 0.5f}},
    };
    SetSpriteFrameSource([](Component*, SpriteFrame& out) {
        out = s_Sprite->frame;
        return s_Sprite->hasSprite;
    });
    for (const SpriteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Sprite = &c;
        SceneBuilder scene;
        RectTransform* rect = scene.MakeRect("rect");
        rect->ResetWithScriptCallback(); // no sprite renderer: nothing to fit
        EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
        // A recording component under the sprite renderer's class id is enough, because the frame
        // itself comes from the callback.
        rect->GetGameObjectPtr()->AddComponentInternal(NewRecordingComponent(kClassID_SpriteRenderer, "sprite"));
        rect->ResetWithScriptCallback();
        EXPECT_EQ(rect->GetSizeDelta(), c.sizeDelta);
        EXPECT_EQ(rect->GetPivot(), c.pivot);
    }
    SetSpriteFrameSource(nullptr);
}
} // namespace
