// Saved settings (popup list, toggle, meter, toggles under an object) and the language dropdown over the
// localization service.
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/UISavedSetting.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

#include <string>
#include <type_traits>
#include <vector>

namespace toolkit_test
{
namespace
{
// The preference store's whole and fractional numbers, kept as texts in `Prefs()`.
template <class T>
bool SetNumber(rt::String* key, T value)
{
    // std::to_string writes a float with six decimals, so 0.5 is kept as "0.500000", while the
    // whole number 1 is kept as plain "1". This is why the meter test parses the stored text back
    // with std::stof, and the toggle test can compare it with "0" or "1" directly.
    Prefs()[rt::StringToUtf8(key)] = std::to_string(value);
    return true;
}
template <class T>
T GetNumber(rt::String* key, T fallback)
{
    // The lookup goes through find and not operator[], so reading a missing key adds no entry to
    // the store.
    auto found = Prefs().find(rt::StringToUtf8(key));
    if (found == Prefs().end())
        return fallback;
    // Both branches are compiled for each T, so both are cast to T. std::stoi and std::stof throw
    // on text that does not begin with a number, so a test that seeds a key for a toggle or meter
    // must use numeric text.
    return std::is_integral_v<T> ? T(std::stoi(found->second)) : T(std::stof(found->second));
}

// Both live at namespace scope because the recording lambdas capture nothing. They outlast a
// single test, so SetUp has to empty them.
std::vector<std::string> s_Broadcasts;
int s_ListChanges = 0;

class SavedSettings : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        // Whole and fractional numbers go into the same text map the tests read through Prefs(),
        // so a test can seed a value as text and check what a component saved.
        RegisterInternalCall(application_calls::TrySetInt, &SetNumber<int32_t>);
        RegisterInternalCall(application_calls::GetInt, &GetNumber<int32_t>);
        RegisterInternalCall(application_calls::TrySetFloat, &SetNumber<float>);
        RegisterInternalCall(application_calls::GetFloat, &GetNumber<float>);
        // These statics outlast a test. Clearing them keeps a test from starting with components
        // that belonged to an earlier test's objects.
        UIProgressMeter::current = nullptr;
        UIToggleSwitch::liveToggles = nullptr;
        UIToggleSwitch::current = nullptr;
        UIPopupList::current = nullptr;
        Localization::Unload();
        // No resource holds a table: only what a test loads is known.
        Localization::loader = rt::MakeDelegate<rt::Ref<Localization::Bytes>(rt::Ref<rt::String>)>(
            [](rt::Ref<rt::String>) { return rt::Ref<Localization::Bytes>(); });
        Localization::rootBroadcast = rt::MakeDelegate<void(rt::Ref<rt::String>)>(
            [](rt::Ref<rt::String> message) { s_Broadcasts.push_back(U(message)); });
        s_Broadcasts.clear();
        s_ListChanges = 0;
    }
    void TearDown() override
    {
        // Both delegates go before Unload, so unloading can neither record a message nor ask for a
        // table.
        Localization::rootBroadcast = nullptr;
        Localization::loader = nullptr;
        Localization::Unload();
        UIToggleSwitch::liveToggles = nullptr;
        InteractionWorld::TearDown();
    }
    // An inactive object named after the key, with only that key stored (null: nothing stored).
    GO InactiveWithStored(const char* key, const char* stored)
    {
        // Clearing matters for tests that loop over cases with one key. In the meter test the
        // first case leaves 0.5 under "volume"; without the clear, the second case would start
        // from that and not from the meter's own 1.0.
        Prefs().clear();
        if (stored)
            Prefs()[key] = stored;
        GO go = MakeObject(key);
        // The object stays inactive while a test adds components and fills in their fields.
        // Activating it afterwards lets them start with the final values.
        go->SetActive(false);
        return go;
    }
    rt::Ref<UIToggleSwitch> ToggleUnder(const GO& parent, const char* name)
    {
        return AddScript<UIToggleSwitch>(MakeChild(name, parent));
    }
    rt::Ref<UIPopupList> PopupOn(const GO& go, std::initializer_list<const char*> entries)
    {
        rt::Ref<UIPopupList> list = AddScript<UIPopupList>(go);
        for (const char* e : entries)
            list->AddItem(S(e));
        // The handler is added after the items, and before a test adds a saved setting, so it is
        // already counting when the setting selects a stored text.
        EventDelegate::Add(list->onChange.get(), rt::MakeDelegate<void()>([] { ++s_ListChanges; }));
        return list;
    }
};

