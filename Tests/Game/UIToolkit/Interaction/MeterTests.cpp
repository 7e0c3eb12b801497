// Meters, sliders and scroll bars: quantised values and when `onChange` runs, the fill region of
// each direction, the scroll bar's moving bar, key steps, the track's 2D or 3D box and the volume
// slider without a meter.
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"

namespace toolkit_test
{
namespace
{
// The fixture makes a meter with a fill widget, lets a frame start it, and then changes its value,
// keys or bar size to see what is drawn and which callbacks run. Listeners learn which meter is
// calling through the static `UIProgressMeter::current`, which is set while the callbacks run and
// null otherwise. The counter and the last seen value are static as well, because the listeners
// capture nothing, and SetUp resets them for each test.
class Meters : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        UIProgressMeter::current = nullptr;
        s_MeterChanges = 0;
        // No meter has a value of -1, so it stands for "nothing seen", both before the first
        // callback and when no meter is current.
        s_MeterSeen = -1.0f;
    }
    // A meter of type T with a fill widget of its own, started.
    template <class T>
    rt::Ref<T> Meter(int32_t direction)
    {
        GO go = MakeObject("meter");
        rt::Ref<T> meter = AddScript<T>(go);
        // The fill widget and the direction are set before the frame, so the meter already has
        // them when it starts.
        meter->SetFillWidget(Widget("fill", go));
        meter->set_fillDirection(direction);
        Frame();
        return meter;
    }
    static void Count(UIProgressMeter* meter)
    {
        EventDelegate::Add(meter->onChange.get(), rt::MakeDelegate<void()>([] {
            ++s_MeterChanges;
            // The value is read through `current` and not from the meter passed in, which also
            // tests that `current` is set while listeners run.
            s_MeterSeen = UIProgressMeter::current ? UIProgressMeter::current->get_value() : -1.0f;
        }));
    }
    // x and y are the lower left corner of the region and z and w the upper right, as fractions of
    // the widget.
    static void ExpectRegion(UIWidgetBase* w, OlvexEngine::Vector4 want)
    {
        const OlvexEngine::Vector4 got = w->GetDrawRegion();
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
        EXPECT_FLOAT_EQ(got.z, want.z);
        EXPECT_FLOAT_EQ(got.w, want.w);
    }

    // It uses `current` without a check, so it may run only as a listener, while a meter is
    // announcing a change.
    static void ZeroCurrentMeter() { UIProgressMeter::current->set_value(0.0f); }

    static inline int s_MeterChanges = 0;
    static inline float s_MeterSeen = -1.0f;
};

// A label named as a meter's change target by method name shows the new value, with two decimals
// or as a whole percent (halves to even); called outside a meter's callbacks it keeps its text.
TEST_F(Meters, ALabelTargetShowsTheValueOrThePercent)
{
    struct Case
    {
        const char* method;
        float value;
        const char* shown;
    };
    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true halves: the first goes down
    // to 12 and the second up to 38, both even.
    const Case cases[] = {
        {"ShowSliderValue", 0.3f, "0.30"},
        {"ShowSliderValue", 0.9f, "0.90"},
        {"ShowSliderPercent", 0.125f, "12%"},
        {"ShowSliderPercent", 0.375f, "38%"},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIProgressMeter> meter = Meter<UIProgressMeter>(UIProgressMeter::Rightward);
        rt::Ref<UILabel> label = AddScript<UILabel>(MakeObject("readout"));
        // The label is bound by object and method name and the method takes no argument, so it has
        // to get the value from the current meter.
        EventDelegate::Add(meter->onChange.get(), rt::New<EventDelegate>(rt::Ref<OlvexEngine::ScriptBehaviour>(label), S(c.method)));
        meter->set_value(c.value);
        EXPECT_EQ(U(label->GetText()), c.shown) << c.method << " " << c.value;
        // Called directly, the methods find no current meter and must leave this text alone.
        label->SetText(S("kept"));
        if (std::string(c.method) == "ShowSliderValue")
            label->ShowSliderValue();
        else
            label->ShowSliderPercent();
        EXPECT_EQ(U(label->GetText()), "kept") << "no meter's callbacks are running";
    }
}

