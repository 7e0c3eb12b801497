#pragma once
// The peer-networking area's global managers. Their fields and work arrive with the area; until then
// they keep their base's stored form, so that start-up can load or create every global slot.

#include "Runtime/Objects/GameManager.h"

class NetworkManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_NetworkManager;
    NetworkManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "NetworkManager"; }
};

class MasterServerInterface : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_MasterServerInterface;
    MasterServerInterface(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "MasterServerInterface"; }
};

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishPeerNetworkingClasses();
