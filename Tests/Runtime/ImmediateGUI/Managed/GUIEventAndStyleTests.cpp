// The managed event (key texts, equality, modifiers, the record's natives) and styles (defaults,
// handles into a style's record, measuring, the state a draw picks, null content).

#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Invoke.h"
#include "Runtime/ImmediateGUI/GUIStyleDrawing.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Runtime/ImmediateGUI/Managed/ManagedGUITestSupport.h"

#include <gtest/gtest.h>

using namespace OlvexEngine;

// Checks the managed events, styles and contents against the native records behind them, often by
// writing through one side and reading from the other. The fixture makes sure the GUI engine is up
// before each test. The event queue, the master event, the GUI state and the scratch content are
// shared beyond a single test, so tests that depend on them clear, reset or restore them. Drawing
// is judged by what LastStyleDraw reports, not by pixels.
class ManagedGUI : public ::testing::Test
{
protected:
    void SetUp() override { EnsureGUIEngine(); }
};

TEST_F(ManagedGUI, KeyTextsBecomeKeyDownEvents)
{
    // The prefixes #, ^ and % stand for shift, control and command. The character does not always
    // follow from the key: "#a" has none, "return" has key code 13 but character 10, and "[1]" has
    // the keypad's code with the character '1'. An arrow also carries the function-key modifier.
    struct Case
    {
        const char* text;
        int32_t keyCode;
        char16_t character;
        int32_t modifiers;
    } cases[] = {
        {"#a", 97, 0, kModifierShift},
        {"a", 97, u'a', 0},
        {"%up", 273, 0, kModifierCommand | kModifierFunctionKey},
        {"[1]", 257, u'1', 0},
        {"return", 13, 10, 0},
        {"^space", 32, u' ', kModifierControl},
    };
    for (const Case& c : cases)
    {
        rt::Ref<Event> e = Event::KeyboardEvent(Str(c.text));
        EXPECT_EQ(e->get_rawType(), kEventKeyDown) << c.text;
        EXPECT_EQ(e->get_keyCode(), c.keyCode) << c.text;
        EXPECT_EQ(e->get_character(), c.character) << c.text;
        EXPECT_EQ(e->get_modifiers(), c.modifiers) << c.text;
    }
    // Created after the loop, so only the unknown name is captured. It still gives an event, with
    // key code 0, and the log names the text.
    LogCapture log;
    EXPECT_EQ(Event::KeyboardEvent(Str("nosuchkey"))->get_keyCode(), 0);
    EXPECT_NE(log.All().find("nosuchkey"), std::string::npos);
}

TEST_F(ManagedGUI, EventsCompareByKindIgnoringCapsLockAndRepaintsNeverEqual)
{
    rt::Ref<Event> a = rt::New<Event>();
    rt::Ref<Event> b = rt::New<Event>();
    for (rt::Ref<Event> e : {a, b})
    {
        e->set_type(kEventMouseDown);
        e->set_mousePosition(Vector2(3, 4));
    }
    // Only a gets caps lock, so the equality that follows holds despite differing modifiers.
    a->set_capsLock(true);
    EXPECT_TRUE(a->Equals(b.get()));
    b->set_mousePosition(Vector2(3, 5));
    EXPECT_FALSE(a->Equals(b.get()));
    // The positions match again, which leaves shift as the only reason for the next inequality.
    b->set_mousePosition(Vector2(3, 4));
    b->set_shift(true);
    EXPECT_FALSE(a->Equals(b.get()));
    a->set_type(kEventRepaint);
    b->set_type(kEventRepaint);
    // With type and modifiers alike, the repaint type itself is what keeps the two from being
    // equal.
    b->set_modifiers(a->get_modifiers());
    EXPECT_FALSE(a->Equals(b.get()));
    a->set_numeric(true);
    EXPECT_TRUE(a->get_numeric());
    // The numeric flag is kept among the modifiers, as the bit with value 16.
    EXPECT_NE(a->get_modifiers() & 16, 0);
}

