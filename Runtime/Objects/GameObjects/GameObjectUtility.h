#pragma once
// Game-object utilities: how game objects gain and lose components and how objects are
// destroyed. The component rule tables (required components, conflicts, classes that may occur
// more than once), adding a component with everything it requires, adding by class name,
// creating a game object with components, checked immediate destruction of components, game
// objects with their hierarchy and other objects, and small helpers for the script API.
//
// Owns: the three rule tables (label BaseObject), created empty by a start-up hook, filled from
// the class registry at the first query and freed at shutdown.
// Threads: main thread only. Destructors of destroyed hierarchies run on the batch deletion
// thread after the main thread has cleaned each object up.
// Failures: operations that can refuse take an optional error text: the message goes there
// instead of being reported, and nothing is said when it is null. Every add refusal leaves the
// game object unchanged (all checks run before the first component is created). Destruction
// refusals are reported as errors and change nothing.
//
// Script components (class 114) are described by the scripting bridge, which installs a
// ScriptComponentBridge; without one no script exists and script classes are never met.

#include "Runtime/Objects/GameObjects/GameObject.h"

#include <string>

class Behaviour;

// A script class of the scripting bridge; opaque here.
typedef struct ScriptClassOpaque* ScriptClassPtr;

// What adding and removing components asks of the scripting bridge. "Script" is the script asset
// object (class 115); "behaviour" is a component derived from class 114.
class ScriptComponentBridge
{
public:
    virtual ~ScriptComponentBridge() = default;
    virtual Object* FindScriptByClass(ScriptClassPtr scriptClass) = 0;
    virtual Object* FindScriptByClassName(const char* name) = 0;
    virtual ScriptClassPtr GetScriptClass(Object* script) = 0;
    virtual int ScriptKind(Object* script) = 0;
    virtual bool IsEditorScript(Object* script) = 0;
    // The helpers "GetParentTypeDisallowingMultipleInclusion" and "GetRequiredComponents".
    virtual ScriptClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptClassPtr scriptClass) = 0;
    virtual void GetRequiredComponents(ScriptClassPtr scriptClass, dynamic_array<ScriptClassPtr>& out) = 0;
    virtual bool IsSubclassOf(ScriptClassPtr scriptClass, ScriptClassPtr baseClass) = 0;
    virtual std::string ClassName(ScriptClassPtr scriptClass) = 0;
    virtual std::string ClassNamespace(ScriptClassPtr scriptClass) = 0;
    virtual ScriptClassPtr ClassForClassID(int classID) = 0;
    virtual ScriptClassPtr BehaviourScriptClass(Component* behaviour) = 0;
    virtual std::string BehaviourScriptClassName(Component* behaviour) = 0;
    virtual std::string BehaviourScriptFullClassName(Component* behaviour) = 0;
    virtual bool IsBehaviourBeingDestroyed(Component* behaviour) = 0;
    // May run script code, which may destroy the behaviour.
    virtual void SetScript(Component* behaviour, InstanceID script) = 0;
    virtual void SetScriptClass(Component* behaviour, ScriptClassPtr scriptClass) = 0;
};

void SetScriptComponentBridge(ScriptComponentBridge* bridge);
ScriptComponentBridge* GetScriptComponentBridge();

// Second argument of DestroyObjectImmediateChecked.
enum DestroyObjectFlags : int
{
    kDestroyNoFlags = 0,
    kDestroyIgnoreDependencies = 0x1, // skip the removal-dependency check of components
};

// One component an add request visits or creates.
struct AddComponentEntry
{
    int classID;
    ScriptClassPtr scriptClass;
};
typedef dynamic_array<AddComponentEntry> AddComponentList;

// --- Component rules --------------------------------------------------------------------------
const dynamic_array<int>& GetRequiredComponentClasses(int classID);
const dynamic_array<int>& GetConflictingComponentClasses(int classID);
bool AllowsMultipleComponents(int classID);
bool CanAddAnotherComponent(GameObject& go, int classID);
bool CheckRequiredClassNotAbstract(GameObject& go, int classID, std::string* error);
bool CheckAddComponent(GameObject& go, int classID, ScriptClassPtr scriptClass, AddComponentList& addList,
                       AddComponentList& pendingList, std::string* error);

// --- Adding and creating ----------------------------------------------------------------------
// Creates every missing required component before the one asked for, which is the result.
Component* AddComponent(GameObject& go, int classID, ScriptClassPtr scriptClass, std::string* error);
// A class or script name; a leading "OlvexEngine." is ignored.
Component* AddComponentByName(GameObject& go, const char* name, std::string* error);
// Names end with null; each failure is reported with its text.
void AddComponentsByName(GameObject& go, const char* first, ...);
Component* AttachNewComponent(GameObject& go, int classID, ScriptClassPtr scriptClass, Object* script,
                              std::string* error);
Component* AttachNewComponentOfScriptClass(GameObject& go, int classID, ScriptClassPtr scriptClass,
                                           std::string* error);
// Component names end with null. The components are added to the already active game object.
GameObject& CreateGameObjectWithComponents(const char* name, const char* firstComponent, ...);
GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, const char* firstComponent,
                                          ...);

// --- Destroying -------------------------------------------------------------------------------
bool CanRemoveComponent(Component& component, std::string* error);
// The one way to destroy an object now; null does nothing.
void DestroyObjectImmediateChecked(Object* object, int flags);
// Deactivates, notifies top-down, detaches the root, then cleans up bottom-up in batches of at
// most 256 whose memory is released on the batch deletion thread.
void DestroyGameObjectHierarchy(GameObject& go);
// Destroys the object after the delay in game time, through the delayed-call manager; clearing the
// manager destroys it at once. Nothing happens without a manager.
void DestroyObjectDelayed(Object* object, float seconds);
// The delayed call's callback: DestroyObjectImmediateChecked with flags 0.
void DestroyAfterDelay(Object* object, void* userData);

// --- Queries and helpers ----------------------------------------------------------------------
void BroadcastToActiveGameObjects(const MessageIdentifier& message, MessageData& data);
// The enabled camera of the first active game object tagged as the main camera.
Behaviour* FindMainCamera();
void ResetObjectToDefaults(Object& object);
Component* GetComponentOfClass(GameObject& go, int classID, Object* script);
// The first script component whose class is the script class or derives from it; null for a null
// class or without the scripting bridge.
Component* GetComponentOfScriptClass(GameObject& go, ScriptClassPtr scriptClass);
void GetComponentsInChildren(GameObject& go, bool includeInactive, int classID, dynamic_array<Component*>& out);
Component* GetComponentInParents(GameObject& go, int classID);
std::string GetObjectDescription(Object* object);
std::string GetSceneHierarchyPath(Object* object);
std::string GetSceneHierarchyPathText(Object* object);
Object* DereferenceObjectID(InstanceID id);
Component* AsScriptBehaviour(Object* object);
bool SortedIntSetContains(const dynamic_array<int>& set, int value);
