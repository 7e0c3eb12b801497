#pragma once
// The kit's NAT plug-ins: punch-through to a target GUID through a facilitator, and NAT-type
// detection against a tester. Both services are outside programs that do not exist here: the
// requests are kept for whoever inspects them and answer nothing; replies (69, 71, 73, 74, 108)
// arrive only from a peer that plays such a service.
//
// Threads: the caller's; one owner.

#include "Platform/RakNet/RakPeerInterface.h"

#include <vector>

namespace RakNet
{

class NatPunchthroughClient : public PluginInterface2
{
public:
    struct Request
    {
        RakNetGUID target;
        SystemAddress facilitator;
    };
    void OnAttach(RakPeerInterface* peer) override { m_Peer = peer; }
    void OnDetach(RakPeerInterface* peer) override
    {
        if (peer == m_Peer)
            m_Peer = nullptr;
    }
    // False when not attached or the facilitator is not connected.
    bool OpenNAT(RakNetGUID target, SystemAddress facilitator)
    {
        m_Requests.push_back(Request{target, facilitator});
        return m_Peer != nullptr && m_Peer->IsConnected(facilitator);
    }
    const std::vector<Request>& Requests() const { return m_Requests; }

private:
    RakPeerInterface* m_Peer = nullptr;
    std::vector<Request> m_Requests;
};

class NatTypeDetectionClient : public PluginInterface2
{
public:
    void OnAttach(RakPeerInterface* peer) override { m_Peer = peer; }
    void OnDetach(RakPeerInterface* peer) override
    {
        if (peer == m_Peer)
            m_Peer = nullptr;
    }
    void DetectNATType(SystemAddress tester) { m_Requests.push_back(tester); }
    const std::vector<SystemAddress>& Requests() const { return m_Requests; }
    bool IsAttached() const { return m_Peer != nullptr; }

private:
    RakPeerInterface* m_Peer = nullptr;
    std::vector<SystemAddress> m_Requests;
};

} // namespace RakNet
