#pragma once
// The value types of the managed API's peer networking: OlvexEngine.NetworkPlayer (a player id),
// OlvexEngine.NetworkViewID (a view's identifier, its three fields as the engine keeps them) and
// OlvexEngine.NetworkMessageInfo (what a script is told of an arriving call or state: the
// sender's time stamp in seconds, the sender and the view), plain structs in managed order; and
// OlvexEngine.BitStream, through which a script's OnSerializeNetworkView packs or unpacks its
// state while the peer networking lends it a packer (outside that call it does nothing); and
// OlvexEngine.Network, through which a script starts a server, connects to one, disconnects,
// reads its peer type and instantiates a prefab on every peer; and OlvexEngine.NetworkView, the
// component whose identifier (`viewID`) scripts read and on which they make remote calls (`RPC`).
// Threads: the main thread. Failures: a null or destroyed prefab raises NullReferenceException
// from the native; anything the peer networking refuses is logged by it and returns null.

#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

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

// What the peer networking lends a BitStream: each call writes the value or reads it back.
class NetworkStreamPacker
{
public:
    virtual bool IsReading() const = 0;
    virtual void Serialize(bool& value) = 0;
    virtual void Serialize(int32_t& value) = 0;
    virtual void Serialize(float& value, float maxDelta) = 0;
    virtual void Serialize(Vector3& value, float maxDelta) = 0;
    virtual void Serialize(Quaternion& value, float maxDelta) = 0;
    virtual void Serialize(NetworkViewID& value) = 0;

protected:
    ~NetworkStreamPacker() = default;
};

class BitStream : public rt::Object
{
    OLX_CLASS(BitStream, rt::Object)
public:
    bool get_isReading() const { return packer != nullptr && packer->IsReading(); }
    bool get_isWriting() const { return packer != nullptr && !packer->IsReading(); }
    void SerializeBool(bool& value);
    void SerializeInt(int32_t& value);
    void SerializeFloat(float& value, float maxDelta);
    void SerializeVector3(Vector3& value, float maxDelta);
    void SerializeQuaternion(Quaternion& value, float maxDelta);
    void SerializeNetworkViewID(NetworkViewID& value);
    void SerializeNetworkPlayer(NetworkPlayer& value) { SerializeInt(value.index); }

    // Lent for one OnSerializeNetworkView call; native, never collected.
    NetworkStreamPacker* packer;
};

// Who runs a remote call: the server, every other peer, or every peer (this one too); the
// buffered forms are also run for players who join later.
enum class RPCMode : int32_t
{
    Server = 0,
    Others = 1,
    All = 2,
    OthersBuffered = 5,
    AllBuffered = 6,
};
OLX_DECLARE_ENUM(RPCMode);

class NetworkView : public Behaviour
{
    OLX_CLASS(NetworkView, Behaviour)
public:
    // Calls the method of that name on the scripts of this view's game object where the mode
    // sends it, with the arguments (bool, byte, int, float, string, Vector3, Quaternion,
    // NetworkPlayer or NetworkViewID). Not connected, or an argument of another kind: an error
    // in the log and nothing sent.
    void RPC(rt::Ref<rt::String> name, RPCMode mode, rt::Ref<rt::Array<rt::Ref<rt::Object>>> args)
    {
        Internal_RPC(rt::Ref<NetworkView>(this), name, mode, args);
    }
    static void Internal_RPC(rt::Ref<NetworkView> view, rt::Ref<rt::String> name, RPCMode mode,
                             rt::Ref<rt::Array<rt::Ref<rt::Object>>> args);
    // The view's identifier as the peer networking keeps it; a destroyed view raises
    // NullReferenceException.
    NetworkViewID get_viewID();
};

// What starting a server or a connection answers (0, or the peer networking's error).
enum class NetworkConnectionError : int32_t
{
    InternalDirectConnectFailed = -5,
    IncorrectParameters = -3,
    CreateSocketOrThreadFailure = -2,
    NoError = 0,
};
OLX_DECLARE_ENUM(NetworkConnectionError);

enum class NetworkPeerType : int32_t
{
    Disconnected = 0,
    Server = 1,
    Client = 2,
};
OLX_DECLARE_ENUM(NetworkPeerType);

// A disconnect without a time-out waits this long for the goodbye to go out.
inline constexpr int32_t kNetworkDisconnectTimeoutMs = 200;

class Network : public rt::Object
{
    OLX_CLASS(Network, rt::Object)
public:
    // Serves on 127.0.0.1 (port 0 picks one) for that many connections; address translation
    // is not available here, so useNat changes nothing.
    static NetworkConnectionError InitializeServer(int32_t connections, int32_t listenPort, bool useNat);
    // Starts connecting to the server at that address (the answer comes later, as the
    // OnConnectedToServer or OnFailedToConnect message).
    static NetworkConnectionError Connect(rt::Ref<rt::String> ip, int32_t remotePort)
    {
        return Connect(ip, remotePort, rt::Ref<rt::String>());
    }
    static NetworkConnectionError Connect(rt::Ref<rt::String> ip, int32_t remotePort, rt::Ref<rt::String> password)
    {
        return Internal_Connect(ip, remotePort, password);
    }
    static NetworkConnectionError Internal_Connect(rt::Ref<rt::String> ip, int32_t remotePort, rt::Ref<rt::String> password);
    static void Disconnect() { Disconnect(kNetworkDisconnectTimeoutMs); }
    static void Disconnect(int32_t timeout);
    static NetworkPeerType get_peerType();
    // The prefab (a game object of the peer networking's prefab table, or a component standing
    // for its game object) cloned here and on every peer; the clone, or null when not connected
    // or when the prefab cannot be sent.
    static rt::Ref<OlvexEngine::Object> Instantiate(rt::Ref<OlvexEngine::Object> prefab, Vector3 position,
                                                    Quaternion rotation, int32_t group)
    {
        return INTERNAL_CALL_Instantiate(prefab, &position, &rotation, group);
    }
    static rt::Ref<OlvexEngine::Object> INTERNAL_CALL_Instantiate(rt::Ref<OlvexEngine::Object> prefab,
                                                                  Vector3* position, Quaternion* rotation,
                                                                  int32_t group);
};

} // namespace OlvexEngine
