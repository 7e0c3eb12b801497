/*
 * Starts peers for the network tests and polls one until a wanted packet arrives or time runs out,
 * freeing each packet it receives.
 */
#include "Tests/Platform/RakNet/KitTestSupport.h"

#include <gtest/gtest.h>

#include <string>

KitPeer StartKitPeer(unsigned short connections, const char* password)
{
    KitPeer peer(RakNet::RakPeerInterface::GetInstance());
    // EXPECT is used because gtest's ASSERT cannot return from a function with a result.
    EXPECT_TRUE(peer->Startup(connections, 5, 0, -99999));
    if (password != nullptr)
        peer->SetIncomingPassword(password, static_cast<int>(std::string(password).size()));
    return peer;
}

bool WaitForKitPacket(RakNet::RakPeerInterface& peer, uint8_t identifier, KitPacket* out, unsigned timeoutMs,
                      const std::function<void()>& pump)
{
    const uint64_t end = RakNet::GetTime() + timeoutMs;
    while (RakNet::GetTime() < end)
    {
        if (pump)
            pump();
        if (RakNet::Packet* packet = peer.Receive())
        {
            const bool match = packet->length > 0 && packet->data[0] == identifier;
            if (match && out != nullptr)
            {
                // Copied out before the packet is given back below.
                out->data.assign(packet->data, packet->data + packet->length);
                out->from = packet->systemAddress;
            }
            peer.DeallocatePacket(packet);
            if (match)
                return true;
            // Polls again without sleeping, so a backlog drains quickly.
            continue;
        }
        RakSleep(1);
    }
    return false;
}
