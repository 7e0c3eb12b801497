// The FreeType library under the engine allocator: every block under the "Font" label and all of
// them freed at clean-up; a failed set-up reported and still marked initialised.

#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Text/FontEngine.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace
{
void* FailingRecordAllocator(size_t) { return nullptr; }
} // namespace

TEST(FontEngine, EveryFreeTypeBlockIsAFontBlockAndCleanUpFreesThemAll)
{
    MemoryRouter* router = GetMemoryRouter();
    if (router->Mode() != MemoryRouterMode::Direct)
        GTEST_SKIP() << "label accounting per block is kept by the direct (sanitizer) router";
    CleanupFontEngine();
    const int before = router->LabelAllocationCount(kMemFont);
    const size_t bytesBefore = router->LabelUsedBytes(kMemFont);

    InitializeFontEngine();
    ASSERT_NE(GetFreeTypeLibrary(), nullptr);
    const int withLibrary = router->LabelAllocationCount(kMemFont);
    EXPECT_GT(withLibrary, before + 2); // the record, the two lists and the library's own blocks

    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(GetFreeTypeLibrary(), kDejaVuSans, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 24);
    ASSERT_EQ(FT_Load_Char(face, 'g', FT_LOAD_RENDER), 0);
    EXPECT_GT(router->LabelAllocationCount(kMemFont), withLibrary);
    FT_Done_Face(face);

    CleanupFontEngine();
    EXPECT_EQ(router->LabelAllocationCount(kMemFont), before);
    EXPECT_EQ(router->LabelUsedBytes(kMemFont), bytesBefore);
    InitializeFontEngine();
}

TEST(FontEngine, AFailedMemoryRecordIsReportedAndStillMarkedInitialised)
{
    CleanupFontEngine();
    ASSERT_FALSE(IsFontEngineInitialized());
    SetFreeTypeRecordAllocator(&FailingRecordAllocator);
    {
        LogCapture log;
        InitializeFontEngine();
        const std::string all = log.All();
        const size_t first = all.find("FT_Init_FreeType: cannot allocate memory manager");
        const size_t second = all.find("Could not initialize FreeType");
        ASSERT_NE(first, std::string::npos) << all;
        ASSERT_NE(second, std::string::npos) << all;
        EXPECT_LT(first, second);
    }
    EXPECT_TRUE(IsFontEngineInitialized());
    EXPECT_EQ(GetFreeTypeLibrary(), nullptr);
    // Clean-up of the failed set-up destroys a null library and clears the flag.
    CleanupFontEngine();
    EXPECT_FALSE(IsFontEngineInitialized());
    SetFreeTypeRecordAllocator(nullptr);
    InitializeFontEngine();
    EXPECT_NE(GetFreeTypeLibrary(), nullptr);
}
