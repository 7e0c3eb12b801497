// Sprite-asset widgets and animators: the sprite's trimmed margins in the drawn rectangle, the
// queued sprite swapped in at the next frame update, and the flip-book's order, wrap, restart,
// freeze and self-disabling.
#include "Game/UIToolkit/Widgets/UISpriteAssetAnimator.h"
#include "Game/UIToolkit/Widgets/UISpriteAssetWidget.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Runtime/Rendering/Meshes/MeshInternalCalls.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Meshes/SpriteRenderer.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector4;
using Type = UISpriteBase::SpriteType;
using Flip = UISpriteBase::FlipMode;

// These helpers serve both the widget tests and, through the derived fixture further down, the
// animator tests. SpriteWorld supplies the objects, sprites and frames they are built from.
class SpriteAssets : public SpriteWorld
{
protected:
    rt::Ref<UISpriteAssetWidget> Widget(int32_t width, int32_t height)
    {
        rt::Ref<UISpriteAssetWidget> w = AddScript<UISpriteAssetWidget>(MakeObject("sprite asset"));
        w->SetWidth(width);
        w->SetHeight(height);
        return w;
    }
    // Works for both kinds of rectangle tested here: edges in widget units and draw regions from 0
    // to 1. x, y, z and w are left, bottom, right and top, and `what` names the failing case.
    static void ExpectRect(const Vector4& got, const Vector4& expected, const char* what)
    {
        EXPECT_NEAR(got.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(got.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(got.z, expected.z, 1e-4f) << what;
        EXPECT_NEAR(got.w, expected.w, 1e-4f) << what;
    }
};

TEST_F(SpriteAssets, TrimmedMarginsShrinkTheDrawnRectangle)
{
    // A 40 x 20 sprite packed as 30 x 16, 4 in from the left and 1 up: margins 4/1/6/3 picture
    // pixels, each 2.5 widget units wide and 5 high on a 100 x 100 widget.
    struct Case
    {
        const char* what;
        int32_t type, flip;
        Vector4 rect;
    };
    // Each row starts from the edges -50 and 50 and moves them inward. Simple: left 4 x 2.5 = 10,
    // bottom 1 x 5 = 5, right 6 x 2.5 = 15, top 3 x 5 = 15. Flipping both ways swaps left with
    // right and bottom with top, since the empty margin moves with the mirrored picture.
    const Case cases[] = {
        {"simple", Type::Simple, Flip::None, {-50 + 10, -50 + 5, 50 - 15, 50 - 15}},
        {"flipped both ways", Type::Simple, Flip::Both, {-50 + 15, -50 + 15, 50 - 10, 50 - 5}},
        {"sliced counts pixels as units", Type::Sliced, Flip::None, {-50 + 4, -50 + 1, 50 - 6, 50 - 3}},
        {"tiled ignores the margins", Type::Tiled, Flip::None, {-50, -50, 50, 50}},
    };
    rt::Ref<OlvexEngine::Sprite> sprite = MakeSprite(40, 20, 30, 16, 4, 1);
    for (const Case& c : cases)
    {
        // A fresh widget per case keeps the type and flip of one row out of the next; only the
        // sprite is shared.
        rt::Ref<UISpriteAssetWidget> w = Widget(100, 100);
        w->SetSpriteAsset(sprite);
        w->SetSpriteType(c.type);
        w->SetFlipMode(c.flip);
        ExpectRect(w->GetDrawingDimensions(), c.rect, c.what);
    }
    rt::Ref<UISpriteAssetWidget> odd = Widget(100, 100);
    // 25 pixels across 100 units make 4 units per pixel, so the lost pixel puts the right edge at
    // 46. The height of 20 is even and loses nothing.
    odd->SetSpriteAsset(MakeSprite(25, 20, 25, 20));
    ExpectRect(odd->GetDrawingDimensions(), {-50, -50, 50 - 4, 50}, "an odd width loses one pixel on the right");
    // Snapping takes the size from the sprite, not from the widget's 100 x 100: 25 goes up to the
    // even 26, and 20 stays.
    odd->SnapToPixels();
    EXPECT_EQ(odd->GetWidth(), 26);
    EXPECT_EQ(odd->GetHeight(), 20);
}

TEST_F(SpriteAssets, FillsThePackedRectangleAndKeepsTheAspect)
{
    rt::Ref<UISpriteAssetWidget> w = Widget(100, 100);
    // The last two arguments place the picture at (64, 32) in the sheet. With its 64 x 32 size,
    // the four fractions of 0.5 below mean a sheet of 128 x 64.
    w->SetSpriteAsset(MakeSprite(64, 32, 64, 32, 0, 0, 64, 32));
    EXPECT_EQ(w->GetMainTexture().get(), static_cast<OlvexEngine::Texture*>(SpriteSheet().get()));
    w->FillGeometry(w->geometry->vertices.get(), w->geometry->uvs.get(), w->geometry->colors.get());
    EXPECT_EQ(w->outerUV.x, 0.5f);
    EXPECT_EQ(w->outerUV.y, 0.5f);
    EXPECT_EQ(w->outerUV.width, 0.5f);
    EXPECT_EQ(w->outerUV.height, 0.5f);
    EXPECT_EQ(w->geometry->vertices->Count(), 4);

    w->SetFixedAspect(true);
    // A 2:1 picture on a square widget needs only half the height, so a quarter stays free below
    // and above: 0.25 to 0.75.
    w->OnFrameUpdate();
    ExpectRect(w->GetDrawRegion(), {0, 0.25f, 1, 0.75f}, "a 2:1 picture letterboxed");
    // No frame update runs before the next check, so switching the aspect off must restore the
    // full region by itself.
    w->SetFixedAspect(false);
    ExpectRect(w->GetDrawRegion(), {0, 0, 1, 1}, "released at once");

    rt::Ref<UISpriteAssetWidget> bare = Widget(100, 100);
    bare->FillGeometry(bare->geometry->vertices.get(), bare->geometry->uvs.get(), bare->geometry->colors.get());
    EXPECT_EQ(bare->geometry->vertices->Count(), 0) << "no sprite and no material: nothing drawn";
}

// A new picture refills the widget through the panel above it; a widget whose tree was taken off
// its panel (to be destroyed at the frame's end) is left where it is, with no panel.
TEST_F(SpriteAssets, ANewPictureRejoinsThePanelAboveOrNone)
{
    GO screen = MakePanelObject("screen");
    rt::Ref<UISpriteAssetWidget> kept = AddScript<UISpriteAssetWidget>(MakeChild("kept", screen));
    rt::Ref<UISpriteAssetWidget> leaving = AddScript<UISpriteAssetWidget>(MakeChild("leaving", screen));
    Frame();
    // Detached only after a frame spent under the screen, so this widget has been part of the
    // panel's tree and is no longer below it when its picture changes.
    leaving->get_transform()->set_parent(nullptr);
    kept->SetSpriteAsset(MakeSprite(10, 10, 10, 10));
    leaving->SetSpriteAsset(MakeSprite(12, 10, 12, 10));
    EXPECT_EQ(kept->panel.get(), screen->GetComponent<UIPanel>().get());
    EXPECT_EQ(leaving->get_transform()->get_parent().get(), nullptr) << "not moved under a panel";
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(leaving->panel.get()));
}

TEST_F(SpriteAssets, APendingSpriteShowsFromTheNextFrameUpdate)
{
    rt::Ref<UISpriteAssetWidget> w = Widget(100, 100);
    rt::Ref<OlvexEngine::Sprite> first = MakeSprite(10, 10, 10, 10);
    rt::Ref<OlvexEngine::Sprite> second = MakeSprite(20, 10, 20, 10);
    w->SetSpriteAsset(first);
    // SetSpriteAsset takes effect at once, while this field only queues a sprite. OnFrameUpdate
    // moves it into place and clears the field; left set, it would be applied again on the
    // following update.
    w->pendingSprite = second;
    EXPECT_EQ(w->GetSpriteAsset().get(), first.get()) << "not at once";
    w->OnFrameUpdate();
    EXPECT_EQ(w->GetSpriteAsset().get(), second.get());
    EXPECT_FALSE(w->pendingSprite) << "taken";
}

class SpriteAssetAnimators : public SpriteAssets
{
protected:
    // An animator of `count` frames on a sprite-asset widget (or a sprite renderer).
    rt::Ref<UISpriteAssetAnimator> Animator(int32_t count, int32_t fps, bool loop, bool onRenderer = false)
    {
        GO go = MakeObject("animated");
        if (onRenderer)
            m_Renderer = go->AddComponent<OlvexEngine::SpriteRenderer>();
        else
            m_Widget = AddScript<UISpriteAssetWidget>(go);
        // The widget or renderer is added first, so it is already on the object whenever the
        // animator looks for something to show its frames on.
        rt::Ref<UISpriteAssetAnimator> a = AddScript<UISpriteAssetAnimator>(go);
        a->frames = rt::NewArray<rt::Ref<OlvexEngine::Sprite>>(count);
        // Frame i is 8 + i pixels wide, so the frames are separate sprites and a check can tell
        // which one is showing.
        for (int32_t i = 0; i < count; ++i)
            (*a->frames)[i] = MakeSprite(float(8 + i), 8, float(8 + i), 8);
        a->SetFramesPerSecond(fps);
        a->loop = loop;
        return a;
    }
    // The frame indices the animator shows, each change once, over `frames` frames.
    std::vector<int32_t> Shown(UISpriteAssetAnimator* a, int32_t frames)
    {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < frames; ++i)
        {
            Frame();
            // Only consecutive repeats are dropped. An index that comes round again after a wrap
            // is listed again, which is what lets a test see the order of a loop.
            if (shown.empty() || shown.back() != a->frameIndex)
                shown.push_back(a->frameIndex);
        }
        return shown;
    }
    // Animator() sets one of these two, depending on onRenderer, and leaves the other as it was.
    rt::Ref<UISpriteAssetWidget> m_Widget;
    rt::Ref<OlvexEngine::SpriteRenderer> m_Renderer;
};

