/*
 * Ties a view's lifetime to the manager's lists and keeps its per-slot bits. Joining and leaving
 * both go by listedBy, which the manager sets and clears, so repeated calls do nothing. The two
 * bit sets grow on demand, so slots need no setup.
 */
#include "Runtime/PeerNetworking/NetworkView.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Runtime/Serialize/ConvertingRead.h"

NetworkView::NetworkView(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode) {}

NetworkView::~NetworkView()
{
    // The manager must never keep a view that is gone.
    if (listedBy != nullptr)
        listedBy->UnregisterView(*this);
}

void NetworkView::AwakeAfterLoad(int awakeMode)
{
    stateSynchronised = synchronisation != kSynchronisationOff;
    Behaviour::AwakeAfterLoad(awakeMode);
}

void NetworkView::AddToManager()
{
    // A view already listed must not be registered a second time.
    if (listedBy != nullptr)
        return;
    if (NetworkManager* manager = GetNetworkManager())
        manager->RegisterView(*this);
}

void NetworkView::RemoveFromManager()
{
    if (listedBy != nullptr)
        listedBy->UnregisterView(*this);
}

void NetworkView::SetInitialStateSent(size_t slot, bool sent)
{
    // Slot 3 on an empty set grows it to four bits; an existing slot leaves the size alone.
    if (slot >= initialStateSent.size())
        initialStateSent.resize(slot + 1);
    initialStateSent.set(slot, sent);
}

void NetworkView::SetScope(size_t slot, bool inScope)
{
    if (slot >= scope.size())
        scope.resize(slot + 1);
    scope.set(slot, inScope);
}

bool NetworkView::IsInScope(size_t slot)
{
    if (slot >= scope.size())
    {
        // A query can change the set: the answer for a new slot is stored, so later calls find it.
        SetScope(slot, true);
        return true;
    }
    return scope.test(slot);
}

void NetworkView::ResetOnDisconnect()
{
    initialStateSent.resize(0);
    ownerAddress = RakNet::SystemAddress();
}

OLVEX_IMPLEMENT_SERIALIZE(NetworkView)

void PublishNetworkViewClass()
{
    PublishClassCallbacks(kClassID_NetworkView, &ProduceObject<NetworkView>, sizeof(NetworkView), nullptr, nullptr,
                          nullptr);
}
