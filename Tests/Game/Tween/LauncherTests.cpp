// The launcher components: each press message launches one more relative tween on their object,
// after its short delay.
#include "Game/Tween/TweenLaunchers.h"
#include "Tests/Game/Tween/TweenTestSupport.h"

#include <cmath>

namespace tween_test
{
namespace
{
class Launchers : public TweenWorld
{
protected:
    static void Press(const GO& go)
    {
        go->SendMessage(rt::NewStringUtf8("OnMouseDown"), nullptr, SendMessageOptions::RequireReceiver);
    }
    static float AngleAboutX(const GO& go)
    {
        // The local y axis turned about x: its z component gives the angle's sine.
        const Vector3 up = Quaternion::op_Multiply(go->get_transform()->get_rotation(), Vector3(0, 1, 0));
        return std::atan2(up.z, up.y) * 180.0f / 3.14159265f;
    }
};

TEST_F(Launchers, EachPressNudgesTwoUnitsAlongXAfterATenthOfASecond)
{
    GO card = MakeObject("card");
    card->get_transform()->set_eulerAngles(Vector3(0, 90, 0)); // its own x is the world's -z
    AddScript<AxisNudgeLauncher>(card);
    Press(card);
    ASSERT_EQ(Count(card), 1);
    rt::Ref<HashTween> tween = card->GetComponent<HashTween>();
    EXPECT_EQ(rt::StringToUtf8(tween->kind.get()), TweenKeys::kKindTravel);
    EXPECT_EQ(rt::StringToUtf8(tween->mode.get()), TweenKeys::kModeByAmount);
    EXPECT_EQ(tween->startDelay, 0.1f);
    Frames(4); // 0.125 s: the delay has not run out before this frame
    EXPECT_FALSE(tween->isRunning);
    Frame();
    EXPECT_TRUE(tween->isRunning);
    Frames(40);
    const Vector3 p = card->get_transform()->get_position();
    EXPECT_NEAR(p.z, -2.0f, 1e-4f);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);

    Press(card);
    Press(card);
    EXPECT_EQ(Count(card), 2) << "every press launches one more";
    EXPECT_EQ(HashTween::CountTweens(), 2);
}

TEST_F(Launchers, EachPressTurnsAQuarterTurnAboutXAfterFourTenthsOfASecond)
{
    GO card = MakeObject("card");
    AddScript<AxisTurnLauncher>(card);
    Press(card);
    rt::Ref<HashTween> tween = card->GetComponent<HashTween>();
    ASSERT_TRUE(tween);
    EXPECT_EQ(rt::StringToUtf8(tween->kind.get()), TweenKeys::kKindTurn);
    EXPECT_EQ(rt::StringToUtf8(tween->mode.get()), TweenKeys::kModeByAmount);
    EXPECT_EQ(tween->startDelay, 0.4f);
    Frames(13); // 0.4 s
    EXPECT_FALSE(tween->isRunning);
    Frames(45);
    EXPECT_NEAR(AngleAboutX(card), 90.0f, 1e-2f);
    EXPECT_EQ(Count(card), 0);
}
} // namespace
} // namespace tween_test
