/*
 * Hands one int message to the caller's sink when it is set, and otherwise wraps it in MessageData
 * for a broadcast.
 */
#include "Runtime/PeerNetworking/NetworkMessages.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"

void SendNetworkMessage(const NetworkMessageSink& sink, const MessageIdentifier& message, int argument)
{
    if (sink)
    {
        sink(message, argument);
        return;
    }
    MessageData data;
    data.type = kMessageDataInt;
    data.intValue = argument;
    BroadcastToActiveGameObjects(message, data);
}