TEST_F(ManagedGUI, TheEventRecordsNativesKeepTheirRules)
{
    rt::Ref<Event> e = rt::New<Event>();
    EXPECT_EQ(e->get_rawType(), kEventIgnore);
    EXPECT_EQ(rt::StringToUtf8(e->get_commandName().get()), "");
    // The event is still of type Ignore, and a command name set on it reads back as empty.
    e->set_commandName(Str("x"));
    EXPECT_EQ(rt::StringToUtf8(e->get_commandName().get()), "");
    // Only the low 16 bits of a key code survive: 65536 + 97 comes back as 97.
    e->set_keyCode(65536 + 97);
    EXPECT_EQ(e->get_keyCode(), 97);
    e->Use();
    EXPECT_EQ(e->get_rawType(), kEventUsed);
    GUIEventManager& queue = *GUIEventManagerInstance();
    // The queue is shared, so events left in it would upset the counts below.
    queue.Clear();
    // An empty queue gives false and leaves the passed event as it was, here still Used.
    EXPECT_FALSE(Event::PopEvent(e));
    EXPECT_EQ(e->get_rawType(), kEventUsed);
    for (int64_t type : {kEventMouseDown, kEventKeyUp})
    {
        GUIEventRecord record;
        record.type = type;
        queue.QueueEvent(record);
    }
    EXPECT_EQ(Event::GetEventCount(), 2);
    // Each pop refills the same managed event, oldest record first.
    ASSERT_TRUE(Event::PopEvent(e));
    EXPECT_EQ(e->get_rawType(), kEventMouseDown);
    ASSERT_TRUE(Event::PopEvent(e));
    EXPECT_EQ(e->get_rawType(), kEventKeyUp);
    EXPECT_EQ(Event::GetEventCount(), 0);
    EXPECT_TRUE(RaisesNullReference([] { Event::PopEvent(nullptr); }));
    // An event over a borrowed record leaves it to its owner when finalized.
    GUIEventRecord borrowed;
    borrowed.SetCommandName("kept");
    rt::Ref<Event> view = rt::New<Event>(static_cast<void*>(&borrowed));
    view->Finalize();
    EXPECT_STREQ(borrowed.commandName, "kept");
}

// Clearing the current event falls back to the master event, even before any event made one
// current: the GUI state must never be left without an event for the next control to read.
TEST_F(ManagedGUI, ClearingTheCurrentEventBeforeAnyEventFallsBackToTheMasterEvent)
{
    // Holds on to the shared master event so that it can be put back at the end.
    const rt::Ref<Event> kept = Event::s_MasterEvent;
    // Recreates the condition before any master event exists, so that the fallback has to make
    // one.
    Event::s_MasterEvent = nullptr;
    rt::Ref<Event> own = rt::New<Event>();
    Event::set_current(own);
    EXPECT_EQ(GetGUIState().currentEvent, own->nativePtr);
    Event::set_current(nullptr);
    ASSERT_TRUE(Event::get_current());
    EXPECT_EQ(Event::get_current().get(), Event::s_MasterEvent.get());
    EXPECT_NE(Event::get_current().get(), own.get());
    ASSERT_NE(GetGUIState().currentEvent, nullptr);
    // Both views have to agree: scripts read the managed current event, while native controls read
    // the record behind the state's pointer.
    EXPECT_EQ(GetGUIState().currentEvent, Event::s_MasterEvent->nativePtr);
    if (kept)
    {
        Event::s_MasterEvent = kept;
        // Putting the field back is not enough; clearing the current event again moves the managed
        // event and the native pointer to the restored master.
        Event::set_current(nullptr);
    }
}

TEST_F(ManagedGUI, AnEventsMouseRayIsTheFixedUpwardRayAndKeepsNothingSet)
{
    rt::Ref<Event> e = rt::New<Event>();
    const rt::PropertyRecord* mouseRay = nullptr;
    // The property is looked up by name in the class record and called through InvokeMethod, which
    // also covers the boxing of the result and the unpacking of the setter's argument.
    for (const rt::PropertyRecord& p : Event::StaticClass()->properties)
        if (std::string(p.name) == "mouseRay")
            mouseRay = &p;
    ASSERT_NE(mouseRay, nullptr);
    ASSERT_NE(mouseRay->setter, nullptr);
    auto read = [&] {
        sys::Exception* raised = nullptr;
        rt::Object* boxed = rt::InvokeMethod(mouseRay->getter, e.get(), nullptr, &raised);
        EXPECT_EQ(raised, nullptr);
        return rt::Unbox<OlvexEngine::Ray>(boxed);
    };
    auto expectUpward = [](const OlvexEngine::Ray& ray) {
        const float values[] = {ray.origin.x, ray.origin.y, ray.origin.z, ray.direction.x, ray.direction.y, ray.direction.z};
        const float expected[] = {0, 1, 0, 0, 1, 0};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(values[i], expected[i]) << i;
    };
    expectUpward(read());
    // Differs from the fixed ray in both origin and direction, so a setter that stored it would
    // show in the second read.
    OlvexEngine::Ray other(OlvexEngine::Vector3(5.0f, 6.0f, 7.0f), OlvexEngine::Vector3(1.0f, 0.0f, 0.0f));
    // A value type is passed as a pointer to the value itself, not as a boxed object.
    void* args[] = {&other};
    sys::Exception* raised = nullptr;
    rt::InvokeMethod(mouseRay->setter, e.get(), args, &raised);
    EXPECT_EQ(raised, nullptr);
    expectUpward(read());
}

