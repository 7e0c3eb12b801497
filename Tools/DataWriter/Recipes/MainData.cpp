// "mainData": every global manager the player loads at start-up, each with its defaults, the
// script images (the engine's, then the game's), and build settings listing the first scene (scene 0 is read from this file); "sharedassets0.assets":
// the assets of scene 0, which loading the scene opens first: the card back texture. The UI
// shaders live in mainData too, named in its script mapper, and so do scene 0's camera and quad and
// the toolkit's atlases (drawn on the toolkit's default shader).
#include "Classes/Olvex/EngineAreaClasses.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/SettingsClasses.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/Recipes/StartScene.h"
#include "Tools/DataWriter/ShaderAssets.h"
#include "Tools/DataWriter/TextureAssets.h"
#include "Tools/DataWriter/ToolkitAssets.h"

extern const uint8_t kImage_card_back[];
extern const size_t kImage_card_back_size;

namespace
{
// The program registers its classes from what is published when it starts: publish first
// (the table written here is constant-initialised, so this is safe before main).
const bool s_ClassesPublished = [] {
    PublishSettingsClasses();
    PublishResourceManagerClass();
    PublishEngineAreaClasses();
    return true;
}();

bool FillMainData(ObjectFileBuilder& builder, std::string* error)
{
    const int managers[] = {
        kClassID_PlayerSettings,   kClassID_InputManager,          kClassID_TagManager,
        kClassID_AudioManager,     kClassID_ScriptMapper,          kClassID_ScriptAssemblyManager,
        kClassID_GraphicsSettings, kClassID_TimeManager,           kClassID_DelayedCallManager,
        kClassID_PhysicsManager,   kClassID_BuildSettings,         kClassID_QualitySettings,
        kClassID_ResourceManager,  kClassID_NetworkManager,        kClassID_MasterServerInterface,
        kClassID_Physics2DSettings, kClassID_RuntimeInitializeOnLoadManager,
    };
    ScriptMapper* mapper = nullptr;
    for (int classID : managers)
    {
        Object* manager = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
        {
            *error = std::string("no factory for the manager ") + GetClassNameOfID(classID);
            return false;
        }
        manager->ResetToDefaults();
        if (classID == kClassID_BuildSettings)
            static_cast<BuildSettings*>(manager)->scenes = {"Assets/Scenes/Start.x"};
        if (classID == kClassID_ScriptAssemblyManager)
            static_cast<ScriptAssemblyManager*>(manager)->m_AssemblyNames = {"OlvexEngine.dll", "Assembly - Game.dll"};
        if (classID == kClassID_ScriptMapper)
            mapper = dynamic_cast<ScriptMapper*>(manager);
        if (builder.AddOwnedObject(manager) == 0)
        {
            *error = std::string("the manager ") + GetClassNameOfID(classID) + " was not added";
            return false;
        }
    }
    if (mapper == nullptr)
    {
        *error = "the script mapper is not the shader system's";
        return false;
    }
    return AddShippedShadersToMainData(builder, *mapper, error) && AddStartScene(builder, *mapper, error) &&
           AddToolkitAtlases(builder, *mapper, error);
}

bool FillSceneAssets(ObjectFileBuilder& builder, std::string* error)
{
    Texture2D* cardBack = MakeTexture2DFromImage("CardBack", kImage_card_back, kImage_card_back_size,
                                                 TextureAssetOptions{}, error);
    if (cardBack == nullptr)
        return false;
    if (builder.AddOwnedObject(cardBack) == 0)
    {
        *error = "the card back texture was not added";
        return false;
    }
    return true;
}

const DataFileRecipeRegistration s_MainData({"mainData", 15, false, true, &FillMainData});
const DataFileRecipeRegistration s_SceneAssets({"sharedassets0.assets", 15, false, true, &FillSceneAssets});
} // namespace
