#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/DataWriter/Recipes/LobbyScreens.h"
#include "Tools/DataWriter/Recipes/LoginScreens.h"
#include "Tools/DataWriter/Recipes/RoomPrefabs.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/Recipes/StartSlider.h"
#include "Tools/DataWriter/Recipes/StartSprite.h"
#include "Tools/DataWriter/Recipes/TableLighting.h"
#include "Tools/DataWriter/Recipes/TableScenes.h"

#include "Game/App/AppBootstrap.h"
#include "Game/App/AvatarCache.h"
#include "Game/App/BridgeReceiver.h"
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/ServicesHolder.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/NoticeTicker.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/WriterKit.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;


// What a scene's UI is laid out for: the landscape screen.
struct SceneDesign
{
    int32_t width, height;
    bool landscape;
};
constexpr SceneDesign kLandscapeDesign{kSceneDesignWidth, kSceneDesignHeight, true};

// A fit of the object to the screen (the UI camera's view) in `mode`, by `fraction` of its size.
bool FitToScreen(WriterKit& kit, GameObject* go, int32_t mode, OlvexEngine::Vector2 fraction)
{
    auto* fit = kit.Script<UIStretchFit>(go);
    if (fit == nullptr)
        return false;
    fit->ctor();
    fit->mode = mode;
    fit->sizeFraction = fraction;
    return true;
}

// The UI root with its camera, the panel manager's object and the notice strip; answers the root.
GameObject* AddSceneUI(WriterKit& kit, const SceneDesign& design, std::string* error)
{
    GameObject* root = kit.Object(C::kUIRoot, nullptr);
    auto* scaler = kit.Script<UIRootScaler>(root);
    // The scene's fixed texts in the player's language.
    if (scaler == nullptr || kit.Script<UIPanel>(root) == nullptr || kit.Script<ScreenTexts>(root) == nullptr)
        return nullptr;
    scaler->scaleMode = UIRootScaler::DesignSize;
    scaler->designWidth = design.width;
    scaler->designHeight = design.height;
    // The landscape design fits whole on any screen; the tables' spans the screen's height.
    scaler->widthMustFit = design.landscape;
    scaler->heightMustFit = true;

    GameObject* eye = kit.Object(C::kUICamera, root);
    auto* camera = static_cast<Camera*>(kit.Native(eye, kClassID_Camera));
    // Its GUI layer draws the screen-space texts and textures (a tester's frame-rate display).
    if (camera == nullptr || kit.Script<UICamera>(eye) == nullptr || kit.Native(eye, kClassID_AudioListener) == nullptr ||
        kit.Native(eye, kClassID_GUILayer) == nullptr)
        return nullptr;
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBA{kSceneClearColour[0] / 255.0f, kSceneClearColour[1] / 255.0f,
                                         kSceneClearColour[2] / 255.0f, kSceneClearColour[3] / 255.0f});
    camera->SetOrthographic(true);
    // The start slider and the start sprite have cameras of their own.
    camera->SetCullingMask(~(1 << kStartSliderLayer | 1 << kStartSpriteLayer));
    // The camera sees in its own space, which is the root's scaled one: half the design height.
    camera->SetOrthographicSize(design.height / 2.0f);
    // A screen narrower than the landscape design's 960 units (at its 640 units of height) gives the
    // root a taller height, the whole design fitting: the camera's space grows with it, so that the
    // camera sees that height (on the landscape screens its scale stays 1).
    const float perUnit = 1.0f / float(design.height);
    if (design.landscape && !FitToScreen(kit, eye, UIStretchFit::FromHeight, OlvexEngine::Vector2(perUnit, perUnit)))
        return nullptr;
    camera->SetNear(-10.0f);
    camera->SetFar(10.0f);

    GameObject* managerObject = kit.Object(C::kPanelManagerObject, root);
    if (managerObject == nullptr || kit.Script<PanelManager>(managerObject) == nullptr)
        return nullptr;

    // The strip sits along the top edge; its ticker lives on it, and its display (the strip's
    // sprite with the icon and the text) stays hidden until a notice comes. On the landscape screen
    // it spans the narrowest one.
    const int32_t stripWidth = design.landscape ? int32_t(2.0f * kSafeHalfWidth) : design.width - 8;
    const int32_t stripHeight = design.landscape ? 44 : 28;
    const int32_t iconSide = design.landscape ? 32 : 20;
    GameObject* strip = kit.Object(C::kNoticeStrip, root, 0.0f, design.height / 2.0f - (design.landscape ? 26.0f : 20.0f));
    GameObject* display = kit.Object(C::kNoticeSprite, strip, 0.0f, 0.0f, false);
    GameObject* icon = kit.Object(C::kNoticeIcon, display, -stripWidth / 2.0f + iconSide / 2.0f + 6.0f, 0.0f);
    auto* ticker = kit.Script<NoticeTicker>(strip);
    UIAtlasSprite* iconSprite =
        kit.Sprite(icon, (std::string(N::kIconFramePrefix) + "0").c_str(), iconSide, iconSide, 51);
    GameObject* label = kit.LabelObject(display, C::kNoticeLabel, std::string(), design.landscape ? 20.0f : 12.0f, 0.0f,
                                        design.landscape ? kSmallTextSize : 16, stripWidth - (design.landscape ? 80 : 52),
                                        52, true);
    if (ticker == nullptr || kit.Sprite(display, N::kFrame, stripWidth, stripHeight, 50) == nullptr ||
        iconSprite == nullptr || label == nullptr)
    {
        *error = "the notice strip was not made";
        return nullptr;
    }
    ticker->display = rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(display)));
    ticker->icon = rt::Ref<UIAtlasSprite>(iconSprite);
    ticker->label = rt::Ref<UILabel>(kit.ScriptOn<UILabel>(label));
    ticker->framePrefix = rt::NewStringUtf8(N::kIconFramePrefix);
    ticker->firstFrameIndex = 1;
    ticker->lastFrameIndex = N::kIconFrameCount;
    return root;
}

} // namespace

