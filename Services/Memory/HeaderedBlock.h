#pragma once
// Private: the [gap][8-byte header][data] block layout shared by the default allocator and
// the large allocations of the pool heap.

#include <cstddef>

void* WriteHeaderedBlock(void* raw, size_t size, int align);
size_t HeaderedBlockSize(const void* ptr);
void* HeaderedBlockRaw(const void* ptr);
