// The managed text generator over the engine's layout: results remembered for an unchanged call,
// static-font settings corrected with a warning, the output lists and arrays, disposal.

#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Runtime/Text/Managed/ManagedTextTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// The reference reaches the engine's own generator behind the managed object, so a test can
// overwrite its fields as well as read them. Nothing is checked here: nativePtr must still point
// at a live generator.
NativeTextGenerator& Native(OlvexEngine::TextGenerator* generator)
{
    return *static_cast<NativeTextGenerator*>(generator->nativePtr);
}

// fontSize is left out on purpose of the shared values, and each test that lays text out
// successfully sets its own before Populate.
OlvexEngine::TextGenerationSettings Settings(rt::Ref<OlvexEngine::Font> font)
{
    OlvexEngine::TextGenerationSettings settings{};
    settings.font = font;
    settings.color = OlvexEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    settings.lineSpacing = 1.0f;
    settings.scaleFactor = 1.0f;
    settings.generationExtents = OlvexEngine::Vector2(300.0f, 100.0f);
    return settings;
}

class ManagedTextGenerator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the two objects below, which need the started engine; from the second
        // test on it returns at once.
        EnsureTextEngine();
        font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(Text("DejaVu Sans"), 16);
        generator = rt::New<OlvexEngine::TextGenerator>();
    }
    void TearDown() override
    {
        // The generator goes before the font it laid text out with. A test that makes a further
        // font has to destroy that one itself.
        generator->Dispose();
        DestroyObjectNow(static_cast<Object*>(ScriptApi::GetCachedPtr(font.get())));
    }
    rt::Ref<OlvexEngine::Font> font;
    rt::Ref<OlvexEngine::TextGenerator> generator;
};
} // namespace

TEST_F(ManagedTextGenerator, AnUnchangedCallIsAnsweredWithoutLayingOutAgain)
{
    OlvexEngine::TextGenerationSettings settings = Settings(font);
    settings.fontSize = 16;
    ASSERT_TRUE(generator->Populate(Text("abc"), settings));
    // Four vertices for each of the three letters and four for the end of the text: 4 * (3 + 1) =
    // 16.
    EXPECT_EQ(generator->get_vertexCount(), 16);
    EXPECT_EQ(generator->get_characterCountVisible(), 3);
    Native(generator.get()).vertexCount = 999; // would be replaced by another layout
    EXPECT_TRUE(generator->Populate(Text("abc"), settings));
    // The planted 999 is still there, so the second call returned the remembered result.
    EXPECT_EQ(generator->get_vertexCount(), 999);
    struct Change
    {
        const char* what;
        void (*apply)(OlvexEngine::TextGenerationSettings&);
    } changes[] = {
        {"font size", [](OlvexEngine::TextGenerationSettings& s) { s.fontSize = 17; }},
        {"colour", [](OlvexEngine::TextGenerationSettings& s) { s.color.g = 0.5f; }},
        {"pivot", [](OlvexEngine::TextGenerationSettings& s) { s.pivot.y = 0.5f; }},
    };
    for (const Change& change : changes)
    {
        // Each case starts from a copy of the unchanged settings, so the changes do not pile up.
        OlvexEngine::TextGenerationSettings changed = settings;
        change.apply(changed);
        // The layout of the previous case has overwritten the marker, so it is planted again.
        Native(generator.get()).vertexCount = 999;
        EXPECT_TRUE(generator->Populate(Text("abc"), changed));
        EXPECT_EQ(generator->get_vertexCount(), 16) << change.what;
    }
    Native(generator.get()).vertexCount = 999;
    generator->Populate(Text("abd"), settings);
    // "abd" is as long as "abc", so a new layout brings the count back to 16.
    EXPECT_EQ(generator->get_vertexCount(), 16);
}

