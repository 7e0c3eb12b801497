#include "Tools/DataWriter/Recipes/LoginScreens.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/LoadingScreen.h"
#include "Game/Screens/Login/AccountForms.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/UIToggleSwitch.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/WriterKit.h"

#include <type_traits>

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

rt::Ref<UIInput> InputRef(WriterKit& kit, GameObject* go)
{
    return go != nullptr ? rt::Ref<UIInput>(kit.ScriptOn<UIInput>(go)) : nullptr;
}

// A form's frame with its title; answers the frame (null when not made).
GameObject* FormFrame(WriterKit& kit, const char* name, const char* title, int32_t height)
{
    constexpr int32_t depth = 100;
    GameObject* frame = kit.Frame(nullptr, name, 0.0f, 0.0f, 280, height, depth);
    if (frame == nullptr || !kit.Collider(frame, 280.0f, float(height)) ||
        kit.LabelObject(frame, C::kTitleLabel, title, 0.0f, height / 2.0f - 22.0f, 18, 250, depth + 1) == nullptr)
        return nullptr;
    return frame;
}

GameObject* FormInput(WriterKit& kit, GameObject* parent, const char* name, const char* placeholder, float y,
                      bool password = false)
{
    return kit.InputBox(parent, name, placeholder, 0.0f, y, 220, 32, 102, password);
}

// The update prompts: a text, update and (for the optional one) later.
GameObject* UpdatePromptPrefab(WriterKit& kit, const char* name, bool later)
{
    GameObject* frame = FormFrame(kit, name, kUpdateTitleText, 170);
    if (frame == nullptr || kit.LabelObject(frame, C::kBoxText, kUpdateText, 0.0f, 15.0f, 16, 250, 101) == nullptr)
        return nullptr;
    GameObject* update = kit.Button(frame, C::kUpdateButton, kUpdateCaptionText, later ? -60.0f : 0.0f, -50.0f, 100, 34, 102);
    GameObject* wait = later ? kit.Button(frame, C::kLaterButton, kLaterCaptionText, 60.0f, -50.0f, 100, 34, 102) : nullptr;
    auto* panel = kit.Script<UpdatePromptPanel>(frame);
    if (update == nullptr || (later && wait == nullptr) || panel == nullptr)
        return nullptr;
    panel->updateButton = LoginObjectRef(update);
    panel->laterButton = LoginObjectRef(wait);
    return frame;
}

GameObject* RegisterPrefab(WriterKit& kit, bool identity)
{
    GameObject* frame = FormFrame(kit, identity ? "RegisterIdentity" : "Register", kRegisterTitleText, identity ? 330 : 250);
    const float top = identity ? 110.0f : 70.0f;
    GameObject* account = frame ? FormInput(kit, frame, C::kFormAccountInput, kAccountPlaceholderText, top) : nullptr;
    GameObject* password = frame ? FormInput(kit, frame, C::kFormPasswordInput, kPasswordPlaceholderText, top - 40.0f, true) : nullptr;
    GameObject* name = identity && frame ? FormInput(kit, frame, C::kFormNameInput, kNamePlaceholderText, top - 80.0f) : nullptr;
    GameObject* id = identity && frame ? FormInput(kit, frame, C::kFormIdInput, kIdPlaceholderText, top - 120.0f) : nullptr;
    const float confirmY = identity ? top - 160.0f : top - 80.0f;
    GameObject* confirm = frame ? FormInput(kit, frame, C::kFormConfirmInput, kConfirmPlaceholderText, confirmY, true) : nullptr;
    GameObject* submit = frame ? kit.Button(frame, C::kFormSubmitButton, kRegisterCaptionText, 0.0f, confirmY - 48.0f, 120, 34, 102) : nullptr;
    if (account == nullptr || password == nullptr || confirm == nullptr || submit == nullptr ||
        (identity && (name == nullptr || id == nullptr)))
        return nullptr;
    AccountRegisterPanel* panel = identity ? kit.Script<IdentityRegisterPanel>(frame) : kit.Script<AccountRegisterPanel>(frame);
    if (panel == nullptr)
        return nullptr;
    panel->accountInput = LoginObjectRef(account);
    panel->passwordInput = LoginObjectRef(password);
    panel->confirmInput = LoginObjectRef(confirm);
    panel->submitButton = LoginObjectRef(submit);
    if (identity)
    {
        auto* withId = static_cast<IdentityRegisterPanel*>(panel);
        withId->nameInput = InputRef(kit, name);
        withId->idInput = InputRef(kit, id);
    }
    return frame;
}

