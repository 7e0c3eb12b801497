// The text table: loading, fallbacks, language switches, merging and the change hook.
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/TextAssetReader.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Box.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

namespace toolkit_test
{
namespace
{
namespace T = UIToolkitTexts;

// The resources the loader hook serves, by name.
std::map<std::string, std::string>& Resources()
{
    // Kept as a function's static so that the loader lambda, which captures nothing, can reach it.
    // It outlives each test, so SetUp has to clear it.
    static std::map<std::string, std::string> resources;
    return resources;
}
int& ChangeCount()
{
    static int count = 0;
    return count;
}

// Start has a variant row whose French slot is empty.
const std::string kTable = std::string("key,English,French\n"
                                       "Hello,Hello,Bonjour\n"
                                       "Bye,Goodbye,\n"
                                       "Start,Start,Commencer\n"
                                       "Start") +
                           T::kVariantSuffix + ",Tap,\n";

// Localization keeps its table, hooks and loader in static members, so whatever one test loads
// would be visible to the next. The fixture unloads and resets them on both sides of each test.
// Tests supply data through Resources() and choose the language through Prefs() before the first
// lookup, because that lookup triggers the load.
class Texts : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        Resources().clear();
        ChangeCount() = 0;
        // Drops any loaded table, so the first Get of a test loads again through the loader set
        // below.
        Localization::Unload();
        Localization::changed = nullptr;
        Localization::loader = rt::MakeDelegate<rt::Ref<Localization::Bytes>(rt::Ref<rt::String>)>(
            [](rt::Ref<rt::String> name) -> rt::Ref<Localization::Bytes> {
                // A name that is not in the map gives null, which is how a test expresses that a
                // resource does not exist.
                auto found = Resources().find(U(name));
                return found == Resources().end() ? nullptr : Bytes(found->second);
            });
    }
    // The static delegates are cleared before the base class tears down its world, so neither hook
    // carries over from this fixture.
    void TearDown() override
    {
        Localization::Unload();
        Localization::loader = nullptr;
        Localization::changed = nullptr;
        ToolkitWorld::TearDown();
    }
    static std::string Get(const char* key) { return U(Localization::Get(S(key))); }
    // Replaces whatever hook is set with one that counts. SetUp leaves the hook empty, so a test
    // that checks ChangeCount() has to install this or its own listener first.
    static void CountChanges()
    {
        Localization::changed = rt::MakeDelegate<void()>([] { ++ChangeCount(); });
    }
};

TEST_F(Texts, TheCurrentColumnAnswersAndEmptyCellsFallBackToTheFirstLanguage)
{
    Resources()[T::kTableResource] = kTable;
    Prefs()[T::kLanguagePreference] = "French";
    EntryLog log;
    struct Case
    {
        const char* key;
        const char* french;
        const char* english;
    };
    // Bye and Start both have an empty French cell but differ: Bye falls back to Goodbye, while
    // the variant row of Start answers with its empty text and hides both Commencer and Tap.
    const Case cases[] = {
        {"Hello", "Bonjour", "Hello"},
        {"Bye", "Goodbye", "Goodbye"},  // an empty French cell gives the English text
        {"Start", "", "Tap"},           // a variant key wins, even with an empty slot
        {"Missing", "Missing", "Missing"}, // no table has it: the key itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.key), c.french) << c.key;
    // The table is already loaded in French here, so this tests a switch in place and not a fresh
    // load.
    Localization::set_CurrentLanguage(S("English"));
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.key), c.english) << c.key;
    EXPECT_EQ(Prefs()[T::kLanguagePreference], "English") << "the choice is remembered";
    // The streamed message is evaluated only if the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(log.entries.empty()) << log.entries.front().message;
    EXPECT_TRUE(Localization::Contains(S("Start")));
    EXPECT_FALSE(Localization::Contains(S("Missing")));
}

TEST_F(Texts, APreferredLanguageTheTableLacksServesTheFirstWithOneWarning)
{
    Resources()[T::kTableResource] = kTable;
    Prefs()[T::kLanguagePreference] = "German";
    EntryLog log;
    EXPECT_EQ(Get("Hello"), "Hello");
    // The second lookup is there for the count below: the warning belongs to the load and must not
    // be repeated for each Get.
    EXPECT_EQ(Get("Hello"), "Hello");
    EXPECT_EQ(log.Count(std::string(T::kLanguageNotFound) + "German"), 1);
    EXPECT_EQ(log.entries.size(), 1u);
    // The preference said German, yet the reported language is the first column, the one actually
    // being served.
    EXPECT_EQ(U(Localization::get_CurrentLanguage()), "English");
}

