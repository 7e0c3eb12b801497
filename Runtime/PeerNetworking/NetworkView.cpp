#include "Runtime/PeerNetworking/NetworkView.h"

void NetworkView::SetInitialStateSent(size_t slot, bool sent)
{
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
