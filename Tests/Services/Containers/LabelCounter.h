#pragma once
// Counts live blocks and bytes under one memory label, as the router accounts
// them, so tests can see what a container allocated and freed.

#include "Services/Memory/MemoryRouter.h"

#include <gtest/gtest.h>

class LabelCounter
{
public:
    explicit LabelCounter(MemoryLabel label) : m_Label(label), m_Blocks(Blocks()), m_Bytes(Bytes()) {}

    // Blocks and bytes allocated since construction and not yet freed.
    int NewBlocks() const { return Blocks() - m_Blocks; }
    long NewBytes() const { return static_cast<long>(Bytes()) - static_cast<long>(m_Bytes); }

    // The router keeps per-label accounting only when it sends labels straight to the heap.
    static bool Available() { return GetMemoryRouter()->Mode() == MemoryRouterMode::Direct; }

private:
    int Blocks() const { return GetMemoryRouter()->LabelAllocationCount(m_Label); }
    size_t Bytes() const { return GetMemoryRouter()->LabelUsedBytes(m_Label); }

    MemoryLabel m_Label;
    int m_Blocks;
    size_t m_Bytes;
};

#define REQUIRE_LABEL_ACCOUNTING()                                                  \
    do                                                                              \
    {                                                                               \
        if (!LabelCounter::Available())                                             \
            GTEST_SKIP() << "label accounting needs the sanitizer build's router"; \
    } while (0)
