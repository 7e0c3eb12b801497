#pragma once
// Object cloning: a new object, or a whole game-object hierarchy, made from an existing one.
// Every copy is created first (game objects and transforms structurally, everything else by
// class), then each copy's persistent state is written from its source into memory blocks and
// read back, references into the cloned set are redirected to the copies, and the copies are
// awakened the way freshly loaded objects are (mode 4). The result is named "<name>(Clone)".
//
// Owns: nothing beyond one call; the copies are ordinary runtime objects.
// Threads: main thread. Creating the copies holds the object-map lock; copying and awakening
// run without it.
// Failures: the source must be a live object (script callers check for null first). A class
// without a factory gets no copy: references to it stay on the source and the result is null
// when the source itself cannot be produced.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"

// Pairs {source id, copy id}; sorted by source id once every copy exists.
struct CloneRemapPair
{
    InstanceID source;
    InstanceID copy;
};
typedef dynamic_array<CloneRemapPair> TempRemapTable;

// Maps an id of the cloned set to its copy's id; any other id stays.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override;

private:
    const TempRemapTable& m_Table;
};

// An in-memory output of 256-byte blocks; one writer serves every object of a clone, and the
// block list grows only with the largest object.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;
    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Sets the data length; the list becomes (bytes / 256) + 1 blocks long.
    bool CompleteWriting(size_t finalSize) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Size; }

    uint8_t** Blocks() { return m_Blocks.data(); }
    size_t BlockCount() const { return m_Blocks.size(); }
    int LockedBlocks() const { return m_Locked; }

private:
    void ResizeBlocks(size_t count);

    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    size_t m_Size = 0;
    int m_Locked = 0;
};

// The complete clone of one object or hierarchy, awakened.
Object* CloneObject(Object& source);
// Clones like CloneObject and places the copy's transform at the world pose; the caller then
// runs AwakeClones with the same table.
Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table);
// Creates the copies, copies their state and names the result; nothing is awakened.
Object* CloneObjectImpl(Object& source, TempRemapTable& table);
// Hide flags 0 on every copy, then one awakening of all of them with mode 4.
void AwakeClones(TempRemapTable& table);
