/*
 * Stores shader property values as 32-bit words in one flat array, with a second array of entries
 * giving each value's name, shape and offset. Adders append without looking for the name. Setters
 * overwrite the first entry of that name, append when there is none, and report an error without
 * writing when the shape differs. Neither kind refreshes the hash, so ComputeHash must run after
 * changes before the hash is relied on.
 */
#include "Runtime/Device/ShaderPropertyBlock.h"

#include "Runtime/Image/TextureSizes.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kBlockHashSeed = 0x9747b28c;
constexpr int kLinearColorSpace = 1;

// Hash of zero words, so a new block starts with the same hash that Clear leaves behind.
const int32_t g_EmptyHash = static_cast<int32_t>(MurmurHash2A(nullptr, 0, kBlockHashSeed));

bool HasShape(const ShaderPropertyDesc& entry, int columns)
{
    return entry.rows == 1 && entry.columns == columns && entry.count == 1;
}

void ReportShapeMismatch()
{
    OLVEX_ERROR("The material property is different from already stored property.");
}

uint32_t WordOf(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}
} // namespace

// Linear near black, a power curve up to 1, then a plain 1/2.2 power for brighter values. For
// example, 0.002 gives 0.02584 and 0.5 gives about 0.735.
float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f; // the curve has no negative part: a negative linear value reads as black
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
    return std::pow(value, 1.0f / 2.2f);
}

ShaderPropertyBlock::ShaderPropertyBlock(MemoryLabel label) : m_Entries(label), m_Words(label), m_Hash(g_EmptyHash) {}

// The entry's offset is the word count before the append: a float and then a vector in an empty
// block get offsets 0 and 1 and leave five words. Growing m_Words may move it, so source must not
// point into the block, and pointers obtained earlier from FindShaped may no longer hold.
void ShaderPropertyBlock::Append(int32_t name, const uint32_t* source, int rows, int columns, int count)
{
    if (m_Entries.size() == m_Entries.capacity())
        m_Entries.reserve(m_Entries.empty() ? 1 : m_Entries.size() * 2);
    const size_t offset = m_Words.size();
    m_Entries.push_back(ShaderPropertyDesc{name, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns), 0, count,
                                           static_cast<int32_t>(offset)});
    const size_t added = static_cast<size_t>(rows) * static_cast<size_t>(columns) * static_cast<size_t>(count);
    m_Words.reserve(offset + added);
    m_Words.resize_uninitialized(offset + added, false);
    std::memcpy(m_Words.data() + offset, source, added * sizeof(uint32_t));
}

void ShaderPropertyBlock::AddFloat(int32_t name, float value)
{
    const uint32_t word = WordOf(value);
    Append(name, &word, 1, 1, 1);
}

void ShaderPropertyBlock::AddVector(int32_t name, const float value[4])
{
    uint32_t words[4];
    std::memcpy(words, value, sizeof(words));
    Append(name, words, 1, 4, 1);
}

void ShaderPropertyBlock::AddTexture(int32_t name, int dimension, uint32_t textureId)
{
    Append(name, &textureId, 1, 1, 1);
    m_Entries.back().textureDimension = static_cast<uint8_t>(dimension);
}

ShaderPropertyDesc* ShaderPropertyBlock::FindEntry(int32_t name)
{
    for (ShaderPropertyDesc& entry : m_Entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Unlike FindEntry, this passes over an entry with the right name but another shape and keeps
// searching.
const float* ShaderPropertyBlock::FindShaped(int32_t name, int columns) const
{
    for (const ShaderPropertyDesc& entry : m_Entries)
        if (entry.name == name && HasShape(entry, columns))
            return reinterpret_cast<const float*>(m_Words.data() + entry.offset);
    return nullptr;
}

void ShaderPropertyBlock::SetVector(int32_t name, const float value[4])
{
    ShaderPropertyDesc* entry = FindEntry(name);
    if (entry == nullptr)
        return AddVector(name, value);
    if (!HasShape(*entry, 4))
        return ReportShapeMismatch();
    std::memcpy(WordsAt(*entry), value, 4 * sizeof(float));
}

void ShaderPropertyBlock::SetTexture(int32_t name, int dimension, uint32_t textureId)
{
    ShaderPropertyDesc* entry = FindEntry(name);
    if (entry == nullptr)
        return AddTexture(name, dimension, textureId);
    if (!HasShape(*entry, 1))
        return ReportShapeMismatch();
    m_Words[static_cast<size_t>(entry->offset)] = textureId;
    entry->textureDimension = static_cast<uint8_t>(dimension);
}

// An out-of-range component is ignored. A new entry gets zeros in its other components: columns 4,
// component 2 and value 0.5 store 0, 0, 0.5, 0. Columns must not exceed 4, the size of the local
// array.
void ShaderPropertyBlock::SetVectorComponent(int32_t name, int columns, int component, float value)
{
    if (component < 0 || component >= columns)
        return;
    ShaderPropertyDesc* entry = FindEntry(name);
    if (entry == nullptr)
    {
        uint32_t words[4] = {};
        words[component] = WordOf(value);
        return Append(name, words, 1, columns, 1);
    }
    if (!HasShape(*entry, columns))
        return ReportShapeMismatch();
    WordsAt(*entry)[component] = value;
}

void ShaderPropertyBlock::SetColorComponent(int32_t name, int columns, int component, float value)
{
    if (CurrentColorSpace() == kLinearColorSpace)
        value = GammaToLinearSpace(value);
    SetVectorComponent(name, columns, component, value);
}

bool ShaderPropertyBlock::GetColor(int32_t name, ColorRGBA& out) const
{
    const float* v = FindVector(name);
    if (v == nullptr)
        return false;
    out = ColorRGBA(v[0], v[1], v[2], v[3]);
    if (CurrentColorSpace() == kLinearColorSpace)
    {
        // Only the returned copy is converted; the stored words stay linear and alpha passes
        // through as it is.
        out.r = LinearToGammaSpace(out.r);
        out.g = LinearToGammaSpace(out.g);
        out.b = LinearToGammaSpace(out.b);
    }
    return true;
}

void ShaderPropertyBlock::Clear()
{
    m_Entries.clear();
    m_Words.clear();
    ComputeHash();
}

void ShaderPropertyBlock::ComputeHash()
{
    // Covers the value words only, so names, shapes and texture dimensions do not affect the
    // result.
    m_Hash = static_cast<int32_t>(
        MurmurHash2A(m_Words.data(), static_cast<uint32_t>(m_Words.size() * sizeof(uint32_t)), kBlockHashSeed));
}
