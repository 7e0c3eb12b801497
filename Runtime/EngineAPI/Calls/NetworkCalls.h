#pragma once
// The internal calls behind Network (NetworkApi.cpp): one row each, with the wrapper's signature
// text and the native's type. NetworkApi.cpp makes its slots from the rows and the peer networking
// registers its natives against the rows' keys (namespace network_calls), so a native of another
// type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Web/NetworkApi.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_NETWORK_CALLS(X)                                                                              \
    X(NetworkInstantiate,                                                                                   \
      "OlvexEngine.Network::INTERNAL_CALL_Instantiate(OlvexEngine.Object,OlvexEngine.Vector3&,OlvexEngine.Quaternion&,System.Int32)", \
      rt::Object*(rt::Object*, OlvexEngine::Vector3*, OlvexEngine::Quaternion*, int32_t))                 \
    X(NetworkInitializeServer, "OlvexEngine.Network::InitializeServer(System.Int32,System.Int32,System.Boolean)",     \
      int32_t(int32_t, int32_t, int32_t))                                                                   \
    X(NetworkConnect, "OlvexEngine.Network::Internal_Connect(System.String,System.Int32,System.String)",           \
      int32_t(rt::String*, int32_t, rt::String*))                                                           \
    X(NetworkDisconnect, "OlvexEngine.Network::Disconnect(System.Int32)", void(int32_t))                      \
    X(NetworkPeerType, "OlvexEngine.Network::get_peerType()", int32_t())                                     \
    X(NetworkViewGetViewID, "OlvexEngine.NetworkView::INTERNAL_get_viewID(OlvexEngine.NetworkViewID&)",          \
      void(OlvexEngine::NetworkView*, OlvexEngine::NetworkViewID*))                                       \
    X(NetworkViewRPC, "OlvexEngine.NetworkView::Internal_RPC(OlvexEngine.NetworkView,System.String,OlvexEngine.RPCMode,System.Object[])", \
      void(OlvexEngine::NetworkView*, rt::String*, int32_t, rt::Array<rt::Ref<rt::Object>>*))

namespace network_calls
{
OLVEX_NETWORK_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
