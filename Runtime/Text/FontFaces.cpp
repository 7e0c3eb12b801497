/*
 * Turns a family name, style and character into an open FreeType face. GetFaceForCharacter walks
 * the candidate names, FindFace looks in the font's cache and its fallbacks' caches, and
 * LoadOSFace asks the system last. What the system answered is kept in two process-wide tables,
 * the OS font map and the set of scanned files, which are created together on first use. Opened
 * faces live in the caller's FontFaceCache, not in those tables. Font::LoadFaces seeds that cache
 * from embedded font data and then derives the line metrics.
 */
#include "Runtime/Text/FontFaces.h"

#include "Platform/CoreText/FontService.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Text/FontEngine.h"

#include <map>
#include <set>

namespace
{
typedef std::map<FontKey, FontFileRef> OSFontMap;
OSFontMap* s_OSFontMap = nullptr;
// Paths that ScanFontFile has already been through. A key still unresolved after its file was
// scanned will not be found by opening the file again.
std::set<std::string>* s_ScannedFontFiles = nullptr;

void EnsureOSFontTables()
{
    if (s_OSFontMap == nullptr)
    {
        s_OSFontMap = OLVEX_NEW(OSFontMap, kMemFont)();
        s_ScannedFontFiles = OLVEX_NEW(std::set<std::string>, kMemFont)();
    }
}

FontFileRef MarkFontNotFound(const FontKey& key)
{
    // The default value has an empty path and face index 0. Since the index is not -1, the entry
    // counts as settled: LoadOSFace stops asking the system for it and RegisterFontFile will not
    // replace it.
    FontFileRef none;
    (*s_OSFontMap)[key] = none;
    return none;
}

// Used when the system answers with another family than the one asked for. If "Foo" resolves to
// "Bar" in bold, the entry of {"Bar", 1} is copied to the key of "Foo", so the next request for
// "Foo" is answered from the map. If "Bar" has no settled entry, both keys are marked missing.
FontFileRef AliasFontToResolvedFamily(const FontKey& key, const CoreText::OSFontDescription& d)
{
    // The style comes from the font the system chose, which may differ from the style in the key.
    const FontKey resolved{d.familyName, (d.bold ? 1 : 0) + 2 * (d.italic ? 1 : 0)};
    auto it = s_OSFontMap->find(resolved);
    if (it != s_OSFontMap->end() && it->second.faceIndex != -1)
    {
        const FontFileRef found = it->second;
        (*s_OSFontMap)[key] = found;
        return found;
    }
    MarkFontNotFound(resolved);
    return MarkFontNotFound(key);
}
} // namespace

int FaceStyleBits(FT_Face face)
{
    int style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        style |= kStyleBold;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        style |= kStyleItalic;
    return style;
}

void DestroyOSFontTables()
{
    OLVEX_DELETE(s_OSFontMap, kMemFont);
    OLVEX_DELETE(s_ScannedFontFiles, kMemFont);
    s_OSFontMap = nullptr;
    s_ScannedFontFiles = nullptr;
}

// The pointer stays valid until DestroyOSFontTables, as map nodes do not move, but a later
// registration may change the entry behind it.
const FontFileRef* FindOSFontMapEntry(const FontKey& key)
{
    if (s_OSFontMap == nullptr)
        return nullptr;
    auto it = s_OSFontMap->find(key);
    return it != s_OSFontMap->end() ? &it->second : nullptr;
}

// The map must already exist. An entry with index -1 is provisional and gives way to a real index:
// {"a.ttc", -1} becomes {"a.ttc", 2} once the scan reaches that face. Settled entries stay, so the
// first file to supply a family and style wins.
void RegisterFontFile(const FontKey& key, const FontFileRef& file)
{
    auto it = s_OSFontMap->find(key);
    if (it != s_OSFontMap->end() && (it->second == file || it->second.faceIndex != -1))
        return;
    (*s_OSFontMap)[key] = file;
}

void ScanFontFile(const std::string& path)
{
    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr)
        return;
    // The face count is unknown until a face is open, so n starts at 1 and is corrected from
    // num_faces. A collection of four faces is walked from 0 to 3; if face 0 cannot be opened, the
    // loop ends there.
    for (FT_Long i = 0, n = 1; i < n; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), i, &face) != 0)
            continue;
        n = face->num_faces;
        // Bitmap-only faces and faces without a family name are not registered, so no key can lead
        // to them.
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
            RegisterFontFile(FontKey{face->family_name, FaceStyleBits(face)}, FontFileRef{path, static_cast<int32_t>(i)});
        // Only the path and index are kept; LoadOSFace opens the face again when it is wanted.
        FT_Done_Face(face);
    }
}

