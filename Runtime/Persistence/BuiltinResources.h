#pragma once
// BuiltinResources: the engine's own assets (shaders, textures, meshes, fonts, scripts) stored
// in its default resource file, found by class and file name. Entries get their instance ids
// when the table is built; each object is read from the file the first time it is asked for.
//
// Owns: the entry table (label Resource). The table is created empty by a start-up hook and
// freed by its shutdown hook; the graphics start-up fills it (InitializeBuiltinResources) and
// the graphics clean-up destroys the loaded objects (CleanupBuiltinResources).
// Threads: main thread only.
// Failures: a name without an entry, an object that cannot be loaded or one of another class
// reports "The resource <name> could not be loaded from the resource file!" and answers null.
// Before the table is built only a few early names are answered, the rest silently with null.

#include "Runtime/Objects/BaseObject.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kDefaultResourcesPath = "Library/olvex default resources";

class BuiltinResources
{
public:
    struct Entry
    {
        const char* name;
        int32_t classID;
        int64_t localIdentifier;
        InstanceID instanceID;
    };

    // Registers every built-in resource, then sorts the entries by name and class.
    void Initialize();
    void Register(int64_t localIdentifier, const char* name, int classID);
    // 0 when there is no entry; loads nothing.
    InstanceID FindInstanceID(int classID, const std::string& name) const;
    // The object, loaded on first use; null (reported) when it cannot be given.
    Object* GetResource(int classID, const std::string& name);
    // Destroys the loaded objects now and empties the table.
    void DestroyResources();

    bool IsReady() const { return m_Ready; }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }

private:
    std::vector<Entry> m_Entries;
    std::string m_ResourcePath;
    bool m_Ready = false;
};

// The process-wide table; null before its start-up hook ran.
BuiltinResources* GetBuiltinResources();
// The hook's two halves (also for tests that need a fresh table).
void CreateBuiltinResources();
void DestroyBuiltinResources();
// Graphics start-up: builds the table and marks it initialised.
void InitializeBuiltinResources();
// Graphics clean-up: destroys the loaded objects when the table was initialised.
void CleanupBuiltinResources();
bool AreBuiltinResourcesInitialized();

