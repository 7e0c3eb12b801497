// Screen fitting without a camera: anchoring to a panel's screen rectangle or clip region and to a
// widget's bounds, stretching widgets, sprites, panels and scales by each mode, applying once and
// again after a screen-size change, and waiting while there is nothing to measure.
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

// The expected numbers rely on a default screen of 1024 x 768 centred on the origin, so its edges
// lie at x -512 and 512 and at y -384 and 384. Tests that need another size set it before anything
// measures.
class ScreenFit : public InteractionWorld
{
protected:
    // A panel at the origin that does not clip: its reference is the whole screen.
    GO ScreenPanel()
    {
        GO go = MakeObject("screen");
        AddScript<UIPanel>(go);
        return go;
    }
    rt::Ref<UIScreenAnchor> Anchor(const GO& reference, int32_t spot)
    {
        GO go = MakeObject("anchored");
        // The start position matches no expected spot, so x or y still at 7 means the anchor was
        // not applied. The depth of 3 shows whether z was left alone.
        go->get_transform()->set_position(Vector3(7, 7, 3));
        rt::Ref<UIScreenAnchor> anchor = AddScript<UIScreenAnchor>(go);
        anchor->referenceObject = reference;
        // The anchor is not applied here but in the next frame, so a test can still set its
        // offsets after this returns.
        anchor->spot = spot;
        return anchor;
    }
    static Vector3 At(const rt::Ref<UIScreenAnchor>& a) { return a->get_transform()->get_position(); }
};

TEST_F(ScreenFit, AnAnchorOnAnUnclippedPanelTakesItsSpotOfTheScreen)
{
    struct Case
    {
        const char* what;
        int32_t spot;
        Vector2 fraction;
        Vector2 pixels;
        Vector2 want;
    };
    // The spot is found first and the offsets are added to it. Upper mid is (0, 384), and -10
    // pixels each way give (-10, 374). Mid left starts at x -512, and a quarter of the 1024 width
    // brings it to -256.
    const Case cases[] = {
        {"middle", UIScreenAnchor::Middle, {0, 0}, {0, 0}, {0, 0}},
        {"lower left", UIScreenAnchor::LowerLeft, {0, 0}, {0, 0}, {-512, -384}},
        {"upper right", UIScreenAnchor::UpperRight, {0, 0}, {0, 0}, {512, 384}},
        {"upper mid with pixels", UIScreenAnchor::UpperMid, {0, 0}, {-10, -10}, {-10, 374}},
        {"mid left a quarter in", UIScreenAnchor::MidLeft, {0.25f, 0}, {0, 0}, {-256, 0}},
    };
    GO panel = ScreenPanel();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<UIScreenAnchor> a = Anchor(panel, c.spot);
        a->offsetFraction = c.fraction;
        a->offsetPixels = c.pixels;
        Frame();
        // The reference rectangle starts at its left edge, half of 1024 to the left of the origin,
        // and spans the full 768 in height.
        EXPECT_EQ(a->referenceRect.x, -512.0f);
        EXPECT_EQ(a->referenceRect.height, 768.0f);
        EXPECT_EQ(At(a).x, c.want.x);
        EXPECT_EQ(At(a).y, c.want.y);
        EXPECT_EQ(At(a).z, 3.0f) << "depth kept";
        EXPECT_FALSE(a->get_enabled()) << "applied once";
    }
}

