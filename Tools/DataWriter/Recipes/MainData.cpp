// "mainData": every global manager the player loads at start-up, each with its defaults, the
// script images (the engine's, then the game's), the tags the game names and build settings
// listing the game's scenes in ContentNames order (scene 0, the start-up scene, is read from this
// file); "sharedassets0.assets": the assets of scene 0, which loading the scene opens first: the
// card back texture, and the data's scripts with the preload list that names them. The UI shaders live in mainData too, named in its script mapper, and so do
// the toolkit's atlases (drawn on the toolkit's default shader) and the start-up scene's objects.
// The resources recipe fills the resource manager's path table.
#include "Classes/Olvex/EngineAreaClasses.h"
#include "Game/App/AppClasses.h"
#include "Game/Screens/ScreenClasses.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/ScreenClasses.h"
#include "Game/UIToolkit/ToolkitClasses.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Persistence/LoadOperations.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/SettingsClasses.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/Recipes/BundleInfo.h"
#include "Tools/DataWriter/Recipes/PeerScene.h"
#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/DataWriter/Recipes/StartRigs.h"
#include "Tools/DataWriter/Recipes/StartSlider.h"
#include "Tools/DataWriter/Recipes/StartSprite.h"
#include "Tools/DataWriter/ShaderAssets.h"
#include "Tools/DataWriter/TextureAssets.h"
#include "Tools/DataWriter/ToolkitAssets.h"
#include "Tools/DataWriter/WriterKit.h"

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
    PublishLoadingClasses();
    PublishToolkitClasses();
    PublishAppClasses();
    PublishScreenClasses();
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
        {
            std::vector<std::string>& scenes = static_cast<BuildSettings*>(manager)->scenes;
            scenes.clear();
            for (const char* scene : ContentNames::kScenes)
                scenes.push_back(ContentNames::SceneAssetPath(scene));
        }
        if (classID == kClassID_PlayerSettings)
        {
            // The bundle's Info.plist lists the same orientations (the first one follows the
            // device, auto-rotation).
            auto* settings = static_cast<PlayerSettings*>(manager);
            settings->allowedAutorotateToPortrait = kGameOrientations.portrait;
            settings->allowedAutorotateToPortraitUpsideDown = kGameOrientations.portraitUpsideDown;
            settings->allowedAutorotateToLandscapeRight = kGameOrientations.landscapeRight;
            settings->allowedAutorotateToLandscapeLeft = kGameOrientations.landscapeLeft;
        }
        if (classID == kClassID_QualitySettings)
        {
            // The game's flat screens are drawn in axis-aligned quads: no level asks the main
            // surface for multisampling, which would only cost each frame a resolve.
            for (QualitySetting& level : static_cast<QualitySettings*>(manager)->Levels())
                level.antiAliasing = 0;
        }
        if (classID == kClassID_Physics2DSettings)
        {
            // The game's 2D settings ask for the step limits its Box2D was built with: the
            // library cannot take others, and would say so at every start.
            static_cast<Physics2DSettings*>(manager)->MatchSolverStepLimits();
        }
        if (classID == kClassID_GraphicsSettings)
            SetDeferredPathShaders(builder, *static_cast<GraphicsSettings*>(manager));
        if (classID == kClassID_TagManager)
            static_cast<TagManager*>(manager)->RegisterTag(TagManager::kFirstUserTag, ContentNames::kHandColumnTag);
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
    return AddDataScripts(error) && AddShippedShadersToMainData(builder, *mapper, error) &&
           AddToolkitAtlases(builder, *mapper, error) && AddGameScene(builder, ContentNames::kStartScene, error) &&
           (!WriterOptions().startSlider || AddStartSlider(builder, *mapper, error)) &&
           (!WriterOptions().startRigs || AddStartRigs(builder, error)) &&
           AddStartSprite(builder, error) &&
           (!WriterOptions().peerScene || AddPeerSceneObject(builder, error));
}

bool FillSceneAssets(ObjectFileBuilder& builder, std::string* error)
{
    // The preload list first (path 1): the data's scripts join it as they are added here.
    if (AddPreloadData(builder, error) == nullptr)
        return false;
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
