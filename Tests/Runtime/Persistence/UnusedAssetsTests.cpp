/*
 * Builds small object graphs, runs UnloadUnusedAssets and asks the loaded-object map which IDs
 * survived. Most graphs end in a texture held by one reference, so a texture that survives shows
 * that its holder was searched and not merely kept. Objects that a pass may delete are remembered
 * by InstanceID, because a pointer to them could dangle afterwards. The object map, the manager
 * slots and the script scan are shared by the whole process, so the tests destroy what they kept
 * alive and put back what they set.
 */
#include "Runtime/Persistence/UnusedAssets.h"

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Tests/Runtime/Persistence/ComponentStandIns.h"
#include "Tests/Runtime/Persistence/LoadingStandIns.h"
#include "Tests/Runtime/Persistence/SampleObject.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
// An asset whose search loads another object, as a reference-remap body that dereferences would.
class LoadsWhenSearched : public EditorExtension
{
public:
    LoadsWhenSearched(int label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID_TextAsset; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The load is compiled only into the reference-remap instantiation, so other transfers of
        // this object create nothing. The null check limits it to one texture however often the
        // object is searched.
        if constexpr (std::is_same_v<TransferFunction, ReferenceRemapSerializer>)
            if (loaded == nullptr)
                loaded = NewSample(kClassID_Texture2D);
        transfer.Transfer(reference, "m_Reference");
    }

    PPtr<Object> reference;
    // Not handed to Transfer, so the search cannot reach the texture through this pointer. The
    // test uses it to look at the texture and destroy it.
    SampleObject* loaded = nullptr;
};
OLVEX_IMPLEMENT_SERIALIZE(LoadsWhenSearched)

bool IsLoaded(InstanceID id)
{
    return FindLoadedObject(id) != nullptr;
}

// Each test starts from a map without garbage, so counts are its own.
class UnusedAssetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureLifecycleRuntime();
        LogCapture quiet;
        // Leftovers of earlier tests go in this pass; otherwise they would be added to
        // report.unloaded, which the tests compare with exact numbers.
        UnloadUnusedAssets(false);
    }

    // A runtime material referring to a texture.
    std::pair<InstanceID, InstanceID> NewMaterialWithTexture()
    {
        SampleObject* texture = NewSample(kClassID_Texture2D);
        SampleObject* material = NewSample(kClassID_Material);
        material->loose = texture;
        // IDs and not pointers: after a pass either object may be gone, and an ID can still be
        // looked up.
        return {material->GetInstanceID(), texture->GetInstanceID()};
    }
};
} // namespace

