#pragma once
// The process-wide font-engine state: one FreeType library whose every block comes from the
// engine allocator under the label "Font", the shared bitmap glyphs of other pixel modes are
// converted into, and the tables of Font faces (FontFaces.h). Created when the Font class is
// initialised, destroyed when it is cleaned up.
//
// Threads: main thread only; the state has no lock.
// Failures: a library that cannot be created is reported ("Could not initialize FreeType") and
// stays null; every later face load then finds nothing. The initialised flag is set either way,
// so clean-up always runs.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

void InitializeFontEngine();
void CleanupFontEngine();
bool IsFontEngineInitialized();
// Null until InitializeFontEngine, and after a failed set-up.
FT_Library GetFreeTypeLibrary();
// The shared 8-bit conversion target, initialised on first use.
FT_Bitmap* GetSharedConversionBitmap();
// The fallback family list (filled on first use by GetOSFontFallbackList, FontFaces.h).
std::vector<std::string>& FontEngineFallbackList();

// The allocation of the library's memory record; tests replace it to make it fail.
typedef void* (*FreeTypeRecordAllocator)(size_t size);
void SetFreeTypeRecordAllocator(FreeTypeRecordAllocator allocator);
