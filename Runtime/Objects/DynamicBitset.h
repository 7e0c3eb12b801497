#pragma once
// DynamicBitset: a growable set of bits in 32-bit words, every word under one memory label.
// Bits past the bit count in the last word are kept 0.
// Threads: none of its own; the owner serialises writes. Reads of a finished set are safe
// from any thread.

#include "Services/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

class DynamicBitset
{
public:
    explicit DynamicBitset(MemoryLabel label) : m_Words(label) {}

    // Existing words are kept, new words are zero, unused bits of the last word cleared.
    void resize(size_t bitCount)
    {
        const size_t words = (bitCount + 31) / 32;
        m_Words.resize_initialized(words, 0u, false);
        m_BitCount = bitCount;
        if (words != 0 && (bitCount & 31) != 0)
            m_Words[words - 1] &= (1u << (bitCount & 31)) - 1u;
    }
    size_t size() const { return m_BitCount; }
    size_t word_count() const { return m_Words.size(); }

    bool test(size_t bit) const
    {
        return bit < m_BitCount && (m_Words[bit >> 5] >> (bit & 31) & 1u) != 0;
    }
    void set(size_t bit, bool value)
    {
        if (bit >= m_BitCount)
            return;
        const uint32_t mask = 1u << (bit & 31);
        if (value)
            m_Words[bit >> 5] |= mask;
        else
            m_Words[bit >> 5] &= ~mask;
    }
    uint32_t word(size_t index) const { return m_Words[index]; }
    const uint32_t* words() const { return m_Words.data(); }

private:
    dynamic_array<uint32_t> m_Words;
    size_t m_BitCount = 0;
};
