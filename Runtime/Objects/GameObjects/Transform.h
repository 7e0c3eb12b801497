#pragma once
// Transform: places a game object in the scene. It holds a position, rotation and scale relative
// to its father and the ordered list of its children, caches its local-to-world matrix, and
// announces changes to its game object as "OnTransformChanged" with a change mask.
//
// Owns: the children array (under the transform's label); not the children themselves.
// Threads: main thread only; nothing is locked (the nesting counter of Find is process-wide).
// Failures: re-parenting refusals return false (silently for a destroyed game object or a
// cycle, with an error while a game object involved is being activated); degenerate scales and
// rotations are neutralised, never reported.

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Quaternion.h"

#include <cstdint>
#include <string>

class RectTransform;

enum TransformScaleFlags : uint8_t
{
    kNoScaleTransform = 0,
    kScaleUniform = 0x1,
    kScaleNonUniform = 0x2,
    kScaleMirrored = 0x4,
};

enum TransformChangeMask : uint32_t
{
    kChangedPosition = 0x1,
    kChangedRotation = 0x2,
    kChangedScale = 0x8,
    kChangedParent = 0x20,
    kChangedByLayout = 0x40,
    kChangedViaParent = 0x100,
};

enum SetParentFlags : int
{
    kSetParentKeepWorldPose = 0x1,
    kSetParentNoNotify = 0x8,
};

// While one exists (one pass awakening what a load read), transforms awakened after a file load
// share the father chains they already found to end at a root, so the pass stays linear in the
// number of transforms however deep the hierarchy. Passes may nest.
class ScopedLoadedTransformChecks
{
public:
    ScopedLoadedTransformChecks();
    ~ScopedLoadedTransformChecks();
    ScopedLoadedTransformChecks(const ScopedLoadedTransformChecks&) = delete;
    ScopedLoadedTransformChecks& operator=(const ScopedLoadedTransformChecks&) = delete;

private:
    void* m_Previous;
};

class Transform : public Component
{
public:
    static constexpr int kClassID = kClassID_Transform;
    static constexpr int kMaxGatheredTransforms = 31;
    static constexpr int kMaxFindNesting = 2000;

    Transform(int memoryLabel, ObjectCreationMode mode);
    ~Transform() override;

    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    int MessageMaskOfInterest() const override;
    void OnMessageMaskChanged(int mask) override;

    // Local state.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationRaw(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalPositionDeferred(const Vector3f& position);
    void SetLocalRotationDeferred(const Quaternionf& rotation);
    void SetLocalScaleDeferred(const Vector3f& scale);
    void FlushPendingChanges();
    void RecomputeScaleType();
    void CopyLocalTRS(const Transform& source);
    uint8_t GetScaleType() const { return m_ScaleType; }
    uint8_t GetPendingChanges() const { return m_PendingChanges; }
    bool GetHasChanged() const { return m_HasChanged; }
    void SetHasChanged(bool changed) { m_HasChanged = changed; }
    bool IsCacheValid() const { return m_CachedMatrixValid; }
    bool SendsTransformChangedMessage() const { return m_SendTransformChangedMessage; }
    // The pose fields for animation, which writes blended values in place and then announces the
    // change once per topmost animated transform (SendTransformChanged).
    Vector3f* AnimatedLocalPosition() { return &m_LocalPosition; }
    Quaternionf* AnimatedLocalRotation() { return &m_LocalRotation; }
    Vector3f* AnimatedLocalScale() { return &m_LocalScale; }

