#include "Runtime/Physics/PhysicsManagers.h"

void PublishPhysicsClasses()
{
    PublishClassCallbacks(kClassID_PhysicsManager, &ProduceObject<PhysicsManager>, sizeof(PhysicsManager),
                          nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_Physics2DSettings, &ProduceObject<Physics2DSettings>, sizeof(Physics2DSettings),
                          nullptr, nullptr, nullptr);
}