TEST_F(Meters, StepsQuantiseTheValueWithHalvesToEven)
{
    struct Case
    {
        int32_t steps;
        float stored;
        float value;
    };
    // The steps include both ends, so 5 steps are 4 intervals: 0.6 * 4 = 2.4 gives stop 2, which
    // is 2 / 4 = 0.5. With 1 step there would be no interval to divide by, so it behaves like 0
    // and the value stays continuous.
    const Case cases[] = {
        {5, 0.6f, 0.5f},   // 2.4 steps round to 2
        {3, 0.25f, 0.0f},  // 0.5 steps round to 0 (half to even)
        {3, 0.75f, 1.0f},  // 1.5 steps round to 2
        {0, 0.37f, 0.37f}, // continuous
        {1, 0.37f, 0.37f},
    };
    rt::Ref<UIProgressMeter> meter = Meter<UIProgressMeter>(UIProgressMeter::Rightward);
    for (const Case& c : cases)
    {
        meter->stepCount = c.steps;
        // Writing the stored field directly shows that the rounding happens when the value is
        // read.
        meter->storedValue = c.stored;
        EXPECT_FLOAT_EQ(meter->get_value(), c.value) << c.steps << " steps at " << c.stored;
    }
}

TEST_F(Meters, OnChangeRunsOnlyWhenTheQuantisedValueChanges)
{
    rt::Ref<UIProgressMeter> meter = Meter<UIProgressMeter>(UIProgressMeter::Rightward);
    meter->stepCount = 5;
    // Set before the counter is attached, so this change isn't counted. It gives stop 2 of 4, a
    // value of 0.5.
    meter->set_value(0.6f);
    Count(meter.get());
    meter->set_value(0.62f);
    EXPECT_EQ(s_MeterChanges, 0) << "still 0.5";
    // The unrounded number is kept even when the rounded value, and so the listeners, see no
    // change.
    EXPECT_FLOAT_EQ(meter->storedValue, 0.62f);
    // 0.65 * 4 = 2.6 rounds to stop 3, so the value becomes 0.75 and the listener runs.
    meter->set_value(0.65f);
    EXPECT_EQ(s_MeterChanges, 1);
    EXPECT_FLOAT_EQ(s_MeterSeen, 0.75f) << "the listener sees the meter as current";
    EXPECT_EQ(UIProgressMeter::current.get(), nullptr);
    // A change made by a listener is stored but raises nothing nested.
    // Appended as an entry of its own: `Add` takes any two handlers without a target for one.
    rt::Ref<EventDelegate> zero = rt::New<EventDelegate>(rt::Ref<EventDelegate::VoidHandler>(rt::MakeDelegate<void()>(&ZeroCurrentMeter)));
    meter->onChange->Add(zero);
    meter->set_value(1.0f);
    // The counter runs for the change to 1, then the second listener sets the value to 0 during
    // the same callbacks. That set is stored without another announcement, so the count goes from
    // 1 to 2, not 3; announcing it would call the same listeners from within themselves.
    EXPECT_EQ(s_MeterChanges, 2);
    EXPECT_FLOAT_EQ(meter->get_value(), 0.0f);
}

