/*
 * Turns a curve key and the transform at its path into a value slot that can be read and written
 * without another lookup. BindKey picks the route: a registered handler, a field of a script
 * instance, the active flag of a game object, or a field of a native component. Both field routes
 * build a table from a type tree when a class is first met, then find attributes in it by binary
 * search. Handlers have to be registered before keys that need them are bound. A field slot holds
 * a raw address, so it is good only while the object it was bound to lives.
 */
#include "Runtime/Animation/AnimationBindingRegistry.h"

#include "Runtime/Animation/Movanto/KnownValues.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/PersistentBridge.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
AnimationBindingRegistry* s_BindingRegistry = nullptr;

// A node with this meta bit gets no kind from FieldKindOf, whatever its type; its children are
// still visited and judged by their own flags.
constexpr uint32_t kNeverBindable = 0x800000;
// Tells a UInt8 that stands for a flag from one that is a plain number; only the former is
// bindable.
constexpr uint32_t kFlagByte = 0x100;
// Marks an offset counted from the script instance instead of the native component: 0x80000018
// means byte 24 of the instance.
constexpr uint32_t kScriptOffsetBit = 0x80000000u;

// Blended flags arrive as floats. The magnitude decides, so -1 is on like 1, 0.0005 is off, and
// NaN is off because its comparison is false.
bool IsOn(float value)
{
    return std::fabs(value) > 0.001f;
}

// Type names are compared exactly, so any type other than these three, integers and strings
// included, yields kBoundNone.
int32_t FieldKindOf(const TypeTreeIterator& node)
{
    const uint32_t meta = node.GetNode().m_MetaFlag;
    if ((meta & kNeverBindable) != 0)
        return kBoundNone;
    const char* type = node.GetTypeName();
    if (std::strcmp(type, "float") == 0)
        return kBoundFloatField;
    if (std::strcmp(type, "bool") == 0)
        return kBoundBoolField;
    if (std::strcmp(type, "UInt8") == 0 && (meta & kFlagByte) != 0)
        return kBoundBoolField;
    return kBoundNone;
}

// The engine class a script field of this name refers to, with the field's offset; false when it
// is not a reference to an engine object a curve may set.
bool ScriptReferenceField(ScriptClass scriptClass, const char* name, int32_t& offset, int32_t& classID)
{
    ScriptField field = ScriptApi::FieldByName(scriptClass, name);
    if (field == nullptr)
        return false;
    ScriptClass fieldClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
    if (fieldClass == nullptr || ScriptApi::ClassIsValueType(fieldClass))
        return false;
    const int id = ClassIDForManagedClass(fieldClass);
    // Besides classes with no engine id, plain Object and script behaviours are refused, so a
    // bindable reference always has a specific native class id.
    if (id == -1 || id == kClassID_Object || id == kClassID_ScriptBehaviour)
        return false;
    offset = ScriptApi::FieldOffset(field);
    // BindTableEntry adds the offset to the instance address, so a negative one would point in
    // front of the instance.
    if (offset < 0)
        return false;
    classID = id;
    return true;
}

// The first script behaviour of the game object whose class is, or derives from, the key's script.
ScriptBehaviour* ScriptTargetOf(const CurveBindingKey& key, GameObject& gameObject)
{
    // A script made at run time is only in the object map; a stored one may still have to load.
    Object* asset = FindLoadedObject(key.script);
    // The checked cast also gives null when the id names an object of another type, and the key
    // then binds nothing.
    auto* script = dynamic_cast<ScriptAsset*>(asset != nullptr ? asset : DereferenceInstanceID(key.script));
    ScriptClass scriptClass = script != nullptr ? script->ScriptClass() : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        // The exact class id is what makes the static_cast below valid; empty component places are
        // skipped.
        if (component == nullptr || component->ClassIDOfInstance() != kClassID_ScriptBehaviour)
            continue;
        auto* behaviour = static_cast<ScriptBehaviour*>(component);
        ScriptClass klass = behaviour->GetScriptClass();
        if (klass != nullptr && (klass == scriptClass || ScriptApi::IsSubclassOf(klass, scriptClass)))
            return behaviour;
    }
    return nullptr;
}

