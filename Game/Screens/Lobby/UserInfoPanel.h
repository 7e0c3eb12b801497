#pragma once
// The player's own record. `UserInfoPanel` (a panel; the first to wake is the instance) shows the
// avatar (a built-in face for face ids up to 6, the lobby's own avatar file for a custom face when
// it exists, else the default avatar), the gender toggles, account, nickname, score, balance,
// level, grade with its experience bar, the tier sprite, the member block and the phone; its
// buttons change the gender and open the avatar picture and nickname popups, the password and
// identity panels and the phone binding panel. It holds the face id and gender of a change sent
// and not yet confirmed: the lobby's modify-individual reply applies them through
// `ApplyConfirmedChange`, the lobby's upload result sets the face through `TakeUploadedFace`.
// `NicknamePanel` (a popup) sends a typed nickname while the user information panel is open.
//
// Review mode (GameGlobals::InReview) takes the phone, saved-password and identity buttons away.
// While either panel is open the game connection stays closed: every request connects first.
// Failures: an empty nickname shows a box and sends nothing; a missing built-in or default picture
// leaves the avatar without texture; a grade outside the table uses its nearest end, and a
// threshold of 0 draws an empty bar. The experience bar is hidden while empty (a widget keeps a
// minimum width).
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIInput;
class UILabel;
class UIWidgetBase;

class UserInfoPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UserInfoPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    rt::Ref<GameObject> avatarImage;
    rt::Ref<GameObject> genderZeroToggle;
    rt::Ref<GameObject> genderOneToggle;
    // Opens the avatar picture popup (as the avatar does), the nickname popup, the phone binding
    // panel (after a question when a phone is bound), the password panel, the saved-password panel
    // and the identity panel.
    rt::Ref<GameObject> faceButton;
    rt::Ref<GameObject> nicknameButton;
    rt::Ref<GameObject> phoneButton;
    rt::Ref<GameObject> passwordButton;
    rt::Ref<GameObject> passwordSaveButton;
    rt::Ref<GameObject> identityButton;
    rt::Ref<UILabel> scoreLabel;
    rt::Ref<UILabel> balanceLabel;
    rt::Ref<UILabel> levelLabel;
    rt::Ref<UILabel> accountLabel;
    rt::Ref<UILabel> nicknameLabel;
    rt::Ref<UILabel> phoneLabel;
    rt::Ref<UILabel> gradeLabel;
    rt::Ref<UILabel> experienceLabel;
    rt::Ref<GameObject> tierSprite;
    rt::Ref<GameObject> memberObject;
    rt::Ref<UILabel> memberLabel;
    rt::Ref<UIWidgetBase> experienceBar;
    float experienceFraction;
    int32_t pendingFaceId;
    int32_t pendingGender;

    static inline rt::Ref<UserInfoPanel> Instance;
    static rt::Ref<UserInfoPanel> get_Instance();

    void Awake();
    void Start();
    void OnDestroy();
    void Refresh();
    void ShowPhone();
    void AskFollowUp();
    static void ShowWaiting();
    static int32_t GradeThreshold(int32_t grade);

    void ChooseGenderZero(rt::Ref<GameObject> clicked);
    void ChooseGenderOne(rt::Ref<GameObject> clicked);
    void ConfirmPhoneAction(rt::Ref<GameObject> clicked);
    void ContinuePhoneAction(rt::Ref<GameObject> clicked);
    void OpenAvatarPanel(rt::Ref<GameObject> clicked);
    void OpenNicknamePanel(rt::Ref<GameObject> clicked);
    void OpenPasswordPanel(rt::Ref<GameObject> clicked);
    void OpenPasswordSavePanel(rt::Ref<GameObject> clicked);
    void OpenIdentityPanel(rt::Ref<GameObject> clicked);
    void OpenFollowUpPanel(rt::Ref<GameObject> clicked);

    // The lobby's modify-individual reply with code 0, after it applied a pending nickname: while
    // the panel is open the own user takes its gender (when it differs) and face id, and the panel
    // refreshes. False (nothing changed) while it is closed.
    static bool ApplyConfirmedChange();
    // The lobby's upload result: the open panel takes the next custom face id.
    static void TakeUploadedFace(int32_t faceId);

    static constexpr float kWaitSeconds = 10.0f;
    // The account kind of a phone logon, which has no password of its own yet.
    static constexpr int32_t kPhoneAccountKind = 10;
    static constexpr int32_t kBuiltInFaceLimit = 6;
    static constexpr int32_t kBarWidth = 200;
    static inline const char* kSeparator = "/";
    // The toggle of the chosen gender and the other one; the five tiers' own badges (sprites of the
    // common atlas: a prop's picture would read as a prop).
    static inline const char* kGenderSprites[2] = {UIAssetNames::kTabSelected, UIAssetNames::kTabUnselected};
    static inline const char* kTierSprites[5] = {"tier_0", "tier_1", "tier_2", "tier_3", "tier_4"};
    static inline const char* kPhoneQuestion = "A phone is bound to this account. Bind another one?";
    static inline const char* kFollowUpQuestion = "The phone is bound. Set a password for logging in now?";
    static constexpr int32_t kGradeTable[40] = {
        0,      100,    200,    400,    700,    1100,   1600,   2200,   2900,   3700,
        4600,   5600,   6700,   7900,   9200,   10600,  12100,  13700,  15400,  17200,
        19100,  21100,  23200,  25400,  27700,  30100,  32600,  35200,  37900,  40700,
        43600,  46600,  49700,  52900,  56200,  59600,  63100,  66700,  70400,  74200};

private:
    void Choose(int32_t gender);
    void ShowAvatar();
    void OpenPopup(const char* path);
};

class NicknamePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(NicknamePanel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UIInput> nicknameInput;
    rt::Ref<OlvexEngine::GameObject> confirmButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;

    void Start();
    void Confirm(rt::Ref<OlvexEngine::GameObject> clicked);
    void Close(rt::Ref<OlvexEngine::GameObject> clicked);

    static inline const char* kEmptyText = "Please enter a nickname.";
    static inline const char* kCaption = "OK";
};
