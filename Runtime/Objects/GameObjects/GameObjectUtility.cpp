// Sections: rule tables; adding; creating; removing and destroying; helpers.

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/PersistentBridge.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StartupShutdown.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <strings.h>

namespace
{
// --- Rule tables ------------------------------------------------------------------------------

// One rule: every class of `classes` requires (or conflicts with) every class of `others`.
// Lists end with -1. Numbers of classes not registered here stay in the table: they match
// nothing, but they are part of it.
struct ComponentRule
{
    // The unused slots after the -1 are zero, and a scan stops at the first negative value, so
    // they are never read as class 0. A row must leave room for its -1: the longest one takes 23
    // of the 24 slots.
    int classes[24];
    int others[8];
};

// A class may stand in several rows, and FillRules unites them: 102 gets Transform from the first
// row and MeshRenderer from the fourth, so adding a 102 brings in both where they are missing.
const ComponentRule kRequiredRules[] = {
    {{25, 33, 12, 15, 76, 198, 199, 20, 108, 212, 54, 50, 53, 230, 133, 82, 81, 167, 102, 56, 122, 183, -1},
     {kClassID_Transform, -1}},
    {{230, 247, -1}, {kClassID_Rigidbody2D, -1}},
    {{164, 165, 166, 168, 169, 170, -1}, {kClassID_AudioBehaviour, -1}},
    {{102, -1}, {kClassID_MeshRenderer, -1}},
    {{57, 75, -1}, {kClassID_Rigidbody, -1}},
    {{kClassID_FlareLayer, kClassID_GUILayer, -1}, {kClassID_Camera, -1}},
    {{223, -1}, {kClassID_RectTransform, -1}},
    {{183, -1}, {137, -1}},
};

// A lookup asks for the conflicts of the class being added and not for those of the components
// already there. A conflict that must hold in either order therefore needs a row on both sides, as
// MeshRenderer and SpriteRenderer have. A class may name itself, as 248 does, which refuses a
// second one.
const ComponentRule kConflictRules[] = {
    {{kClassID_MeshFilter, -1}, {102, kClassID_SpriteRenderer, -1}},
    {{102, -1}, {kClassID_MeshFilter, -1}},
    {{kClassID_MeshRenderer, -1}, {kClassID_SpriteRenderer, -1}},
    {{kClassID_SpriteRenderer, -1}, {kClassID_MeshRenderer, kClassID_MeshFilter, -1}},
    {{kClassID_Rigidbody, kClassID_Collider, 57, 75, -1}, {kClassID_Rigidbody2D, kClassID_Collider2D, 230, -1}},
    {{kClassID_Rigidbody2D, kClassID_Collider2D, 230, -1}, {kClassID_Rigidbody, kClassID_Collider, 57, 75, -1}},
    {{246, -1}, {kClassID_Rigidbody, kClassID_Collider, 57, -1}},
    {{248, -1}, {kClassID_Rigidbody, kClassID_Collider, 248, -1}},
};

// These ids are taken as they stand: unlike the rule tables, the list is not extended to derived
// classes, so a derived class that may occur more than once needs its own number here.
const int kMultipleInstanceClasses[] = {45,  58,  59,  60,  61,  64,  65,  68,  82,  114, 135, 136,
                                        138, 144, 145, 148, 153, 191, 231, 232, 233, 234, 235, 247};

// Sets indexed by class id, each kept ascending and free of duplicates by InsertSorted, because
// SortedIntSetContains does a binary search on them.
struct ComponentRuleTables
{
    dynamic_array<int> required[kClassIDCount];
    dynamic_array<int> conflicting[kClassIDCount];
    dynamic_array<int> multiple{kMemBaseObject};
    // Creation and filling are separate steps. The fill asks for the registered derived classes
    // once, so a class registered after the first lookup does not inherit the rules of its base.
    bool filled = false;