TEST_F(ManagedGUI, ANewStyleHasItsDefaultsAndHandlesIntoItsRecord)
{
    rt::Ref<OlvexEngine::GUIStyle> style = rt::New<OlvexEngine::GUIStyle>();
    EXPECT_TRUE(style->get_stretchWidth());
    EXPECT_FALSE(style->get_stretchHeight());
    EXPECT_FALSE(style->get_wordWrap());
    EXPECT_EQ(style->get_fixedWidth(), 0.0f);
    EXPECT_FALSE(style->get_HeightVariesWithWidth());
    EXPECT_TRUE(style->Native()->m_RichText);
    // Asking twice gives the same managed handle, and a write through it lands in the style's own
    // native record.
    EXPECT_EQ(style->get_margin().get(), style->get_margin().get());
    style->get_margin()->set_left(3);
    EXPECT_EQ(style->Native()->m_Margin.m_Left, 3);
    rt::Ref<OlvexEngine::RectOffset> own = rt::New<OlvexEngine::RectOffset>();
    own->set_left(3);
    own->set_right(4);
    own->set_top(5);
    own->set_bottom(6);
    EXPECT_EQ(own->get_horizontal(), 7);
    EXPECT_EQ(own->get_vertical(), 11);
    rt::Ref<OlvexEngine::GUIStyleState> state = rt::New<OlvexEngine::GUIStyleState>();
    EXPECT_EQ(state->get_textColor().a, 1.0f);
    EXPECT_EQ(state->get_textColor().r, 0.0f);
    EXPECT_FALSE(state->get_background());
    rt::Ref<OlvexEngine::GUIStyle> dangling = rt::New<OlvexEngine::GUIStyle>();
    // Gives up the native record while the managed object is still held. Later access has to raise
    // the exception, with its exact message, instead of touching the old record.
    dangling->Finalize();
    const Raised raised = RaisedBy([&] { dangling->get_stretchWidth(); });
    EXPECT_EQ(raised.klass, rt::ClassOf<sys::NullReferenceException>());
    EXPECT_EQ(raised.message, "GetRef");
}

TEST_F(ManagedGUI, EmptyContentMeasuresTheLineHeightPlusPadding)
{
    rt::Ref<OlvexEngine::GUIStyle> style = rt::New<OlvexEngine::GUIStyle>();
    ::RectOffset& padding = style->Native()->m_Padding;
    // Two units on each side and three above and below: 4 in width and 6 in height, which is all
    // that empty content adds to the line height.
    padding = ::RectOffset{2, 2, 3, 3};
    const Vector2 size = style->CalcSize(rt::New<GUIContent>());
    const float lineHeight = StyleLineHeight(*style->Native());
    ASSERT_GT(lineHeight, 0.0f);
    EXPECT_FLOAT_EQ(size.x, 4.0f);
    EXPECT_FLOAT_EQ(size.y, lineHeight + 6.0f);
    // A fixed size replaces the measured one completely: the result is exactly 100 by 30, with no
    // padding added.
    style->Native()->m_FixedWidth = 100.0f;
    style->Native()->m_FixedHeight = 30.0f;
    const Vector2 fixed = style->CalcSize(GUIContent::ScratchText(Str("a long label")));
    EXPECT_FLOAT_EQ(fixed.x, 100.0f);
    EXPECT_FLOAT_EQ(fixed.y, 30.0f);
    // Zero means not fixed, so the text decides the width again.
    style->Native()->m_FixedWidth = style->Native()->m_FixedHeight = 0.0f;
    EXPECT_GT(style->CalcSize(GUIContent::ScratchText(Str("wider text"))).x,
              style->CalcSize(GUIContent::ScratchText(Str("w"))).x);
}

