// Network instantiation: a prefab's instance made on every peer, its views named by identifiers
// from the instantiating process's batches, through the buffered "__RPCNetworkInstantiate" call.
// Its arguments, all through the packer without delta: i32 group; the prefab's GUID as four u32
// words; one byte component index (255: the game object itself); position (3 floats); rotation
// (4 floats); i32 count n; n packed view identifiers.

#include "Runtime/PeerNetworking/NetworkManagers.h"

#include "Runtime/EngineAPI/Calls/NetworkCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/ObjectCloning.h"
#include "Runtime/PeerNetworking/RemoteCallInvoke.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Logging/Logging.h"

#include <string>
#include <vector>

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{

constexpr uint8_t kWholeGameObject = 255;
constexpr const char* kInstantiateCall = "__RPCNetworkInstantiate";

// Every component of the hierarchy of class id, depth first: the game object's own, then each
// child's in order. Walked with a stack: a file decides how deep a hierarchy is.
std::vector<InstanceID> ComponentsInHierarchy(GameObject& root, int classID)
{
    // Identifiers are returned instead of pointers, so callers can look each object up again after
    // scripts have run. The order matters too, because view identifiers are paired with views by
    // position.
    std::vector<InstanceID> found;
    std::vector<Transform*> pending;
    // Without a transform there is no hierarchy to walk, and the result is empty even if the
    // object has components.
    if (Transform* transform = static_cast<Transform*>(root.FindTransform()))
        pending.push_back(transform);
    else
        return found;
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (GameObject* go = transform->GetGameObjectPtr())
            for (int i = 0; i < go->GetComponentCount(); ++i)
                if (IsDerivedFromClassID(go->GetComponentClassIDAtIndex(i), classID))
                    found.push_back(go->GetComponentAtIndex(i)->GetInstanceID());
        // Pushed last to first because the stack reverses them: for children A and B, B is pushed
        // first, so A and its whole subtree come out before B.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(transform->GetChild(i));
    }
    return found;
}

// Network.Instantiate: a component stands for its game object; with no manager nothing is made.
rt::Object* ScriptInstantiate(rt::Object* prefab, OlvexEngine::Vector3* position, OlvexEngine::Quaternion* rotation,
                              int32_t group)
{
    Object& native = NativeObjectOrThrow<Object>(prefab);
    // A game object is used as it is and a component gives its game object; anything else becomes
    // null, and the call returns null below.
    GameObject* go = IsDerivedFromClassID(native.GetClassID(), kClassID_GameObject)
                         ? static_cast<GameObject*>(&native)
                         : IsDerivedFromClassID(native.GetClassID(), kClassID_Component)
                               ? static_cast<Component&>(native).GetGameObjectPtr()
                               : nullptr;
    NetworkManager* manager = GetNetworkManager();
    if (go == nullptr || manager == nullptr)
        return nullptr;
    return ManagedWrapperOf(manager->Instantiate(*go, position->ToNative(), rotation->ToNative(), group));
}

// The manager scripts reach, or null with the error said once per call.
NetworkManager* ScriptManager(const char* call)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        OLVEX_ERROR("%s: the peer networking is not set up in this player.", call);
    return manager;
}

// Null becomes an empty text, so callers need not tell the two apart.
std::string OptionalText(rt::String* text) { return text != nullptr ? rt::StringToUtf8(text) : std::string(); }

// With no manager the caller gets an error code, as from a failed start, rather than an exception.
int32_t ScriptInitializeServer(int32_t connections, int32_t port, int32_t /*useNat: no translation here*/)
{
    NetworkManager* manager = ScriptManager("Network.InitializeServer");
    if (manager == nullptr)
        return NetworkManager::kCreateSocketOrThreadFailure;
    return manager->InitializeServer(connections, port);
}

int32_t ScriptConnect(rt::String* host, int32_t port, rt::String* password)
{
    // Tested before the manager is looked up, so a null host raises whether or not networking is
    // set up.
    if (host == nullptr)
        RaiseNullReferenceException("(null)");
    NetworkManager* manager = ScriptManager("Network.Connect");
    if (manager == nullptr)
        return NetworkManager::kCreateSocketOrThreadFailure;
    const std::string address = rt::StringToUtf8(host);
    const std::string secret = OptionalText(password);
    // An empty password is passed as null, so null and "" from a script mean the same: no
    // password.
    return manager->Connect(address.c_str(), port, secret.empty() ? nullptr : secret.c_str());
}

