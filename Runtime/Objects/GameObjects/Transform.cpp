/*
 * Implements a tree of transforms, each holding a position, rotation and scale relative to its
 * father. World values are computed by walking the father chain; only the local-to-world matrix
 * and its type bits are cached. A setter changes the local state and calls SendTransformChanged,
 * which visits the whole subtree, drops the cached matrices and sends messages, while the deferred
 * setters collect bits until FlushPendingChanges or another announcement takes them. Links are
 * kept on both sides, in m_Father and in the father's m_Children, so the code that moves, removes
 * or repairs a transform updates both. Walks use explicit stacks, not recursion, because depth is
 * data.
 */
#include "Runtime/Objects/GameObjects/Transform.h"

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Services/Logging/Logging.h"
#include "Services/Math/Rotation.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The largest deviation at which scales still count as equal to each other or to 1.
constexpr float kScaleEpsilon = 1e-4f;
constexpr float kInverseScaleEpsilon = 1e-5f;
constexpr uint8_t kAllChangedMask = kChangedPosition | kChangedRotation | kChangedScale;

int s_FindNesting = 0;

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    // A quaternion this short has no usable direction; identity avoids dividing by almost zero.
    if (length < 1e-5f)
        return Quaternionf::Identity();
    return q / length;
}

Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// A flattened axis has no inverse, so it maps to 0 instead of infinity: 0.5 gives 2, and 0 gives
// 0.
float InverseOrZero(float s)
{
    return std::fabs(s) <= kInverseScaleEpsilon ? 0.0f : 1.0f / s;
}

Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                                   a.Get(row, 2) * b.Get(2, column);
    return out;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out.MultiplyAssign(b);
    return out;
}

// R(q) x diag(s).
Matrix3x3f RotationScale(const Quaternionf& q, const Vector3f& s)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, &m);
    for (int row = 0; row < 3; ++row)
    {
        // Scaling whole columns applies the scale before the rotation.
        m.Get(row, 0) *= s.x;
        m.Get(row, 1) *= s.y;
        m.Get(row, 2) *= s.z;
    }
    return m;
}

void Dispatch(GameObject* go, const MessageIdentifier& message)
{
    if (go == nullptr)
        return;
    MessageData data;
    go->DispatchMessage(message, data);
}

// A stack of the walks over a hierarchy: the first levels live in the frame of the walk itself,
// deeper ones in temporary memory.
template <class Element, size_t kInline = 32>
struct WalkStack
{
    WalkStack()
    {
        // The array starts out on the storage inside this object and is then emptied, ready for
        // push_back.
        items.assign_external(inlineItems, inlineItems + kInline);
        items.resize_uninitialized(0);
    }
    // A copy's array would still point at the inline storage of the object it was copied from.
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;

    Element inlineItems[kInline];
    dynamic_array<Element> items{kMemTempAlloc};
};

// Transforms by address in one open-addressed table: the load checks add one per transform,
// so an insertion must not allocate a node each time.
class TransformSet
{
public:
    bool Contains(const Transform* transform) const
    {
        // Covers the table before its first insertion, when there are no slots and no valid shift.
        if (m_Count == 0)
            return false;
        // Probes slot after slot with wrap-around. The loop ends because Insert keeps at least
        // half of the slots empty.
        for (size_t i = SlotOf(transform);; i = (i + 1) & (m_Slots.size() - 1))
        {
            if (m_Slots[i] == transform)
                return true;
            if (m_Slots[i] == nullptr)
                return false;
        }
    }
    // True when the transform was not in the set yet.
    bool Insert(const Transform* transform)
    {
        // Keeps the load at one half or less: a table of 32 slots takes 16 entries and grows at
        // the next insertion.
        if (2 * (m_Count + 1) > m_Slots.size())
            Grow();
        for (size_t i = SlotOf(transform);; i = (i + 1) & (m_Slots.size() - 1))
        {
            if (m_Slots[i] == transform)
                return false;
            if (m_Slots[i] == nullptr)
            {
                m_Slots[i] = transform;
                ++m_Count;
                return true;
            }
        }
    }

private:
    size_t SlotOf(const Transform* transform) const
    {
        // The product spreads the address over the high bits, and the shift keeps as many of them
        // as an index needs. With 32 slots the shift is 59, leaving 5 bits, or 0 to 31.
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(transform)) * 0x9E3779B97F4A7C15ull) >> m_Shift);
    }
    void Grow()
    {
        // The size starts at 32 and doubles, so it stays a power of two, which the wrap-around
        // mask and the shift both need.
        std::vector<const Transform*> old(m_Slots.size() < 32 ? 32 : 2 * m_Slots.size(), nullptr);
        old.swap(m_Slots);
        m_Shift = 64 - __builtin_ctzll(m_Slots.size());
        // Insert counts the entries again. It cannot grow the table meanwhile, since the new one
        // has ample room.
        m_Count = 0;
        for (const Transform* transform : old)
            if (transform != nullptr)
                Insert(transform);
    }

    std::vector<const Transform*> m_Slots;
    size_t m_Count = 0;
    int m_Shift = 64;
};