// The two reset panels share their layout: step one (the code's owner and the code, with the
// code button), step two (the new password twice), confirm and back below.
template <class Panel>
GameObject* ResetPrefab(WriterKit& kit, const char* name, const char* ownerPlaceholder)
{
    GameObject* frame = FormFrame(kit, name, kResetTitleText, 250);
    GameObject* one = frame ? kit.Object(C::kFormStepOne, frame) : nullptr;
    GameObject* two = frame ? kit.Object(C::kFormStepTwo, frame, 0.0f, 0.0f, false) : nullptr;
    GameObject* owner = one ? FormInput(kit, one, C::kFormAccountInput, ownerPlaceholder, 70.0f) : nullptr;
    GameObject* code = one ? kit.InputBox(one, C::kFormCodeInput, kCodePlaceholderText, -40.0f, 30.0f, 140, 32, 102) : nullptr;
    GameObject* codeButton = one ? kit.Button(one, C::kFormCodeButton, kCodeCaptionText, 75.0f, 30.0f, 70, 32, 102) : nullptr;
    GameObject* password = two ? FormInput(kit, two, C::kFormPasswordInput, kNewPasswordPlaceholderText, 70.0f, true) : nullptr;
    GameObject* confirm = two ? FormInput(kit, two, C::kFormConfirmInput, kConfirmPlaceholderText, 30.0f, true) : nullptr;
    GameObject* ok = frame ? kit.Button(frame, C::kFormSubmitButton, kConfirmCaptionText, -60.0f, -40.0f, 100, 34, 102) : nullptr;
    GameObject* back = frame ? kit.Button(frame, C::kFormBackButton, kBackCaptionText, 60.0f, -40.0f, 100, 34, 102) : nullptr;
    auto* panel = frame ? kit.Script<Panel>(frame) : nullptr;
    if (owner == nullptr || code == nullptr || codeButton == nullptr || password == nullptr || confirm == nullptr ||
        ok == nullptr || back == nullptr || panel == nullptr)
        return nullptr;
    panel->codeButton = LoginObjectRef(codeButton);
    panel->confirmButton = LoginObjectRef(ok);
    panel->backButton = LoginObjectRef(back);
    panel->stepOne = LoginObjectRef(one);
    panel->stepTwo = LoginObjectRef(two);
    panel->codeInput = InputRef(kit, code);
    panel->passwordInput = InputRef(kit, password);
    panel->confirmInput = InputRef(kit, confirm);
    if constexpr (std::is_same_v<Panel, PasswordResetPanel>)
        panel->phoneInput = InputRef(kit, owner);
    else
        panel->accountInput = InputRef(kit, owner);
    return frame;
}

GameObject* AccountMenuPrefab(WriterKit& kit)
{
    GameObject* frame = FormFrame(kit, "AccountMenu", kAccountMenuTitleText, 170);
    GameObject* first = frame ? kit.Button(frame, "IdentityButton", kIdentityCaptionText, 0.0f, 20.0f, 180, 34, 102) : nullptr;
    GameObject* second = frame ? kit.Button(frame, "PasswordButton", kPasswordCaptionText, 0.0f, -25.0f, 180, 34, 102) : nullptr;
    GameObject* mark = frame ? kit.Object(C::kVerifiedMark, frame, 110.0f, 20.0f, false) : nullptr;
    auto* panel = frame ? kit.Script<AccountMenuPanel>(frame) : nullptr;
    if (first == nullptr || second == nullptr || mark == nullptr || kit.Sprite(mark, N::kButton, 16, 16, 103) == nullptr ||
        panel == nullptr)
        return nullptr;
    panel->firstButton = LoginObjectRef(first);
    panel->secondButton = LoginObjectRef(second);
    panel->verifiedMark = LoginObjectRef(mark);
    return frame;
}

GameObject* TwoInputFormPrefab(WriterKit& kit)
{
    GameObject* frame = FormFrame(kit, "TwoInputForm", kFormTitleText, 210);
    GameObject* first = frame ? FormInput(kit, frame, "FirstInput", kFirstPlaceholderText, 45.0f) : nullptr;
    GameObject* second = frame ? FormInput(kit, frame, "SecondInput", kSecondPlaceholderText, 5.0f) : nullptr;
    GameObject* submit = frame ? kit.Button(frame, C::kFormSubmitButton, kConfirmCaptionText, -60.0f, -50.0f, 100, 34, 102) : nullptr;
    GameObject* close = frame ? kit.Button(frame, C::kBoxCloseButton, kBackCaptionText, 60.0f, -50.0f, 100, 34, 102) : nullptr;
    auto* panel = frame ? kit.Script<TwoInputFormPanel>(frame) : nullptr;
    if (first == nullptr || second == nullptr || submit == nullptr || close == nullptr || panel == nullptr)
        return nullptr;
    panel->firstInput = InputRef(kit, first);
    panel->secondInput = InputRef(kit, second);
    panel->submitButton = LoginObjectRef(submit);
    panel->closeButton = LoginObjectRef(close);
    return frame;
}

