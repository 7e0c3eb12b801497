#pragma once
// What a handler of custom-bound animation values sees: the key of one curve target, the bound
// value slot the animation system reads and writes every frame, and the handler interface. Areas
// below the animation module implement handlers for values they serve themselves (renderer
// materials, sprites) and register them through IAnimation::RegisterBinding.
//
// Threads: main thread only, inside the animation system's binding and sampling passes.

#include <cstddef>
#include <cstdint>

class Object;
struct BoundValueSlot;
struct CurveBindingKey;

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

