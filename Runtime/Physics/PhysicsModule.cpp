/*
 * Translates calls made with generic Object references and untyped pointers into work on physics
 * components, meshes and PhysX objects. Component calls cast the object first and answer a
 * mismatch with false, null, 0 or a default vector, so a caller need not check the class
 * beforehand. Kit objects leave as void* and come back through a release call that casts to one
 * fixed PhysX type, so pairing creation with the matching release is the caller's duty. The class
 * adds no fields of its own; state lives in the components, the physics manager and the SDK.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Rendering/Meshes/Mesh.h"

namespace
{
// The physics module as the engine outside physics reaches it (IPhysics, in its order).
class PhysicsModule final : public IPhysics
{
public:
    bool SetRigidbodyState(Object& object, const RigidbodyState& state) override
    {
        Rigidbody* body = DynamicObjectCast<Rigidbody>(&object);
        if (body == nullptr)
            return false;
        body->SetPosition(state.position);
        body->SetRotation(state.rotation);
        body->SetVelocity(state.velocity);
        body->SetAngularVelocity(state.angularVelocity);
        return true;
    }
    bool GetRigidbodyState(Object& object, RigidbodyState& state) const override
    {
        const Rigidbody* body = DynamicObjectCast<Rigidbody>(&object);
        // A body that has no actor counts as a failure too. Both tests come before the first
        // write, so on false the caller's state keeps its earlier contents.
        if (body == nullptr || body->GetActor() == nullptr)
            return false;
        state.position = body->GetPosition();
        state.rotation = body->GetRotation();
        state.velocity = body->GetVelocity();
        state.angularVelocity = body->GetAngularVelocity();
        return true;
    }
    Vector3f GetRigidbodyVelocity(Object& object) const override
    {
        const Rigidbody* body = DynamicObjectCast<Rigidbody>(&object);
        // There is no failure flag here: an object that is not a Rigidbody gives a
        // default-constructed vector. GetRigidbodyState is the call that reports the difference.
        return body != nullptr ? body->GetVelocity() : Vector3f();
    }
    Vector3f GetGravity() const override
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager != nullptr ? manager->GetGravity() : Vector3f();
    }
    bool SetCapsuleHeight(Object& capsuleCollider, float height) override
    {
        // No capsule collider class is registered in this system.
        (void)capsuleCollider;
        (void)height;
        return false;
    }
    void* CollisionToManaged(const void* collisionRecord) override
    {
        return collisionRecord != nullptr ? BuildManagedCollision(*static_cast<const CollisionRecord*>(collisionRecord))
                                          : nullptr;
    }
    int GetColliderMaterialID(Object& object) const override
    {
        const Collider* collider = DynamicObjectCast<Collider>(&object);
        return collider != nullptr ? collider->GetMaterial().GetInstanceID() : 0;
    }
    int GetMeshColliderMeshID(Object& object) const override
    {
        // No mesh collider class is registered in this system.
        (void)object;
        return 0;
    }
    void* CreateKitMeshFromMesh(Object& object, bool convex, const Matrix4x4f& matrix, int flags) override
    {
        const Mesh* mesh = DynamicObjectCast<Mesh>(&object);
        // The leading :: selects the free function; without it, name lookup would stop at this
        // member of the same name.
        return mesh != nullptr ? ::CreateKitMeshFromMesh(*mesh, convex, matrix, flags) : nullptr;
    }
    bool CookMeshToBytes(Object& object, bool convex, int cookingParameter, dynamic_array<uint8_t>& bytes) override
    {
        const Mesh* mesh = DynamicObjectCast<Mesh>(&object);
        if (mesh == nullptr)
        {
            // Emptying the output keeps a reused array from still holding the bytes of an earlier
            // mesh after a failure.
            bytes.clear();
            return false;
        }
        return ::CookMeshToBytes(*mesh, convex, cookingParameter, bytes);
    }
    void UpdateCloth(Object& cloth, const Vector3f* skinnedPositions, const Vector3f* skinnedNormals,
                     void* outputPositions, void* outputNormals, int stride, bool finish) override
    {
        // No cloth component class exists here: a cloth reaches the hook only through its
        // component, which would pass its ClothHook (PhysicsExtensionHooks.h).
        (void)cloth;
        (void)skinnedPositions;
        (void)skinnedNormals;
        (void)outputPositions;
        (void)outputNormals;
        (void)stride;
        (void)finish;
    }
    void ReleaseKitObject(void* kitObject) override
    {
        if (kitObject != nullptr)
            static_cast<physx::PxHeightField*>(kitObject)->release();
    }
    void* CreateHeightField(int rows, int columns, const void* samples, int sampleStride) override
    {
        physx::PxPhysics* physics = GetPhysicsSDK();
        // Sizes must be positive before the unsigned casts below: -1 rows would become 4294967295.
        if (physics == nullptr || rows <= 0 || columns <= 0)
            return nullptr;
        physx::PxHeightFieldDesc desc;
        desc.nbRows = static_cast<physx::PxU32>(rows);
        desc.nbColumns = static_cast<physx::PxU32>(columns);
        desc.samples.data = samples;
        desc.samples.stride = static_cast<physx::PxU32>(sampleStride);
        // The count covers the whole grid, so 4 rows by 3 columns need 12 samples, each starting
        // sampleStride bytes after the one before.
        desc.samples.count = desc.nbRows * desc.nbColumns;
        return physics->createHeightField(desc);
    }
    void ReleaseTriangleMesh(void* mesh) override
    {
        // PhysX meshes are reference counted: this gives up the caller's reference, and a shape
        // still using the mesh keeps it alive.
        if (mesh != nullptr)
            static_cast<physx::PxTriangleMesh*>(mesh)->release();
    }
    void ReleaseConvexMesh(void* mesh) override
    {
        if (mesh != nullptr)
            static_cast<physx::PxConvexMesh*>(mesh)->release();
    }
    void* CreateKitMeshFromBytes(bool convex, const void* bytes, int size) override
    {
        return ::CreateKitMeshFromBytes(convex, bytes, size);
    }
    // Frees raw storage without running destructors, so the block must come from ::operator new. A
    // null block does nothing.
    void FreeBuffer(void* block) override { ::operator delete(block); }
    bool GetRigidbodyPointVelocity(const GameObject& gameObject, const Vector3f& worldPoint,
                                   Vector3f& velocity) const override
    {
        // Starts from a game object rather than a component. The lookup asks for Rigidbody's own
        // class ID, which is what the static_cast relies on; velocity is left untouched when none
        // is found.
        const Rigidbody* body = static_cast<const Rigidbody*>(gameObject.FindComponentExact(Rigidbody::kClassID));
        if (body == nullptr)
            return false;
        velocity = body->GetPointVelocity(worldPoint);
        return true;
    }
};
} // namespace

IPhysics& GetPhysicsModule()
{
    // Built on the first call and kept until program exit, so each caller gets the same object and
    // the reference stays valid.
    static PhysicsModule s_Module;
    return s_Module;
}