    ComponentRuleTables()
    {
        for (int i = 0; i < kClassIDCount; ++i)
        {
            // Elements of a plain array cannot be given a label in their declaration, so each one
            // is replaced here by an empty array under the right label.
            required[i] = dynamic_array<int>(kMemBaseObject);
            conflicting[i] = dynamic_array<int>(kMemBaseObject);
        }
    }
};

ComponentRuleTables* s_Rules = nullptr;
ScriptComponentBridge* s_ScriptBridge = nullptr;

void CreateRuleTables(void*)
{
    // Both the startup hook and Rules() call this. The test lets whichever comes first create the
    // tables and turns the other call into a no-op.
    if (s_Rules == nullptr)
        s_Rules = OLVEX_NEW(ComponentRuleTables, kMemBaseObject)();
}
void DestroyRuleTables(void*)
{
    OLVEX_DELETE(s_Rules, kMemBaseObject);
    // With the pointer reset, a later lookup builds and fills new tables instead of using freed
    // ones.
    s_Rules = nullptr;
}
StartupShutdownHook s_RuleTablesHook(&CreateRuleTables, &DestroyRuleTables, 1);

// Adds a value to an ascending set and ignores one already present. With {33, 54} and 50, the
// position found is 1, the append gives {33, 54, 50} and the rotation from position 1 gives {33,
// 50, 54}.
void InsertSorted(dynamic_array<int>& set, int value)
{
    // The position is kept as an index because push_back may move the storage, which would leave
    // an iterator dangling.
    const size_t at = static_cast<size_t>(std::lower_bound(set.begin(), set.end(), value) - set.begin());
    if (at < set.size() && set[at] == value)
        return;
    set.push_back(value);
    std::rotate(set.begin() + at, set.end() - 1, set.end());
}

// "a rule b" holds for a and for every registered class derived from a, abstract ones included.
void FillRules(const ComponentRule* rules, size_t count, dynamic_array<int>* table)
{
    dynamic_array<int> derived(kMemTempAlloc);
    for (size_t r = 0; r < count; ++r)
        for (const int* a = rules[r].classes; *a >= 0; ++a)
        {
            derived.clear();
            FindDerivedClasses(*a, derived, false);
            // The class itself must get the rule too, even when the search does not report it, as
            // can happen with a number that is not registered.
            if (std::find(derived.begin(), derived.end(), *a) == derived.end())
                derived.push_back(*a);
            // An id at or above kClassIDCount has no slot and is passed over; the public getters
            // answer the empty set for such ids. Just the left side of a rule is expanded: the
            // right side stays a base class id, and the add checks match it with "derived from"
            // tests.
            for (int target : derived)
                if (target < kClassIDCount)
                    for (const int* b = rules[r].others; *b >= 0; ++b)
                        InsertSorted(table[target], *b);
        }
}

// Gives the filled tables, creating and filling them on the first call. References into them stay
// valid until DestroyRuleTables runs, and later calls do not change the sets, so callers may
// iterate over one while they look up another.
ComponentRuleTables& Rules()
{
    CreateRuleTables(nullptr);
    if (!s_Rules->filled)
    {
        s_Rules->filled = true;
        FillRules(kRequiredRules, sizeof(kRequiredRules) / sizeof(kRequiredRules[0]), s_Rules->required);
        FillRules(kConflictRules, sizeof(kConflictRules) / sizeof(kConflictRules[0]), s_Rules->conflicting);
        for (int id : kMultipleInstanceClasses)
            InsertSorted(s_Rules->multiple, id);
    }
    return *s_Rules;
}

// Lets the getters return a reference for an id outside the tables too, so callers can loop over
// the result without a test.
const dynamic_array<int>& EmptySet()
{
    static const dynamic_array<int> empty(kMemBaseObject);
    return empty;
}

// Returns false so that a check can report and leave in one statement. The text replaces what the
// string held, and a null `error` means that the caller wants just the answer.
bool Refuse(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

const char* NameOf(GameObject& go) { return go.GetObjectName(); }
const char* ClassNameOf(int classID) { return GetClassNameOfID(classID); }

// A null class matches nothing, not even another null. The bridge is used without a test, so
// callers must have made sure that one is set.
bool IsClassOrSubclass(ScriptClassPtr scriptClass, ScriptClassPtr baseClass)
{
    if (scriptClass == nullptr || baseClass == nullptr)
        return false;
    return scriptClass == baseClass || s_ScriptBridge->IsSubclassOf(scriptClass, baseClass);
}

// The script class of a pending entry or of a component: its own, or the one of its engine class.
ScriptClassPtr ScriptClassOfEntry(const AddComponentEntry& entry)
{
    // Entries made from the required-class table carry no script class, so the bridge is asked for
    // the one that stands for their engine class.
    return entry.scriptClass != nullptr ? entry.scriptClass : s_ScriptBridge->ClassForClassID(entry.classID);
}

ScriptClassPtr ScriptClassOfComponent(Component* component)
{
    // The class id alone does not tell one script class from another, so a script component is
    // asked for its own.
    if (AsScriptBehaviour(component) != nullptr)
        return s_ScriptBridge->BehaviourScriptClass(component);
    return s_ScriptBridge->ClassForClassID(component->GetClassID());
}

// Tries the classes in set order, so the component returned belongs to the lowest matching id and
// need not be the first on the game object. `matched` is written on a hit and left alone
// otherwise.
Component* FindComponentDerivedFromAny(GameObject& go, const dynamic_array<int>& classes, int* matched)
{
    for (int classID : classes)
        if (Component* component = go.FindComponentDerivedFrom(classID))
        {
            if (matched != nullptr)
                *matched = classID;
            return component;
        }
    return nullptr;
}

// Gives the message for a non-zero script state. The caller formats it with the class name as its
// single argument, so each text must hold exactly one %s.
const char* ScriptStateRefusal(int state)
{
    switch (state)
    {
    case -3:
        return "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in "
               "the script!";
    case -5:
        return "Can't add script behaviour %s. The script can't be an interface!";
    case -4:
        return "Can't add script behaviour %s. The script class can't be abstract!";
    case -1:
        return "Script %s has not finished compilation yet. Please wait until compilation of the script has "
               "finished and try again.";
    case -6:
        return "Can't add script behaviour %s. Generic ScriptBehaviours are not supported!";
    default:
        return "Can't add script behaviour %s. The script needs to derive from ScriptBehaviour!";
    }
}

// The checks that only script components make (step 10 of CheckAddComponent).
bool CheckAddScriptComponent(GameObject& go, ScriptClassPtr scriptClass, AddComponentList& addList,
                             AddComponentList& pendingList, std::string* error)
{
    // With no bridge or no script class there is nothing to check, and the answer is yes: a bare
    // script component can still be added.
    if (s_ScriptBridge == nullptr || scriptClass == nullptr)
        return true;
    ScriptComponentBridge& bridge = *s_ScriptBridge;
    const std::string className = bridge.ClassName(scriptClass);
    // A class without a script object skips the state checks but still goes through the
    // single-inclusion and requirement checks below.
    if (Object* script = bridge.FindScriptByClass(scriptClass))
    {
        const int state = bridge.ScriptKind(script);
        if (state != 0)
        {
            // State -3 keeps its own text about the file name even for an editor script. For the
            // other non-zero states the editor-script message takes precedence.
            if (state != -3 && bridge.IsEditorScript(script))
                return Refuse(error, FormatToString("Can't add script behaviour %s because it is an editor script. To "
                                                    "attach a script it needs to be outside the 'Editor' folder.",
                                                    className.c_str()));
            return Refuse(error, FormatToString(ScriptStateRefusal(state), className.c_str()));
        }
    }

    // `single` is the class of which a game object may hold one. If Base is that class, and A and
    // B derive from it, an object with an A refuses a B: the message names A as the component
    // present and Base as the class limited to one.
    if (ScriptClassPtr single = bridge.GetParentTypeDisallowingMultipleInclusion(scriptClass))
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Component* existing = AsScriptBehaviour(go.GetComponentAtIndex(i));
            if (existing == nullptr)
                continue;
            ScriptClassPtr existingClass = bridge.BehaviourScriptClass(existing);
            if (!IsClassOrSubclass(existingClass, single))
                continue;
            const std::string singleName = bridge.ClassName(single);
            if (existingClass == single)
                return Refuse(error,
                              FormatToString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                             className.c_str(), NameOf(go), singleName.c_str()));
            return Refuse(error, FormatToString("Can't add '%s' to %s because a '%s' is already added to the game "
                                                "object!\nA GameObject can only contain one '%s' component",
                                                className.c_str(), NameOf(go),
                                                bridge.ClassName(existingClass).c_str(), singleName.c_str()));
        }