// Settles the key in the OS font map first, then opens the file it names. The system is asked only
// when the entry is absent or still has index -1.
FT_Face LoadOSFace(FontFaceCache& cache, const FontKey& key)
{
    EnsureOSFontTables();
    FontFileRef ref;
    auto known = s_OSFontMap->find(key);
    if (known != s_OSFontMap->end() && known->second.faceIndex != -1)
        ref = known->second;
    else
    {
        const CoreText::OSFontDescription d =
            CoreText::FindOSFont(key.name, (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0);
        if (d.filePath.empty())
            ref = MarkFontNotFound(key);
        else if (s_ScannedFontFiles->count(d.filePath) == 0)
        {
            ScanFontFile(d.filePath);
            s_ScannedFontFiles->insert(d.filePath);
            // The scan registers faces under their own family names. If the system kept the
            // requested name, the key itself should now be in the map; otherwise the result has to
            // be looked up under the resolved name.
            if (key.name == d.familyName)
            {
                auto entry = s_OSFontMap->find(key);
                ref = entry != s_OSFontMap->end() && entry->second.faceIndex != -1 ? entry->second : MarkFontNotFound(key);
            }
            else
                ref = AliasFontToResolvedFamily(key, d);
        }
        else
            ref = key.name == d.familyName ? MarkFontNotFound(key) : AliasFontToResolvedFamily(key, d);
    }
    // A missing font leaves no trace in the cache; the map alone remembers it.
    if (ref.path.empty())
        return nullptr;
    // The slot is created before opening, so a failed open stays in the cache as null and FindFace
    // does not try the file again.
    FT_Face& slot = cache[key];
    slot = nullptr;
    if (GetFreeTypeLibrary() == nullptr || FT_New_Face(GetFreeTypeLibrary(), ref.path.c_str(), ref.faceIndex, &slot) != 0)
        slot = nullptr;
    return slot;
}

FT_Face FindFace(FontFaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks)
{
    return FindFace(cache, FontKeyView{key.name, key.style}, fallbacks);
}

FT_Face FindFace(FontFaceCache& cache, FontKeyView key, const std::vector<PPtr<Font>>& fallbacks)
{
    // A cached null is also an answer: it ends the search without trying the fallbacks or the
    // system.
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    // Fallback fonts are only searched for faces they already hold; nothing is loaded on their
    // behalf. A face found here stays in the fallback's cache and is not copied into this one.
    for (const PPtr<Font>& reference : fallbacks)
    {
        Object* object = FindLoadedObject(reference.GetInstanceID());
        Font* fallback = object != nullptr && object->GetClassID() == kClassID_Font ? static_cast<Font*>(object) : nullptr;
        if (fallback == nullptr)
            continue;
        auto found = fallback->m_FaceCache.find(key);
        if (found != fallback->m_FaceCache.end())
            return found->second;
    }
    return LoadOSFace(cache, FontKey{std::string(key.name), key.style});
}

namespace
{
// The face when it has the character (its glyph index kept), else null.
FT_Face WithCharacter(FT_Face face, uint32_t character, uint32_t* glyphIndex)
{
    if (face == nullptr)
        return nullptr;
    // FreeType returns glyph index 0 for a character the face does not map, so 0 means "not here"
    // and is never written to glyphIndex.
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph == 0)
        return nullptr;
    if (glyphIndex != nullptr)
        *glyphIndex = glyph;
    return face;
}

// The face of the key, else (for a styled key) of the normal style, when it has the character.
FT_Face FindFaceWithCharacter(FontFaceCache& cache, FontKeyView key, const std::vector<PPtr<Font>>& fallbacks,
                              uint32_t character, uint32_t* glyphIndex)
{
    if (FT_Face face = WithCharacter(FindFace(cache, key, fallbacks), character, glyphIndex))
        return face;
    // A styled key falls back straight to the normal style: bold italic (3) tries 0 next, not bold
    // or italic alone.
    if (key.style != 0)
        return WithCharacter(FindFace(cache, FontKeyView{key.name, 0}, fallbacks), character, glyphIndex);
    return nullptr;
}
} // namespace

FT_Face FindFaceWithCharacter(FontFaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks,
                              uint32_t character, uint32_t* glyphIndex)
{
    return FindFaceWithCharacter(cache, FontKeyView{key.name, key.style}, fallbacks, character, glyphIndex);
}

FT_Face GetFaceForCharacter(FontFaceCache& cache, const std::vector<std::string>& names,
                            const std::vector<PPtr<Font>>& fallbacks, int style, uint32_t character,
                            uint32_t* glyphIndex)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontKeyView{name, style}, fallbacks, character, glyphIndex))
            return face;
        // The name may carry its style in words. "Arial Bold Italic" with style 0 loses " Bold" (5
        // characters), then " Italic" (7), and is looked up as "Arial" with both style bits set.
        // Bits already in the requested style are kept.
        std::string stripped = name;
        int strippedStyle = style;
        size_t at = stripped.find(" Bold");
        if (at != std::string::npos)
        {
            stripped.erase(at, 5);
            strippedStyle |= kStyleBold;
        }
        at = stripped.find(" Italic");
        if (at != std::string::npos)
        {
            stripped.erase(at, 7);
            strippedStyle |= kStyleItalic;
        }
        if (FT_Face face =
                FindFaceWithCharacter(cache, FontKeyView{stripped, strippedStyle}, fallbacks, character, glyphIndex))
            return face;
    }
    for (const std::string& name : GetOSFontFallbackList())
        if (FT_Face face = FindFaceWithCharacter(cache, FontKeyView{name, style}, fallbacks, character, glyphIndex))
            return face;
    return nullptr;
}

