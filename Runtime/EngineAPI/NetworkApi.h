#pragma once
// The value types of the managed API's peer networking: OlvexEngine.NetworkPlayer (a player id),
// OlvexEngine.NetworkViewID (a view's identifier, its three fields as the engine keeps them) and
// OlvexEngine.NetworkMessageInfo (what a script is told of an arriving call or state: the
// sender's time stamp in seconds, the sender and the view). Plain structs in managed order.
// Threads: the main thread.

#include "Platform/Ravlet/Object.h"

#include <cstdint>

namespace OlvexEngine
{

struct NetworkPlayer
{
    OLX_VALUE_TYPE(NetworkPlayer)
    int32_t index;
};
static_assert(sizeof(NetworkPlayer) == 4, "a player is its id");

struct NetworkViewID
{
    OLX_VALUE_TYPE(NetworkViewID)
    int32_t levelPrefix;
    int32_t number;
    int32_t kind;
};
static_assert(sizeof(NetworkViewID) == 12, "a view id is three 4-byte fields");

struct NetworkMessageInfo
{
    OLX_VALUE_TYPE(NetworkMessageInfo)
    double timestamp;
    NetworkPlayer sender;
    NetworkViewID viewID;
};
static_assert(sizeof(NetworkMessageInfo) == 24, "time stamp, sender and view");

} // namespace OlvexEngine