    dynamic_array<ScriptClassPtr> required(kMemTempAlloc);
    bridge.GetRequiredComponents(scriptClass, required);
    for (ScriptClassPtr wanted : required)
    {
        bool met = false;
        // Entries still being checked count as present. This ends cycles: if A and B require each
        // other, adding A makes A pending, then B, and B finds its requirement met by the pending
        // A.
        for (const AddComponentEntry& entry : pendingList)
            met = met || IsClassOrSubclass(ScriptClassOfEntry(entry), wanted);
        for (int i = 0; i < go.GetComponentCount() && !met; ++i)
            met = IsClassOrSubclass(ScriptClassOfComponent(go.GetComponentAtIndex(i)), wanted);
        if (met)
            continue;
        // The lookup goes by bare class name, so the namespace test that follows is needed to keep
        // a script class from being taken for an engine class of the same name.
        int classID = GetClassIDOfName(bridge.ClassName(wanted).c_str());
        ScriptClassPtr wantedClass = nullptr;
        if (strcasecmp(bridge.ClassNamespace(wanted).c_str(), "OlvexEngine") != 0 || classID < 0 ||
            !IsDerivedFromClassID(classID, kClassID_Component))
        {
            Object* script = bridge.FindScriptByClass(wanted);
            // A required class that is neither an engine component nor backed by a script object
            // is passed over, and the addition goes on without it.
            if (script == nullptr)
                continue;
            classID = kClassID_ScriptBehaviour;
            wantedClass = bridge.GetScriptClass(script);
        }
        // The nested check puts the required component into addList before the script that asked
        // for it, so it will be attached first.
        if (!CheckRequiredClassNotAbstract(go, classID, error) ||
            !CheckAddComponent(go, classID, wantedClass, addList, pendingList, error))
            return false;
    }
    return true;
}

// Tells whether one component can stand in for another when CanRemoveComponent counts what would
// be left. Script components must also share their script class; without a bridge an equal class
// id is enough.
bool IsSameComponentKind(Component* a, Component* b)
{
    if (a->GetClassID() != b->GetClassID())
        return false;
    if (AsScriptBehaviour(a) == nullptr || s_ScriptBridge == nullptr)
        return true;
    return s_ScriptBridge->BehaviourScriptClass(a) == s_ScriptBridge->BehaviourScriptClass(b);
}

std::string ComponentDisplayName(Component& component)
{
    if (AsScriptBehaviour(&component) != nullptr && s_ScriptBridge != nullptr)
        return s_ScriptBridge->BehaviourScriptClassName(&component) + " (Script)";
    return Object::GetClassName(&component);
}

// Null when the game object has no transform, which callers must allow for.
Transform* TransformOf(GameObject& go) { return static_cast<Transform*>(go.FindTransform()); }

// Null for a root, for a game object without a transform, and when the parent transform has no
// game object.
GameObject* FatherGameObject(GameObject& go)
{
    Transform* transform = TransformOf(go);
    if (transform == nullptr || transform->GetParent() == nullptr)
        return nullptr;
    return transform->GetParent()->GetGameObjectPtr();
}

constexpr const char* kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
constexpr const char* kActivatingGameObject = "Cannot destroy GameObject while it is being activated or deactivated.";

// The walks down a hierarchy use an explicit stack: a file decides how deep a hierarchy is.
struct HierarchyStep
{
    GameObject* go;
    Transform* transform;
    // Index of the child to visit next. It lives in the step so that the walk can resume at this
    // level after a subtree is done.
    int nextChild;
};

// Parent before children, in child order: `enter`(game object) answers whether to go below it.
template <class Enter>
void WalkHierarchyDown(GameObject& root, Enter enter)
{
    // For a root with children A and B, where A has a child A1, the order of visits is root, A,
    // A1, B. The transform is looked up after `enter` has run, so the walk sees what `enter`
    // changed.
    dynamic_array<HierarchyStep> steps(kMemTempAlloc);
    if (enter(root))
        steps.push_back(HierarchyStep{&root, TransformOf(root), 0});
    while (!steps.empty())
    {
        // This reference is good for the current pass only, since a push may move the array. The
        // child count is read again on each pass, which allows for children that come or go during
        // the walk.
        HierarchyStep& top = steps.back();
        if (top.transform == nullptr || top.nextChild >= top.transform->GetChildrenCount())
        {
            steps.pop_back();
            continue;
        }
        // The index moves on before `enter` runs, and `top` is not touched after the push. A child
        // transform without a game object is skipped together with everything below it.
        if (GameObject* child = top.transform->GetChild(top.nextChild++)->GetGameObjectPtr())
            if (enter(*child))
                steps.push_back(HierarchyStep{child, TransformOf(*child), 0});
    }
}

