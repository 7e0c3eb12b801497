// The frame animator: frames in string order, one frame per update at most, looping and stopping.
#include "Game/UIToolkit/Widgets/UISpriteFrameAnimator.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
class FrameAnimators : public SpriteWorld
{
protected:
    // An animated sprite on an atlas of "run" frames 2, 10 and 1 and one "walk" frame; each
    // Frame() advances the clock by 1/32 s.
    rt::Ref<UISpriteFrameAnimator> Animator(const char* prefix, int32_t fps, bool loop)
    {
        rt::Ref<UISpriteAtlas> atlas = MakeSheetAtlas(
            "frames", 64, 64,
            {{"run2", 0, 0, 8, 8}, {"run10", 8, 0, 10, 8}, {"run1", 16, 0, 12, 8}, {"walk1", 24, 0, 8, 8}});
        GO go = MakeObject("animated");
        m_Sprite = AddScript<UIAtlasSprite>(go);
        m_Sprite->SetAtlas(atlas);
        rt::Ref<UISpriteFrameAnimator> a = AddScript<UISpriteFrameAnimator>(go);
        a->SetFramesPerSecond(fps);
        a->SetLoop(loop);
        a->namePrefix = S(prefix);
        return a;
    }
    std::vector<std::string> Shown(int32_t frames)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < frames; ++i)
        {
            Frame();
            names.push_back(U(m_Sprite->GetSpriteName()));
        }
        return names;
    }
    rt::Ref<UIAtlasSprite> m_Sprite;
};

TEST_F(FrameAnimators, FramesPlayInStringOrderOnePerUpdate)
{
    // 40 per second against updates of 1/32 s: a frame every update, falling behind, never skipping.
    rt::Ref<UISpriteFrameAnimator> a = Animator("run", 40, true);
    // The first update already advances from the first frame.
    EXPECT_EQ(Shown(5), (std::vector<std::string>{"run10", "run2", "run1", "run10", "run2"}));
    ASSERT_EQ(a->GetFrameCount(), 3);
    EXPECT_EQ(U(a->frameNames->get_Item(0)), "run1");
    EXPECT_EQ(U(a->frameNames->get_Item(1)), "run10");
    EXPECT_EQ(U(a->frameNames->get_Item(2)), "run2");
    EXPECT_EQ(m_Sprite->GetWidth(), 8) << "each frame snaps the sprite to its size";
    EXPECT_GT(a->elapsed, 0.02f) << "time owed keeps growing";
}

TEST_F(FrameAnimators, AFinishedAnimationKeepsItsLastFrame)
{
    rt::Ref<UISpriteFrameAnimator> a = Animator("run", 40, false);
    Frame(); // Start builds the list; the first advance shows the second frame
    a->ResetToBeginning();
    EXPECT_EQ(U(m_Sprite->GetSpriteName()), "run1");
    EXPECT_EQ(Shown(4), (std::vector<std::string>{"run10", "run2", "run2", "run2"}));
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(a->frameIndex, 0);
}

TEST_F(FrameAnimators, FewFramesOrNoRateHoldTheSprite)
{
    struct Case
    {
        const char* prefix;
        int32_t fps;
    };
    for (const Case& c : {Case{"walk", 40}, Case{"run", 0}, Case{"none", 40}})
    {
        rt::Ref<UISpriteFrameAnimator> a = Animator(c.prefix, c.fps, true);
        m_Sprite->SetSpriteName(S("run10"));
        EXPECT_EQ(Shown(4), std::vector<std::string>(4, "run10")) << c.prefix << " " << c.fps;
    }
    rt::Ref<UISpriteFrameAnimator> a = Animator("run", 40, true);
    Frame();
    a->SetNamePrefix(S("walk"));
    EXPECT_EQ(a->GetFrameCount(), 1) << "a new prefix rebuilds the list";
}
} // namespace
} // namespace toolkit_test
