/*
 * Keeps a collider's Box2D fixture in step with its component: loading, setters and transform
 * messages lead to fixtures being built, dropped or rebuilt. The box's Create asks
 * CalculateColliderTransformation for the body and the shape's place in its frame, checks the
 * corners, then passes a definition to CreateFixtures. That step also caches the matrix and the
 * body owner's scale, which TransformChanged compares with new values to avoid needless rebuilds.
 * Old fixtures have to be gone before a build, and the contact listener is told of a removal
 * before Box2D carries it out.
 */
#include "Runtime/Physics/Collider2D.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Rendering/Meshes/Renderer.h"

#include <cstring>

namespace
{
constexpr float kCollider2DChangeTolerance = 1e-5f;

// The rigid matrix of a planar pose: rotation by -angle about z, translated so the pose's
// position maps to the origin.
Matrix4x4f InversePlanarPose(float angle, const Vector3f& position)
{
    // For a pose at (3, 0) turned by 90 degrees, the turn by -90 takes (3, 0) to (0, -3). The
    // translation stored below is the negative, (0, 3), so the pose's position ends at the origin.
    const Quaternionf turn(0.0f, 0.0f, -std::sin(angle * 0.5f), std::cos(angle * 0.5f));
    Matrix4x4f rotation;
    rotation.MakeTranslationRotation(Vector3f(), turn);
    Matrix4x4f result = rotation;
    const Vector3f moved(rotation.Get(0, 0) * position.x + rotation.Get(0, 1) * position.y + rotation.Get(0, 2) * position.z,
                         rotation.Get(1, 0) * position.x + rotation.Get(1, 1) * position.y + rotation.Get(1, 2) * position.z,
                         rotation.Get(2, 0) * position.x + rotation.Get(2, 1) * position.y + rotation.Get(2, 2) * position.z);
    result.Get(0, 3) = -moved.x;
    result.Get(1, 3) = -moved.y;
    result.Get(2, 3) = -moved.z;
    return result;
}

Matrix4x4f Multiplied(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result = a;
    result.MultiplyAssign(b);
    return result;
}

// A candidate body: not ignored, active, with its Box2D body made.
Rigidbody2D* ValidBodyOn(GameObject* go, Rigidbody2D* ignore)
{
    if (go == nullptr)
        return nullptr;
    Rigidbody2D* body = static_cast<Rigidbody2D*>(go->FindComponentExact(kClassID_Rigidbody2D));
    if (body == nullptr || body == ignore || body->GetGameObjectPtr() == nullptr ||
        !body->GetGameObjectPtr()->IsActiveInHierarchy() || body->GetBody() == nullptr)
        return nullptr;
    return body;
}

Vector3f LocalScaleOfBodyOwner(b2Body* body)
{
    Rigidbody2D* owner = body != nullptr ? UserDataOf<Rigidbody2D>(body) : nullptr;
    Transform* transform = owner != nullptr ? owner->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// The contact list belongs to the whole body, so neighbours of its other colliders wake too. It
// must be walked while the fixtures exist, as Box2D deletes a fixture's contacts along with it.
void WakeBodiesTouching(b2Body* body)
{
    if (body == nullptr)
        return;
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
        edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
    }
}

void HandleCollider2DTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(data.intValue);
}

void HandleCollider2DLayersChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider2D*>(receiver)->Refilter();
}
} // namespace

// The zero scale differs from the (1, 1, 1) of an unscaled owner, so before the first build a
// transform change there is not mistaken for no change.
Collider2D::Collider2D(int memoryLabel, ObjectCreationMode mode)
    : Behaviour(memoryLabel, mode), m_Offset(0.0f, 0.0f), m_IsTrigger(false), m_UsedByEffector(false),
      m_ShapeInvalid(0), m_Fixtures(kMemDynamicArray), m_CachedBodyScale(0.0f, 0.0f, 0.0f)
{
    m_CachedMatrix.MakeIdentity();
}

Collider2D::~Collider2D() = default;

Transform* Collider2D::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
}

void Collider2D::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
}

void Collider2D::ResetToDefaults()
{
    m_Material = PPtr<Object>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

// Values are repaired first so that the rebuild uses the corrected ones. Bit 16 also makes the
// rebuild announce the old contacts as rebuilding instead of removed.
void Collider2D::AwakeAfterLoad(int awakeMode)
{
    CheckConsistency();
    Behaviour::AwakeAfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && (awakeMode == 0 || (awakeMode & 4) || (awakeMode & 16)))
        Recreate((awakeMode & 16) != 0, nullptr);
}

