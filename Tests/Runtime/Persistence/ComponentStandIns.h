#pragma once
// Stand-ins for component classes whose subsystems are not in this tree (camera, flare layer,
// colliders, rigid bodies, audio, script behaviour). They only record what happens to them: hooks called,
// and the thread their destructor ran on. Their factories are published before the class
// registry is built.

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/Transform.h"

#include <string>
#include <vector>

class StandInComponent : public Behaviour
{
public:
    StandInComponent(int label, ObjectCreationMode mode, int classID) : Behaviour(label, mode), m_ClassID(classID) {}
    ~StandInComponent() override;
    int ClassIDOfInstance() const override { return m_ClassID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void OnDeactivated(int mode) override;
    void WillBeRemoved() override;
    void AwakeAfterLoad(int mode) override;

    // Called from the hook when set (re-entrancy cases).
    void (*onDeactivated)(StandInComponent* self) = nullptr;
    void (*onWillBeRemoved)(StandInComponent* self) = nullptr;

private:
    int m_ClassID;
};

// "<game object name>.<class name>:<hook>" in the order the hooks ran (main thread only).
std::vector<std::string>& StandInJournal();

// Names of the threads stand-in destructors ran on, in order (any thread).
std::vector<std::string> DestructorThreads();
void ClearDestructorThreads();

// The registry, the rule tables and the active lists as the engine has them after start-up.
void EnsureLifecycleRuntime();

// An active game object with a Transform, created through the game-object utilities.
GameObject& NewActiveGameObject(const char* name, Transform* father = nullptr);
