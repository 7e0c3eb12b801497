#include "Tools/DataWriter/Recipes/LoginScreens.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/LoadingScreen.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;

rt::Ref<OlvexEngine::GameObject> LoginObjectRef(GameObject* go)
{
    return go != nullptr
               ? rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)))
               : nullptr;
}

// The failure panel: a frame that takes the taps meant for the screen beneath, its message, the
// label naming the step and the quit button.
GameObject* StartupFailurePrefab(WriterKit& kit)
{
    constexpr int32_t depth = 100;
    GameObject* frame = kit.Frame(nullptr, "StartupFailure", 0.0f, 0.0f, 280, 170, depth);
    if (frame == nullptr || !kit.Collider(frame, 280.0f, 170.0f) ||
        kit.LabelObject(frame, C::kBoxText, kStartupFailureText, 0.0f, 50.0f, 16, 250, depth + 1) == nullptr)
        return nullptr;
    GameObject* step = kit.LabelObject(frame, C::kStartupFailureStep, std::string(), 0.0f, 10.0f, 16, 250, depth + 1);
    GameObject* quit = kit.Button(frame, C::kStartupFailureQuit, kStartupQuitCaption, 0.0f, -50.0f, 120, 36, depth + 2);
    auto* panel = kit.Script<StartupFailurePanel>(frame);
    if (step == nullptr || quit == nullptr || panel == nullptr)
        return nullptr;
    panel->quitButton = LoginObjectRef(quit);
    panel->stepLabelObject = LoginObjectRef(step);
    return frame;
}
} // namespace

GameObject* AddLoginFrame(WriterKit& kit, GameObject* root, float y, bool shown, std::string* error)
{
    // Made inactive (when hidden) before anything joins it, so nothing under it is ever woken here.
    GameObject* frame = kit.Object(C::kLoginFrame, root, 0.0f, y, shown);
    GameObject* title = kit.Sprite(frame, N::kFrame, 280, 240, 10)
                            ? kit.LabelObject(frame, C::kTitleLabel, kLoginTitleText, 0.0f, 90.0f, 22, 240, 11, true)
                            : nullptr;
    GameObject* account = kit.InputBox(frame, C::kAccountInput, kAccountPlaceholderText, 0.0f, 45.0f, 220, 34, 12);
    GameObject* password = kit.InputBox(frame, C::kPasswordInput, kPasswordPlaceholderText, 0.0f, 0.0f, 220, 34, 12, true);
    GameObject* login = kit.Button(frame, C::kLoginButton, kLoginCaptionText, -60.0f, -50.0f, 100, 36, 12);
    GameObject* quick = kit.Button(frame, C::kQuickStartButton, kQuickStartCaptionText, 60.0f, -50.0f, 100, 36, 12);
    // Hidden until a logon is in flight.
    GameObject* connecting = kit.Object(C::kConnectingIndicator, frame, 0.0f, -95.0f, false);
    UILabel* connectingLabel = kit.Label(connecting, kConnectingText, 16, 240, 20);
    auto* panel = kit.Script<LoginPanel>(frame);
    if (title == nullptr || account == nullptr || password == nullptr || login == nullptr || quick == nullptr ||
        connectingLabel == nullptr || panel == nullptr)
    {
        *error = "the login frame was not made";
        return nullptr;
    }
    connectingLabel->depth = 11;
    panel->loginButton = LoginObjectRef(login);
    panel->accountInput = LoginObjectRef(account);
    panel->passwordInput = LoginObjectRef(password);
    panel->quickStartButton = LoginObjectRef(quick);
    panel->connectingIndicator = LoginObjectRef(connecting);
    return frame;
}

bool AddStartupScreen(WriterKit& kit, GameObject* root, float y, GameObject* services, GameObject* content,
                      std::string* error)
{
    // The bar's fill grows rightwards from the track's left edge.
    GameObject* frame = kit.Frame(root, C::kStartupScreen, 0.0f, y, kStartupBarWidth + 14, 70, 10);
    GameObject* bar = frame ? kit.Object(C::kProgressBar, frame, 0.0f, -12.0f) : nullptr;
    UIAtlasSprite* track = bar ? kit.Sprite(bar, N::kFrame, kStartupBarWidth, 16, 11) : nullptr;
    GameObject* fill = bar ? kit.Object(C::kProgressFill, bar, -kStartupBarWidth / 2.0f, 0.0f) : nullptr;
    UIAtlasSprite* fillSprite = fill ? kit.Sprite(fill, N::kButton, 0, 12, 12) : nullptr;
    GameObject* status = frame ? kit.LabelObject(frame, C::kStatusLabel, kStartupStatusText, 0.0f, 14.0f, 16, 280, 11)
                               : nullptr;
    auto* screen = frame ? kit.Script<StartupCheckScreen>(frame) : nullptr;
    if (track == nullptr || fillSprite == nullptr || status == nullptr || screen == nullptr)
    {
        *error = "the start-up screen was not made";
        return false;
    }
    fillSprite->pivotPoint = UIWidgetBase::MiddleLeft;
    screen->servicesObject = LoginObjectRef(services);
    screen->barObject = LoginObjectRef(fill);
    screen->statusLabelObject = LoginObjectRef(status);
    screen->contentObject = LoginObjectRef(content);
    return true;
}

bool AddLoadingScreen(WriterKit& kit, GameObject* root, float y, std::string* error)
{
    // The bar grows rightwards from the track's left edge, as the start-up bar does.
    constexpr int32_t width = static_cast<int32_t>(SceneLoadingScreen::kBarFullWidth);
    GameObject* frame = kit.Frame(root, C::kLoadingScreen, 0.0f, y, width + 14, 70, 10);
    GameObject* track = frame ? kit.Object(C::kProgressBar, frame, 0.0f, -12.0f) : nullptr;
    UIAtlasSprite* trackSprite = track ? kit.Sprite(track, N::kFrame, width, 16, 11) : nullptr;
    GameObject* bar = track ? kit.Object(C::kLoadingBar, track, -width / 2.0f, 0.0f) : nullptr;
    UIAtlasSprite* barSprite = bar ? kit.Sprite(bar, N::kButton, 0, 12, 12) : nullptr;
    GameObject* label = frame ? kit.LabelObject(frame, C::kStatusLabel, kLoadingText, 0.0f, 14.0f, 16, 280, 11) : nullptr;
    auto* screen = frame ? kit.Script<SceneLoadingScreen>(frame) : nullptr;
    if (trackSprite == nullptr || barSprite == nullptr || label == nullptr || screen == nullptr)
    {
        *error = "the loading screen was not made";
        return false;
    }
    barSprite->pivotPoint = UIWidgetBase::MiddleLeft;
    screen->progressBar = LoginObjectRef(bar);
    return true;
}

bool AddLoginPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    GameObject* failure = StartupFailurePrefab(kit);
    if (failure == nullptr)
    {
        *error = std::string("the prefab ") + C::kStartupFailurePrefab + " was not made";
        return false;
    }
    paths.emplace_back(C::kStartupFailurePrefab, failure);
    return true;
}