// The transforms of this pass known to have a father chain that ends at a root.
TransformSet* s_LoadedChainsEndingAtRoot = nullptr;
} // namespace

// Opens a table for one load pass and remembers the one before it, so passes can nest; the
// destructor has to run in reverse order to put it back.
ScopedLoadedTransformChecks::ScopedLoadedTransformChecks() : m_Previous(s_LoadedChainsEndingAtRoot)
{
    s_LoadedChainsEndingAtRoot = new TransformSet();
}

ScopedLoadedTransformChecks::~ScopedLoadedTransformChecks()
{
    delete s_LoadedChainsEndingAtRoot;
    s_LoadedChainsEndingAtRoot = static_cast<TransformSet*>(m_Previous);
}

// Visits this transform and everything below it, fathers before their children. The visitor
// receives the value its father produced, writes the one for its own children, and returns false
// to leave out the part below it.
template <class Visit>
void Transform::WalkSubtree(uint32_t rootValue, Visit visit)
{
    struct Frame
    {
        Transform* transform;
        size_t next;
        uint32_t value;
    };
    uint32_t value = 0;
    if (!visit(this, rootValue, &value) || m_Children.empty())
        return;
    WalkStack<Frame> stack;
    stack.items.push_back(Frame{this, 0, value});
    while (!stack.items.empty())
    {
        Frame& top = stack.items.back();
        // The size is read again at each step because a visitor may run message handlers that
        // change the list.
        if (top.next >= top.transform->m_Children.size())
        {
            stack.items.pop_back();
            continue;
        }
        // The child and the value are copied out here, since the push below may move the stack's
        // storage and leave top dangling.
        Transform* child = top.transform->m_Children[top.next++];
        const uint32_t fromFather = top.value;
        // Going down can only come back here through a loop of a damaged file.
        if (child == nullptr || child == this)
            continue;
        uint32_t toChildren = 0;
        if (visit(child, fromFather, &toChildren) && !child->m_Children.empty())
            stack.items.push_back(Frame{child, 0, toChildren});
    }
}

// All change bits start out pending, so the first announcement reports position, rotation and
// scale whatever mask it is given.
Transform::Transform(int memoryLabel, ObjectCreationMode mode)
    : Component(memoryLabel, mode), m_SendTransformChangedMessage(false), m_CachedTransformType(0),
      m_CachedMatrixValid(false), m_HasChanged(true), m_PendingChanges(kAllChangedMask), m_ScaleType(0),
      m_Children(memoryLabel), m_Father(nullptr)
{
}

Transform::~Transform() = default;

void Transform::AwakeAfterLoad(int awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // Every object a load reads is awakened in mode 3; mode 0 covers objects read some other way.
    if (awakeMode == 0 || awakeMode == kAwakeLoadedFromFile)
        DropBrokenLoadedLinks();
    // Objects loaded from a file stop here; the caches, the scale type and the change message are
    // handled for mode 0 alone.
    if (awakeMode != 0)
        return;
    InvalidateHierarchyCaches();
    RecomputeScaleType();
    SendTransformChanged(0x4B);
}

void Transform::DropBrokenLoadedLinks()
{
    // Own children: each listed once and naming this transform as its father. Checked here for
    // every transform of the load, this keeps every walk down the tree on a tree once the
    // father chains have no loop.
    const size_t listed = m_Children.size();
    // The list is compacted in place: kept never passes i, so no entry is overwritten before it
    // has been read.
    size_t kept = 0;
    TransformSet seen;
    for (size_t i = 0; i < listed; ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr || child->m_Father != this)
            continue;
        bool twice = false;
        // Short lists are searched directly, which saves the table's allocation.
        if (listed <= 16)
            for (size_t k = 0; k < kept && !twice; ++k)
                twice = m_Children[k] == child;
        else
            twice = !seen.Insert(child);
        if (!twice)
            m_Children[kept++] = child;
    }
    m_Children.resize_uninitialized(kept);
    if (kept != listed)
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Children read from the file that do not name their father, or are "
                                            "listed twice, were dropped.");
    // FindChild answers the child count when nothing matches, so equality means that the father
    // does not list this transform.
    if (m_Father != nullptr && m_Father->FindChild(this) == m_Father->GetChildrenCount())
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "The transform's father read from the file does not list it: it becomes a root.");
        m_Father = nullptr;
    }

    // A father chain that loops (anywhere above): this transform leaves it. Most chains reach a
    // root within a few fathers, and have no loop: the pass's table, whose probes land anywhere
    // in a large scene's, is only kept for the longer ones.
    constexpr int kShortChain = 8;
    // Reaches null when there are at most eight fathers, which also proves that there is no loop.
    const Transform* above = m_Father;
    for (int i = 0; i < kShortChain && above != nullptr; ++i)
        above = above->m_Father;
    if (above == nullptr)
        return;
    // The longer chains this pass already followed to a root end the walk early.
    TransformSet* endsAtRoot = s_LoadedChainsEndingAtRoot;
    if (endsAtRoot != nullptr && endsAtRoot->Contains(this))
        return;
    // The fast pointer takes two steps for each one of the slow pointer, so they meet if the chain
    // loops. For A and B naming each other, starting at A, fast goes to B and A, slow to B, and
    // the next fast step meets it at B. A loop further up, which does not contain this transform,
    // is found as well.
    const Transform* slow = this;
    const Transform* fast = this;
    bool loop = false;
    for (;;)
    {
        fast = fast->m_Father;
        if (fast == nullptr || (endsAtRoot != nullptr && endsAtRoot->Contains(fast)))
            break;
        if (fast == slow)
        {
            loop = true;
            break;
        }
        fast = fast->m_Father;
        if (fast == nullptr || (endsAtRoot != nullptr && endsAtRoot->Contains(fast)))
            break;
        slow = slow->m_Father;
        if (fast == slow)
        {
            loop = true;
            break;
        }
    }
    if (loop)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "The transform's fathers read from the file form a loop: it becomes a root.");
        // Erased from the father's list too; otherwise a walk down from the father would still
        // reach this transform.
        m_Father->EraseChild(this);
        m_Father = nullptr;
    }
    if (endsAtRoot == nullptr)
        return;
    // Records the chain up to the first entry already known; what lies above that one was recorded
    // with it. After a cut this transform is the whole chain.
    for (const Transform* t = this; t != nullptr && endsAtRoot->Insert(t); t = t->m_Father)
    {
    }
}

