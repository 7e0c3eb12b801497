// Popup lists: defaults, the first selection announced on Start, the open list's layout, which
// clicks open it, keys while open, and the callbacks of `value`.
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/Buttons/UIKeys.h"
#include "Game/UIToolkit/Interaction/Buttons/UIPlayTriggers.h"
#include "Game/UIToolkit/Interaction/UIPopupList.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"
#include "Tests/Game/UIToolkit/Interaction/TriggerTestSupport.h"
#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"

#include <string>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;

// The fixture builds a small popup list under a panel and records its announcements: how often the
// callbacks ran and which values they saw through the static `UIPopupList::current`. The tests
// open the list with Show or a click, act on it through keys or through the input hooks on its
// item labels, and check the selection and whether the list is open. A frame has to run first for
// the list to start, and starting already selects and announces the first item.
class PopupLists : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        PrepareTextEngine();
        ResetPrinterSettings();
        UIPopupList::current = nullptr;
        s_Changes = 0;
        s_Seen.clear();
    }
    void TearDown() override
    {
        ResetPrinterSettings();
        // The current list is static, so it is cleared here too and no later test can find a list
        // of this one.
        UIPopupList::current = nullptr;
        InteractionWorld::TearDown();
    }
    // A list of the items on a 40 x 20 widget with a collider under a panel, printing with the grid
    // font; the background sprite has borders left 2, bottom 3.
    rt::Ref<UIPopupList> List(std::initializer_list<const char*> entries, bool start = true)
    {
        GO root = MakeObject("root");
        AddScript<UIPanel>(root);
        rt::Ref<InteractionWidget> face = Widget("popup", root);
        face->SetSize(40, 20);
        GO go = face->get_gameObject();
        go->AddComponent<OlvexEngine::BoxCollider>();
        rt::Ref<UIPopupList> list = AddScript<UIPopupList>(go);
        list->atlas = MakeAtlas("popup", {{"bg", 0, 0, 8, 8, 2, 3, 2, 2}, {"hl", 8, 0, 8, 8}});
        list->backgroundSprite = S("bg");
        list->highlightSprite = S("hl");
        list->engineFont = GridFont();
        // A fixed placement keeps the layout independent of where the list sits on the screen,
        // which the default, Auto, might not.
        list->placement = UIPopupList::Below;
        for (const char* e : entries)
            list->AddItem(S(e));
        // Attached before the first frame, so that the announcement made at the start is counted
        // as well.
        EventDelegate::Add(list->onChange.get(), rt::MakeDelegate<void()>([] {
            ++s_Changes;
            s_Seen += U(UIPopupList::current->get_value()) + " ";
        }));
        // Without this frame the list has its items but has not started, so no item is selected
        // and nothing is announced.
        if (start)
            Frame();
        return list;
    }
    static inline int s_Changes = 0;
    static inline std::string s_Seen;
};

TEST_F(PopupLists, ANewListHasTheDocumentedDefaults)
{
    // No frame runs here, so these are the values from before the list has started.
    rt::Ref<UIPopupList> list = AddScript<UIPopupList>(MakeObject("fresh"));
    EXPECT_EQ(list->fontSize, 16);
    EXPECT_EQ(list->margin, OlvexEngine::Vector2(4, 4));
    EXPECT_EQ(list->alignment, int32_t(UILabel::Left));
    EXPECT_EQ(list->placement, int32_t(UIPopupList::Auto));
    EXPECT_EQ(list->openOn, int32_t(UIPopupList::Click));
    EXPECT_TRUE(list->isAnimated);
    EXPECT_FALSE(list->isLocalized);
    EXPECT_FALSE(list->get_isOpen());
}

TEST_F(PopupLists, StartAnnouncesTheFirstItemOnce)
{
    rt::Ref<UIPopupList> list = List({"first", "second"});
    EXPECT_EQ(U(list->get_value()), "first");
    EXPECT_EQ(s_Changes, 1);
    // More frames must not announce the first item again.
    Frames(3);
    EXPECT_EQ(s_Changes, 1);
}

