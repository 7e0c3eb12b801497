#pragma once
// The managed types that steer how a script's fields are serialized: the SerializeField and
// SerializePrivateVariables attributes, the ISerializationCallbackReceiver interface and the
// LayerMask value type. The field serializer (Runtime/Scripting/ManagedFieldSerialization.h)
// compares field classes with these by identity, through the scripting manager's built-in table.
// Threads: the main thread (game code); the records are read from any thread.

#include "Platform/Ravlet/Register.h"

#include <cstdint>

namespace OlvexEngine
{
// A private field that carries it is serialized.
class SerializeField : public sys::Attribute
{
    OLX_CLASS(SerializeField, sys::Attribute)
};

// Every private field of a class that carries it is serialized.
class SerializePrivateVariables : public sys::Attribute
{
    OLX_CLASS(SerializePrivateVariables, sys::Attribute)
};

// Called around serialization: OnBeforeSerialize before the fields are written,
// OnAfterDeserialize after they were read.
class ISerializationCallbackReceiver
{
    OLX_INTERFACE(ISerializationCallbackReceiver)
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

// A set of layers as one 32-bit mask.
struct LayerMask
{
    OLX_VALUE_TYPE(LayerMask)
    int32_t m_Mask;
};
static_assert(sizeof(LayerMask) == 4);
} // namespace OlvexEngine
