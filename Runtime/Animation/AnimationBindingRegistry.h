#pragma once
// The animation-binding registry: how a curve key of an Animator's data (a path below the
// Animator, a class, an attribute hash) becomes a bound value slot that is read and written
// every frame without searching. It holds the handlers other areas register for values they
// serve themselves (by custom binding type) and, per native class and per script class, the
// table of bindable float, flag and object-reference fields found through their type trees.
//
// One per process, made with the animation module and freed with it (label "Animation"); the
// module object's RegisterBinding fills the handlers. Threads: main thread only, no lock.
// Failures: a key that cannot be bound (no component, no field, wrong kind, no handler, or the
// handler refuses) leaves its slot with kind 0 and answers -1; nothing is reported.

#include "Services/Containers/DynamicArray.h"
#include "Runtime/Startup/AnimationBindingInterface.h"

#include <cstdint>

class Object;
class Transform;
namespace rt
{
struct ClassRecord;
}
using ScriptClass = const rt::ClassRecord*;

// The bindable fields of one class: sorted by field hash (unsigned), searched by binary search.
struct FieldBindingTable
{
    struct Entry
    {
        uint32_t hash;
        int32_t offset;
        int32_t kind;
        // The class id of a referenced object (kind 9), else -1.
        int32_t referencedClassID;
    };

    ScriptClass scriptClass; // null for a native class
    int32_t classID;
    int32_t count;
    Entry* entries;

    // The entry whose hash equals the attribute, or null.
    const Entry* Find(uint32_t attribute) const;
};

class TypeTree;
// The table of a type tree: float and flag fields with an offset (for a script class, those whose
// offset carries the top bit), and, for a script class, its engine-object references found among
// the root's direct children. One block under "Animation"; free with FreeFieldBindingTable.
FieldBindingTable* BuildFieldBindingTable(const TypeTree& tree, ScriptClass scriptClass, int32_t classID);
void FreeFieldBindingTable(FieldBindingTable* table);

struct AnimationBindingRegistration
{
    int32_t classID;
    int32_t bindingIndex;
};

struct AnimationBindingRegistry
{
    static constexpr int kHandlerCount = 25;
    static constexpr int kClassTableCount = 321;

    AnimationBindingRegistry();
    ~AnimationBindingRegistry();
    AnimationBindingRegistry(const AnimationBindingRegistry&) = delete;
    AnimationBindingRegistry& operator=(const AnimationBindingRegistry&) = delete;

    // The value type; the slot is cleared first and stays kind 0 when the key cannot be bound.
    int32_t BindFloatKey(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot);
    int32_t BindObjectKey(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot);
    // Script tables are rebuilt at their class's next binding.
    void DropScriptTables();

    dynamic_array<AnimationBindingRegistration> registrations{kMemDynamicArray};
    IAnimationBinding* handlers[kHandlerCount] = {};
    // By class id, built on first use.
    dynamic_array<FieldBindingTable*> classTables{kMemDynamicArray};
    // One per script class, searched linearly.
    dynamic_array<FieldBindingTable*> scriptTables{kMemDynamicArray};
    uint32_t activeFlagHash;
    // CRC-32 of "m_Enabled": on a script behaviour it is served by the handler registered for
    // class 114, since the flag is the behaviour's own, not a field of its script.
    uint32_t enabledHash;

private:
    int32_t BindKey(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot, bool objectKey);
    int32_t BindHandlerValue(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot);
    int32_t BindScriptField(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot);
    int32_t BindComponentField(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot);
};

// Appends (class id, index) and stores the handler at the index (a later registration of an index
// replaces its handler); false, with nothing changed, for an index outside the handler table.
bool RegisterAnimationBinding(AnimationBindingRegistry& registry, int classID, int bindingIndex, IAnimationBinding* binding);

// Whether a handler registered for the class or one it derives from takes the attribute text
// (script behaviours aside: their flag is known by its hash when bound); the key then holds the
// handler's attribute and its custom type. Nothing changes in the key when none does.
bool ParseHandledAttribute(const AnimationBindingRegistry& registry, int classID, const char* attribute,
                           bool objectReference, CurveBindingKey& key);
// Whether any handler ParseHandledAttribute asks is registered for the class or a base of it.
bool HandlesAttributesOf(const AnimationBindingRegistry& registry, int classID);

// The process's registry, null while the animation module does not exist.
AnimationBindingRegistry* AnimationBindingRegistryInstance();
void CreateAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();
