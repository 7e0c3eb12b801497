/*
 * Moves an object's serialized state through memory by running its own serialize operations with
 * different serializers. Copying between objects chains the write and the read with the same
 * option, then wakes the destination. The collector reuses the reference-remap operation purely as
 * a way to visit references.
 */
#include "Runtime/Persistence/ObjectCopies.h"

#include "Runtime/Objects/PersistentBridge.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Reset();
    const ClassRegistration* registration = FindClassRegistration(object.ClassIDOfInstance());
    // A class without a registration gets size 0.
    const size_t size = registration != nullptr && registration->instanceSize > 0 ? registration->instanceSize : 0;
    TypeTreeSerializer serializer(tree, options, &object, size);
    object.SerializeTypeTree(serializer);
}

void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, uint32_t options)
{
    bytes = dynamic_array<uint8_t>(bytes.label()); // the old content and its storage go first
    MemoryCacheWriter sink(bytes);
    DirectWriteSerializer writer(options);
    writer.GetCachedWriter().InitWrite(sink);
    object.SerializeDirectWrite(writer);
    const size_t written = writer.GetCachedWriter().GetPosition();
    // Completing comes first in this test, so the array has its final size when it is compared
    // with the bytes produced.
    if (!writer.GetCachedWriter().CompleteWriting() || written != bytes.size())
        OLVEX_ERROR("Error while writing serialized data.");
}

void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options)
{
    MemoryCacheReader source(bytes);
    DirectReadSerializer reader(options, object.MemoryLabelOf());
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    object.SerializeDirectRead(reader);
    // A read past the bytes stops the cursor where it failed: the error flag tells, not the end.
    const size_t end = reader.GetCachedReader().End();
    // Unread bytes at the end are accepted: stopping at 80 of 100 is no error.
    if (reader.GetCachedReader().HasFailed() || end > bytes.size())
        OLVEX_ERROR("Error while reading serialized data.");
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.ClassIDOfInstance() != destination.ClassIDOfInstance())
    {
        OLVEX_ERROR("Source and Destination Types do not match");
        return;
    }
    // Script instances can share a class id and still have different fields, so their type trees
    // must match as well. Both checks come before the first write.
    if (source.IsScriptInstance())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTree(source, sourceTree, kSerializeForCopy);
        GenerateTypeTree(destination, destinationTree, kSerializeForCopy);
        if (!CompareTypeTrees(sourceTree.Root(), destinationTree.Root()))
        {
            OLVEX_ERROR("Source and Destination Types do not match");
            return;
        }
    }
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(source, bytes, kSerializeForCopy);
    // No reference is redirected, so the destination ends up referring to the same objects as the
    // source.
    ReadObjectFromVector(destination, bytes, kSerializeForCopy);
    destination.AwakeAfterLoad(4);
}

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID id, uint32_t metaFlags)
{
    // Null and unflagged references end the walk here.
    if ((metaFlags & kCollectReferenceFlag) == 0 || id == 0)
        return id;
    Object* object = ResolveLoadedReference(id, false);
    // The set is the visited mark: an object enters it before its references are walked, so
    // cycles end.
    if (object == nullptr || !m_Collected.insert(id).second)
        return id;
    // Walking the object calls back into this functor for each reference. With A and B referring
    // to each other, A enters, then B, and B's reference to A stops at the failed insert.
    ReferenceRemapSerializer remap(0, false);
    remap.SetGenerateIDFunctor(this);
    object->SerializeReferenceRemap(remap);
    // Returning the same id means the walk leaves the visited object's references as they were.
    return id;
}

void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected)
{
    IDCollectorFunctor collector(collected);
    // Starting from the object's own id puts it into the set too. Ids the caller's set already
    // holds count as visited, so nothing is followed from them.
    collector.GenerateInstanceID(object.GetInstanceID(), kCollectReferenceFlag);
}
