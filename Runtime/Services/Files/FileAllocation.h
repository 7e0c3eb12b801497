#pragma once
// Private to Files: the one place where this folder allocates, so that every block
// carries the memory label it belongs to.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

enum FileMemoryLabel : int
{
    kFileLabelFile,
    kFileLabelResource,
    kFileLabelTempAlloc,
};

inline void* FileAlloc(size_t size, size_t align, FileMemoryLabel)
{
    if (align < alignof(std::max_align_t))
        align = alignof(std::max_align_t);
    void* block = nullptr;
    if (posix_memalign(&block, align, size == 0 ? 1 : size) != 0)
        return nullptr;
    return block;
}

inline void FileFree(void* block, FileMemoryLabel)
{
    free(block);
}

template <typename T, typename... Args>
T* FileNew(FileMemoryLabel label, Args&&... args)
{
    void* block = FileAlloc(sizeof(T), alignof(T), label);
    return block == nullptr ? nullptr : new (block) T(std::forward<Args>(args)...);
}

template <typename T>
void FileDelete(T* object, FileMemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    FileFree(object, label);
}
