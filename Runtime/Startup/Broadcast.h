#pragma once
// Sends one message to every game object active in the hierarchy (the tagged list first).
// Main thread only. Receivers may activate, deactivate or destroy game objects: the receivers
// are taken by instance id before the first delivery, and one that is gone or no longer active
// when its turn comes is skipped.

struct MessageIdentifier;
struct MessageData;

void BroadcastToActiveGameObjects(const MessageIdentifier& message, MessageData& data);