TEST_F(ScreenFit, AnAnchorFollowsAClipRegionAWidgetAndTheScreenSize)
{
    GO clipped = MakeObject("clipped");
    clipped->get_transform()->set_position(Vector3(100, 0, 0));
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(clipped);
    panel->SetClippingMode(UIPanel::SoftEdge);
    // The region is centred at (10, 20) and is 200 x 100, so in the panel's space it runs from x
    // -90 to 110 and from y -30 to 70. Its lower right corner is therefore (110, -30), and the
    // panel's own x of 100 is added on the way to world space.
    panel->set_baseClipRegion(Vector4(10, 20, 200, 100));
    rt::Ref<UIScreenAnchor> onClip = Anchor(clipped, UIScreenAnchor::LowerRight);
    onClip->offsetFraction = Vector2(0.5f, 0); // half the 200 wide region: 100
    GO holder = MakeObject("holder");
    holder->get_transform()->set_position(Vector3(-50, 50, 0));
    rt::Ref<InteractionWidget> w = Widget("box", holder);
    w->get_transform()->set_localPosition(Vector3(0, 0, 0));
    // The widget is centred on its holder at (-50, 50). Half of 40 to the left gives x -70, and
    // half of 20 upwards gives y 60.
    w->SetSize(40, 20);
    rt::Ref<UIScreenAnchor> onWidget = Anchor(w->get_gameObject(), UIScreenAnchor::UpperLeft);
    rt::Ref<UIScreenAnchor> onScreen = Anchor(ScreenPanel(), UIScreenAnchor::UpperRight);
    Frame();
    EXPECT_EQ(At(onClip).x, 100.0f + 110.0f + 100.0f) << "in the panel's space, then the world";
    EXPECT_EQ(At(onClip).y, -30.0f);
    EXPECT_EQ(At(onWidget).x, -70.0f) << "the widget's upper left corner through its parent";
    EXPECT_EQ(At(onWidget).y, 60.0f);

    // Disabled after its first application, it still hears of a new screen size.
    Screen().width = 800;
    // The new size must be in place before the event is raised, since the anchor measures the
    // screen while handling it. No frame runs in between, so the move to (400, 300), half of 800
    // and half of 600, comes from the event alone.
    Screen().height = 600;
    UICamera::onScreenSizeChanged->Invoke();
    EXPECT_EQ(At(onScreen).x, 400.0f);
    EXPECT_EQ(At(onScreen).y, 300.0f);
    EXPECT_FALSE(onScreen->get_enabled());
}

TEST_F(ScreenFit, WithNothingToMeasureAnAnchorWaitsEnabled)
{
    rt::Ref<UIScreenAnchor> a = Anchor(GO(), UIScreenAnchor::Middle);
    // An anchor that can measure its reference turns itself off after one frame. Two frames show
    // that this one keeps waiting and does not give up.
    Frames(2);
    EXPECT_TRUE(a->get_enabled());
    EXPECT_EQ(At(a).x, 7.0f);
}

TEST_F(ScreenFit, EachStretchModeSizesAWidgetToTheScreen)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        int32_t screenWidth, screenHeight;
        Vector2 fraction;
        int32_t width, height;
    };
    // Cover takes the side that makes the 4:3 shape fill the screen, and fit the side that keeps
    // it inside. At 1600 x 900, cover uses the width, 1600 * 3 / 4 = 1200 high, and fit uses the
    // height, 900 * 4 / 3 = 1200 wide. On the taller 600 x 900 screen the roles swap. From height
    // makes both sides 768.
    const Case cases[] = {
        {"cover keeps 4:3 on a wider screen", UIStretchFit::CoverKeepAspect, 1600, 900, {1, 1}, 1600, 1200},
        {"fit keeps 4:3 on a wider screen", UIStretchFit::FitKeepAspect, 1600, 900, {1, 1}, 1200, 900},
        {"cover on a taller screen", UIStretchFit::CoverKeepAspect, 600, 900, {1, 1}, 1200, 900},
        {"fit on a taller screen", UIStretchFit::FitKeepAspect, 600, 900, {1, 1}, 600, 450},
        {"from height", UIStretchFit::FromHeight, 1024, 768, {1, 1}, 768, 768},
        {"width only keeps the height", UIStretchFit::WidthOnly, 1024, 768, {0.5f, 1}, 512, 50},
        {"height only keeps the width", UIStretchFit::HeightOnly, 1024, 768, {1, 0.25f}, 70, 192},
        {"both by fractions", UIStretchFit::WidthAndHeight, 1024, 768, {0.5f, 0.5f}, 512, 384},
        {"off changes nothing", UIStretchFit::Off, 1024, 768, {1, 1}, 70, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The size is set before the stretch gets its first frame, because it applies once and
        // then turns itself off.
        Screen().width = c.screenWidth;
        Screen().height = c.screenHeight;
        rt::Ref<InteractionWidget> w = Widget("stretched");
        // 70 x 50 equals no stretched size in the table, so a side that a mode must leave alone is
        // easy to tell from one it has set.
        w->SetSize(70, 50);
        rt::Ref<UIStretchFit> fit = AddScript<UIStretchFit>(w->get_gameObject());
        fit->referenceObject = ScreenPanel();
        fit->mode = c.mode;
        // Only the ratio counts for the two modes that keep the aspect: 4 by 3 units still produce
        // sizes such as 1600 x 1200.
        fit->designSize = Vector2(4, 3);
        fit->sizeFraction = c.fraction;
        Frame();
        EXPECT_EQ(w->GetWidth(), c.width);
        EXPECT_EQ(w->GetHeight(), c.height);
        EXPECT_EQ(fit->get_enabled(), c.mode == UIStretchFit::Off) << "off never disables itself";
    }
}