TEST_F(Texts, SwitchingToAnUnknownLanguageKeepsTheLoadedTexts)
{
    Resources()[T::kTableResource] = kTable;
    Prefs()[T::kLanguagePreference] = "French";
    // This first Get loads the table in French. The log is opened afterwards, so it holds just
    // what the switch reports.
    ASSERT_EQ(Get("Hello"), "Bonjour");
    EntryLog log;
    Localization::set_CurrentLanguage(S("German"));
    EXPECT_EQ(Get("Hello"), "Hello") << "the English text, not the bare key";
    EXPECT_EQ(Get("Bye"), "Goodbye");
    // The four entries are Hello, Bye, Start and the variant of Start, which counts as a key of
    // its own.
    EXPECT_EQ(Localization::get_Table()->get_Count(), 4);
    EXPECT_EQ(log.Count(std::string(T::kLanguageNotFound) + "German"), 1);
}

TEST_F(Texts, WithoutAnyDataLookupsFailWithAnError)
{
    EntryLog log;
    // With nothing loaded the result is a null reference. That differs from a key missing in a
    // loaded table, which returns the key itself.
    EXPECT_TRUE(Localization::Get(S("Hello")).is_null_ref());
    EXPECT_EQ(log.Count(T::kNoLocalizationData), 1);
}

TEST_F(Texts, APairsFileServesItsOneLanguage)
{
    Resources()[T::kTableResource] = "only a title\n"; // fewer than two header cells: no table
    // With no usable table, the resource named after the preferred language is read as key=value
    // lines. Spaces around the equals sign are trimmed: "greet = Hola" gives the text "Hola".
    Resources()["Spanish"] = "greet = Hola\nbye=Adios\n";
    Prefs()[T::kLanguagePreference] = "Spanish";
    // The hook has to be in place before the first Get, because the load that Get triggers is the
    // one change counted below.
    CountChanges();
    EXPECT_EQ(Get("greet"), "Hola");
    EXPECT_EQ(Get("other"), "other");
    rt::Ref<Localization::Names> names = Localization::get_LanguageNames();
    ASSERT_EQ(names->Length(), 1);
    EXPECT_EQ(U((*names)[0]), "Spanish");
    EXPECT_EQ(ChangeCount(), 1);
    // Put overwrites an existing key here and adds a new one, score, two lines further down.
    Localization::Put(S("greet"), S("Buenas"));
    EXPECT_EQ(Get("greet"), "Buenas");
    Localization::Put(S("score"), S("{0} points for {1}"));
    // The arguments are objects, so the number is boxed and the string is passed as an object
    // reference. {0} takes the 5 and {1} takes Ana.
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> values = rt::NewArray<rt::Ref<rt::Object>>(2);
    (*values)[0] = rt::BoxValue(int32_t(5));
    (*values)[1] = rt::Ref<rt::Object>(S("Ana").get());
    EXPECT_EQ(U(Localization::GetFormatted(S("score"), values)), "5 points for Ana");
}

TEST_F(Texts, TextAssetsServeAsPairsFilesAndTables)
{
    RegisterWebRequestInternalCalls();
    // A text asset of the engine, named like the language it holds.
    auto asset = [this](const char* name, const std::string& text) {
        ::TextAsset* native = NewEngineObject<::TextAsset>(0, kMemBaseObject);
        native->SetScriptTextDefault(text);
        // The name matters for a pairs file: LoadAsset takes it as the language, which is why
        // Dutch is expected below as both the current language and the stored preference.
        native->SetObjectName(name);
        m_Objects.push_back(native->GetInstanceID());
        return rt::Ref<OlvexEngine::TextAsset>(rt::Cast<OlvexEngine::TextAsset>(ManagedWrapperOf(native)));
    };
    Localization::LoadAsset(asset("Dutch", "greet = Hallo\n"));
    EXPECT_EQ(Get("greet"), "Hallo");
    EXPECT_EQ(U(Localization::get_CurrentLanguage()), "Dutch");
    EXPECT_EQ(Prefs()[T::kLanguagePreference], "Dutch");

    rt::Ref<OlvexEngine::TextAsset> table = asset("table", kTable);
    rt::Ref<TextAssetReader> reader = rt::New<TextAssetReader>(table);
    // The reader is fed the same asset directly. Its first row is the header with the cells key,
    // English and French.
    EXPECT_EQ(reader->ReadRow()->Count(), 3);
    // Removes the Dutch texts, and the preference is set before LoadTable because the load picks
    // its column from it. Without that line the stored Dutch would match no column of this table.
    Localization::Unload();
    Prefs()[T::kLanguagePreference] = "French";
    ASSERT_TRUE(Localization::LoadTable(table, false));
    EXPECT_EQ(Get("Hello"), "Bonjour");
}

