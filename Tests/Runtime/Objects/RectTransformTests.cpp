#include "Runtime/Objects/RectTransform.h"
#include "Tests/Runtime/Objects/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

::testing::AssertionResult RectIs(const Rectf& r, float x, float y, float width, float height)
{
    if (std::fabs(r.x - x) < 1e-4f && std::fabs(r.y - y) < 1e-4f && std::fabs(r.width - width) < 1e-4f &&
        std::fabs(r.height - height) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

TEST(RectTransformLayout, DefaultsGiveACentredHundredSquare)
{
    SceneBuilder scene;
    RectTransform* rect = scene.MakeRect("rect");
    EXPECT_TRUE(RectIs(rect->GetRectInParentSpace(), -50, -50, 100, 100));
    EXPECT_TRUE(RectIs(rect->GetRect(), -50, -50, 100, 100));
    EXPECT_TRUE(NearlyEqual(rect->GetLocalPosition(), {0, 0, 0}));
}

TEST(RectTransformLayout, AnOutsidePositionWriteBecomesTheAnchoredPosition)
{
    SceneBuilder scene;
    RectTransform* rect = scene.MakeRect("rect", nullptr, true);
    rect->UpdateRectAndNotify();
    ProbeJournal().clear();
    rect->SetLocalPosition({10, 0, 0});
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(10, 0));
    EXPECT_TRUE(RectIs(rect->GetRect(), -50, -50, 100, 100));
    EXPECT_TRUE(NearlyEqual(rect->GetLocalPosition(), {10, 0, 0}));
    for (const std::string& line : ProbeJournal())
        EXPECT_EQ(line.find("OnRectTransformDimensionsChange"), std::string::npos) << line;
}

TEST(RectTransformLayout, AStretchedChildFollowsItsFatherAndIsToldFirst)
{
    SceneBuilder scene;
    RectTransform* father = scene.MakeRect("father", nullptr, true);
    RectTransform* child = scene.MakeRect("child", father, true);
    child->SetAnchorsRaw({0, 0}, {1, 1});
    child->SetSizeDeltaRaw({0, 0});
    father->UpdateRectAndNotify();
    child->UpdateRectAndNotify();
    EXPECT_TRUE(RectIs(child->GetRect(), -50, -50, 100, 100));
    EXPECT_TRUE(NearlyEqual(child->GetLocalPosition(), {0, 0, 0}));
    ProbeJournal().clear();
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
    top->OnDeactivated(1);
    EXPECT_EQ(ProbeJournal(), (Lines{"top:OnRectTransformRemoved", "below:OnRectTransformRemoved"}));
    ProbeJournal().clear();
    top->OnDeactivated(0);
    EXPECT_TRUE(ProbeJournal().empty());
}
} // namespace
