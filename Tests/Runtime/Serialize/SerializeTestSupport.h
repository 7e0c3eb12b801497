#pragma once
// Fixtures shared by the serialization tests: the start-up the serializers rely on (common
// strings, rename table, class names), byte writers and readers over memory, and small classes
// with transfer bodies.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstdint>
#include <string>
#include <vector>

void EnsureSerializationRuntime();

// Turns a little-endian stream into big-endian following the tree: every primitive wider than a
// byte reversed, counts included. Byte arrays are left as they are.
void SwapNode(TypeTreeIterator node, uint8_t* data, size_t& position);

// Writes a value with the direct writer into bytes.
template <class T>
dynamic_array<uint8_t> WriteDirect(T& value, uint32_t options = 0)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    DirectWriteSerializer writer(options);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(value, T::GetTypeString());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads bytes into a value with the direct or swapped reader; answers the final position. The
// object's range is the first rangeSize bytes (all of them by default); the reader reads for an
// object of the given memory label.
template <class Serializer, class T>
size_t ReadStreamed(const dynamic_array<uint8_t>& bytes, T& value, uint32_t options = 0, size_t rangeSize = SIZE_MAX,
                    MemoryLabel label = kMemSerialization)
{
    MemoryCacheReader source(bytes);
    Serializer reader(options, label);
    reader.GetCachedReader().Init(&source, 0, rangeSize == SIZE_MAX ? bytes.size() : rangeSize);
    reader.TransferRoot(value, T::GetTypeString());
    return reader.GetCachedReader().End();
}

// Reads bytes stored under `storedTree` into value with the converting read, for an object of the
// given memory label.
template <class T>
void ReadConverting(const TypeTree& storedTree, const dynamic_array<uint8_t>& bytes, T& value, uint32_t options = 0,
                    const char* className = nullptr, MemoryLabel label = kMemSerialization)
{
    MemoryCacheReader source(bytes);
    ConvertingReadSerializer reader;
    reader.Bind(storedTree.Root(), 0, bytes.size(), options, label);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    reader.TransferRoot(value, className != nullptr ? className : T::GetTypeString());
    reader.GetCachedReader().End();
}

// Stores `old` (tree and bytes) and reads it into `current` with the converting read.
template <class Old, class New>
void Convert(Old& old, New& current, const char* className = nullptr)
{
    TypeTree tree;
    GenerateTypeTreeOf(old, className != nullptr ? className : Old::GetTypeString(), tree, 0);
    dynamic_array<uint8_t> bytes = WriteDirect(old);
    ReadConverting(tree, bytes, current, 0, className);
}

inline dynamic_array<uint8_t> Bytes(std::initializer_list<uint8_t> list)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    for (uint8_t b : list)
        bytes.push_back(b);
    return bytes;
}

// Writes a big-endian 32-bit value over bytes [at, at + 4) (headers of stored files are big-endian).
inline void PutBE(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
