// Faces by family and style: the installed fonts through the font service, aliases, style words
// stripped from names, the fallback families for characters a font lacks, answers remembered.

#include "Platform/CoreText/FontService.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/FontFaces.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A null face or a face without a family name becomes an empty string, so a failed lookup shows as
// a mismatch in the comparison; building a std::string from a null pointer would be undefined.
std::string Family(FT_Face face) { return face != nullptr && face->family_name != nullptr ? face->family_name : ""; }
} // namespace

TEST(FontFaces, AStyleWordInTheNameIsTriedAsTheStyle)
{
    FontTablesScope tables(kAllFolders);
    TextTestScope scope;
    FontFaceCache cache;
    FT_Face face = GetFaceForCharacter(cache, {"Helvetica Bold"}, {}, kStyleNormal, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(Family(face), "DejaVu Sans");
    EXPECT_EQ(FaceStyleBits(face), kStyleBold);
    // First ("Helvetica Bold", 0), unknown and remembered so; then ("Helvetica", 1), an alias.
    const FontFileRef* asked = FindOSFontMapEntry(FontKey{"Helvetica Bold", 0});
    // A remembered miss is an entry with an empty path, while null means the key was never looked
    // up; the two checks tell these cases apart.
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->path.empty());
    const FontFileRef* stripped = FindOSFontMapEntry(FontKey{"Helvetica", 1});
    ASSERT_NE(stripped, nullptr);
    EXPECT_NE(stripped->path.find("DejaVuSans-Bold.ttf"), std::string::npos);
    // The face is cached under the name and style that were asked for, not under its own family:
    // the key says "Helvetica" although the face is DejaVu Sans.
    EXPECT_EQ(cache.count(FontKey{"Helvetica", 1}), 1u);
    // No Font owns this local cache, so the test closes the faces itself. It closes once per
    // entry, which relies on no face standing under two keys without a reference for each.
    for (auto& entry : cache)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
}

TEST(FontFaces, CJKCharactersComeFromTheFirstFallbackFamilyThatHasThem)
{
    struct Case
    {
        std::vector<std::string> folders;
        const char* family;
    } cases[] = {
        // Hiragino Kaku Gothic ProN stands before Heiti TC in the fallback list.
        {{"/usr/share/fonts"}, "Droid Sans Fallback"},
        {{"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/wqy"}, "WenQuanYi Micro Hei"},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so that the folders and the cached faces of one case do not
        // answer for the next.
        FontTablesScope tables(c.folders);
        TextTestScope scope;
        FontFaceCache cache;
        FT_Face latin = GetFaceForCharacter(cache, {"Arial"}, {}, kStyleNormal, 'A');
        EXPECT_EQ(Family(latin), "DejaVu Sans");
        // U+4E2D is a Han character. The names and style are those of the lookup before it, so the
        // face already found for "Arial" must be passed over when it lacks the character.
        FT_Face han = GetFaceForCharacter(cache, {"Arial"}, {}, kStyleNormal, 0x4E2D);
        EXPECT_EQ(Family(han), c.family);
        for (auto& entry : cache)
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
    }
}

TEST(FontFaces, AMissingFamilyIsAskedForOnce)
{
    FontTablesScope tables(kAllFolders);
    TextTestScope scope;
    // Two caches stand for two fonts: the second starts empty, so whatever it gets without a new
    // service call comes from the shared map.
    FontFaceCache first, second;
    CoreText::ResetFindOSFontCallCount();
    EXPECT_NE(GetFaceForCharacter(first, {"No Such Family"}, {}, kStyleNormal, 'A'), nullptr);
    // The number of calls is not pinned, since fallback families may be asked for as well; what
    // matters is that it stays the same after the second lookup.
    const int asked = CoreText::FindOSFontCallCount();
    EXPECT_GE(asked, 1);
    const FontFileRef* missing = FindOSFontMapEntry(FontKey{"No Such Family", 0});
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->path.empty());
    // Another font's lookup finds every answer in the map.
    EXPECT_NE(GetFaceForCharacter(second, {"No Such Family"}, {}, kStyleNormal, 'A'), nullptr);
    EXPECT_EQ(CoreText::FindOSFontCallCount(), asked);
    for (FontFaceCache* cache : {&first, &second})
        for (auto& entry : *cache)
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
}

