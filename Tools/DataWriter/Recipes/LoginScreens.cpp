/*
 * Builds the login, start-up and loading user interface as data: objects are made through the kit,
 * a behaviour script is put on each root, and the script's fields are then pointed at the objects
 * just made. The panels opened on demand are prefabs, each answering its root or null, and
 * AddLoginPrefabs gathers them under their content paths; the login frame, start-up screen and
 * loading screen are instead built straight under a UI root the caller hands in. Builders create
 * their parts first, test them together and wire the fields last, so a half-made screen is
 * reported as a failure and not wired. Small helpers keep the forms alike in width, columns,
 * depths and title place.
 */
#include "Tools/DataWriter/Recipes/LoginScreens.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/LoadingScreen.h"
#include "Game/Screens/Login/AccountForms.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Buttons/UIToggleSwitch.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

#include <type_traits>

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;

// Panel fields hold the managed wrapper, not the native object, so the wrapper is fetched and cast
// here. Null passes through as an empty reference, which UpdatePromptPrefab relies on for a prompt
// without a later button.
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
    // Drawing order within the panel: the frame at 100, its texts at 101, the quit button at 102.
    // A child given the frame's own depth would no longer be sure to draw over it.
    constexpr int32_t depth = 100;
    GameObject* frame = kit.Frame(nullptr, "StartupFailure", 0.0f, 0.0f, 640, 340, depth);
    // The collider has the frame's full size, 640 by 340; a smaller one would let taps near the
    // edge reach the screen beneath. Resize both together.
    if (frame == nullptr || !kit.Collider(frame, 640.0f, 340.0f) ||
        kit.LabelObject(frame, C::kBoxText, kStartupFailureText, 0.0f, 100.0f, kTextSize, 580, depth + 1) == nullptr)
        return nullptr;
    // Made with an empty text because the step is known only at run time; the panel reaches the
    // label through stepLabelObject, wired below.
    GameObject* step = kit.LabelObject(frame, C::kStartupFailureStep, std::string(), 0.0f, 30.0f, kTextSize, 580, depth + 1);
    GameObject* quit = kit.Button(frame, C::kStartupFailureQuit, kStartupQuitCaption, 0.0f, -100.0f, 240, kButtonHeight,
                                  depth + 2, false, true, kCaptionSize);
    auto* panel = kit.Script<StartupFailurePanel>(frame);
    if (step == nullptr || quit == nullptr || panel == nullptr)
        return nullptr;
    panel->quitButton = LoginObjectRef(quit);
    panel->stepLabelObject = LoginObjectRef(step);
    return frame;
}

// The forms: a frame of kFormWidth, its inputs in up to two columns, its buttons in a row below.
constexpr int32_t kFormWidth = 860;
// Two inputs of 380 centred at -200 and 200 span -390 to -10 and 10 to 390, which leaves a gap of
// 20 between them and 40 to either edge of the 860 wide frame. Changing one of the three constants
// means checking the other two.
constexpr int32_t kFormInputWidth = 380;
// Distance of a column's centre from the form's centre; the left column uses it negated.
constexpr float kFormColumn = 200.0f;

// For panel fields typed as the input script itself and not as its object: looks up the UIInput on
// an object made by FormInput. Null gives an empty reference.
rt::Ref<UIInput> InputRef(WriterKit& kit, GameObject* go)
{
    return go != nullptr ? rt::Ref<UIInput>(kit.ScriptOn<UIInput>(go)) : nullptr;
}

// A form's frame with its title; answers the frame (null when not made).
GameObject* FormFrame(WriterKit& kit, const char* name, const char* title, int32_t height)
{
    // FormInput and FormButton use a fixed 102 and the texts 101, both counted from this 100. If
    // it moves, those numbers have to move with it.
    constexpr int32_t depth = 100;
    GameObject* frame = kit.Frame(nullptr, name, 0.0f, 0.0f, kFormWidth, height, depth);
    // The title's centre stays 40 below the top edge whatever the height: a form 340 high puts it
    // at 170 - 40 = 130, one 520 high at 220. Contents placed by the callers have to stay clear of
    // that band.
    if (frame == nullptr || !kit.Collider(frame, float(kFormWidth), float(height)) ||
        kit.LabelObject(frame, C::kTitleLabel, title, 0.0f, height / 2.0f - 40.0f, kTitleSize, kFormWidth - 60,
                        depth + 1) == nullptr)
        return nullptr;
    return frame;
}

