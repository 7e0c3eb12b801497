#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/DataWriter/Recipes/RoomPrefabs.h"
#include "Tools/DataWriter/Recipes/StartSlider.h"

#include "Game/App/AppBootstrap.h"
#include "Game/App/AvatarCache.h"
#include "Game/App/ServicesHolder.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/NoticeTicker.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Start/StartupStatus.h"
#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIClickButton.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObject.h"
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


// The UI root with its camera, the panel manager's object and the notice strip; answers the root.
GameObject* AddSceneUI(WriterKit& kit, std::string* error)
{
    GameObject* root = kit.Object(C::kUIRoot, nullptr);
    auto* scaler = kit.Script<UIRootScaler>(root);
    if (scaler == nullptr || kit.Script<UIPanel>(root) == nullptr)
        return nullptr;
    scaler->scaleMode = UIRootScaler::DesignSize;
    scaler->designWidth = kSceneDesignWidth;
    scaler->designHeight = kSceneDesignHeight;

    GameObject* eye = kit.Object(C::kUICamera, root);
    auto* camera = static_cast<Camera*>(kit.Native(eye, kClassID_Camera));
    if (camera == nullptr || kit.Script<UICamera>(eye) == nullptr || kit.Native(eye, kClassID_AudioListener) == nullptr)
        return nullptr;
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBA{kSceneClearColour[0] / 255.0f, kSceneClearColour[1] / 255.0f,
                                         kSceneClearColour[2] / 255.0f, kSceneClearColour[3] / 255.0f});
    camera->SetOrthographic(true);
    // The start slider has a camera of its own.
    camera->SetCullingMask(~(1 << kStartSliderLayer));
    // The camera sees in its own space, which is the root's scaled one: half the design height.
    camera->SetOrthographicSize(kSceneDesignHeight / 2.0f);
    camera->SetNear(-10.0f);
    camera->SetFar(10.0f);

    GameObject* managerObject = kit.Object(C::kPanelManagerObject, root);
    if (managerObject == nullptr || kit.Script<PanelManager>(managerObject) == nullptr)
        return nullptr;

    // The strip sits along the top edge; its ticker lives on it, and its display (the strip's
    // sprite with the icon and the text) stays hidden until a notice comes.
    GameObject* strip = kit.Object(C::kNoticeStrip, root, 0.0f, kSceneDesignHeight / 2.0f - 20.0f);
    GameObject* display = kit.Object(C::kNoticeSprite, strip, 0.0f, 0.0f, false);
    GameObject* icon = kit.Object(C::kNoticeIcon, display, -kSceneDesignWidth / 2.0f + 20.0f, 0.0f);
    auto* ticker = kit.Script<NoticeTicker>(strip);
    UIAtlasSprite* iconSprite = kit.Sprite(icon, (std::string(N::kIconFramePrefix) + "0").c_str(), 20, 20, 51);
    GameObject* label =
        kit.LabelObject(display, C::kNoticeLabel, std::string(), 12.0f, 0.0f, 16, kSceneDesignWidth - 60, 52, true);
    if (ticker == nullptr || kit.Sprite(display, N::kFrame, kSceneDesignWidth - 8, 28, 50) == nullptr ||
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

// A click handler of a button: the named method of the script component.
void AddClickHandler(UIClickButton& click, OlvexEngine::ScriptBehaviour* target, const char* method)
{
    rt::Ref<EventDelegate> handler = rt::New<EventDelegate>();
    handler->target = rt::Ref<OlvexEngine::ScriptBehaviour>(target);
    handler->methodName = rt::NewStringUtf8(method);
    click.onClick->Add(handler);
}

// The login frame: a title, the account and password boxes and the login button, which submits the
// form through its last box (the login panel hooks the box's submit) and, in the start-up scene,
// shows on the status line that a login was asked for.
bool AddLoginFrame(WriterKit& kit, GameObject* root, float y, StartupStatus* status = nullptr)
{
    GameObject* frame = kit.Frame(root, C::kLoginFrame, 0.0f, y, 280, 200, 10);
    if (frame == nullptr || !kit.LabelObject(frame, C::kTitleLabel, kLoginTitleText, 0.0f, 70.0f, 22, 240, 11, true) ||
        !kit.InputBox(frame, C::kAccountInput, kAccountPlaceholderText, 0.0f, 25.0f, 220, 34, 12))
        return false;
    GameObject* password = kit.InputBox(frame, C::kPasswordInput, kPasswordPlaceholderText, 0.0f, -20.0f, 220, 34, 12, true);
    GameObject* button = kit.Button(frame, C::kLoginButton, kLoginCaptionText, 0.0f, -70.0f, 140, 36, 12);
    auto* field = kit.ScriptOn<UIInput>(password);
    auto* click = kit.ScriptOn<UIClickButton>(button);
    if (field == nullptr || click == nullptr)
        return false;
    AddClickHandler(*click, field, kLoginButtonMethod);
    if (status != nullptr)
        AddClickHandler(*click, status, kStatusLoginMethod);
    return true;
}

// The start-up frame: the progress bar (a fill over a track, at a quarter) and the status label
// with its status line; answers the status line.
StartupStatus* AddStartupFrame(WriterKit& kit, GameObject* root, float y)
{
    GameObject* frame = kit.Frame(root, C::kStartupFrame, 0.0f, y, 280, 70, 10);
    GameObject* bar = kit.Object(C::kProgressBar, frame, 0.0f, -12.0f);
    UIAtlasSprite* track = kit.Sprite(bar, N::kFrame, 240, 16, 11);
    auto* meter = kit.Script<UIProgressMeter>(bar);
    GameObject* fill = kit.Object(C::kProgressFill, bar, -120.0f, 0.0f);
    UIAtlasSprite* fillSprite = kit.Sprite(fill, N::kButton, 60, 12, 12);
    if (track == nullptr || meter == nullptr || fillSprite == nullptr)
        return nullptr;
    fillSprite->pivotPoint = UIWidgetBase::MiddleLeft;
    meter->trackWidget = rt::Ref<UIWidgetBase>(track);
    meter->fillWidget = rt::Ref<UIWidgetBase>(fillSprite);
    meter->storedValue = 0.25f;
    GameObject* line = kit.LabelObject(frame, C::kStatusLabel, kStartupStatusText, 0.0f, 14.0f, 16, 240, 11);
    auto* status = line != nullptr ? kit.Script<StartupStatus>(line) : nullptr;
    if (status == nullptr)
        return nullptr;
    status->statusLabel = rt::Ref<UILabel>(kit.ScriptOn<UILabel>(line));
    status->loginRequestedText = rt::NewStringUtf8(kLoginRequestedText);
    return status->statusLabel ? status : nullptr;
}

} // namespace

