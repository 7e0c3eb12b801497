/*
 * Maps built-in shader parameter names to indices and back, and sets up the value block and
 * channel record that those indices address. Init merges primary names and aliases into one sorted
 * array per kind, and the look-ups by name search these arrays until Cleanup frees them. The way
 * back from index to name reads the constant source lists instead, so it does not depend on Init.
 * Writers by name resolve a slot first and then store into the values the caller passes in.
 */
#include "Runtime/Device/BuiltinParams.h"

#include "Services/Containers/DynamicArray.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cmath>

namespace
{
struct NameEntry
{
    const char* name;
    int index;
};

struct Alias
{
    const char* name;
    int index;
};

// Primary names, index = position (the vector, matrix and texture names are the header's).
const char* const kPerDrawMatrixNames[] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
};

// Each alias shares the index of a primary name: olvex_World2Shadow and olvex_World2Shadow0 both
// give 5, the position of _World2Shadow.
const Alias kMatrixAliases[] = {
    {"olvex_World2Shadow", 5}, {"olvex_World2Shadow0", 5}, {"olvex_World2Shadow1", 6},
    {"olvex_World2Shadow2", 7}, {"olvex_World2Shadow3", 8},
};

const Alias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19},
};

static_assert(std::size(kPerDrawMatrixNames) == 6);
// Counts names and aliases together: 116 + 16 = 132 here, 17 + 5 = 22 for the matrices. Adding a
// name means updating these totals.
static_assert(std::size(kBuiltinVectorNames) + std::size(kVectorAliases) == 132);
static_assert(std::size(kBuiltinMatrixNames) + std::size(kMatrixAliases) == 22);
static_assert(std::size(kBuiltinTextureNames) == 24);

// The values index both kSources and g_Tables, so kSources must list its rows in this order.
enum NameTable
{
    kPerDrawMatrixTable = 0,
    kVectorTable,
    kMatrixTable,
    kTextureTable,
    kTableCount
};

struct TableSource
{
    const char* const* names;
    size_t nameCount;
    const Alias* aliases;
    size_t aliasCount;
};

const TableSource kSources[kTableCount] = {
    {kPerDrawMatrixNames, std::size(kPerDrawMatrixNames), nullptr, 0},
    {kBuiltinVectorNames, std::size(kBuiltinVectorNames), kVectorAliases, std::size(kVectorAliases)},
    {kBuiltinMatrixNames, std::size(kBuiltinMatrixNames), kMatrixAliases, std::size(kMatrixAliases)},
    {kBuiltinTextureNames, std::size(kBuiltinTextureNames), nullptr, 0},
};

static_assert(std::size(kBuiltinVectorNames) == kBuiltinVectorCount);
static_assert(std::size(kBuiltinMatrixNames) == kBuiltinMatrixCount);

// A null entry means that the table is not built.
dynamic_array<NameEntry>* g_Tables[kTableCount] = {};

// Leaves *index untouched on failure, so callers can preset their own fallback.
bool Find(int table, const char* name, int* index)
{
    if (g_Tables[table] == nullptr || name == nullptr)
        return false;
    // The render loops look names up every frame: the table is sorted by Init.
    const dynamic_array<NameEntry>& entries = *g_Tables[table];
    // lower_bound gives the first entry not less than the name, which may be a different name or
    // the end; the check after it settles whether the name was found. The comparison must match
    // the strcmp order that Init sorts by.
    const NameEntry* found = std::lower_bound(entries.begin(), entries.end(), name,
                                              [](const NameEntry& entry, const char* key) {
                                                  return std::strcmp(entry.name, key) < 0;
                                              });
    if (found == entries.end() || std::strcmp(found->name, name) != 0)
        return false;
    if (index != nullptr)
        *index = found->index;
    return true;
}

// Reads the unsorted source list, where position equals index; in the sorted table it does not. An
// alias is therefore never returned: vector index 0 gives olvex_LightColor0, not
// glstate_light0_diffuse.
const char* NameAt(int table, int index)
{
    const TableSource& source = kSources[table];
    return index >= 0 && static_cast<size_t>(index) < source.nameCount ? source.names[index] : nullptr;
}

// The order defines the channel numbers that ShaderChannelFromName returns, from VERTEX as 0 to
// TANGENT as 7.
const char* const kChannelNames[kVertexChannelCount] = {"VERTEX",    "NORMAL",    "COLOR",     "TEXCOORD",
                                                        "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
} // namespace