// Destruction, step 2: parent before children. Counts the objects that will be deleted.
int PrepareHierarchyForDestruction(GameObject& root)
{
    int count = 0;
    WalkHierarchyDown(root, [&](GameObject& go) {
        // Answering false keeps the walk out of this subtree, so nothing below an activating game
        // object is notified or counted.
        if (go.IsActivating())
        {
            OLVEX_ERROR_OBJECT(go.GetInstanceID(), "%s", kActivatingGameObject);
            return false;
        }
        go.NotifyWillBeDestroyed();
        // Components plus the game object itself: three components make 4. The count is read after
        // the notification, so it includes what that call changed.
        count += go.GetComponentCount() + 1;
        return true;
    });
    return count;
}

// Destruction, step 4: children before their game object. A game object being activated is
// detached from the hierarchy instead, and its father's next child takes its slot.
void CollectHierarchyForDestruction(GameObject& root, BatchDelete& batch)
{
    // Children must be finished before their game object is added, so a step stays on the stack
    // until its last child is done.
    dynamic_array<HierarchyStep> steps(kMemTempAlloc);
    auto enter = [&](GameObject& go) {
        Transform* transform = TransformOf(go);
        if (go.IsActivating())
        {
            // Leaving the father's child list moves the later siblings down by one. With children
            // A, B, C and B activating, the father's index is 1 when B is detached; C then stands
            // at 1 and is the next one taken, which is why the index is not advanced.
            if (transform != nullptr)
                transform->RemoveFromParent(true);
            OLVEX_ERROR_OBJECT(go.GetInstanceID(), "%s", kActivatingGameObject);
            return false;
        }
        steps.push_back(HierarchyStep{&go, transform, 0});
        return true;
    };
    // A root that is being activated puts nothing into the batch.
    if (!enter(root))
        return;
    while (!steps.empty())
    {
        HierarchyStep& top = steps.back();
        if (top.transform != nullptr && top.nextChild < top.transform->GetChildrenCount())
        {
            GameObject* child = top.transform->GetChild(top.nextChild)->GetGameObjectPtr();
            if (child == nullptr)
                ++top.nextChild;
            else
                enter(*child); // a kept child moves its father on when it is done
            continue;
        }
        // Taken before the pop, because `top` refers to the element that is about to go.
        GameObject& go = *top.go;
        steps.pop_back();
        // Entries can be null, since a component reference that does not resolve on loading is
        // stored as null. They were counted earlier, so the batch may receive fewer objects than
        // announced.
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (Component* component = go.GetComponentAtIndex(i))
                AddObjectToBatchDelete(component, batch);
        AddObjectToBatchDelete(&go, batch);
        // The father moves on here, once the child's whole subtree has been collected, and not
        // when the child was entered.
        if (!steps.empty())
            ++steps.back().nextChild;
    }
}

void DestroyComponentChecked(Component& component, int flags)
{
    if (AsScriptBehaviour(&component) != nullptr && s_ScriptBridge != nullptr &&
        s_ScriptBridge->IsBehaviourBeingDestroyed(&component))
    {
        OLVEX_ERROR("%s", kDestroyedTwice);
        return;
    }
    GameObject* go = component.GetGameObjectPtr();
    // A component outside any game object has no dependents and no list entry, so it goes straight
    // to its removal hook and destruction.
    if (go == nullptr)
    {
        component.WillBeRemoved();
        DestroyObjectNow(&component);
        return;
    }
    // Read up front because the hooks below may free the component, after which its members must
    // not be touched.
    const InstanceID id = component.GetInstanceID();
    if (IsImmediateDestroyForbidden())
    {
        OLVEX_ERROR_OBJECT(id, "Destroying components immediately is not permitted during physics trigger/contact, "
                               "animation event callbacks or OnValidate. You must use Destroy instead.");
        return;
    }
    if (go->IsBeingDestroyed())
    {
        OLVEX_ERROR("%s", kDestroyedTwice);
        return;
    }
    if (go->IsActivating())
    {
        OLVEX_ERROR_OBJECT(go->GetInstanceID(),
                           "Cannot destroy Component while GameObject is being activated or deactivated.");
        return;
    }
    std::string refusal;
    // The flag skips CanRemoveComponent as a whole, its refusal to remove a Transform included.
    if ((flags & kDestroyIgnoreDependencies) == 0 && !CanRemoveComponent(component, &refusal))
    {
        OLVEX_ERROR_OBJECT(id, "%s", refusal.c_str());
        return;
    }
    // CanRemoveComponent refuses the exact Transform class, so a RectTransform has to be caught
    // separately. This test also holds when dependencies are ignored.
    if (component.GetClassID() == kClassID_RectTransform)
    {
        OLVEX_ERROR_OBJECT(id,
                           "Can't destroy RectTransform component of '%s'. If you want to destroy the game object, "
                           "please call 'Destroy' on the game object instead. Destroying the RectTransform component "
                           "is not allowed.",
                           NameOf(*go));
        return;
    }
    // The component's own hooks may destroy it; each step checks it still exists.
    if (go->IsActiveInHierarchy())
    {
        component.OnDeactivated(1);
        // Compares addresses without touching the component: if the id no longer leads to this
        // object, a hook has destroyed it and there is nothing left to do.
        if (FindLoadedObject(id) != &component)
            return;
    }
    component.WillBeRemoved();
    if (FindLoadedObject(id) != &component)
        return;
    // Looked up after the hooks, since they may add or remove components and so shift the index.
    const int index = go->GetComponentIndex(&component);
    if (index < 0)
        OLVEX_ERROR("Component Removing internal failure");
    else
        go->RemoveComponentAtIndex(index);
    // Comes after the removal from the list, so that the game object is not left with a pointer to
    // a freed component.
    DestroyObjectNow(&component);
}

