#pragma once
// How the peer-networking managers tell scripts what happened: one int argument, broadcast to
// every active game object, or to a sink that takes its place (tests).

#include <functional>

struct MessageIdentifier;

using NetworkMessageSink = std::function<void(const MessageIdentifier& message, int argument)>;

void SendNetworkMessage(const NetworkMessageSink& sink, const MessageIdentifier& message, int argument);
