// State synchronisation: the owner of a view sends the observed object's values at the send rate,
// a complete initial state to each player that has not had one and delta-compressed updates
// after it; receivers check who sent it and apply it whole or not at all.

#include "Runtime/PeerNetworking/NetworkManagers.h"

#include "Platform/Ravlet/Invoke.h"
#include "Runtime/EngineAPI/Web/NetworkApi.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/PeerNetworking/RemoteCallInvoke.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <algorithm>
#include <vector>

#include <cmath>
#include <cstring>

using RakNet::BitStream;
using RakNet::Packet;
using RakNet::SystemAddress;

namespace
{

// Largest change that still counts as none when values are packed as a delta. The position
// threshold also serves for velocity, angular velocity and scale. A move of 0.000005 is held back;
// one of 0.00002 is sent.
constexpr float kPositionThreshold = 0.00001f;
constexpr float kRotationThreshold = 0.0001f;
constexpr float kAnimationThreshold = 0.01f;

// One clip state as the animation provider reads and writes it.
struct AnimationStateRecord
{
    // Nonzero means enabled. The value passes through a bool while it is packed and comes back as
    // exactly 0 or 1.
    uint8_t enabled;
    // Fills the gap before the first float, which puts weight at offset 4 and time at offset 8.
    uint8_t padding[3];
    float weight;
    float time;
};
// 1 + 3 + 4 + 4 bytes. The records are handed to the provider as one array, so a different size
// would shift every record after the first.
static_assert(sizeof(AnimationStateRecord) == 12, "the provider's 12-byte state record");

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 0.00001f)
        return Quaternionf::Identity();
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Makes the target an exact copy, whatever it held before. An empty source empties the target and
// skips memcpy, which must not be given a null pointer even for zero bytes.
void CopyRecord(const dynamic_array<uint8_t>& from, dynamic_array<uint8_t>& to)
{
    to.resize_uninitialized(from.size());
    if (from.size() != 0)
        std::memcpy(to.data(), from.data(), from.size());
}

// A script's BitStream writes and reads through the state packer of the message.
class ScriptPackerAdapter final : public OlvexEngine::NetworkStreamPacker
{
public:
    // Borrows the packer, so the adapter must not outlive the message being packed.
    explicit ScriptPackerAdapter(StatePacker& packer) : m_Packer(packer) {}
    bool IsReading() const override { return m_Packer.IsReading(); }
    void Serialize(bool& value) override { m_Packer.Serialize(value); }
    void Serialize(int32_t& value) override { m_Packer.Serialize(value); }
    void Serialize(float& value, float maxDelta) override { m_Packer.Serialize(value, maxDelta); }
    void Serialize(OlvexEngine::Vector3& value, float maxDelta) override
    {
        // The packer works on the engine's own vector type. Copying back afterwards is what hands
        // a received value to the script.
        Vector3f v(value.x, value.y, value.z);
        m_Packer.Serialize(v, maxDelta);
        value = OlvexEngine::Vector3(v.x, v.y, v.z);
    }
    void Serialize(OlvexEngine::Quaternion& value, float maxDelta) override
    {
        Quaternionf q(value.x, value.y, value.z, value.w);
        m_Packer.Serialize(q, maxDelta);
        value.x = q.x;
        value.y = q.y;
        value.z = q.z;
        value.w = q.w;
    }
    void Serialize(OlvexEngine::NetworkViewID& value) override
    {
        // Converted field by field and rebuilt after the call, so that a read replaces the
        // script's identifier as a whole.
        NetworkViewID id{static_cast<uint32_t>(value.levelPrefix), static_cast<uint32_t>(value.number), value.kind};
        m_Packer.Serialize(id);
        value = ManagedNetworkViewID(id);
    }

private:
    StatePacker& m_Packer;
};

} // namespace