// Makes the checks that DestroyGameObjectHierarchy does not make itself, then hands the work to
// it. A refusal is logged and leaves the game object as it was.
void DestroyGameObjectChecked(GameObject& go)
{
    if (IsImmediateDestroyForbidden())
    {
        OLVEX_ERROR_OBJECT(go.GetInstanceID(),
                           "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                           "animation event callbacks or OnValidate. You must use Destroy instead.");
        return;
    }
    if (go.IsBeingDestroyed())
    {
        OLVEX_ERROR("%s", kDestroyedTwice);
        return;
    }
    // The father is looked at as well, because destroying this object takes it out of the father's
    // child list, which must not happen while the father is being activated or deactivated.
    GameObject* father = FatherGameObject(go);
    if (go.IsActivating() || (father != nullptr && father->IsActivating()))
    {
        OLVEX_ERROR_OBJECT(go.GetInstanceID(), "%s", kActivatingGameObject);
        return;
    }
    DestroyGameObjectHierarchy(go);
}

void AddComponentsByNameV(GameObject& go, const char* first, va_list names)
{
    // The argument list must end with a null pointer, as nothing else stops the loop. A null
    // `first` adds nothing. A refused name is logged and the remaining ones are still tried.
    for (const char* name = first; name != nullptr; name = va_arg(names, const char*))
    {
        std::string error;
        if (AddComponentByName(go, name, &error) == nullptr)
            OLVEX_ERROR("%s", error.c_str());
    }
}

// Builds a game object in a fixed order: id, hide flags, defaults, name, awake, activation,
// components. With `activate` set, components are added to an object that is already active, so
// each one arrives in that state.
GameObject& CreateGameObjectV(const char* name, bool activate, const int* hideFlags, const char* first,
                              va_list names)
{
    void* memory = LabelAlloc(sizeof(GameObject), kMemBaseObject, 0, 16, __FILE__, __LINE__);
    GameObject* go = new (memory) GameObject(kMemBaseObject, kCreateObjectDefault);
    Object::AssignNewInstanceID(go);
    // A null pointer leaves the flags alone, whereas a pointer to 0 applies 0; that is why the
    // flags are passed by address.
    if (hideFlags != nullptr)
        go->ApplyHideFlags(*hideFlags);
    go->ResetToDefaults();
    // The name is set after the reset, so nothing the reset does to the name can last.
    go->SetObjectName(name);
    go->AwakeAfterLoad(4);
    if (activate)
        go->Activate();
    AddComponentsByNameV(*go, first, names);
    return *go;
}

// Goes up to the root first and writes names on the way back, which gives "Root/Arm/Hand" for the
// transform of Hand. A transform without a game object adds no name, but its separator stays.
void AppendPath(Transform* transform, std::string& path)
{
    if (transform->GetParent() != nullptr)
    {
        AppendPath(transform->GetParent(), path);
        path += '/';
    }
    if (GameObject* go = transform->GetGameObjectPtr())
        path += go->GetObjectName();
}
} // namespace

// The pointer is just stored and never freed here, so the bridge must live as long as it is set.
// Setting null turns script handling off.
void SetScriptComponentBridge(ScriptComponentBridge* bridge) { s_ScriptBridge = bridge; }
ScriptComponentBridge* GetScriptComponentBridge() { return s_ScriptBridge; }

// --- Component rules --------------------------------------------------------------------------

const dynamic_array<int>& GetRequiredComponentClasses(int classID)
{
    if (classID < 0 || classID >= kClassIDCount)
        return EmptySet();
    return Rules().required[classID];
}

// Conflicts as seen from the class being added. An id out of range has none.
const dynamic_array<int>& GetConflictingComponentClasses(int classID)
{
    if (classID < 0 || classID >= kClassIDCount)
        return EmptySet();
    return Rules().conflicting[classID];
}

// Needs no range check: the id is searched for and not used as an index, so an unknown one simply
// gives false.
bool AllowsMultipleComponents(int classID) { return SortedIntSetContains(Rules().multiple, classID); }

// Answers from the tables and the components attached now; pending additions and script rules are
// not considered. A component of a class derived from classID already counts as one of its kind.
bool CanAddAnotherComponent(GameObject& go, int classID)
{
    const bool another = go.FindComponentDerivedFrom(classID) == nullptr || AllowsMultipleComponents(classID);
    return another && FindComponentDerivedFromAny(go, GetConflictingComponentClasses(classID), nullptr) == nullptr;
}

// An abstract requirement cannot be created automatically, as nothing says which derived class to
// take. The refusal lists the candidates, as in "'A' or 'B'". Concrete and unregistered classes
// pass.
bool CheckRequiredClassNotAbstract(GameObject& go, int classID, std::string* error)
{
    const ClassRegistration* record = FindClassRegistration(classID);
    if (record == nullptr || !record->isAbstract)
        return true;
    dynamic_array<int> derived(kMemTempAlloc);
    FindDerivedClasses(classID, derived, true);
    std::string names;
    for (int id : derived)
    {
        if (!names.empty())
            names += " or ";
        names += FormatToString("'%s'", ClassNameOf(id));
    }
    return Refuse(error, FormatToString("Adding component failed. Add required component of type %s to the game "
                                        "object '%s' first.",
                                        names.c_str(), NameOf(go)));
}

