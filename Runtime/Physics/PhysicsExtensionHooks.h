#pragma once
// The kit's extensions as the engine wires them: the character-controller manager that lives
// with the main scene, the controller callbacks (hit records and the layer filter), the read of a
// joint's constraint force, and the cloth glue. No component of this system makes a controller,
// a joint or a cloth; these are the hooks such components call.
//
// The cloth reaches its skinned-mesh renderer through one seam, ClothSkin, found by the finder
// the rendering side installs (SetClothSkinFinder); without a finder every cloth lacks its
// renderer. The kit's cloth fabric cannot be made here, so a cloth never gets past its set-up.
//
// Threads: main thread; controller callbacks run inside a controller's move on the caller.
// Failures: messages as each operation says; a failed cloth set-up leaves no kit cloth and the
// renderer draws its skinned mesh unchanged.

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"

#include <cstdint>
#include <vector>

class GameObject;
class Mesh;
class ClothHook;

// --- controller manager -------------------------------------------------------------------------

// At kit start-up, for the main scene.
void CreateControllerManager();
// When the main scene is replaced: an existing manager is released and made for the new scene.
void RecreateControllerManager();
// At shutdown.
void ReleaseControllerManager();
physx::PxControllerManager* GetControllerManager();

struct ControllerHitRecord
{
    // The hit shape's Collider, or the other controller's component.
    void* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f direction;
    float length;
};

// Records hits of controllers whose game object receives "OnControllerColliderHit".
class ControllerHitReport final : public physx::PxUserControllerHitReport
{
public:
    void onShapeHit(const physx::PxControllerShapeHit& hit) override;
    void onControllerHit(const physx::PxControllersHit& hit) override;
    void onObstacleHit(const physx::PxControllerObstacleHit& hit) override;
    const std::vector<ControllerHitRecord>& GetRecords() const { return m_Records; }
    void Clear() { m_Records.clear(); }

private:
    void Record(const physx::PxControllerHit& hit, void* collider);
    std::vector<ControllerHitRecord> m_Records;
};

// Two controllers collide unless the layer matrix separates their game objects or the layers of
// their first shapes, or the first one's collider ignores the second's.
class ControllerFilterCallback final : public physx::PxControllerFilterCallback
{
public:
    bool filter(const physx::PxController& a, const physx::PxController& b) override;
};

ControllerHitReport& GetControllerHitReport();
ControllerFilterCallback& GetControllerFilter();

// --- joints -------------------------------------------------------------------------------------

// The force the joint's constraint last applied; false (zeros) without a constraint.
bool GetJointConstraintForce(const physx::PxJoint& joint, Vector3f& linear, Vector3f& angular);

// --- cloth --------------------------------------------------------------------------------------

// What a cloth needs of its skinned-mesh renderer.
class ClothSkin
{
public:
    virtual ~ClothSkin() = default;
    virtual Mesh* GetClothMesh() = 0;
    // The renderer's root: the frame the particles live in.
    virtual Vector3f GetRootPosition() = 0;
    virtual Quaternionf GetRootRotation() = 0;
    // Null unlinks.
    virtual void LinkCloth(ClothHook* cloth) = 0;
};

typedef ClothSkin* (*ClothSkinFinder)(GameObject& gameObject);
void SetClothSkinFinder(ClothSkinFinder finder);

struct ClothCoefficient
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;
};

// The cloth glue of one component: its parameters (validated when set, applied to the kit cloth
// when there is one) and its set-up from the renderer's mesh.
class ClothHook
{
public:
    ClothHook(GameObject& owner, int instanceID);
    ~ClothHook();
    ClothHook(const ClothHook&) = delete;
    ClothHook& operator=(const ClothHook&) = delete;

    // Out-of-range values report "value must be ..." (error, the component's id) and take the
    // nearest allowed value.
    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetDamping(float value);
    void SetFriction(float value);
    void SetCollisionMassScale(float value);
    void SetSolverFrequency(int value);
    void SetSleepThreshold(float value);
    void SetUseTethers(bool value);
    void SetUseGravity(bool value);
    void SetInertiaScale(float value);
    void SetUseContinuousCollision(bool value);
    void SetUseVirtualParticles(bool value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    float GetDamping() const { return m_Damping; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    int GetSolverFrequency() const { return m_SolverFrequency; }
    float GetSleepThreshold() const { return m_SleepThreshold; }

    // Builds the kit cloth from the renderer's mesh; any failure is reported and leaves none.
    void InitializeCloth();
    // The renderer's per-frame call; set-up again when its mesh changed.
    void UpdateCloth(const Vector3f* skinnedPositions, const Vector3f* skinnedNormals, void* outputPositions,
                     void* outputNormals, int stride);
    void FinishCloth();
    void ApplyClothParameters();

    physx::PxCloth* GetKitCloth() const { return m_Cloth; }
    std::vector<ClothCoefficient>& GetCoefficients() { return m_Coefficients; }
    const std::vector<Vector3f>& GetParticlePositions() const { return m_Positions; }
    const std::vector<uint16_t>& GetTriangles() const { return m_Triangles; }
    const std::vector<Vector3f>& GetNormals() const { return m_Normals; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }

private:
    float Checked(float value, float low, bool lowInclusive, float high, bool hasHigh);
    void ReleaseKitCloth();

    GameObject* m_Owner;
    int m_InstanceID;
    physx::PxCloth* m_Cloth;
    ClothSkin* m_Skin;
    Mesh* m_Mesh;
    uint32_t m_MeshVertexCount;
    std::vector<Vector3f> m_Positions;
    std::vector<uint16_t> m_Triangles;
    std::vector<uint16_t> m_Remap;
    std::vector<Vector3f> m_Normals;
    std::vector<ClothCoefficient> m_Coefficients;
    bool m_HasFixedParticles;
    void* m_OutputPositions;
    void* m_OutputNormals;
    int m_OutputStride;
    float m_BendingStiffness;
    float m_StretchingStiffness;
    float m_Damping;
    float m_Friction;
    float m_CollisionMassScale;
    int m_SolverFrequency;
    float m_SleepThreshold;
    float m_InertiaScale;
    bool m_UseTethers;
    bool m_UseGravity;
    bool m_UseContinuousCollision;
    bool m_UseVirtualParticles;
};

// Triangles with two equal indices are removed (the last triangle fills the hole), then the
// per-particle normals are recomputed (a normal not longer than 1e-5 becomes zero).
void RemoveDegenerateTriangles(std::vector<uint16_t>& triangles);
void ComputeClothNormals(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& triangles,
                         std::vector<Vector3f>& normals);
