#pragma once
// Stand-ins for the classes the loading tests need whose subsystems are not in this tree: a
// renderer that refers to its material (and hears "OnLevelWasLoaded"), and the two level
// managers a scene file may hold. Their factories are published before the class registry is
// built.

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <string>
#include <vector>

class RendererStandIn : public Component
{
public:
    RendererStandIn(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID_MeshRenderer; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(material, "m_Materials");
    }

    PPtr<Object> material;
};

// A texture: an asset that wakes up as soon as it is read.
class TextureStandIn : public NamedObject
{
public:
    TextureStandIn(int label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID_RenderTexture; }
    void AwakeAfterLoad(int mode) override { awakeModes.push_back(mode); }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
    }
    std::vector<int> awakeModes;
};

template <int ID>
class LevelManagerStandIn : public LevelGameManager
{
public:
    LevelManagerStandIn(int label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    int ClassIDOfInstance() const override { return ID; }
};

// "<game object name>:<build index>" for every "OnLevelWasLoaded" a renderer stand-in received,
// while a ScopedLevelLoadedJournal exists.
std::vector<std::string>& LevelLoadedJournal();
class ScopedLevelLoadedJournal
{
public:
    ScopedLevelLoadedJournal();
    ~ScopedLevelLoadedJournal();
};
