// Buttons: the collider as enabled state, state colours (tweened and instant), sprite swaps per
// state, the click list with its current button, and the nudge effect.
#include "Game/UIToolkit/Interaction/Buttons/UIButtonEffects.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UISpriteAssetWidget.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color;
using OlvexEngine::Vector3;

// Test bed for the button tests. The click delegates are lambdas without captures, so they report
// through the static members, which outlive a single test and are therefore reset in SetUp.
// Button() builds an object whose sprite and button can be driven directly with OnClick and
// SetState, and Frame() is called where a test needs Start or a tween to run.
class Buttons : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        // A button left here would make every OnClick on a different button a no-op, because a
        // click is ignored while another button's list is running.
        UIClickButton::current = nullptr;
        s_Clicks = 0;
        s_CurrentInClick = nullptr;
    }
    // A button on an atlas sprite showing "normal", with a box collider unless told otherwise.
    rt::Ref<UIClickButton> Button(const char* name, bool collider = true)
    {
        // Built on the first call and shared by later buttons of the same test. googletest creates
        // a new fixture object per test, so the reference starts out empty each time.
        if (!m_Atlas)
            m_Atlas = MakeAtlas("buttons", {{"normal", 0, 0, 8, 8}, {"pressed", 8, 0, 8, 8}, {"off", 0, 8, 8, 8}});
        rt::Ref<UIAtlasSprite> sprite = AddScript<UIAtlasSprite>(MakeObject(name));
        sprite->SetAtlas(m_Atlas);
        sprite->SetSpriteName(S("normal"));
        if (collider)
            sprite->get_gameObject()->AddComponent<OlvexEngine::BoxCollider>();
        // The button goes on last, so the sprite already shows "normal" and the collider is
        // already there by the time the button looks at either.
        return AddScript<UIClickButton>(sprite->get_gameObject());
    }
    static rt::Ref<UIAtlasSprite> SpriteOf(const rt::Ref<UIClickButton>& b)
    {
        return b->get_gameObject()->GetComponent<UIAtlasSprite>();
    }
    // The event system's pointer as a press on the object leaves it.
    static void PointerOn(const GO& go)
    {
        rt::Ref<UICamera::PointerState> pointer = rt::New<UICamera::PointerState>();
        pointer->currentObject = go;
        pointer->pressedObject = go;
        UICamera::activePointer = pointer;
    }

    // Counts runs of the click list. It has to be static, since a lambda that captures nothing
    // cannot reach a member of the fixture object.
    static inline int s_Clicks = 0;
    // Written from inside the click list and compared by identity only, so a raw pointer is
    // enough; it keeps nothing alive.
    static inline UIClickButton* s_CurrentInClick = nullptr;
    rt::Ref<UISpriteAtlas> m_Atlas;
};

