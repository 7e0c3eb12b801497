#include "Runtime/Persistence/UnusedAssets.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Startup/EngineStartup.h"

namespace
{
// Every widget has a box collider: the unused-asset collection marks its one reference (the
// physic material) directly instead of walking its serialized form.
void InitializeBoxColliderClass()
{
    SetMarkDependenciesFunction(kClassID_BoxCollider, [](Object& object, UnusedAssetCollector& collector) {
        MarkInstanceID(static_cast<BoxCollider&>(object).GetMaterial().GetInstanceID(), collector);
    });
}
} // namespace

void PublishPhysicsClasses()
{
    // The kit and the 2D world exist (and the managers' renames are known) before "mainData" is read,
    // so they start with the engine stage; the message handlers wait for the graphics stage.
    PublishClassCallbacks(kClassID_PhysicsManager, &ProduceObject<PhysicsManager>, sizeof(PhysicsManager),
                          &InitializePhysicsKit, nullptr, &CleanupPhysicsKit);
    PublishClassCallbacks(kClassID_Collider, nullptr, sizeof(Collider), nullptr, &Collider::RegisterMessageHandlers,
                          nullptr);
    PublishClassCallbacks(kClassID_BoxCollider, &ProduceObject<BoxCollider>, sizeof(BoxCollider),
                          &InitializeBoxColliderClass, nullptr, nullptr);
    PublishClassCallbacks(kClassID_Rigidbody, &ProduceObject<Rigidbody>, sizeof(Rigidbody), nullptr,
                          &Rigidbody::RegisterMessageHandlers, nullptr);
    SetEngineModuleHooks(kModulePhysics2D, EngineModuleHooks{&Physics2DModuleCreate, &Physics2DModuleDestroy});
    PublishClassCallbacks(kClassID_Physics2DSettings, &ProduceObject<Physics2DSettings>, sizeof(Physics2DSettings),
                          &Physics2DSettings::PostInitializeClass, nullptr, &Physics2DSettings::CleanupClass);
    PublishClassCallbacks(kClassID_Collider2D, nullptr, sizeof(Collider2D), nullptr,
                          &Collider2D::RegisterMessageHandlers, nullptr);
    PublishClassCallbacks(kClassID_BoxCollider2D, &ProduceObject<BoxCollider2D>, sizeof(BoxCollider2D), nullptr,
                          nullptr, nullptr);
    PublishClassCallbacks(kClassID_Rigidbody2D, &ProduceObject<Rigidbody2D>, sizeof(Rigidbody2D), nullptr,
                          &Rigidbody2D::RegisterMessageHandlers, nullptr);
}
