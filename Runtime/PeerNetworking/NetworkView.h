#pragma once
// NetworkView, in its least form: the per-view fields the network manager and state
// synchronisation read, and its place in the manager's three view lists. It is not yet an engine
// component of its own; whoever owns one registers it with the manager and unregisters it before
// it goes away.

#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Runtime/PeerNetworking/NetworkViewID.h"
#include "Runtime/Services/Containers/DynamicArray.h"

class NetworkView
{
public:
    NetworkViewID viewID;
    // The game object the view belongs to (what a network destroy takes away).
    PPtr<GameObject> gameObject;
    // The object whose state is sent; a transform is the kind synchronised so far.
    PPtr<Object> observed;
    RakNet::SystemAddress ownerAddress;
    int group = 0;
    // 1 = reliable with delta compression; anything else unreliable without.
    int synchronisation = 1;
    bool stateSynchronised = true;
    bool initialStateReceived = false;
    dynamic_array<uint8_t> lastSentState{kMemNetwork};
    dynamic_array<uint8_t> lastReceivedState{kMemNetwork};
    DynamicBitset initialStateSent{kMemNetwork};
    DynamicBitset scope{kMemNetwork};

    // Grows the initial-state set to the index and sets its bit.
    void SetInitialStateSent(size_t slot, bool sent);
    // Grows the scope set to the index (added bits clear) and sets its bit.
    void SetScope(size_t slot, bool inScope);
    // An index past the set grows it and is put in scope.
    bool IsInScope(size_t slot);
    // What a disconnect leaves of the view: no initial states sent, no owner.
    void ResetOnDisconnect();
};