void Transform::ResetToDefaults()
{
    // Father and children are left alone; only the local values go back to their defaults.
    m_LocalRotation = Quaternionf::Identity();
    m_LocalPosition = Vector3f{0.0f, 0.0f, 0.0f};
    m_LocalScale = Vector3f{1.0f, 1.0f, 1.0f};
    RecomputeScaleType();
    m_CachedMatrixValid = false;
    m_HasChanged = true;
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kAllChangedMask);
}

int Transform::MessageMaskOfInterest() const
{
    GameObject* go = GetGameObjectPtr();
    // The 8 matches the bit OnMessageMaskChanged tests, so the flag is on only when something on
    // the game object listens.
    return go != nullptr && go->HasMessageReceiver(kOnTransformChanged) ? 8 : 0;
}

void Transform::OnMessageMaskChanged(int mask)
{
    m_SendTransformChangedMessage = (mask & 8) != 0;
}

// --- Local state -------------------------------------------------------------------------------

uint8_t Transform::ComputeScaleType(const Vector3f& s)
{
    // The sign of the product tells whether the axes mirror: (-1, -1, 1) does not, since two flips
    // make a rotation, while (1, 2, -1) does.
    if (std::fabs(s.x - s.y) > kScaleEpsilon || std::fabs(s.y - s.z) > kScaleEpsilon)
        return kScaleNonUniform | (s.x * s.y * s.z < 0.0f ? kScaleMirrored : 0);
    if (std::fabs(s.x - 1.0f) <= kScaleEpsilon)
        return kNoScaleTransform;
    // Equal negative factors are filed as non-uniform and mirrored: (-1, -1, -1) lands here, (2,
    // 2, 2) is uniform.
    return s.x < 0.0f ? (kScaleNonUniform | kScaleMirrored) : kScaleUniform;
}

uint8_t Transform::CombineTransformType(uint8_t bits, const Transform* transform)
{
    if (bits & kScaleMirrored)
    {
        // Mirroring cannot simply be OR-ed together, because two mirrored transforms in a chain
        // cancel out. The walk counts them modulo two: a mirrored child under a mirrored father
        // gives parity 0.
        uint8_t parity = 0;
        for (const Transform* t = transform; t != nullptr; t = t->m_Father)
        {
            parity ^= t->m_ScaleType & kScaleMirrored;
            bits |= t->m_ScaleType & ~kScaleMirrored;
        }
        bits = static_cast<uint8_t>((bits & ~kScaleMirrored) | parity);
    }
    // One non-uniform scale makes the whole chain non-uniform, so the two bits are not reported
    // together.
    if (bits & kScaleNonUniform)
        bits &= ~kScaleUniform;
    return bits;
}

void Transform::RecomputeScaleType()
{
    m_ScaleType = ComputeScaleType(m_LocalScale);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    // An exact comparison: writing the same value again sends nothing and keeps the cached
    // matrices.
    if (position == m_LocalPosition)
        return;
    m_LocalPosition = position;
    SendTransformChanged(kChangedPosition);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SetLocalRotationRaw(NormalizeSafe(rotation));
}

