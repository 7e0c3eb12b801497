/*
 * Interns keyword names and tag texts as small integers and converts between keyword sets and
 * space-separated text. Both tables are null until InitializeShaderLanguage runs; Create and
 * Intern need them to exist, while the two NameOf functions cope with a missing one. Parse turns
 * names into bits through Create, so reading a text can add keywords. SortedNames goes back
 * through NameOf, and ToString joins its result.
 */
#include "Runtime/Tintlore/ShaderKeywords.h"

#include "Services/Logging/Logging.h"
#include "Services/Utility/StartupShutdown.h"
#include "Services/Utility/StringUtility.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>

namespace
{
// The position is the index: SPOT is 0 and LOD_FADE_CROSSFADE is 30. Inserting or reordering names
// shifts the indices of those after them.
const char* const kBuiltinKeywords[] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
    "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF", "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2",
    "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON", "ENABLE_LOD_FADE", "OLVEX_HDR_ON",
    "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE",
};
static_assert(std::size(kBuiltinKeywords) == 31);

// Positions are ids here too. The texts must differ by more than case, or Intern would hand out
// fewer ids than there are entries.
const char* const kBuiltinTags[] = {
    "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM", "true", "QUEUE",
    "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT",
};
static_assert(std::size(kBuiltinTags) == 12);

struct ByteOrder
{
    // Comparing bytes makes keywords case-sensitive: Spot and SPOT get separate indices.
    bool operator()(const std::string& a, const std::string& b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
};
struct IgnoreCaseOrder
{
    bool operator()(const std::string& a, const std::string& b) const { return CompareIgnoreCase(a, b) < 0; }
};

std::unique_ptr<std::map<std::string, ShaderKeyword, ByteOrder>> g_Keywords;
std::unique_ptr<std::map<std::string, ShaderTagID, IgnoreCaseOrder>> g_Tags;

StartupShutdownHook g_ShaderLanguageHooks(InitializeShaderLanguage, CleanupShaderLanguage, 0);
} // namespace

void ShaderKeywordMap::RegisterBuiltins()
{
    g_Keywords = std::make_unique<std::map<std::string, ShaderKeyword, ByteOrder>>();
    for (const char* name : kBuiltinKeywords)
        Create(name);
}

void ShaderKeywordMap::Release()
{
    g_Keywords.reset();
}

ShaderKeyword ShaderKeywordMap::Create(const char* name)
{
    auto found = g_Keywords->find(name);
    if (found != g_Keywords->end())
        return found->second;
    // The size serves as the next free index. That works because single entries are never removed;
    // Release drops the whole table.
    const ShaderKeyword next = static_cast<ShaderKeyword>(g_Keywords->size());
    if (next < kMaxShaderKeywords)
    {
        g_Keywords->emplace(name, next);
        return next;
    }
    std::string message = FormatToString(
        "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete some "
        "shaders or make them use less keywords.\nKeywords used in project now:",
        kMaxShaderKeywords, name);
    for (const auto& entry : *g_Keywords)
        message += " " + entry.first;
    ReportLogEntryOnce(message, 256, 0);
    // Answering a valid index would switch another keyword on; the refused one sets no bit.
    return kRefusedShaderKeyword;
}

const char* ShaderKeywordMap::NameOf(ShaderKeyword keyword)
{
    if (!g_Keywords)
        RegisterBuiltins();
    // A linear search, since the map is ordered by name and not by index. The returned pointer
    // stays valid until the table is released or rebuilt, as map nodes do not move.
    for (const auto& entry : *g_Keywords)
        if (entry.second == keyword)
            return entry.first.c_str();
    return "";
}

void ShaderKeywordSet::Parse(const char* text, ShaderKeywordSet& out)
{
    out.Clear();
    std::string piece;
    for (const char* at = text;; ++at)
    {
        // The terminator closes the last word in the same branch as a space, so no trailing space
        // is needed. Runs of spaces give empty pieces, which are skipped.
        if (*at == ' ' || *at == 0)
        {
            if (!piece.empty())
                out.Enable(ShaderKeywordMap::Create(piece.c_str()));
            piece.clear();
            if (*at == 0)
                break;
        }
        else
            piece += *at;
    }
}

void ShaderKeywordSet::SortedNames(const ShaderKeywordSet& set, std::vector<std::string>& out)
{
    out.clear();
    out.reserve(Count(set));
    for (int index = 0; index < kMaxShaderKeywords; ++index)
        if (set.IsEnabled(index))
            out.push_back(ShaderKeywordMap::NameOf(index));
    // Indices follow creation order, which can differ between runs; sorting makes the result
    // depend on the names alone.
    std::sort(out.begin(), out.end(), ByteOrder());
}

void ShaderKeywordSet::ToString(const ShaderKeywordSet& set, std::string& out)
{
    std::vector<std::string> names;
    SortedNames(set, names);
    JoinWithSpaces(names, out);
}

int ShaderKeywordSet::Count(const ShaderKeywordSet& set)
{
    return std::popcount(set.bits[0]) + std::popcount(set.bits[1]);
}

void JoinWithSpaces(const std::vector<std::string>& names, std::string& out)
{
    out.clear();
    size_t total = 0;
    // One extra character per name covers the separators, so the loop below appends without
    // reallocating.
    for (const std::string& name : names)
        total += name.size() + 1;
    out.reserve(total);
    for (const std::string& name : names)
    {
        if (!out.empty())
            out += ' ';
        out += name;
    }
}

void ShaderTagMap::RegisterBuiltins()
{
    g_Tags = std::make_unique<std::map<std::string, ShaderTagID, IgnoreCaseOrder>>();
    for (const char* text : kBuiltinTags)
        Intern(text);
}

void ShaderTagMap::Release()
{
    g_Tags.reset();
}

ShaderTagID ShaderTagMap::Intern(const char* text)
{
    auto found = g_Tags->find(text);
    if (found != g_Tags->end())
        return found->second;
    const ShaderTagID id = static_cast<ShaderTagID>(g_Tags->size());
    g_Tags->emplace(text, id);
    return id;
}

const char* ShaderTagMap::NameOf(ShaderTagID id)
{
    if (g_Tags)
        for (const auto& entry : *g_Tags)
            if (entry.second == id)
                return entry.first.c_str();
    return "<unknown tag>";
}

void InitializeShaderLanguage(void*)
{
    ShaderKeywordMap::RegisterBuiltins();
    ShaderTagMap::RegisterBuiltins();
}

void CleanupShaderLanguage(void*)
{
    ShaderTagMap::Release();
    ShaderKeywordMap::Release();
}
