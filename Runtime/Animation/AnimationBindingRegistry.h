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

#include "Runtime/Services/Containers/DynamicArray.h"

#include <cstdint>

class Object;
class Transform;
struct BoundValueSlot;
struct CurveBindingKey;
namespace rt
{
struct ClassRecord;
}
using ScriptClass = const rt::ClassRecord*;

// A handler of values bound by custom type.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundValueSlot& slot) = 0;
    virtual void SetFloatValue(const BoundValueSlot& slot, float value) = 0;
    virtual void SetObjectValue(const BoundValueSlot& slot, int32_t instanceID) = 0;
    virtual int32_t GetObjectValue(const BoundValueSlot& slot) = 0;
    // Turns an attribute name into a key of this handler.
    virtual bool ParseAttribute(const char* attribute, bool objectReference, CurveBindingKey& key) = 0;
    // Binds the key on the target, writing the slot's head; the value type, or -1 when it cannot.
    virtual int32_t BindValue(Object& target, const CurveBindingKey& key, void*& head) = 0;
};

// One curve target as the animation data names it.
struct CurveBindingKey
{
    // CRC-32 of the target's "/"-joined path below the Animator's root; 0 is the root itself.
    uint32_t path;
    // Transform: 1 position, 2 rotation, 3 scale. Game object: CRC-32 of "m_IsActive". Field:
    // CRC-32 of its "."-joined field path. Handler-served: the handler's own number.
    uint32_t attribute;
    // Instance id of the script asset; read only for class 114.
    int32_t script;
    uint16_t classID;
    // 0 for a field or transform value, else the handler's index.
    uint8_t customType;
    // 1: integer values holding instance ids; 0: floats.
    uint8_t isObjectReference;
};
static_assert(sizeof(CurveBindingKey) == 16 && offsetof(CurveBindingKey, classID) == 12 &&
              offsetof(CurveBindingKey, isObjectReference) == 15);

// Value kinds of a slot (and of field-table entries).
enum BoundValueKind : int32_t
{
    kBoundNone = 0,
    kBoundFloatField = 5,
    kBoundBoolField = 6,
    kBoundActiveFlag = 7,
    kBoundObjectField = 9,
};

// Value types answered by binding; object references answer the referenced class id.
enum BoundValueType : int32_t
{
    kBoundValueUnbound = -1,
    kBoundValueBool = 100001,
    kBoundValueFloat = 100002,
};

// One bound float or object-reference curve.
struct BoundValueSlot
{
    // The field's address for kinds 5, 6 and 9; a word the handler wrote for handler-served values.
    void* head = nullptr;
    // BoundValueKind, or the custom type of a handler-served value.
    int32_t kind = kBoundNone;
    IAnimationBinding* handler = nullptr;
    // The object that owns the value: component, game object or the script's behaviour.
    Object* target = nullptr;

    void Clear() { *this = BoundValueSlot(); }

    // Flag kinds take |value| > 0.001. True when a float or flag field changed; the active flag
    // and handler-served values report no change.
    bool SetFloat(float value) const;
    float GetFloat() const;
    // True when the stored reference changed; an id that resolves to nothing stores null.
    bool SetObject(int32_t instanceID) const;
    int32_t GetObject() const;
};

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

private:
    int32_t BindKey(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot, bool objectKey);
    int32_t BindHandlerValue(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot);
    int32_t BindScriptField(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot);
    int32_t BindComponentField(const CurveBindingKey& key, Transform& transformAtPath, BoundValueSlot& slot);
};

// Appends (class id, index) and stores the handler at the index (a later registration of an index
// replaces its handler); false, with nothing changed, for an index outside the handler table.
bool RegisterAnimationBinding(AnimationBindingRegistry& registry, int classID, int bindingIndex, IAnimationBinding* binding);

// The process's registry, null while the animation module does not exist.
AnimationBindingRegistry* AnimationBindingRegistryInstance();
void CreateAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();
