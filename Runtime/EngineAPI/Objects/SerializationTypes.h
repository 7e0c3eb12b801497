#pragma once
// The managed types that steer how a script's fields are serialized: the SerializeField and
// SerializePrivateVariables attributes, the ISerializationCallbackReceiver interface (LayerMask is
// DeviceClasses.h's); the wrappers whose value lives in a native object behind their first field:
// AnimationCurve and Gradient (CurveTypes.h, with their own internal calls), RectOffset and
// GUIStyle (GUIApi.h: the native record behind their first field, made by the parameterless
// constructor, freed by the finalizer). The field serializer (Runtime/Scripting/ManagedFieldSerialization.h)
// compares field classes with these by identity, through the scripting manager's built-in table.
// Also here: AssemblyIsEditorAssembly, the marker of an assembly of editing tools, which the player
// never loads.
// Threads: the main thread (game code); the records are read from any thread.

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/CurveTypes.h"
#include "Runtime/EngineAPI/System/DeviceClasses.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"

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

// An assembly of editing tools carries it.
class AssemblyIsEditorAssembly : public sys::Attribute
{
    OLX_CLASS(AssemblyIsEditorAssembly, sys::Attribute)
};

// Called around serialization: OnBeforeSerialize before the fields are written,
// OnAfterDeserialize after they were read.
class ISerializationCallbackReceiver
{
    OLX_INTERFACE(ISerializationCallbackReceiver)
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};


// Makes stored script fields keep a script assembly's own generic list class of one argument as
// they keep List<T>: the first `count` items of its items array. The class is named by its generic
// name ("Name`1") and image; the three fields by their index among the class's own fields in
// declaration order (-1: the list keeps no change counter). Called from the list class's
// registration, which runs before any field of that class is planned; a second call for the same
// class replaces the first. Threads: any.
void RegisterSerializedList(const char* genericName, const char* imageName, int32_t itemsField, int32_t countField,
                            int32_t versionField);
} // namespace OlvexEngine
