#include "Runtime/Animation/AnimatorBindingSets.h"

#include "Runtime/Animation/Movanto/MovantoAllocator.h"
#include "Runtime/Animation/Movanto/Skeleton.h"
#include "Runtime/Animation/Movanto/ValueArray.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Services/Containers/DynamicArray.h"
#include "Runtime/Services/Math/Quaternion.h"
#include "Runtime/Services/Utility/Hashes.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kTrimTolerance = 0.00001f;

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

int ValueSize(int32_t kind)
{
    return kind == kTransformRotation ? 4 : (kind == kTransformPosition || kind == kTransformScale ? 3 : 1);
}

// The index of kinds 1-3 in the set's running per-kind counters.
int KindSlot(int32_t kind)
{
    return kind >= kTransformPosition && kind <= kTransformScale ? kind - 1 : -1;
}

bool DiffersFromConstant(const Transform& transform, int32_t kind, const float* constant)
{
    float current[4] = {};
    if (kind == kTransformRotation)
    {
        const Quaternionf& q = transform.GetLocalRotation();
        current[0] = q.x, current[1] = q.y, current[2] = q.z, current[3] = q.w;
    }
    else
    {
        const Vector3f& v = kind == kTransformPosition ? transform.GetLocalPosition() : transform.GetLocalScale();
        current[0] = v.x, current[1] = v.y, current[2] = v.z;
    }
    for (int i = 0; i < ValueSize(kind); ++i)
        if (std::fabs(current[i] - constant[i]) > kTrimTolerance)
            return true;
    return false;
}

uint32_t TrimConstantTransformBindings(const BindingConstant& constant, Transform* const* found)
{
    uint32_t kept = constant.animatedTransformCount;
    uint32_t offset = 0;
    for (uint32_t i = constant.animatedTransformCount; i < constant.transformBindingCount; ++i)
    {
        const int32_t kind = constant.transformBindings[i].kind;
        const uint32_t size = static_cast<uint32_t>(ValueSize(kind));
        const bool inRange = offset + size <= constant.constantValueCount;
        if (found[i] != nullptr && KindSlot(kind) >= 0 && inRange &&
            DiffersFromConstant(*found[i], kind, constant.constantValues + offset))
            kept = i + 1;
        offset += size;
    }
    return kept;
}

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

template <class Visit>
void ForEachTarget(GenericBindingSet& set, Visit visit)
{
    for (BoundValueSlot* slots : {set.transformBindings, set.floatSlots, set.objectSlots})
    {
        const size_t count = slots == set.transformBindings ? set.transformBindingCount
                             : slots == set.floatSlots      ? set.floatCount
                                                            : set.objectCount;
        for (size_t i = 0; i < count; ++i)
            if (slots[i].target != nullptr)
                visit(slots[i].target);
    }
}

BoundValueSlot* AllocateSlots(size_t count, movanto::memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    auto* slots = static_cast<BoundValueSlot*>(allocator.Allocate(sizeof(BoundValueSlot) * count, alignof(BoundValueSlot)));
    for (size_t i = 0; i < count; ++i)
        new (&slots[i]) BoundValueSlot();
    return slots;
}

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
    if (rect)
        return transform.SetLocalPositionDeferred(value);
    *transform.AnimatedLocalPosition() = value;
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
    transform.RecomputeScaleType();
}

Quaternionf NormalizedRotation(const movanto::float4& q)
{
    const Quaternionf rotation(q.x, q.y, q.z, q.w);
    return Dot(rotation, rotation) > 0.0f ? Normalize(rotation) : Quaternionf::Identity();
}
} // namespace

uint64_t BoundTransformsVersion()
{
    return s_BoundTransformsVersion;
}

void CollectTransformPaths(Transform& root, dynamic_array<TransformPath>& out)
{
    struct Pending
    {
        Transform* transform;
        uint32_t running;
    };
    dynamic_array<Pending> stack(kMemTempAlloc);
    out.push_back(TransformPath{0, &root, -1});
    const uint32_t start = Crc32Begin();
    for (int i = root.GetChildrenCount() - 1; i >= 0; --i)
        stack.push_back(Pending{root.GetChild(i), start});
    while (!stack.empty())
    {
        const Pending pending = stack[stack.size() - 1];
        stack.pop_back();
        uint32_t running = pending.running;
        if (running != start)
            running = Crc32Update(running, "/", 1);
        const char* name = pending.transform->GetObjectName();
        running = Crc32Update(running, name, std::strlen(name));
        out.push_back(TransformPath{Crc32End(running), pending.transform, -1});
        for (int i = pending.transform->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(Pending{pending.transform->GetChild(i), running});
    }
}

GenericBindingSet* GenericBindingSet::CreateWithHierarchy(const BindingConstant& constant, Transform& root,
                                                          bool trimConstants, movanto::memory::Allocator& allocator)
{
    dynamic_array<TransformPath> walked(kMemTempAlloc);
    CollectTransformPaths(root, walked);
    dynamic_array<Transform*> found(kMemTempAlloc);
    found.resize_initialized(constant.transformBindingCount, nullptr);
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
        found[i] = FindByPath(walked, constant.transformBindings[i].path);
    const uint32_t kept = trimConstants ? TrimConstantTransformBindings(constant, found.data())
                                        : constant.transformBindingCount;

    auto* set = static_cast<GenericBindingSet*>(allocator.Allocate(sizeof(GenericBindingSet), alignof(GenericBindingSet)));
    std::memset(static_cast<void*>(set), 0, sizeof(GenericBindingSet));
    set->transformBindingCount = kept;
    set->transformBindings = AllocateSlots(kept, allocator);
    set->floatCount = constant.floatKeyCount;
    set->floatSlots = AllocateSlots(constant.floatKeyCount, allocator);
    set->objectCount = constant.objectKeyCount;
    set->objectSlots = AllocateSlots(constant.objectKeyCount, allocator);
    set->rootPosition = set->rootRotation = set->rootScale = -1;
    set->rectFlag = IsRect(&root);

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
            if (found[i] == &root)
                (kind == kTransformPosition ? set->rootPosition
                 : kind == kTransformRotation ? set->rootRotation
                                              : set->rootScale) = running[kindSlot];
        }
        if (kindSlot >= 0)
            ++running[kindSlot];
    }

    AnimationBindingRegistry* registry = AnimationBindingRegistryInstance();
    for (int pass = 0; pass < 2 && registry != nullptr; ++pass)
    {
        const bool objects = pass == 1;
        const CurveBindingKey* keys = objects ? constant.objectKeys : constant.floatKeys;
        BoundValueSlot* slots = objects ? set->objectSlots : set->floatSlots;
        const uint32_t count = objects ? constant.objectKeyCount : constant.floatKeyCount;
        for (uint32_t i = 0; i < count; ++i)
        {
            Transform* target = FindByPath(walked, keys[i].path);
            if (target == nullptr)
                continue;
            if (objects)
                registry->BindObjectKey(keys[i], *target, slots[i]);
            else
                registry->BindFloatKey(keys[i], *target, slots[i]);
        }
    }
    set->allConstantsTrimmed = trimConstants && kept == constant.animatedTransformCount;

    ForEachTarget(*set, [set](Object* target) {
        if (!Object::HasEventListener(target, &OnTargetEvent, set))
            Object::AddEventListener(target, &OnTargetEvent, set);
    });
    ++s_BoundTransformsVersion;
    return set;
}

