// Scripts' remote calls: the kit's named call, by the script method's name, whose stream starts
// with the call's mode (u8), the caller's player id (i32) and the packed identifier of the view it
// is made on, followed by the parameters as the packer writes them. The server checks the caller
// is the sender, relays and buffers by mode; every peer that runs it calls the method of that
// name on each script of the view's game object, telling it who called.

#include "Runtime/PeerNetworking/NetworkManagers.h"

#include "Runtime/PeerNetworking/RemoteCallInvoke.h"
#include "Runtime/Scripting/ScriptBehaviour.h"

#include <vector>

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{

enum Receivers
{
    kToServer = 0,
    kToOthers = 1,
    kToAll = 2,
    kToNobody = 3,
};

} // namespace

bool NetworkManager::SendRPC(NetworkView& view, const char* name, int mode, const BitStream& parameters)
{
    if (m_PeerType == kDisconnected)
    {
        LogError("Can't send RPC function '%s' since no connection was started.", name);
        return false;
    }
    BitStream call;
    call.WriteU8(static_cast<uint8_t>(mode & 7));
    call.WriteI32(m_PlayerID);
    if (!view.viewID.Write(call))
        return false;
    call.WriteStream(parameters);
    const uint64_t now = RakNet::GetTime();
    const int receivers = mode & 3;
    if (m_PeerType == kClient)
    {
        if (receivers != kToNobody &&
            !m_Peer->RPC(name, &call, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ServerAddress, false, &now))
        {
            LogError("Couldn't send RPC function '%s'\n", name);
            return false;
        }
    }
    else
        RelayRPC(name, mode, view.viewID, view.group, &now, m_Peer->GetInternalID(), call);
    if (receivers == kToAll || (receivers == kToServer && m_PeerType == kServer))
    {
        call.ResetReadPointer();
        RunScriptRPC(name, call, &now);
    }
    return true;
}

void NetworkManager::OnScriptRPC(RakNet::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->userData);
    const char* name = call->functionName != nullptr ? call->functionName : "";
    BitStream in(call->input, (call->numberOfBitsOfData + 7) / 8);
    uint8_t mode = 0;
    int32_t caller = -1;
    NetworkViewID id;
    if (!in.ReadU8(mode) || !in.ReadI32(caller) || !id.Read(in))
    {
        self.LogError("Malformed RPC '%s' from %s ignored.", name, call->sender.ToString().c_str());
        return;
    }
    const uint64_t* timestamp = call->hasTimestamp ? &call->timestamp : nullptr;
    if (self.m_PeerType == kClient)
    {
        if (call->sender != self.m_ServerAddress)
        {
            self.LogError("RPC '%s' from %s, which is not the server, was ignored.", name, call->sender.ToString().c_str());
            return;
        }
        in.ResetReadPointer();
        self.RunScriptRPC(name, in, timestamp);
        return;
    }
    // A player calls in its own name only.
    if (self.m_PeerType != kServer || self.FindPlayerID(call->sender) == -1 || self.FindPlayerID(call->sender) != caller)
    {
        self.LogError("RPC '%s' from %s, which is not a connected player, was dropped", name,
                      call->sender.ToString().c_str());
        return;
    }
    NetworkView* view = self.FindView(id);
    in.ResetReadPointer();
    self.RelayRPC(name, mode, id, view != nullptr ? view->group : 0, timestamp, call->sender, in);
    if ((mode & 3) != kToNobody && view != nullptr)
    {
        in.ResetReadPointer();
        self.RunScriptRPC(name, in, timestamp);
    }
}

void NetworkManager::RunScriptRPC(const char* name, BitStream& call, const uint64_t* timestamp)
{
    uint8_t mode = 0;
    int32_t caller = -1;
    NetworkViewID id;
    call.ReadU8(mode);
    call.ReadI32(caller);
    if (!id.Read(call))
        return;
    const size_t parametersStart = call.GetReadOffset();
    NetworkView* view = FindView(id);
    if (view == nullptr || view->GetGameObjectPtr() == nullptr)
        return;
    RemoteCallInfo info;
    info.timestamp = static_cast<double>(timestamp != nullptr ? *timestamp : RakNet::GetTime()) / 1000.0;
    // The header's caller was checked by the server, which is the only sender a client takes.
    info.sender = caller;
    info.view = id;
    // Scripts may destroy anything: each behaviour is looked up again before its call.
    GameObject& go = *view->GetGameObjectPtr();
    std::vector<InstanceID> scripts;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (go.GetComponentClassIDAtIndex(i) == kClassID_ScriptBehaviour)
            scripts.push_back(go.GetComponentAtIndex(i)->GetInstanceID());
    const std::string objectName = go.GetObjectName();
    bool found = false;
    for (InstanceID scriptID : scripts)
    {
        ScriptBehaviour* script = static_cast<ScriptBehaviour*>(FindLoadedObject(scriptID));
        if (script == nullptr || !script->HasInstance())
            continue;
        ScriptMethod method = script->FindMethod(name);
        if (method.IsNull())
            continue;
        found = true;
        call.ResetReadPointer();
        call.IgnoreBits(parametersStart);
        InvokeRemoteCall(*this, *script, method, call, info);
    }
    if (!found)
        LogError("RPC call failed because the function '%s' does not exist in any script attached to '%s'", name,
                 objectName.c_str());
}
