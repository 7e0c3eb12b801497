#pragma once
// The object model as the engine starts it, once per test process: start-up hooks, the class
// table (with small stand-in components for a few classes owned by other areas), the
// derivation table, the message registry and the handler table. Components record what
// happens to them in a shared journal.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"

#include <string>
#include <vector>

// Events as "<name>:<what>" in the order they happened.
std::vector<std::string>& Journal();

// A component of any class id, named so the journal can tell instances apart.
class RecordingComponent : public Component
{
public:
    RecordingComponent(int label, ObjectCreationMode mode, int classID) : Component(label, mode), m_ClassID(classID) {}
    int ClassIDOfInstance() const override { return m_ClassID; }
    void AwakeAfterLoad(int mode) override;
    void OnDeactivated(int mode) override;
    int MessageMaskOfInterest() const override { return interest; }
    void OnMessageMaskChanged(int mask) override { seenMask = mask; }

    std::string tag;
    int interest = 0;
    int seenMask = -1;
    // Called from OnDeactivated when set (re-entrancy cases).
    void (*onDeactivated)(RecordingComponent* self) = nullptr;

private:
    int m_ClassID;
};

// Class ids given a RecordingComponent factory: MeshRenderer, SpriteRenderer, Camera,
// ScriptBehaviour, MeshFilter.
void EnsureObjectModel();

GameObject* NewGameObject(const char* name);
// A component of the class, created through its factory with a new runtime id.
RecordingComponent* NewRecordingComponent(int classID, const char* tag);
Transform* AddTransform(GameObject* go);
void DestroyGameObjectAndComponents(GameObject* go);