// Fills the slot from the table's entry for the key; -1 (slot cleared) when the entry is missing
// or of a kind the key cannot drive.
int32_t BindTableEntry(const FieldBindingTable& table, const CurveBindingKey& key, uint8_t* base, Object& target,
                       BoundValueSlot& slot)
{
    const FieldBindingTable::Entry* entry = table.Find(key.attribute);
    int32_t type = kBoundValueUnbound;
    if (entry != nullptr)
    {
        // Key and field must agree: a float key does not bind a reference field, nor a reference
        // key a float or flag. For a reference the answer is the class id of the field's declared
        // type, which ScriptReferenceField never lets be -1, so it cannot be taken for unbound.
        if (key.isObjectReference == 0)
        {
            if (entry->kind == kBoundBoolField)
                type = kBoundValueBool;
            else if (entry->kind == kBoundFloatField)
                type = kBoundValueFloat;
        }
        else if (entry->kind == kBoundObjectField)
            type = entry->referencedClassID;
    }
    if (type == kBoundValueUnbound)
    {
        slot.Clear();
        return kBoundValueUnbound;
    }
    // For a script field, base is the script instance while target is the behaviour that owns it,
    // so head does not point into target. The handler stays null because SetFloat and its siblings
    // serve these kinds directly.
    slot.head = base + entry->offset;
    slot.kind = entry->kind;
    slot.handler = nullptr;
    slot.target = &target;
    return type;
}

// A plain function, so that the same address can be given to the hook list and later taken off it.
void DropScriptTablesOfRegistry()
{
    if (s_BindingRegistry != nullptr)
        s_BindingRegistry->DropScriptTables();
}
} // namespace

// ------------------------------------------------------------------------------------ field tables

const FieldBindingTable::Entry* FieldBindingTable::Find(uint32_t attribute) const
{
    const Entry* begin = entries;
    const Entry* end = entries + count;
    // Relies on the entries being sorted by hash. With hashes 10, 20 and 30, looking for 25 stops
    // at 30 and the equality test turns that into null; looking for 31 stops at the end.
    const Entry* at =
        std::lower_bound(begin, end, attribute, [](const Entry& entry, uint32_t hash) { return entry.hash < hash; });
    return at != end && at->hash == attribute ? at : nullptr;
}