TEST_F(ManagedTextGenerator, StaticFontsGetTheirOverridesRemovedWithAWarning)
{
    rt::Ref<OlvexEngine::Font> fixed = rt::New<OlvexEngine::Font>(Text("Fixed"));
    rt::Ref<rt::Array<OlvexEngine::CharacterInfo>> records = rt::NewArray<OlvexEngine::CharacterInfo>(1);
    (*records)[0].index = 'a';
    (*records)[0].width = 10.0f;
    fixed->set_characterInfo(records);
    OlvexEngine::TextGenerationSettings settings = Settings(fixed);
    settings.fontSize = 14;
    // Captures from here on, so the text searched below comes from this Populate.
    LogCapture log;
    EXPECT_TRUE(generator->Populate(Text("aa"), settings));
    // One warning from the settings check; the layout itself then asks for size 0 only (without
    // the check every glyph lookup would complain).
    const std::string all = log.All();
    const std::string message = "Font size and style overrides are only supported for dynamic fonts.";
    const size_t first = all.find(message);
    ASSERT_NE(first, std::string::npos) << all;
    // Searching on from first + 1 would find a second copy of the message; npos means it was
    // logged exactly once.
    EXPECT_EQ(all.find(message, first + 1), std::string::npos) << all;
    EXPECT_EQ(Native(generator.get()).fontSizeUsedForBestFit, 0);
    // TearDown knows the fixture's font and not this one.
    DestroyObjectNow(static_cast<Object*>(ScriptApi::GetCachedPtr(fixed.get())));
}

TEST_F(ManagedTextGenerator, OutputListsAndArraysHoldTheLayout)
{
    OlvexEngine::TextGenerationSettings settings = Settings(font);
    settings.fontSize = 16;
    ASSERT_TRUE(generator->Populate(Text("ab\ncd"), settings));
    EXPECT_EQ(generator->get_lineCount(), 2);
    // Five characters, the line feed included, and one for the end of the text.
    EXPECT_EQ(generator->get_characterCount(), 6);
    rt::Ref<sys::List<OlvexEngine::UILineInfo>> lines = generator->get_lines();
    ASSERT_EQ(lines->get_Count(), 2);
    // a, b and the line feed take indices 0 to 2, so the second line starts at 3.
    EXPECT_EQ(lines->get_Item(1).startCharIdx, 3);
    rt::Ref<rt::Array<OlvexEngine::UIVertex>> vertices = generator->GetVerticesArray();
    // Character i owns the vertices from 4 * i on: 6 characters give 24, and 'c', character 3,
    // starts at vertex 12.
    ASSERT_EQ(vertices->Length(), generator->get_vertexCount());
    // Vertex 8 starts the line feed's degenerate quad; 'c' on the second line sits lower (y up).
    EXPECT_LT((*vertices)[12].position.y, (*vertices)[0].position.y);
    EXPECT_GT(generator->get_rectExtents().width, 0.0f);
    // A caller's list with room keeps its array.
    rt::Ref<sys::List<OlvexEngine::UICharInfo>> characters = rt::New<sys::List<OlvexEngine::UICharInfo>>();
    // Room for 32 is more than the six characters need, so filling the list has no reason to
    // replace its array.
    characters->ctor(32);
    const auto* before = characters->_items.get();
    generator->GetCharacters(characters);
    EXPECT_EQ(characters->_items.get(), before);
    EXPECT_EQ(characters->get_Count(), 6);
    bool argument = false;
    try
    {
        generator->GetLines(nullptr);
    }
    catch (const rt::ManagedThrow& thrown)
    {
        // The flag stays false when nothing is thrown, and also when the managed exception is of
        // another type.
        argument = thrown.as<sys::ArgumentException>() != nullptr;
    }
    EXPECT_TRUE(argument);
}

TEST_F(ManagedTextGenerator, ADisposedGeneratorRaisesGetRef)
{
    // A generator of its own, so the fixture's stays usable until TearDown.
    rt::Ref<OlvexEngine::TextGenerator> disposed = rt::New<OlvexEngine::TextGenerator>(4);
    disposed->Dispose();
    // Reading a result and laying out anew both need the native generator, so both must raise once
    // it is gone.
    EXPECT_TRUE(RaisesNullReference([&] { disposed->get_vertexCount(); }));
    EXPECT_TRUE(RaisesNullReference([&] { disposed->PopulateAlways(Text("x"), Settings(font)); }));
    disposed->Dispose(); // a second disposal frees nothing
}
