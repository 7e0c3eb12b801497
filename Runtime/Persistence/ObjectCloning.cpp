/*
 * Builds copies in three passes that share one table of source and copy ids. Creation runs under
 * the object-map lock and fills the table, a sort by source id then makes it searchable, and only
 * after that are field states copied and references redirected through it. Placing a copy or
 * waking the set comes last. CloneObjectImpl therefore has to finish before AwakeClones runs on
 * the same table.
 */
#include "Runtime/Persistence/ObjectCloning.h"

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"

#include <algorithm>
#include <string>

namespace
{
constexpr uint32_t kCloneWriteOptions = kRemapForCloning;
constexpr uint32_t kCloneReadOptions = 0x10000000u | kRemapForCloning;

// Ignores the copy id, so a probe pair with copy 0 is enough for the binary search.
bool LessBySource(const CloneRemapPair& a, const CloneRemapPair& b)
{
    return a.source < b.source;
}

// The copy's id for a source id of the sorted table, 0 when the source is not in it.
InstanceID FindCopy(const TempRemapTable& table, InstanceID source)
{
    // Needs the table sorted by source. With sources 10, 20 and 30, a search for 15 stops at 20,
    // the mismatch is noticed and the answer is 0.
    auto found = std::lower_bound(table.begin(), table.end(), CloneRemapPair{source, 0}, &LessBySource);
    return found != table.end() && found->source == source ? found->copy : 0;
}

// The caller holds the object-map lock.
Object* ProduceClone(Object& source)
{
    Object* copy = CreateObjectOfClass(source.GetClassID(), 0, kMemBaseObject, kCreateObjectMapLocked);
    if (copy == nullptr)
        return nullptr;
    // A script component needs its managed instance before its fields can be copied into it.
    ScriptComponentBridge* bridge = GetScriptComponentBridge();
    // Other objects skip this step, as does everything when no bridge is installed.
    if (bridge != nullptr && AsScriptBehaviour(copy) != nullptr)
    {
        Component& behaviour = static_cast<Component&>(source);
        ScriptClassPtr scriptClass = bridge->BehaviourScriptClass(&behaviour);
        // A class that has a script object is bound through that object's id; otherwise the class
        // pointer itself is set, even when it is null.
        Object* script = scriptClass != nullptr ? bridge->FindScriptByClass(scriptClass) : nullptr;
        if (script != nullptr)
            bridge->SetScript(static_cast<Component*>(copy), script->GetInstanceID());
        else
            bridge->SetScriptClass(static_cast<Component*>(copy), scriptClass);
    }
    return copy;
}

// The copy's transform (null when there is none).
Transform* CloneGameObjectTree(GameObject& source, Transform* sourceTransform, TempRemapTable& table)
{
    // Recurses through the children while the caller's lock is held. Pairs are appended in
    // visiting order, so the table is not searchable until the caller has sorted it.
    GameObject* copy =
        static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectMapLocked));
    if (copy == nullptr)
        return nullptr;
    // A game object that could not be created returns before this point, so its components and its
    // whole subtree get no pairs either.
    table.push_back({source.GetInstanceID(), copy->GetInstanceID()});
    // The later state pass skips game objects, so this is the only place their own fields are
    // copied.
    GameObject::CopyFieldsForClone(source, *copy);

    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Component* component = source.GetComponentAtIndex(i);
        if (component == nullptr)
            continue;
        Component* clone = static_cast<Component*>(ProduceClone(*component));
        if (clone == nullptr)
            continue;
        // Attached in source order, which also gives the copy its transform; the lookup below
        // depends on this loop having run.
        copy->AppendComponentNoNotify(clone);
        table.push_back({component->GetInstanceID(), clone->GetInstanceID()});
    }

    if (sourceTransform == nullptr)
        return nullptr;
    Transform* transform = static_cast<Transform*>(copy->FindTransform());
    if (transform == nullptr)
        return nullptr;
    // Plain transforms are skipped by the state pass too, so their local pose has to be taken over
    // here.
    transform->CopyLocalTRS(*sourceTransform);
    for (int i = 0; i < sourceTransform->GetChildrenCount(); ++i)
    {
        Transform* child = sourceTransform->GetChild(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        // A child that yields no transform is not linked, but any pairs it added stay in the table
        // and are still copied and awakened.
        if (Transform* childCopy = CloneGameObjectTree(*childObject, child, table))
            transform->LinkChild(childCopy);
    }
    return transform;
}

// Passes the state through memory in three steps: write the source, read into the copy, then
// redirect references. The redirect must come last, because the read fills the copy with the
// source's ids.
void CopyState(Object& source, Object& copy, BlockMemoryCacheWriter& blocks, RemapFunctorTempRemapTable& remap)
{
    DirectWriteSerializer writer(kCloneWriteOptions);
    writer.GetCachedWriter().InitWrite(blocks);
    source.SerializeDirectWrite(writer);
    writer.GetCachedWriter().CompleteWriting();

    // Taken only after the write is completed, since completing sets the length and may change the
    // block list.
    MemoryCacherReadBlocks bytes(blocks.Blocks(), blocks.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    DirectReadSerializer reader(kCloneReadOptions, copy.MemoryLabelOf());
    reader.GetCachedReader().Init(&bytes, 0, blocks.GetFileLength());
    copy.SerializeDirectRead(reader);
    reader.GetCachedReader().End();

    ReferenceRemapSerializer references(kCloneWriteOptions, true);
    references.SetGenerateIDFunctor(&remap);
    copy.SerializeReferenceRemap(references);
}
} // namespace

