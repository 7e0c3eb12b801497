#pragma once
// BuildSettings: the build the player runs from. The scene list (the position of a scene is its
// index), a few feature switches that rendering and the player loop read directly, the engine
// version text of the data and the preferred graphics APIs.
//
// Scene 0 is read from "mainData" (which also holds the global managers), scene i from
// "level<i-1>"; the build always has a scene 0, with an empty name when the list was empty.
//
// Written only while the global managers load at start-up, read-only afterwards (worker threads
// read the shadow switches without a lock).
// Failures: none reported here; an index outside the scenes answers the empty string and an
// unknown scene name -1, for the scene loader to report.
//
// Serialized form (class version 2, root "Base" typed "BuildSettings"): "scenes",
// "preloadedPlugins" (vectors of strings), nine bools, alignment, "m_Version", the maps
// "runtimeClassHashes" (int -> Hash128) and "scriptHashes" (Hash128 -> Hash128), "m_GraphicsAPIs".

#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StoredMap.h"
#include "Services/Utility/ValueTypes.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class BuildSettings : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_BuildSettings;
    static constexpr const char* kDefaultVersion = "1.6.0";

    BuildSettings(int memoryLabel, ObjectCreationMode mode);

    // Derives the level file names and the version number; gives an empty build its scene 0.
    void AwakeAfterLoad(int awakeMode) override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "BuildSettings"; }
    OLVEX_DECLARE_SERIALIZE

    // The data file of a scene index; "" outside the list.
    std::string GetLevelFileName(int index) const;
    // The first scene whose name equals `name`, ignoring ASCII case; -1 when none does.
    int FindSceneIndex(const std::string& name) const;
    // The scene's file name without folders and extension; "" outside the list.
    std::string GetSceneName(int index) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(scenes, "scenes");
        transfer.Transfer(preloadedPlugins, "preloadedPlugins");
        transfer.Transfer(hasRenderTexture, "hasRenderTexture");
        transfer.Transfer(isEmbedded, "isEmbedded");
        transfer.Transfer(hasShadows, "hasShadows");
        transfer.Transfer(hasSoftShadows, "hasSoftShadows");
        transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
        transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
        transfer.Transfer(isDebugBuild, "isDebugBuild");
        transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
        transfer.Transfer(hasClusterRendering, "hasClusterRendering");
        transfer.Align();
        transfer.Transfer(m_Version, "m_Version");
        transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
        transfer.Transfer(scriptHashes, "scriptHashes");
        transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    }

    // Stored.
    std::vector<std::string> scenes;
    std::vector<std::string> preloadedPlugins;
    bool hasRenderTexture = true;
    bool isEmbedded = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    std::string m_Version = kDefaultVersion;
    StoredMap<StoredPair<int32_t, Hash128>> runtimeClassHashes;
    StoredMap<StoredPair<Hash128, Hash128>> scriptHashes;
    std::vector<int32_t> m_GraphicsAPIs; // 8 OpenGL ES 2.0, 11 OpenGL ES 3, 16 Metal; preferred first

    // Derived when loaded.
    std::vector<std::string> levelFileNames;
    uint32_t versionNumber;
};

// The manager in its slot of the manager table; null before the global managers load.
BuildSettings* BuildSettingsInstance();
// The same slot, for callers that only ask whether the build settings exist.
inline BuildSettings* BuildSettingsInstancePtr() { return BuildSettingsInstance(); }

// The build's feature switches as the renderers read them; all on before the settings load (or
// while the slot holds another manager). Soft and local-light shadows need shadows; render
// textures gate their creation and every camera feature (and shadow map) drawn through one.
bool BuildHasRenderTextures();
bool BuildHasShadows();
bool BuildHasSoftShadows();
bool BuildHasLocalLightShadows();