void Transform::SetLocalRotationRaw(const Quaternionf& rotation)
{
    if (rotation == m_LocalRotation)
        return;
    m_LocalRotation = rotation;
    SendTransformChanged(kChangedRotation);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (scale == m_LocalScale)
        return;
    m_LocalScale = scale;
    RecomputeScaleType();
    SendTransformChanged(kAllChangedMask);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * 0.017453294f));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * 57.295776f;
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf normalized = NormalizeSafe(rotation);
    // The three values are compared together, so a change of all of them still walks the subtree
    // once.
    if (normalized == m_LocalRotation && position == m_LocalPosition && scale == m_LocalScale)
        return;
    m_LocalRotation = normalized;
    m_LocalPosition = position;
    if (scale == m_LocalScale)
    {
        RecomputeScaleType();
        SendTransformChanged(kChangedPosition | kChangedRotation);
        return;
    }
    m_LocalScale = scale;
    RecomputeScaleType();
    SendTransformChanged(kAllChangedMask);
}

// Changes of up to 1e-5 in length are dropped (1e-10 squared). GetWorldPosition sees the new value
// at once, but an already cached matrix stays in use until the change is announced.
void Transform::SetLocalPositionDeferred(const Vector3f& position)
{
    if (SqrMagnitude(position - m_LocalPosition) <= 1e-10f)
        return;
    m_LocalPosition = position;
    m_PendingChanges |= kChangedPosition;
}

void Transform::SetLocalRotationDeferred(const Quaternionf& rotation)
{
    const Quaternionf difference = m_LocalRotation - rotation;
    // A quaternion and its negative describe the same rotation, so being close to either one
    // counts as unchanged.
    const Quaternionf sum = m_LocalRotation + rotation;
    if (Dot(difference, difference) <= 1e-10f || Dot(sum, sum) <= 1e-10f)
        return;
    m_LocalRotation = rotation;
    m_PendingChanges |= kChangedRotation;
}

void Transform::SetLocalScaleDeferred(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) <= 1e-10f)
        return;
    m_LocalScale = scale;
    m_PendingChanges |= kChangedScale;
    RecomputeScaleType();
}

void Transform::FlushPendingChanges()
{
    WalkSubtree(0, [](Transform* t, uint32_t, uint32_t*) {
        if (t->m_PendingChanges == 0)
            return true;
        // Announcing here covers the whole subtree and takes up the pending bits below as well, so
        // the walk need not go further down this branch. The mask of 0 leaves each transform's own
        // pending bits to speak.
        t->SendTransformChanged(0);
        return false;
    });
}

void Transform::CopyLocalTRS(const Transform& source)
{
    // Copies values without a message and without touching the cached matrix; announcing the
    // change is up to the caller.
    m_LocalRotation = source.m_LocalRotation;
    m_LocalPosition = source.m_LocalPosition;
    m_LocalScale = source.m_LocalScale;
    m_ScaleType = source.m_ScaleType;
}

// --- World state -------------------------------------------------------------------------------

Vector3f Transform::GetWorldPosition() const
{
    // The local position is already in the father's space, so the walk starts at the father. A
    // local (1, 0, 0) under an unrotated father of scale 2 at (10, 0, 0) gives (12, 0, 0).
    Vector3f p = m_LocalPosition;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        p = a->m_LocalPosition + RotateVector(a->m_LocalRotation, Scale(a->m_LocalScale, p));
    return p;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    // Starts at this transform, unlike GetWorldPosition, because the point is given in its own
    // space.
    for (const Transform* a = this; a != nullptr; a = a->m_Father)
        p = a->m_LocalPosition + RotateVector(a->m_LocalRotation, Scale(a->m_LocalScale, p));
    return p;
}

Quaternionf Transform::GetWorldRotation() const
{
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
        q = a->m_LocalRotation * q;
    return q;
}

void Transform::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = m_Father; a != nullptr; a = a->m_Father)
    {
        p = a->m_LocalPosition + RotateVector(a->m_LocalRotation, Scale(a->m_LocalScale, p));
        q = a->m_LocalRotation * q;
    }
    position = p;
    rotation = q;
}

void Transform::SetWorldPosition(const Vector3f& position)
{
    SetLocalPosition(m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position);
}

void Transform::SetWorldRotation(const Quaternionf& rotation)
{
    // The conjugate is the inverse only for a unit quaternion, so this counts on normalized
    // rotations along the father chain.
    const Quaternionf local = m_Father != nullptr ? Conjugate(m_Father->GetWorldRotation()) * rotation : rotation;
    SetLocalRotationRaw(NormalizeSafe(local));
}

void Transform::SetWorldRotationNoNormalize(const Quaternionf& rotation)
{
    SetLocalRotationRaw(m_Father != nullptr ? Conjugate(m_Father->GetWorldRotation()) * rotation : rotation);
}