// Walks the tree with an explicit stack and hashes each node's dotted path below the root, so a
// child x of m_LocalPosition is found under the CRC of "m_LocalPosition.x". The parent's
// unfinished CRC travels with each pending node, so no path string is ever built.
FieldBindingTable* BuildFieldBindingTable(const TypeTree& tree, ScriptClass scriptClass, int32_t classID)
{
    struct Pending
    {
        TypeTreeIterator node;
        uint32_t parentRunning;
        // True for direct children of the root: their path starts without a dot, and only they may
        // become object references.
        bool belowRoot;
    };
    dynamic_array<FieldBindingTable::Entry> found(kMemTempAlloc);
    dynamic_array<Pending> stack(kMemTempAlloc);
    // The root itself is never pushed, so its name is no part of any hash.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        stack.push_back(Pending{child, Crc32Begin(), true});
    while (!stack.empty())
    {
        // Copied, not referenced: the element is popped at once, and pushing the children may move
        // the stack's storage.
        const Pending pending = stack[stack.size() - 1];
        stack.pop_back();
        const TypeTreeIterator& node = pending.node;
        uint32_t running = pending.parentRunning;
        if (!pending.belowRoot)
            running = Crc32Update(running, ".", 1);
        const char* name = node.GetName();
        running = Crc32Update(running, name, std::strlen(name));
        // Finishes the hash for this node only; running stays unfinished so that the children can
        // continue from it.
        const uint32_t hash = Crc32End(running);

        const int32_t rawOffset = node.GetByteOffset();
        // -1 means no offset, but it also has the top bit set. Without this test it would pass for
        // a script offset of 0x7FFFFFFF.
        const bool hasOffset = rawOffset != -1;
        const bool scriptOffset = hasOffset && (static_cast<uint32_t>(rawOffset) & kScriptOffsetBit) != 0;
        const int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(rawOffset) & ~kScriptOffsetBit);
        const int32_t kind = FieldKindOf(node);
        // Each kind of table keeps only offsets that fit its base address: the component for a
        // native class, the script instance for a script class. Mixing them would make a slot
        // point into the wrong object.
        if (scriptClass == nullptr)
        {
            if (hasOffset && !scriptOffset && kind != kBoundNone)
                found.push_back(FieldBindingTable::Entry{hash, offset, kind, -1});
        }
        else if (scriptOffset)
        {
            int32_t fieldOffset = 0;
            int32_t referenced = -1;
            // Floats and flags are taken at any depth. References are looked up by bare name in
            // the script class, which only fits top-level fields, and their offset comes from the
            // field itself instead of the tree.
            if (kind != kBoundNone)
                found.push_back(FieldBindingTable::Entry{hash, offset, kind, -1});
            else if (pending.belowRoot && ScriptReferenceField(scriptClass, name, fieldOffset, referenced))
                found.push_back(FieldBindingTable::Entry{hash, fieldOffset, kBoundObjectField, referenced});
        }
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
            stack.push_back(Pending{child, running, false});
    }
    // The walk yields entries in no useful order; Find needs them ascending by hash.
    std::sort(found.begin(), found.end(),
              [](const FieldBindingTable::Entry& a, const FieldBindingTable::Entry& b) { return a.hash < b.hash; });

    // Header and entries share one block, with the entries starting right after the header, so a
    // single free releases both. The memory is raw, so each header field has to be set by hand
    // below.
    const size_t bytes = sizeof(FieldBindingTable) + found.size() * sizeof(FieldBindingTable::Entry);
    auto* table = static_cast<FieldBindingTable*>(
        LabelAlloc(bytes, kMemAnimation, 0, alignof(FieldBindingTable), __FILE__, __LINE__));
    table->scriptClass = scriptClass;
    table->classID = classID;
    table->count = static_cast<int32_t>(found.size());
    table->entries = reinterpret_cast<FieldBindingTable::Entry*>(table + 1);
    if (!found.empty())
        std::memcpy(table->entries, found.data(), found.size() * sizeof(FieldBindingTable::Entry));
    return table;
}

void FreeFieldBindingTable(FieldBindingTable* table)
{
    if (table != nullptr)
        LabelFree(table, kMemAnimation);
}

// -------------------------------------------------------------------------------------- registry

AnimationBindingRegistry::AnimationBindingRegistry()
{
    // One null place per class id, so a table can be reached by index. The array is not resized
    // afterwards, and BindComponentField relies on that when it holds a reference to an element.
    classTables.resize_initialized(kClassTableCount, nullptr);
    activeFlagHash = movanto::BindingId("m_IsActive");
    enabledHash = movanto::BindingId("m_Enabled");
}

// Native tables live until here, whereas script tables may have been dropped and rebuilt many
// times. The handlers are not freed: the registry only points to them.
AnimationBindingRegistry::~AnimationBindingRegistry()
{
    for (FieldBindingTable* table : classTables)
        FreeFieldBindingTable(table);
    DropScriptTables();
}

void AnimationBindingRegistry::DropScriptTables()
{
    for (FieldBindingTable* table : scriptTables)
        FreeFieldBindingTable(table);
    // Without this, BindScriptField would find freed tables and the destructor would free them a
    // second time. Slots already bound keep no pointer into a table.
    scriptTables.clear();
}

bool RegisterAnimationBinding(AnimationBindingRegistry& registry, int classID, int bindingIndex, IAnimationBinding* binding)
{
    // Keeps the index inside the handler array and small enough for the one-byte custom type it is
    // later stored in.
    if (bindingIndex < 0 || bindingIndex >= AnimationBindingRegistry::kHandlerCount)
    {
        OLVEX_ERROR("Animation binding index %d of class %d is outside the handler table.", bindingIndex, classID);
        return false;
    }
    // The order of registration matters: ParseHandledAttribute asks handlers in this order and
    // stops at the first that accepts.
    registry.registrations.push_back(AnimationBindingRegistration{classID, bindingIndex});
    registry.handlers[bindingIndex] = binding;
    return true;
}