void Collider2D::OnDeactivated(int deactivationMode)
{
    Behaviour::OnDeactivated(deactivationMode);
    DestroyFixtures(false);
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->RemoveColliderContacts(this);
}

// CreateFixtures overwrites slot 0, so a second build without a destroy would leave the first
// fixture on its body with no pointer here to remove it.
void Collider2D::AddToManager()
{
    if (m_Fixtures.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyFixtures(false);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    Recreate(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    // The distance is measured from the stored offset, which stays put when a request is ignored.
    // Small steps therefore add up: from zero, requests for 0.000004 and 0.000008 are ignored and
    // 0.000012 rebuilds.
    const float dx = offset.x - m_Offset.x, dy = offset.y - m_Offset.y;
    if (dx * dx + dy * dy <= kCollider2DChangeTolerance * kCollider2DChangeTolerance)
        return;
    m_Offset = offset;
    Recreate(true, nullptr);
}

b2Body* Collider2D::GetBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    b2Body* body = GetBody();
    if (body == nullptr || body->GetType() == b2_staticBody)
        return nullptr;
    return UserDataOf<Rigidbody2D>(body);
}

float Collider2D::GetDepth() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetWorldPosition().z : 0.0f;
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return false;
    const b2Vec2 p(point.x, point.y);
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), p))
            return true;
    return false;
}

// Tries the collider's own object, then its ancestors from the nearest up. Passing a body as
// ignore gives the answer as if it were absent, so the collider lands on the next one up or on the
// ground body.
void Collider2D::CalculateColliderTransformation(Rigidbody2D* ignore, b2Body*& body, Matrix4x4f& matrix)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
    {
        body = GetGroundBody2D();
        matrix.MakeIdentity();
        return;
    }
    const Matrix4x4f world = transform->GetLocalToWorldMatrix();
    if (Rigidbody2D* own = ValidBodyOn(GetGameObjectPtr(), ignore))
    {
        Matrix4x4f w = world;
        // The body shares this object's position, so the translation is dropped and moving the
        // object leaves the matrix unchanged. Taking out the z turn keeps the scale: scale (2, 1)
        // turned by 90 degrees gives just the scale.
        w.Get(0, 3) = w.Get(1, 3) = w.Get(2, 3) = 0.0f;
        matrix = Multiplied(InversePlanarPose(ZAngleOfRotation(transform->GetWorldRotation()), Vector3f()), w);
        body = own->GetBody();
        return;
    }
    for (Transform* ancestor = transform->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        if (Rigidbody2D* found = ValidBodyOn(ancestor->GetGameObjectPtr(), ignore))
        {
            // With the ancestor unturned at (3, 0) and the collider at (5, 1), the translation
            // becomes (2, 1). If both move by 7 in x it is still (2, 1), so TransformChanged sees
            // no change.
            matrix = Multiplied(InversePlanarPose(ZAngleOfRotation(ancestor->GetWorldRotation()), ancestor->GetWorldPosition()),
                                world);
            body = found->GetBody();
            return;
        }
    matrix = world;
    body = GetGroundBody2D();
}

// Expects a definition whose shape is set and overwrites the other fields it uses. If the object
// is inactive, the component disabled or the body null, the fixture list and both caches stay as
// they were.
void Collider2D::CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || !GetEnabled() || body == nullptr)
        return;
    // No class of this system is a 2D physics material: references stay unresolved.
    definition.friction = 0.4f;
    definition.restitution = 0.0f;
    definition.restitutionThreshold = GetPhysics2DVelocityThreshold();
    definition.density = 1.0f;
    // Leads from a Box2D fixture back to its collider. The pointer is raw, so the fixture must not
    // outlive this object.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.isSensor = m_IsTrigger;
    m_Fixtures.resize_uninitialized(1);
    m_Fixtures[0] = body->CreateFixture(&definition);
    m_CachedMatrix = matrix;
    m_CachedBodyScale = LocalScaleOfBodyOwner(body);
}