TEST_F(SpriteAssetAnimators, BackwardsLoopingWrapsFromTheFirstFrameToTheLast)
{
    // A negative rate plays backwards at the same speed. A tenth of a second is 3.2 frames, so a
    // change falls on every fourth one: after the first frame, at 5, 9, 13, 17, 21 and 25. A
    // seventh would come at 29, just past the 28 watched.
    rt::Ref<UISpriteAssetAnimator> a = Animator(5, -10, true);
    // Ten frames a second against frames of 1/32 s: a change every fourth frame or so.
    EXPECT_EQ(Shown(a.get(), 28), (std::vector<int32_t>{0, 4, 3, 2, 1, 0, 4}));
    EXPECT_TRUE(a->IsPlaying());
    // The widget takes a queued sprite only in its own frame update. Running it once more here
    // keeps the check independent of whether widget or animator was updated last.
    m_Widget->OnFrameUpdate();
    EXPECT_EQ(m_Widget->GetSpriteAsset().get(), (*a->frames)[4].get()) << "the widget shows the current frame";
}

TEST_F(SpriteAssetAnimators, AFinishedRunRestartsFromItsDirectionsFirstFrame)
{
    struct Case
    {
        int32_t fps;
        int32_t finishedAt, restartsAt;
    };
    for (const Case& c : {Case{10, 2, 0}, Case{-10, 0, 2}})
    {
        rt::Ref<UISpriteAssetAnimator> a = Animator(3, c.fps, false);
        Frame(); // Start plays from frame 0, as the rate's sign does not choose the first frame
        // A backward run starting at frame 0 would already be at its end. Resetting moves it to
        // frame 2, its direction's first, so that it has a whole run to play.
        if (c.fps < 0)
            a->ResetToBeginning();
        // 20 frames are 0.625 s, ample for three pictures at a tenth of a second each.
        Frames(20);
        EXPECT_FALSE(a->IsPlaying()) << c.fps;
        EXPECT_EQ(a->frameIndex, c.finishedAt) << c.fps;
        // Play must rewind as well as enable: a run left on its last frame would have nothing more
        // to show. No frame passes before the checks, so both happen inside the call.
        a->Play();
        EXPECT_TRUE(a->IsPlaying()) << c.fps;
        EXPECT_EQ(a->frameIndex, c.restartsAt) << c.fps;
    }
}

