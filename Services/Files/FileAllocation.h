#pragma once
// Private to Files: how this folder allocates. Every block carries its memory label; an
// allocation the router cannot serve is reported by the router and gives null.

#include "Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <new>
#include <utility>

static const MemoryLabel kFileLabelFile = kMemFile;
static const MemoryLabel kFileLabelResource = kMemResource;
static const MemoryLabel kFileLabelTempAlloc = kMemTempAlloc;

#define FileAlloc(size, align, label) \
    LabelAllocEx((size), (int)(align), (label), 0, __FILE__, __LINE__)

inline void FileFree(void* block, MemoryLabel label)
{
    if (block != nullptr)
        LabelFree(block, label);
}

template <typename T, typename... Args>
T* FileNew(MemoryLabel label, Args&&... args)
{
    void* block = LabelAllocEx(sizeof(T), (int)alignof(T), label, 0, __FILE__, __LINE__);
    return block == nullptr ? nullptr : new (block) T(std::forward<Args>(args)...);
}

template <typename T>
void FileDelete(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelFree(object, label);
}