void GenericBindingSet::Destroy(GenericBindingSet* set, movanto::memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    ForEachTarget(*set, [set](Object* target) { Object::RemoveEventListener(target, &OnTargetEvent, set); });
    ++s_BoundTransformsVersion;
    allocator.Deallocate(set->transformBindings);
    allocator.Deallocate(set->floatSlots);
    allocator.Deallocate(set->objectSlots);
    allocator.Deallocate(set);
}

void GenericBindingSet::WriteFloatValues(const movanto::ValueArray& values)
{
    Object* lastChanged = nullptr;
    for (size_t i = 0; i < floatCount && i < values.m_FloatCount; ++i)
    {
        const BoundValueSlot& slot = floatSlots[i];
        if (slot.kind == kBoundNone || !slot.SetFloat(values.m_FloatValues[static_cast<uint32_t>(i)]))
            continue;
        // A rect transform's fields move its layout as a position write would.
        if (IsRect(slot.target))
            static_cast<Transform*>(slot.target)->AddPendingChanges(kChangedPosition);
        if (slot.target != lastChanged)
        {
            Notify(lastChanged);
            lastChanged = slot.target;
        }
    }
    Notify(lastChanged);
}

void GenericBindingSet::WriteObjectValues(const movanto::ValueArray& values)
{
    Object* lastChanged = nullptr;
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

void GenericBindingSet::WriteTransformValues(const movanto::ValueArray& values, const Transform* skip)
{
    uint32_t running[3] = {};
    for (size_t i = 0; i < transformBindingCount; ++i)
    {
        const BoundValueSlot& binding = transformBindings[i];
        const int kindSlot = KindSlot(binding.kind);
        if (kindSlot < 0)
            continue;
        const uint32_t index = running[kindSlot]++;
        auto* transform = static_cast<Transform*>(binding.target);
        if (transform == nullptr || transform == skip)
            continue;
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
    for (uint32_t i = 0; i < set->nodeCount; ++i)
        if (set->transforms[i] == object)
            set->transforms[i] = nullptr;
}
} // namespace

TransformBindingSet* TransformBindingSet::CreateWithHierarchy(const movanto::Skeleton& skeleton, Transform& root,
                                                              movanto::memory::Allocator& allocator)
{
    auto* set = static_cast<TransformBindingSet*>(allocator.Allocate(sizeof(TransformBindingSet), alignof(TransformBindingSet)));
    set->nodeCount = skeleton.m_Count;
    set->rectFlag = false;
    set->transforms = skeleton.m_Count != 0 ? static_cast<Transform**>(allocator.Allocate(sizeof(Transform*) * skeleton.m_Count,
                                                                                           alignof(Transform*)))
                                            : nullptr;
    dynamic_array<TransformPath> walked(kMemTempAlloc);
    CollectTransformPaths(root, walked);
    const uint32_t* ids = skeleton.m_Ids.Get();
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        Transform* found = ids != nullptr ? FindByPath(walked, ids[i]) : nullptr;
        set->transforms[i] = found;
        if (found == nullptr)
            continue;
        set->rectFlag = set->rectFlag || IsRect(found);
        if (!Object::HasEventListener(found, &OnNodeTransformEvent, set))
            Object::AddEventListener(found, &OnNodeTransformEvent, set);
    }
    ++s_BoundTransformsVersion;
    return set;
}

void TransformBindingSet::Destroy(TransformBindingSet* set, movanto::memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->nodeCount; ++i)
        if (set->transforms[i] != nullptr && Object::HasEventListener(set->transforms[i], &OnNodeTransformEvent, set))
            Object::RemoveEventListener(set->transforms[i], &OnNodeTransformEvent, set);
    ++s_BoundTransformsVersion;
    if (set->transforms != nullptr)
        allocator.Deallocate(set->transforms);
    allocator.Deallocate(set);
}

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
