/*
 * Answers font lookups by scanning the configured folders with FreeType and keeping a description
 * of each scalable face in one shared static object. Lookup and enumeration run the scan on demand
 * and then read the cached list; changing the folders only clears a flag, so the next query
 * rebuilds that list. Results are handed out as copies, which stay valid after a rescan. Nothing
 * here locks the shared state.
 */
#include "Platform/CoreText/FontService.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace CoreText
{
namespace
{
struct Service
{
    std::vector<std::string> folders{"/usr/share/fonts"};
    std::vector<OSFontDescription> faces;
    bool scanned = false;
    int findCalls = 0;
};

Service& TheService()
{
    static Service service;
    return service;
}

// Platform family names and the installed family each one stands for.
struct Alias
{
    const char* platformName;
    const char* installedFamily;
};
constexpr Alias kAliases[] = {
    {"Arial", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},
    {"Helvetica Neue", "DejaVu Sans"},
    {"Hiragino Kaku Gothic ProN", "Droid Sans Fallback"},
    {"Heiti TC", "WenQuanYi Micro Hei"},
    {"Heiti SC", "WenQuanYi Micro Hei"},
    {"AppleSDGothic Neo", "Droid Sans Fallback"},
    {"AppleGothic", "Droid Sans Fallback"},
};

bool IsFontFile(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ttf" || extension == ".ttc" || extension == ".otf";
}

// A collection such as a .ttc can hold several faces, so the count starts at 1 and is corrected
// from the first face that opens. A file FreeType cannot open adds nothing.
void ScanFile(FT_Library library, const std::string& path, std::vector<OSFontDescription>& out)
{
    FT_Long count = 1;
    for (FT_Long index = 0; index < count; ++index)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), index, &face) != 0)
            continue;
        count = face->num_faces;
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
        {
            OSFontDescription description;
            description.familyName = face->family_name;
            description.styleName = face->style_name != nullptr ? face->style_name : "";
            description.fontName = description.familyName + " " + description.styleName;
            description.filePath = path;
            description.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            description.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            out.push_back(description);
        }
        FT_Done_Face(face);
    }
}

void EnsureScanned()
{
    Service& service = TheService();
    if (service.scanned)
        return;
    // Set before the work starts, so a failed FreeType start leaves an empty list that is not
    // retried until SetFontFolders clears the flag.
    service.scanned = true;
    service.faces.clear();
    std::vector<std::string> files;
    for (const std::string& folder : service.folders)
    {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error) && IsFontFile(it->path()))
                files.push_back(it->path().string());
    }
    // Directory iteration order is unspecified. Sorting fixes the order of the face list, and with
    // it which face BestFace picks when several match.
    std::sort(files.begin(), files.end());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    for (const std::string& file : files)
        ScanFile(library, file, service.faces);
    FT_Done_FreeType(library);
}

// Searches the cached list only, so EnsureScanned must run first. The pointer refers into that
// list and goes stale at the next rescan; null means the family has no faces. Bold italic asked of
// a family with only Regular and Bold gives Regular.
const OSFontDescription* BestFace(const std::string& family, bool bold, bool italic)
{
    const OSFontDescription* regular = nullptr;
    const OSFontDescription* any = nullptr;
    for (const OSFontDescription& face : TheService().faces)
    {
        if (face.familyName != family)
            continue;
        if (face.bold == bold && face.italic == italic)
            return &face;
        if (regular == nullptr && !face.bold && !face.italic)
            regular = &face;
        if (any == nullptr)
            any = &face;
    }
    return regular != nullptr ? regular : any;
}
} // namespace

// The name as given wins over its alias: with a real Arial installed, the DejaVu Sans entry is not
// consulted.
OSFontDescription FindOSFont(const std::string& familyName, bool bold, bool italic)
{
    ++TheService().findCalls;
    EnsureScanned();
    if (const OSFontDescription* face = BestFace(familyName, bold, italic))
        return *face;
    for (const Alias& alias : kAliases)
        if (familyName == alias.platformName)
            if (const OSFontDescription* face = BestFace(alias.installedFamily, bold, italic))
                return *face;
    return OSFontDescription();
}

std::vector<OSFontDescription> EnumerateOSFonts()
{
    EnsureScanned();
    return TheService().faces;
}

// Some names, such as Noto Sans Yi, have no alias entry and resolve only if installed under that
// very name.
const std::vector<std::string>& PlatformFallbackFontNames()
{
    static const std::vector<std::string> names = {
        "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "AppleSDGothic Neo", ".Sukhumvit Set UI",
        "AppleGothic", "Noto Sans Yi", "Helvetica", ".LastResort"};
    return names;
}

void SetFontFolders(const std::vector<std::string>& folders)
{
    TheService().folders = folders;
    TheService().scanned = false;
}

int FindOSFontCallCount() { return TheService().findCalls; }
void ResetFindOSFontCallCount() { TheService().findCalls = 0; }
} // namespace CoreText