namespace
{
IAnimationBinding* AttributeHandler(const AnimationBindingRegistry& registry, const AnimationBindingRegistration& registration,
                                    int classID)
{
    // A registration for a base class also serves the classes derived from it.
    if (registration.classID == kClassID_ScriptBehaviour || !IsDerivedFromClassID(classID, registration.classID))
        return nullptr;
    return registry.handlers[registration.bindingIndex];
}
} // namespace

bool HandlesAttributesOf(const AnimationBindingRegistry& registry, int classID)
{
    for (const AnimationBindingRegistration& registration : registry.registrations)
        if (AttributeHandler(registry, registration, classID) != nullptr)
            return true;
    return false;
}

bool ParseHandledAttribute(const AnimationBindingRegistry& registry, int classID, const char* attribute,
                           bool objectReference, CurveBindingKey& key)
{
    for (const AnimationBindingRegistration& registration : registry.registrations)
    {
        IAnimationBinding* handler = AttributeHandler(registry, registration, classID);
        if (handler == nullptr)
            continue;
        // The handler works on a copy, so one that fills in part of the key and then refuses
        // leaves the caller's key, and the next handler's starting point, untouched.
        CurveBindingKey parsed = key;
        if (!handler->ParseAttribute(attribute, objectReference, parsed))
            continue;
        parsed.customType = static_cast<uint8_t>(registration.bindingIndex);
        key = parsed;
        return true;
    }
    return false;
}

int32_t AnimationBindingRegistry::BindFloatKey(const CurveBindingKey& key, Transform& transformAtPath,
                                               BoundValueSlot& slot)
{
    return BindKey(key, transformAtPath, slot, false);
}

int32_t AnimationBindingRegistry::BindObjectKey(const CurveBindingKey& key, Transform& transformAtPath,
                                                BoundValueSlot& slot)
{
    return BindKey(key, transformAtPath, slot, true);
}

int32_t AnimationBindingRegistry::BindKey(const CurveBindingKey& key, Transform& transformAtPath,
                                          BoundValueSlot& slot, bool objectKey)
{
    // Done first so that every early return below leaves an unbound slot, not the remains of an
    // earlier binding.
    slot.Clear();
    // Custom type 0 means that no handler was chosen. Any other value decides the route before the
    // class id is looked at.
    if (key.customType != 0)
        return BindHandlerValue(key, transformAtPath, slot);
    if (key.classID == kClassID_ScriptBehaviour && key.attribute == enabledHash && !objectKey)
    {
        // A clip names the flag by class and attribute only: the class's registered handler serves it.
        for (const AnimationBindingRegistration& registration : registrations)
            if (registration.classID == kClassID_ScriptBehaviour)
            {
                CurveBindingKey served = key;
                served.customType = static_cast<uint8_t>(registration.bindingIndex);
                return BindHandlerValue(served, transformAtPath, slot);
            }
        // With no handler registered for the class, the flag is not searched for among the
        // script's fields.
        return kBoundValueUnbound;
    }
    // Has to come before the object-key test below, since script fields can hold references.
    if (key.classID == kClassID_ScriptBehaviour)
        return BindScriptField(key, transformAtPath, slot);
    // Object references are served only by handlers and script fields.
    if (objectKey)
        return kBoundValueUnbound;
    // Animator parameters: the controller consumes them, nothing in the scene is bound.
    if (key.classID == kClassID_Animator)
        return kBoundValueFloat;
    if (key.classID == kClassID_GameObject)
    {
        // The Animator never switches its own game object off.
        if (key.attribute != activeFlagHash || key.path == 0)
            return kBoundValueUnbound;
        // This slot has no head: the flag is read and switched through the game object's own
        // methods, using target.
        slot.kind = kBoundActiveFlag;
        slot.target = transformAtPath.GetGameObjectPtr();
        return kBoundValueBool;
    }
    return BindComponentField(key, transformAtPath, slot);
}

