#include "Runtime/EngineAPI/SerializationTypes.h"

namespace OlvexEngine
{
OLX_REGISTER_NAMED(SerializeField, "SerializeField", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(SerializePrivateVariables, "SerializePrivateVariables", "OlvexEngine", rt::kEngineImageName) {}
OLX_REGISTER_NAMED(ISerializationCallbackReceiver, "ISerializationCallbackReceiver", "OlvexEngine",
                   rt::kEngineImageName)
{
    c.method("OnBeforeSerialize", &ISerializationCallbackReceiver::OnBeforeSerialize);
    c.method("OnAfterDeserialize", &ISerializationCallbackReceiver::OnAfterDeserialize);
}
OLX_REGISTER_NAMED(LayerMask, "LayerMask", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_Mask", &LayerMask::m_Mask, rt::Private);
}
} // namespace OlvexEngine
