/*
 * Registers the peer-networking value types and BitStream with the managed runtime, and forwards
 * each BitStream value to the packer it currently holds. Values travel by reference, so the same
 * script call packs a value when the packer writes and overwrites it when the packer reads.
 */
#include "Runtime/EngineAPI/Web/NetworkApi.h"

#include "Platform/Ravlet/Register.h"

namespace OlvexEngine
{

OLX_REGISTER_NAMED(NetworkPlayer, "NetworkPlayer", "OlvexEngine", rt::kEngineImageName)
{
    c.field("index", &NetworkPlayer::index);
}

OLX_REGISTER_NAMED(NetworkViewID, "NetworkViewID", "OlvexEngine", rt::kEngineImageName)
{
    c.field("levelPrefix", &NetworkViewID::levelPrefix).field("number", &NetworkViewID::number);
    c.field("kind", &NetworkViewID::kind);
}

OLX_REGISTER_NAMED(NetworkMessageInfo, "NetworkMessageInfo", "OlvexEngine", rt::kEngineImageName)
{
    c.field("timestamp", &NetworkMessageInfo::timestamp).field("sender", &NetworkMessageInfo::sender);
    c.field("viewID", &NetworkMessageInfo::viewID);
}

void BitStream::SerializeBool(bool& value)
{
    // Without a packer the call returns quietly and value keeps what the caller passed in; the
    // other Serialize methods follow the same rule.
    if (packer != nullptr)
        packer->Serialize(value);
}

void BitStream::SerializeInt(int32_t& value)
{
    if (packer != nullptr)
        packer->Serialize(value);
}

void BitStream::SerializeFloat(float& value, float maxDelta)
{
    if (packer != nullptr)
        packer->Serialize(value, maxDelta);
}

void BitStream::SerializeVector3(Vector3& value, float maxDelta)
{
    if (packer != nullptr)
        packer->Serialize(value, maxDelta);
}

void BitStream::SerializeQuaternion(Quaternion& value, float maxDelta)
{
    if (packer != nullptr)
        packer->Serialize(value, maxDelta);
}

void BitStream::SerializeNetworkViewID(NetworkViewID& value)
{
    if (packer != nullptr)
        packer->Serialize(value);
}

OLX_REGISTER_NAMED(BitStream, "BitStream", "OlvexEngine", rt::kEngineImageName)
{
    c.method("get_isReading", &BitStream::get_isReading).method("get_isWriting", &BitStream::get_isWriting);
    // The overloads share one managed name and differ only by signature. The player form goes
    // through SerializeInt on its index, so the packer needs no overload for it.
    c.method("Serialize", &BitStream::SerializeBool).method("Serialize", &BitStream::SerializeInt);
    c.method("Serialize", &BitStream::SerializeFloat).method("Serialize", &BitStream::SerializeVector3);
    c.method("Serialize", &BitStream::SerializeQuaternion).method("Serialize", &BitStream::SerializeNetworkViewID);
    c.method("Serialize", &BitStream::SerializeNetworkPlayer);
}

} // namespace OlvexEngine