bool AddGameScene(ObjectFileBuilder& builder, const char* scene, std::string* error)
{
    WriterKitAssets assets;
    if (!FindWriterKitAssets(builder, &assets, error))
        return false;
    WriterKit kit(builder, assets);
    const SceneDesign& design = kLandscapeDesign;
    GameObject* root = AddSceneUI(kit, design, error);
    if (root == nullptr)
    {
        if (error->empty())
            *error = std::string("the UI of the scene ") + scene + " was not made";
        return false;
    }
    GameObject* background = kit.Object(C::kBackground, root);
    UIAtlasSprite* backgroundSprite = kit.Sprite(background, N::kFrame, design.width, design.height, 0);
    if (backgroundSprite == nullptr)
        return false;
    backgroundSprite->colorValue = OlvexEngine::Color(kSceneBackgroundColour[0], kSceneBackgroundColour[1],
                                                      kSceneBackgroundColour[2], kSceneBackgroundColour[3]);
    // Whatever the screen's width, the background covers it.
    if (design.landscape && !FitToScreen(kit, background, UIStretchFit::WidthAndHeight, OlvexEngine::Vector2(1.0f, 1.0f)))
        return false;

    bool made = true;
    const bool start = std::strcmp(scene, C::kStartScene) == 0;
    if (start)
    {
        // The runner wakes before the game data, whose own user asks the web side for the address.
        GameObject* services = kit.Object(C::kServicesObject, nullptr);
        GameObject* music = kit.Object("Music", services);
        made = kit.Script<ServicesHolder>(services) != nullptr && kit.Script<ComponentInstaller>(services) != nullptr &&
               kit.Script<AppBootstrap>(services) != nullptr && kit.Script<WebRequestRunner>(services) != nullptr &&
               kit.Script<GameData>(services) != nullptr && kit.Script<GameFlowController>(services) != nullptr &&
               kit.Script<AvatarCache>(services) != nullptr && kit.Script<GameSoundPlayer>(services) != nullptr &&
               kit.Native(music, kClassID_AudioSource) != nullptr;
        // The shell's receiver names its own object, so it has one.
        made = made && kit.Script<BridgeReceiver>(kit.Object(C::kBridgeObject, nullptr)) != nullptr;
        GameObject* login = made ? AddLoginFrame(kit, root, kLoginFrameY, false, error) : nullptr;
        made = login != nullptr && AddStartupScreen(kit, root, kStartupScreenY, services, login, error);
    }
    else if (std::strcmp(scene, C::kLoginScene) == 0)
        made = AddLoginFrame(kit, root, kLoginFrameY, true, error) != nullptr;
    else if (std::strcmp(scene, C::kLoadingScene) == 0)
        made = kit.LabelObject(root, C::kTitleLabel, scene, 0.0f, 120.0f, kTitleSize, 600, 5) != nullptr &&
               AddLoadingScreen(kit, root, -40.0f, error);
    else if (std::strcmp(scene, C::kLobbyScene) == 0)
        made = AddLobbyScene(builder, kit, root, error);
    else if (!IsTableScene(scene))
        // The scene's name in the lower left corner, out of the way of the room's header. A table
        // shows its rule name instead, and has no room for another title.
        made = kit.LabelObject(root, C::kTitleLabel, scene, -kSafeHalfWidth + 150.0f, -kHalfHeight + 30.0f,
                               kSmallTextSize, 300, 5) != nullptr;
    if (made && IsTableScene(scene) && !AddTableScene(kit, root, scene, error))
        return false;
    if (made && IsRoomScene(scene) && !AddRoomScene(kit, root, scene, error))
        return false;
    if (!made)
    {
        *error = std::string("the screen of the scene ") + scene + " was not made" + (error->empty() ? "" : ": " + *error);
        return false;
    }
    return kit.Finish(error);
}

