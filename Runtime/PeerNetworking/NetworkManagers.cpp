#include "Runtime/PeerNetworking/NetworkManagers.h"

void PublishPeerNetworkingClasses()
{
    PublishClassCallbacks(kClassID_NetworkManager, &ProduceObject<NetworkManager>, sizeof(NetworkManager),
                          nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_MasterServerInterface, &ProduceObject<MasterServerInterface>,
                          sizeof(MasterServerInterface), nullptr, nullptr, nullptr);
}