TEST_F(Meters, EachDirectionDrawsItsFillRegionAndAnEmptyFillHides)
{
    struct Case
    {
        int32_t direction;
        OlvexEngine::Vector4 region;
    };
    // At a value of 0.25 the region is the quarter next to the side where the fill begins:
    // leftward it is x from 0.75 to 1, and downward, with y pointing up, it is y from 0.75 to 1.
    const Case cases[] = {
        {UIProgressMeter::Rightward, {0, 0, 0.25f, 1}},
        {UIProgressMeter::Leftward, {0.75f, 0, 1, 1}},
        {UIProgressMeter::Upward, {0, 0, 1, 0.25f}},
        {UIProgressMeter::Downward, {0, 0.75f, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        rt::Ref<UIProgressMeter> meter = Meter<UIProgressMeter>(c.direction);
        meter->set_value(0.25f);
        ExpectRegion(meter->GetFillWidget().get(), c.region);
        meter->set_value(0.0f);
        EXPECT_FALSE(meter->GetFillWidget()->get_enabled()) << "an empty bar draws nothing";
        // The fill widget was switched off at 0, so a value above it has to switch it on again as
        // well as set the region.
        meter->set_value(0.5f);
        EXPECT_TRUE(meter->GetFillWidget()->get_enabled());
    }
}

TEST_F(Meters, AScrollBarDrawsABarOfItsFractionAlongTheTrack)
{
    struct Case
    {
        int32_t direction;
        float value;
        OlvexEngine::Vector4 region;
    };
    // A bar of 0.2 leaves 0.8 of the track to move in, so at a value of 0.5 it starts at 0.8 * 0.5
    // = 0.4 and ends at 0.6. Downward starts at the top, which puts value 0 at y from 0.8 to 1.
    const Case cases[] = {
        {UIProgressMeter::Rightward, 0.0f, {0, 0, 0.2f, 1}},
        {UIProgressMeter::Downward, 0.0f, {0, 0.8f, 1, 1}},
        {UIProgressMeter::Rightward, 1.0f, {0.8f, 0, 1, 1}},
        {UIProgressMeter::Upward, 0.5f, {0, 0.4f, 1, 0.6f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        rt::Ref<UIScrollIndicator> bar = Meter<UIScrollIndicator>(c.direction);
        bar->set_value(c.value);
        // Setting the fraction after the value also checks that a new bar size redraws the region
        // without a change of value.
        bar->SetBarFraction(0.2f);
        ExpectRegion(bar->GetFillWidget().get(), c.region);
        EXPECT_TRUE(bar->GetFillWidget()->get_enabled()) << "a scroll bar never hides its bar";
    }
}

TEST_F(Meters, ArrowKeysStepAlongTheFillDirectionAndClamp)
{
    struct Case
    {
        int32_t direction;
        int32_t steps;
        int32_t key;
        float from;
        float to;
    };
    constexpr int32_t up = 273, down = 274, right = 275, left = 276;
    // With 11 steps a key moves one interval, 1 / 10 = 0.1; a continuous slider moves 0.125. The
    // key that points along the fill raises the value and its opposite lowers it, so "up" lowers a
    // downward slider. Keys across the fill do nothing, and 0.95 + 0.125 stops at 1.
    const Case cases[] = {
        {UIProgressMeter::Rightward, 11, right, 0.5f, 0.6f},
        {UIProgressMeter::Rightward, 11, left, 0.5f, 0.4f},
        {UIProgressMeter::Rightward, 0, right, 0.5f, 0.625f},
        {UIProgressMeter::Leftward, 0, left, 0.5f, 0.625f},
        {UIProgressMeter::Upward, 0, up, 0.5f, 0.625f},
        {UIProgressMeter::Downward, 0, up, 0.5f, 0.375f},
        {UIProgressMeter::Downward, 0, down, 0.5f, 0.625f},
        {UIProgressMeter::Rightward, 0, up, 0.5f, 0.5f},
        {UIProgressMeter::Rightward, 0, right, 0.95f, 1.0f},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UISliderMeter> slider = Meter<UISliderMeter>(c.direction);
        slider->stepCount = c.steps;
        slider->set_value(c.from);
        slider->OnKey(c.key);
        EXPECT_NEAR(slider->get_value(), c.to, 1e-6f) << c.direction << " key " << c.key;
    }
}

TEST_F(Meters, OlderStoredFieldsMigrateOnStart)
{
    struct Case
    {
        bool scrollBar;
        int32_t axis;
        bool reversed;
        int32_t direction;
    };
    // The axis is 0 for horizontal and 1 for vertical. A scroll bar reads the reversed flag the
    // other way round on the vertical axis: unreversed it runs downward and reversed upward, while
    // a reversed slider runs downward.
    const Case cases[] = {
        {false, 1, true, UIProgressMeter::Downward},
        {false, 0, true, UIProgressMeter::Leftward},
        {true, 1, false, UIProgressMeter::Downward},
        {true, 1, true, UIProgressMeter::Upward},
    };
    for (const Case& c : cases)
    {
        GO go = MakeObject("old");
        rt::Ref<UISliderMeter> slider;
        if (c.scrollBar)
        {
            rt::Ref<UIScrollIndicator> bar = AddScript<UIScrollIndicator>(go);
            // A scroll bar keeps its old direction and value in fields of its own, but shares the
            // reversed flag with the slider, which is why that one is set after the branch.
            bar->legacyDirection = c.axis;
            bar->legacyScrollValue = 0.3f;
            slider = bar;
        }
        else
        {
            slider = AddScript<UISliderMeter>(go);
            slider->legacyAxis = c.axis;
            slider->legacyValue = 0.3f;
        }
        slider->legacyReversed = c.reversed;
        // The old fields have to be filled in before this frame, since the conversion happens when
        // the meter starts.
        Frame();
        EXPECT_EQ(slider->get_fillDirection(), c.direction) << c.scrollBar << " " << c.axis << " " << c.reversed;
        EXPECT_FLOAT_EQ(slider->storedValue, 0.3f);
    }
}

TEST_F(Meters, ASlidersTrackWithA2DOr3DBoxTakesThePressesAndFadesWithTheMeter)
{
    for (const bool flat : {false, true})
    {
        SCOPED_TRACE(flat ? "2D box" : "3D box");
        GO go = MakeObject("slider");
        rt::Ref<UISliderMeter> slider = AddScript<UISliderMeter>(go);
        rt::Ref<InteractionWidget> track = Widget("track", go);
        rt::Ref<InteractionWidget> fill = Widget("fill", go);
        // Both widgets get their boxes before the frame, because the slider looks for a box on its
        // track when it starts.
        for (const rt::Ref<InteractionWidget>& w : {track, fill})
        {
            if (flat)
                w->get_gameObject()->AddComponent<OlvexEngine::BoxCollider2D>();
            else
                w->get_gameObject()->AddComponent<OlvexEngine::BoxCollider>();
        }
        slider->SetTrackWidget(track);
        slider->SetFillWidget(fill);
        Frame();
        // The hook passes the presses on to the slider. It belongs on the object with the box,
        // since that is the one the pointer hits; the slider's own object has no box here and gets
        // no hook.
        rt::Ref<UIInputHook> hook = track->get_gameObject()->GetComponent<UIInputHook>();
        ASSERT_TRUE(OlvexEngine::Object::op_Implicit(hook.get())) << "the track's box takes the presses";
        EXPECT_TRUE(hook->pressHandler.get() != nullptr);
        EXPECT_FALSE(OlvexEngine::Object::op_Implicit(go->GetComponent<UIInputHook>().get()));

        // The 2D and 3D colliders are looked up through different base types, so the check has to
        // choose the same kind as the setup did.
        auto enabled = [&](const rt::Ref<InteractionWidget>& w) {
            if (flat)
                return w->get_gameObject()->GetComponent<OlvexEngine::Collider2D>()->get_enabled();
            return w->get_gameObject()->GetComponent<OlvexEngine::Collider>()->get_enabled();
        };
        slider->SetOpacity(0.0f);
        EXPECT_FALSE(enabled(track) || enabled(fill)) << "a faded meter catches no presses";
        // The colliders were only switched off, so raising the opacity brings back both.
        slider->SetOpacity(1.0f);
        EXPECT_TRUE(enabled(track) && enabled(fill));
        // The slider is removed, with a frame for that to take effect, before the next round
        // builds one with the other kind of box.
        UITools::DestroyObjectSafe(go);
        Frame();
    }
}

TEST_F(Meters, AVolumeSliderWithoutAMeterLogsOneErrorAndDoesNothing)
{
    GO go = MakeObject("volume");
    AddScript<UIVolumeSlider>(go);
    // The error is logged as soon as the script is added, before a frame has run; the two frames
    // that follow must not repeat it.
    EXPECT_EQ(Logged(UIInteractionTexts::kVolumeSliderWithoutMeter), 1);
    Frames(2);
    EXPECT_EQ(Logged(UIInteractionTexts::kVolumeSliderWithoutMeter), 1);
}
} // namespace
} // namespace toolkit_test