// Scene n (n >= 1) is "level<n-1>" and its assets "sharedassets<n>.assets".
const char* LevelFileName(int scene)
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int i = 1; i < C::kSceneCount; ++i)
            all.push_back("level" + std::to_string(i - 1));
        return all;
    }();
    return names[scene - 1].c_str();
}

int SceneNumber(const char* scene)
{
    for (int i = 0; i < C::kSceneCount; ++i)
        if (std::strcmp(C::kScenes[i], scene) == 0)
            return i;
    return -1;
}

namespace
{

const char* SharedAssetsFileName(int scene)
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int i = 1; i < C::kSceneCount; ++i)
            all.push_back("sharedassets" + std::to_string(i) + ".assets");
        return all;
    }();
    return names[scene - 1].c_str();
}

} // namespace

const char* SceneAssetsFileName(const char* scene)
{
    for (int i = 1; i < C::kSceneCount; ++i)
        if (std::strcmp(C::kScenes[i], scene) == 0)
            return SharedAssetsFileName(i);
    return nullptr;
}

namespace
{
template <int Scene>
bool FillLevel(ObjectFileBuilder& builder, std::string* error)
{
    return AddGameScene(builder, C::kScenes[Scene], error);
}

// A scene's own assets: the preload list of the data's scripts, which loading the scene reads
// before the scene's behaviours, and for table D its felt's package.
template <int Scene>
bool FillSceneAssets(ObjectFileBuilder& builder, std::string* error)
{
    PreloadData* preload = AddPreloadData(builder, error);
    if (preload == nullptr || !ListDataScripts(builder, *preload, error))
        return false;
    return std::strcmp(C::kScenes[Scene], C::kTableSceneD) != 0 || AddTableFeltPackage(builder, error);
}

template <int... Scenes>
bool RegisterLevels(std::integer_sequence<int, Scenes...>)
{
    (DataFileRecipeRegistration({LevelFileName(Scenes + 1), 15, false, true, &FillLevel<Scenes + 1>}), ...);
    (DataFileRecipeRegistration({SharedAssetsFileName(Scenes + 1), 15, false, true, &FillSceneAssets<Scenes + 1>}), ...);
    return true;
}

const bool s_Levels = RegisterLevels(std::make_integer_sequence<int, C::kSceneCount - 1>());
} // namespace