TEST_F(ScreenFit, AStretchInsetsSpritesByTheAtlasPixelSizeAndSizesPanelsAndScales)
{
    Screen().width = 100;
    Screen().height = 50;
    rt::Ref<UISpriteAtlas> atlas = MakeAtlas("fit", {{"s", 0, 0, 8, 8}});
    // A sprite's inset is multiplied by this pixel size, so 4 becomes 8: 100 - 8 = 92 wide and 50
    // - 8 = 42 high. The plain object and the panel use the inset of 4 as it is and get 96 x 46.
    atlas->SetPixelSize(2.0f);
    rt::Ref<UIAtlasSprite> sprite = AddScript<UIAtlasSprite>(MakePanelObject("sprite"));
    sprite->SetAtlas(atlas);
    sprite->SetSpriteName(S("s"));
    rt::Ref<UIStretchFit> spriteFit = AddScript<UIStretchFit>(sprite->get_gameObject());
    GO plain = MakeObject("plain");
    // With neither a widget nor a panel on the object, the stretch has only the transform's scale
    // to write the size to.
    rt::Ref<UIStretchFit> scaleFit = AddScript<UIStretchFit>(plain);
    GO clipped = MakeObject("clipped");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(clipped);
    panel->SetClippingMode(UIPanel::SoftEdge);
    // The centre (5, 6) is off the origin so that a stretch which moved the region would be
    // noticed. Only the 10 x 10 size should be replaced.
    panel->set_baseClipRegion(Vector4(5, 6, 10, 10));
    rt::Ref<UIStretchFit> panelFit = AddScript<UIStretchFit>(clipped);
    GO screen = ScreenPanel();
    // All three get the same settings, so the different results come only from what each stretch
    // finds on its object.
    for (const rt::Ref<UIStretchFit>& f : {spriteFit, scaleFit, panelFit})
    {
        f->referenceObject = screen;
        f->mode = UIStretchFit::WidthAndHeight;
        f->inset = Vector2(4, 4);
    }
    Frame();
    EXPECT_EQ(sprite->GetWidth(), 92);
    EXPECT_EQ(sprite->GetHeight(), 42);
    const Vector3 scale = plain->get_transform()->get_localScale();
    EXPECT_EQ(scale.x, 96.0f);
    EXPECT_EQ(scale.y, 46.0f);
    const Vector4 clip = panel->get_baseClipRegion();
    EXPECT_EQ(clip.x, 5.0f) << "the centre stays";
    EXPECT_EQ(clip.y, 6.0f);
    EXPECT_EQ(clip.z, 96.0f);
    EXPECT_EQ(clip.w, 46.0f);
    // A sprite takes the result as its width and height. Scaling it as well would enlarge it
    // twice, so its scale must still be 1.
    EXPECT_EQ(sprite->get_transform()->get_localScale().x, 1.0f);
}
} // namespace
} // namespace toolkit_test
