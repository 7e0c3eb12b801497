#pragma once
// Shader keywords and tags: small process-wide interning tables of the shader-language module.
//
// ShaderKeywordMap gives keyword names indices 0..127 in creation order (31 built-ins fixed at
// 0..30); a ShaderKeywordSet is 128 bits over those indices. A keyword met after the 128th is
// refused: it is reported once and sets no bit. ShaderTagMap interns tag texts ignoring ASCII
// case (12 built-ins fixed at 0..11). Both tables live between the module's start-up and
// shutdown hooks (InitializeShaderLanguage / CleanupShaderLanguage). Main thread only; no lock.
#include <cstdint>
#include <string>
#include <vector>

typedef int32_t ShaderKeyword;
typedef int32_t ShaderTagID;

constexpr int kMaxShaderKeywords = 128;
constexpr ShaderKeyword kRefusedShaderKeyword = -1;

struct ShaderKeywordSet
{
    uint64_t bits[2] = {0, 0};

    void Enable(ShaderKeyword keyword)
    {
        if (keyword >= 0 && keyword < kMaxShaderKeywords)
            bits[keyword >> 6] |= uint64_t(1) << (keyword & 63);
    }
    void Disable(ShaderKeyword keyword)
    {
        if (keyword >= 0 && keyword < kMaxShaderKeywords)
            bits[keyword >> 6] &= ~(uint64_t(1) << (keyword & 63));
    }
    bool IsEnabled(ShaderKeyword keyword) const
    {
        return keyword >= 0 && keyword < kMaxShaderKeywords && (bits[keyword >> 6] >> (keyword & 63)) & 1;
    }
    void Clear() { bits[0] = bits[1] = 0; }
    bool operator==(const ShaderKeywordSet& other) const = default;

    static void Parse(const char* text, ShaderKeywordSet& out);
    static void SortedNames(const ShaderKeywordSet& set, std::vector<std::string>& out);
    static void ToString(const ShaderKeywordSet& set, std::string& out);
    static int Count(const ShaderKeywordSet& set);
};

void JoinWithSpaces(const std::vector<std::string>& names, std::string& out);

struct ShaderKeywordMap
{
    static void RegisterBuiltins();
    static void Release();
    // The index of a keyword, added when new; kRefusedShaderKeyword past the limit.
    static ShaderKeyword Create(const char* name);
    // "" when no keyword has the index.
    static const char* NameOf(ShaderKeyword keyword);
};

struct ShaderTagMap
{
    static void RegisterBuiltins();
    static void Release();
    static ShaderTagID Intern(const char* text);
    // "<unknown tag>" when no entry has the id.
    static const char* NameOf(ShaderTagID id);
};

// The shader-language module's start-up and shutdown hook pair (order 0): keywords, tags.
void InitializeShaderLanguage(void* userData);
void CleanupShaderLanguage(void* userData);
