#pragma once
// The generic binding set of an animated hierarchy: which transform each transform curve drives
// and which slot each float and object-reference curve writes (bound through the binding
// registry), built once over the hierarchy below a root, and the write-back of evaluated values
// into transforms, fields, game-object flags and handler values.
//
// Owns: the set's slot arrays (from the caller's allocator). It keeps raw pointers to scene
// objects and listens on each target: a destroyed target's float and object slots are cleared
// (kind 0) and its transform bindings lose their transform, so that the next write skips them.
// Threads: building, destroying and the float, object and root writes run on the main thread;
// WriteTransformValues may run on a worker (it only stores into this set's transforms and sets
// their changed bits; the notifications follow on the main thread).
// Failures: a path not found below the root, or a key the registry cannot bind, leaves its slot
// with kind 0; nothing is reported.

#include "Runtime/Animation/AnimationBindingRegistry.h"

#include <cstddef>
#include <cstdint>

namespace movanto
{
struct AvatarConstant;
struct Skeleton;
struct SkeletonPose;
struct SkeletonValueIndex;
struct ValueArray;
struct XForm;
namespace memory
{
class Allocator;
}
} // namespace movanto

template <class T>
class dynamic_array;

// One transform of a hierarchy walk: its path hash below the root (the root itself is 0).
struct TransformPath
{
    uint32_t path;
    Transform* transform;
    int32_t nodeIndex;
};

// The root, then each transform before its children in their stored order; the path hash is the
// CRC-32 of the "/"-joined names below the root. A node index is the path's index among the
// given ids (a skeleton's node ids, or an avatar's own node-id list), -1 when absent or without.
void CollectTransformPaths(Transform& root, dynamic_array<TransformPath>& out, const uint32_t* nodeIds = nullptr,
                           uint32_t nodeIdCount = 0);

// Per avatar skeleton node, whether the avatar's human description uses it as a bone (all false
// for a generic avatar).
void MarkHumanBoneNodes(const movanto::AvatarConstant& avatar, bool* marks, uint32_t nodeCount);

enum TransformBindingKind : int32_t
{
    kTransformPosition = 1,
    kTransformRotation = 2,
    kTransformScale = 3,
};

struct TransformCurveBinding
{
    uint32_t path;
    int32_t kind;
};

// What a set is built from. Transform bindings are ordered animated first; those from the
// animated count on are constant in every clip, their values one after another in the constant
// values (3 floats for a position or scale, 4 for a rotation, 1 otherwise).
struct BindingConstant
{
    uint32_t floatKeyCount;
    const CurveBindingKey* floatKeys;
    uint32_t objectKeyCount;
    const CurveBindingKey* objectKeys;
    uint32_t animatedTransformCount;
    uint32_t transformBindingCount;
    const TransformCurveBinding* transformBindings;
    uint32_t constantValueCount;
    const float* constantValues;
};

struct GenericBindingSet
{
    enum BoundKinds : uint32_t
    {
        kBoundTransforms = 0x3,
        kBoundScale = 0x8,
    };

    // Transform bindings (kind 1-3, target the transform) kept after trimming.
    size_t transformBindingCount;
    BoundValueSlot* transformBindings;
    size_t floatCount;
    BoundValueSlot* floatSlots;
    size_t objectCount;
    BoundValueSlot* objectSlots;
    uint32_t boundKinds;
    // The root or a bound transform is a RectTransform: values are stored only when they moved.
    bool rectFlag;
    // Trimming was on and kept exactly the animated bindings.
    bool allConstantsTrimmed;
    // Index among the position, rotation or scale values of the curve that drives the root.
    int32_t rootPosition;
    int32_t rootRotation;
    int32_t rootScale;
    // Optimized hierarchy only. Per skeleton node, where its transform curves are among the
    // values (the rest takes the default pose), and -1 for the nodes that take them (a
    // humanoid's bones are the human pose's, so only its other animated nodes do); per exposed
    // transform, whether its node or an ancestor has a scale curve.
    uint32_t nodeCount;
    movanto::SkeletonValueIndex* nodeValues;
    int32_t* nodeMask;
    size_t exposedCount;
    bool* exposedScale;