void Collider2D::DestroyFixtures(bool reportChange)
{
    if (!m_Fixtures.empty())
    {
        // Box2D ends touching contacts from inside DestroyFixture, so the listener must know
        // beforehand whether they go for good or are being rebuilt.
        if (CollisionListener2D* listener = GetCollisionListener2D())
            listener->SetColliderContactsState(this, reportChange ? kContact2DRebuilding : kContact2DRemoved);
        for (b2Fixture* fixture : m_Fixtures)
            fixture->GetBody()->DestroyFixture(fixture);
        m_Fixtures.clear();
    }
    m_ShapeInvalid = 0;
    m_CachedMatrix.MakeIdentity();
}

void Collider2D::Recreate(bool reportChange, Rigidbody2D* ignore)
{
    WakeBodiesTouching(GetBody());
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
    {
        DestroyFixtures(false);
        return;
    }
    // With the component disabled nothing is built afterwards, so the contacts are reported as
    // removed even when the caller passed true.
    DestroyFixtures(reportChange && GetEnabled());
    if (GetEnabled())
        Create(ignore);
}

// Layers decide which pairs collide, not the shape, so the fixtures stay and Box2D is asked to
// filter their contacts again.
void Collider2D::Refilter()
{
    if (m_Fixtures.empty())
        return;
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    m_Fixtures[0]->GetBody()->SetAwake(true);
}

// A collider carried along by its body keeps its fixture; a rebuild needs a new body or a new
// placement relative to it. If a manager exists, its GetColliderMessages switch can turn this
// handling off.
void Collider2D::TransformChanged(int mask)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!IsAddedToManager() || (manager != nullptr && !manager->GetColliderMessages()))
        return;
    // A new parent can bring a different body while the relative matrix comes out the same, which
    // the comparison below cannot see, so the bodies are compared first.
    if (mask & kChangedParent)
    {
        b2Body* body = GetBody();
        Rigidbody2D* current = body != nullptr && body->GetType() != b2_staticBody ? UserDataOf<Rigidbody2D>(body) : nullptr;
        if (current != FindRigidbody2DInParents(GetGameObjectPtr(), nullptr))
        {
            Recreate(true, nullptr);
            return;
        }
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(nullptr, body, matrix);
    const Vector3f scale = LocalScaleOfBodyOwner(body);
    const Vector3f ds = scale - m_CachedBodyScale;
    bool same = ds.x * ds.x + ds.y * ds.y + ds.z * ds.z <= kCollider2DChangeTolerance * kCollider2DChangeTolerance;
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix[i] - m_CachedMatrix[i]) <= kCollider2DChangeTolerance;
    if (same)
        return;
    if (mask & (kChangedScale | kChangedPosition | kChangedRotation))
        Recreate(true, nullptr);
}

void Collider2D::RegisterMessageHandlers()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleCollider2DTransformChanged, kMessageDataInt);
    RegisterMessageHandler(kClassID, kOnLayersChanged, &HandleCollider2DLayersChanged, kMessageDataNone);
}

OLVEX_IMPLEMENT_SERIALIZE(Collider2D)

// --- [box] --------------------------------------------------------------------------------------

BoxCollider2D::BoxCollider2D(int memoryLabel, ObjectCreationMode mode)
    : Collider2D(memoryLabel, mode), m_Size(1.0f, 1.0f)
{
}

void BoxCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
    {
        m_Size = Vector2f(1.0f, 1.0f);
        return;
    }
    // Zero and negative sizes land on the minimum: (-2, 3) becomes (0.0001, 3).
    if (!(m_Size.x > kMinimumSize))
        m_Size.x = kMinimumSize;
    if (!(m_Size.y > kMinimumSize))
        m_Size.y = kMinimumSize;
}