void ScriptDisconnect(int32_t timeoutMs)
{
    // With no manager there is nothing to disconnect, and unlike the calls that need one, this
    // logs no error.
    if (NetworkManager* manager = GetNetworkManager())
        manager->Disconnect(timeoutMs, true);
}

int32_t ScriptPeerType()
{
    NetworkManager* manager = GetNetworkManager();
    // Scripts can ask at any time; a missing manager reads as disconnected, without an error.
    return manager != nullptr ? manager->GetPeerType() : NetworkManager::kDisconnected;
}

void ScriptViewID(OlvexEngine::NetworkView* self, OlvexEngine::NetworkViewID* out)
{
    *out = ManagedNetworkViewID(NativeObjectOrThrow<NetworkView>(self).viewID);
}

void ScriptRPC(OlvexEngine::NetworkView* self, rt::String* name, int32_t mode, rt::Array<rt::Ref<rt::Object>>* args)
{
    NetworkView& view = NativeObjectOrThrow<NetworkView>(self);
    if (name == nullptr)
        RaiseNullReferenceException("(null)");
    NetworkManager* manager = ScriptManager("NetworkView.RPC");
    if (manager == nullptr)
        return;
    const std::string call = rt::StringToUtf8(name);
    RakNet::BitStream parameters;
    std::string refused;
    // Arguments are packed completely before anything is sent, so one that cannot be packed stops
    // the whole call, and the error names it.
    if (!PackRemoteCallArguments(args, parameters, &refused))
    {
        OLVEX_ERROR("RPC call '%s' not sent: argument %s cannot be sent.", call.c_str(), refused.c_str());
        return;
    }
    manager->SendRPC(view, call.c_str(), mode, parameters);
}

} // namespace

// Binds the script functions above to their internal calls. A function added above is reachable
// from scripts only once it is listed here too.
void RegisterPeerNetworkingInternalCalls()
{
    RegisterInternalCall(network_calls::NetworkInstantiate, &ScriptInstantiate);
    RegisterInternalCall(network_calls::NetworkInitializeServer, &ScriptInitializeServer);
    RegisterInternalCall(network_calls::NetworkConnect, &ScriptConnect);
    RegisterInternalCall(network_calls::NetworkDisconnect, &ScriptDisconnect);
    RegisterInternalCall(network_calls::NetworkPeerType, &ScriptPeerType);
    RegisterInternalCall(network_calls::NetworkViewGetViewID, &ScriptViewID);
    RegisterInternalCall(network_calls::NetworkViewRPC, &ScriptRPC);
}