// Leaves caches and messages to the caller: SetWorldPositionAndRotation announces right away,
// SetParent after it has restored the scale too.
void Transform::SetWorldPositionAndRotationNoNotify(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Father != nullptr)
    {
        m_LocalPosition = m_Father->InverseTransformPoint(position);
        m_LocalRotation = NormalizeSafe(Conjugate(m_Father->GetWorldRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
}

void Transform::SetWorldPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetWorldPositionAndRotationNoNotify(position, rotation);
    // Sent even when the values are the same as before; there is no comparison on this path.
    SendTransformChanged(kChangedPosition | kChangedRotation);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // From the root down to this transform, without recursion: a file decides the depth.
    WalkStack<const Transform*> chain;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        chain.items.push_back(t);
    Vector3f p = point;
    for (size_t i = chain.items.size(); i-- > 0;)
    {
        const Transform* t = chain.items[i];
        // Undoes TransformPoint in reverse order: translation, then rotation, then scale. A
        // transform whose type is 0 has no scale worth undoing.
        p = RotateVector(Conjugate(t->m_LocalRotation), p - t->m_LocalPosition);
        if (t->m_ScaleType != 0)
            p = Vector3f{p.x * InverseOrZero(t->m_LocalScale.x), p.y * InverseOrZero(t->m_LocalScale.y),
                         p.z * InverseOrZero(t->m_LocalScale.z)};
    }
    return p;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVector(GetWorldRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVector(Conjugate(GetWorldRotation()), direction);
}

Matrix3x3f Transform::GetWorldRotationAndScaleMatrix() const
{
    // The root's matrix first, then each child's on its right, as the chain is ordered.
    WalkStack<const Transform*> chain;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        chain.items.push_back(t);
    // The chain holds at least this transform, so the index cannot wrap.
    size_t i = chain.items.size() - 1;
    Matrix3x3f m = RotationScale(chain.items[i]->m_LocalRotation, chain.items[i]->m_LocalScale);
    while (i-- > 0)
        m = Multiply(m, RotationScale(chain.items[i]->m_LocalRotation, chain.items[i]->m_LocalScale));
    return m;
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetWorldRotation()), &inverseRotation);
    // Takes the world rotation out of the combined matrix. What remains is the scale, with
    // off-diagonal terms when a rotated child sits under a non-uniform scale.
    return Multiply(inverseRotation, GetWorldRotationAndScaleMatrix());
}

Vector3f Transform::GetLossyScale() const
{
    const Matrix3x3f w = GetWorldScaleMatrix();
    // Only the diagonal is read, so such skew is lost; the result is exact only when the scale
    // matrix is diagonal.
    return Vector3f{w.Get(0, 0), w.Get(1, 1), w.Get(2, 2)};
}