TEST_F(PopupLists, ValueRunsTheCallbacksOnEverySetButNotForNullOrFromItsOwnCallback)
{
    rt::Ref<UIPopupList> list = List({"a", "b"});
    // Drops the announcement made at the start, so the counts below come from the sets alone.
    s_Changes = 0;
    list->set_value(S("b"));
    // The same value again still runs the callbacks: picking the selected item once more is a
    // selection too, unlike a meter, which reports only changes.
    list->set_value(S("b"));
    EXPECT_EQ(s_Changes, 2);
    list->set_value(nullptr);
    EXPECT_EQ(s_Changes, 2);
    // A handler that sets the value of its own list stores it without running again.
    static UIPopupList* s_List = nullptr;
    // The handler captures nothing, so it reaches the list through this static pointer, which is
    // valid only as long as `list` lives.
    s_List = list.get();
    list->legacySelectionHandler = rt::MakeDelegate<void(rt::Ref<rt::String>)>([](rt::Ref<rt::String>) {
        s_List->set_value(rt::NewStringUtf8("a"));
    });
    list->set_value(S("b"));
    // Setting "b" adds one run. The handler's nested set to "a" is stored but adds none, which
    // also keeps it from calling itself without end.
    EXPECT_EQ(s_Changes, 3);
    EXPECT_EQ(U(list->get_value()), "a");
    // The handler goes before the pointer is cleared, because it uses the pointer without a check.
    list->legacySelectionHandler = nullptr;
    s_List = nullptr;
}

TEST_F(PopupLists, ItemListsKeepTheirDataInStep)
{
    // Not started, so no selection interferes with the bare item lists.
    rt::Ref<UIPopupList> list = List({}, false);
    rt::Ref<rt::Object> one = S("data one");
    list->AddItem(S("x"), one);
    list->AddItem(S("y"));
    list->AddItem(S("x"), S("data three"));
    // Removes just the first "x", together with the data at the same index. What is left is "y"
    // without data and the second "x" with "data three"; removing from one list alone would give
    // each item its neighbour's data.
    list->RemoveItem(S("x"));
    ASSERT_EQ(list->items->count, 2);
    EXPECT_EQ(U(list->items->GetAt(0)), "y");
    EXPECT_EQ(U(rt::Ref<rt::String>(rt::As<rt::String>(list->itemData->GetAt(1).get()))), "data three");
    // The data is found through the index of the selected text in the items, here 1.
    list->selectedItem = S("x");
    EXPECT_EQ(U(rt::Ref<rt::String>(rt::As<rt::String>(list->get_selectedData().get()))), "data three");
    // Index 1 now lies past the end of the data, and the lookup has to give null where it would
    // otherwise read out of range.
    list->itemData->RemoveAt(1);
    EXPECT_EQ(list->get_selectedData().get(), nullptr) << "data shorter than the items";
}

TEST_F(PopupLists, TwoItemsLayOutFromTheMarginsAndTheBackgroundBorder)
{
    rt::Ref<UIPopupList> list = List({"one", "two"});
    // Unanimated, the labels and the background have their final positions as soon as Show
    // returns.
    list->isAnimated = false;
    list->Show();
    ASSERT_TRUE(list->get_isOpen());
    ASSERT_EQ(list->itemLabels->count, 2);
    // The first label sits one margin, 4, below the top. Each line then takes the font size and a
    // margin, 16 + 4 = 20, which puts the second at -24.
    const float ys[] = {-4.0f, -24.0f};
    for (int32_t i = 0; i < 2; ++i)
    {
        const Vector3 at = list->itemLabels->GetAt(i)->get_transform()->get_localPosition();
        EXPECT_EQ(at.y, ys[i]) << "label " << i;
        EXPECT_EQ(at.x, 2.0f + 4.0f) << "border left + margin";
    }
    // The top margin and two lines make 4 + 2 * 20 = 44, and twice the bottom border of 3 brings
    // it to 50.
    EXPECT_EQ(list->background->GetHeight(), 50);
    // The background is raised by the border, so that its frame lies outside the first label's
    // margin.
    EXPECT_EQ(list->background->get_transform()->get_localPosition().y, 3.0f);
    EXPECT_EQ(list->highlightedLabel.get(), list->itemLabels->GetAt(0).get()) << "the selection is highlighted";
    // Every label answers the pointer through its own hook and collider.
    for (int32_t i = 0; i < 2; ++i)
    {
        GO item = list->itemLabels->GetAt(i)->get_gameObject();
        EXPECT_TRUE(item->GetComponent<UIInputHook>() != nullptr);
        EXPECT_TRUE(item->GetComponent<OlvexEngine::BoxCollider>() != nullptr);
    }
}