// A check box: a frame sprite with a collider, its check mark (shown while on) and a label.
GameObject* CheckBox(WriterKit& kit, GameObject* parent, const char* name, const char* text, float x, float y, int32_t depth)
{
    GameObject* box = kit.Object(name, parent, x, y);
    GameObject* mark = box ? kit.Object("Check", box) : nullptr;
    UIAtlasSprite* markSprite = mark ? kit.Sprite(mark, N::kButton, 12, 12, depth + 1) : nullptr;
    auto* toggle = box ? kit.Script<UIToggleSwitch>(box) : nullptr;
    if (box == nullptr || kit.Sprite(box, N::kFrame, 18, 18, depth) == nullptr || !kit.Collider(box, 18.0f, 18.0f) ||
        markSprite == nullptr || toggle == nullptr ||
        kit.LabelObject(box, C::kCaptionChild, text, 70.0f, 0.0f, 14, 120, depth) == nullptr)
        return nullptr;
    toggle->activeSprite = rt::Ref<UIWidgetBase>(markSprite);
    toggle->instantTween = true;
    return box;
}
} // namespace

GameObject* AddLoginFrame(WriterKit& kit, GameObject* root, float y, bool shown, std::string* error)
{
    // Made inactive (when hidden) before anything joins it, so nothing under it is ever woken here.
    GameObject* frame = kit.Object(C::kLoginFrame, root, 0.0f, y, shown);
    GameObject* title = kit.Sprite(frame, N::kFrame, 280, 290, 10)
                            ? kit.LabelObject(frame, C::kTitleLabel, kLoginTitleText, 0.0f, 118.0f, 22, 240, 11, true)
                            : nullptr;
    GameObject* account = kit.InputBox(frame, C::kAccountInput, kAccountPlaceholderText, 0.0f, 75.0f, 220, 34, 12);
    GameObject* password = kit.InputBox(frame, C::kPasswordInput, kPasswordPlaceholderText, 0.0f, 32.0f, 220, 34, 12, true);
    GameObject* show = CheckBox(kit, frame, C::kShowPasswordToggle, kShowPasswordText, -100.0f, 2.0f, 12);
    GameObject* login = kit.Button(frame, C::kLoginButton, kLoginCaptionText, -60.0f, -32.0f, 100, 36, 12);
    GameObject* quick = kit.Button(frame, C::kQuickStartButton, kQuickStartCaptionText, 60.0f, -32.0f, 100, 36, 12);
    GameObject* enrol = kit.Button(frame, C::kRegisterButton, kRegisterCaptionText, -88.0f, -76.0f, 80, 30, 12);
    GameObject* reset = kit.Button(frame, C::kResetButton, kResetCaptionText, 0.0f, -76.0f, 80, 30, 12);
    GameObject* wechat = kit.Button(frame, C::kWechatButton, kWechatCaptionText, 88.0f, -76.0f, 80, 30, 12);
    // Hidden until a logon is in flight.
    GameObject* connecting = kit.Object(C::kConnectingIndicator, frame, 0.0f, -118.0f, false);
    UILabel* connectingLabel = kit.Label(connecting, kConnectingText, 16, 240, 20);
    auto* panel = kit.Script<LoginPanel>(frame);
    if (title == nullptr || account == nullptr || password == nullptr || show == nullptr || login == nullptr ||
        quick == nullptr || enrol == nullptr || reset == nullptr || wechat == nullptr || connectingLabel == nullptr ||
        panel == nullptr)
    {
        *error = "the login frame was not made";
        return nullptr;
    }
    connectingLabel->depth = 11;
    panel->loginButton = LoginObjectRef(login);
    panel->accountInput = LoginObjectRef(account);
    panel->passwordInput = LoginObjectRef(password);
    panel->showPasswordToggle = LoginObjectRef(show);
    panel->quickStartButton = LoginObjectRef(quick);
    panel->registerButton = LoginObjectRef(enrol);
    panel->resetButton = LoginObjectRef(reset);
    panel->wechatButton = LoginObjectRef(wechat);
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
    const std::pair<const char*, GameObject*> made[] = {
        {C::kStartupFailurePrefab, StartupFailurePrefab(kit)},
        {C::kUpdatePromptPrefab, UpdatePromptPrefab(kit, "UpdatePrompt", false)},
        {C::kUpdatePromptOptionalPrefab, UpdatePromptPrefab(kit, "UpdatePromptOptional", true)},
        {C::kRegisterPrefab, RegisterPrefab(kit, false)},
        {C::kIdentityRegisterPrefab, RegisterPrefab(kit, true)},
        {C::kPasswordResetPrefab, ResetPrefab<PasswordResetPanel>(kit, "PasswordReset", kPhonePlaceholderText)},
        {C::kPhoneResetPrefab, ResetPrefab<PhoneResetPanel>(kit, "PhoneReset", kAccountPlaceholderText)},
        {C::kAccountMenuPrefab, AccountMenuPrefab(kit)},
        {C::kTwoInputFormPrefab, TwoInputFormPrefab(kit)},
    };
    for (const auto& [path, prefab] : made)
    {
        if (prefab == nullptr)
        {
            *error = std::string("the prefab ") + path + " was not made";
            return false;
        }
        paths.emplace_back(path, prefab);
    }
    return true;
}
