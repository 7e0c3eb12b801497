#pragma once
// Binding ids by name: every animated value is addressed by the CRC-32 of its name. The known
// value table gives the ids of 103 well-known values by index (43 is "GravityWeight"); the
// generic binding table names the 155 root-motion, goal, muscle, finger and translation values
// a clip's curves bind to, with (index, hash) pairs sorted by hash for lookup.
//
// Both tables are built once, on first use, behind a guard that makes concurrent first callers
// wait; afterwards they are only read, from any thread.

#include <cstdint>

namespace movanto
{
constexpr int kKnownValueCount = 103;
constexpr int kGenericBindingCount = 155;
constexpr int kGenericBindingNameLength = 128;

struct KnownValueName
{
    uint32_t hash;
    const char* name;
};

struct NameHashPair
{
    uint32_t index;
    uint32_t hash;
};

struct GenericBindingTable
{
    char names[kGenericBindingCount][kGenericBindingNameLength];
    NameHashPair sorted[kGenericBindingCount]; // ascending hash
};

// CRC-32 of the name's bytes: the id of every animated value.
uint32_t BindingId(const char* name);

const KnownValueName* KnownValueNames();
uint32_t KnownValueId(int index);
// True when a's hash is below b's (unsigned).
bool CompareNameHashes(const NameHashPair& a, const NameHashPair& b);

const GenericBindingTable& GenericBindings();
// The generic binding index of a curve's attribute hash, -1 when none.
int32_t FindGenericBinding(uint32_t hash);
} // namespace movanto
