// OlvexEngine.Network, apart from the peer networking's value types: only a program whose scripts
// call it links it, so only such a program binds its natives (the peer networking's).

#include "Runtime/EngineAPI/Web/NetworkApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/NetworkCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_NETWORK_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

rt::Ref<OlvexEngine::Object> Network::INTERNAL_CALL_Instantiate(rt::Ref<OlvexEngine::Object> prefab,
                                                                Vector3* position, Quaternion* rotation,
                                                                int32_t group)
{
    return rt::Ref<OlvexEngine::Object>(
        rt::CastObject<OlvexEngine::Object>(s_NetworkInstantiate(prefab.get(), position, rotation, group)));
}

NetworkConnectionError Network::InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    return static_cast<NetworkConnectionError>(s_NetworkInitializeServer(connections, listenPort, useNat));
}

NetworkConnectionError Network::Internal_Connect(rt::Ref<rt::String> ip, int32_t remotePort, rt::Ref<rt::String> password)
{
    return static_cast<NetworkConnectionError>(s_NetworkConnect(ip.get(), remotePort, password.get()));
}

void Network::Disconnect(int32_t timeout) { s_NetworkDisconnect(timeout); }

NetworkPeerType Network::get_peerType() { return static_cast<NetworkPeerType>(s_NetworkPeerType()); }

NetworkViewID NetworkView::get_viewID() { return CallByRefGetter<NetworkViewID>(s_NetworkViewGetViewID, this); }

void NetworkView::Internal_RPC(rt::Ref<NetworkView> view, rt::Ref<rt::String> name, RPCMode mode,
                               rt::Ref<rt::Array<rt::Ref<rt::Object>>> args)
{
    s_NetworkViewRPC(view.get(), name.get(), static_cast<int32_t>(mode), args.get());
}

OLX_REGISTER_ENUM(RPCMode, "RPCMode", "OlvexEngine", rt::kEngineImageName);

OLX_REGISTER_NAMED(NetworkView, "NetworkView", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("viewID", &NetworkView::get_viewID);
    c.method("RPC", &NetworkView::RPC);
    c.method("Internal_RPC", &NetworkView::Internal_RPC);
}

OLX_REGISTER_ENUM(NetworkConnectionError, "NetworkConnectionError", "OlvexEngine", rt::kEngineImageName);
OLX_REGISTER_ENUM(NetworkPeerType, "NetworkPeerType", "OlvexEngine", rt::kEngineImageName);

OLX_REGISTER_NAMED(Network, "Network", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("Instantiate", &Network::Instantiate);
    c.method("InitializeServer", &Network::InitializeServer);
    c.method("Connect", rt::overload<NetworkConnectionError(rt::Ref<rt::String>, int32_t)>(&Network::Connect));
    c.method("Connect",
             rt::overload<NetworkConnectionError(rt::Ref<rt::String>, int32_t, rt::Ref<rt::String>)>(&Network::Connect));
    c.method("Internal_Connect", &Network::Internal_Connect);
    c.method("Disconnect", rt::overload<void()>(&Network::Disconnect));
    c.method("Disconnect", rt::overload<void(int32_t)>(&Network::Disconnect));
    c.property("peerType", &Network::get_peerType);
}

} // namespace OlvexEngine