TEST_F(UnusedAssetsTest, TextureOfADestroyedRenderersMaterialIsUnloadedAndCounted)
{
    GameObject& go = NewActiveGameObject("Board");
    RendererStandIn* renderer = static_cast<RendererStandIn*>(AddComponent(go, kClassID_MeshRenderer, nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    const auto [material, texture] = NewMaterialWithTexture();
    renderer->material = PPtr<Object>(material);

    {
        LogCapture log;
        const UnusedAssetReport report = UnloadUnusedAssets(false);
        // The chain game object, renderer, material, texture is whole here, so nothing may go.
        EXPECT_EQ(report.unloaded, 0);
        EXPECT_TRUE(IsLoaded(material));
        EXPECT_TRUE(IsLoaded(texture));
    }

    // Cuts the chain at the renderer. The material and the texture then have no holder that is
    // reached from a root, which makes the count exactly 2.
    DestroyObjectImmediateChecked(renderer, 0);
    LogCapture log;
    const UnusedAssetReport report = UnloadUnusedAssets(false);
    EXPECT_FALSE(IsLoaded(material));
    EXPECT_FALSE(IsLoaded(texture));
    EXPECT_EQ(report.unloaded, 2);
    EXPECT_EQ(report.loadedNow, static_cast<int>(GetInstanceIDToObjectMap()->size()));

    const std::vector<CapturedLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: " +
                                 std::to_string(report.loadedNow) + ".\n");
    // The timings differ from run to run, so this line is compared by its format string and not by
    // its text.
    EXPECT_EQ(lines[1].format, "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                               "DeleteObjects: %f ms)\n\n");
    EXPECT_GE(report.total, report.markObjects);
    EXPECT_TRUE(IsLoaded(go.GetInstanceID()));
    DestroyObjectImmediateChecked(&go, 0);
}

TEST_F(UnusedAssetsTest, RuntimeObjectsAreKeptOnlyWithHideFlag32)
{
    struct Case
    {
        int hideFlags;
        bool kept;
    };
    // Flag 4 alone does not keep the material, while 32 | 4 = 36 does: bit 32 is tested by itself,
    // and other bits neither help nor hinder.
    for (const Case& c : {Case{0, false}, Case{32, true}, Case{4, false}, Case{32 | 4, true}})
    {
        const auto [material, texture] = NewMaterialWithTexture();
        FindLoadedObject(material)->ApplyHideFlags(c.hideFlags);
        LogCapture log;
        UnloadUnusedAssets(false);
        EXPECT_EQ(IsLoaded(material), c.kept) << c.hideFlags;
        EXPECT_EQ(IsLoaded(texture), c.kept) << c.hideFlags; // searched from the kept material
        // Flag 32 would carry the pair through later passes too, so a kept pair is destroyed by
        // hand.
        if (c.kept)
        {
            DestroyObjectNow(FindLoadedObject(material));
            DestroyObjectNow(FindLoadedObject(texture));
        }
    }
}

TEST_F(UnusedAssetsTest, SceneGameObjectsStayAndUnreferencedPrefabsGoWithTheirComponents)
{
    GameObject& scene = NewActiveGameObject("Scene");
    GameObject& child = NewActiveGameObject("Child", static_cast<Transform*>(scene.FindTransform()));
    GameObject& prefab = NewActiveGameObject("Prefab");
    Component* prefabTransform = prefab.FindTransform();
    // The prefab is created just like the scene objects; the persistent mark on it and on its
    // transform is what makes them collectable.
    prefab.SetIsPersistent(true);
    prefabTransform->SetIsPersistent(true);
    const InstanceID prefabID = prefab.GetInstanceID();
    const InstanceID prefabTransformID = prefabTransform->GetInstanceID();

    LogCapture log;
    const UnusedAssetReport report = UnloadUnusedAssets(false);
    EXPECT_TRUE(IsLoaded(scene.GetInstanceID()));
    EXPECT_TRUE(IsLoaded(child.GetInstanceID()));
    EXPECT_TRUE(IsLoaded(scene.FindTransform()->GetInstanceID()));
    EXPECT_FALSE(IsLoaded(prefabID));
    EXPECT_FALSE(IsLoaded(prefabTransformID));
    // The prefab's game object and its transform count separately.
    EXPECT_EQ(report.unloaded, 2);
    DestroyObjectImmediateChecked(&scene, 0);
}

TEST_F(UnusedAssetsTest, ManagerSlotsAreRootsButLeafManagersAreNotSearched)
{
    struct Case
    {
        const char* name;
        int managerClass;
        bool textureKept;
    };
    const Case cases[] = {
        {"a searched manager keeps what it refers to", kClassID_TextAsset, true},
        {"the resource manager's list reaches nothing", kClassID_ResourceManager, false},
    };
    // Takes the first empty slot, so that no manager already registered is pushed out.
    int freeSlot = 0;
    while (freeSlot < kGameManagerSlotCount && GetGameManagerAt(freeSlot) != nullptr)
        ++freeSlot;
    ASSERT_LT(freeSlot, kGameManagerSlotCount);
    for (const Case& c : cases)
    {
        SampleObject* manager = NewSample(c.managerClass);
        SampleObject* texture = NewSample(kClassID_Texture2D);
        manager->loose = texture;
        const InstanceID textureID = texture->GetInstanceID();
        SetGameManagerAt(freeSlot, manager);
        LogCapture log;
        UnloadUnusedAssets(false);
        EXPECT_TRUE(IsLoaded(manager->GetInstanceID())) << c.name;
        EXPECT_EQ(IsLoaded(textureID), c.textureKept) << c.name;
        // The slot is emptied before the manager is destroyed, so it does not point at a deleted
        // object in between.
        SetGameManagerAt(freeSlot, nullptr);
        DestroyObjectNow(manager);
        DestroyObjectNow(FindLoadedObject(textureID));
    }
}

TEST_F(UnusedAssetsTest, ObjectsLoadedWhileMarkingStopTheSweep)
{
    // Kept, so it is searched; its search loads a texture nobody has seen yet.
    LoadsWhenSearched* loader =
        static_cast<LoadsWhenSearched*>(Object::AssignNewInstanceID(
            ProduceObject<LoadsWhenSearched>(kMemBaseObject, kCreateObjectDefault)));
    loader->ApplyHideFlags(32);
    SampleObject* unused = NewSample(kClassID_Texture2D);
    const InstanceID unusedID = unused->GetInstanceID();

    LogCapture log;
    const UnusedAssetReport report = UnloadUnusedAssets(false);
    EXPECT_TRUE(report.aborted);
    EXPECT_NE(log.All().find("UnloadUnusedAssets incorrect caused some assets to load."), std::string::npos);
    // Nothing refers to this texture, so a completed pass would have deleted it. That it is still
    // loaded shows the sweep was skipped.
    EXPECT_TRUE(IsLoaded(unusedID));
    EXPECT_TRUE(IsLoaded(loader->loaded->GetInstanceID()));
    EXPECT_EQ(log.All().find("Unloading"), std::string::npos);

    // The loaded texture goes first, since its pointer is read from the loader.
    DestroyObjectNow(loader->loaded);
    DestroyObjectNow(loader);
    DestroyObjectNow(unused);
}

namespace
{
// A script scan whose last batch of live script objects reaches the material only when the scan
// ends, as the managed runtime's liveness pass hands over the objects it had not passed on yet.
InstanceID s_MaterialOfLastBatch = InstanceID();
void NoScanBegin(UnusedAssetCollector&, size_t) {}
void NoComponentScan(Object&, UnusedAssetCollector&) {}
void MarkMaterialAtEnd(UnusedAssetCollector& collector)
{
    MarkInstanceID(s_MaterialOfLastBatch, collector);
}
void NoPrepare(Object&) {}
} // namespace

TEST_F(UnusedAssetsTest, WhatTheScriptScanMarksAsItEndsIsSearchedToo)
{
    const auto [material, texture] = NewMaterialWithTexture();
    s_MaterialOfLastBatch = material;
    // Only the end hook marks anything. Neither object has a hide flag or another holder, so both
    // can survive only if marking goes on after that hook has run.
    const UnusedAssetScriptScan scan{&NoScanBegin, &NoComponentScan, &MarkMaterialAtEnd, &NoPrepare};
    SetUnusedAssetScriptScan(&scan);
    {
        LogCapture log;
        UnloadUnusedAssets(true);
    }
    // Unregisters the hooks, so later passes do not call them and mark a stale ID.
    SetUnusedAssetScriptScan(nullptr);
    EXPECT_TRUE(IsLoaded(material));
    EXPECT_TRUE(IsLoaded(texture)) << "the texture of a material a script object holds";
    DestroyObjectNow(FindLoadedObject(material));
    DestroyObjectNow(FindLoadedObject(texture));
}
