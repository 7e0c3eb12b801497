#pragma once
// The physics area's global managers. Their fields and work arrive with the area; until then
// they keep their base's stored form, so that start-up can load or create every global slot.

#include "Runtime/Objects/GameManager.h"

class PhysicsManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_PhysicsManager;
    PhysicsManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "PhysicsManager"; }
};

class Physics2DSettings : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_Physics2DSettings;
    Physics2DSettings(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Physics2DSettings"; }
};

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishPhysicsClasses();