void BuiltinParamNames::Init()
{
    if (g_Tables[0] != nullptr)
        return;
    for (int t = 0; t < kTableCount; ++t)
    {
        const TableSource& source = kSources[t];
        dynamic_array<NameEntry>* table = OLVEX_NEW(dynamic_array<NameEntry>, kMemShader)(kMemShader);
        // Reserves room for both lists up front, so the pushes below need not grow the array.
        table->reserve(source.nameCount + source.aliasCount);
        for (size_t i = 0; i < source.nameCount; ++i)
            table->push_back(NameEntry{source.names[i], static_cast<int>(i)});
        for (size_t i = 0; i < source.aliasCount; ++i)
            table->push_back(NameEntry{source.aliases[i].name, source.aliases[i].index});
        // Sorting moves entries away from their original positions, which is why each one carries
        // its index.
        std::sort(table->begin(), table->end(),
                  [](const NameEntry& a, const NameEntry& b) { return std::strcmp(a.name, b.name) < 0; });
        g_Tables[t] = table;
    }
}

void BuiltinParamNames::Cleanup()
{
    for (dynamic_array<NameEntry>*& table : g_Tables)
    {
        OLVEX_DELETE(table, kMemShader);
        // Clearing the pointer makes look-ups fail again and lets a later Init rebuild.
        table = nullptr;
    }
}

bool BuiltinParamNames::IsBuilt()
{
    return g_Tables[0] != nullptr;
}

bool IsBuiltinPerDrawMatrix(const char* name, int* index) { return Find(kPerDrawMatrixTable, name, index); }
bool IsBuiltinVector(const char* name, int* index) { return Find(kVectorTable, name, index); }
bool IsBuiltinMatrix(const char* name, int* index) { return Find(kMatrixTable, name, index); }
bool IsBuiltinTexture(const char* name, int* index) { return Find(kTextureTable, name, index); }
int BuiltinVectorSlot(const char* name)
{
    int index = -1;
    return IsBuiltinVector(name, &index) ? index : -1;
}

int BuiltinMatrixSlot(const char* name)
{
    int index = -1;
    return IsBuiltinMatrix(name, &index) ? index : -1;
}

void SetBuiltinVector(BuiltinParamValues& values, const char* name, float x, float y, float z, float w)
{
    const int slot = BuiltinVectorSlot(name);
    if (slot >= 0)
        values.Vector(slot) = BuiltinVector{x, y, z, w};
}

// Skips the search by name; the slot must lie in 0 to 115.
void SetBuiltinVector(BuiltinParamValues& values, int slot, float x, float y, float z, float w)
{
    values.Vector(slot) = BuiltinVector{x, y, z, w};
}

const char* BuiltinPerDrawMatrixName(int index) { return NameAt(kPerDrawMatrixTable, index); }
const char* BuiltinMatrixName(int index) { return NameAt(kMatrixTable, index); }
const char* BuiltinVectorName(int index) { return NameAt(kVectorTable, index); }
const char* BuiltinTextureName(int index) { return NameAt(kTextureTable, index); }

int ShaderChannelFromName(const char* name)
{
    if (name == nullptr)
        return -1;
    char upper[16];
    size_t length = 0;
    for (; name[length] != 0; ++length)
    {
        // Keeps one byte for the terminator: names of up to 15 characters fit, and a longer one
        // cannot match because the longest channel name has 9.
        if (length + 1 >= sizeof(upper))
            return -1;
        const char c = name[length];
        upper[length] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[length] = 0;
    // The whole name must match: "TexCoord1" becomes "TEXCOORD1" and gives 4, while "texcoord0"
    // gives -1.
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (std::strcmp(upper, kChannelNames[i]) == 0)
            return i;
    return -1;
}

void BuiltinParamValues::Reset()
{
    std::memset(vectors, 0, sizeof(vectors));
    std::memset(matrices, 0, sizeof(matrices));
    // Light positions fill vectors 8 to 15 in a row.
    for (int i = 0; i < 8; ++i)
        vectors[kBuiltinVectorLightPosition0 + i].x = 1.0f;
    // Texture records have defaults other than zero, such as a scale of 1, so they are reset one
    // by one instead of being cleared with memset.
    for (Tintlore::TextureEnv& texture : textures)
        texture.Reset();
}

void ChannelBindingMask::Reset()
{
    slotMask = 0;
    channelMask = 0;
    // Filling the bytes with -1 marks each slot as fed by no channel, since 0 is a valid channel.
    std::memset(channelForSlot, -1, sizeof(channelForSlot));
}

// A slot of -1 records that the channel is used without binding it. Otherwise the slot must be in
// 0 to 27: channel 3 on slot 12 sets channelMask bit 3, slotMask bit 12 and channelForSlot[12] =
// 3. Adding another channel to the same slot replaces the slot's entry, but the earlier channel
// stays in channelMask.
void ChannelBindingMask::Add(int channel, int slot)
{
    channelMask |= 1u << channel;
    if (slot != -1)
    {
        channelForSlot[slot] = static_cast<int8_t>(channel);
        slotMask |= 1u << slot;
    }
}
