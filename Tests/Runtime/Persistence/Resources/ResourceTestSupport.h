#pragma once
// Stand-ins for the asset classes whose subsystems are not in this tree (texture, font, shader,
// script asset, text asset) and a component holding references (under the mesh filter's class
// id), published under their class ids before the registry is built. Every awakening is written
// to a journal as "<class name>#<value>:<mode>".

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <string>
#include <vector>

class StandInAsset : public NamedObject
{
public:
    StandInAsset(int label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int ClassIDOfInstance() const override { return classID; }
    void AwakeAfterLoad(int mode) override;
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
    }

    int classID = kClassID_TextAsset;
    int32_t value = 0;
};

class LinkComponent : public Component
{
public:
    static constexpr int kClassID = kClassID_MeshFilter;
    LinkComponent(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    void AwakeAfterLoad(int mode) override;
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(sibling, "m_Sibling");
        transfer.Transfer(asset, "m_Asset");
    }

    int32_t value = 0;
    std::string text;
    PPtr<Object> sibling;
    PPtr<Object> asset;
};

// A script component (class 114) whose scripting part is the bridge's business; it stores one
// number so its copy can be seen.
class ScriptStandIn : public Behaviour
{
public:
    ScriptStandIn(int label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID_ScriptBehaviour; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
    }

    int32_t value = 0;
};

std::vector<std::string>& AwakeJournal();

// The registry, rule tables and active lists as the engine has them after start-up.
void EnsureResourceTestRuntime();

// A stand-in asset with a new runtime id.
StandInAsset* NewStandInAsset(int classID, const char* name, int32_t value);
// An active game object with a Transform (or RectTransform) under father when given.
GameObject& NewSceneObject(const char* name, Transform* father = nullptr, bool rect = false);
Transform* TransformOf(GameObject& go);
// The stored form of a stand-in asset without a name: little-endian, as files of this machine.
std::vector<uint8_t> StandInAssetData(int32_t value);