int32_t AnimationBindingRegistry::BindHandlerValue(const CurveBindingKey& key, Transform& transformAtPath,
                                                   BoundValueSlot& slot)
{
    GameObject* gameObject = transformAtPath.GetGameObjectPtr();
    // The custom type comes with the key and may exceed the handler table, so it is checked before
    // it is used as an index.
    if (gameObject == nullptr || key.customType >= kHandlerCount)
        return kBoundValueUnbound;
    // A script behaviour key that names a script needs a behaviour of that script; one without a
    // script takes whatever component the class id finds.
    Object* target = key.classID == kClassID_ScriptBehaviour
                         ? static_cast<Object*>(key.script != 0 ? ScriptTargetOf(key, *gameObject)
                                                                : gameObject->FindComponentDerivedFrom(key.classID))
                         : static_cast<Object*>(gameObject->FindComponentDerivedFrom(key.classID));
    IAnimationBinding* handler = handlers[key.customType];
    if (target == nullptr || handler == nullptr)
        return kBoundValueUnbound;
    void* head = nullptr;
    const int32_t type = handler->BindValue(*target, key, head);
    if (type == kBoundValueUnbound)
        return kBoundValueUnbound;
    // Filled in only once the handler has accepted, so a refusal leaves the slot cleared.
    slot.head = head;
    // The custom type doubles as the slot's kind. SetFloat and GetFloat test the built-in kinds
    // first, so a handler's index must differ from those to reach its handler.
    slot.kind = key.customType;
    slot.handler = handler;
    slot.target = target;
    return type;
}

int32_t AnimationBindingRegistry::BindScriptField(const CurveBindingKey& key, Transform& transformAtPath,
                                                  BoundValueSlot& slot)
{
    GameObject* gameObject = transformAtPath.GetGameObjectPtr();
    ScriptBehaviour* behaviour = gameObject != nullptr ? ScriptTargetOf(key, *gameObject) : nullptr;
    // A behaviour may have no script instance, and then there is no memory for a field address to
    // point into.
    rt::Object* instance = behaviour != nullptr ? behaviour->Instance() : nullptr;
    if (instance == nullptr)
        return kBoundValueUnbound;
    // The behaviour's own class selects the table, not the key's script: the behaviour may be of a
    // derived class with further fields.
    ScriptClass klass = behaviour->GetScriptClass();
    FieldBindingTable* table = nullptr;
    for (FieldBindingTable* candidate : scriptTables)
        if (candidate->scriptClass == klass)
        {
            table = candidate;
            break;
        }
    if (table == nullptr)
    {
        // Needed only while the table is built, which copies hashes and offsets out of it.
        TypeTree tree(kMemAnimation);
        GenerateTypeTree(*behaviour, tree, 0);
        table = BuildFieldBindingTable(tree, klass, kClassID_ScriptBehaviour);
        scriptTables.push_back(table);
    }
    return BindTableEntry(*table, key, reinterpret_cast<uint8_t*>(instance), *behaviour, slot);
}

int32_t AnimationBindingRegistry::BindComponentField(const CurveBindingKey& key, Transform& transformAtPath,
                                                     BoundValueSlot& slot)
{
    GameObject* gameObject = transformAtPath.GetGameObjectPtr();
    Component* component = gameObject != nullptr ? gameObject->FindComponentDerivedFrom(key.classID) : nullptr;
    if (component == nullptr)
        return kBoundValueUnbound;
    // The key may name a base class, but the layout is that of the component's actual class, so
    // that class selects the table.
    const int classID = component->ClassIDOfInstance();
    if (classID < 0 || classID >= kClassTableCount)
        return kBoundValueUnbound;
    // A reference to the array element, so that a newly built table is stored for the next key of
    // this class.
    FieldBindingTable*& table = classTables[static_cast<size_t>(classID)];
    if (table == nullptr)
    {
        TypeTree tree(kMemAnimation);
        GenerateTypeTree(*component, tree, 0);
        table = BuildFieldBindingTable(tree, nullptr, classID);
    }
    return BindTableEntry(*table, key, reinterpret_cast<uint8_t*>(component), *component, slot);
}

