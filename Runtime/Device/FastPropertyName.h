#pragma once
// FastPropertyName: a shader property name interned to an int32 index.
//
// Indices below 0x40000000 are ordinary names, numbered in interning order;
// a built-in device parameter gets its parameter index with the top two bits
// 01 (vector), 10 (matrix) or 11 (texture). -1 means "not interned".
// The name table exists between the start-up and the shutdown hooks; a name
// asked for before (during static initialisation) is queued and interned, in
// request order, when the table is created.
// An ordinary name keeps its index for the life of the process: a table made
// again after a shutdown (an engine restarted in the same process) holds the
// earlier tables' names under their old indices before anything else, so an
// index kept from an earlier run names the same text, and new names number on.
// Threads: any; one lock guards the table, since the device's program
// reflection may intern on the render thread while the main thread does.

#include <cstdint>

struct FastPropertyName
{
    int32_t index = -1;

    void Init(const char* name);
    bool IsValid() const { return index != -1; }
    // The interned text; "<noninit>" for -1 and for identifiers no table holds.
    const char* GetName() const;

    // The index of a name, interning it when new. Only after the table exists.
    static int32_t IndexOf(const char* name);
    // The index of the interned name whose PropertyNameHash is hash, or -1; among equal hashes the
    // last name in byte order wins. -1 while the table is down.
    static void FindByNameHash(FastPropertyName* out, uint32_t hash);

    // The name table's start-up and shutdown hooks (order 0, registered by this module).
    static void StaticInitialize();
    static void StaticCleanup();
};

// A 28-bit hash of a name (CRC-32 of its bytes, low 28 bits), as animation bindings store it.
uint32_t PropertyNameHash(const char* name);
