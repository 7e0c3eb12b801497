/*
 * Binds an animator's curve keys and skeleton nodes to live transforms and components, then writes
 * evaluated values through those bindings. Creation walks the hierarchy below the root once,
 * hashes each transform's path and matches the hashes against the keys and the avatar's ids. There
 * are two kinds of set: GenericBindingSet for curves and TransformBindingSet for skeleton nodes or
 * exposed transforms. Both hold raw pointers, so each listens for the destruction of its targets
 * and must be released through its own Destroy. Transform values have no stored index: a binding's
 * value is found by counting the earlier bindings of the same kind, so binding order and kinds
 * have to stay as created.
 */
#include "Runtime/Animation/AnimatorBindingSets.h"

#include "Runtime/Animation/Movanto/AvatarRecords.h"
#include "Runtime/Animation/Movanto/AvatarSteps.h"
#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/Skeleton.h"
#include "Runtime/Animation/Movanto/ValueArray.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Quaternion.h"
#include "Services/Utility/Hashes.h"

#include <cmath>
#include <cstring>

namespace
{
// Absolute difference per component. A constant of 1.0 against a current 1.000005 counts as equal;
// against 1.0001 it counts as different and the binding stays.
constexpr float kTrimTolerance = 0.00001f;

// The first entry in walk order wins, so of two siblings with the same name, and hence the same
// path, the earlier one is bound.
Transform* FindByPath(const dynamic_array<TransformPath>& walked, uint32_t path)
{
    for (const TransformPath& entry : walked)
        if (entry.path == path)
            return entry.transform;
    return nullptr;
}

bool IsRect(const Object* object)
{
    return object != nullptr && IsDerivedFromClassID(object->ClassIDOfInstance(), kClassID_RectTransform);
}

// Kinds outside the transform ones count as one value, so they still move the offset into the
// constant values forward.
int ValueSize(int32_t kind)
{
    return kind == kTransformRotation ? 4 : (kind == kTransformPosition || kind == kTransformScale ? 3 : 1);
}

// The index of kinds 1-3 in the set's running per-kind counters.
int KindSlot(int32_t kind)
{
    // The -1 keeps a foreign kind out of the counters; callers test for it before indexing their
    // three-element arrays.
    return kind >= kTransformPosition && kind <= kTransformScale ? kind - 1 : -1;
}

// The three (position, scale) or four (rotation) values a transform holds of a kind.
void TransformValues(const Transform& transform, int32_t kind, float* out)
{
    if (kind == kTransformRotation)
    {
        const Quaternionf& q = transform.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return;
    }
    // Any kind that is neither rotation nor position reads the scale here; the trim excludes
    // foreign kinds with KindSlot before it asks for values.
    const Vector3f& v = kind == kTransformPosition ? transform.GetLocalPosition() : transform.GetLocalScale();
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// Four floats are written whatever the kind, so out needs room for four. For position and scale
// the caller compares just the first three.
void PoseValues(const movanto::XForm& x, int32_t kind, float* out)
{
    const movanto::float4& v = kind == kTransformPosition ? x.t : kind == kTransformRotation ? x.q : x.s;
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

// `current(i, kind, values)` gives binding i's current values, false when it has no target.
template <class Current>
uint32_t TrimConstantTransformBindings(const BindingConstant& constant, Current current)
{
    // Animated bindings come first in the constant and are kept without a test; just the constant
    // ones behind them can go. The result is a prefix length, not a selection. With 5 animated
    // bindings of 9, if 6 alone differs from its target, kept becomes 7: binding 5 stays although
    // it matches, and 7 and 8 are dropped.
    uint32_t kept = constant.animatedTransformCount;
    uint32_t offset = 0;
    for (uint32_t i = constant.animatedTransformCount; i < constant.transformBindingCount; ++i)
    {
        const int32_t kind = constant.transformBindings[i].kind;
        const uint32_t size = static_cast<uint32_t>(ValueSize(kind));
        float values[4] = {};
        // A binding without a target, or whose constants would run past the stored values, gives
        // no reason to keep it. It still survives when a later binding differs.
        if (KindSlot(kind) >= 0 && offset + size <= constant.constantValueCount && current(i, kind, values))
            for (uint32_t c = 0; c < size; ++c)
                if (std::fabs(values[c] - constant.constantValues[offset + c]) > kTrimTolerance)
                    kept = i + 1;
        // Advances for skipped bindings too, otherwise the ones after them would be compared with
        // the wrong constants.
        offset += size;
    }
    return kept;
}

// Float and object slots pair with values by their own array index, so clearing one leaves the
// value index of the others unchanged.
void ClearSlotsOf(BoundValueSlot* slots, size_t count, const Object* object)
{
    for (size_t i = 0; i < count; ++i)
        if (slots[i].target == object)
            slots[i].Clear();
}

// Sets are made, destroyed and told of destroyed targets on the main thread only.
uint64_t s_BoundTransformsVersion = 0;

void OnTargetEvent(void* userData, Object* object, int eventKind)
{
    if (eventKind != kObjectWillBeDestroyed)
        return;
    // Anything derived from the bound transforms is out of date from here on, because this set is
    // about to lose a target.
    ++s_BoundTransformsVersion;
    auto* set = static_cast<GenericBindingSet*>(userData);
    // A transform binding keeps its kind: the write counts every binding of a kind to find the
    // value index of the ones after it.
    for (size_t i = 0; i < set->transformBindingCount; ++i)
        if (set->transformBindings[i].target == object)
            set->transformBindings[i].target = nullptr;
    ClearSlotsOf(set->floatSlots, set->floatCount, object);
    ClearSlotsOf(set->objectSlots, set->objectCount, object);
}

// Visits an object once per slot it fills, so one transform with position and rotation curves is
// visited twice. Visitors have to cope with repeats.
template <class Visit>
void ForEachTarget(GenericBindingSet& set, Visit visit)
{
    for (BoundValueSlot* slots : {set.transformBindings, set.floatSlots, set.objectSlots})
    {
        // The count is chosen by comparing array pointers. Null arrays compare equal to each
        // other, but a null array goes with a count of 0, so whichever count is picked the loop
        // does not run.
        const size_t count = slots == set.transformBindings ? set.transformBindingCount
                             : slots == set.floatSlots      ? set.floatCount
                                                            : set.objectCount;
        for (size_t i = 0; i < count; ++i)
            if (slots[i].target != nullptr)
                visit(slots[i].target);
    }
}

// An empty list allocates nothing and gives null. The memory is raw, hence the placement new for
// each slot; Destroy frees it without running destructors, so a slot must not own anything that
// needs one.
BoundValueSlot* AllocateSlots(size_t count, movanto::memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    auto* slots = static_cast<BoundValueSlot*>(allocator.Allocate(sizeof(BoundValueSlot) * count, alignof(BoundValueSlot)));
    for (size_t i = 0; i < count; ++i)
        new (&slots[i]) BoundValueSlot();
    return slots;
}

// Null is accepted because the write loops start without a previously changed target and pass it
// here at the first change.
void Notify(Object* target)
{
    if (target != nullptr)
        target->AwakeAfterLoad(kAwakeFromAnimation);
}

Vector3f ToVector(const movanto::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The stores of one transform curve: unconditional with its changed bit, or for rect transforms
// only when the value moved (q and -q count as equal).
void StorePosition(Transform& transform, const Vector3f& value, bool rect)
{
    // The flag belongs to the whole set, not to this transform: one rect transform in a set sends
    // the stores of all its transforms through the deferred setters.
    if (rect)
        return transform.SetLocalPositionDeferred(value);
    *transform.AnimatedLocalPosition() = value;
    // The value was stored through a pointer, past the setters, so the change has to be recorded
    // by hand.
    transform.AddPendingChanges(kChangedPosition);
}

void StoreRotation(Transform& transform, const Quaternionf& value, bool rect)
{
    if (rect)
        return transform.SetLocalRotationDeferred(value);
    *transform.AnimatedLocalRotation() = value;
    transform.AddPendingChanges(kChangedRotation);
}

void StoreScale(Transform& transform, const Vector3f& value, bool rect)
{
    if (rect)
        return transform.SetLocalScaleDeferred(value);
    *transform.AnimatedLocalScale() = value;
    transform.AddPendingChanges(kChangedScale);
    // The direct store also bypasses whatever the transform derives from its scale, so that is
    // brought up to date here.
    transform.RecomputeScaleType();
}

// Blended rotations are generally not of unit length: (0, 0, 0, 2) becomes (0, 0, 0, 1). A zero
// quaternion cannot be normalised and gives the identity, as does one containing NaN, since the
// comparison is then false.
Quaternionf NormalizedRotation(const movanto::float4& q)
{
    const Quaternionf rotation(q.x, q.y, q.z, q.w);
    return Dot(rotation, rotation) > 0.0f ? Normalize(rotation) : Quaternionf::Identity();
}
} // namespace

// Lets a caller cache what it derived from bound transforms: an unchanged number means that no set
// was created or destroyed and no bound target was destroyed in between. It does not tell which
// set changed.
uint64_t BoundTransformsVersion()
{
    return s_BoundTransformsVersion;
}

namespace
{
// Gives -1 for an unknown id and for a null table, so transforms can be walked without an avatar.
int32_t IndexOfId(const uint32_t* ids, uint32_t count, uint32_t id)
{
    for (uint32_t i = 0; ids != nullptr && i < count; ++i)
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

// Lists the root and its descendants depth first, parents before children and siblings in order.
// Lookups take the first match, so this order decides between equal paths. A path leaves out the
// root's own name: "Leg" below "Hips" below the root hashes as "Hips/Leg". An explicit stack
// replaces recursion, so a deep hierarchy does not use up the call stack.
void CollectTransformPaths(Transform& root, dynamic_array<TransformPath>& out, const uint32_t* nodeIds, uint32_t nodeIdCount)
{
    struct Pending
    {
        Transform* transform;
        // The unfinished checksum of the parent's path. A child continues from it, so each
        // transform hashes its own name and not the whole path again.
        uint32_t running;
    };
    dynamic_array<Pending> stack(kMemTempAlloc);
    out.push_back(TransformPath{0, &root, IndexOfId(nodeIds, nodeIdCount, 0)});
    const uint32_t start = Crc32Begin();
    // Pushed from last to first, so the first child is popped first.
    for (int i = root.GetChildrenCount() - 1; i >= 0; --i)
        stack.push_back(Pending{root.GetChild(i), start});
    while (!stack.empty())
    {
        // Copied before the pop, since the pushes further down may reuse or move the stack's
        // storage.
        const Pending pending = stack[stack.size() - 1];
        stack.pop_back();
        uint32_t running = pending.running;
        // Direct children of the root start from the initial state and get no leading slash;
        // deeper ones are separated from their parent's path.
        if (running != start)
            running = Crc32Update(running, "/", 1);
        const char* name = pending.transform->GetObjectName();
        running = Crc32Update(running, name, std::strlen(name));
        const uint32_t path = Crc32End(running);
        out.push_back(TransformPath{path, pending.transform, IndexOfId(nodeIds, nodeIdCount, path)});
        for (int i = pending.transform->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(Pending{pending.transform->GetChild(i), running});
    }
}

// Marks the avatar skeleton nodes that are human bones. Two lookups are needed: a bone gives a
// node of the human skeleton, and that gives a node of the avatar skeleton. If a bone's index is 3
// and toAvatar[3] is 7, marks[7] is set. Negative or out-of-range indices are skipped at both
// steps. The array must hold nodeCount entries.
void MarkHumanBoneNodes(const movanto::AvatarConstant& avatar, bool* marks, uint32_t nodeCount)
{
    // Cleared before the early return, so an avatar that is not human leaves all marks false.
    std::fill(marks, marks + nodeCount, false);
    const movanto::HumanConstant* human = avatar.m_Human.Get();
    const int32_t* toAvatar = avatar.m_HumanToAvatar.Get();
    if (human == nullptr || !movanto::IsHuman(avatar) || toAvatar == nullptr)
        return;
    for (int32_t humanNode : human->m_BoneIndex)
    {
        if (humanNode < 0 || static_cast<uint32_t>(humanNode) >= avatar.m_HumanToAvatarCount)
            continue;
        const int32_t node = toAvatar[humanNode];
        if (node >= 0 && static_cast<uint32_t>(node) < nodeCount)
            marks[node] = true;
    }
}

namespace
{
// The number of transform slots is passed separately because trimming may shorten it, and the set
// without a hierarchy uses none at all.
GenericBindingSet* AllocateSet(const BindingConstant& constant, uint32_t transformSlots, movanto::memory::Allocator& allocator)
{
    auto* set = static_cast<GenericBindingSet*>(allocator.Allocate(sizeof(GenericBindingSet), alignof(GenericBindingSet)));
    // Zeroing makes each optional array null and each count 0, which Destroy and the visitors rely
    // on.
    std::memset(static_cast<void*>(set), 0, sizeof(GenericBindingSet));
    set->transformBindingCount = transformSlots;
    set->transformBindings = AllocateSlots(transformSlots, allocator);
    set->floatCount = constant.floatKeyCount;
    set->floatSlots = AllocateSlots(constant.floatKeyCount, allocator);
    set->objectCount = constant.objectKeyCount;
    set->objectSlots = AllocateSlots(constant.objectKeyCount, allocator);
    // 0 is a valid value index, so a root without a curve of that kind needs -1.
    set->rootPosition = set->rootRotation = set->rootScale = -1;
    return set;
}

// Float and object keys through the registry, each on the transform `targetOf` finds for its path.
template <class TargetOf>
void BindValueKeys(GenericBindingSet& set, const BindingConstant& constant, TargetOf targetOf)
{
    AnimationBindingRegistry* registry = AnimationBindingRegistryInstance();
    // The first pass binds the float keys, the second the object keys. Without a registry neither
    // runs and the slots stay as constructed.
    for (int pass = 0; pass < 2 && registry != nullptr; ++pass)
    {
        const bool objects = pass == 1;
        const CurveBindingKey* keys = objects ? constant.objectKeys : constant.floatKeys;
        BoundValueSlot* slots = objects ? set.objectSlots : set.floatSlots;
        const uint32_t count = objects ? constant.objectKeyCount : constant.floatKeyCount;
        for (uint32_t i = 0; i < count; ++i)
        {
            Transform* target = targetOf(keys[i].path);
            // The slot is left in place unbound, so slot i still belongs to value i.
            if (target == nullptr)
                continue;
            if (objects)
                registry->BindObjectKey(keys[i], *target, slots[i]);
            else
                registry->BindFloatKey(keys[i], *target, slots[i]);
        }
    }
}

// One listener per target is enough, as the handler searches all slots; the check prevents a
// second one when a target fills several. The set's address is the listener's user data, so the
// set must not move and must remove its listeners before it is freed.
void ListenOnTargets(GenericBindingSet* set)
{
    ForEachTarget(*set, [set](Object* target) {
        if (!Object::HasEventListener(target, &OnTargetEvent, set))
            Object::AddEventListener(target, &OnTargetEvent, set);
    });
    ++s_BoundTransformsVersion;
}
} // namespace

// Resolves the targets first, because trimming compares constants with their current values, and
// allocates last, because trimming decides the slot count. A null avatar is allowed: no transform
// then counts as a human bone.
GenericBindingSet* GenericBindingSet::CreateWithHierarchy(const BindingConstant& constant, Transform& root,
                                                          const movanto::AvatarConstant* avatar, bool trimConstants,
                                                          movanto::memory::Allocator& allocator)
{
    const movanto::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    dynamic_array<TransformPath> walked(kMemTempAlloc);
    CollectTransformPaths(root, walked, skeleton != nullptr ? skeleton->m_Ids.Get() : nullptr, nodeCount);
    dynamic_array<bool> humanBones(kMemTempAlloc);
    humanBones.resize_initialized(nodeCount, false);
    if (avatar != nullptr)
        MarkHumanBoneNodes(*avatar, humanBones.data(), nodeCount);
    // Parallel to the constant's transform bindings. An entry stays null when the path is not in
    // the hierarchy or belongs to a human bone.
    dynamic_array<Transform*> found(kMemTempAlloc);
    found.resize_initialized(constant.transformBindingCount, nullptr);
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
        for (const TransformPath& entry : walked)
            if (entry.path == constant.transformBindings[i].path)
            {
                // The human pose drives a humanoid's bones, never their own curves.
                const bool bone = entry.nodeIndex >= 0 && humanBones[static_cast<size_t>(entry.nodeIndex)];
                found[i] = bone ? nullptr : entry.transform;
                break;
            }
    // The comparison uses the local values the transforms hold at this moment. A dropped constant
    // has no slot, so this set will not write it again if the transform moves later.
    const uint32_t kept = trimConstants ? TrimConstantTransformBindings(constant,
                                                                        [&found](uint32_t i, int32_t kind, float* values) {
                                                                            if (found[i] == nullptr)
                                                                                return false;
                                                                            TransformValues(*found[i], kind, values);
                                                                            return true;
                                                                        })
                                        : constant.transformBindingCount;

    GenericBindingSet* set = AllocateSet(constant, kept, allocator);
    // The root counts even when no curve targets it; a rect transform found among the targets
    // below sets the flag as well.
    set->rectFlag = IsRect(&root);
    // Values seen so far of each kind. For the bindings position on A, rotation on A, position on
    // B, the last one reads position value 1.
    int32_t running[3] = {};
    for (uint32_t i = 0; i < kept; ++i)
    {
        const int32_t kind = constant.transformBindings[i].kind;
        BoundValueSlot& slot = set->transformBindings[i];
        slot.kind = kind;
        slot.target = found[i];
        const int kindSlot = KindSlot(kind);
        if (found[i] != nullptr && kindSlot >= 0)
        {
            set->boundKinds |= kBoundTransforms;
            if (kind == kTransformScale)
                set->boundKinds |= kBoundScale;
            if (IsRect(found[i]))
                set->rectFlag = true;
            // Records the index into the values of that kind, not the binding's index, so
            // WriteRootCurves can fetch the value without counting.
            if (found[i] == &root)
                (kind == kTransformPosition ? set->rootPosition
                 : kind == kTransformRotation ? set->rootRotation
                                              : set->rootScale) = running[kindSlot];
        }
        // Counts bindings without a target too, since the evaluated arrays hold a value for them
        // all the same.
        if (kindSlot >= 0)
            ++running[kindSlot];
    }
    // Value keys look up the walked paths and not the filtered list above, so fields on a human
    // bone's object can still be animated.
    BindValueKeys(*set, constant, [&walked](uint32_t path) { return FindByPath(walked, path); });
    // True when no constant binding remains, which includes a constant that had none. Keeping a
    // single one makes it false.
    set->allConstantsTrimmed = trimConstants && kept == constant.animatedTransformCount;
    ListenOnTargets(set);
    return set;
}

// Binds curves to skeleton nodes where the bones have no transforms of their own. Each node gets
// the value indices of its three kinds, and constants are compared with the avatar's default pose
// instead of live transforms. The exposed set must already exist, as the scale flags follow the
// order of its records.
GenericBindingSet* GenericBindingSet::CreateOptimized(const BindingConstant& constant, Transform& root,
                                                      const movanto::AvatarConstant& avatar, const TransformBindingSet& exposed,
                                                      bool trimConstants, movanto::memory::Allocator& allocator)
{
    const movanto::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    const movanto::SkeletonPose* defaultPose = avatar.m_DefaultPose.Get() != nullptr ? avatar.m_DefaultPose.Get()
                                                                                      : avatar.m_AvatarSkeletonPose.Get();
    auto nodeOf = [skeleton](uint32_t path) { return skeleton != nullptr ? movanto::FindSkeletonNode(*skeleton, path) : -1; };
    const uint32_t kept =
        trimConstants ? TrimConstantTransformBindings(constant,
                                                      [&](uint32_t i, int32_t kind, float* values) {
                                                          const int32_t node = nodeOf(constant.transformBindings[i].path);
                                                          if (node < 0 || defaultPose == nullptr ||
                                                              static_cast<uint32_t>(node) >= defaultPose->m_Count)
                                                              return false;
                                                          PoseValues(defaultPose->m_Transforms[static_cast<uint32_t>(node)], kind, values);
                                                          return true;
                                                      })
                      : constant.transformBindingCount;

    // No transform slots: WriteTransformValues has nothing to do for such a set, and the curves
    // are reached through the node map.
    GenericBindingSet* set = AllocateSet(constant, 0, allocator);
    set->nodeCount = nodeCount;
    if (nodeCount != 0)
    {
        set->nodeValues = static_cast<movanto::SkeletonValueIndex*>(
            allocator.Allocate(sizeof(movanto::SkeletonValueIndex) * nodeCount, alignof(movanto::SkeletonValueIndex)));
        set->nodeMask = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * nodeCount, alignof(int32_t)));
        for (uint32_t n = 0; n < nodeCount; ++n)
            set->nodeValues[n] = movanto::SkeletonValueIndex{movanto::kNoValueIndex, movanto::kNoValueIndex, movanto::kNoValueIndex};
    }
    dynamic_array<bool> humanBones(kMemTempAlloc);
    humanBones.resize_initialized(nodeCount, false);
    MarkHumanBoneNodes(avatar, humanBones.data(), nodeCount);
    const bool human = movanto::IsHuman(avatar);
    // A generic skeleton has every node enabled. On a humanoid a node starts at 0 and becomes -1
    // below when a kept curve drives it and it is not a human bone.
    for (uint32_t n = 0; n < nodeCount; ++n)
        set->nodeMask[n] = human ? 0 : -1;
    // The node map and the scale flags of the nodes.
    dynamic_array<bool> scaled(kMemTempAlloc);
    scaled.resize_initialized(nodeCount, false);
    uint32_t running[3] = {};
    for (uint32_t i = 0; i < kept; ++i)
    {
        const int32_t kind = constant.transformBindings[i].kind;
        const int kindSlot = KindSlot(kind);
        if (kindSlot < 0)
            continue;
        // Taken before the node lookup, so a path missing from the skeleton still uses up its
        // value and later bindings keep theirs.
        const uint32_t index = running[kindSlot]++;
        const int32_t node = nodeOf(constant.transformBindings[i].path);
        if (node < 0)
            continue;
        movanto::SkeletonValueIndex& entry = set->nodeValues[static_cast<uint32_t>(node)];
        (kind == kTransformPosition ? entry.m_Position : kind == kTransformRotation ? entry.m_Quaternion : entry.m_Scale) = index;
        if (!humanBones[static_cast<size_t>(node)])
            set->nodeMask[static_cast<uint32_t>(node)] = -1;
        if (kind == kTransformScale)
            scaled[static_cast<size_t>(node)] = true;
    }
    // Passes the scale flag down from parent to child in one sweep, which needs parents to come
    // before their children in the node array. A human bone clears its flag and ends the chain:
    // with 2 scaled and 3, 4, 5 each the child of the one before, 3 is flagged, bone 4 is not, and
    // 5 is flagged if it has a scale curve itself.
    for (uint32_t n = 1; n < nodeCount; ++n)
    {
        const int32_t parent = skeleton->m_Nodes[n].m_ParentIndex;
        if (humanBones[n])
            scaled[n] = false;
        else if (parent >= 0 && scaled[static_cast<size_t>(parent)])
            scaled[n] = true;
    }
    set->exposedCount = exposed.exposedCount;
    if (exposed.exposedCount != 0)
    {
        set->exposedScale = static_cast<bool*>(allocator.Allocate(sizeof(bool) * exposed.exposedCount, alignof(bool)));
        for (size_t e = 0; e < exposed.exposedCount; ++e)
        {
            // An exposed transform whose node lies outside the skeleton gets no scale rather than
            // reading past the flags.
            const int32_t node = exposed.exposed[e].node;
            set->exposedScale[e] = node >= 0 && static_cast<uint32_t>(node) < nodeCount && scaled[static_cast<size_t>(node)];
        }
    }
    // A value key binds on the walked transform standing for its path's node.
    dynamic_array<TransformPath> walked(kMemTempAlloc);
    // The transforms are matched through the avatar's node id table while a key's path is looked
    // up in the skeleton. The two meet in the node index, so both must number nodes alike.
    CollectTransformPaths(root, walked, avatar.m_NodeIds.Get(), avatar.m_NodeIdCount);
    BindValueKeys(*set, constant, [&](uint32_t path) -> Transform* {
        const int32_t node = nodeOf(path);
        if (node < 0)
            return nullptr;
        for (const TransformPath& entry : walked)
            if (entry.nodeIndex == node)
                return entry.transform;
        return nullptr;
    });
    set->allConstantsTrimmed = trimConstants && kept == constant.animatedTransformCount;
    ListenOnTargets(set);
    return set;
}

// The listeners go first, while the slots still name their targets; one left behind would be
// called with a freed set. The allocator must be the one the set was created with.
void GenericBindingSet::Destroy(GenericBindingSet* set, movanto::memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    ForEachTarget(*set, [set](Object* target) { Object::RemoveEventListener(target, &OnTargetEvent, set); });
    ++s_BoundTransformsVersion;
    allocator.Deallocate(set->transformBindings);
    allocator.Deallocate(set->floatSlots);
    allocator.Deallocate(set->objectSlots);
    // These three exist in sets made by CreateOptimized, and there just for non-zero counts.
    for (void* block : {static_cast<void*>(set->nodeValues), static_cast<void*>(set->nodeMask), static_cast<void*>(set->exposedScale)})
        if (block != nullptr)
            allocator.Deallocate(block);
    allocator.Deallocate(set);
}

void GenericBindingSet::WriteFloatValues(const movanto::ValueArray& values)
{
    Object* lastChanged = nullptr;
    for (size_t i = 0; i < floatCount && i < values.m_FloatCount; ++i)
    {
        const BoundValueSlot& slot = floatSlots[i];
        // A false result counts as no change: the target is neither marked nor notified.
        if (slot.kind == kBoundNone || !slot.SetFloat(values.m_FloatValues[static_cast<uint32_t>(i)]))
            continue;
        // A rect transform's fields move its layout as a position write would.
        if (IsRect(slot.target))
            static_cast<Transform*>(slot.target)->AddPendingChanges(kChangedPosition);
        // Notifies once per run of slots on the same target, when the next changed target appears.
        // Changes on A, A, B notify A once and then B; the order A, B, A would notify A twice.
        if (slot.target != lastChanged)
        {
            Notify(lastChanged);
            lastChanged = slot.target;
        }
    }
    // The last run has no successor to trigger its notification.
    Notify(lastChanged);
}

void GenericBindingSet::WriteObjectValues(const movanto::ValueArray& values)
{
    Object* lastChanged = nullptr;
    // Object values travel in the integer array, slot i with integer i. Targets are notified in
    // runs as for floats.
    for (size_t i = 0; i < objectCount && i < values.m_IntCount; ++i)
    {
        const BoundValueSlot& slot = objectSlots[i];
        if (slot.kind == kBoundNone || !slot.SetObject(values.m_IntValues[static_cast<uint32_t>(i)]))
            continue;
        if (slot.target != lastChanged)
        {
            Notify(lastChanged);
            lastChanged = slot.target;
        }
    }
    Notify(lastChanged);
}

// Leaves out one transform, such as a root that WriteRootCurves handles; null skips none. The
// stores are not flushed here, so the caller has to see to the pending changes.
void GenericBindingSet::WriteTransformValues(const movanto::ValueArray& values, const Transform* skip)
{
    uint32_t running[3] = {};
    for (size_t i = 0; i < transformBindingCount; ++i)
    {
        const BoundValueSlot& binding = transformBindings[i];
        const int kindSlot = KindSlot(binding.kind);
        if (kindSlot < 0)
            continue;
        // Counted before the target is checked. A destroyed or skipped target still owns its
        // value, and without this every later binding of the kind would read its neighbour's.
        const uint32_t index = running[kindSlot]++;
        auto* transform = static_cast<Transform*>(binding.target);
        if (transform == nullptr || transform == skip)
            continue;
        // An index past the evaluated values matches no branch, and the transform keeps what it
        // has.
        if (binding.kind == kTransformPosition && index < values.m_PositionCount)
            StorePosition(*transform, ToVector(values.m_PositionValues[index]), rectFlag);
        else if (binding.kind == kTransformRotation && index < values.m_QuaternionCount)
            StoreRotation(*transform, NormalizedRotation(values.m_QuaternionValues[index]), rectFlag);
        else if (binding.kind == kTransformScale && index < values.m_ScaleCount)
            StoreScale(*transform, ToVector(values.m_ScaleValues[index]), rectFlag);
    }
}

bool GenericBindingSet::HasRootCurvesToWrite(bool rootMotionApplied) const
{
    // Root motion stands in for the position and rotation curves only, so a scale curve has to be
    // written either way.
    if (rootScale != -1)
        return true;
    return !rootMotionApplied && (rootPosition != -1 || rootRotation != -1);
}

void GenericBindingSet::WriteRootCurves(const movanto::ValueArray& values, Transform& root, bool rootMotionApplied)
{
    if (!rootMotionApplied)
    {
        if (rootPosition != -1 && static_cast<uint32_t>(rootPosition) < values.m_PositionCount)
            StorePosition(root, ToVector(values.m_PositionValues[static_cast<uint32_t>(rootPosition)]), rectFlag);
        if (rootRotation != -1 && static_cast<uint32_t>(rootRotation) < values.m_QuaternionCount)
            StoreRotation(root, NormalizedRotation(values.m_QuaternionValues[static_cast<uint32_t>(rootRotation)]),
                          rectFlag);
    }
    if (rootScale != -1 && static_cast<uint32_t>(rootScale) < values.m_ScaleCount)
        StoreScale(root, ToVector(values.m_ScaleValues[static_cast<uint32_t>(rootScale)]), rectFlag);
    // Flushed even if no curve was written, which also sends out changes left pending on the root
    // earlier.
    root.FlushPendingChanges();
}

namespace
{
void OnNodeTransformEvent(void* userData, Object* object, int eventKind)
{
    if (eventKind != kObjectWillBeDestroyed)
        return;
    ++s_BoundTransformsVersion;
    auto* set = static_cast<TransformBindingSet*>(userData);
    // The entry is nulled in place because the array is indexed by skeleton node; removing it
    // would shift the others.
    for (uint32_t i = 0; i < set->nodeCount; ++i)
        if (set->transforms[i] == object)
            set->transforms[i] = nullptr;
    for (size_t i = 0; i < set->exposedCount; ++i)
        if (set->exposed[i].transform == object)
            set->exposed[i].transform = nullptr;
}

// A set fills either the node array or the exposed list, and the unused one has a count of 0. One
// transform may be visited more than once.
template <class Visit>
void ForEachBoundTransform(TransformBindingSet& set, Visit visit)
{
    for (uint32_t i = 0; i < set.nodeCount; ++i)
        if (set.transforms[i] != nullptr)
            visit(set.transforms[i]);
    for (size_t i = 0; i < set.exposedCount; ++i)
        if (set.exposed[i].transform != nullptr)
            visit(set.exposed[i].transform);
}

TransformBindingSet* AllocateTransformSet(movanto::memory::Allocator& allocator)
{
    auto* set = static_cast<TransformBindingSet*>(allocator.Allocate(sizeof(TransformBindingSet), alignof(TransformBindingSet)));
    std::memset(static_cast<void*>(set), 0, sizeof(TransformBindingSet));
    return set;
}

// Must run once the arrays are filled: it derives the rect flag from the transforms it finds there
// as well as registering the listeners.
void ListenOnTransforms(TransformBindingSet* set)
{
    ForEachBoundTransform(*set, [set](Transform* transform) {
        set->rectFlag = set->rectFlag || IsRect(transform);
        if (!Object::HasEventListener(transform, &OnNodeTransformEvent, set))
            Object::AddEventListener(transform, &OnNodeTransformEvent, set);
    });
    ++s_BoundTransformsVersion;
}
} // namespace

// Maps avatar nodes to transforms for the nodes the human description uses, and keeps their local
// position and rotation at bind time as the default pose. Other nodes keep a null transform and
// the identity. An avatar without a skeleton gives an empty set, not null.
TransformBindingSet* TransformBindingSet::CreateWithHierarchy(const movanto::AvatarConstant& avatar, Transform& root,
                                                              movanto::memory::Allocator& allocator)
{
    TransformBindingSet* set = AllocateTransformSet(allocator);
    const movanto::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const uint32_t count = skeleton != nullptr ? skeleton->m_Count : 0;
    set->nodeCount = count;
    if (count == 0)
        return set;
    set->transforms = static_cast<Transform**>(allocator.Allocate(sizeof(Transform*) * count, alignof(Transform*)));
    set->defaultPose = static_cast<movanto::XForm*>(allocator.Allocate(sizeof(movanto::XForm) * count, alignof(movanto::XForm)));
    for (uint32_t i = 0; i < count; ++i)
    {
        set->transforms[i] = nullptr;
        set->defaultPose[i] = movanto::XFormIdentity();
    }
    // The nodes the human description uses: its first bone with its ancestors, then every bone.
    dynamic_array<bool> marked(kMemTempAlloc);
    marked.resize_initialized(count, false);
    MarkHumanBoneNodes(avatar, marked.data(), count);
    const movanto::HumanConstant* human = avatar.m_Human.Get();
    const int32_t* toAvatar = avatar.m_HumanToAvatar.Get();
    // Climbs from the first bone to the top of the skeleton. If that bone is node 4 with parent 2,
    // whose parent is 0, then 4, 2 and 0 are marked, and the parent index -1 ends the loop.
    if (human != nullptr && toAvatar != nullptr && human->m_BoneIndex[0] >= 0 &&
        static_cast<uint32_t>(human->m_BoneIndex[0]) < avatar.m_HumanToAvatarCount)
        for (int32_t node = toAvatar[human->m_BoneIndex[0]]; node >= 0 && static_cast<uint32_t>(node) < count;
             node = skeleton->m_Nodes[static_cast<uint32_t>(node)].m_ParentIndex)
            marked[static_cast<size_t>(node)] = true;

    dynamic_array<TransformPath> walked(kMemTempAlloc);
    CollectTransformPaths(root, walked, skeleton->m_Ids.Get(), count);
    for (const TransformPath& entry : walked)
    {
        if (entry.nodeIndex < 0 || !marked[static_cast<size_t>(entry.nodeIndex)])
            continue;
        const auto node = static_cast<uint32_t>(entry.nodeIndex);
        // With duplicate paths the first transform in walk order keeps the node.
        if (set->transforms[node] != nullptr)
            continue;
        set->transforms[node] = entry.transform;
        const Vector3f& position = entry.transform->GetLocalPosition();
        const Quaternionf& rotation = entry.transform->GetLocalRotation();
        set->defaultPose[node].t = movanto::float4{position.x, position.y, position.z, 0.0f};
        set->defaultPose[node].q = movanto::float4{rotation.x, rotation.y, rotation.z, rotation.w};
    }
    ListenOnTransforms(set);
    return set;
}

// Exposed transforms are direct children of the root whose path matches an avatar node id; deeper
// matches are left out. The list is counted and then filled with the same test, so the allocation
// fits exactly.
TransformBindingSet* TransformBindingSet::CreateExposed(const movanto::AvatarConstant& avatar, Transform& root,
                                                        movanto::memory::Allocator& allocator)
{
    TransformBindingSet* set = AllocateTransformSet(allocator);
    dynamic_array<TransformPath> walked(kMemTempAlloc);
    CollectTransformPaths(root, walked, avatar.m_NodeIds.Get(), avatar.m_NodeIdCount);
    size_t count = 0;
    for (const TransformPath& entry : walked)
        count += entry.transform->GetParent() == &root && entry.nodeIndex >= 0 ? 1 : 0;
    if (count != 0)
        set->exposed = static_cast<ExposedTransform*>(allocator.Allocate(sizeof(ExposedTransform) * count, alignof(ExposedTransform)));
    for (const TransformPath& entry : walked)
        if (entry.transform->GetParent() == &root && entry.nodeIndex >= 0)
            set->exposed[set->exposedCount++] = ExposedTransform{entry.transform, entry.nodeIndex, entry.nodeIndex};
    ListenOnTransforms(set);
    return set;
}

void TransformBindingSet::Destroy(TransformBindingSet* set, movanto::memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    ForEachBoundTransform(*set, [set](Transform* transform) {
        // A transform held in several entries has one listener, which the first visit removes;
        // later visits find none.
        if (Object::HasEventListener(transform, &OnNodeTransformEvent, set))
            Object::RemoveEventListener(transform, &OnNodeTransformEvent, set);
    });
    ++s_BoundTransformsVersion;
    allocator.Deallocate(set->transforms);
    allocator.Deallocate(set->defaultPose);
    allocator.Deallocate(set->exposed);
    allocator.Deallocate(set);
}

// Expects a pose in world space, indexed by each record's pose index. Records whose transform was
// destroyed or whose index lies outside the pose are skipped. The scale flags run parallel to the
// exposed list; null writes no scales.
void TransformBindingSet::WriteExposedTransforms(const bool* scaleFlags, const movanto::SkeletonPose& worldPose)
{
    const movanto::XForm* world = worldPose.m_Transforms.Get();
    for (size_t i = 0; i < exposedCount; ++i)
    {
        const ExposedTransform& record = exposed[i];
        if (record.transform == nullptr || record.poseIndex < 0 || static_cast<uint32_t>(record.poseIndex) >= worldPose.m_Count)
            continue;
        const movanto::XForm& x = world[record.poseIndex];
        record.transform->SetWorldPositionAndRotation(ToVector(x.t), NormalizedRotation(x.q));
        if (scaleFlags == nullptr || !scaleFlags[i])
            continue;
        const Transform* parent = record.transform->GetParent();
        // The pose's scale is divided by the parent's local scale to get a local one: 2 under a
        // parent scaled by 4 is stored as 0.5.
        const Vector3f over = parent != nullptr ? parent->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
        const Vector3f scale(x.s.x / over.x, x.s.y / over.y, x.s.z / over.z);
        // An unchanged scale is not set again, so the transform is not touched for nothing.
        if (scale != record.transform->GetLocalScale())
            record.transform->SetLocalScale(scale);
    }
}

// Writes a pose in local space, with node i going to transform i. A firstNode above 0 leaves out
// the leading nodes, and the shorter of set and pose ends the loop. Scale is left alone, and
// flushing the pending changes is up to the caller.
void TransformBindingSet::WriteSkeletonPose(const movanto::SkeletonPose& pose, uint32_t firstNode)
{
    const movanto::XForm* x = pose.m_Transforms.Get();
    for (uint32_t i = firstNode; i < nodeCount && i < pose.m_Count; ++i)
    {
        Transform* transform = transforms[i];
        if (transform == nullptr)
            continue;
        StorePosition(*transform, ToVector(x[i].t), rectFlag);
        StoreRotation(*transform, NormalizedRotation(x[i].q), rectFlag);
    }
}