TEST_F(ManagedGUI, AStyleWhoseFontWasDestroyedFallsBackToTheDefaultFont)
{
    ::Font* fallback = PPtr<::Font>(DefaultGUIFont());
    ASSERT_NE(fallback, nullptr);
    ::GUIStyle style;
    GUIContentData content;
    content.text = u"Measured text";
    // Measured while the style has no font of its own; this is the baseline for the comparison
    // after the font is gone.
    const Vector2f withDefault = CalcStyleSize(style, content);
    ::Font* own = CreateDynamicFont({"DejaVu Sans"}, 40);
    ASSERT_NE(own, nullptr);
    // The style keeps an instance id, not a pointer, so a destroyed font is noticed when the id is
    // looked up.
    style.m_Font = own->GetInstanceID();
    EXPECT_EQ(StyleFont(style), own);
    EXPECT_GT(CalcStyleSize(style, content).y, withDefault.y) << "the larger own font measures taller";
    ::Texture* atlas = own->m_Texture;
    ::Material* material = own->m_DefaultMaterial;
    // The atlas and material pointers were taken from the font beforehand, because it cannot be
    // read after this.
    DestroyObjectNow(own);
    DestroyObjectNow(material);
    DestroyObjectNow(atlas);
    // Starts after the destruction, so that an empty log speaks for the fallback alone.
    LogCapture log;
    EXPECT_EQ(StyleFont(style), fallback);
    EXPECT_FLOAT_EQ(StyleLineHeight(style), fallback->m_LineSpacing);
    const Vector2f after = CalcStyleSize(style, content);
    EXPECT_FLOAT_EQ(after.x, withDefault.x);
    EXPECT_FLOAT_EQ(after.y, withDefault.y);
    EXPECT_EQ(log.All(), "");
}

TEST_F(ManagedGUI, ADisabledGUIDrawsTheNormalStateAtHalfAlpha)
{
    ::Object* texture = CreateObjectOfClass(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
    ::GUIStyle style;
    // Of the states, only hover gets a background, so the state index tells which one the draw
    // picked.
    style.m_States[1].m_Background = texture->GetInstanceID(); // hover
    GUIState& state = GetGUIState();
    state.Event().type = kEventRepaint;
    // The draw needs a root clip. The Reset at the end removes it from the shared state.
    state.clip.Begin(state.Event());
    GUIContentData content;
    state.enabled = 1;
    DrawStyle(style, state, Rectf{0, 0, 20, 20}, content, true, false, false, false);
    EXPECT_EQ(LastStyleDraw().stateIndex, 1);
    EXPECT_FLOAT_EQ(LastStyleDraw().backgroundTint.a, 1.0f);
    state.enabled = 0;
    // The same arguments as before, hover included; only enabled differs. The normal state 0
    // replaces hover, and the alpha drops from 1 to 0.5 for background and text.
    DrawStyle(style, state, Rectf{0, 0, 20, 20}, content, true, false, false, false);
    EXPECT_EQ(LastStyleDraw().stateIndex, 0);
    EXPECT_FLOAT_EQ(LastStyleDraw().backgroundTint.a, 0.5f);
    EXPECT_FLOAT_EQ(LastStyleDraw().textColor.a, 0.5f);
    state.enabled = 1;
    state.clip.Reset();
    DestroyObjectNow(texture);
}

TEST_F(ManagedGUI, ANullContentIsWarnedAboutAndDrawnEmpty)
{
    LogCapture log;
    const GUIContentData& content = ConvertContent(nullptr);
    EXPECT_TRUE(content.text.empty());
    EXPECT_NE(log.All().find("GUIContent is null. Use GUIContent.none."), std::string::npos);
}

TEST_F(ManagedGUI, ScratchContentIsSharedAndResetAtTheEndOfAFrame)
{
    GUIContent::ResetScratch();
    rt::Ref<GUIContent> a = GUIContent::ScratchText(Str("a"));
    // Both calls return one shared object, so the second text overwrites the first and a now reads
    // "b". A caller must not rely on scratch content after the next request.
    EXPECT_EQ(a.get(), GUIContent::ScratchText(Str("b")).get());
    EXPECT_EQ(rt::StringToUtf8(a->text.get()), "b");
    EXPECT_EQ(rt::StringToUtf8(a->tooltip.get()), "");
    GUIContent::ResetScratch();
    EXPECT_FALSE(a->text);
}
