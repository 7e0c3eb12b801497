#pragma once
// NetworkView: the component that names a game object on the wire and keeps the object it
// observes in step across peers. A scene or prefab carries it with its synchronisation mode,
// observed object and (for scene views) identifier; while enabled and active it is listed in the
// network manager's view lists, and it leaves them when it is disabled, deactivated or destroyed.
//
// Owns: its state records and per-player-slot bits; the manager only lists it.
// Threads: main thread only.

#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/PeerNetworking/NetworkViewID.h"
#include "Services/Containers/DynamicArray.h"

class NetworkManager;

class NetworkView : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_NetworkView;
    // The stored synchronisation modes: off (no state is sent), reliable with delta compression,
    // unreliable without.
    enum Synchronisation
    {
        kSynchronisationOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };

    NetworkView(int memoryLabel, ObjectCreationMode mode);
    ~NetworkView() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "NetworkView"; }
    void AwakeAfterLoad(int awakeMode) override;
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(synchronisation, "m_StateSynchronization");
        transfer.Transfer(observed, "m_Observed");
        transfer.Transfer(viewID, "m_ViewID");
    }

    // Joins (or leaves) the view lists of the manager in slot 13, when there is one.
    void AddToManager() override;
    void RemoveFromManager() override;

    NetworkViewID viewID;
    // The object whose state is sent: a rigidbody, a transform, a legacy animation or a script.
    PPtr<Object> observed;
    RakNet::SystemAddress ownerAddress;
    int group = 0;
    // 1 = reliable with delta compression; anything else unreliable without.
    int synchronisation = kReliableDeltaCompressed;
    // Whether the view is in the manager's synchronised list; loading derives it from the mode.
    bool stateSynchronised = true;
    bool initialStateReceived = false;
    dynamic_array<uint8_t> lastSentState{kMemNetwork};
    dynamic_array<uint8_t> lastReceivedState{kMemNetwork};
    DynamicBitset initialStateSent{kMemNetwork};
    DynamicBitset scope{kMemNetwork};
    // The manager whose lists hold the view; set and cleared by the manager.
    NetworkManager* listedBy = nullptr;

    // Grows the initial-state set to the index and sets its bit.
    void SetInitialStateSent(size_t slot, bool sent);
    // Grows the scope set to the index (added bits clear) and sets its bit.
    void SetScope(size_t slot, bool inScope);
    // An index past the set grows it and is put in scope.
    bool IsInScope(size_t slot);
    // What a disconnect leaves of the view: no initial states sent, no owner.
    void ResetOnDisconnect();
};

void PublishNetworkViewClass();
