/*
 * Registers the peer networking value types with the script runtime, field by field, so managed
 * code sees the same structs as C++.
 */
#include "Runtime/EngineAPI/NetworkApi.h"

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
    // A nested value type: its 12 bytes follow the 8-byte timestamp and 4-byte sender, making 24.
    c.field("viewID", &NetworkMessageInfo::viewID);
}

} // namespace OlvexEngine