// Plans an addition without changing the game object. pendingList holds classes from the moment
// they are accepted, addList from the moment their requirements are met. A FlareLayer on an object
// that lacks just the Camera gives pending FlareLayer, Camera and add Camera, FlareLayer. After a
// refusal both lists may be partly filled and must be thrown away.
bool CheckAddComponent(GameObject& go, int classID, ScriptClassPtr scriptClass, AddComponentList& addList,
                       AddComponentList& pendingList, std::string* error)
{
    const char* className = ClassNameOf(classID);
    if (go.IsBeingDestroyed())
        return Refuse(error, "Can't add component to object that is being destroyed.");
    if (!IsDerivedFromClassID(classID, kClassID_Component))
        return Refuse(error, FormatToString("Can't add component because '%s' is not derived from Component.",
                                            className));
    const dynamic_array<int>& conflicts = GetConflictingComponentClasses(classID);
    if (Component* existing = FindComponentDerivedFromAny(go, conflicts, nullptr))
        return Refuse(error, FormatToString("Can't add component '%s' to %s because it conflicts with the existing "
                                            "'%s' derived component!",
                                            className, NameOf(go), Object::GetClassName(existing)));
    // Planned components are not on the game object yet, so the search above cannot see them and
    // they are compared here.
    for (const AddComponentEntry& entry : pendingList)
        for (int conflict : conflicts)
            if (IsDerivedFromClassID(entry.classID, conflict))
                return Refuse(error, FormatToString("Can't add component '%s' to %s because it conflicts with the "
                                                    "'%s' derived component!",
                                                    className, NameOf(go), ClassNameOf(conflict)));
    // Conflicts have already returned with their own message, so a failure at this point means a
    // duplicate.
    if (!CanAddAnotherComponent(go, classID))
        return Refuse(error, FormatToString("Can't add component '%s' to %s because such a component is already added "
                                            "to the game object!",
                                            className, NameOf(go)));
    const uint32_t generatedPrefab = Object::kPersistentBit | (8u << Object::kHideFlagsShift);
    // Both bits must be set: an object that has one of them without the other is not refused here.
    if ((go.GetBits() & generatedPrefab) == generatedPrefab)
        return Refuse(error, FormatToString("Can't add component '%s' to %s because the game object is a generated "
                                            "prefab and can only be modified through an AssetPostprocessor.",
                                            className, NameOf(go)));
    const ClassRegistration* record = FindClassRegistration(classID);
    if (record != nullptr && record->isAbstract)
        return Refuse(error, FormatToString("Cannot add component of type '%s' because it is abstract. Add component "
                                            "of type that is derived from '%s' instead.",
                                            className, className));
    // Must come before the requirements are followed: they have to see this class as present, or
    // two classes that require each other would recurse without end.
    pendingList.push_back(AddComponentEntry{classID, scriptClass});

    for (int required : GetRequiredComponentClasses(classID))
    {
        // A derived class meets a requirement for its base, whether it is attached or still
        // pending.
        bool present = go.FindComponentDerivedFrom(required) != nullptr;
        for (const AddComponentEntry& entry : pendingList)
            present = present || IsDerivedFromClassID(entry.classID, required);
        if (present)
            continue;
        if (!CheckRequiredClassNotAbstract(go, required, error) ||
            !CheckAddComponent(go, required, nullptr, addList, pendingList, error))
            return false;
    }
    if (classID == kClassID_ScriptBehaviour && !CheckAddScriptComponent(go, scriptClass, addList, pendingList, error))
        return false;
    // Comes after the requirements, so that addList can be attached from front to back with each
    // component finding what it needs.
    addList.push_back(AddComponentEntry{classID, scriptClass});
    return true;
}

// --- Adding and creating ----------------------------------------------------------------------

Component* AddComponent(GameObject& go, int classID, ScriptClassPtr scriptClass, std::string* error)
{
    AddComponentList addList(kMemTempAlloc);
    AddComponentList pendingList(kMemTempAlloc);
    if (!CheckAddComponent(go, classID, scriptClass, addList, pendingList, error) || addList.empty())
        return nullptr;
    Component* created = nullptr;
    for (const AddComponentEntry& entry : addList)
    {
        std::string fresh;
        // The requested class is the last entry of addList, so the value left in `created` is its
        // component and not one of its requirements. It is null if that last step fails.
        created = AttachNewComponentOfScriptClass(go, entry.classID, entry.scriptClass, &fresh);
        // Messages are collected and not overwritten, and the loop goes on after a failed entry. A
        // non-null result can therefore come with text in `error`.
        if (!fresh.empty() && error != nullptr)
            *error += fresh;
    }
    return created;
}