TEST_F(SavedSettings, TheKeyIsTheSceneNameOrThePrefixedObjectName)
{
    struct Case
    {
        const char* keyName;
        std::string key;
    };
    // A null and an empty key name both fall back to the prefix plus the object's name. The object
    // is called "Music" in all three cases, so only the key name decides the result.
    const Case cases[] = {
        {nullptr, std::string(UIInteractionTexts::kSavedSettingPrefix) + "Music"},
        {"", std::string(UIInteractionTexts::kSavedSettingPrefix) + "Music"},
        {"volume.music", "volume.music"},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UISavedSetting> setting = AddScript<UISavedSetting>(MakeObject("Music"));
        setting->keyName = c.keyName ? S(c.keyName) : nullptr;
        EXPECT_EQ(U(setting->get_key()), c.key);
    }
}

TEST_F(SavedSettings, AStoredNameSwitchesOnlyThatChildToggleOn)
{
    Prefs()["difficulty"] = "Easy";
    GO holder = MakeObject("holder");
    rt::Ref<UIToggleSwitch> easy = ToggleUnder(holder, "Easy");
    rt::Ref<UIToggleSwitch> normal = ToggleUnder(holder, "Normal");
    rt::Ref<UIToggleSwitch> hard = ToggleUnder(holder, "Hard");
    // Normal would start on by itself, so the test also proves that the stored "Easy" turns the
    // others off, not just that it turns Easy on.
    normal->startsActive = true;
    // The holder is switched off before the setting is added. On an active object the setting
    // would be enabled while its key name is still null, and would look under the prefixed object
    // name instead of "difficulty".
    holder->SetActive(false);
    rt::Ref<UISavedSetting> setting = AddScript<UISavedSetting>(holder);
    setting->keyName = S("difficulty");
    holder->SetActive(true);
    Frame();
    EXPECT_TRUE(easy->get_value());
    EXPECT_FALSE(normal->get_value());
    EXPECT_FALSE(hard->get_value());
    // Disabling stores the name of the first toggle that is on.
    easy->set_value(false);
    // Hard is now the only toggle that is on. If Easy were left on, it would come first among the
    // children and its name would be stored.
    hard->set_value(true);
    setting->set_enabled(false);
    EXPECT_EQ(Prefs()["difficulty"], "Hard");
}

TEST_F(SavedSettings, AToggleStartsFromItsStoredStateAndSavesEveryChange)
{
    struct Case
    {
        const char* stored;
        bool startsActive;
        bool on;
    };
    // With nothing stored the toggle keeps its own starting state, as the first and last cases
    // show. A stored "0" beats a starting state of on, and a stored "1" beats a starting state of
    // off.
    const Case cases[] = {{nullptr, true, true}, {"0", true, false}, {"1", false, true}, {nullptr, false, false}};
    for (const Case& c : cases)
    {
        GO go = InactiveWithStored("sound", c.stored);
        rt::Ref<UIToggleSwitch> toggle = AddScript<UIToggleSwitch>(go);
        toggle->startsActive = c.startsActive;
        rt::Ref<UISavedSetting> setting = AddScript<UISavedSetting>(go);
        setting->keyName = S("sound");
        go->SetActive(true);
        Frame();
        EXPECT_EQ(toggle->get_value(), c.on) << (c.stored ? c.stored : "nothing stored");
        // Writing the opposite state guarantees a real change. A toggle that came up on is
        // switched off here, so "0" must be stored.
        toggle->set_value(!c.on);
        EXPECT_EQ(Prefs()["sound"], c.on ? "0" : "1");
    }
}

// A progress bar or slider starts from its stored value (its own when none is stored) and saves
// every change while the setting is enabled, and none once it is disabled.
TEST_F(SavedSettings, AMeterStartsFromItsStoredValueAndSavesEveryChange)
{
    struct Case
    {
        const char* stored;
        float value;
    };
    // The second case stores nothing and expects 1.0, the value the meter has when nobody sets
    // one.
    const Case cases[] = {{"0.25", 0.25f}, {nullptr, 1.0f}};
    for (const Case& c : cases)
    {
        GO go = InactiveWithStored("volume", c.stored);
        rt::Ref<UIProgressMeter> meter = AddScript<UIProgressMeter>(go);
        rt::Ref<UISavedSetting> setting = AddScript<UISavedSetting>(go);
        setting->keyName = S("volume");
        go->SetActive(true);
        Frame();
        EXPECT_FLOAT_EQ(meter->get_value(), c.value) << (c.stored ? c.stored : "nothing stored");
        meter->set_value(0.5f);
        // The key is checked first because operator[] would insert an empty text for a missing
        // one, and std::stof throws on empty text.
        ASSERT_EQ(Prefs().count("volume"), 1u);
        EXPECT_FLOAT_EQ(std::stof(Prefs()["volume"]), 0.5f);
        setting->set_enabled(false);
        // 0.75 differs from the 0.5 saved before, so a save made after disabling would show in the
        // store.
        meter->set_value(0.75f);
        EXPECT_FLOAT_EQ(std::stof(Prefs()["volume"]), 0.5f) << "a disabled setting saves nothing";
    }
}