    // With `trimConstants`, trailing constant bindings whose values the transforms already hold
    // are dropped. A humanoid's bones (avatar with a human description) are left unbound: the
    // human pose drives them.
    static GenericBindingSet* CreateWithHierarchy(const BindingConstant& constant, Transform& root,
                                                  const movanto::AvatarConstant* avatar, bool trimConstants,
                                                  movanto::memory::Allocator& allocator);
    // Without a transform hierarchy: transform curves reach the skeleton pose through the node
    // map (no transform slots); float and object keys bind on the exposed transform of their
    // path's node. Trimming compares with the skeleton's default pose.
    static GenericBindingSet* CreateOptimized(const BindingConstant& constant, Transform& root,
                                              const movanto::AvatarConstant& avatar, const struct TransformBindingSet& exposed,
                                              bool trimConstants, movanto::memory::Allocator& allocator);
    // Removes the listeners, then frees the set; null is ignored.
    static void Destroy(GenericBindingSet* set, movanto::memory::Allocator& allocator);

    // Each changed target is notified (its after-load operation with mode 16) once per run of
    // consecutive changed slots.
    void WriteFloatValues(const movanto::ValueArray& values);
    void WriteObjectValues(const movanto::ValueArray& values);
    // `skip` (the root, when root motion moves it) only advances its index.
    void WriteTransformValues(const movanto::ValueArray& values, const Transform* skip);
    bool HasRootCurvesToWrite(bool rootMotionApplied) const;
    // Then delivers the pending change notifications of the root's hierarchy.
    void WriteRootCurves(const movanto::ValueArray& values, Transform& root, bool rootMotionApplied);
};

struct ExposedTransform
{
    Transform* transform;
    int32_t node;
    int32_t poseIndex;
};

// The transforms a skeleton's nodes drive: per node the human description uses (the first bone's
// ancestors too), the transform below the root whose path hash is the node's id (null where none
// is found), with those transforms' local places as the default pose; or, without a transform
// hierarchy, the exposed transforms (the root's children named in the avatar's node-id list). A
// destroyed transform is forgotten (its listener clears the entries).
struct TransformBindingSet
{
    uint32_t nodeCount;
    Transform** transforms;
    bool rectFlag;
    size_t exposedCount;
    ExposedTransform* exposed;
    // One record per node (position, rotation, unit scale); identity where nothing is bound.
    movanto::XForm* defaultPose;

    static TransformBindingSet* CreateWithHierarchy(const movanto::AvatarConstant& avatar, Transform& root,
                                                    movanto::memory::Allocator& allocator);
    static TransformBindingSet* CreateExposed(const movanto::AvatarConstant& avatar, Transform& root,
                                              movanto::memory::Allocator& allocator);
    // Removes the listeners, then frees the set; null is ignored.
    static void Destroy(TransformBindingSet* set, movanto::memory::Allocator& allocator);
    // The local positions and rotations of the pose's nodes from firstNode on (a worker may run it,
    // as WriteTransformValues).
    void WriteSkeletonPose(const movanto::SkeletonPose& pose, uint32_t firstNode);
    // Main thread: each exposed transform takes its node's world place from the global pose, and
    // with its scale flag its scale (over its parent's local scale).
    void WriteExposedTransforms(const bool* scaleFlags, const movanto::SkeletonPose& worldPose);
};

// Renewed whenever a binding set of either kind is made or destroyed, or one of its transforms
// goes away: while it stays the same, every set writes the transforms it wrote before.
uint64_t BoundTransformsVersion();

// The after-load mode a target is notified with once animation changed its fields.
constexpr int kAwakeFromAnimation = 16;
