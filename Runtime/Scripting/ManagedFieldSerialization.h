#pragma once
// Serialization of a script's managed fields: the fields of a script behaviour's managed instance
// travel with its native fields in every serializer kind (direct read and write, byte-swapped
// read, converting read, type tree, reference remap). The script behaviour's transfer body ends
// by calling SerializeManagedFields with its instance.
//
// Which fields take part: instance fields that are public, or carry SerializeField, or belong to
// a class carrying SerializePrivateVariables; never static, readonly, not-serialized, delegate or
// System.Object fields, nor fields whose name holds a '.'. Base classes come first (the engine's
// own bases contribute nothing), then declaration order. Types: the primitives, strings, enums
// over Int32 and Byte, the engine value types (Vector2/3/4, Rect, Quaternion, Matrix4x4, Bounds,
// Color, Color32, LayerMask), references to engine objects, serializable classes of the script
// assemblies (nested inline, at most 8 deep), and arrays, List<T> or registered
// growable lists (RegisterListLayout) of any of these.
//
// Binary form: the fields one after another in that order, in the serializer's byte order,
// padded to 4 bytes after 1- and 2-byte values, strings, and arrays of 1- or 2-byte elements;
// arrays and strings are an int32 count then the elements; references are int32 file id and
// int64 path id.
//
// Each script class gets its command lists built once per kind (the reflection work) and cached
// on its ScriptClassCache; the byte-swapped read and calls without a cache build a temporary list.
// Threads: the main thread or the loading thread (the cache is published by compare-and-swap).
// Failures: unsupported enums and the depth limit are reported when a list is built and their
// fields left out; counts and lengths beyond the object's bytes take the reader's corrupt-data
// path and read as empty; a reference to an object of another class reads as null.

#include "Runtime/Scripting/ScriptApi.h"

#include <cstdint>

class ScriptClassCache;

// Command-list keys: the kind code, with 0x100 for lists that keep only what can hold a reference.
enum ManagedFieldKind : uint16_t
{
    kManagedFieldDirectRead = 1,
    kManagedFieldSwappedRead = 2,
    kManagedFieldDirectWrite = 3,
    kManagedFieldConvertingRead = 5,
    kManagedFieldTypeTree = 6,
    kManagedFieldReferenceRemap = 7 | 0x100,
};

void SerializeManagedFields(DirectWriteSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache);
void SerializeManagedFields(DirectReadSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache);
void SerializeManagedFields(SwappedReadSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache);
void SerializeManagedFields(ConvertingReadSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache);
void SerializeManagedFields(TypeTreeSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache);
void SerializeManagedFields(ReferenceRemapSerializer& transfer, rt::Object* instance, ScriptClass klass,
                            ScriptClassCache* cache);

// Growable lists that field storage keeps as it keeps List<T>: the positions of the items array,
// the count and the change counter (-1: none) among the list class's own fields. The class
// library's List<T> is known; a script assembly adds its own generic list class of one argument
// by name and image, from that class's registration, which runs before any field of the class
// is planned. Threads: any (registrations are few; lookups happen while plans are built).
struct ScriptListLayout
{
    int itemsField = -1;
    int countField = -1;
    int versionField = -1;
};
void RegisterListLayout(const char* genericName, const char* imageName, ScriptListLayout layout);
// False for classes that are not known lists or lack the fields the layout names.
bool FindListLayout(ScriptClass klass, ScriptListLayout* layout);

// The number of commands a fresh list of that key holds for the class (fields, nested fields,
// callbacks); -1 without a scripting manager.
int CountManagedFieldCommands(ScriptClass klass, uint16_t key);

// Frees what a ScriptClassCache's field-command slot holds (null does nothing).
void FreeFieldCommandCache(void* cache);