TEST(FontFaces, FileBytesPutTheirFamilyFirstUnderTheirStyleAndNormal)
{
    TextTestScope scope;
    const std::vector<char> bold = ReadFontFile(kDejaVuSansBold);
    ASSERT_FALSE(bold.empty());
    Font* font = scope.Track(NewEngineObject<Font>(0, kMemFont));
    font->m_ConvertCase = kDynamicFont;
    font->m_FontSize = 16;
    // A name set beforehand shows that the file's family is put in front of the list and does not
    // replace it.
    font->m_FontNames = {"Other"};
    font->m_FontData.assign(bold.data(), bold.data() + bold.size());
    font->LoadFaces();
    EXPECT_EQ(font->m_FontNames, (std::vector<std::string>{"DejaVu Sans", "Other"}));
    EXPECT_EQ(font->m_FaceCache.count(FontKey{"DejaVu Sans", kStyleBold}), 1u);
    // The file is bold, yet it also answers for the normal style, so text without a style uses the
    // font's own bytes.
    EXPECT_EQ(font->m_FaceCache.count(FontKey{"DejaVu Sans", kStyleNormal}), 1u);
    // Ascent from the face's own metrics at 16 px: ascender x ppem / units per em.
    FT_Face face = font->m_FaceCache[FontKey{"DejaVu Sans", kStyleNormal}];
    // The value is not rounded to whole pixels: an ascender of 1901 in an em of 2048 units would
    // give about 14.85 at 16 px.
    EXPECT_FLOAT_EQ(font->m_Ascent, static_cast<float>(face->ascender) * 16.0f / face->units_per_EM);
    EXPECT_GT(font->m_LineSpacing, 16.0f);
}

TEST(FontFaces, BytesThatAreNoFontAreReported)
{
    TextTestScope scope;
    Font* font = scope.Track(NewEngineObject<Font>(0, kMemFont));
    font->m_ConvertCase = kDynamicFont;
    font->m_FontSize = 16;
    font->m_FontNames = {"DejaVu Sans"};
    const char junk[] = "not a font file at all";
    // sizeof counts the terminating zero too, so 23 bytes are stored.
    font->m_FontData.assign(junk, junk + sizeof(junk));
    LogCapture log;
    font->LoadFaces();
    EXPECT_NE(log.All().find("Failed to load font from memory"), std::string::npos);
    // The names still find the installed family.
    EXPECT_GT(font->m_Ascent, 0.0f);
}

TEST(FontFaces, InstalledNamesListFamiliesWithTheirStyles)
{
    FontTablesScope tables(kAllFolders);
    const std::vector<std::string> names = GetOSInstalledFontNames();
    for (const char* expected : {"DejaVu Sans", "DejaVu Sans Bold", "DejaVu Sans Bold Italic", "WenQuanYi Micro Hei",
                                 "Droid Sans Fallback"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    // Key order: by family, then by style bits (so Italic before Bold Italic).
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // A name that is absent gets the index names.size(), which could satisfy a comparison from the
    // right-hand side; the presence checks above rule that out. With bold as 1 and italic as 2,
    // bold italic is 3 and comes last, where alphabetical order would put it before italic.
    EXPECT_LT(at("DejaVu Sans"), at("DejaVu Sans Bold"));
    EXPECT_LT(at("DejaVu Sans Bold"), at("DejaVu Sans Italic"));
    EXPECT_LT(at("DejaVu Sans Italic"), at("DejaVu Sans Bold Italic"));
}

TEST(FontFaces, TheFallbackListEndsWithThePlatformNamesThenLastResort)
{
    const std::vector<std::string>& list = GetOSFontFallbackList();
    // Six fixed names, the platform's names, then one last resort: four platform names would make
    // 11. The assertion stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(list.size(), 6u + CoreText::PlatformFallbackFontNames().size() + 1u);
    EXPECT_EQ(list.front(), "Arial");
    EXPECT_EQ(list[5], "MS Gothic");
    // Index 5 is the last fixed name, so index 6 is the first of the platform's.
    EXPECT_EQ(list[6], "Hiragino Kaku Gothic ProN");
    EXPECT_EQ(list.back(), "LastResort");
}