// --- Remap functor and block writer ------------------------------------------------------------

InstanceID RemapFunctorTempRemapTable::GenerateInstanceID(InstanceID id, uint32_t)
{
    // Lookup answer 0 means the id lies outside the cloned set, so the reference keeps pointing at
    // the original object.
    const InstanceID copy = FindCopy(m_Table, id);
    return copy != 0 ? copy : id;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    // Shrinks or grows from the end; blocks that remain keep their address and content.
    while (m_Blocks.size() > count)
    {
        LabelFree(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(LabelAlloc(kBlockSize, m_Label, 0, 16, __FILE__, __LINE__)));
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t finalSize)
{
    m_Size = finalSize;
    // Works in both directions: 1000 bytes leave 4 blocks, and a following object of 100 bytes
    // cuts the list to 1. Even 0 bytes keep one block, and exactly 256 bytes keep two.
    ResizeBlocks(finalSize / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    // Grows on demand: locking block 5 of a two-block list makes it six long. Growth moves only
    // the list of pointers, so blocks handed out earlier stay valid.
    if (m_Blocks.size() < static_cast<size_t>(block) + 1)
        ResizeBlocks(static_cast<size_t>(block) + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_Locked;
}

void BlockMemoryCacheWriter::UnlockCacheBlock(int)
{
    --m_Locked;
}

// --- Cloning -----------------------------------------------------------------------------------

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    table.reserve(64);
    GameObject* root = nullptr;
    // Cloning a component clones its whole game object with all children; an object that is
    // neither, or a component without a game object, is copied alone.
    if (source.GetClassID() == kClassID_GameObject)
        root = static_cast<GameObject*>(&source);
    else if (IsDerivedFromClassID(source.GetClassID(), kClassID_Component))
        root = static_cast<Component&>(source).GetGameObjectPtr();

    LockInstanceIDToObjectMap();
    if (root != nullptr)
        CloneGameObjectTree(*root, static_cast<Transform*>(root->FindTransform()), table);
    else if (Object* copy = ProduceClone(source))
        table.push_back({source.GetInstanceID(), copy->GetInstanceID()});
    UnlockInstanceIDToObjectMap();
    // Every FindCopy below, including those made by the remap functor, relies on this order.
    std::sort(table.begin(), table.end(), &LessBySource);

    // Game objects and transforms were rebuilt above; everything else goes through its fields.
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    // Holds a reference to the table, which must not change while states are copied.
    RemapFunctorTempRemapTable remap(table);
    for (const auto& pair : table)
    {
        Object* original = FindLoadedObject(pair.source);
        Object* copy = FindLoadedObject(pair.copy);
        if (original == nullptr || copy == nullptr)
            continue;
        const int classID = original->GetClassID();
        // Compares exact class ids, so a rectangle transform, having its own id, still goes
        // through the field copy.
        if (classID == kClassID_GameObject || classID == kClassID_Transform)
            continue;
        CopyState(*original, *copy, blocks, remap);
    }

    // A rectangle transform brought its father reference along with its fields; that father does
    // not list the copy, so the copied root is detached like a plain one.
    if (root != nullptr)
        if (GameObject* rootCopy = static_cast<GameObject*>(FindLoadedObject(FindCopy(table, root->GetInstanceID()))))
            if (Transform* transform = static_cast<Transform*>(rootCopy->FindTransform()))
                transform->RemoveFromParent(false);

    // Looks up the object that was passed in, not the root: cloning a component returns the
    // component's copy.
    Object* result = FindLoadedObject(FindCopy(table, source.GetInstanceID()));
    if (result != nullptr)
    {
        const std::string name = std::string(result->GetObjectName()) + "(Clone)";
        result->SetObjectName(name.c_str());
    }
    return result;
}

void AwakeClones(TempRemapTable& table)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (const auto& pair : table)
    {
        Object* copy = FindLoadedObject(pair.copy);
        if (copy == nullptr)
            continue;
        // The qualified call runs Object's own version even where a derived class has another.
        copy->Object::ApplyHideFlags(0);
        queue.Add(copy);
    }
    // Waking starts only once every copy is queued, so the whole set already has its state and
    // redirected references.
    queue.AwakeAll(kAwakeCloned);
}

Object* CloneObject(Object& source)
{
    TempRemapTable table(kMemTempAlloc);
    Object* result = CloneObjectImpl(source, table);
    AwakeClones(table);
    return result;
}

Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table)
{
    Object* result = CloneObjectImpl(source, table);
    GameObject* go = nullptr;
    if (result != nullptr && result->GetClassID() == kClassID_GameObject)
        go = static_cast<GameObject*>(result);
    else if (result != nullptr && IsDerivedFromClassID(result->GetClassID(), kClassID_Component))
        go = static_cast<Component*>(result)->GetGameObjectPtr();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->FindTransform()) : nullptr;
    // Without a transform to place, the result, possibly null, is returned as it is; the table is
    // filled either way.
    if (transform == nullptr)
        return result;
    // A rectangle transform computes its rectangle before it is moved.
    if (RectTransform* rect = AsRectTransform(transform))
        rect->AwakeAfterLoad(0);
    transform->SetWorldPosition(position);
    transform->SetWorldRotation(rotation);
    return result;
}
