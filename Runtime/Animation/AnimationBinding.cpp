/*
 * Binds the curves of an Animation's clips to the objects they drive and writes blended float
 * values into them. RebuildBindings gathers the distinct curve keys of the states' clips in a
 * temporary hash map, which gives each key a dense index. BindTargets resolves each key to an
 * object and an address or material slot, stored in m_BoundTargets at that index. Each state then
 * gets a table of curve pointers with the same indexing, so entry i of a table always belongs to
 * bound target i. CheckBoundTargets drops the targets once one of their objects is gone and sets
 * bit 1 of m_PendingChanges, which a rebuild clears.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// ------------------------------------------------------------------------------ keys and the map

namespace
{
// Shifts four bits per character and folds the top four bits back in, so the result stays below
// 2^28. For "ab" it goes from 97 to 97 * 16 + 98 = 1650.
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        // The cast through signed char gives bytes above 0x7F the same value on platforms where
        // plain char is unsigned.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// The hash goes first because it rejects most mismatches cheaply. Paths and attributes are
// compared by content, since equal keys from different clips point to different strings; scripts
// are compared by address.
bool KeysEqual(const AnimationBindingKey& a, const AnimationBindingKey& b)
{
    return a.hash == b.hash && a.classID == b.classID && a.script == b.script && std::strcmp(a.path, b.path) == 0 &&
           std::strcmp(a.attribute, b.attribute) == 0;
}

// Hash 0 marks a bucket that was never filled, which is where Find stops.
const AnimationBindingKey kEmptyKey{"", -1, "", nullptr, 0};

// Bucket counts must be powers of two because positions are masked with count - 1. The smallest
// result is 32, and 33 gives 64.
int PowerOfTwoAtLeast(int value)
{
    int result = 32;
    while (result < value)
        result *= 2;
    return result;
}
} // namespace

// Class and script are not hashed, so keys that differ only in those share a hash and KeysEqual
// tells them apart. Results 0 and 1 become 2: 0 already means an empty bucket in the map and a
// hash not yet computed in a curve record.
int32_t AnimationBindingKeyHash(const char* path, const char* attribute)
{
    const int32_t hash = static_cast<int32_t>(ElfHash(path) ^ 4u ^ ElfHash(attribute));
    return hash == 0 || hash == 1 ? 2 : hash;
}

AnimationBindingKeyMap::AnimationBindingKeyMap(int expectedKeys)
{
    // Four buckets per expected key: 1024 expected keys give 4096 buckets, which hold 2048 keys
    // before the map grows.
    Rehash(PowerOfTwoAtLeast(expectedKeys * 4));
}

AnimationBindingKeyMap::~AnimationBindingKeyMap()
{
    LabelFree(m_Buckets, kMemTempAlloc);
}

// Moves the live buckets into a new table. Their indices move with them, so indices already handed
// out by Insert stay valid. The count must be a power of two and larger than the number of live
// keys, or the probing below would not end.
void AnimationBindingKeyMap::Rehash(int bucketCount)
{
    Bucket* old = m_Buckets;
    const int oldCount = m_BucketCount;
    m_Buckets = static_cast<Bucket*>(LabelAlloc(sizeof(Bucket) * static_cast<size_t>(bucketCount), kMemTempAlloc, 0,
                                                16, __FILE__, __LINE__));
    m_BucketCount = bucketCount;
    for (int i = 0; i < bucketCount; ++i)
        m_Buckets[i] = Bucket{kEmptyKey, -1};
    for (int i = 0; i < oldCount; ++i)
    {
        if (!IsLive(old[i]))
            continue;
        // The growing step probes at offsets 0, 1, 3, 6, 10 and so on, which reaches each bucket
        // of a power-of-two table. Find and Insert must use the same sequence.
        uint32_t at = static_cast<uint32_t>(old[i].key.hash) & static_cast<uint32_t>(m_BucketCount - 1);
        for (uint32_t step = 1; IsLive(m_Buckets[at]); ++step)
            at = (at + step) & static_cast<uint32_t>(m_BucketCount - 1);
        m_Buckets[at] = old[i];
    }
    if (old != nullptr)
        LabelFree(old, kMemTempAlloc);
}

// Returns the dense index of the key, or -1. The step limit ends the search even if no bucket is
// empty.
int32_t AnimationBindingKeyMap::Find(const AnimationBindingKey& key) const
{
    uint32_t at = static_cast<uint32_t>(key.hash) & static_cast<uint32_t>(m_BucketCount - 1);
    for (uint32_t step = 1; step <= static_cast<uint32_t>(m_BucketCount); ++step)
    {
        const Bucket& bucket = m_Buckets[at];
        // Insert takes the first free bucket on this same path, so an empty one proves that the
        // key is absent.
        if (bucket.key.hash == 0)
            return -1;
        if (IsLive(bucket) && KeysEqual(bucket.key, key))
            return bucket.index;
        at = (at + step) & static_cast<uint32_t>(m_BucketCount - 1);
    }
    return -1;
}

// A new key gets the current count as its index, so indices run from 0 without gaps; a duplicate
// returns the index it already has.
int32_t AnimationBindingKeyMap::Insert(const AnimationBindingKey& key)
{
    const int32_t found = Find(key);
    if (found >= 0)
        return found;
    // Keeps the table at most half full. With 4096 buckets the 2049th key triggers growth, and the
    // loop stops at 8192.
    if (m_Count + 1 > m_BucketCount / 2)
    {
        int size = 32;
        while (m_Count + 1 >= size / 2)
            size *= 2;
        Rehash(size);
    }
    uint32_t at = static_cast<uint32_t>(key.hash) & static_cast<uint32_t>(m_BucketCount - 1);
    for (uint32_t step = 1; IsLive(m_Buckets[at]); ++step)
        at = (at + step) & static_cast<uint32_t>(m_BucketCount - 1);
    m_Buckets[at] = Bucket{key, m_Count};
    return m_Count++;
}

// ----------------------------------------------------------------------------- resolving targets

namespace
{
// Holds a pointer to the map instead of the map itself, so that ClearGeneratedTypeTreeCache can
// free it at a chosen moment and a later lookup can create it again.
std::map<int, TypeTree*>*& TypeTreeCache()
{
    static std::map<int, TypeTree*>* s_Cache = nullptr;
    return s_Cache;
}

// Parses "[slot].property.component", where the slot and the component are optional.
// "[1]._Color.g" gives slot 1, property _Color and component 1; without a bracket the slot is 0,
// and without a second dot the property is a plain float.
ResolvedBinding ResolveMaterialProperty(const char* attribute)
{
    ResolvedBinding none;
    int slot = 0;
    std::string rest = attribute;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return none;
        slot = std::atoi(attribute + 1);
        rest = dot + 1;
    }
    const size_t dot = rest.find('.');
    int code = kBindMaterialFloat;
    int component = 0;
    std::string property = rest;
    if (dot != std::string::npos)
    {
        property = rest.substr(0, dot);
        // One letter after the dot selects the component; for scale and offset the last letter of
        // the attribute picks the axis.
        const char selector = dot + 1 < rest.size() ? rest[dot + 1] : '\0';
        const char last = rest.back();
        const bool selectorIsLast = dot + 2 == rest.size();
        code = kBindMaterialVectorComponent;
        switch (selector)
        {
        case 'x': component = 0; break;
        case 'y': component = 1; break;
        case 'z': component = 2; break;
        case 'w': component = 3; break;
        case 'r':
            if (!selectorIsLast)
                return none;
            component = 0;
            break;
        case 'g': component = 1; break;
        case 'b': component = 2; break;
        case 'a': component = 3; break;
        // Scale and offset share one range of four components: scale x and y are 0 and 1, offset x
        // and y are 2 and 3.
        case 's':
            code = kBindMaterialScaleOffset;
            component = last == 'x' ? 0 : 1;
            break;
        case 'o':
            code = kBindMaterialScaleOffset;
            component = last == 'x' ? 2 : 3;
            break;
        default:
            return none;
        }
    }
    const int32_t id = FastPropertyName::IndexOf(property.c_str());
    // The id must fit its 24 bits of the code.
    if (id < 0 || id > 0xFFFFFF || slot < 0)
        return none;
    ResolvedBinding resolved;
    // Packs the code into bits 0-3, the property id into bits 4-27 and the component into bits 28
    // and up. Code 12 with id 5 and component 1 gives 0x1000005C. WriteAnimatedValue unpacks the
    // same layout.
    resolved.type = code | (component << 28) | (id << 4);
    // The slot number travels in the pointer field, so for material types the target must never be
    // dereferenced.
    resolved.target = reinterpret_cast<void*>(static_cast<intptr_t>(slot));
    return resolved;
}

// Finds a serialized field by its path in the object's type tree and turns its byte offset into an
// address. Only floats, bools and references to materials or sprites can be bound; other field
// types give kBindNone.
ResolvedBinding ResolveField(Object& object, int classID, const char* attribute)
{
    ResolvedBinding none;
    TypeTree* tree = nullptr;
    TypeTree local(kMemAnimation);
    if (classID == kClassID_ScriptBehaviour)
    {
        // Script components all share one class id while their fields depend on the script, so
        // their tree is generated for each call and not cached by class.
        GenerateTypeTree(object, local, 0);
        tree = &local;
    }
    else
    {
        std::map<int, TypeTree*>*& cache = TypeTreeCache();
        if (cache == nullptr)
            cache = new std::map<int, TypeTree*>();
        // Caches by the object's own class, because the key may name a base class and the object
        // found can be a derived one with more fields.
        const int objectClass = object.ClassIDOfInstance();
        auto at = cache->find(objectClass);
        if (at == cache->end())
        {
            TypeTree* generated = OLVEX_NEW(TypeTree, kMemAnimation)(kMemAnimation);
            GenerateTypeTree(object, *generated, 0);
            at = cache->emplace(objectClass, generated).first;
        }
        tree = at->second;
    }
    const TypeTreeIterator node = tree->Root().FindChildByPath(attribute);
    if (node.IsNull())
        return none;
    const int32_t offset = node.GetByteOffset();
    if (offset < 0 && (static_cast<uint32_t>(offset) & 0x80000000u) == 0)
        return none;
    // -1 also has the top bit set, so it must be refused before the script offset test below would
    // accept it.
    if (offset == -1)
        return none;
    const char* typeName = node.GetTypeName();
    int type = kBindNone;
    if (std::strcmp(typeName, "float") == 0)
        type = kBindFloat;
    else if (std::strcmp(typeName, "bool") == 0)
        type = kBindBool;
    else if (std::strcmp(typeName, "UInt8") == 0 && (node.GetNode().m_MetaFlag & 0x100) != 0)
        type = kBindBool;
    else if (std::strcmp(typeName, "PPtr<Material>") == 0)
        type = kBindMaterialReference;
    else if (std::strcmp(typeName, "PPtr<Sprite>") == 0)
        type = kBindSpriteReference;
    if (type == kBindNone)
        return none;
    ResolvedBinding resolved;
    resolved.type = type;
    // A set top bit means that the remaining 31 bits count from the script instance and not from
    // the native object: 0x80000010 is byte 16 of the instance.
    const uint32_t raw = static_cast<uint32_t>(offset);
    if ((raw & 0x80000000u) != 0)
    {
        // An offset into the script instance's fields.
        auto* behaviour = dynamic_cast<ScriptBehaviour*>(&object);
        rt::Object* instance = behaviour != nullptr ? behaviour->Instance() : nullptr;
        if (instance == nullptr)
            return none;
        resolved.target = reinterpret_cast<uint8_t*>(instance) + (raw & 0x7FFFFFFFu);
    }
    else
        resolved.target = reinterpret_cast<uint8_t*>(&object) + raw;
    return resolved;
}
} // namespace

// Resets the pointer after freeing the trees, so the next field lookup starts a new cache instead
// of reading freed ones.
void ClearGeneratedTypeTreeCache()
{
    std::map<int, TypeTree*>*& cache = TypeTreeCache();
    if (cache == nullptr)
        return;
    for (auto& entry : *cache)
        OLVEX_DELETE(entry.second, kMemAnimation);
    delete cache;
    cache = nullptr;
}

// Chooses the way to resolve by the key's class. For materials the object passed is the renderer
// and only the attribute text is read. Game objects offer only their active flag and transforms
// only their three local channels; the rest goes through the type tree. A type of kBindNone means
// that nothing matched.
ResolvedBinding ResolveAnimationTarget(Object& object, int classID, const char* attribute)
{
    if (classID == kClassID_Material)
        return ResolveMaterialProperty(attribute);
    ResolvedBinding resolved;
    if (classID == kClassID_GameObject)
    {
        if (std::strcmp(attribute, "m_IsActive") == 0)
        {
            resolved.type = kBindGameObjectActive;
            resolved.target = &object;
        }
        return resolved;
    }
    if (classID == kClassID_Transform)
    {
        auto& transform = static_cast<Transform&>(object);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
            resolved = ResolvedBinding{transform.AnimatedLocalPosition(), kBindLocalPosition};
        else if (std::strcmp(attribute, "m_LocalScale") == 0)
            resolved = ResolvedBinding{transform.AnimatedLocalScale(), kBindLocalScale};
        else if (std::strcmp(attribute, "m_LocalRotation") == 0)
            resolved = ResolvedBinding{transform.AnimatedLocalRotation(), kBindLocalRotation};
        return resolved;
    }
    return ResolveField(object, classID, attribute);
}

// Writes one blended value and returns whether it was written. Transform channels and object
// references are not handled here and return false.
bool WriteAnimatedValue(const BoundTarget& bound, float value)
{
    // Flags blend as floats, so values within 0.001 of zero count as off: 0.0005 is off, while 0.5
    // and -1 are on.
    const bool on = value > 0.001f || value < -0.001f;
    switch (bound.type & 0xF)
    {
    case kBindFloat:
        std::memcpy(bound.target, &value, sizeof(float));
        return true;
    case kBindBool:
        *static_cast<uint8_t*>(bound.target) = on ? 1 : 0;
        return true;
    case kBindGameObjectActive:
        static_cast<GameObject*>(bound.targetObject)->SetActive(on);
        return true;
    case kBindMaterialFloat:
    case kBindMaterialVectorComponent:
    case kBindMaterialScaleOffset:
    {
        auto* renderer = static_cast<Renderer*>(bound.targetObject);
        const int slot = static_cast<int>(reinterpret_cast<intptr_t>(bound.target));
        // The renderer may have fewer materials now than when the target was bound, so the slot is
        // checked on each write.
        if (slot >= renderer->GetMaterialCount())
            return false;
        Material* material = renderer->GetMaterialInstance(slot, true);
        if (material == nullptr)
            return false;
        const int32_t id = (bound.type >> 4) & 0xFFFFFF;
        const int component = (static_cast<uint32_t>(bound.type) >> 28) & 0xF;
        const int code = bound.type & 0xF;
        if (code == kBindMaterialFloat)
            material->SetFloat(id, value);
        else if (code == kBindMaterialVectorComponent)
            material->SetColorComponent(id, component, value);
        else
            material->SetTextureScaleOffsetComponent(id, component, value);
        return true;
    }
    default:
        return false;
    }
}

// ------------------------------------------------------------------------ the component's bindings

namespace
{
// Computes the hash once and keeps it in the record. This holds because each record list is used
// with one fixed attribute. The key borrows the record's path string, so the record must outlive
// it.
template <class Record>
AnimationBindingKey TransformKey(Record& record, const char* attribute)
{
    if (record.hash == 0)
        record.hash = AnimationBindingKeyHash(record.path.c_str(), attribute);
    return AnimationBindingKey{record.path.c_str(), kClassID_Transform, attribute, nullptr, record.hash};
}

// Like TransformKey, but the attribute, class and script come from the record. A script id of zero
// gives a null script without resolving the reference.
AnimationBindingKey FloatKey(FloatCurveRecord& record)
{
    if (record.hash == 0)
        record.hash = AnimationBindingKeyHash(record.path.c_str(), record.attribute.c_str());
    const Object* script = record.script.GetInstanceID() != 0 ? static_cast<ScriptAsset*>(record.script) : nullptr;
    return AnimationBindingKey{record.path.c_str(), record.classID, record.attribute.c_str(), script, record.hash};
}

// Calls visit(key, curve) for every curve of the clip in binding order.
template <class Visit>
void ForEachCurve(AnimationClip& clip, Visit visit)
{
    // Curves are passed as untyped pointers. The attribute in the key fixes the binding type, and
    // that tells which curve type lies behind the pointer.
    for (QuaternionCurveRecord& record : clip.RotationCurves())
        visit(TransformKey(record, "m_LocalRotation"), static_cast<const void*>(&record.curve),
              record.curve.GetKeyCount());
    for (Vector3CurveRecord& record : clip.PositionCurves())
        visit(TransformKey(record, "m_LocalPosition"), static_cast<const void*>(&record.curve),
              record.curve.GetKeyCount());
    for (Vector3CurveRecord& record : clip.ScaleCurves())
        visit(TransformKey(record, "m_LocalScale"), static_cast<const void*>(&record.curve), record.curve.GetKeyCount());
    for (FloatCurveRecord& record : clip.FloatCurves())
        visit(FloatKey(record), static_cast<const void*>(&record.curve), record.curve.GetKeyCount());
}

// Picks the object on the game object that the curve writes to, or null. Material curves go to the
// renderer, since materials are reached through its slots.
Object* ChooseTargetObject(GameObject& go, const AnimationBindingKey& key)
{
    if (key.classID == kClassID_GameObject)
        return &go;
    if (key.classID == kClassID_Material)
        return go.FindComponentDerivedFrom(kClassID_Renderer);
    // An unregistered class id leaves the curve unbound.
    if (FindClassRegistration(key.classID) == nullptr)
        return nullptr;
    if (key.classID == kClassID_ScriptBehaviour)
    {
        const auto* script = static_cast<const ScriptAsset*>(key.script);
        ::ScriptClass wanted = script != nullptr ? script->ScriptClass() : nullptr;
        if (wanted == nullptr)
            return nullptr;
        // The first component in order whose script class is the wanted one or derives from it
        // wins; further matches on the same game object are not animated by this key.
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (go.GetComponentClassIDAtIndex(i) == kClassID_ScriptBehaviour)
            {
                auto* behaviour = static_cast<ScriptBehaviour*>(go.GetComponentAtIndex(i));
                ::ScriptClass klass = behaviour->GetScriptClass();
                if (klass != nullptr && (klass == wanted || ScriptApi::IsSubclassOf(klass, wanted)))
                    return behaviour;
            }
        return nullptr;
    }
    return go.FindComponentDerivedFrom(key.classID);
}
} // namespace

void Animation::DropBoundTargets()
{
    m_BoundTargets = dynamic_array<BoundTarget>(kMemAnimation);
}

// Works in three passes: collect the keys of all states, resolve them, then fill one curve table
// per state. The tables need the final key count, so none can be allocated before the first pass
// is complete. The map borrows strings from the clips, which must not change until it is done.
void Animation::RebuildBindings()
{
    AnimationBindingKeyMap keys(1024);
    GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
    if (root != nullptr)
    {
        for (AnimationState* state : m_States)
            if (AnimationClip* clip = state->GetClip())
                ForEachCurve(*clip, [&](const AnimationBindingKey& key, const void*, int) { keys.Insert(key); });
        BindTargets(keys);
        const size_t count = static_cast<size_t>(keys.Count());
        for (AnimationState* state : m_States)
        {
            // Allocates at least one entry, so a state has a table even when no clip has curves.
            auto** table = static_cast<const void**>(
                LabelAlloc(sizeof(void*) * (count > 0 ? count : 1), kMemAnimation, 0, 16, __FILE__, __LINE__));
            // A null entry means that the state has no curve for that target; a state without a
            // clip keeps a table of nulls.
            std::memset(table, 0, sizeof(void*) * (count > 0 ? count : 1));
            state->SetCurveTable(table, true);
        }
        for (AnimationState* state : m_States)
            if (AnimationClip* clip = state->GetClip())
            {
                const void** table = state->GetCurveTable();
                ForEachCurve(*clip, [&](const AnimationBindingKey& key, const void* curve, int keyCount) {
                    // A curve without keys leaves its entry null, so it adds nothing to the blend
                    // although its target is bound.
                    if (keyCount == 0)
                        return;
                    const int32_t index = keys.Find(key);
                    if (index >= 0)
                        table[index] = curve;
                });
            }
    }
    else
        DropBoundTargets();
    // The state masks of the targets were reset or dropped above, so the old blend list no longer
    // matches them and is emptied.
    m_BlendCount = 0;
    // Cleared even when there is no root transform, so the missing root does not leave the rebuild
    // request standing.
    m_PendingChanges &= ~1;
}

// Resolves each key into the bound target at its index; RebuildBindings has already made sure that
// a root transform exists. It also collects which transforms and channels are animated, for later
// change notifications.
void Animation::BindTargets(AnimationBindingKeyMap& keys)
{
    GameObject* go = GetGameObjectPtr();
    Transform* root = static_cast<Transform*>(go->FindTransform());
    m_BoundTargets.resize_initialized(static_cast<size_t>(keys.Count()), BoundTarget{0, nullptr, kBindNone, 0, nullptr});
    m_TouchedTransforms.clear();
    m_TouchedChannels = 0;
    std::vector<Transform*> marked;
    // Bucket order is arbitrary, but each result is stored at the bucket's own index, so the order
    // has no effect on the table.
    for (int i = 0; i < keys.BucketCount(); ++i)
    {
        const AnimationBindingKeyMap::Bucket& bucket = keys.BucketAt(i);
        if (!AnimationBindingKeyMap::IsLive(bucket))
            continue;
        const AnimationBindingKey& key = bucket.key;
        BoundTarget& bound = m_BoundTargets[static_cast<size_t>(bucket.index)];
        // A key that fails to resolve keeps this empty entry. Removing it would shift later
        // indices away from the states' curve tables.
        bound = BoundTarget{0, nullptr, kBindNone, 0, nullptr};
        // An empty path means the component's own transform; other paths are looked up below it.
        Transform* transform = key.path[0] == '\0' ? root : root->Find(key.path, false);
        GameObject* owner = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (owner == nullptr)
            continue;
        Object* target = ChooseTargetObject(*owner, key);
        if (target == nullptr)
            continue;
        const ResolvedBinding resolved = ResolveAnimationTarget(*target, key.classID, key.attribute);
        if (resolved.type == kBindNone)
            continue;
        if (key.classID == kClassID_Transform)
        {
            if (std::find(marked.begin(), marked.end(), transform) == marked.end())
                marked.push_back(transform);
            // Channel bits are 0x1 for position, 0x2 for rotation and 0x8 for scale, so clips
            // moving and rotating transforms give 0x3.
            if (std::strncmp(key.attribute, "m_LocalRotation", 15) == 0)
                m_TouchedChannels |= 0x2;
            if (std::strncmp(key.attribute, "m_LocalPosition", 15) == 0)
                m_TouchedChannels |= 0x1;
            if (std::strncmp(key.attribute, "m_LocalScale", 12) == 0)
                m_TouchedChannels |= 0x8;
        }
        // The instance id is kept beside the pointer so that CheckBoundTargets can later tell
        // whether the object still exists.
        bound = BoundTarget{target->GetInstanceID(), resolved.target, resolved.type, 0, target};
    }
    if (marked.empty())
        return;
    // The topmost marked transforms: their notification reaches the ones below.
    std::vector<Transform*> pending{root};
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        // A marked transform ends the walk on its branch. If both an arm and the hand below it are
        // animated, only the arm is stored.
        if (std::find(marked.begin(), marked.end(), transform) != marked.end())
        {
            m_TouchedTransforms.push_back(transform);
            continue;
        }
        // Pushes the children backwards so that the stack returns them in sibling order.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(transform->GetChild(i));
    }
}

// Looks each object up by its id and compares only addresses, so a destroyed target is noticed
// without reading its memory. One lost target discards all bindings and requests a rebuild.
void Animation::CheckBoundTargets()
{
    for (const BoundTarget& bound : m_BoundTargets)
    {
        // Entries that never resolved have neither id nor object and must not count as lost, or
        // each check would drop the bindings again.
        if (bound.targetInstanceID == 0 && bound.targetObject == nullptr)
            continue;
        if (FindLoadedObject(static_cast<InstanceID>(bound.targetInstanceID)) != bound.targetObject)
        {
            // The array being walked is replaced here, so the function must return without
            // touching the loop again.
            DropBoundTargets();
            m_PendingChanges |= 1;
            return;
        }
    }
}