// An input box of a form, `x` from its centre (two columns at -kFormColumn and kFormColumn).
GameObject* FormInput(WriterKit& kit, GameObject* parent, const char* name, const char* placeholder, float x, float y,
                      bool password = false, int32_t width = kFormInputWidth)
{
    // Only password boxes pass true for the last argument; the other inputs of the forms keep the
    // default. The width is overridden for a box that spans both columns.
    return kit.InputBox(parent, name, placeholder, x, y, width, kInputHeight, 102, password);
}

// A form's button at the common height, depth and caption size. At the default width of 240, two
// buttons at -140 and 140 stand 40 apart.
GameObject* FormButton(WriterKit& kit, GameObject* parent, const char* name, const char* caption, float x, float y,
                       int32_t width = 240)
{
    return kit.Button(parent, name, caption, x, y, width, kButtonHeight, 102, false, true, kCaptionSize);
}

// The way out of a form the panel manager opened: a close button in its upper right corner, a
// square of a finger's size, that closes the panel.
bool FormClose(WriterKit& kit, GameObject* frame, int32_t height)
{
    // Half the button plus 16 is taken off each half side, so the button's outer edges lie 16
    // inside the frame: its right edge ends at 430 - 16 = 414. The height must be the one given to
    // FormFrame, or the button leaves the corner.
    const float x = kFormWidth / 2.0f - kTapSide / 2.0f - 16.0f, y = height / 2.0f - kTapSide / 2.0f - 16.0f;
    GameObject* close = kit.Button(frame, C::kBoxCloseButton, "X", x, y, kTapSide, kTapSide, 102, false, true, 40);
    return close != nullptr && kit.Script<PanelCloseButton>(close) != nullptr;
}

// The update prompts: a text, update and (for the optional one) later.
GameObject* UpdatePromptPrefab(WriterKit& kit, const char* name, bool later)
{
    // FormFrame's null is tested before anything is hung on the frame, so the calls below can use
    // it without a test of their own.
    GameObject* frame = FormFrame(kit, name, kUpdateTitleText, 340);
    if (frame == nullptr || kit.LabelObject(frame, C::kBoxText, kUpdateText, 0.0f, 30.0f, kTextSize, 760, 101) == nullptr)
        return nullptr;
    // A lone update button stands in the middle; with a later button the two share the row at -140
    // and 140.
    GameObject* update = FormButton(kit, frame, C::kUpdateButton, kUpdateCaptionText, later ? -140.0f : 0.0f, -90.0f);
    GameObject* wait = later ? FormButton(kit, frame, C::kLaterButton, kLaterCaptionText, 140.0f, -90.0f) : nullptr;
    auto* panel = kit.Script<UpdatePromptPanel>(frame);
    // A null wait is a failure only when a later button was asked for; otherwise it is the
    // expected state.
    if (update == nullptr || (later && wait == nullptr) || panel == nullptr)
        return nullptr;
    panel->updateButton = LoginObjectRef(update);
    // Empty in the prompt without a later button, so the panel's code has to allow for that.
    panel->laterButton = LoginObjectRef(wait);
    return frame;
}