bool AddGameScene(ObjectFileBuilder& builder, const char* scene, std::string* error)
{
    WriterKitAssets assets;
    if (!FindWriterKitAssets(builder, &assets, error))
        return false;
    WriterKit kit(builder, assets);
    GameObject* root = AddSceneUI(kit, error);
    if (root == nullptr)
    {
        if (error->empty())
            *error = std::string("the UI of the scene ") + scene + " was not made";
        return false;
    }
    GameObject* background = kit.Object(C::kBackground, root);
    UIAtlasSprite* backgroundSprite = kit.Sprite(background, N::kFrame, kSceneDesignWidth, kSceneDesignHeight, 0);
    if (backgroundSprite == nullptr)
        return false;
    backgroundSprite->colorValue = OlvexEngine::Color(0.35f, 0.45f, 0.6f, 1.0f);

    bool made = true;
    const bool start = std::strcmp(scene, C::kStartScene) == 0;
    if (start)
    {
        GameObject* services = kit.Object(C::kServicesObject, nullptr);
        StartupStatus* status = AddStartupFrame(kit, root, -170.0f);
        made = kit.Script<ServicesHolder>(services) != nullptr && kit.Script<ComponentInstaller>(services) != nullptr &&
               kit.Script<AppBootstrap>(services) != nullptr && kit.Script<WebRequestRunner>(services) != nullptr &&
               kit.Script<AvatarCache>(services) != nullptr && status != nullptr && AddLoginFrame(kit, root, 40.0f, status);
    }
    else if (std::strcmp(scene, C::kLoginScene) == 0)
        made = AddLoginFrame(kit, root, 40.0f);
    else
        made = kit.LabelObject(root, C::kTitleLabel, scene, 0.0f, 180.0f, 24, 280, 5) != nullptr;
    if (made && IsRoomScene(scene) && !AddRoomScene(kit, root, scene, error))
        return false;
    if (!made)
    {
        *error = std::string("the screen of the scene ") + scene + " was not made";
        return false;
    }
    return kit.Finish(error);
}

namespace
{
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

template <int Scene>
bool FillLevel(ObjectFileBuilder& builder, std::string* error)
{
    return AddGameScene(builder, C::kScenes[Scene], error);
}

// A scene's own assets: the preload list of the data's scripts, which loading the scene reads
// before the scene's behaviours.
bool FillSceneAssets(ObjectFileBuilder& builder, std::string* error)
{
    PreloadData* preload = AddPreloadData(builder, error);
    return preload != nullptr && ListDataScripts(builder, *preload, error);
}

template <int... Scenes>
bool RegisterLevels(std::integer_sequence<int, Scenes...>)
{
    (DataFileRecipeRegistration({LevelFileName(Scenes + 1), 15, false, true, &FillLevel<Scenes + 1>}), ...);
    (DataFileRecipeRegistration({SharedAssetsFileName(Scenes + 1), 15, false, true, &FillSceneAssets}), ...);
    return true;
}

const bool s_Levels = RegisterLevels(std::make_integer_sequence<int, C::kSceneCount - 1>());
} // namespace