// Packs or unpacks one observed object, choosing the layout by the first base class that matches.
// False means the object cannot be synchronised at all; a short read still returns true and shows
// in packer.IsOk(). Reading with apply false is a trial run that leaves the object untouched. The
// order of the Serialize calls is the message format, so sender and receiver must both change with
// it.
bool NetworkManager::SerializeObserved(NetworkView& view, Object& observed, StatePacker& packer, bool apply,
                                       const RemoteCallInfo& info)
{
    const int classID = observed.GetClassID();
    if (IsDerivedFromClassID(classID, kClassID_Rigidbody))
    {
        // Without a physics module the body counts as unsupported, and both callers report it as
        // such.
        IPhysics* physics = PhysicsInterface();
        if (physics == nullptr)
            return false;
        // When reading, these are placeholders: the packer replaces each with the received value
        // or, if it was not sent, the previous one.
        RigidbodyState state{Vector3f(), Quaternionf::Identity(), Vector3f(), Vector3f()};
        if (packer.IsWriting())
            physics->GetRigidbodyState(observed, state);
        packer.Serialize(state.position, kPositionThreshold);
        packer.Serialize(state.rotation, kRotationThreshold);
        packer.Serialize(state.velocity, kPositionThreshold);
        packer.Serialize(state.angularVelocity, kPositionThreshold);
        // IsOk is tested after the last value, so a message that ends early changes none of the
        // body's state.
        if (apply && packer.IsReading() && packer.IsOk())
            physics->SetRigidbodyState(observed, state);
        return true;
    }
    if (IsDerivedFromClassID(classID, kClassID_Animation))
    {
        IAnimationStateNetworkProvider* animation = AnimationStateNetworkInterface();
        if (animation == nullptr)
            return false;
        // Each side packs its own states; the message does not say how many. A receiver with more
        // states than the sender reads past the message, and the update is refused whole as a
        // truncated one.
        const int count = animation->GetStateCount(observed);
        // A negative count gives an empty vector; cast directly to size_t it would become a huge
        // size.
        std::vector<AnimationStateRecord> records(static_cast<size_t>(std::max(count, 0)));
        animation->ReadStates(observed, records.data(), count);
        for (AnimationStateRecord& record : records)
        {
            // The packer takes a bool by reference and the record holds a byte, hence the local
            // variable and the copy back.
            bool enabled = record.enabled != 0;
            packer.Serialize(enabled);
            packer.Serialize(record.weight, kAnimationThreshold);
            packer.Serialize(record.time, kAnimationThreshold);
            record.enabled = enabled ? 1 : 0;
        }
        if (apply && packer.IsReading() && packer.IsOk())
            animation->WriteStates(observed, records.data(), count);
        return true;
    }
    if (IsDerivedFromClassID(classID, kClassID_Transform))
    {
        Transform& transform = static_cast<Transform&>(observed);
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.Serialize(position, kPositionThreshold);
        packer.Serialize(rotation, kRotationThreshold);
        packer.Serialize(scale, kPositionThreshold);
        // The received components need not form a unit quaternion, so the rotation is normalised
        // before it reaches the transform.
        if (apply && packer.IsReading() && packer.IsOk())
            transform.SetLocalTRS(position, NormalizedOrIdentity(rotation), scale);
        return true;
    }
    if (IsDerivedFromClassID(classID, kClassID_ScriptBehaviour))
    {
        // A script unpacks into its own fields as it reads: there is no reading it without
        // applying, so it is only called when the values are to be applied.
        if (packer.IsReading() && !apply)
            return true;
        ScriptBehaviour& script = static_cast<ScriptBehaviour&>(observed);
        GameObject* go = view.GetGameObjectPtr();
        // A script without an instance, or one that does not define the method, leaves this null.
        // That is no error: nothing is packed and the function returns true. SendState then drops
        // an update, because no data was written, but still sends an initial state without values.
        ScriptMethod method = script.HasInstance() ? script.Slot(kSlotSerializeNetworkView) : ScriptMethod();
        if (go == nullptr || !go->IsActiveInHierarchy() || method.IsNull())
            return true;
        // The script may destroy anything, itself included.
        const InstanceID scriptID = script.GetInstanceID();
        // The adapter lives on this stack frame while the stream is a managed object the script
        // can keep. The stream's pointer is therefore cleared right after the call.
        ScriptPackerAdapter adapter(packer);
        rt::Ref<OlvexEngine::BitStream> stream = rt::New<OlvexEngine::BitStream>();
        stream->packer = &adapter;
        OlvexEngine::NetworkMessageInfo message;
        message.timestamp = info.timestamp;
        message.sender.index = info.sender;
        message.viewID = ManagedNetworkViewID(view.viewID);
        void* arguments[2] = {stream.get(), &message};
        ScriptException* exception = nullptr;
        rt::InvokeMethod(method.method, script.Instance(), arguments, &exception);
        stream->packer = nullptr;
        // An exception is logged but does not fail the packing; whatever the script packed before
        // throwing stays in the message. The identifier was taken before the call, so the log does
        // not have to touch the script object.
        if (exception != nullptr)
            LogManagedException(exception, scriptID, "");
        return true;
    }
    return false;
}