// Makes both registration forms from one layout. The account stands left and the password right in
// the top row; with an identity a row for name and id follows; the repeated password and the
// submit button are centred beneath. Each row is 90 below the one before.
GameObject* RegisterPrefab(WriterKit& kit, bool identity)
{
    // The account and its password on the left, the name, the id and the password again on the right
    // (the password again under the account without an identity).
    const int32_t height = identity ? 520 : 440;
    GameObject* frame = FormFrame(kit, identity ? "RegisterIdentity" : "Register", kRegisterTitleText, height);
    // With an identity the rows fall at 110, 20 and -70 and the submit button at -170, in a frame
    // reaching down to -260. Without one they fall at 70 and -20 with the button at -120, in a
    // frame reaching down to -220.
    const float top = identity ? 110.0f : 70.0f;
    const float l = -kFormColumn, r = kFormColumn;
    GameObject* account = frame ? FormInput(kit, frame, C::kFormAccountInput, kAccountPlaceholderText, l, top) : nullptr;
    GameObject* password = frame ? FormInput(kit, frame, C::kFormPasswordInput, kPasswordPlaceholderText, r, top, true) : nullptr;
    // Name and id stay null in the plain form, so the test below asks for them only when identity
    // is set.
    GameObject* name = identity && frame ? FormInput(kit, frame, C::kFormNameInput, kNamePlaceholderText, l, top - 90.0f) : nullptr;
    GameObject* id = identity && frame ? FormInput(kit, frame, C::kFormIdInput, kIdPlaceholderText, r, top - 90.0f) : nullptr;
    const float confirmY = identity ? top - 180.0f : top - 90.0f;
    GameObject* confirm = frame ? FormInput(kit, frame, C::kFormConfirmInput, kConfirmPlaceholderText, 0.0f, confirmY, true) : nullptr;
    GameObject* submit = frame ? FormButton(kit, frame, C::kFormSubmitButton, kRegisterCaptionText, 0.0f, confirmY - 100.0f) : nullptr;
    if (account == nullptr || password == nullptr || confirm == nullptr || submit == nullptr ||
        (identity && (name == nullptr || id == nullptr)) || !FormClose(kit, frame, height))
        return nullptr;
    // Both branches meet in the base type, so the fields common to the two forms are set once
    // through it, whichever script was attached.
    AccountRegisterPanel* panel = identity ? kit.Script<IdentityRegisterPanel>(frame) : kit.Script<AccountRegisterPanel>(frame);
    if (panel == nullptr)
        return nullptr;
    panel->accountInput = LoginObjectRef(account);
    panel->passwordInput = LoginObjectRef(password);
    panel->confirmInput = LoginObjectRef(confirm);
    panel->submitButton = LoginObjectRef(submit);
    if (identity)
    {
        // The downcast holds because the same identity flag chose the derived script above; the
        // two conditions must stay the same.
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
    GameObject* frame = FormFrame(kit, name, kResetTitleText, 420);
    // The steps are plain containers at the frame's centre, so their children's positions count as
    // the frame's own. Only step one starts active; both occupy the same area, and showing them
    // together would overlap their inputs.
    GameObject* one = frame ? kit.Object(C::kFormStepOne, frame) : nullptr;
    GameObject* two = frame ? kit.Object(C::kFormStepTwo, frame, 0.0f, 0.0f, false) : nullptr;
    // 780 wide so that it covers both columns and the gap between them, from -390 to 390.
    GameObject* owner = one ? FormInput(kit, one, C::kFormAccountInput, ownerPlaceholder, 0.0f, 80.0f, false, 780) : nullptr;
    GameObject* code = one ? FormInput(kit, one, C::kFormCodeInput, kCodePlaceholderText, -kFormColumn, -10.0f) : nullptr;
    GameObject* codeButton = one ? FormButton(kit, one, C::kFormCodeButton, kCodeCaptionText, kFormColumn, -10.0f) : nullptr;
    // Step two has one row where step one has two, so it sits at 35, midway between 80 and -10.
    GameObject* password = two ? FormInput(kit, two, C::kFormPasswordInput, kNewPasswordPlaceholderText, -kFormColumn, 35.0f, true) : nullptr;
    GameObject* confirm = two ? FormInput(kit, two, C::kFormConfirmInput, kConfirmPlaceholderText, kFormColumn, 35.0f, true) : nullptr;
    // Confirm and back hang on the frame and not on a step, so they remain visible when the steps
    // are switched.
    GameObject* ok = frame ? FormButton(kit, frame, C::kFormSubmitButton, kConfirmCaptionText, -140.0f, -130.0f) : nullptr;
    GameObject* back = frame ? FormButton(kit, frame, C::kFormBackButton, kBackCaptionText, 140.0f, -130.0f) : nullptr;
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
    // The two panel types keep the code's owner in differently named fields. The branch not taken
    // is dropped for each instantiation, so a panel type needs only the field it uses; a third
    // type would fall into the second branch.
    if constexpr (std::is_same_v<Panel, PasswordResetPanel>)
        panel->phoneInput = InputRef(kit, owner);
    else
        panel->accountInput = InputRef(kit, owner);
    return frame;
}

// Two wide buttons side by side, 320 each at -180 and 180, so 40 apart, with a hidden mark
// straight above the first. The script knows them only as first and second, so the order of wiring
// decides which action each performs.
GameObject* AccountMenuPrefab(WriterKit& kit)
{
    GameObject* frame = FormFrame(kit, "AccountMenu", kAccountMenuTitleText, 300);
    GameObject* first = frame ? FormButton(kit, frame, "IdentityButton", kIdentityCaptionText, -180.0f, -30.0f, 320) : nullptr;
    GameObject* second = frame ? FormButton(kit, frame, "PasswordButton", kPasswordCaptionText, 180.0f, -30.0f, 320) : nullptr;
    GameObject* mark = frame ? kit.Object(C::kVerifiedMark, frame, -180.0f, 40.0f, false) : nullptr;
    auto* panel = frame ? kit.Script<AccountMenuPanel>(frame) : nullptr;
    // The 300 handed to FormClose repeats the height given to FormFrame above; change them
    // together.
    if (first == nullptr || second == nullptr || mark == nullptr || kit.Sprite(mark, N::kButton, 32, 32, 103) == nullptr ||
        panel == nullptr || !FormClose(kit, frame, 300))
        return nullptr;
    panel->firstButton = LoginObjectRef(first);
    panel->secondButton = LoginObjectRef(second);
    panel->verifiedMark = LoginObjectRef(mark);
    return frame;
}

// A general form of two inputs with placeholder texts, a submit and a close button. It has no
// corner button: the way out is the second button of the row, handed to the panel as closeButton.
GameObject* TwoInputFormPrefab(WriterKit& kit)
{
    GameObject* frame = FormFrame(kit, "TwoInputForm", kFormTitleText, 340);
    GameObject* first = frame ? FormInput(kit, frame, "FirstInput", kFirstPlaceholderText, -kFormColumn, 20.0f) : nullptr;
    GameObject* second = frame ? FormInput(kit, frame, "SecondInput", kSecondPlaceholderText, kFormColumn, 20.0f) : nullptr;
    GameObject* submit = frame ? FormButton(kit, frame, C::kFormSubmitButton, kConfirmCaptionText, -140.0f, -90.0f) : nullptr;
    GameObject* close = frame ? FormButton(kit, frame, C::kBoxCloseButton, kBackCaptionText, 140.0f, -90.0f) : nullptr;
    auto* panel = frame ? kit.Script<TwoInputFormPanel>(frame) : nullptr;
    if (first == nullptr || second == nullptr || submit == nullptr || close == nullptr || panel == nullptr)
        return nullptr;
    panel->firstInput = InputRef(kit, first);
    panel->secondInput = InputRef(kit, second);
    panel->submitButton = LoginObjectRef(submit);
    panel->closeButton = LoginObjectRef(close);
    return frame;
}

// A check box: a frame sprite, its check mark (shown while on) and a label beside it; the finger's
// target around the box is wider than the box itself.
GameObject* CheckBox(WriterKit& kit, GameObject* parent, const char* name, const char* text, float x, float y, int32_t depth)
{
    // The box carries the frame sprite, the collider and the toggle, while the check mark is a
    // child of its own, so the mark can be shown or hidden without touching the box.
    GameObject* box = kit.Object(name, parent, x, y);
    GameObject* mark = box ? kit.Object("Check", box) : nullptr;
    UIAtlasSprite* markSprite = mark ? kit.Sprite(mark, N::kButton, 28, 28, depth + 1) : nullptr;
    auto* toggle = box ? kit.Script<UIToggleSwitch>(box) : nullptr;
    if (box == nullptr || kit.Sprite(box, N::kFrame, 44, 44, depth) == nullptr ||
        !kit.Collider(box, float(kTapSide), float(kTapSide)) || markSprite == nullptr || toggle == nullptr ||
        kit.LabelObject(box, C::kCaptionChild, text, 160.0f, 0.0f, kTextSize, 240, depth) == nullptr)
        return nullptr;
    // The toggle drives the mark through this reference, so it must be the mark's sprite and not
    // the box's.
    toggle->activeSprite = rt::Ref<UIWidgetBase>(markSprite);
    toggle->instantTween = true;
    return box;
}
} // namespace