    // World state and conversions.
    Vector3f GetWorldPosition() const;
    void SetWorldPosition(const Vector3f& position);
    Quaternionf GetWorldRotation() const;
    void SetWorldRotation(const Quaternionf& rotation);
    void SetWorldRotationNoNormalize(const Quaternionf& rotation);
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    void SetWorldPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetWorldPositionAndRotationNoNotify(const Vector3f& position, const Quaternionf& rotation);
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Matrix3x3f GetWorldRotationAndScaleMatrix() const;
    Matrix3x3f GetWorldScaleMatrix() const;
    Vector3f GetLossyScale() const;
    uint8_t GetLocalTRSMatrix(Matrix4x4f& out) const;
    uint8_t GetLocalToWorldMatrixCached(Matrix4x4f& out);
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    static uint8_t ComputeScaleType(const Vector3f& scale);
    static uint8_t CombineTransformType(uint8_t bits, const Transform* transform);

    // Hierarchy.
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) const { return m_Children[index]; }
    const dynamic_array<Transform*>& GetChildren() const { return m_Children; }
    bool SetParent(Transform* newFather, int flags);
    void RemoveFromParent(bool notify);
    // Appends child under this transform; the child must have no father. No notification is
    // sent and no activation runs: callers refresh activation themselves.
    void LinkChild(Transform* child);
    int FindChild(const Transform* child) const;
    void EraseChild(const Transform* child);
    bool IsChildOf(const Transform* ancestor) const;
    int GetDepth() const;
    Transform* Find(const char* path, bool onlyActive);
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data);
    void SendBeforeParentChangedToHierarchy();
    void InvalidateHierarchyCaches();
    void SendTransformChanged(uint32_t mask);
    void RestoreWorldRotationScale(const Matrix3x3f& oldWorldRotationScale);
    // The tree invariant: this transform's father lists it exactly once, and in the whole
    // subtree every child names its father and is listed once. A copy whose father reference
    // came along without the father listing it fails here.
    bool CheckHierarchyConsistency() const;

    // Serialized form: the component fields, the pose (ten floats), then the children and the
    // father unless the serializer skips hierarchy references.
    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "Transform"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
        transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
        transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
        if (transfer.IsReading())
            RecomputeScaleType();
        if ((transfer.GetFlags() & kSerializeSkipHierarchy) != 0)
            return;
        TransferObjectPointerArray(transfer, m_Children, "m_Children", 0x10041);
        TransferObjectPointer(transfer, m_Father, "m_Father", 0x10001);
    }

    // Marks a change stored directly into the pose fields; the next flush announces it.
    void AddPendingChanges(uint8_t bits) { m_PendingChanges |= bits; }

protected:
    friend void MergeTransformInto(Transform* source, Transform* target, bool copyLocalPose);

    Vector3f m_LocalPosition;
    bool m_SendTransformChangedMessage;

private:
    // Drops links of a damaged file that would make the walks up or down the tree endless.
    void DropBrokenLoadedLinks();
    // The change announcement of this transform alone; answers the mask its children get.
    uint32_t AnnounceOwnChange(uint32_t mask);
    // Depth-first over the subtree in child order, with an explicit stack: a file decides how
    // deep a hierarchy is. `visit`(transform, value from its father, value for its children)
    // answers whether to go below it; children are read by index after each visit.
    template <class Visit>
    void WalkSubtree(uint32_t rootValue, Visit visit);
    Transform* FindImpl(const char* path, size_t length, bool onlyActive);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalScale;
    Matrix4x4f m_CachedLocalToWorld;
    uint8_t m_CachedTransformType;
    bool m_CachedMatrixValid;
    bool m_HasChanged;
    uint8_t m_PendingChanges;
    uint8_t m_ScaleType;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father;
};

// Moves source's place under its father and its children to target (the surplus transform of a
// game object merging into the one that stays); with copyLocalPose target also takes source's
// local pose, the changes left pending for the next announcement.
void MergeTransformInto(Transform* source, Transform* target, bool copyLocalPose);

// The transform matching path among the active game objects (tagged first); a leading '/'
// accepts roots only.
Transform* FindTransformByPathInScene(const char* path);
// Names from transform up to (excluding) root, joined top-down with '/'.
std::string CalculateTransformPath(const Transform* transform, const Transform* root);
