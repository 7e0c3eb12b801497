#pragma once
// Where a dynamic font's faces come from: the font's own face cache (its file bytes and every
// face it opened before), the caches of its fallback fonts, then the operating system's fonts of
// the family and style (Platform/CoreText), remembered process-wide in the OS font map; every
// font file the system names is opened once to learn which families and styles it holds.
// Family names are tried in order: the font's names, then the fallback family list.
//
// Threads: main thread only. Failures: a missing family is remembered as missing (the system is
// not asked again); a face that fails to open is remembered as null and skipped.

#include "Runtime/Text/Font.h"

#include <string>
#include <vector>

// {path, face index}: index -1 is a file known to hold the family but not opened yet; an empty
// path means the key is known not to exist.
struct FontFileRef
{
    std::string path;
    int32_t faceIndex = 0;
    friend bool operator==(const FontFileRef&, const FontFileRef&) = default;
};

bool ComputeLineMetrics(FontFaceCache& cache, const std::vector<std::string>& names, int size,
                        const std::vector<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing);
// The first face (in the order above) that has the character; its glyph index goes to
// glyphIndex when given, so the caller need not look it up again.
FT_Face GetFaceForCharacter(FontFaceCache& cache, const std::vector<std::string>& names,
                            const std::vector<PPtr<Font>>& fallbacks, int style, uint32_t character,
                            uint32_t* glyphIndex = nullptr);
FT_Face FindFaceWithCharacter(FontFaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks,
                              uint32_t character, uint32_t* glyphIndex = nullptr);
FT_Face FindFace(FontFaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks);
FT_Face FindFace(FontFaceCache& cache, FontKeyView key, const std::vector<PPtr<Font>>& fallbacks);
FT_Face LoadOSFace(FontFaceCache& cache, const FontKey& key);
void ScanFontFile(const std::string& path);
void RegisterFontFile(const FontKey& key, const FontFileRef& file);
std::vector<std::string> GetOSInstalledFontNames();
const std::vector<std::string>& GetOSFontFallbackList();
// The OS font map entry of a key; null when the map has none.
const FontFileRef* FindOSFontMapEntry(const FontKey& key);
// Destroys the OS font map and the scanned-file set (the font engine's clean-up).
void DestroyOSFontTables();
// FontStyle bits of a face's own style flags.
int FaceStyleBits(FT_Face face);