// Builds the login frame in the scene under root, at height y. Answers the frame, or null with
// error set when a part is missing.
GameObject* AddLoginFrame(WriterKit& kit, GameObject* root, float y, bool shown, std::string* error)
{
    // Made inactive (when hidden) before anything joins it, so nothing under it is ever woken here.
    // The boxes and the show-password box on the left, the two ways in on the right, the other
    // accounts' buttons in a row along the bottom.
    GameObject* frame = kit.Object(C::kLoginFrame, root, 0.0f, y, shown);
    GameObject* title = kit.Sprite(frame, N::kFrame, 840, 440, 10)
                            ? kit.LabelObject(frame, C::kTitleLabel, kLoginTitleText, 0.0f, 178.0f, 40, 760, 11, true)
                            : nullptr;
    // The frame's buttons differ only in name, caption, place and width. Depth 12 puts them over
    // the frame at 10 and the texts at 11.
    auto button = [&](const char* name, const char* caption, float x, float atY, int32_t width) {
        return kit.Button(frame, name, caption, x, atY, width, kButtonHeight, 12, false, true, kCaptionSize);
    };
    // Centred at -170 and 440 wide, the boxes span -390 to 50; the buttons on the right, 280 wide
    // at 250, span 110 to 390. Both sides so keep 30 to the edges of the 840 wide frame.
    GameObject* account = kit.InputBox(frame, C::kAccountInput, kAccountPlaceholderText, -170.0f, 95.0f, 440, kInputHeight, 12);
    GameObject* password =
        kit.InputBox(frame, C::kPasswordInput, kPasswordPlaceholderText, -170.0f, 10.0f, 440, kInputHeight, 12, true);
    GameObject* show = CheckBox(kit, frame, C::kShowPasswordToggle, kShowPasswordText, -346.0f, -72.0f, 12);
    GameObject* login = button(C::kLoginButton, kLoginCaptionText, 250.0f, 95.0f, 280);
    GameObject* quick = button(C::kQuickStartButton, kQuickStartCaptionText, 250.0f, 0.0f, 280);
    // Three buttons of 240 at -260, 0 and 260 leave gaps of 20 and span -380 to 380, so a wider
    // caption has no spare room here.
    GameObject* enrol = button(C::kRegisterButton, kRegisterCaptionText, -260.0f, -160.0f, 240);
    GameObject* reset = button(C::kResetButton, kResetCaptionText, 0.0f, -160.0f, 240);
    GameObject* wechat = button(C::kWechatButton, kWechatCaptionText, 260.0f, -160.0f, 240);
    // Hidden until a logon is in flight.
    GameObject* connecting = kit.Object(C::kConnectingIndicator, frame, 250.0f, -72.0f, false);
    UILabel* connectingLabel = kit.Label(connecting, kConnectingText, kTextSize, 300, 36);
    auto* panel = kit.Script<LoginPanel>(frame);
    if (title == nullptr || account == nullptr || password == nullptr || show == nullptr || login == nullptr ||
        quick == nullptr || enrol == nullptr || reset == nullptr || wechat == nullptr || connectingLabel == nullptr ||
        panel == nullptr)
    {
        *error = "the login frame was not made";
        return nullptr;
    }
    // The label call above takes no depth, so it is set here, after the null test and over the
    // frame's 10.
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

// Builds the start-up screen under root and hands it the services and content objects, which the
// caller owns and makes beforehand. Answers false with error set when a part is missing.
bool AddStartupScreen(WriterKit& kit, GameObject* root, float y, GameObject* services, GameObject* content,
                      std::string* error)
{
    // The bar's fill grows rightwards from the track's left edge, twice as large on the screen.
    GameObject* frame = kit.Frame(root, C::kStartupScreen, 0.0f, y, kStartupScreenWidth, kStartupScreenHeight, 10);
    GameObject* bar = frame ? kit.Object(C::kProgressBar, frame, 0.0f, -22.0f) : nullptr;
    // The scale applies to the track and to the fill beneath it alike, so sizes inside the bar are
    // given at half of what shows. The status label hangs on the frame, outside the scale, hence
    // its width of twice kStartupBarWidth.
    if (bar != nullptr)
        static_cast<Transform*>(bar->FindTransform())->SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    UIAtlasSprite* track = bar ? kit.Sprite(bar, N::kFrame, kStartupBarWidth, 16, 11) : nullptr;
    // Starts at the track's left edge with width 0, so the bar is empty until the screen's script
    // widens it.
    GameObject* fill = bar ? kit.Object(C::kProgressFill, bar, -kStartupBarWidth / 2.0f, 0.0f) : nullptr;
    UIAtlasSprite* fillSprite = fill ? kit.Sprite(fill, N::kButton, 0, 12, 12) : nullptr;
    GameObject* status = frame ? kit.LabelObject(frame, C::kStatusLabel, kStartupStatusText, 0.0f, 20.0f, kTextSize,
                                                 2 * kStartupBarWidth, 11)
                               : nullptr;
    auto* screen = frame ? kit.Script<StartupCheckScreen>(frame) : nullptr;
    if (track == nullptr || fillSprite == nullptr || status == nullptr || screen == nullptr)
    {
        *error = "the start-up screen was not made";
        return false;
    }
    // With the pivot at the left edge, a growing width extends to the right only. With a centred
    // pivot the fill would spread both ways and stick out left of the track.
    fillSprite->pivotPoint = UIWidgetBase::MiddleLeft;
    screen->servicesObject = LoginObjectRef(services);
    screen->barObject = LoginObjectRef(fill);
    screen->statusLabelObject = LoginObjectRef(status);
    screen->contentObject = LoginObjectRef(content);
    return true;
}

// Builds the loading screen under root, laid out like the start-up one but with its width taken
// from the script's own constant. Answers false with error set when a part is missing.
bool AddLoadingScreen(WriterKit& kit, GameObject* root, float y, std::string* error)
{
    // The bar grows rightwards from the track's left edge, as the start-up bar does.
    constexpr int32_t width = static_cast<int32_t>(SceneLoadingScreen::kBarFullWidth);
    // The track shows at twice its width because of the scale below; the extra 40 leaves 20 of
    // frame on either side of it.
    GameObject* frame = kit.Frame(root, C::kLoadingScreen, 0.0f, y, 2 * width + 40, 96, 10);
    GameObject* track = frame ? kit.Object(C::kProgressBar, frame, 0.0f, -22.0f) : nullptr;
    if (track != nullptr)
        static_cast<Transform*>(track->FindTransform())->SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    UIAtlasSprite* trackSprite = track ? kit.Sprite(track, N::kFrame, width, 16, 11) : nullptr;
    GameObject* bar = track ? kit.Object(C::kLoadingBar, track, -width / 2.0f, 0.0f) : nullptr;
    UIAtlasSprite* barSprite = bar ? kit.Sprite(bar, N::kButton, 0, 12, 12) : nullptr;
    GameObject* label =
        frame ? kit.LabelObject(frame, C::kStatusLabel, kLoadingText, 0.0f, 20.0f, kTextSize, 2 * width, 11) : nullptr;
    auto* screen = frame ? kit.Script<SceneLoadingScreen>(frame) : nullptr;
    if (trackSprite == nullptr || barSprite == nullptr || label == nullptr || screen == nullptr)
    {
        *error = "the loading screen was not made";
        return false;
    }
    barSprite->pivotPoint = UIWidgetBase::MiddleLeft;
    // The script is given only the bar; the label keeps its fixed text, since no reference to it
    // is handed over.
    screen->progressBar = LoginObjectRef(bar);
    return true;
}

// Makes the nine prefabs and adds each with its path to the end of paths. Answers false with error
// naming the first path whose prefab is null.
bool AddLoginPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    // The whole array is built before the first test, so a failure in one prefab does not keep the
    // later ones from being made.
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
        // Entries ahead of a failed one have already been added by then, so after false the list
        // may be partly filled.
        paths.emplace_back(path, prefab);
    }
    return true;
}
