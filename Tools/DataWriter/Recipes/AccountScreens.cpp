/*
 * Builds eight account screens as object trees for prefabs: user information, nickname, avatar
 * choice, avatar cropping, two password forms, identity check and settings. Each screen function
 * makes a root, puts its panel script on it and fills the script's references with the labels,
 * inputs and buttons that the small helpers create through WriterKit. Failure travels upward as
 * null: a helper answers null, the screen function tests what it collected and answers null
 * itself, and AddAccountPrefabs names the prefab in its error. Positions are relative to the
 * parent object, and depths are offsets from one shared base, so moving the base moves all screens
 * together.
 */
#include "Tools/DataWriter/Recipes/AccountScreens.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/AvatarPanels.h"
#include "Game/Screens/Lobby/PasswordPanels.h"
#include "Game/Screens/Lobby/SettingsPanel.h"
#include "Game/Screens/Lobby/UserInfoPanel.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Tweens/UITweens.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;
using GORef = rt::Ref<OlvexEngine::GameObject>;

// Above the lobby's own widgets, below the panel manager's boxes.
constexpr int32_t kAccountDepth = 60;

GORef AccountObject(GameObject* go)
{
    // Panel fields hold script-side references, so the native object is exchanged for its managed
    // wrapper. Callers make sure `go` is not null before they come here.
    return GORef(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// Makes the root of a screen: it has no parent and a collider as large as the frame. Null covers
// both a missing frame and a missing collider, so callers need only one test.
GameObject* AccountFrame(WriterKit& kit, const char* name, int32_t width, int32_t height, int32_t depth = kAccountDepth)
{
    GameObject* frame = kit.Frame(nullptr, name, 0.0f, 0.0f, width, height, depth);
    return frame != nullptr && kit.Collider(frame, float(width), float(height)) ? frame : nullptr;
}

rt::Ref<UILabel> AccountLabel(WriterKit& kit, GameObject* parent, const char* name, const std::string& text, float x,
                              float y, int32_t size = kTextSize, int32_t width = 280, int32_t depth = kAccountDepth + 2,
                              bool chinese = false)
{
    // The kit answers the object, while panels refer to the label script on it, which is fetched
    // here. A label that was not made gives a null reference, which the screen function must test
    // for.
    GameObject* go = kit.LabelObject(parent, name, text, x, y, size, width, depth, chinese);
    return rt::Ref<UILabel>(go != nullptr ? kit.ScriptOn<UILabel>(go) : nullptr);
}

rt::Ref<UIInput> AccountInput(WriterKit& kit, GameObject* parent, const char* name, const char* placeholder, float y,
                              bool password, int32_t depth = kAccountDepth + 2)
{
    // Inputs sit on the vertical middle line with a fixed width of 600, so a frame that uses them
    // has to be wider than that. `password` is handed on to the kit's input box.
    GameObject* box = kit.InputBox(parent, name, placeholder, 0.0f, y, 600, kInputHeight, depth, password);
    return rt::Ref<UIInput>(box != nullptr ? kit.ScriptOn<UIInput>(box) : nullptr);
}

GORef AccountButton(WriterKit& kit, GameObject* parent, const char* name, const char* caption, float x, float y,
                    int32_t width = 240, int32_t height = kButtonHeight, int32_t depth = kAccountDepth + 2)
{
    // The depth comes last among the parameters. A screen that stands higher than kAccountDepth
    // must pass it, and therefore width and height too, or its buttons get the depth meant for the
    // lower frames.
    GameObject* button = kit.Button(parent, name, caption, x, y, width, height, depth, false, true, kCaptionSize);
    return button != nullptr ? AccountObject(button) : nullptr;
}

// A close button in the frame's upper right corner, a square of a finger's size.
GameObject* CornerButton(WriterKit& kit, GameObject* frame, int32_t width, int32_t height)
{
    // Half the frame minus half the button puts the two edges together, and 16 more leaves the
    // margin. In a frame 900 wide the button's right edge is at 450 - 16 = 434.
    const float x = float(width) / 2.0f - kTapSide / 2.0f - 16.0f, y = float(height) / 2.0f - kTapSide / 2.0f - 16.0f;
    return kit.Button(frame, C::kBoxCloseButton, "X", x, y, kTapSide, kTapSide, kAccountDepth + 2, false, true, 40);
}

// The corner close of a panel: it closes the panel manager's panel it stands in.
GameObject* CornerClose(WriterKit& kit, GameObject* frame, int32_t width, int32_t height)
{
    GameObject* close = CornerButton(kit, frame, width, height);
    // Only this variant adds the script that closes a panel. Settings uses the bare CornerButton,
    // since its popup script is given the button by reference.
    return close != nullptr && kit.Script<PanelCloseButton>(close) != nullptr ? close : nullptr;
}

// ---- User information ----

// A gender's toggle: its letter with the gender's sign before it, so that the choice reads at a
// glance in either language.
GORef GenderToggle(WriterKit& kit, GameObject* frame, const char* name, const char* caption, int32_t gender, float x)
{
    GameObject* button = kit.Button(frame, name, caption, x, -90.0f, 100, kButtonHeight, kAccountDepth + 2,
                                    false, true, kCaptionSize);
    // The letter moves right of the middle to leave the sign its room.
    auto* transform = button ? static_cast<Transform*>(button->FindTransform()) : nullptr;
    // At this point the caption must be the button's only child, because the next step moves child
    // 0. The test has to run before the sign is added, which would make a second child. A null
    // button ends here too, as its transform is null.
    if (transform == nullptr || transform->GetChildrenCount() != 1)
        return nullptr;
    transform->GetChild(0)->SetLocalPosition(Vector3f(14.0f, 0.0f, 0.0f));
    GameObject* sign = kit.Object("Sign", button, -22.0f, 0.0f);
    // The gender number is the end of the sprite's name, so gender 1 takes the sprite called by
    // the prefix followed by 1.
    const std::string sprite = N::kGenderPrefix + std::to_string(gender);
    if (sign == nullptr || !kit.Sprite(sign, sprite.c_str(), 32, 32, kAccountDepth + 4))
        return nullptr;
    return AccountObject(button);
}

GameObject* UserInfo(WriterKit& kit)
{
    // The picture and its buttons on the left, the account's figures on the right, the other
    // panels' buttons along the bottom.
    GameObject* frame = AccountFrame(kit, C::kUserInfoName, 900, 620);
    // From here on each step is guarded by its parent, so after one failure the rest turn null
    // without touching a null object. A single test further down then covers them all.
    auto* panel = frame ? kit.Script<UserInfoPanel>(frame) : nullptr;
    GameObject* title = frame ? kit.LabelObject(frame, C::kTitleLabel, "My account", 0.0f, 260.0f, kTitleSize, 600,
                                                kAccountDepth + 2) : nullptr;
    // The panel manager's panel: its close button closes it.
    GameObject* close = frame ? CornerClose(kit, frame, 900, 620) : nullptr;
    GameObject* avatar = frame ? kit.Object(C::kUserAvatar, frame, -330.0f, 140.0f) : nullptr;
    auto* picture = avatar ? kit.Script<UITextureWidget>(avatar) : nullptr;
    // The tier badge under its caption (level with the first row of figures), its figure beneath.
    GameObject* tier = frame ? kit.Object("Tier", frame, 390.0f, 118.0f) : nullptr;
    // The member mark and its text start inactive. They are separate objects, so each has to be
    // switched on by itself; the counts label added later is a child of the text and is shown or
    // hidden with it.
    GameObject* member = frame ? kit.Object("Member", frame, 390.0f, 20.0f, false) : nullptr;
    GameObject* memberText = frame ? kit.Object("MemberLabel", frame, 390.0f, -18.0f, false) : nullptr;
    UILabel* memberLabel = memberText ? kit.Label(memberText, "Member", kSmallTextSize, 140, 28) : nullptr;
    GameObject* bar = frame ? kit.Object("ExperienceBar", frame, -200.0f, -160.0f) : nullptr;
    UIAtlasSprite* barSprite = bar ? kit.Sprite(bar, N::kButton, 400, 24, kAccountDepth + 2) : nullptr;
    // The order in this condition matters. `picture` is tested before the avatar gets its
    // collider, and `tier` and `member` before their sprites, because the short circuit keeps a
    // null object from being passed on.
    if (panel == nullptr || title == nullptr || close == nullptr || picture == nullptr || !kit.Collider(avatar, 150, 150) || !tier ||
        !kit.Sprite(tier, UserInfoPanel::kTierSprites[0], 64, 64, kAccountDepth + 2) || !member ||
        !kit.Sprite(member, N::kRewardGlow, 80, 40, kAccountDepth + 2) || memberLabel == nullptr ||
        barSprite == nullptr)
        return nullptr;
    picture->widthValue = 150;
    picture->heightValue = 150;
    // The picture lies between the frame at the base depth and the controls two above it.
    picture->depth = kAccountDepth + 1;
    memberLabel->depth = kAccountDepth + 2;
    // With its origin at the left end, the bar starts at x -200 and its 400 units reach to 200,
    // centred in the frame. A change of its width moves only the right end.
    barSprite->pivotPoint = UIWidgetBase::MiddleLeft;
    panel->avatarImage = AccountObject(avatar);
    panel->faceButton = AccountButton(kit, frame, C::kUserFaceButton, "Face", -330.0f, 10.0f, 220);
    // The toggles are 100 wide with centres 110 apart, which leaves a gap of 10. Their middle is x
    // -330, the centre of the picture above.
    panel->genderZeroToggle = GenderToggle(kit, frame, C::kGenderZeroToggle, "M", 0, -385.0f);
    panel->genderOneToggle = GenderToggle(kit, frame, C::kGenderOneToggle, "F", 1, -275.0f);
    panel->nicknameButton = AccountButton(kit, frame, C::kUserNicknameButton, "Rename", 200.0f, -10.0f, 200);
    // The four buttons of the bottom row stand 220 apart at a width of 200, so neighbours are 20
    // apart. A wider caption needs the whole row laid out anew.
    panel->phoneButton = AccountButton(kit, frame, C::kUserPhoneButton, "Phone", -330.0f, -248.0f, 200);
    panel->passwordButton = AccountButton(kit, frame, C::kUserPasswordButton, "Password", -110.0f, -248.0f, 200);
    panel->passwordSaveButton = AccountButton(kit, frame, C::kUserPasswordSaveButton, "Saved", 110.0f, -248.0f, 200);
    panel->identityButton = AccountButton(kit, frame, C::kUserIdentityButton, "Identity", 330.0f, -248.0f, 200);
    // Each figure after the caption that says what it is.
    struct Caption
    {
        const char* name;
        const char* text;
        float x, y;
        // Rows that leave out the width get 120; only the experience caption gives its own.
        int32_t width = 120;
    };
    const Caption captions[] = {{"AccountCaption", "Account", -165.0f, 170.0f},   {"NicknameCaption", "Nickname", -165.0f, 120.0f},
                                {"ScoreCaption", "Score", -165.0f, 70.0f},         {"BalanceCaption", "Balance", 135.0f, 170.0f},
                                {"LevelCaption", "Level", 135.0f, 120.0f},         {"GradeCaption", "Grade", 135.0f, 70.0f},
                                {"ExperienceCaption", "Experience", -100.0f, -118.0f, 170}, {"TierCaption", "Tier", 390.0f, 170.0f}};
    for (const Caption& caption : captions)
        if (!AccountLabel(kit, frame, caption.name, caption.text, caption.x, caption.y, kSmallTextSize, caption.width))
            return nullptr;
    // Each value label repeats the y of its caption in the table above, such as 170 for the
    // account and 120 for the nickname. The two are not linked in code, so a row has to be moved
    // in both places.
    panel->accountLabel = AccountLabel(kit, frame, "Account", "", -15.0f, 170.0f, kTextSize, 170);
    // Nicknames are Chinese as often as not.
    panel->nicknameLabel =
        AccountLabel(kit, frame, C::kUserNicknameLabel, "", -15.0f, 120.0f, kTextSize, 170, kAccountDepth + 2, true);
    panel->scoreLabel = AccountLabel(kit, frame, C::kUserScoreLabel, "", -15.0f, 70.0f, kTextSize, 170);
    panel->balanceLabel = AccountLabel(kit, frame, "Balance", "", 265.0f, 170.0f, kTextSize, 110);
    panel->levelLabel = AccountLabel(kit, frame, "Level", "", 265.0f, 120.0f, kTextSize, 110);
    panel->gradeLabel = AccountLabel(kit, frame, "Grade", "", 265.0f, 70.0f, kTextSize, 110);
    panel->phoneLabel = AccountLabel(kit, frame, "Phone", "", 90.0f, -76.0f, 26, 600);
    panel->experienceLabel = AccountLabel(kit, frame, "Experience", "", 100.0f, -118.0f, kSmallTextSize, 200);
    // This label hangs under the badge, so its y of -46 is counted from there: 118 - 46 puts it at
    // 72 in the frame. It moves along when the badge is moved.
    rt::Ref<UILabel> tierValue = AccountLabel(kit, tier, C::kTierValueChild, "", 0.0f, -46.0f, kSmallTextSize, 100);
    rt::Ref<UILabel> counts = AccountLabel(kit, memberText, C::kMemberCountsChild, "", 0.0f, -30.0f, 22, 140);
    panel->memberLabel = rt::Ref<UILabel>(memberLabel);
    panel->tierSprite = AccountObject(tier);
    panel->memberObject = AccountObject(member);
    panel->experienceBar = rt::Ref<UIWidgetBase>(barSprite);
    // The fields are collected by address and tested in one loop. A button added to the panel must
    // be added here as well, or a failure to make it would go unreported.
    const GORef* buttons[] = {&panel->genderZeroToggle, &panel->genderOneToggle,    &panel->faceButton,
                              &panel->nicknameButton,   &panel->phoneButton,        &panel->passwordButton,
                              &panel->passwordSaveButton, &panel->identityButton};
    for (const GORef* button : buttons)
        if (!*button)
            return nullptr;
    // The tier figure and the member counts are tested here too, although they are not assigned to
    // the panel: they carry names from ContentNames instead.
    const rt::Ref<UILabel>* labels[] = {&panel->accountLabel, &panel->nicknameLabel, &panel->scoreLabel,
                                        &panel->balanceLabel, &panel->levelLabel,    &panel->gradeLabel,
                                        &panel->phoneLabel,   &panel->experienceLabel, &tierValue, &counts};
    for (const rt::Ref<UILabel>* label : labels)
        if (!*label)
            return nullptr;
    return frame;
}

GameObject* Nickname(WriterKit& kit)
{
    // This frame is ten above the account base, at 70, while the user information screen's own
    // offsets end at 64. It can therefore stand in front of that screen.
    GameObject* frame = AccountFrame(kit, "Nickname", 720, 340, kAccountDepth + 10);
    auto* panel = frame ? kit.Script<NicknamePanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    // The depth is passed on purpose: the default of 62 would put the input behind this frame at
    // 70.
    panel->nicknameInput = AccountInput(kit, frame, C::kNicknameInput, "New nickname", 50.0f, false, kAccountDepth + 12);
    panel->confirmButton = AccountButton(kit, frame, C::kAccountConfirmButton, "OK", -140.0f, -90.0f, 240,
                                         kButtonHeight, kAccountDepth + 12);
    panel->closeButton = AccountButton(kit, frame, C::kAccountCloseButton, "Close", 140.0f, -90.0f, 240,
                                       kButtonHeight, kAccountDepth + 12);
    return panel->nicknameInput && panel->confirmButton && panel->closeButton ? frame : nullptr;
}

// Six face buttons of one gender in two rows, each showing its built-in face.
GameObject* FacePage(WriterKit& kit, GameObject* parent, const char* name, int32_t firstName,
                     rt::Ref<rt::Array<GORef>> buttons, bool active)
{
    // The active flag is set at creation, so a page that is not the first to be shown is stored
    // switched off.
    GameObject* page = kit.Object(name, parent, 0.0f, 10.0f, active);
    if (page == nullptr)
        return nullptr;
    for (int32_t i = 0; i < 6; ++i)
    {
        // The remainder picks the column and the first three go in the upper row. For i = 4 this
        // gives x = -220 + 220 * 1 = 0 and y = -85.
        const float x = -220.0f + 220.0f * float(i % 3), y = i < 3 ? 85.0f : -85.0f;
        // `firstName` shifts both the name and the array slot. The page that starts at 6 uses
        // names 6 to 11 and fills the same slots, so the two pages never overlap.
        GameObject* button = kit.Button(page, C::kFaceButtonNames[firstName + i], "", x, y, 150, 150, kAccountDepth + 12);
        // The face itself, over the button: the panel gives it the face's picture when it starts.
        GameObject* face = button ? kit.Object(C::kFacePictureName, button, 0.0f, 0.0f) : nullptr;
        auto* picture = face ? kit.Script<UITextureWidget>(face) : nullptr;
        if (picture == nullptr)
            return nullptr;
        // A picture of 130 on a button of 150 leaves a rim of 10 on each side, and its depth is
        // one above the button's.
        picture->widthValue = 130;
        picture->heightValue = 130;
        picture->depth = kAccountDepth + 13;
        (*buttons)[firstName + i] = AccountObject(button);
    }
    return page;
}

GameObject* AvatarPicture(WriterKit& kit)
{
    GameObject* frame = AccountFrame(kit, "AvatarPicture", 860, 620, kAccountDepth + 10);
    auto* panel = frame ? kit.Script<AvatarUploadPanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    // The array must exist before the pages are built. FacePage receives a reference to it and
    // writes its six buttons straight into the panel's array.
    panel->faceButtons = rt::NewArray<GORef>(12);
    GameObject* first = FacePage(kit, frame, C::kFacePageNames[0], 0, panel->faceButtons, false);
    // Of the three pages only this one starts active, together with the mark under the faces tab.
    // These starting states belong together: another first page needs its mark changed too.
    GameObject* second = FacePage(kit, frame, C::kFacePageNames[1], 6, panel->faceButtons, true);
    GameObject* photo = kit.Object(C::kPhotoPage, frame, 0.0f, 10.0f, false);
    GORef photoButton = photo ? AccountButton(kit, photo, C::kPhotoButton, "Pick a photo", 0.0f, 0.0f, 360,
                                              kButtonHeight, kAccountDepth + 12)
                              : nullptr;
    GameObject* firstTab = kit.Object("FaceTabMark", frame, -150.0f, 198.0f);
    GameObject* secondTab = kit.Object("PhotoTabMark", frame, 150.0f, 198.0f, false);
    // Testing `photoButton` covers the photo page as well, since the button is null when its page
    // was not made.
    if (!first || !second || !photoButton || !firstTab || !secondTab ||
        !kit.Sprite(firstTab, N::kTabSelected, 260, 10, kAccountDepth + 13) ||
        !kit.Sprite(secondTab, N::kTabSelected, 260, 10, kAccountDepth + 13))
        return nullptr;
    panel->facePageFirst = AccountObject(first);
    panel->facePageSecond = AccountObject(second);
    panel->photoPage = AccountObject(photo);
    panel->photoButton = photoButton;
    panel->firstTab = AccountObject(firstTab);
    panel->secondTab = AccountObject(secondTab);
    // Each tab button shares its x with its mark, -150 or 150, and stands 52 above it. Moving a
    // tab means moving both.
    panel->faceTabButton = AccountButton(kit, frame, C::kFaceTab, "Faces", -150.0f, 250.0f, 260, kButtonHeight,
                                         kAccountDepth + 12);
    panel->photoTabButton = AccountButton(kit, frame, C::kPhotoTab, "Photo", 150.0f, 250.0f, 260, kButtonHeight,
                                          kAccountDepth + 12);
    panel->closeButton = AccountButton(kit, frame, C::kAccountCloseButton, "Close", 0.0f, -256.0f, 240, kButtonHeight,
                                       kAccountDepth + 12);
    // FacePage tests the objects it makes but not the wrappers it stores, so the twelve references
    // are checked here.
    for (int32_t i = 0; i < 12; ++i)
        if (!(*panel->faceButtons)[i])
            return nullptr;
    return panel->faceTabButton && panel->photoTabButton && panel->closeButton ? frame : nullptr;
}

// The crop panel: its content under a scale of its own (a panel's root is placed unscaled), the
// photo centred on it, the frame's lower-left corner its position, the handle the frame's child at
// its upper-right corner, two followers beside them; its two buttons right of the photo on the
// backdrop.
GameObject* AvatarCrop(WriterKit& kit)
{
    // The root is a bare object without a sprite or collider; the backdrop below provides both.
    // This leaves the scale to `content`, and everything visible hangs under that.
    GameObject* root = kit.Object("AvatarCrop", nullptr);
    GameObject* content = root ? kit.Object("Content", root, -80.0f, 0.0f) : nullptr;
    GameObject* back = content ? kit.Object("Backdrop", content, 150.0f, 0.0f) : nullptr;
    UIAtlasSprite* backSprite = back ? kit.Sprite(back, N::kFrame, 1400, 1000, kAccountDepth) : nullptr;
    GameObject* photo = content ? kit.Object(C::kCropPhoto, content) : nullptr;
    auto* photoWidget = photo ? kit.Script<UITextureWidget>(photo) : nullptr;
    // The frame starts exactly over the photo. The photo is 800 wide around the origin and so runs
    // from -400 to 400; the frame begins at -400 and is 800 wide as well.
    GameObject* frame = content ? kit.Object(C::kCropFrame, content, -400.0f, -400.0f) : nullptr;
    UIAtlasSprite* frameSprite = frame ? kit.Sprite(frame, N::kFrame, 800, 800, kAccountDepth + 3) : nullptr;
    // The handle's position counts from the frame's lower-left corner, so 800, 800 is the
    // upper-right corner, which is 400, 400 in the content.
    GameObject* handle = frame ? kit.Object(C::kCropHandle, frame, 800.0f, 800.0f) : nullptr;
    UIAtlasSprite* handleSprite = handle ? kit.Sprite(handle, N::kButton, 180, 180, kAccountDepth + 4) : nullptr;
    GameObject* follower = content ? kit.Object("PointerFollower", content) : nullptr;
    GameObject* probe = content ? kit.Object("MoveProbe", content) : nullptr;
    auto* panel = root ? kit.Script<AvatarCropPanel>(root) : nullptr;
    // Testing the scripts and sprites also proves that the objects carrying them exist, which is
    // why `content`, `back`, `frame` and `handle` can be used below without tests of their own.
    if (!backSprite || !photoWidget || !frameSprite || !handleSprite || !follower || !probe || !panel ||
        !kit.Collider(handle, 180, 180) || !kit.Collider(back, 1400, 1000))
        return nullptr;
    static_cast<Transform*>(content->FindTransform())->SetLocalScale(Vector3f(kCropPanelScale, kCropPanelScale, 1.0f));
    photoWidget->widthValue = 800;
    photoWidget->heightValue = 800;
    photoWidget->depth = kAccountDepth + 1;
    // The pivot has to match the frame's placement by its corner. With a centred pivot the sprite
    // would be drawn 400 too far left and down.
    frameSprite->pivotPoint = UIWidgetBase::BottomLeft;
    // At an opacity of 0.35 the photo stays visible through the frame that lies above it.
    frameSprite->colorValue = OlvexEngine::Color(1.0f, 1.0f, 1.0f, 0.35f);
    auto* box = static_cast<BoxCollider*>(kit.Native(frame, kClassID_BoxCollider));
    if (box == nullptr)
        return nullptr;
    box->SetIsTrigger(true);
    box->SetSize(Vector3f(800.0f, 800.0f, 1.0f));
    // The collider's centre is measured from the frame's origin, which is the corner. A centre of
    // 400 and a size of 800 cover 0 to 800, the same area as the sprite.
    box->SetCenter(Vector3f(400.0f, 400.0f, 0.0f));
    panel->photoWidget = rt::Ref<UITextureWidget>(photoWidget);
    panel->cropFrame = AccountObject(frame);
    panel->resizeHandle = AccountObject(handle);
    panel->pointerFollower = AccountObject(follower);
    panel->secondFollower = AccountObject(probe);
    // Under the content's scale their captions stand as large as the other buttons' do.
    const int32_t caption = int32_t(kCaptionSize / kCropPanelScale);
    // The buttons span x 480 to 800. That is clear of the photo, which ends at 400, and inside the
    // backdrop, which is centred at 150 and ends at 850.
    GameObject* capture = kit.Button(content, C::kCropCaptureButton, "Use", 640.0f, 110.0f, 320, 170, kAccountDepth + 5,
                                     false, true, caption);
    GameObject* close = kit.Button(content, C::kAccountCloseButton, "Close", 640.0f, -110.0f, 320, 170,
                                   kAccountDepth + 5, false, true, caption);
    panel->captureButton = capture != nullptr ? AccountObject(capture) : nullptr;
    panel->closeButton = close != nullptr ? AccountObject(close) : nullptr;
    return panel->captureButton && panel->closeButton ? root : nullptr;
}

GameObject* PasswordChange(WriterKit& kit)
{
    GameObject* frame = AccountFrame(kit, "Password", 760, 400);
    auto* panel = frame ? kit.Script<PasswordChangePanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    // Both inputs are made as password boxes. They use the default depth, which fits because this
    // frame also keeps the base depth.
    panel->newInput = AccountInput(kit, frame, C::kNewPasswordInput, "New password", 110.0f, true);
    panel->confirmInput = AccountInput(kit, frame, C::kConfirmPasswordInput, "Once more", 20.0f, true);
    panel->submitButton = AccountButton(kit, frame, C::kAccountSubmitButton, "Change", -140.0f, -120.0f);
    panel->closeButton = AccountButton(kit, frame, C::kAccountCloseButton, "Close", 140.0f, -120.0f);
    return panel->newInput && panel->confirmInput && panel->submitButton && panel->closeButton ? frame : nullptr;
}

GameObject* PasswordSave(WriterKit& kit)
{
    GameObject* frame = AccountFrame(kit, "PasswordSave", 760, 500);
    auto* panel = frame ? kit.Script<PasswordChangeSavePanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    // One input more than in the form above: the rows keep their spacing of 90, at 165, 75 and
    // -15, and the frame is 100 taller to hold them.
    panel->oldInput = AccountInput(kit, frame, C::kOldPasswordInput, "Old password", 165.0f, true);
    panel->newInput = AccountInput(kit, frame, C::kNewPasswordInput, "New password", 75.0f, true);
    panel->confirmInput = AccountInput(kit, frame, C::kConfirmPasswordInput, "Once more", -15.0f, true);
    panel->submitButton = AccountButton(kit, frame, C::kAccountSubmitButton, "Change", -140.0f, -170.0f);
    panel->closeButton = AccountButton(kit, frame, C::kAccountCloseButton, "Close", 140.0f, -170.0f);
    return panel->oldInput && panel->newInput && panel->confirmInput && panel->submitButton && panel->closeButton
               ? frame
               : nullptr;
}

GameObject* Identity(WriterKit& kit)
{
    GameObject* frame = AccountFrame(kit, "Identity", 760, 400);
    auto* panel = frame ? kit.Script<IdentityVerifyPanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    // These two inputs are plain text, unlike those of the password forms, so what is typed is not
    // handled as a password.
    panel->numberInput = AccountInput(kit, frame, C::kIdentityNumberInput, "Id number", 110.0f, false);
    panel->nameInput = AccountInput(kit, frame, C::kIdentityNameInput, "Name", 20.0f, false);
    panel->submitButton = AccountButton(kit, frame, C::kAccountSubmitButton, "Verify", -140.0f, -120.0f);
    panel->closeButton = AccountButton(kit, frame, C::kAccountCloseButton, "Close", 140.0f, -120.0f);
    return panel->numberInput && panel->nameInput && panel->submitButton && panel->closeButton ? frame : nullptr;
}

// A switch: its label, the state sprite it taps on and a knob on it that its tween slides to the
// right end in state 0 (on, the default of every setting) and to the left end in state 1.
GORef Switch(WriterKit& kit, GameObject* parent, const char* name, const char* caption, float y)
{
    constexpr float kKnobTravel = 44.0f;
    // The caption is a child of the panel, not of the switch, and only borrows the switch's name
    // with a suffix. Moving the switch object alone leaves the caption where it is.
    GameObject* label = kit.LabelObject(parent, (std::string(name) + "Label").c_str(), caption, -130.0f, y, 32, 300,
                                        kAccountDepth + 2);
    GameObject* go = kit.Object(name, parent, 200.0f, y);
    GameObject* state = go ? kit.Object(C::kSwitchState, go) : nullptr;
    // The knob is 60 wide and the state sprite 160. With its centre at 44 the knob ends at 74,
    // which leaves 6 before the sprite's edge at 80; at -44 it is the same on the left.
    GameObject* knob = go ? kit.Object(C::kSwitchKnob, go, kKnobTravel, 0.0f) : nullptr;
    auto* onOff = go ? kit.Script<OnOffSwitch>(go) : nullptr;
    auto* tween = knob ? kit.Script<UIPositionTween>(knob) : nullptr;
    // The stored picture must show one state throughout: the sprite ending in 0 goes with the knob
    // at the right end, where the tween starts too.
    if (!label || !state || !onOff || !tween || !kit.Collider(go, 160, float(kTapSide)) ||
        !kit.Sprite(state, (std::string(N::kSwitchPrefix) + "0").c_str(), 160, 72, kAccountDepth + 2) ||
        !kit.Sprite(knob, N::kButton, 60, 60, kAccountDepth + 3))
        return nullptr;
    // The constructor runs before the fields are assigned, so the values given here stand whatever
    // it sets.
    onOff->ctor();
    onOff->knob = AccountObject(knob);
    onOff->spriteObject = AccountObject(state);
    tween->ctor();
    tween->duration = 0.2f;
    // The start equals the knob's stored position, so playing the tween forward begins without a
    // jump. It covers 88 units, from 44 to -44, in 0.2 seconds.
    tween->startValue = OlvexEngine::Vector3{kKnobTravel, 0.0f, 0.0f};
    tween->endValue = OlvexEngine::Vector3{-kKnobTravel, 0.0f, 0.0f};
    // Still until a state change plays it (an enabled tween plays when it starts).
    static_cast<Behaviour*>(tween->GetCachedPtr())->ApplyEnabled(false);
    return AccountObject(go);
}

GameObject* Settings(WriterKit& kit)
{
    GameObject* frame = AccountFrame(kit, "Settings", 760, 560);
    auto* panel = frame ? kit.Script<SettingsPanel>(frame) : nullptr;
    GameObject* title = frame ? kit.LabelObject(frame, C::kTitleLabel, "Settings", 0.0f, 220.0f, kTitleSize, 500,
                                                kAccountDepth + 2) : nullptr;
    // The lobby opens it as a popup: its corner button closes the popup.
    auto* popup = frame ? kit.Script<PopupPanel>(frame) : nullptr;
    GameObject* close = frame ? CornerButton(kit, frame, 760, 560) : nullptr;
    if (panel == nullptr || title == nullptr || popup == nullptr || close == nullptr)
        return nullptr;
    popup->closeButton = AccountObject(close);
    // The rows are 100 apart, at 130, 30 and -70. Switch answers null if any part of it is
    // missing, so the final test needs only the three references.
    panel->musicSwitch = Switch(kit, frame, C::kMusicSwitch, "Music", 130.0f);
    panel->effectsSwitch = Switch(kit, frame, C::kEffectsSwitch, "Effects", 30.0f);
    panel->cardStyleSwitch = Switch(kit, frame, C::kCardStyleSwitch, "Card faces", -70.0f);
    panel->logoutButton = AccountButton(kit, frame, C::kLogoutButton, "Log out", 0.0f, -206.0f, 260);
    // The button runs from x -355 to -155. This leaves 25 to the frame's edge at -380 and 25 to
    // the logout button, which begins at -130.
    panel->languageButton = AccountButton(kit, frame, C::kLanguageButton, "Language", -255.0f, -206.0f, 200);
    return panel->musicSwitch && panel->effectsSwitch && panel->cardStyleSwitch && panel->logoutButton &&
                   panel->languageButton
               ? frame
               : nullptr;
}
} // namespace

bool AddAccountPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    // All eight screens are built, in this order, while the array is filled and before the first
    // is tested. Each row pairs a prefab's path with its root object; a new screen needs only
    // another row.
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kUserInfoPrefab, UserInfo(kit)},           {C::kNicknamePrefab, Nickname(kit)},
        {C::kAvatarUploadPrefab, AvatarPicture(kit)},  {C::kAvatarCropPrefab, AvatarCrop(kit)},
        {C::kPasswordChangePrefab, PasswordChange(kit)}, {C::kPasswordSavePrefab, PasswordSave(kit)},
        {C::kIdentityVerifyPrefab, Identity(kit)},     {C::kSettingsPrefab, Settings(kit)},
    };
    for (const auto& [path, root] : prefabs)
    {
        // The first null in the table's order is the one reported. Entries before it are already
        // in `paths`, so on false the caller should not take the list as complete. `error` is
        // written without a test and must not be null.
        if (root == nullptr)
        {
            *error = std::string("the prefab ") + path + " was not made";
            return false;
        }
        // Entries are appended, so those the caller already had are kept. Only the root is listed,
        // as the children hang under it.
        paths.emplace_back(path, root);
    }
    return true;
}