uint8_t Transform::GetLocalTRSMatrix(Matrix4x4f& out) const
{
    // A scale within the tolerance of 1 is left out of the matrix altogether, which allows the
    // cheaper form.
    if (m_ScaleType != 0)
        out.MakeTranslationRotationScale(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        out.MakeTranslationRotation(m_LocalPosition, m_LocalRotation);
    return m_ScaleType;
}

uint8_t Transform::GetLocalToWorldMatrixCached(Matrix4x4f& out)
{
    // A valid entry relies on every change above it having been announced downwards. It does not
    // mean that the ancestors' own entries are valid.
    if (m_CachedMatrixValid)
    {
        out = m_CachedLocalToWorld;
        return m_CachedTransformType;
    }

    // Gather the invalid part of the father chain, at most kMaxGatheredTransforms entries.
    Transform* gathered[kMaxGatheredTransforms];
    int count = 0;
    gathered[count++] = this;
    Transform* base = nullptr;
    Transform* father = m_Father;
    while (father != nullptr)
    {
        if (father->m_CachedMatrixValid)
        {
            base = father;
            break;
        }
        if (count == kMaxGatheredTransforms)
            break;
        gathered[count++] = father;
        father = father->m_Father;
    }

    if (base == nullptr && father != nullptr)
    {
        // The list is full: compute the next father directly and make it the base, leaving its
        // own ancestors invalid.
        Matrix4x4f m;
        uint8_t bits = father->GetLocalTRSMatrix(m);
        for (Transform* a = father->m_Father; a != nullptr; a = a->m_Father)
        {
            if (a->m_CachedMatrixValid)
            {
                // This entry already covers everything above it, so the product is complete and
                // the walk can stop.
                m = Multiply(a->m_CachedLocalToWorld, m);
                bits |= a->m_CachedTransformType;
                break;
            }
            Matrix4x4f local;
            bits |= a->GetLocalTRSMatrix(local);
            m = Multiply(local, m);
        }
        father->m_CachedLocalToWorld = m;
        father->m_CachedTransformType = CombineTransformType(bits, father);
        father->m_CachedMatrixValid = true;
        base = father;
    }

    uint8_t bits = 0;
    // Runs from the topmost gathered transform down to this one, each result serving as the base
    // of the next, so every gathered entry becomes valid with one multiplication at most.
    for (int i = count - 1; i >= 0; --i)
    {
        Transform* t = gathered[i];
        Matrix4x4f local;
        bits |= t->GetLocalTRSMatrix(local);
        if (base != nullptr)
        {
            t->m_CachedLocalToWorld = Multiply(base->m_CachedLocalToWorld, local);
            bits |= base->m_CachedTransformType;
        }
        else
            t->m_CachedLocalToWorld = local;
        // Given t and not this, because the mirror parity depends on how much of the chain lies
        // above the transform.
        t->m_CachedTransformType = CombineTransformType(bits, t);
        t->m_CachedMatrixValid = true;
        base = t;
    }
    out = m_CachedLocalToWorld;
    return m_CachedTransformType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    GetLocalToWorldMatrixCached(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    auto inverseLocal = [](const Transform* t) {
        Matrix4x4f m;
        // The inverse of rotation and translation comes first; multiplying whole rows, translation
        // column included, then applies the inverse scale after it.
        m.MakeTranslationRotationInverse(t->m_LocalPosition, t->m_LocalRotation);
        if (t->m_ScaleType != 0)
        {
            const float inverse[3] = {InverseOrZero(t->m_LocalScale.x), InverseOrZero(t->m_LocalScale.y),
                                      InverseOrZero(t->m_LocalScale.z)};
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    m.Get(row, column) *= inverse[row];
        }
        return m;
    };
    // Each transform's inverse times its father's whole product, the root's formed first.
    WalkStack<const Transform*> chain;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        chain.items.push_back(t);
    size_t i = chain.items.size() - 1;
    Matrix4x4f product = inverseLocal(chain.items[i]);
    while (i-- > 0)
    {
        Matrix4x4f m = inverseLocal(chain.items[i]);
        // The father's product goes on the right because a world point has to pass through the
        // fathers' inverses first.
        m.MultiplyAssign(product);
        product = m;
    }
    return product;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    // The fathers' scales still count in the position; only the axes of the matrix are free of
    // scale.
    GetWorldPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.MakeTranslationRotation(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetWorldPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.MakeTranslationRotationInverse(position, rotation);
    return m;
}

// --- Notification ------------------------------------------------------------------------------

void Transform::SendTransformChanged(uint32_t mask)
{
    WalkSubtree(mask, [](Transform* t, uint32_t fromFather, uint32_t* toChildren) {
        *toChildren = t->AnnounceOwnChange(fromFather) | 0x101;
        return true;
    });
}

uint32_t Transform::AnnounceOwnChange(uint32_t mask)
{
    // Changes collected by the deferred setters join this announcement.
    const uint32_t combined = mask | m_PendingChanges;
    uint32_t delivered = combined;
    // A transform with changes of its own does not report them as coming from its father.
    if (m_PendingChanges != 0)
        delivered &= ~static_cast<uint32_t>(kChangedViaParent);
    // All state is settled before any message goes out: a handler that reads the matrix gets a
    // fresh one, and bits it adds are not wiped afterwards.
    m_PendingChanges = 0;
    m_CachedMatrixValid = false;
    m_HasChanged = true;

    if (GameObject* go = GetGameObjectPtr())
    {
        if (m_SendTransformChangedMessage)
        {
            MessageData data;
            data.type = kMessageDataInt;
            data.intValue = static_cast<int32_t>(delivered);
            go->DispatchMessage(kOnTransformChanged, data);
        }
        if ((delivered & kChangedParent) || (m_SendTransformChangedMessage && (delivered & 0x80)))
        {
            go->RefreshActivation();
            Dispatch(go, kOnTransformParentChanged);
        }
    }
    // Returns the mask before the bit was removed, so the children learn about the full change.
    return combined;
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    // Every receiver is handed the same data object, one after the other, fathers first.
    WalkSubtree(0, [&](Transform* t, uint32_t, uint32_t*) {
        if (GameObject* go = t->GetGameObjectPtr())
            go->DispatchMessage(message, data);
        return true;
    });
}

void Transform::SendBeforeParentChangedToHierarchy()
{
    MessageData data;
    SendMessageToHierarchy(kOnBeforeTransformParentChanged, data);
}

// Drops caches throughout the subtree without telling anyone, for callers whose messages are
// already sent or not wanted.
void Transform::InvalidateHierarchyCaches()
{
    WalkSubtree(0, [](Transform* t, uint32_t, uint32_t*) {
        t->m_CachedMatrixValid = false;
        t->m_HasChanged = true;
        return true;
    });
}

// --- Hierarchy ---------------------------------------------------------------------------------

void Transform::LinkChild(Transform* child)
{
    // Ignores a child that already has a father, which keeps it from being listed in two places.
    // No message is sent and no cache is dropped.
    if (child == nullptr || child->m_Father != nullptr || child == this)
        return;
    child->m_Father = this;
    m_Children.push_back(child);
}

int Transform::FindChild(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] == child)
            return static_cast<int>(i);
    // The count means "not found", so callers compare the result with the size before using it as
    // an index.
    return static_cast<int>(m_Children.size());
}

void Transform::EraseChild(const Transform* child)
{
    const int index = FindChild(child);
    if (index < static_cast<int>(m_Children.size()))
        m_Children.erase(m_Children.begin() + index);
}

bool Transform::IsChildOf(const Transform* ancestor) const
{
    // Starts at this transform, so a transform counts as a child of itself.
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == ancestor)
            return true;
    return false;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

void Transform::RestoreWorldRotationScale(const Matrix3x3f& oldWorldRotationScale)
{
    // With the scale at 1 the matrix holds just the fathers and the local rotation; its inverse
    // times the old matrix leaves the scale needed. For an old world scale of 2 under an unrotated
    // father of scale 4 that is 0.25 * 2 = 0.5. The rotation must be in place before this runs,
    // and skew is dropped.
    m_LocalScale = Vector3f{1.0f, 1.0f, 1.0f};
    Matrix3x3f m = GetWorldRotationAndScaleMatrix();
    m.Invert();
    const Matrix3x3f n = Multiply(m, oldWorldRotationScale);
    m_LocalScale = Vector3f{n.Get(0, 0), n.Get(1, 1), n.Get(2, 2)};
    RecomputeScaleType();
}

bool Transform::SetParent(Transform* newFather, int flags)
{
    // Already in place counts as success and sends nothing. The refusals below return false before
    // any link has changed.
    if (newFather == m_Father)
        return true;
    GameObject* go = GetGameObjectPtr();
    GameObject* newFatherGO = newFather != nullptr ? newFather->GetGameObjectPtr() : nullptr;
    GameObject* oldFatherGO = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
    if ((go != nullptr && go->IsBeingDestroyed()) || (newFatherGO != nullptr && newFatherGO->IsBeingDestroyed()))
        return false;
    if ((oldFatherGO != nullptr && oldFatherGO->IsActivating()) ||
        (newFatherGO != nullptr && newFatherGO->IsActivating()))
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(),
                           "Cannot change GameObject hierarchy while activating or deactivating the parent.");
        return false;
    }
    // Also refuses the transform itself, since IsChildOf includes it; either case would close a
    // loop.
    if (newFather != nullptr && newFather->IsChildOf(this))
        return false;

    const bool notify = (flags & kSetParentNoNotify) == 0;
    const bool keepWorldPose = (flags & kSetParentKeepWorldPose) != 0;
    // Goes out while the old links still stand, so receivers can look at the hierarchy they are
    // leaving.
    if (notify)
        SendBeforeParentChangedToHierarchy();

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationScale;
    RectTransform* rect = AsRectTransform(this);
    RectTransform::ReparentState rectState{};
    if (keepWorldPose)
    {
        // The world pose has to be measured through the old father, before the lists below are
        // changed.
        GetWorldPositionAndRotation(worldPosition, worldRotation);
        worldRotationScale = GetWorldRotationAndScaleMatrix();
        if (rect != nullptr)
            rectState = rect->SaveBeforeReparent();
    }

    Transform* oldFather = m_Father;
    if (oldFather != nullptr)
        oldFather->EraseChild(this);
    if (newFather != nullptr)
        newFather->m_Children.push_back(this);
    m_Father = newFather;

    if (notify)
    {
        uint32_t mask = kChangedParent | kAllChangedMask;
        if (keepWorldPose)
        {
            // The order matters: the scale is solved against the rotation set here, and the
            // rectangle then corrects its size and position on top of both.
            SetWorldPositionAndRotationNoNotify(worldPosition, worldRotation);
            RestoreWorldRotationScale(worldRotationScale);
            if (rect != nullptr)
                rect->RestoreAfterReparent(rectState);
            // The world pose was kept, so the new father is the only change to announce.
            mask = kChangedParent;
        }
        SendTransformChanged(mask);
        if (oldFather != nullptr)
            Dispatch(oldFather->GetGameObjectPtr(), kOnTransformChildrenChanged);
        if (newFather != nullptr)
            Dispatch(newFatherGO, kOnTransformChildrenChanged);
    }
    // Runs last: it covers the path without messages, and discards matrices cached by handlers
    // along the way.
    InvalidateHierarchyCaches();
    return true;
}