AnimationBindingRegistry* AnimationBindingRegistryInstance()
{
    return s_BindingRegistry;
}

void CreateAnimationBindingRegistry()
{
    if (s_BindingRegistry != nullptr)
        return;
    s_BindingRegistry = OLVEX_NEW(AnimationBindingRegistry, kMemAnimation)();
    // Script classes may be rebuilt after play ends; their tables are made again on next use.
    EngineEventHooks::Instance().list20.Register(&DropScriptTablesOfRegistry);
}

void DestroyAnimationBindingRegistry()
{
    if (s_BindingRegistry == nullptr)
        return;
    // Unregistered before the delete, so the hook cannot reach a registry that is being destroyed.
    EngineEventHooks::Instance().list20.Unregister(&DropScriptTablesOfRegistry);
    OLVEX_DELETE(s_BindingRegistry, kMemAnimation);
    s_BindingRegistry = nullptr;
}

// ----------------------------------------------------------------------------------- value slots

bool BoundValueSlot::SetFloat(float value) const
{
    // The result is true only when a flag or float field in memory took a different value. The
    // active flag and handler values answer false even though they are passed on.
    switch (kind)
    {
    case kBoundActiveFlag:
        static_cast<GameObject*>(target)->SetActive(IsOn(value));
        return false;
    case kBoundBoolField:
    {
        auto* byte = static_cast<uint8_t*>(head);
        const uint8_t on = IsOn(value) ? 1 : 0;
        const bool changed = *byte != on;
        *byte = on;
        return changed;
    }
    case kBoundFloatField:
    {
        float old = 0.0f;
        // Copying bytes reads the float without assuming anything about the alignment or declared
        // type behind head.
        std::memcpy(&old, head, sizeof(float));
        std::memcpy(head, &value, sizeof(float));
        // Compared as numbers: replacing 0 with -0 counts as no change, while writing NaN counts
        // as a change each time.
        return old != value;
    }
    case kBoundNone:
        return false;
    // Handler kinds end up here, and so does an object field, which has no handler and therefore
    // ignores the float.
    default:
        if (handler != nullptr)
            handler->SetFloatValue(*this, value);
        return false;
    }
}

float BoundValueSlot::GetFloat() const
{
    switch (kind)
    {
    case kBoundFloatField:
    {
        float value = 0.0f;
        std::memcpy(&value, head, sizeof(float));
        return value;
    }
    case kBoundBoolField:
        return *static_cast<const uint8_t*>(head) != 0 ? 1.0f : 0.0f;
    case kBoundActiveFlag:
        return static_cast<const GameObject*>(target)->IsActive() ? 1.0f : 0.0f;
    case kBoundNone:
        return 0.0f;
    default:
        return handler != nullptr ? handler->GetFloatValue(*this) : 0.0f;
    }
}

bool BoundValueSlot::SetObject(int32_t instanceID) const
{
    if (kind == kBoundObjectField)
    {
        // Instance id 0 stands for no object and stores null in the field.
        rt::Object* wrapper = instanceID != 0 ? ManagedWrapperOf(DereferenceInstanceID(instanceID)) : nullptr;
        auto** field = static_cast<rt::Object**>(head);
        const bool changed = *field != wrapper;
        *field = wrapper;
        return changed;
    }
    if (kind != kBoundNone && handler != nullptr)
        handler->SetObjectValue(*this, instanceID);
    return false;
}

int32_t BoundValueSlot::GetObject() const
{
    if (kind == kBoundObjectField)
        return ScriptApi::ManagedInstanceId(*static_cast<rt::Object* const*>(head));
    if (kind != kBoundNone && handler != nullptr)
        return handler->GetObjectValue(*this);
    // An unbound slot answers 0, the same id that SetObject takes for no object.
    return 0;
}