TEST_F(PopupLists, TheTriggerDecidesWhichClickOpens)
{
    struct Case
    {
        int32_t openOn;
        int32_t pointer;
        bool click, doubleClick;
        bool opens;
    };
    // Pointer -1 is the left button and -2 the right. The Manual trigger ignores both kinds of
    // click and leaves opening to a call of Show.
    const Case cases[] = {
        {UIPopupList::Click, -1, true, false, true},
        {UIPopupList::RightClick, -1, true, false, false},
        {UIPopupList::RightClick, -2, true, false, true},
        {UIPopupList::DoubleClick, -1, true, false, false},
        {UIPopupList::DoubleClick, -1, false, true, true},
        {UIPopupList::Manual, -1, true, true, false},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UIPopupList> list = List({"a", "b"});
        list->openOn = c.openOn;
        // The list reads the button from this static when it is clicked, so it has to be set
        // before the calls below.
        UICamera::pointerId = c.pointer;
        if (c.click)
            list->OnClick();
        if (c.doubleClick)
            list->OnDoubleClick();
        EXPECT_EQ(list->get_isOpen(), c.opens) << "trigger " << c.openOn << " pointer " << c.pointer;
        // Closed before the next case makes a new list, whether or not this one had opened.
        list->Close();
    }
    // The pointer id is static too and would otherwise keep the last case's button.
    UICamera::pointerId = -100;
}

// An open list takes the keys itself: the key navigation on its object is off while it is open
// and on again once it closes.
TEST_F(PopupLists, AnOpenListSwitchesKeyNavigationOff)
{
    rt::Ref<UIPopupList> list = List({"a", "b", "c"});
    // Added after the list has started, so the list has to look for the navigation when it opens,
    // not just at its start.
    rt::Ref<UIKeyFocusNav> nav = AddScript<UIKeyFocusNav>(list->get_gameObject());
    EXPECT_FALSE(list->get_handlesOwnKeys());
    // While closed, the list leaves this key to the navigation; if it moved the selection as well,
    // one press would do two things.
    list->OnKey(UIPopupList::kKeyDown);
    EXPECT_EQ(U(list->get_value()), "a") << "closed, the navigation has the keys";
    list->Show();
    ASSERT_TRUE(list->get_isOpen());
    EXPECT_FALSE(nav->get_enabled());
    EXPECT_TRUE(list->get_handlesOwnKeys());
    list->OnKey(UIPopupList::kKeyDown);
    EXPECT_EQ(U(list->get_value()), "b");
    list->OnKey(UIPopupList::kKeyEscape);
    EXPECT_TRUE(nav->get_enabled()) << "closing hands the keys back";
    EXPECT_FALSE(list->get_handlesOwnKeys());
}

TEST_F(PopupLists, KeysMoveTheSelectionWithinTheListAndEscapeCloses)
{
    rt::Ref<UIPopupList> list = List({"a", "b", "c"});
    list->Show();
    ASSERT_TRUE(list->get_isOpen());
    struct Step
    {
        int32_t key;
        const char* value;
    };
    // The selection starts at "a". Up on the first item and Down on the last leave it where it is:
    // the ends don't wrap around.
    const Step steps[] = {
        {UIPopupList::kKeyUp, "a"},   {UIPopupList::kKeyDown, "b"}, {UIPopupList::kKeyDown, "c"},
        {UIPopupList::kKeyDown, "c"}, {UIPopupList::kKeyUp, "b"},
    };
    for (const Step& s : steps)
    {
        list->OnKey(s.key);
        EXPECT_EQ(U(list->get_value()), s.value);
    }
    list->OnKey(UIPopupList::kKeyEscape);
    EXPECT_FALSE(list->get_isOpen());
    // The list is animated by default, so its objects outlive the close for a moment and are gone
    // after these frames. The one child left under the root is the popup's own object.
    Frames(6);
    EXPECT_EQ(list->get_transform()->get_parent()->get_childCount(), 1) << "the closed list is destroyed";
}