TEST_F(SavedSettings, APopupListSelectsTheStoredTextAndWinsOverAToggle)
{
    // The stored text names the second entry on purpose. A list left alone selects its first, so
    // "first" here would not prove that the stored text was read.
    Prefs()["mode"] = "second";
    GO go = MakeObject("mode");
    go->SetActive(false);
    rt::Ref<UIPopupList> list = PopupOn(go, {"first", "second"});
    rt::Ref<UIToggleSwitch> toggle = AddScript<UIToggleSwitch>(go);
    rt::Ref<UISavedSetting> setting = AddScript<UISavedSetting>(go);
    setting->keyName = S("mode");
    go->SetActive(true);
    EXPECT_EQ(U(list->get_value()), "second");
    // Restoring the stored text raises one change notification, and it does so during activation,
    // before any frame has run.
    EXPECT_EQ(s_ListChanges, 1);
    list->set_value(S("first"));
    EXPECT_EQ(Prefs()["mode"], "first");
    // The count is taken while the setting is enabled, so it includes the test's own counter and
    // the setting's saver.
    const int32_t listEntries = list->onChange->count;
    setting->set_enabled(false);
    EXPECT_EQ(list->onChange->count, listEntries) << "disabling removes only the toggle's saver";
    // This differs from the meter, where a disabled setting saves nothing. The saver on a list
    // outlives the disabling, so this change still reaches the store.
    list->set_value(S("second"));
    EXPECT_EQ(Prefs()["mode"], "second") << "the list's saver is still in place";
    (void)toggle;
}

TEST_F(SavedSettings, NothingStoredKeepsTheListsOwnSelection)
{
    GO go = MakeObject("mode");
    go->SetActive(false);
    rt::Ref<UIPopupList> list = PopupOn(go, {"first", "second"});
    // The key name is left null, so the setting looks under the prefix plus "mode", where this
    // test stores nothing.
    AddScript<UISavedSetting>(go);
    go->SetActive(true);
    Frame();
    EXPECT_EQ(U(list->get_value()), "first");
}

class LanguageChoice : public SavedSettings
{
protected:
    void SetUp() override
    {
        SavedSettings::SetUp();
        // The first row names the languages after the key column, and each later row gives a key
        // and its text per language. The table therefore knows A and B, with "Hello" reading
        // "Hello A" or "Hello B".
        ASSERT_TRUE(Localization::LoadTable(Bytes("key,A,B\nHello,Hello A,Hello B\n"), false));
        // B is the second language, so finding it selected cannot be confused with a list that
        // merely picks its first item.
        Localization::set_CurrentLanguage(S("B"));
        // Whatever the set-up itself broadcast is dropped, so the tests count only the messages
        // they cause.
        s_Broadcasts.clear();
    }
    rt::Ref<UIPopupList> Dropdown()
    {
        GO go = MakeObject("languages");
        go->SetActive(false);
        // The "stale" entry shows what the dropdown did with the items: it is gone once languages
        // are known, and still there when none are.
        rt::Ref<UIPopupList> list = PopupOn(go, {"stale"});
        AddScript<UILanguageDropdown>(go);
        go->SetActive(true);
        Frame();
        return list;
    }
};

TEST_F(LanguageChoice, TheListShowsTheKnownLanguagesWithTheCurrentOneSelected)
{
    rt::Ref<UIPopupList> list = Dropdown();
    ASSERT_EQ(list->items->count, 2);
    EXPECT_EQ(U(list->items->GetAt(0)), "A");
    EXPECT_EQ(U(list->items->GetAt(1)), "B");
    EXPECT_EQ(U(list->get_value()), "B");
    EXPECT_TRUE(s_Broadcasts.empty()) << "opening the screen switches nothing";
}

TEST_F(LanguageChoice, PickingALanguageSwitchesTheServiceAndTellsTheRoots)
{
    rt::Ref<UIPopupList> list = Dropdown();
    list->set_value(S("A"));
    EXPECT_EQ(U(Localization::get_CurrentLanguage()), "A");
    EXPECT_EQ(U(Localization::Get(S("Hello"))), "Hello A");
    // The pick travels from the list to the service and from there to the broadcast. The size is
    // asserted before the first element is read.
    ASSERT_EQ(s_Broadcasts.size(), 1u);
    EXPECT_EQ(s_Broadcasts[0], "OnLanguageChanged");
    list->set_value(S("A"));
    EXPECT_EQ(s_Broadcasts.size(), 1u) << "the current language again changes nothing";
}

TEST_F(LanguageChoice, WithoutKnownLanguagesTheListKeepsItsItems)
{
    // The table from SetUp has to go before the dropdown is built, because the dropdown fills the
    // list as it starts. The loader returns no bytes, so no table can come back through it.
    Localization::Unload();
    rt::Ref<UIPopupList> list = Dropdown();
    ASSERT_EQ(list->items->count, 1);
    EXPECT_EQ(U(list->items->GetAt(0)), "stale");
}
} // namespace
} // namespace toolkit_test
