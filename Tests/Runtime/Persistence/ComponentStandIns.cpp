#include "Tests/Runtime/Persistence/ComponentStandIns.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Services/Threads/Threads.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <pthread.h>

namespace
{
Mutex s_ThreadsLock;
std::vector<std::string> s_DestructorThreads;

// The factory signature carries no class ID, so each ID gets its own instantiation.
template <int ID>
Object* ProduceStandIn(int label, ObjectCreationMode mode)
{
    void* memory = LabelAlloc(sizeof(StandInComponent), label, 0, 16, __FILE__, __LINE__);
    return new (memory) StandInComponent(label, mode, ID);
}

template <int... IDs>
bool PublishStandIns()
{
    (PublishClassCallbacks(IDs, &ProduceStandIn<IDs>, sizeof(StandInComponent), nullptr, nullptr, nullptr), ...);
    // The result exists so that a static initializer can make the call.
    return true;
}

// Before main, so the registration list that the test environment runs finds the factories.
const bool s_Published = PublishStandIns<kClassID_Camera, kClassID_FlareLayer, kClassID_BoxCollider,
                                         kClassID_Rigidbody2D, kClassID_AudioSource, kClassID_AudioListener,
                                         kClassID_ScriptBehaviour>();

// Writes entries such as "Player.Camera:awake4", with "?" when the component has no game object.
void Record(StandInComponent* self, const char* hook)
{
    GameObject* go = self->GetGameObjectPtr();
    StandInJournal().push_back(std::string(go != nullptr ? go->GetObjectName() : "?") + "." +
                               Object::GetClassName(self) + ":" + hook);
}
} // namespace

StandInComponent::~StandInComponent()
{
    // Zero-filled, so a failed name lookup records an empty string.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    ScopedMutexLock lock(s_ThreadsLock);
    s_DestructorThreads.push_back(name);
}

void StandInComponent::OnDeactivated(int mode)
{
    // The base runs first and the entry is written before the callback, so entries made by a
    // re-entrant callback come after this one.
    Behaviour::OnDeactivated(mode);
    Record(this, mode == 1 ? "deactivated1" : "deactivated2");
    if (onDeactivated != nullptr)
        onDeactivated(this);
}

void StandInComponent::WillBeRemoved()
{
    Record(this, "willBeRemoved");
    if (onWillBeRemoved != nullptr)
        onWillBeRemoved(this);
}

void StandInComponent::AwakeAfterLoad(int mode)
{
    Behaviour::AwakeAfterLoad(mode);
    if (mode == 4)
        Record(this, "awake4");
}

std::vector<std::string>& StandInJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

std::vector<std::string> DestructorThreads()
{
    ScopedMutexLock lock(s_ThreadsLock);
    // Returns a copy made under the lock, so the caller can read it while destructors still run.
    return s_DestructorThreads;
}

void ClearDestructorThreads()
{
    ScopedMutexLock lock(s_ThreadsLock);
    s_DestructorThreads.clear();
}

void EnsureLifecycleRuntime()
{
    (void)s_Published;
    EnsureSerializationRuntime();
    GameObject::InitializeClass(); // the active lists
}

GameObject& NewActiveGameObject(const char* name, Transform* father)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    if (father != nullptr)
        static_cast<Transform*>(go.FindTransform())->SetParent(father, 0);
    return go;
}