TEST_F(PopupLists, ClickingAnOpenListOrLosingTheSelectionClosesIt)
{
    rt::Ref<UIPopupList> list = List({"a", "b"});
    list->OnClick();
    ASSERT_TRUE(list->get_isOpen());
    // A click on a list that is open closes it, so the same handler has to look at the state
    // before it acts.
    list->OnClick();
    EXPECT_FALSE(list->get_isOpen());
    list->OnClick();
    ASSERT_TRUE(list->get_isOpen());
    Frames(2);
    UICamera::SetSelectedObject(MakeObject("elsewhere"));
    // Moving the selection elsewhere makes no call on the list here; the close is checked once
    // these frames have passed.
    Frames(2);
    EXPECT_FALSE(list->get_isOpen());
}

TEST_F(PopupLists, PressingAnItemSelectsItAndClickingItCloses)
{
    rt::Ref<UIPopupList> list = List({"a", "b"});
    list->Show();
    // Starting had already recorded "a ", which would spoil the comparison below.
    s_Seen.clear();
    GO second = list->itemLabels->GetAt(1)->get_gameObject();
    rt::Ref<UIInputHook> hook = second->GetComponent<UIInputHook>();
    // The press alone selects and announces the item while the list stays open; the click that
    // completes it closes the list.
    hook->OnPress(true);
    EXPECT_EQ(U(list->get_value()), "b");
    EXPECT_EQ(s_Seen, "b ");
    hook->OnClick();
    EXPECT_FALSE(list->get_isOpen());
}

// A selection sounds like a click on the list: each click sound on its object plays at its own
// volume and at pitch 1; its other sounds stay silent.
TEST_F(PopupLists, SelectingAnItemPlaysTheListsClickSounds)
{
    rt::Ref<OlvexEngine::AudioClip> clip = PrepareInterfaceSounds(MakeObject("ears"), m_Objects);
    rt::Ref<UIPopupList> list = List({"a", "b", "c"});
    GO go = list->get_gameObject();
    // The three volumes differ, so the recorded volume tells which of the sounds was played.
    const struct
    {
        int32_t trigger;
        float volume;
    } sounds[] = {{UISoundTrigger::Click, 0.5f}, {UISoundTrigger::HoverIn, 0.25f}, {UISoundTrigger::Press, 0.75f}};
    for (const auto& each : sounds)
    {
        rt::Ref<UISoundTrigger> sound = AddScript<UISoundTrigger>(go);
        sound->clip = clip;
        sound->trigger = each.trigger;
        sound->volume = each.volume;
        // Deliberately not 1, so that the recorded pitch shows the selection ignoring the sound's
        // own setting.
        sound->pitch = 2.0f;
    }
    list->Show();
    ASSERT_TRUE(list->get_isOpen());
    EXPECT_EQ(PlaysOf([&] { list->itemLabels->GetAt(1)->get_gameObject()->GetComponent<UIInputHook>()->OnPress(true); }),
              1);
    // A single play at 0.5, the volume of the click sound; the hover and press sounds would have
    // shown 0.25 or 0.75.
    EXPECT_EQ(SoundCalls(), (std::vector<std::string>{"priority 50", "pitch 1.000000", "play 0.500000"}));
    // The press has selected "b", so this key moves on to "c" and is a selection of its own.
    EXPECT_EQ(PlaysOf([&] { list->OnKey(UIPopupList::kKeyDown); }), 1) << "a key's selection sounds too";
    EXPECT_EQ(U(list->get_value()), "c");
    // Hovering moves the highlight without choosing the item, so it must not sound like a
    // selection.
    EXPECT_EQ(PlaysOf([&] { list->OnItemHover(list->itemLabels->GetAt(0)->get_gameObject(), true); }), 0)
        << "a highlight alone is silent";
}
} // namespace
} // namespace toolkit_test