// Separates two flags: get_enabled is the component's own switch and is true in all three rows,
// while get_isEnabled also depends on the collider. With the collider present but off, get_enabled
// is true, get_isEnabled is false, the click count stays 0 and the state after Start is Disabled.
TEST_F(Buttons, AButtonWithoutAColliderIsNeverEnabledAndIgnoresClicks)
{
    struct Case
    {
        const char* what;
        bool collider;
        bool colliderOn;
        bool enabled;
    };
    const Case cases[] = {
        {"no collider", false, false, false},
        {"a disabled collider", true, false, false},
        {"an enabled collider", true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<UIClickButton> b = Button("b", c.collider);
        if (c.collider)
            b->get_gameObject()->GetComponent<OlvexEngine::Collider>()->set_enabled(c.colliderOn);
        // Each row adds to the list of its own new button, so the buttons of earlier rows, which
        // still exist, add nothing to the count.
        EventDelegate::Add(b->onClick.get(), rt::MakeDelegate<void()>([] { ++s_Clicks; }));
        // Restarted per row, so that a row's expected count does not depend on the rows before it.
        s_Clicks = 0;
        EXPECT_TRUE(b->get_enabled());
        EXPECT_EQ(b->get_isEnabled(), c.enabled);
        // Called before the first Frame(), so the refusal has to come from the collider and not
        // from the Disabled state that Start sets later.
        b->OnClick();
        EXPECT_EQ(s_Clicks, c.enabled ? 1 : 0);
        Frame(); // Start: a button that is not enabled shows Disabled at once
        EXPECT_EQ(b->get_state(), c.enabled ? UIButtonTint::Normal : UIButtonTint::Disabled);
        EXPECT_EQ(U(SpriteOf(b)->GetSpriteName()), "normal") << "no disabled sprite set";
    }
}

// Two buttons on one object share one collider, and that collider holds the enabled state.
// Switching through the first therefore has to bring the second's state along, or the second would
// look normal while refusing clicks.
TEST_F(Buttons, SwitchingIsEnabledMovesEveryButtonOfTheObject)
{
    rt::Ref<UIClickButton> first = Button("pair");
    rt::Ref<UIClickButton> second = AddScript<UIClickButton>(first->get_gameObject());
    // Only the first button gets a disabled sprite. Both drive the same sprite widget, and the
    // second, having none, leaves the shown one alone, so "off" survives the second button's
    // change to Disabled.
    first->disabledSprite = S("off");
    Frame();
    first->set_isEnabled(true); // unchanged: nothing happens
    EXPECT_EQ(first->get_state(), UIButtonTint::Normal);
    first->set_isEnabled(false);
    EXPECT_FALSE(first->get_gameObject()->GetComponent<OlvexEngine::Collider>()->get_enabled());
    EXPECT_EQ(first->get_state(), UIButtonTint::Disabled);
    EXPECT_EQ(second->get_state(), UIButtonTint::Disabled);
    // Nothing was set on the second button; its answer comes from the shared collider.
    EXPECT_FALSE(second->get_isEnabled());
    EXPECT_EQ(U(SpriteOf(first)->GetSpriteName()), "off");
    first->set_isEnabled(true);
    EXPECT_EQ(first->get_state(), UIButtonTint::Normal);
    EXPECT_EQ(second->get_state(), UIButtonTint::Normal);
    EXPECT_EQ(U(SpriteOf(first)->GetSpriteName()), "normal");
}

TEST_F(Buttons, TheClickListSeesTheButtonAsCurrent)
{
    rt::Ref<UIClickButton> b = Button("b");
    EventDelegate::Add(b->onClick.get(), rt::MakeDelegate<void()>([] {
        ++s_Clicks;
        // Has to be recorded inside the list: by the time OnClick returns, current is null again.
        s_CurrentInClick = UIClickButton::current.get();
    }));
    b->OnClick();
    EXPECT_EQ(s_Clicks, 1);
    EXPECT_EQ(s_CurrentInClick, b.get());
    EXPECT_EQ(UIClickButton::current.get(), nullptr);
    // A click while another button's list runs is ignored.
    UIClickButton::current = Button("other");
    // The button is enabled and its list is filled, so the other button standing in current is the
    // only reason the count stays at 1.
    b->OnClick();
    EXPECT_EQ(s_Clicks, 1);
    // Set by hand above, so it is cleared by hand too, and the static does not hold on to a button
    // of this test's world.
    UIClickButton::current = nullptr;
}

// The steps run on one button and each starts from the sprite the previous one left. The disabled
// step depends on following the pressed one: only then does keeping "pressed" differ from falling
// back to "normal".
TEST_F(Buttons, StatesShowTheirSpritesOrKeepTheOneShown)
{
    rt::Ref<UIClickButton> b = Button("b");
    b->pressedSprite = S("pressed");
    Frame();
    UICamera::inputScheme = UICamera::Mouse;
    PointerOn(b->get_gameObject());
    struct Step
    {
        const char* what;
        int32_t state;
        const char* sprite;
    };
    const Step steps[] = {
        {"hover without a hover sprite shows the normal one", UIButtonTint::Hover, "normal"},
        {"pressed", UIButtonTint::Pressed, "pressed"},
        {"disabled without a disabled sprite keeps the pressed one", UIButtonTint::Disabled, "pressed"},
        {"back to normal", UIButtonTint::Normal, "normal"},
    };
    for (const Step& s : steps)
    {
        // The state is set without instant and the sprite is read with no frame between, so the
        // swap must not wait for the colour tween.
        b->SetState(s.state, false);
        EXPECT_EQ(U(SpriteOf(b)->GetSpriteName()), s.sprite) << s.what;
    }
    // A new normal sprite while pressed waits for the normal state.
    b->SetState(UIButtonTint::Pressed, false);
    // The new name is stored, but the pressed sprite stays up; "off" appears only with the change
    // to Normal below.
    b->set_normalSprite(S("off"));
    EXPECT_EQ(U(SpriteOf(b)->GetSpriteName()), "pressed");
    b->SetState(UIButtonTint::Normal, false);
    EXPECT_EQ(U(SpriteOf(b)->GetSpriteName()), "off");
}

TEST_F(Buttons, AnInstantUpdateSetsTheStateColourInTheSameFrame)
{
    rt::Ref<UIClickButton> b = Button("b");
    rt::Ref<UIWidgetBase> widget = SpriteOf(b);
    Frame();
    struct Case
    {
        int32_t state;
        Color colour;
    };
    // Normal is expected to be white, the colour the widget had before any tint. It stands last,
    // so the tween checked after the loop starts from white.
    const Case cases[] = {
        {UIButtonTint::Pressed, b->pressedColor},
        {UIButtonTint::Hover, b->hoverColor},
        {UIButtonTint::Disabled, b->disabledColor},
        {UIButtonTint::Normal, Color::White()},
    };
    for (const Case& c : cases)
    {
        b->SetState(c.state, true);
        // Read straight after SetState, without a frame. The four channels are compared one by one
        // for an exact match.
        const Color got = widget->GetColor();
        EXPECT_TRUE(got.r == c.colour.r && got.g == c.colour.g && got.b == c.colour.b && got.a == c.colour.a)
            << "state " << c.state;
        // The tween component exists even for an instant change but must be off, or the next
        // frames could write over the colour just set.
        EXPECT_FALSE(widget->get_gameObject()->GetComponent<UIColorTween>()->get_enabled());
    }
    // Without instant, the colour is on its way for the duration.
    b->SetState(UIButtonTint::Pressed, false);
    // One frame is too short to arrive; together with the seven below it makes eight, by which
    // time the tween has to have ended exactly on the pressed colour.
    Frame();
    EXPECT_NE(widget->GetColor(), b->pressedColor);
    Frames(7);
    EXPECT_EQ(widget->GetColor(), b->pressedColor);
}

// The same swaps on a sprite-asset widget: each state's sprite asset, the normal one for a hover
// without its own, the one shown kept for a state without any.
TEST_F(Buttons, StatesShowTheirSpriteAssetsOrKeepTheOneShown)
{
    using Sprite = rt::Ref<OlvexEngine::Sprite>;
    // Distinct sprite objects, because the checks below compare pointers and not sizes.
    const Sprite normal = MakeSprite(8, 8, 8, 8), pressed = MakeSprite(9, 8, 9, 8), other = MakeSprite(10, 8, 10, 8);
    const Sprite hover = MakeSprite(11, 8, 11, 8);
    rt::Ref<UISpriteAssetWidget> face = AddScript<UISpriteAssetWidget>(MakeObject("b"));
    face->SetSpriteAsset(normal);
    face->get_gameObject()->AddComponent<OlvexEngine::BoxCollider>();
    rt::Ref<UIClickButton> b = AddScript<UIClickButton>(face->get_gameObject());
    b->pressedSpriteAsset = pressed;
    // The widget already has its sprite asset here, so the button can adopt it as its normal one.
    Frame();
    EXPECT_EQ(b->get_normalSpriteAsset().get(), normal.get()) << "taken from the widget";
    struct Step
    {
        const char* what;
        int32_t state;
        // A reference to one of the locals above, which outlive the table.
        const Sprite& shown;
    };
    const Step steps[] = {
        {"hover without a hover sprite shows the normal one", UIButtonTint::Hover, normal},
        {"pressed", UIButtonTint::Pressed, pressed},
        {"disabled without a disabled sprite keeps the pressed one", UIButtonTint::Disabled, pressed},
        {"back to normal", UIButtonTint::Normal, normal},
    };
    for (const Step& s : steps)
    {
        b->SetState(s.state, false);
        EXPECT_EQ(face->GetSpriteAsset().get(), s.shown.get()) << s.what;
    }
    // Set only after the loop, since the first row needs a button without a hover sprite to show
    // the fallback.
    b->hoverSpriteAsset = hover;
    b->SetState(UIButtonTint::Hover, false);
    EXPECT_EQ(face->GetSpriteAsset().get(), hover.get()) << "a hover sprite of its own";
    // A new normal sprite while pressed waits for the normal state; while normal it shows at once.
    b->SetState(UIButtonTint::Pressed, false);
    b->set_normalSpriteAsset(other);
    EXPECT_EQ(face->GetSpriteAsset().get(), pressed.get());
    b->SetState(UIButtonTint::Normal, false);
    EXPECT_EQ(face->GetSpriteAsset().get(), other.get());
    // The button is in the Normal state now, so the setter has to change the widget itself, with
    // no SetState call to help.
    b->set_normalSpriteAsset(normal);
    EXPECT_EQ(face->GetSpriteAsset().get(), normal.get());
    b->ShowSpriteAsset(nullptr);
    EXPECT_EQ(face->GetSpriteAsset().get(), normal.get()) << "an empty sprite is ignored";
}

// A button over an engine sprite renderer tints the renderer's own colour, from the colour it had.
TEST_F(Buttons, ATintOnASpriteRendererDrivesItsColour)
{
    GO go = MakeObject("sprite");
    rt::Ref<OlvexEngine::SpriteRenderer> renderer = go->AddComponent<OlvexEngine::SpriteRenderer>();
    ASSERT_TRUE(renderer);
    // Three different channel values and not white, so neither a swapped channel nor a default
    // colour could pass for it.
    const Color own(0.25f, 0.5f, 0.75f, 1.0f);
    // Set before the button is added, because the button takes its normal colour from the renderer
    // as it finds it.
    renderer->set_color(own);
    go->AddComponent<OlvexEngine::BoxCollider>();
    rt::Ref<UIClickButton> b = AddScript<UIClickButton>(go);
    Frame();
    EXPECT_EQ(b->get_defaultColor(), own) << "the normal colour is the renderer's";
    b->SetState(UIButtonTint::Pressed, true);
    EXPECT_EQ(renderer->get_color(), b->pressedColor);
    b->SetState(UIButtonTint::Normal, false);
    // Eight frames let the tween run out before the colour is compared.
    Frames(8);
    EXPECT_EQ(renderer->get_color(), own) << "tweened back";
}

// The offset is (2, -2), so a rest position of (10, 20) becomes (12, 18) when pressed. A second
// press without a release must stay there; adding to the current position would give (14, 16). The
// fourth step shows that a full cycle leaves no drift either.
TEST_F(Buttons, TheNudgeMovesOnPressAndBackWithoutAccumulating)
{
    GO go = MakeObject("nudged");
    // Placed before the nudge starts, so that this is the position it returns to.
    go->get_transform()->set_localPosition(Vector3(10, 20, 0));
    rt::Ref<UIButtonNudge> nudge = AddScript<UIButtonNudge>(go);
    Frame();
    UICamera::inputScheme = UICamera::Touch;
    struct Step
    {
        const char* what;
        bool press;
        Vector3 at;
    };
    const Step steps[] = {
        {"pressed", true, Vector3(12, 18, 0)},
        {"pressed again", true, Vector3(12, 18, 0)},
        {"released", false, Vector3(10, 20, 0)},
        {"pressed once more", true, Vector3(12, 18, 0)},
    };
    for (const Step& s : steps)
    {
        nudge->OnPress(s.press);
        // The move is tweened, so the position is compared only after enough frames for it to
        // finish.
        Frames(8);
        EXPECT_EQ(go->get_transform()->get_localPosition(), s.at) << s.what;
        EXPECT_EQ(go->GetComponent<UIPositionTween>()->easing, UITweenBase::EaseInOut);
    }
    // Disabling puts the target back at once.
    nudge->set_enabled(false);
    // The last step left the object pressed at (12, 18), so a return is visible here, and no frame
    // runs in between.
    EXPECT_EQ(go->get_transform()->get_localPosition(), Vector3(10, 20, 0));
}
} // namespace
} // namespace toolkit_test