TEST_F(Texts, MergingAddsNewLanguagesAndReplacesOnlyTheFilesColumns)
{
    Resources()[T::kTableResource] = kTable;
    Prefs()[T::kLanguagePreference] = "English";
    // Loads the base table first, so the merge below has existing rows and columns to work on.
    ASSERT_EQ(Get("Hello"), "Hello");
    // The true asks for a merge. German becomes a third column, Hello gets Hallo in it, and New is
    // a key that the base table did not have.
    ASSERT_TRUE(Localization::LoadTable(Bytes("key,German\nHello,Hallo\nNew,Neu\n"), true));
    rt::Ref<Localization::Names> names = Localization::get_LanguageNames();
    ASSERT_EQ(names->Length(), 3);
    EXPECT_EQ(U((*names)[2]), "German");
    Localization::set_CurrentLanguage(S("German"));
    EXPECT_EQ(Get("Hello"), "Hallo");
    EXPECT_EQ(Get("Bye"), "Goodbye") << "existing keys get the first language's text";
    EXPECT_EQ(Get("New"), "Neu");
    Localization::set_CurrentLanguage(S("French"));
    EXPECT_EQ(Get("Hello"), "Bonjour") << "a column the file lacks keeps its text";

    // French is both the current language and the only column in this file, so Hello changes to
    // Salut at once, without another switch. German must still say Hallo afterwards.
    ASSERT_TRUE(Localization::LoadTable(Bytes("key,French\nHello,Salut\n"), true));
    EXPECT_EQ(Get("Hello"), "Salut");
    Localization::set_CurrentLanguage(S("German"));
    EXPECT_EQ(Get("Hello"), "Hallo");
}

TEST_F(Texts, AFullLoadWarnsOfDuplicatesAndIgnoresKeylessRows)
{
    Prefs()[T::kLanguagePreference] = "English";
    EntryLog log;
    // Of the four data rows one entry survives: the second A replaces the first with a warning,
    // the third row has an empty key and Lonely has no value cells.
    ASSERT_TRUE(Localization::LoadTable(Bytes("key,English\nA,first\nA,second\n,nokey\nLonely\n"), false));
    EXPECT_EQ(Get("A"), "second");
    EXPECT_EQ(log.Count(std::string(T::kDuplicateKeyLead) + "A"), 1);
    EXPECT_EQ(Localization::get_Table()->get_Count(), 1) << "rows without a key or values are dropped";
    EXPECT_FALSE(Localization::LoadTable(Bytes("key\nA,x\n"), false)) << "a header needs a language";
    // Null bytes are refused with false, like the header without a language above, and the loaded
    // table stays as it was.
    EXPECT_FALSE(Localization::LoadTable(rt::Ref<Localization::Bytes>(), false));
    EXPECT_EQ(Get("A"), "second") << "a failed load changes nothing";
}

TEST_F(Texts, TheChangeHookRunsOnceAndTablesItLoadsAreMerged)
{
    Prefs()[T::kLanguagePreference] = "English";
    // The listener asks for a full load with false, yet it runs inside the hook, where the load is
    // treated as a merge. If the nested load called the hook again, this listener would recurse
    // without end.
    Localization::changed = rt::MakeDelegate<void()>([] {
        ++ChangeCount();
        // A listener that brings its own texts: merged, and the hook is not called again.
        Localization::LoadTable(Bytes("key,English\nExtra,More\n"), false);
    });
    ASSERT_TRUE(Localization::LoadTable(Bytes(kTable), false));
    EXPECT_EQ(ChangeCount(), 1);
    EXPECT_EQ(Get("Extra"), "More");
    EXPECT_EQ(Get("Hello"), "Hello") << "the first table was merged into, not replaced";
    ASSERT_TRUE(Localization::changed) << "the hook is put back";

    // Swaps the loading listener for a plain counter, so the numbers below reflect the language
    // switches alone.
    CountChanges();
    ChangeCount() = 0;
    Localization::set_CurrentLanguage(S("French"));
    EXPECT_EQ(ChangeCount(), 1);
    Localization::set_CurrentLanguage(S("French"));
    EXPECT_EQ(ChangeCount(), 1) << "the same language again does nothing";
}
} // namespace
} // namespace toolkit_test
