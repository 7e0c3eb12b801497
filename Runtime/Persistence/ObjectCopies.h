#pragma once
// Services on an object's serialized state that need no file: its type tree, writing it into a
// byte array and reading it back, copying it from one object into another of the same class,
// and collecting every object reachable through its collected references.
//
// Threads: main thread (the copies wake the destination; the collector may load objects).
// Failures: a copy between different classes, a short write and a read past the bytes are
// logged as errors; a refused copy leaves the destination untouched, a short read leaves zeros
// in the fields past the data.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <set>

// Serializer option of in-memory copies.
constexpr uint32_t kSerializeForCopy = kRemapForCloning;
// Meta flag of the references the collector follows.
constexpr uint32_t kCollectReferenceFlag = 0x40;

// Resets the tree and runs the object's type-tree operation over it; field offsets are recorded
// within the instance size its class registered.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options);

// The array is emptied first, then holds exactly the object's direct-write form.
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, uint32_t options);
void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options);

// Copies the serialized state of `source` into `destination` and wakes it (awake mode 4).
void CopySerialized(Object& source, Object& destination);

// The reference-remap callback of the collection: follows references flagged for collection,
// adds each object it reaches once, and answers every id unchanged.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& collected) : m_Collected(collected) {}
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override;

private:
    std::set<InstanceID>& m_Collected;
};

// Adds the object and every object reachable from it through collected references to the set.
void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected);