TEST_F(SpriteAssetAnimators, ARateOfNothingFreezesAndPauseDisables)
{
    rt::Ref<UISpriteAssetAnimator> a = Animator(4, 10, true, true);
    Frames(5);
    const int32_t held = a->frameIndex;
    // If the index were still 0, the later comparisons with `held` could pass on an animator that
    // never moved.
    ASSERT_GT(held, 0);
    a->SetFramesPerSecond(0);
    Frames(10);
    EXPECT_EQ(a->frameIndex, held);
    EXPECT_TRUE(a->IsPlaying());
    ::SpriteRenderer* native = static_cast<::SpriteRenderer*>(FindLoadedObject(m_Renderer->GetInstanceID()));
    // The native renderer is compared by the sprite's instance ID. Unlike the widget, it needs no
    // update of its own before the frame shows.
    EXPECT_EQ(native->GetSprite(), (*a->frames)[held]->GetInstanceID()) << "the renderer shows the frame at once";
    // The rate is restored before pausing, so the ten still frames that follow come from Pause and
    // not from the zero rate.
    a->SetFramesPerSecond(10);
    a->Pause();
    Frames(10);
    EXPECT_EQ(a->frameIndex, held);
    EXPECT_FALSE(a->IsPlaying());
}

TEST_F(SpriteAssetAnimators, NoFramesOrNothingToShowThemOnDisablesIt)
{
    // This animator does have a widget, so the empty frame array alone must stop it.
    rt::Ref<UISpriteAssetAnimator> empty = Animator(0, 10, true);
    Frame();
    EXPECT_FALSE(empty->IsPlaying()) << "no frames";

    // Built without Animator(), which always adds a target. Here there is a frame to show but
    // nothing to show it on.
    rt::Ref<UISpriteAssetAnimator> alone = AddScript<UISpriteAssetAnimator>(MakeObject("alone"));
    alone->frames = rt::NewArray<rt::Ref<OlvexEngine::Sprite>>(1);
    (*alone->frames)[0] = MakeSprite(8, 8, 8, 8);
    Frame();
    EXPECT_FALSE(alone->IsPlaying()) << "no renderer and no widget";
}
} // namespace
} // namespace toolkit_test
