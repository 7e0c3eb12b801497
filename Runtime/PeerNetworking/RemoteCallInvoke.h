#pragma once
// Arriving remote calls decoded against the parameter list of the script method they name, then
// invoked. Parameters travel as the state packer writes them without delta: bool one bit, int,
// float and NetworkPlayer 32 bits, string the kit's compressed string, NetworkViewID packed,
// Vector3 three floats, Quaternion four; one-dimensional arrays of bool, byte, int, float,
// Vector3, Quaternion, NetworkPlayer or NetworkViewID as a 32-bit count and the elements' raw
// bytes. A NetworkMessageInfo parameter is not read: it carries the call's time stamp, sender and
// view.
//
// Failures: a parameter of another type, a short stream, or an array count beyond what the
// stream holds (checked before the array is made) logs the mismatch and calls nothing.

#include "Platform/RakNet/BitStream.h"
#include "Runtime/PeerNetworking/NetworkViewID.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <string>

class NetworkManager;
class ScriptBehaviour;
namespace OlvexEngine
{
struct NetworkViewID;
}

// What a NetworkMessageInfo parameter is told.
struct RemoteCallInfo
{
    double timestamp = -1.0; // seconds
    int sender = -1;
    NetworkViewID view;
};

// A script's call arguments written as an arriving call reads them (single values and arrays of
// the kinds above). False, with the refused argument's position and class in *refused, for a null
// or an argument of another kind (an array of strings among them); the stream is then incomplete.
bool PackRemoteCallArguments(const rt::Array<rt::Ref<rt::Object>>* arguments, RakNet::BitStream& out,
                             std::string* refused);

// The managed form of a view identifier (its three fields).
OlvexEngine::NetworkViewID ManagedNetworkViewID(const NetworkViewID& id);

// True when the method ran without a managed exception; an exception is logged with the context
// instance id. The method's result is stored in *result when given.
bool InvokeRemoteCall(NetworkManager& manager, rt::Object* target, ScriptMethod method, RakNet::BitStream& arguments,
                      int contextInstanceID, const RemoteCallInfo& info = RemoteCallInfo(),
                      rt::Object** result = nullptr);
// The same on a behaviour's script instance; a method returning IEnumerator starts as a
// coroutine of the behaviour.
bool InvokeRemoteCall(NetworkManager& manager, ScriptBehaviour& behaviour, ScriptMethod method,
                      RakNet::BitStream& arguments, const RemoteCallInfo& info);