// Uses the first name that yields a normal-style face. When none does, it returns false and leaves
// both outputs untouched, which lets LoadFaces retry with the fallback list.
bool ComputeLineMetrics(FontFaceCache& cache, const std::vector<std::string>& names, int size,
                        const std::vector<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing)
{
    for (const std::string& name : names)
    {
        FT_Face face = FindFace(cache, FontKey{name, 0}, fallbacks);
        if (face == nullptr)
            continue;
        // A height of 0 means "same as the width". This changes the active size of a cached face,
        // so code that renders with the face must set its own size first.
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(size), 0);
        const float ppem = static_cast<float>(face->size->metrics.y_ppem);
        const float unitsPerEm = static_cast<float>(face->units_per_EM);
        // Converts font units to pixels: an ascender of 1536 with 2048 units per em at 16 pixels
        // gives 1536 * 16 / 2048 = 12, and a height of 2304 gives 18.
        ascent = static_cast<float>(face->ascender) * ppem / unitsPerEm;
        lineSpacing = static_cast<float>(face->height) * ppem / unitsPerEm;
        return true;
    }
    return false;
}

const std::vector<std::string>& GetOSFontFallbackList()
{
    std::vector<std::string>& list = FontEngineFallbackList();
    // Filled once; the order is the search order, so "LastResort" has to stay at the end.
    if (list.empty())
    {
        list = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "MS Gothic"};
        for (const std::string& name : CoreText::PlatformFallbackFontNames())
            list.push_back(name);
        list.push_back("LastResort");
    }
    return list;
}

std::vector<std::string> GetOSInstalledFontNames()
{
    // Enumerated once, when this is the first user of the map; keys remembered as missing are
    // left out (they name nothing installed).
    if (s_OSFontMap == nullptr)
    {
        EnsureOSFontTables();
        for (const CoreText::OSFontDescription& d : CoreText::EnumerateOSFonts())
            if (!d.familyName.empty())
                RegisterFontFile(FontKey{d.familyName, (d.bold ? 1 : 0) + 2 * (d.italic ? 1 : 0)},
                                 FontFileRef{d.filePath, -1});
    }
    // Indexed by the style bits, bold 1 and italic 2, so {"Arial", 3} is listed as "Arial Bold
    // Italic".
    static const char* const kSuffix[] = {"", " Bold", " Italic", " Bold Italic"};
    std::vector<std::string> names;
    for (const auto& entry : *s_OSFontMap)
        if (!entry.second.path.empty())
            names.push_back(entry.first.name + kSuffix[entry.first.style & 3]);
    return names;
}

namespace TextRenderingPrivate
{
void Font::LoadFaces()
{
    // An empty cache is the condition for opening the embedded data, so repeated calls do not open
    // it twice. FreeType reads from m_FontData without copying it: the bytes must stay in place
    // and unchanged while these faces are open.
    if (!m_FontData.empty() && m_FaceCache.empty() && GetFreeTypeLibrary() != nullptr)
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(GetFreeTypeLibrary(), reinterpret_cast<const FT_Byte*>(m_FontData.data()),
                               static_cast<FT_Long>(m_FontData.size()), 0, &face) != 0)
            OLVEX_ERROR_OBJECT(GetInstanceID(), "Failed to load font from memory");
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // The embedded family goes to the front so that it is tried before the other names,
            // including in the metrics step below.
            if (m_FontNames.empty() || m_FontNames[0] != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int style = FaceStyleBits(face);
            m_FaceCache[FontKey{family, style}] = face;
            // If the data holds, say, a bold face, a request for style 0 would miss the cache and
            // go on to the fallbacks or the system. A second handle on the same bytes is therefore
            // stored under the normal style, with its own size state.
            if (style != 0)
            {
                FT_Face normal = nullptr;
                if (FT_New_Memory_Face(GetFreeTypeLibrary(), reinterpret_cast<const FT_Byte*>(m_FontData.data()),
                                       static_cast<FT_Long>(m_FontData.size()), 0, &normal) == 0)
                    m_FaceCache[FontKey{family, 0}] = normal;
            }
        }
    }
    // Zero stands for "not computed yet"; a non-zero ascent is kept as it is.
    if (m_Ascent == 0.0f)
        if (!ComputeLineMetrics(m_FaceCache, m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing))
            ComputeLineMetrics(m_FaceCache, GetOSFontFallbackList(), m_FontSize, m_FallbackFonts, m_Ascent,
                               m_LineSpacing);
}
} // namespace TextRenderingPrivate
