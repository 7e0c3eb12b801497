#pragma once
// The serialized (blob) form of the animation runtime's records: for every record kind its field
// list for the BlobWriter (fields in record order, each at its natural alignment, pointers
// followed by their targets depth first), the byte size of that form for a target, and the
// checked load of a blob that comes from a file.
//
// Writing: the engine writes memories (to compact or save them); the data writer writes the
// constants. A blob written for the running platform (target kBlobNativeTarget) has exactly the
// in-memory layout and, copied into a 16-aligned block, is used in place.
//
// Loading: a blob from a file is only trusted once every offset, count and index it holds has
// been checked against its own length and the arrays it indexes; a blob that fails is refused
// with one error naming the field, and nothing in it is followed. A loaded blob is one block
// from the given allocator (16-aligned), freed at once with Deallocate. Threads: any; the
// functions touch only what they are given.

#include "Runtime/Animation/Movanto/AvatarRecords.h"
#include "Runtime/Animation/Movanto/ClipCurves.h"
#include "Runtime/Animation/Movanto/ControllerRecords.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Serialize/BlobWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace movanto
{
// Field lists (BlobFieldsFunc) of each record kind.
void ValueArrayFields(BlobWriter& writer, const void* record);
void ValueArrayConstantFields(BlobWriter& writer, const void* record);
void StateMachineMemoryFields(BlobWriter& writer, const void* record);
void ControllerMemoryFields(BlobWriter& writer, const void* record);
void AvatarMemoryFields(BlobWriter& writer, const void* record);
void SkeletonFields(BlobWriter& writer, const void* record);
void SkeletonPoseFields(BlobWriter& writer, const void* record);
void HumanConstantFields(BlobWriter& writer, const void* record);
void AvatarConstantFields(BlobWriter& writer, const void* record);
void ClipCurveSetFields(BlobWriter& writer, const void* record);
void ClipMotionConstantFields(BlobWriter& writer, const void* record);

// The record alone (not what it points to), for a target and the writer's options.
size_t ValueArrayBlobSize(int target);
size_t ControllerMemoryBlobSize(int target);
size_t StateMachineMemoryBlobSize(int target);
size_t AvatarMemoryBlobSize(int target);

// Each reserves its record at the end of the writer's buffer and writes it with its subtree.
void WriteValueArrayBlob(BlobWriter& writer, const ValueArray& values);
void WriteControllerMemoryBase(BlobWriter& writer, const ControllerMemory& memory);
void WriteAvatarMemoryBase(BlobWriter& writer, const AvatarMemory& memory);
void WriteSkeletonBlob(BlobWriter& writer, const Skeleton& skeleton);
void WriteAvatarConstantBlob(BlobWriter& writer, const AvatarConstant& avatar);
void WriteClipCurveSetBlob(BlobWriter& writer, const ClipCurveSet& set);
void WriteClipMotionConstantBlob(BlobWriter& writer, const ClipMotionConstant& clip);

// The checks alone: true when the blob of that kind at the start of bytes is sound; otherwise
// false with the reason in error.
bool CheckValueArrayBlob(const void* bytes, size_t size, std::string& error);
bool CheckControllerMemoryBlob(const void* bytes, size_t size, std::string& error);
bool CheckAvatarMemoryBlob(const void* bytes, size_t size, std::string& error);
bool CheckSkeletonBlob(const void* bytes, size_t size, std::string& error);
bool CheckAvatarConstantBlob(const void* bytes, size_t size, std::string& error);
bool CheckClipCurveSetBlob(const void* bytes, size_t size, std::string& error);
bool CheckClipMotionConstantBlob(const void* bytes, size_t size, std::string& error);

// Checked, then copied once into a block of the allocator; null (and one error reported) for a
// blob that fails its checks.
ValueArray* LoadValueArrayBlob(const void* bytes, size_t size, memory::Allocator& allocator);
ControllerMemory* LoadControllerMemoryBlob(const void* bytes, size_t size, memory::Allocator& allocator);
AvatarMemory* LoadAvatarMemoryBlob(const void* bytes, size_t size, memory::Allocator& allocator);
Skeleton* LoadSkeletonBlob(const void* bytes, size_t size, memory::Allocator& allocator);
AvatarConstant* LoadAvatarConstantBlob(const void* bytes, size_t size, memory::Allocator& allocator);
ClipCurveSet* LoadClipCurveSetBlob(const void* bytes, size_t size, memory::Allocator& allocator);
ClipMotionConstant* LoadClipMotionConstantBlob(const void* bytes, size_t size, memory::Allocator& allocator);
} // namespace movanto