Component* AddComponentByName(GameObject& go, const char* name, std::string* error)
{
    static const char kPrefix[] = "OlvexEngine.";
    // The prefix is 12 characters without its terminator, so "OlvexEngine.Camera" is looked up as
    // "Camera". `name` must not be null.
    if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) == 0)
        name += sizeof(kPrefix) - 1;
    // Engine components take precedence: a script of the same name is looked for when no component
    // class has that name.
    const int classID = GetClassIDOfName(name);
    if (classID >= 0 && IsDerivedFromClassID(classID, kClassID_Component))
        return AddComponent(go, classID, nullptr, error);
    if (s_ScriptBridge != nullptr)
        if (Object* script = s_ScriptBridge->FindScriptByClassName(name))
            return AddComponent(go, kClassID_ScriptBehaviour, s_ScriptBridge->GetScriptClass(script), error);
    if (classID < 0)
        Refuse(error, FormatToString("Can't add component because class '%s' doesn't exist!", name));
    else
        Refuse(error, FormatToString("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

// The names must end with a null pointer. Refusals go to the log, so the caller gets no answer.
void AddComponentsByName(GameObject& go, const char* first, ...)
{
    va_list names;
    va_start(names, first);
    AddComponentsByNameV(go, first, names);
    va_end(names);
}

// Creates and attaches one component without consulting the rule tables; AddComponent does that
// beforehand. Returns null when the component cannot be made or does not survive its own setup.
Component* AttachNewComponent(GameObject& go, int classID, ScriptClassPtr scriptClass, Object* script,
                              std::string* error)
{
    // Tests for the exact class, so a Transform may be added where a RectTransform exists;
    // CheckTransformComponents then brings the two down to one.
    if (classID == kClassID_Transform && go.FindComponentExact(kClassID_Transform) != nullptr)
    {
        Refuse(error, FormatToString("Can't add a %s component because one is already added.", "Transform"));
        return nullptr;
    }
    Component* component =
        static_cast<Component*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (component == nullptr)
    {
        Refuse(error, FormatToString("Can't add component because the component '%s' can't be produced.",
                                     ClassNameOf(classID)));
        return nullptr;
    }
    component->ResetToDefaults();
    go.AddComponentInternal(component);
    if (AsScriptBehaviour(component) != nullptr && s_ScriptBridge != nullptr)
    {
        const InstanceID id = component->GetInstanceID();
        // A script object is preferred when there is one; otherwise the component is tied to the
        // class alone.
        if (script != nullptr)
            s_ScriptBridge->SetScript(component, script->GetInstanceID());
        else
            s_ScriptBridge->SetScriptClass(component, scriptClass);
        if (FindLoadedObject(id) != component)
            return nullptr; // its script destroyed it while it was set up
    }
    // This second reset runs with the script in place, which the first one, made before the
    // component was attached, could not do.
    component->ResetToDefaults();
    component->ResetWithScriptCallback();
    // The merge has to run before the component awakes, so that the game object is back to one
    // transform, at index 0, by then.
    if (classID == kClassID_Transform || classID == kClassID_RectTransform)
        GameObject::CheckTransformComponents(&go, classID == kClassID_Transform);
    component->AwakeAfterLoad(4);
    return component;
}

// Finds the script object that belongs to the class. Where there is none, AttachNewComponent falls
// back to the class itself.
Component* AttachNewComponentOfScriptClass(GameObject& go, int classID, ScriptClassPtr scriptClass,
                                           std::string* error)
{
    Object* script = nullptr;
    if (scriptClass != nullptr && s_ScriptBridge != nullptr)
        script = s_ScriptBridge->FindScriptByClass(scriptClass);
    return AttachNewComponent(go, classID, scriptClass, script, error);
}

// The new game object is activated and its hide flags are left as constructed. The component names
// must end with a null pointer.
GameObject& CreateGameObjectWithComponents(const char* name, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject& go = CreateGameObjectV(name, true, nullptr, firstComponent, names);
    va_end(names);
    return go;
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, const char* firstComponent,
                                          ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject& go = CreateGameObjectV(name, activate, &hideFlags, firstComponent, names);
    va_end(names);
    return go;
}

// --- Removing and destroying ------------------------------------------------------------------

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* go = component.GetGameObjectPtr();
    // A component that is not listed on a game object cannot be removed from it. This answer
    // leaves `error` untouched.
    if (go == nullptr || go->GetComponentIndex(&component) < 0)
        return false;
    const int classID = component.GetClassID();
    if (classID == kClassID_Transform)
        return Refuse(error, FormatToString("Can't destroy Transform component of '%s'. If you want to destroy the "
                                            "game object, please call 'Destroy' on the game object instead. "
                                            "Destroying the transform component is not allowed.",
                                            NameOf(*go)));
    std::string dependents;
    int sameKind = 0;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* other = go->GetComponentAtIndex(i);
        // Another component depends on this one when its required set contains this class id.
        if (SortedIntSetContains(GetRequiredComponentClasses(other->GetClassID()), classID))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += Object::GetClassName(other);
        }
        // The component meets itself in this loop, so a count of 2 means that another one of its
        // kind remains to serve the dependents. With a count of 1, one dependent is enough to
        // refuse.
        if (IsSameComponentKind(other, &component))
            ++sameKind;
    }
    if (sameKind < 2 && !dependents.empty())
        return Refuse(error, FormatToString("Can't remove %s because %s depends on it",
                                            ComponentDisplayName(component).c_str(), dependents.c_str()));
    // Success empties the string, so text from an earlier call cannot be mistaken for a refusal.
    if (error != nullptr)
        error->clear();
    return true;
}

// Picks the destruction path by class. Null is accepted, which a delayed destruction without an
// object relies on. The flags matter for components alone.
void DestroyObjectImmediateChecked(Object* object, int flags)
{
    if (object == nullptr)
        return;
    const int classID = object->GetClassID();
    if (IsDerivedFromClassID(classID, kClassID_Component))
        DestroyComponentChecked(*static_cast<Component*>(object), flags);
    else if (IsDerivedFromClassID(classID, kClassID_GameObject))
        DestroyGameObjectChecked(*static_cast<GameObject*>(object));
    else if (IsDerivedFromClassID(classID, kClassID_AssetBundle))
        OLVEX_ERROR_OBJECT(object->GetInstanceID(), "Destroying AssetBundle directly is not permitted.\nUse "
                                                    "AssetBundle.UnloadBundle to destroy an AssetBundle.");
    else
        DestroyObjectNow(object);
}

void DestroyGameObjectHierarchy(GameObject& go)
{
    // Deactivation comes first, while the hierarchy is still whole and nothing has been marked for
    // destruction.
    go.Deactivate(2);
    const int count = PrepareHierarchyForDestruction(go);
    // Detaching before the collection means that the father no longer lists this object when it is
    // deleted.
    if (Transform* transform = TransformOf(go))
        transform->RemoveFromParent(true);
    // The count is 0 when the root itself is being activated, since a root that was accepted adds
    // at least 1.
    if (count == 0)
        return;
    BatchDelete batch;
    BeginBatchDelete(batch, static_cast<uint32_t>(count));
    CollectHierarchyForDestruction(go, batch);
    CommitBatchDelete(batch);
}

// Hands over the instance id and not the pointer, so the request keeps no address of an object
// that may be gone when the delay ends. Without a manager the request is dropped.
void DestroyObjectDelayed(Object* object, float seconds)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->Schedule(&DestroyAfterDelay, object != nullptr ? object->GetInstanceID() : 0, nullptr, nullptr,
                          kDelayedCallFixedStep | kDelayedCallUpdate | kDelayedCallRunOnClear, seconds, 0.0f);
}

// Flags of 0 mean that dependencies are checked when the delay ends, so a component that others
// need by then is refused.
void DestroyAfterDelay(Object* object, void*) { DestroyObjectImmediateChecked(object, 0); }

// --- Queries and helpers ----------------------------------------------------------------------

void BroadcastToActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    // Handlers may create or destroy game objects, so the walk runs over a list of ids taken
    // beforehand. Each id is resolved again just before its turn: destroyed or deactivated objects
    // are skipped, and those created meanwhile do not get the message.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindObjectIDsOfClass(kClassID_GameObject, ids, false);
    for (InstanceID id : ids)
    {
        GameObject* go = static_cast<GameObject*>(FindLoadedObject(id));
        if (go != nullptr && go->IsActiveInHierarchy())
            go->DispatchMessage(message, data);
    }
}

Behaviour* FindMainCamera()
{
    constexpr uint16_t kMainCameraTag = 5;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    // The list is circular and its head has no game object of its own, so the walk ends on coming
    // back to the head. The wanted tag is not 0, so the untagged list need not be searched. The
    // first match in list order wins.
    for (ActiveListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
    {
        GameObject* go = node->owner;
        if (go == nullptr || go->GetTag() != kMainCameraTag)
            continue;
        Behaviour* camera = static_cast<Behaviour*>(go->FindComponentExact(kClassID_Camera));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

void ResetObjectToDefaults(Object& object)
{
    object.ResetToDefaults();
    object.ResetWithScriptCallback();
    // Awaking comes last, so that the object starts from the values the reset and its callback
    // have left.
    object.AwakeAfterLoad(0);
}

// For script components the class id is not specific enough, so `script` decides; a null script
// finds nothing, even if the object holds scripts.
Component* GetComponentOfClass(GameObject& go, int classID, Object* script)
{
    if (classID != kClassID_ScriptBehaviour)
        return go.FindComponentDerivedFrom(classID);
    if (script == nullptr || s_ScriptBridge == nullptr)
        return nullptr;
    return GetComponentOfScriptClass(go, s_ScriptBridge->GetScriptClass(script));
}

// Returns the first match in component order, and a script of a derived class counts as a match.
Component* GetComponentOfScriptClass(GameObject& go, ScriptClassPtr scriptClass)
{
    if (scriptClass == nullptr || s_ScriptBridge == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = AsScriptBehaviour(go.GetComponentAtIndex(i));
        if (component != nullptr && IsClassOrSubclass(s_ScriptBridge->BehaviourScriptClass(component), scriptClass))
            return component;
    }
    return nullptr;
}

// Appends to `out` without clearing it, in the order parent before children. An inactive game
// object adds nothing, but the walk still goes below it, where each object is asked for itself.
void GetComponentsInChildren(GameObject& root, bool includeInactive, int classID, dynamic_array<Component*>& out)
{
    WalkHierarchyDown(root, [&](GameObject& go) {
        if (includeInactive || go.IsActiveInHierarchy())
            for (int i = 0; i < go.GetComponentCount(); ++i)
                if (IsDerivedFromClassID(go.GetComponentClassIDAtIndex(i), classID))
                    out.push_back(go.GetComponentAtIndex(i));
        return true;
    });
}

// Starts with the game object itself and takes the nearest match. It compares the exact class,
// unlike GetComponentsInChildren, and takes no account of activation. A game object without a
// transform gives null even for its own components.
Component* GetComponentInParents(GameObject& go, int classID)
{
    for (Transform* transform = TransformOf(go); transform != nullptr; transform = transform->GetParent())
        if (GameObject* holder = transform->GetGameObjectPtr())
            if (Component* component = holder->FindComponentExact(classID))
                return component;
    return nullptr;
}

// Gives, for example, "Player (OlvexEngine.GameObject)". A script component shows the full name of
// its script class, as its engine class would not tell it apart from other scripts.
std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string className;
    if (object->GetClassID() == kClassID_ScriptBehaviour && s_ScriptBridge != nullptr)
        className = s_ScriptBridge->BehaviourScriptFullClassName(static_cast<Component*>(object));
    else
        className = std::string("OlvexEngine.") + Object::GetClassName(object);
    return FormatToString("%s (%s)", object->GetObjectName(), className.c_str());
}

// A component gives the path of its game object. The result is empty for null, for a component
// without a game object and for objects of other classes.
std::string GetSceneHierarchyPath(Object* object)
{
    if (object == nullptr)
        return std::string();
    GameObject* go = nullptr;
    const int classID = object->GetClassID();
    if (IsDerivedFromClassID(classID, kClassID_GameObject))
        go = static_cast<GameObject*>(object);
    else if (IsDerivedFromClassID(classID, kClassID_Component))
        go = static_cast<Component*>(object)->GetGameObjectPtr();
    if (go == nullptr)
        return std::string();
    Transform* transform = TransformOf(*go);
    // Without a transform there is no hierarchy to follow, so the name alone is the path.
    if (transform == nullptr)
        return go->GetObjectName();
    std::string path;
    AppendPath(transform, path);
    return path;
}

std::string GetSceneHierarchyPathText(Object* object)
{
    const std::string path = GetSceneHierarchyPath(object);
    // An empty path gives an empty text and not a pair of empty quotes, so the result can be
    // appended to a message without a test.
    return path.empty() ? std::string() : "Scene hierarchy path \"" + path + "\"";
}

Object* DereferenceObjectID(InstanceID id)
{
    if (id == 0)
        return nullptr;
    // Objects already loaded are answered here; DereferenceInstanceID is asked just for the rest.
    // Id 0 stands for no object.
    if (Object* object = FindLoadedObject(id))
        return object;
    return DereferenceInstanceID(id);
}

// A checked cast that also accepts null, so results of GetComponentAtIndex can be passed straight
// in.
Component* AsScriptBehaviour(Object* object)
{
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), kClassID_ScriptBehaviour))
        return nullptr;
    return static_cast<Component*>(object);
}

// The set must be in ascending order, which InsertSorted keeps; in an unsorted one the binary
// search could miss a value that is there.
bool SortedIntSetContains(const dynamic_array<int>& set, int value)
{
    return std::binary_search(set.begin(), set.end(), value);
}
