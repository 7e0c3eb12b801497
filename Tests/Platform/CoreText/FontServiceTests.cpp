// The font service over the installed Debian fonts: styles by the face's own flags, the regular
// face when a style is missing, platform family names resolved to installed families, and an
// honest "not found".

#include "Platform/CoreText/FontService.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(FontService, FamiliesAndStylesResolveToInstalledFaces)
{
    // The folder list belongs to the service and not to a test, so each test sets the folders it
    // needs before its first lookup.
    CoreText::SetFontFolders({"/usr/share/fonts"});
    struct Case
    {
        const char* family;
        bool bold, italic;
        const char* resolvedFamily; // "" for not found
        const char* fileEnd;
        // Kept apart from the requested style, because a family without a bold face answers with
        // its regular one and must report that it is not bold.
        bool resolvedBold;
    } cases[] = {
        {"DejaVu Sans", false, false, "DejaVu Sans", "/DejaVuSans.ttf", false},
        {"DejaVu Sans", true, false, "DejaVu Sans", "/DejaVuSans-Bold.ttf", true},
        {"DejaVu Sans", true, true, "DejaVu Sans", "/DejaVuSans-BoldOblique.ttf", true},
        {"Droid Sans Fallback", true, false, "Droid Sans Fallback", "/DroidSansFallbackFull.ttf", false},
        {"Arial", true, false, "DejaVu Sans", "/DejaVuSans-Bold.ttf", true},
        {"Heiti SC", false, false, "WenQuanYi Micro Hei", "/wqy-microhei.ttc", false},
        {"Hiragino Kaku Gothic ProN", false, false, "Droid Sans Fallback", "/DroidSansFallbackFull.ttf", false},
        {"Noto Sans Yi", false, false, "", "", false},
        {"", false, false, "", "", false},
    };
    for (const Case& c : cases)
    {
        const CoreText::OSFontDescription d = CoreText::FindOSFont(c.family, c.bold, c.italic);
        SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        EXPECT_EQ(d.familyName, c.resolvedFamily);
        // The length is compared first, since subtracting a longer ending from a shorter path
        // would wrap around and make compare throw. Matching just the end leaves the folder layout
        // open.
        EXPECT_TRUE(d.filePath.size() >= std::string(c.fileEnd).size() &&
                    d.filePath.compare(d.filePath.size() - std::string(c.fileEnd).size(), std::string::npos, c.fileEnd) == 0)
            << d.filePath;
        EXPECT_EQ(d.bold, c.resolvedBold);
    }
}

TEST(FontService, EnumerationListsEveryScalableFaceAndFoldersCanBeChosen)
{
    CoreText::SetFontFolders({"/usr/share/fonts/truetype/wqy"});
    const std::vector<CoreText::OSFontDescription> wqy = CoreText::EnumerateOSFonts();
    // A collection file packs several faces, so one path may appear more than once in the list.
    ASSERT_GE(wqy.size(), 2u); // the collection holds more than one face
    for (const CoreText::OSFontDescription& face : wqy)
        EXPECT_NE(face.filePath.find("wqy-microhei.ttc"), std::string::npos);
    // Lookup obeys the chosen folders too: a family found in the test above is gone once its
    // folder is left out.
    EXPECT_TRUE(CoreText::FindOSFont("DejaVu Sans", false, false).filePath.empty());
    // A folder that does not exist yields an empty list and no error.
    CoreText::SetFontFolders({"/nonexistent"});
    EXPECT_TRUE(CoreText::EnumerateOSFonts().empty());
    // Brings the full folders back, so the first lookup below can succeed and the second fail. The
    // expected count of 2 shows that failed lookups are counted as well.
    CoreText::SetFontFolders({"/usr/share/fonts"});
    CoreText::ResetFindOSFontCallCount();
    CoreText::FindOSFont("DejaVu Sans", false, false);
    CoreText::FindOSFont("Nothing", false, false);
    EXPECT_EQ(CoreText::FindOSFontCallCount(), 2);
}