// Chooses the view identifiers, packs the call and then runs it locally through
// NetworkInstantiate, the same function that handles received calls. Every peer thus builds the
// object from the same arguments.
GameObject* NetworkManager::Instantiate(GameObject& prefab, const Vector3f& position, const Quaternionf& rotation,
                                        int group)
{
    if (m_PeerType == kDisconnected)
    {
        LogError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    NetworkAssetGUID guid;
    // Peers know the prefab by its GUID in the table, not by the local instance identifier, so a
    // prefab outside the table cannot be named to them.
    if (!FindAsset(prefab.GetInstanceID(), guid))
    {
        LogError("Network.Instantiate of '%s' failed because the prefab is not in the network prefab table.",
                 prefab.GetObjectName());
        return nullptr;
    }
    // One identifier is needed for each view in the prefab. NetworkInstantiate counts the clone's
    // views with the same walk, so the two lists line up.
    const size_t views = ComponentsInHierarchy(prefab, kClassID_NetworkView).size();
    std::vector<NetworkViewID> ids(views);
    for (NetworkViewID& id : ids)
        if (!m_Allocator.AllocateViewID(id))
        {
            LogError("Network.Instantiate failed because no view IDs are left; more have been asked for.");
            // This call still fails; the batch asked for serves a later attempt.
            RequestViewIDBatch();
            return nullptr;
        }

    BitStream arguments;
    // False selects writing, true reading. Serialize takes its values by reference in both
    // directions, which is why the constant parameters are copied into locals below.
    StatePacker packer(arguments, false);
    int32_t words[4];
    // The packer is given signed words; the reader casts them back to unsigned, so the bits
    // survive unchanged.
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<int32_t>(guid.data[i]);
    int32_t groupValue = group;
    uint8_t component = kWholeGameObject;
    Vector3f at = position;
    Quaternionf turn = rotation;
    int32_t count = static_cast<int32_t>(ids.size());
    packer.Serialize(groupValue);
    for (int32_t& word : words)
        packer.Serialize(word);
    packer.Serialize(component);
    packer.Serialize(at);
    packer.Serialize(turn);
    packer.Serialize(count);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    if (!packer.IsOk())
        return nullptr;

    // One time is used for both the message and the local run, so the script callback here sees
    // the timestamp that was sent.
    const uint64_t now = RakNet::GetTime();
    // Only a client sends here, to its server. A server leaves the sending to the RelayRPC call at
    // the end of NetworkInstantiate.
    if (m_PeerType == kClient &&
        !m_Peer->RPC(kInstantiateCall, &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ServerAddress,
                     false, &now))
        LogError("Couldn't send RPC function '%s'\n", kInstantiateCall);
    return NetworkInstantiate(arguments, m_Peer->GetInternalID(), &now);
}

void NetworkManager::OnNetworkInstantiate(RakNet::RPCParameters* call)
{
    NetworkManager& self = *static_cast<NetworkManager*>(call->userData);
    // The size is given in bits and rounded up to whole bytes: 13 bits make (13 + 7) / 8 = 2
    // bytes.
    BitStream arguments(call->input, (call->numberOfBitsOfData + 7) / 8);
    self.NetworkInstantiate(arguments, call->sender, call->hasTimestamp ? &call->timestamp : nullptr);
}

// Checks the sender and the message, clones the prefab, gives the views their identifiers, wakes
// the clones, calls the scripts and then relays. Each early return also skips the relay, so a
// refused call is not passed on. The result is null on failure, or if a script destroyed the
// object.
GameObject* NetworkManager::NetworkInstantiate(BitStream& arguments, const SystemAddress& sender,
                                               const uint64_t* timestamp)
{
    const bool own = sender == m_Peer->GetInternalID();
    StatePacker packer(arguments, true);
    int32_t group = 0;
    // The group is read alone first, to test it before the rest is unpacked; the stream is rewound
    // below and read again from the start.
    packer.Serialize(group);
    const NetworkPlayerRecord* caller = own ? nullptr : FindPlayer(sender);
    // A sender that is not this peer must be a known player, which is what allows caller to be
    // used below whenever own is false. The mask has 32 bits, so group 33 tests bit 1, the same as
    // group 1.
    if (!own && (caller == nullptr || (caller->receivingGroups >> (group & 31) & 1u) == 0))
    {
        LogInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return nullptr;
    }
    // At a client only the server speaks for everybody.
    if (!own && m_PeerType == kClient && sender != m_ServerAddress)
        return nullptr;

    arguments.ResetReadPointer();
    NetworkAssetGUID guid;
    uint8_t component = 0;
    Vector3f position;
    Quaternionf rotation;
    int32_t count = 0;
    packer.Serialize(group);
    for (uint32_t& word : guid.data)
    {
        int32_t value = 0;
        packer.Serialize(value);
        word = static_cast<uint32_t>(value);
    }
    packer.Serialize(component);
    packer.Serialize(position);
    packer.Serialize(rotation);
    packer.Serialize(count);
    // Every identifier takes at least 16 bits: a count the message cannot hold is refused
    // before anything is made for it.
    if (!packer.IsOk() || count < 0 || static_cast<size_t>(count) > arguments.GetNumberOfUnreadBits() / 16)
    {
        LogError("Malformed Network.Instantiate from %s ignored.", sender.ToString().c_str());
        return nullptr;
    }
    // The count is bounded by now, so this allocation is too: 64 unread bits allow at most 4
    // identifiers.
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    // A second check is needed because 16 bits is only the least an identifier takes; longer ones
    // can still run past the end.
    if (!packer.IsOk())
    {
        LogError("Malformed Network.Instantiate from %s ignored.", sender.ToString().c_str());
        return nullptr;
    }
    // The server makes and relays a client's object only under identifiers of that client's own
    // batches: another player's (or a scene object's) identifier would take over its view.
    if (!own && m_PeerType == kServer)
        for (const NetworkViewID& id : ids)
            if (m_Allocator.FindOwner(id) != caller->playerID)
            {
                LogError("Network.Instantiate from %s ignored: the view ID %s is not the sender's.",
                         sender.ToString().c_str(), id.ToString().c_str());
                return nullptr;
            }

    const PPtr<GameObject> reference = FindPrefab(guid);
    // A zero identifier means the GUID is not in this peer's table. The null test below catches an
    // entry that yields no game object.
    if (reference.GetInstanceID() == 0)
    {
        LogError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = reference;
    if (prefab == nullptr)
    {
        LogError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* original = prefab;
    if (component != kWholeGameObject)
    {
        // The index comes from the message, so it is checked against this peer's prefab before
        // use.
        if (component >= prefab->GetComponentCount())
        {
            LogError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        original = prefab->GetComponentAtIndex(component);
    }

    TempRemapTable table(kMemTempAlloc);
    Object* clone = CloneObjectAt(*original, position, rotation, table);
    // Cloning a component also leads to a game object, the one its clone sits on; that object is
    // the root from here on.
    GameObject* root = clone == nullptr ? nullptr
                       : component == kWholeGameObject ? static_cast<GameObject*>(clone)
                                                       : static_cast<Component*>(clone)->GetGameObjectPtr();
    if (root == nullptr)
    {
        // Whatever the table holds is still awoken when no root came out, so clones already made
        // are not left half set up.
        AwakeClones(table);
        return nullptr;
    }

    const std::vector<InstanceID> views = ComponentsInHierarchy(*root, kClassID_NetworkView);
    if (views.size() != ids.size())
        LogError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Identifiers are set before AwakeClones, so the views already have them when they awake. On a
    // mismatch only the shorter length is paired: with 3 views and 2 identifiers, the third view
    // gets none here.
    for (size_t i = 0; i < views.size() && i < ids.size(); ++i)
        if (NetworkView* view = static_cast<NetworkView*>(FindLoadedObject(views[i])))
            SetViewID(*view, ids[i]);
    // Taken before the clones awake; afterwards the root may be gone, so the pointer is not used
    // again and the object is looked up by this identifier.
    const InstanceID rootID = root->GetInstanceID();
    AwakeClones(table);
    // Views that awoke enabled and active are this manager's, whichever manager sits in slot 13.
    for (InstanceID id : views)
        if (NetworkView* view = static_cast<NetworkView*>(FindLoadedObject(id)); view != nullptr && view->IsAddedToManager())
            RegisterView(*view);

    // Scripts may destroy anything: each behaviour is looked up again before its call.
    RemoteCallInfo info;
    // Milliseconds become seconds, so 2500 gives 2.5. Without a timestamp in the message, the
    // current time stands in.
    info.timestamp = static_cast<double>(timestamp != nullptr ? *timestamp : RakNet::GetTime()) / 1000.0;
    info.sender = own ? m_PlayerID : caller->playerID;
    GameObject* rootObject = static_cast<GameObject*>(FindLoadedObject(rootID));
    const std::vector<InstanceID> scripts =
        rootObject != nullptr ? ComponentsInHierarchy(*rootObject, kClassID_ScriptBehaviour) : std::vector<InstanceID>();
    for (InstanceID id : scripts)
    {
        ScriptBehaviour* script = static_cast<ScriptBehaviour*>(FindLoadedObject(id));
        if (script == nullptr)
            continue;
        // A behaviour without a script instance cannot be called; it is reported and the others
        // still get their turn.
        if (!script->HasInstance())
        {
            LogError("Network instantiated object, %s, has a missing script component attached",
                     script->GetGameObjectPtr() != nullptr ? script->GetGameObjectPtr()->GetObjectName() : "");
            continue;
        }
        ScriptMethod method = script->Slot(kSlotNetworkInstantiate);
        // A script without this callback is simply passed over.
        if (method.IsNull())
            continue;
        // The callback gets no packed arguments, only the sender and time held in info.
        BitStream empty;
        InvokeRemoteCall(*this, *script, method, empty, info);
    }

    // Reading has moved the pointer, and the relay needs the arguments from their beginning.
    arguments.ResetReadPointer();
    RelayRPC(kInstantiateCall, 6, NetworkViewID(), group, timestamp, sender, arguments);
    // Looked up once more, since the callbacks may have destroyed the object; the result is then
    // null.
    return static_cast<GameObject*>(FindLoadedObject(rootID));
}
