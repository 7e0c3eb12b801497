#pragma once
// FastPropertyName: a shader property name interned to an int32 index.
//
// Indices below 0x40000000 are ordinary names, numbered in interning order;
// a built-in device parameter gets its parameter index with the top two bits
// 01 (vector), 10 (matrix) or 11 (texture). -1 means "not interned".
// The name table exists between the start-up and the shutdown hooks; a name
// asked for before (during static initialisation) is queued and interned, in
// request order, when the table is created.
// Threads: main thread.

#include <cstdint>

struct FastPropertyName
{
    int32_t index = -1;

    void Init(const char* name);
    bool IsValid() const { return index != -1; }
    // The interned text; "<noninit>" for -1 and for identifiers no table holds.
    const char* GetName() const;
};

// The start-up and shutdown hook pair of the name table; registered with
// order 0 by this module.
void InitializeShaderPropertyNames(void* userData);
void CleanupShaderPropertyNames(void* userData);
