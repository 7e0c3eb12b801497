#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"

void PublishPhysicsClasses()
{
    PublishClassCallbacks(kClassID_PhysicsManager, &ProduceObject<PhysicsManager>, sizeof(PhysicsManager), nullptr,
                          &InitializePhysicsKit, &CleanupPhysicsKit);
    PublishClassCallbacks(kClassID_Collider, nullptr, sizeof(Collider), nullptr, &Collider::RegisterMessageHandlers,
                          nullptr);
    PublishClassCallbacks(kClassID_BoxCollider, &ProduceObject<BoxCollider>, sizeof(BoxCollider), nullptr, nullptr,
                          nullptr);
    PublishClassCallbacks(kClassID_Rigidbody, &ProduceObject<Rigidbody>, sizeof(Rigidbody), nullptr,
                          &Rigidbody::RegisterMessageHandlers, nullptr);
    PublishClassCallbacks(kClassID_Physics2DSettings, &ProduceObject<Physics2DSettings>, sizeof(Physics2DSettings),
                          nullptr, nullptr, nullptr);
}