// Builds a complete message in m_Scratch, which SendStateMessage then sends, so nothing may reuse
// m_Scratch between the two. With delta set, record receives the full new state for use as the
// next base; otherwise record stays empty and previous is ignored. False means there is nothing
// fit to send.
bool NetworkManager::BuildStateMessage(NetworkView& view, uint8_t identifier, bool delta, const uint8_t* previous,
                                       int previousSize, dynamic_array<uint8_t>& record, bool& wroteData)
{
    wroteData = false;
    Object* observed = view.observed;
    if (observed == nullptr)
        return false;
    m_Scratch.Reset();
    // On a client that uses the proxy, the proxied marker goes in front of everything else, the
    // timestamp included.
    if (m_PeerType == kClient && m_UseProxy)
        m_Scratch.WriteU8(kNetProxiedState);
    // ReceiveState reads the same sequence: timestamp marker, 64-bit time, identifier, view ID,
    // values.
    m_Scratch.WriteU8(RakNet::kMsgTimestamp);
    m_Scratch.WriteU64(RakNet::GetTime());
    m_Scratch.WriteU8(identifier);
    if (!view.viewID.Write(m_Scratch))
        return false;
    StatePacker packer = delta ? StatePacker(m_Scratch, &record, previous, previousSize, false)
                               : StatePacker(m_Scratch, false);
    RemoteCallInfo sending;
    sending.view = view.viewID;
    if (!SerializeObserved(view, *observed, packer, false, sending))
    {
        LogError("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                 Object::GetClassName(observed));
        return false;
    }
    // Reported apart from the return value because the callers differ: an update without data is
    // dropped, an initial state is sent regardless.
    wroteData = packer.HasDataWritten();
    return packer.IsOk();
}

// Sends the message now in m_Scratch to each receiver in turn. A failed send is logged and the
// loop goes on, so one player cannot hold up the others.
void NetworkManager::SendStateMessage(const std::vector<NetworkPlayerRecord>& receivers,
                                      RakNet::PacketReliability reliability, const char* failure)
{
    for (const NetworkPlayerRecord& player : receivers)
    {
        // A proxied player is reached through the relay instead of a direct send from this peer.
        if (player.proxied)
        {
            LogDetail("Sending state relay message through proxy, destination is %s", player.address.ToString().c_str());
            if (!SendToProxied(player.address, m_Scratch, reliability))
                LogError("%s", reliability == RakNet::RELIABLE_ORDERED ? "Failed to send relayed initial update"
                                                                        : "Failed to send relayed state update");
            continue;
        }
        // Ordering channel 0; the final false sends to this address alone instead of broadcasting.
        if (!m_Peer->Send(&m_Scratch, RakNet::HIGH_PRIORITY, reliability, 0, player.address, false))
            LogError("%s", failure);
    }
}

// Sorts the players into those due an update and those still without an initial state, then builds
// one message for each group. With broadcast, target is the player to leave out; without it,
// target is the sole receiver. A client ignores both and sends to the players it knows, as far as
// scope allows.
void NetworkManager::SendState(NetworkView& view, const SystemAddress& target, bool broadcast)
{
    const std::vector<NetworkPlayerRecord> players = m_Players;
    // These hold copies of the player records, so they stay valid even if a script changes the
    // player list while its state is packed.
    std::vector<NetworkPlayerRecord> updates, initials;
    for (const NetworkPlayerRecord& player : players)
    {
        // Bit n of sendingGroups enables group n. Masking with 31 keeps the shift within 32 bits:
        // group 3 tests bit 3, and so does group 35.
        const bool receives =
            m_PeerType == kClient ||
            ((player.sendingGroups >> (view.group & 31) & 1u) != 0 &&
             (broadcast ? player.address != target : player.address == target));
        if (!receives || !view.IsInScope(static_cast<size_t>(player.slotIndex)))
            continue;
        if (view.initialStateSent.test(static_cast<size_t>(player.slotIndex)))
            updates.push_back(player);
        else
        {
            initials.push_back(player);
            // From the next call on, this player is sorted into the updates.
            view.SetInitialStateSent(static_cast<size_t>(player.slotIndex), true);
        }
    }
    // Mode 1 sends deltas reliably and in order, since each delta builds on the one before. In
    // other modes each update carries the full state and may be lost.
    const bool reliable = view.synchronisation == 1;
    if (!updates.empty())
    {
        dynamic_array<uint8_t> record(kMemNetwork);
        bool wrote = false;
        // The list check comes after the build because packing can run a script that destroys the
        // view. If nothing changed, wrote is false: no message goes out and the old base stays.
        if (BuildStateMessage(view, kNetStateUpdate, reliable, view.lastSentState.data(),
                              static_cast<int>(view.lastSentState.size()), record, wrote) &&
            wrote && IsListed(view))
        {
            SendStateMessage(updates, reliable ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED,
                             "Failed to send state update");
            LogDetail("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                      view.viewID.ToString().c_str());
            // The base moves on only once the update has been handed out, so the next delta
            // compares against what the receivers were sent.
            if (reliable && IsListed(view))
                CopyRecord(record, view.lastSentState);
        }
    }
    // A script packing its state may have destroyed its own view.
    if (!initials.empty() && IsListed(view))
    {
        dynamic_array<uint8_t> record(kMemNetwork);
        bool wrote = false;
        // With no previous state the values compare against zero. The wrote flag is not tested
        // here: an all-zero state must still arrive, because a receiver refuses reliable updates
        // until it has had an initial one. It goes out reliably in every mode.
        if (BuildStateMessage(view, kNetInitialState, reliable, nullptr, 0, record, wrote) && IsListed(view))
        {
            SendStateMessage(initials, RakNet::RELIABLE_ORDERED, "Failed to send initial update");
            LogDetail("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                      view.viewID.ToString().c_str());
            if (reliable)
                CopyRecord(record, view.lastSentState);
        }
    }
}

void NetworkManager::SetScope(NetworkView& view, int slot, bool inScope)
{
    if (slot < 0)
        return;
    // Taken before the call below, which may enlarge the list. With four entries, slot 4 counts as
    // new and slot 3 does not.
    const bool grown = static_cast<size_t>(slot) >= view.scope.size();
    view.SetScope(static_cast<size_t>(slot), inScope);
    LogInfo(grown ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s", slot,
            inScope ? "in" : "out of", view.viewID.ToString().c_str());
}

// Checks a state message in stages: readable view ID, known view, sender with the group enabled,
// right of the sender to speak for the view, and a base for the delta. The values are unpacked
// only after these pass, and a refused message leaves the view's record as it was.
void NetworkManager::ReceiveState(const uint8_t* data, size_t length, const SystemAddress& from)
{
    BitStream in(data, length);
    uint8_t identifier = 0;
    in.ReadU8(identifier);
    // Stays -1 when the message carries no timestamp.
    double timestamp = -1.0;
    if (identifier == RakNet::kMsgTimestamp)
    {
        uint64_t time = 0;
        in.ReadU64(time);
        in.ReadU8(identifier);
        // Milliseconds to seconds: 2500 becomes 2.5.
        timestamp = static_cast<double>(time) / 1000.0;
    }
    NetworkViewID id;
    if (!id.Read(in))
    {
        LogError("Received a state update from %s without a readable view ID", from.ToString().c_str());
        return;
    }
    NetworkView* view = FindView(id);
    if (view == nullptr)
    {
        LogError("Received state update for view id' %s' but the NetworkView doesn't exist", id.ToString().c_str());
        return;
    }
    const NetworkPlayerRecord* sender = FindPlayer(from);
    RemoteCallInfo receiving;
    receiving.timestamp = timestamp;
    // An unknown sender gets -1 here and is turned away by the next test, with the same log entry
    // as a disabled group.
    receiving.sender = sender != nullptr ? sender->playerID : -1;
    receiving.view = id;
    if (sender == nullptr || (sender->receivingGroups >> (view->group & 31) & 1u) == 0)
    {
        LogInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                id.ToString().c_str(), view->group);
        return;
    }
    if (m_PeerType == kClient)
    {
        // On a client an assigned owner address marks a view of its own, whose state it sends and
        // does not accept.
        if (!view->ownerAddress.IsUnassigned())
        {
            LogError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (from != m_ServerAddress)
        {
            LogError("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                     from.ToString().c_str());
            return;
        }
    }
    else if (m_PeerType == kServer && view->ownerAddress != from)
    {
        // Only the owner of a view speaks for it.
        LogError("State update for view '%s' from %s, which does not own it, was ignored.", id.ToString().c_str(),
                 from.ToString().c_str());
        return;
    }
    // The message does not say whether it is a delta, so both ends must have the same
    // synchronisation mode or the bits are misread.
    const bool reliable = view->synchronisation == 1;
    const bool initial = identifier == kNetInitialState;
    // A delta without its base would give wrong values, so it waits for the initial state.
    // Unreliable updates are complete and need none.
    if (!initial && reliable && !view->initialStateReceived)
    {
        LogError("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                 id.ToString().c_str());
        return;
    }
    Object* observed = view->observed;
    if (observed == nullptr)
    {
        ReportLogEntry("Receiving state for an object whose network view exists but the observed object no longer exists",
                       0, __FILE__, __LINE__, kLogModeLog, 0, 0);
        return;
    }
    // Read once to check the whole update is there, then apply it: a truncated update would
    // otherwise be applied in part and become the base of every later delta.
    // An initial state compares against nothing.
    const uint8_t* previous = initial ? nullptr : view->lastReceivedState.data();
    const int previousSize = initial ? 0 : static_cast<int>(view->lastReceivedState.size());
    // A bit offset, just past the timestamp, identifier and view ID, where both passes start.
    const size_t valuesStart = in.GetReadOffset();
    dynamic_array<uint8_t> record(kMemNetwork);
    {
        StatePacker check = reliable ? StatePacker(in, &record, previous, previousSize, true) : StatePacker(in, true);
        if (!SerializeObserved(*view, *observed, check, false, receiving))
        {
            LogError("Network View synchronization error. Received packet but the observed class is not supported as a "
                     "synchronization type");
            return;
        }
        if (!check.IsOk())
        {
            LogError("Received a truncated state update for view ID %s; it was not applied.", id.ToString().c_str());
            return;
        }
    }
    in.ResetReadPointer();
    in.IgnoreBits(valuesStart);
    // The trial pass has already recorded the values; emptying the record lets the second pass
    // build the new base from the start.
    record.clear();
    StatePacker apply = reliable ? StatePacker(in, &record, previous, previousSize, true) : StatePacker(in, true);
    SerializeObserved(*view, *observed, apply, true, receiving);
    // A script unpacking its state may have destroyed its own view.
    if (!IsListed(*view))
        return;
    // A script is skipped in the trial pass, so for scripts a short message shows only here.
    // Returning now keeps the old base and the initial-state flag.
    if (!apply.IsOk())
    {
        LogError("Received a truncated state update for view ID %s; it was not applied.", id.ToString().c_str());
        return;
    }
    if (initial)
        view->initialStateReceived = true;
    LogDetail("Received state update for view ID %s\n", id.ToString().c_str());
    // Copied last, because previous points into lastReceivedState while the packers compare
    // against it.
    if (reliable)
        CopyRecord(record, view->lastReceivedState);
}
