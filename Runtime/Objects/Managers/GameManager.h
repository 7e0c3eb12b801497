#pragma once
// Game managers: the once-per-process settings and services (global managers, read from the
// first data file at start-up) and the per-scene ones (level managers), each held in a fixed
// slot of the manager table.
//
// Owns: nothing; the table only points at managers, which clear their slots when released.
// Threads: main thread only.
// Failures: loading reports missing and duplicated managers in its result text and creates
// the ones the file lacks from code.

#include "Runtime/Objects/BaseObject.h"

#include <string>

class AwakeAfterLoadQueue;

class GameManager : public Object
{
public:
    static constexpr int kClassID = kClassID_GameManager;
    explicit GameManager(int memoryLabel) : Object(memoryLabel) {}
    void ReleaseOnMainThread() override;
    int ClassIDOfInstance() const override { return kClassID; }
    const char* GetObjectName() const override { return Object::GetClassName(this); }
    OLVEX_DECLARE_SERIALIZE
    // No field of its own; derived managers run it before theirs.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Object::Transfer(transfer);
    }

    virtual bool ReservedManagerHook() { return true; }
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager
{
public:
    static constexpr int kClassID = kClassID_GlobalGameManager;
    GlobalGameManager(int memoryLabel, ObjectCreationMode) : GameManager(memoryLabel) {}
    int ClassIDOfInstance() const override { return kClassID; }
};

class LevelGameManager : public GameManager
{
public:
    static constexpr int kClassID = kClassID_LevelGameManager;
    LevelGameManager(int memoryLabel, ObjectCreationMode) : GameManager(memoryLabel) {}
    int ClassIDOfInstance() const override { return kClassID; }
};

constexpr int kGameManagerSlotCount = 25;
constexpr int kLastGlobalManagerSlot = 20;

struct GameManagerTable
{
    Object* managers[kGameManagerSlotCount];
    int32_t classIDs[kGameManagerSlotCount];
};

enum GameManagerSlot : int
{
    kPlayerSettingsSlot = 0,
    kTagManagerSlot = 2,
    kScriptAssemblyManagerSlot = 5,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
};

GameManagerTable& GetGameManagerTable();
Object* GetGameManagerAt(int slot);
inline Object* GetGameManagerIfExists(int slot) { return GetGameManagerAt(slot); }
bool HasGameManagerAt(int slot);
void SetGameManagerAt(int slot, Object* manager);
// The class name the slot is reserved for.
const char* GetGameManagerSlotName(int slot);
void InitializeGameManagerClassIDs();

// One global manager of a data file: its class id and the id the persistent manager gave it.
struct FileManagerEntry
{
    int classID;
    InstanceID instanceID;
};
// The global managers stored in a data file, in any order. The persistent manager installs the
// source that reads its file table; without one a file holds no managers.
typedef void (*FileManagerListSource)(const char* path, dynamic_array<FileManagerEntry>& out);
void SetFileManagerListSource(FileManagerListSource source);

std::string PreloadGlobalGameManagers(const char* path);
std::string LoadGlobalGameManagers(const char* path, int mask);
std::string DescribeGlobalGameManagerProblems(int mask);
// After a scene's objects were read: wakes the managers read with it (the queue's manager
// bucket, emptied) and fills every slot, creating missing managers from code; of duplicates the
// one with the lowest id is taken and the duplication reported.
void RegisterLoadedGameManagers(AwakeAfterLoadQueue& queue);
void CollectLevelGameManagerIDs(dynamic_array<InstanceID>& out);
void DestroyLevelGameManagers();
