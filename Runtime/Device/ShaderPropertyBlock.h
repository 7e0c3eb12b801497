#pragma once
// ShaderPropertyBlock: a compact list of shader property values drawn on top of a material (a
// renderer's own values, the built-ins of one special draw, a recorded command-buffer draw).
// No shader layout: entries are found by name with a linear scan; values are packed 32-bit
// words (floats, or device texture ids). Entries are never removed or reordered.
//
// Threads: written on the main thread; views over borrowed arrays are only read.
// Failures: setting a name whose entry has another shape reports "The material property is
// different from already stored property." and changes nothing.

#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Color.h"

#include <cstdint>

struct ShaderPropertyDesc
{
    int32_t name;
    uint8_t rows;
    uint8_t columns;
    uint8_t textureDimension; // 0 for numeric entries
    int32_t count;
    int32_t offset; // index of the first word
};
static_assert(sizeof(ShaderPropertyDesc) == 16);

class ShaderPropertyBlock
{
public:
    explicit ShaderPropertyBlock(MemoryLabel label = kMemDynamicArray);
    // A view that borrows both arrays: never frees them, and copies them before growing. Inline, so
    // the device area (the render thread's replay, its tests) makes views without this library.
    ShaderPropertyBlock(ShaderPropertyDesc* entries, size_t entryCount, uint32_t* words, size_t wordCount) : m_Hash(0)
    {
        m_Entries.assign_external(entries, entries + entryCount);
        m_Words.assign_external(words, words + wordCount);
    }

    void Append(int32_t name, const uint32_t* source, int rows, int columns, int count);
    void AddFloat(int32_t name, float value);
    void AddVector(int32_t name, const float value[4]);
    void AddTexture(int32_t name, int dimension, uint32_t textureId);

    void SetFloat(int32_t name, float value) { SetVectorComponent(name, 1, 0, value); }
    void SetVector(int32_t name, const float value[4]);
    void SetTexture(int32_t name, int dimension, uint32_t textureId);
    void SetVectorComponent(int32_t name, int columns, int component, float value);
    // In linear colour space the value goes through the sRGB curve first (alpha included).
    void SetColorComponent(int32_t name, int columns, int component, float value);

    const float* FindFloat(int32_t name) const { return FindShaped(name, 1); }
    const float* FindVector(int32_t name) const { return FindShaped(name, 4); }
    // The 1 x 4 entry, r, g, b back to gamma in linear colour space; false when none.
    bool GetColor(int32_t name, ColorRGBA& out) const;

    void ComputeHash();
    int32_t GetHash() const { return m_Hash; }
    // No entries and no words, and the hash of no data.
    void Clear();
    const dynamic_array<ShaderPropertyDesc>& Entries() const { return m_Entries; }
    const dynamic_array<uint32_t>& Words() const { return m_Words; }

private:
    // The first entry of the name; null when none.
    ShaderPropertyDesc* FindEntry(int32_t name);
    const float* FindShaped(int32_t name, int columns) const;
    float* WordsAt(const ShaderPropertyDesc& entry) { return reinterpret_cast<float*>(m_Words.data() + entry.offset); }

    dynamic_array<ShaderPropertyDesc> m_Entries;
    dynamic_array<uint32_t> m_Words;
    int32_t m_Hash;
};

// sRGB curve inverse of GammaToLinearSpace.
float LinearToGammaSpace(float value);
