/*
 * Registers the attribute classes and the callback interface that steer field serialization, and
 * passes script-defined list layouts on to the field serializer. The three attributes have empty
 * bodies because the class record alone is what gets compared.
 */
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"

#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/Scripting/ManagedFieldSerialization.h"

namespace OlvexEngine
{
OLX_REGISTER_NAMED(SerializeField, "SerializeField", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(SerializePrivateVariables, "SerializePrivateVariables", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(AssemblyIsEditorAssembly, "AssemblyIsEditorAssembly", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(ISerializationCallbackReceiver, "ISerializationCallbackReceiver", "OlvexEngine",
                   rt::kEngineImageName)
{
    c.method("OnBeforeSerialize", &ISerializationCallbackReceiver::OnBeforeSerialize);
    c.method("OnAfterDeserialize", &ISerializationCallbackReceiver::OnAfterDeserialize);
}


void RegisterSerializedList(const char* genericName, const char* imageName, int32_t itemsField, int32_t countField,
                            int32_t versionField)
{
    // The three indices share one type, so swapping two would still compile; the order must stay
    // items, count, version.
    RegisterListLayout(genericName, imageName, ScriptListLayout{itemsField, countField, versionField});
}
} // namespace OlvexEngine