void BoxCollider2D::ResetToDefaults()
{
    Collider2D::ResetToDefaults();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::ResetWithScriptCallback()
{
    // A box added from code wraps what its game object draws, seen in its own plane; the fixture
    // is built afterwards from these values (AwakeAfterLoad follows), so they are written directly.
    AABB bounds;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !GetRendererLocalBounds(*go, bounds))
        return;
    // Extents are half sizes: an extent of (0.5, 1) gives a size of (1, 2). A flat side of 0 is
    // raised to the minimum by CheckConsistency when AwakeAfterLoad runs.
    m_Size = Vector2f(bounds.m_Extent.x * 2.0f, bounds.m_Extent.y * 2.0f);
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void BoxCollider2D::AwakeAfterLoad(int awakeMode)
{
    Collider2D::AwakeAfterLoad(awakeMode);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x, dy = size.y - m_Size.y;
    if (dx * dx + dy * dy <= kCollider2DChangeTolerance * kCollider2DChangeTolerance)
        return;
    m_Size = Vector2f(size.x > kMinimumSize ? size.x : kMinimumSize, size.y > kMinimumSize ? size.y : kMinimumSize);
    Recreate(true, nullptr);
}

// With size (2, 1), offset (1, 0) and a matrix that scales by 2, the local corners span (0, -0.5)
// to (2, 0.5) and the placed ones (0, -1) to (4, 1).
void BoxCollider2D::Create(Rigidbody2D* ignore)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    CalculateColliderTransformation(ignore, body, m);
    const float hx = m_Size.x * 0.5f, hy = m_Size.y * 0.5f;
    const Vector2f local[4] = {Vector2f(m_Offset.x - hx, m_Offset.y - hy), Vector2f(m_Offset.x + hx, m_Offset.y - hy),
                               Vector2f(m_Offset.x + hx, m_Offset.y + hy), Vector2f(m_Offset.x - hx, m_Offset.y + hy)};
    Vector2f corners[4];
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        // The resulting z is ignored, so a box tilted about x or y gets narrower in the plane; at
        // a full 90 degrees it collapses and fails the check below.
        corners[i] = Vector2f(m.Get(0, 0) * local[i].x + m.Get(0, 1) * local[i].y + m.Get(0, 3),
                              m.Get(1, 0) * local[i].x + m.Get(1, 1) * local[i].y + m.Get(1, 3));
        vertices[i].Set(corners[i].x, corners[i].y);
    }
    if (!IsValidPolygon2D(corners, 4))
    {
        SetShapeInvalid();
        return;
    }
    b2PolygonShape shape;
    shape.Set(vertices, 4);
    shape.m_radius = GetPhysics2DPolygonRadius();
    b2FixtureDef definition;
    // CreateFixture clones the shape, so a pointer to this local one is enough.
    definition.shape = &shape;
    CreateFixtures(m, definition, body);
}

OLVEX_IMPLEMENT_SERIALIZE(BoxCollider2D)

// --- [polygon check] ----------------------------------------------------------------------------

bool IsValidPolygon2D(const Vector2f* points, int count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    Vector2f kept[b2_maxPolygonVertices];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int j = 0; j < keptCount && unique; ++j)
        {
            const float dx = points[i].x - kept[j].x, dy = points[i].y - kept[j].y;
            // Points closer than 0.0025 to a kept one are welded to it. A box 0.002 wide and 1
            // high keeps 2 of its 4 corners and is refused, so a side of kMinimumSize passes only
            // if the transform enlarges it about 25 times. A NaN distance also fails the test and
            // drops the point.
            unique = dx * dx + dy * dy >= 6.25e-6f;
        }
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    // Gift wrapping from the rightmost point (lowest y on ties).
    int start = 0;
    // The extreme point is sure to lie on the hull, so the walk can start there and end on
    // returning to it.
    for (int i = 1; i < keptCount; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[b2_maxPolygonVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Ends the walk if rounding keeps it from returning to the start, before the hull array
        // overflows.
        if (hullCount == b2_maxPolygonVertices)
            return false;
        hull[hullCount++] = current;
        int next = 0;
        for (int j = 1; j < keptCount; ++j)
        {
            if (next == current)
            {
                next = j;
                continue;
            }
            const Vector2f r(kept[next].x - kept[current].x, kept[next].y - kept[current].y);
            const Vector2f v(kept[j].x - kept[current].x, kept[j].y - kept[current].y);
            const float cross = r.x * v.y - r.y * v.x;
            // A negative cross product puts j to the right of the line from current to next, so j
            // takes over and the hull runs counter-clockwise. For points in line the farther one
            // wins, which leaves middle points out. On a unit square, from (1, 0) with next at (0,
            // 0), the corner (1, 1) gives -1 and replaces it; (0, 1) then gives 1 and does not.
            if (cross < 0.0f || (cross == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y))
                next = j;
        }
        current = next;
        if (next == start)
            break;
    }
    if (hullCount < 3)
        return false;
    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        const float ex = b.x - a.x, ey = b.y - a.y;
        if (ex * ex + ey * ey <= 1.4210855e-14f)
            return false;
        // Half cross products of successive corners add up to the area: a unit square with a
        // corner at the origin gets 0.5 from two edges and 0 from the others. Counter-clockwise
        // order makes the sum positive.
        area += (a.x * b.y - a.y * b.x) * 0.5f;
    }
    return std::isfinite(area) && area > 1.1920929e-7f;
}
