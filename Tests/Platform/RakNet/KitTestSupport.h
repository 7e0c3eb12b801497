#pragma once
// Kit peers on 127.0.0.1 for tests, and waiting for what they receive.

#include "Platform/RakNet/RakPeerInterface.h"

#include <functional>
#include <memory>
#include <vector>

struct KitPeerDeleter
{
    void operator()(RakNet::RakPeerInterface* peer) const { RakNet::RakPeerInterface::DestroyInstance(peer); }
};
using KitPeer = std::unique_ptr<RakNet::RakPeerInterface, KitPeerDeleter>;

// Started on a free port, with a 5 ms network-thread sleep.
KitPeer StartKitPeer(unsigned short connections, const char* password = nullptr);

struct KitPacket
{
    std::vector<uint8_t> data;
    RakNet::SystemAddress from;
};

// Waits for the next packet whose first byte is the identifier, dropping others; runs the pump
// (when given) between polls. False after the timeout.
bool WaitForKitPacket(RakNet::RakPeerInterface& peer, uint8_t identifier, KitPacket* out = nullptr,
                      unsigned timeoutMs = 5000, const std::function<void()>& pump = {});