void Transform::RemoveFromParent(bool notify)
{
    // A root has nothing to leave. Otherwise the local values stay as they are, so the world pose
    // changes with the loss of the father's.
    if (m_Father == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (notify && go != nullptr)
        SendBeforeParentChangedToHierarchy();
    Transform* former = m_Father;
    // Removing children from last to first takes this branch and avoids a search each time.
    if (!former->m_Children.empty() && former->m_Children.back() == this)
        former->m_Children.pop_back();
    else
        former->EraseChild(this);
    m_Father = nullptr;
    if (notify && go != nullptr)
    {
        SendTransformChanged(kChangedParent);
        Dispatch(former->GetGameObjectPtr(), kOnTransformChildrenChanged);
    }
}

bool Transform::CheckHierarchyConsistency() const
{
    if (m_Father != nullptr)
    {
        int listed = 0;
        for (const Transform* sibling : m_Father->m_Children)
            listed += sibling == this ? 1 : 0;
        // A missing entry and a duplicate are both errors, hence exactly one.
        if (listed != 1)
            return false;
    }
    // Every child below names its father and is listed there once; a loop back to this
    // transform is no tree.
    bool consistent = true;
    // The cast is needed because the walk is not const; this visitor only reads.
    const_cast<Transform*>(this)->WalkSubtree(0, [&](Transform* t, uint32_t, uint32_t*) {
        for (const Transform* child : t->m_Children)
        {
            int listed = 0;
            for (const Transform* sibling : t->m_Children)
                listed += sibling == child ? 1 : 0;
            if (child == nullptr || child == this || child->m_Father != t || listed != 1)
                consistent = false;
        }
        // Stops going deeper once an error is found, so a damaged tree is not followed further.
        return consistent;
    });
    return consistent;
}

// --- Lookup by path ----------------------------------------------------------------------------

namespace
{
// Counts down on every return path, and also covers searches that come back in through
// FindTransformByPathInScene.
struct FindNestingScope
{
    FindNestingScope() { ++s_FindNesting; }
    ~FindNestingScope() { --s_FindNesting; }
};
} // namespace

Transform* Transform::Find(const char* path, bool onlyActive)
{
    return FindImpl(path, std::strlen(path), onlyActive);
}

Transform* Transform::FindImpl(const char* path, size_t length, bool onlyActive)
{
    FindNestingScope scope;
    // Beyond the limit the search answers null, just as when nothing matches.
    if (s_FindNesting > kMaxFindNesting)
        return nullptr;
    // An empty rest means the path ended in a slash, so "Arm/" finds Arm itself.
    if (length == 0)
        return this;
    if (length == 2 && path[0] == '.' && path[1] == '.')
        return m_Father;
    // The active filter is not passed on: it applies to the direct children of the transform where
    // the search began.
    if (length >= 3 && path[0] == '.' && path[1] == '.' && path[2] == '/')
        return m_Father != nullptr ? m_Father->FindImpl(path + 3, length - 3, false) : nullptr;
    if (path[0] == '/')
        return FindTransformByPathInScene(std::string(path, length).c_str());

    // For "Arm/Hand" the segment is 3 long, and the recursion gets the remaining 8 - 3 - 1 = 4
    // characters.
    size_t segment = 0;
    while (segment < length && path[segment] != '/')
        ++segment;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        GameObject* childGO = child->GetGameObjectPtr();
        if (onlyActive && (childGO == nullptr || !childGO->IsActiveInHierarchy()))
            continue;
        const char* name = child->GetObjectName();
        // The segment is not null-terminated, so the lengths are compared first; otherwise "Arm"
        // would match the start of "Armor".
        if (std::strlen(name) != segment || std::memcmp(name, path, segment) != 0)
            continue;
        if (segment == length)
            return child;
        // A dead end does not finish the search: a later sibling of the same name may hold the
        // rest of the path.
        if (Transform* found = child->FindImpl(path + segment + 1, length - segment - 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindTransformByPathInScene(const char* path)
{
    const bool rooted = path[0] == '/';
    if (rooted)
        ++path;
    const size_t length = std::strlen(path);
    if (length == 0)
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    size_t segment = 0;
    while (segment < length && path[segment] != '/')
        ++segment;
    // Tagged objects are searched first, so they win when names are equal.
    for (ActiveListNode* head : {&lists->tagged, &lists->untagged})
    {
        // The list is circular, and coming back to the head ends it; the head itself carries no
        // object.
        for (ActiveListNode* node = head->next; node != nullptr && node != head; node = node->next)
        {
            GameObject* go = node->owner;
            const char* name = go->GetObjectName();
            if (std::strlen(name) != segment || std::memcmp(name, path, segment) != 0)
                continue;
            Transform* transform = static_cast<Transform*>(go->FindTransform());
            // A leading slash restricts the first segment to root transforms; without it, an
            // active object at any depth can start the path.
            if (transform == nullptr || (rooted && transform->GetParent() != nullptr))
                continue;
            // The second test accepts a single trailing slash.
            if (segment == length || segment + 1 == length)
                return transform;
            if (Transform* found = transform->Find(path + segment + 1, true))
                return found;
        }
    }
    return nullptr;
}

std::string CalculateTransformPath(const Transform* transform, const Transform* root)
{
    std::string path;
    // The root's own name is left out: for Body/Arm/Hand with Body as root the result is
    // "Arm/Hand". A root that is null or not an ancestor gives the full path, without a leading
    // slash.
    for (const Transform* t = transform; t != nullptr && t != root; t = t->GetParent())
    {
        if (!path.empty())
            path.insert(0, "/");
        path.insert(0, t->GetObjectName());
    }
    return path;
}

OLVEX_IMPLEMENT_SERIALIZE(Transform)
