#pragma once
// Collider2D (class 53, abstract) and BoxCollider2D (class 61): the component that owns the Box2D
// fixtures of one 2D shape. The fixtures hang on the body of the nearest active Rigidbody2D with a
// body on the game object or an ancestor, else on the world's static ground body. Fixtures are
// never moved or resized: any change of size, offset, trigger flag, owning body or placement
// relative to that body destroys them and builds new ones.
//
// BoxCollider2D is a rectangle of m_Size centred at m_Offset in the collider's local space, one
// four-sided polygon in the body's frame; a rectangle that degenerates after the transform's scale
// makes no fixture and sets the shape-invalid flag.
//
// Serialized forms: Collider2D: the Behaviour fields, m_Material (reference), m_IsTrigger,
// m_UsedByEffector (bools, aligned to 4), m_Offset (Vector2f). BoxCollider2D, class version 2:
// those, then m_Size (Vector2f); version 1 stored the offset as m_Center.
//
// Threads: main thread only. Failures: none reported; non-finite stored offsets load as (0, 0),
// non-finite sizes as (1, 1).

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

#include <cmath>

class Rigidbody2D;
class Transform;
class b2Body;
class b2Fixture;
struct b2FixtureDef;

class Collider2D : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_Collider2D;

    Collider2D(int memoryLabel, ObjectCreationMode mode);
    ~Collider2D() override;

    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    void OnDeactivated(int deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    static const char* GetTypeString() { return "Collider2D"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Builds the subclass's geometry relative to the chosen body and hands it to CreateFixtures.
    virtual void Create(Rigidbody2D* ignore) = 0;

    void Recreate(bool reportChange, Rigidbody2D* ignore);
    void DestroyFixtures(bool reportChange);
    // The body the fixtures go on and the collider's matrix in that body's frame.
    void CalculateColliderTransformation(Rigidbody2D* ignore, b2Body*& body, Matrix4x4f& matrix);
    void CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body);
    void Refilter();
    void TransformChanged(int mask);

    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetOffset(const Vector2f& offset);
    const Vector2f& GetOffset() const { return m_Offset; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    int GetShapeInvalid() const { return m_ShapeInvalid; }
    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    // The rigid body of the first fixture's body when that body is not static.
    Rigidbody2D* GetAttachedRigidbody() const;
    b2Body* GetBody() const;
    // True when the game object is active and one fixture contains the world point.
    bool OverlapPoint(const Vector2f& point) const;
    // The depth of the collider: the z of its transform's world position.
    float GetDepth() const;

    static void RegisterMessageHandlers();

protected:
    Transform* GetTransformPtr() const;
    void SetShapeInvalid() { m_ShapeInvalid = 1; }

    PPtr<Object> m_Material;
    Vector2f m_Offset;
    bool m_IsTrigger;
    bool m_UsedByEffector;

private:
    int32_t m_ShapeInvalid;
    dynamic_array<b2Fixture*> m_Fixtures;
    Matrix4x4f m_CachedMatrix;
    Vector3f m_CachedBodyScale;
};

class BoxCollider2D : public Collider2D
{
public:
    static constexpr int kClassID = kClassID_BoxCollider2D;
    static constexpr float kMinimumSize = 0.0001f;

    BoxCollider2D(int memoryLabel, ObjectCreationMode mode);

    void AwakeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetWithScriptCallback() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "BoxCollider2D"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(Rigidbody2D* ignore) override;

    const Vector2f& GetSize() const { return m_Size; }
    // Within 1e-5 of the stored size nothing happens; components up to 0.0001 become 0.0001.
    void SetSize(const Vector2f& size);

private:
    Vector2f m_Size;
};

// The polygon check the box runs before Box2D sees its points: 3 to 8 points that keep at least 3
// after welding, a convex hull of at least 3 points with no tiny edge and a positive finite area.
bool IsValidPolygon2D(const Vector2f* points, int count);

template <class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", 0);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0);
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector", 0);
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
}

template <class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", 0x200000);
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(m_Offset, "m_Center", 0);
            if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
                m_Offset = Vector2f(0.0f, 0.0f);
        }
}
