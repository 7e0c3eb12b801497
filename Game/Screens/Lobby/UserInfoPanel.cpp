#include "Game/Screens/Lobby/UserInfoPanel.h"

#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/ScoreScreens.h"
#include "Game/Screens/Lobby/AccountBridge.h"
#include "Game/Screens/Lobby/AccountSupport.h"
#include "Game/Screens/Lobby/TaskPanels.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Platform/Corlib/System/FileIO.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <string>

namespace
{
namespace C = ContentNames;
using account::Plain;

void SetLabel(const rt::Ref<UILabel>& label, const std::string& text)
{
    if (Alive(label.get()))
        label->SetText(ScreenText(text));
}

// The label on the named child of `parent` (null when either is missing).
rt::Ref<UILabel> ChildLabel(const rt::Ref<OlvexEngine::GameObject>& parent, const char* name)
{
    if (!Alive(parent.get()))
        return nullptr;
    rt::Ref<OlvexEngine::Transform> child = parent->get_transform()->Find(ScreenText(name));
    return child ? child->get_gameObject()->GetComponent<UILabel>() : nullptr;
}

void SetSprite(const rt::Ref<OlvexEngine::GameObject>& target, const char* sprite)
{
    if (!Alive(target.get()))
        return;
    if (rt::Ref<UIAtlasSprite> atlasSprite = target->GetComponent<UIAtlasSprite>())
        atlasSprite->SetSpriteName(ScreenText(sprite));
}

// After a phone bind: an account of the phone kind is asked, on the open panel, whether it sets a
// logon password now.
void AskFollowUpAfterBind()
{
    rt::Ref<UserInfoPanel> panel = UserInfoPanel::get_Instance();
    rt::Ref<SelfUserInfo> self = GameState::Self();
    if (panel && self && self->AccountKind == UserInfoPanel::kPhoneAccountKind)
        panel->AskFollowUp();
}

bool RedrawUserInfo()
{
    rt::Ref<UserInfoPanel> panel = UserInfoPanel::get_Instance();
    if (!panel)
        return false;
    panel->Refresh();
    return true;
}
} // namespace

OLX_REGISTER(UserInfoPanel, "", rt::kGameImageName)
{
    c.field("avatarImage", &UserInfoPanel::avatarImage, rt::Public);
    c.field("genderZeroToggle", &UserInfoPanel::genderZeroToggle, rt::Public);
    c.field("genderOneToggle", &UserInfoPanel::genderOneToggle, rt::Public);
    c.field("faceButton", &UserInfoPanel::faceButton, rt::Public);
    c.field("nicknameButton", &UserInfoPanel::nicknameButton, rt::Public);
    c.field("phoneButton", &UserInfoPanel::phoneButton, rt::Public);
    c.field("passwordButton", &UserInfoPanel::passwordButton, rt::Public);
    c.field("passwordSaveButton", &UserInfoPanel::passwordSaveButton, rt::Public);
    c.field("identityButton", &UserInfoPanel::identityButton, rt::Public);
    c.field("scoreLabel", &UserInfoPanel::scoreLabel, rt::Public);
    c.field("balanceLabel", &UserInfoPanel::balanceLabel, rt::Public);
    c.field("levelLabel", &UserInfoPanel::levelLabel, rt::Public);
    c.field("accountLabel", &UserInfoPanel::accountLabel, rt::Public);
    c.field("nicknameLabel", &UserInfoPanel::nicknameLabel, rt::Public);
    c.field("phoneLabel", &UserInfoPanel::phoneLabel, rt::Public);
    c.field("gradeLabel", &UserInfoPanel::gradeLabel, rt::Public);
    c.field("experienceLabel", &UserInfoPanel::experienceLabel, rt::Public);
    c.field("tierSprite", &UserInfoPanel::tierSprite, rt::Public);
    c.field("memberObject", &UserInfoPanel::memberObject, rt::Public);
    c.field("memberLabel", &UserInfoPanel::memberLabel, rt::Public);
    c.field("experienceBar", &UserInfoPanel::experienceBar, rt::Public);
    c.field("experienceFraction", &UserInfoPanel::experienceFraction, rt::Public);
    c.method("Awake", &UserInfoPanel::Awake);
    c.method("Start", &UserInfoPanel::Start);
    c.method("OnDestroy", &UserInfoPanel::OnDestroy);
}

rt::Ref<UserInfoPanel> UserInfoPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void UserInfoPanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
    RegisterScoreScreen(ScoreScreen::UserInfo, &RedrawUserInfo);
    PhoneBindPanel::AskUserInfoFollowUp = &AskFollowUpAfterBind;
}

void UserInfoPanel::OnDestroy()
{
    if (Instance.get() == this)
        Instance = nullptr;
}

void UserInfoPanel::Start()
{
    account::Hook(avatarImage, this, &UserInfoPanel::OpenAvatarPanel);
    account::Hook(genderZeroToggle, this, &UserInfoPanel::ChooseGenderZero);
    account::Hook(genderOneToggle, this, &UserInfoPanel::ChooseGenderOne);
    account::Hook(faceButton, this, &UserInfoPanel::OpenAvatarPanel);
    account::Hook(nicknameButton, this, &UserInfoPanel::OpenNicknamePanel);
    account::Hook(phoneButton, this, &UserInfoPanel::ConfirmPhoneAction);
    account::Hook(passwordButton, this, &UserInfoPanel::OpenPasswordPanel);
    account::Hook(passwordSaveButton, this, &UserInfoPanel::OpenPasswordSavePanel);
    account::Hook(identityButton, this, &UserInfoPanel::OpenIdentityPanel);
    if (GameGlobals::InReview())
        for (const rt::Ref<GameObject>* hidden : {&phoneButton, &passwordSaveButton, &identityButton})
            if (Alive(hidden->get()))
                (*hidden)->SetActive(false);
    Refresh();
    account::Disconnect();
}

int32_t UserInfoPanel::GradeThreshold(int32_t grade)
{
    constexpr int32_t last = int32_t(sizeof(kGradeTable) / sizeof(kGradeTable[0])) - 1;
    const int32_t index = grade + 1 < 0 ? 0 : grade + 1 > last ? last : grade + 1;
    return kGradeTable[index];
}

void UserInfoPanel::ShowWaiting()
{
    account::Panels()->ShowWaitingIndicator(int32_t(kWaitSeconds));
}

void UserInfoPanel::Refresh()
{
    rt::Ref<SelfUserInfo> self = GameState::Self();
    pendingGender = self->Gender() != 0 ? 1 : 0;
    pendingFaceId = self->FaceId;
    SetSprite(genderZeroToggle, UserInfoPanel::kGenderSprites[pendingGender == 0 ? 0 : 1]);
    SetSprite(genderOneToggle, UserInfoPanel::kGenderSprites[pendingGender == 1 ? 0 : 1]);
    ShowAvatar();

    SetLabel(scoreLabel, rt::StringToUtf8(GameUtil::MoneyText(self->Score).get()));
    LogLine("balance " + std::to_string(self->Balance));
    SetLabel(balanceLabel, std::to_string(self->Balance));
    SetLabel(levelLabel, std::to_string(self->Level));
    SetLabel(accountLabel, Plain(self->Account));
    SetLabel(nicknameLabel, Plain(self->Text3));
    if (!sys::Str::IsNullOrEmpty(self->Text305))
        SetLabel(phoneLabel, Plain(self->Text305));
    SetLabel(gradeLabel, std::to_string(self->Grade()));

    const int32_t tier = self->Tier();
    const int32_t tierIndex = tier < 0 ? 0 : tier < 2000 ? 1 : tier <= 9999 ? 2 : tier < 50000 ? 3 : 4;
    SetSprite(tierSprite, UserInfoPanel::kTierSprites[tierIndex]);
    SetLabel(ChildLabel(tierSprite, C::kTierValueChild), std::to_string(tier));

    if (self->IsMember() || GameGlobals::GlobalMemberFlag != 0)
    {
        if (Alive(memberObject.get()))
            memberObject->SetActive(true);
        if (Alive(memberLabel.get()))
        {
            memberLabel->get_gameObject()->SetActive(true);
            SetLabel(ChildLabel(memberLabel->get_gameObject(), C::kMemberCountsChild),
                     std::to_string(self->Kind13A) + kSeparator + std::to_string(self->Kind13B) + kSeparator +
                         std::to_string(self->Kind13D));
        }
    }

    const int32_t threshold = GradeThreshold(self->Grade());
    SetLabel(experienceLabel, std::to_string(self->Experience) + kSeparator + std::to_string(threshold));
    experienceFraction = threshold != 0 ? float(self->Experience) / float(threshold) : 0.0f;
    const int32_t width = experienceFraction > 0.0f ? int32_t(experienceFraction * float(kBarWidth)) : 0;
    if (Alive(experienceBar.get()))
    {
        if (width > 0)
            experienceBar->SetWidth(width);
        experienceBar->set_enabled(width > 0);
    }
}

void UserInfoPanel::ShowAvatar()
{
    if (!Alive(avatarImage.get()))
        return;
    rt::Ref<SelfUserInfo> self = GameState::Self();
    const int32_t face = self->FaceId;
    std::string resource = C::kDefaultAvatar;
    if (face <= kBuiltInFaceLimit)
        resource = C::FacePath(self->Gender() != 0 ? 1 : 0, face);
    else if (rt::Ref<rt::String> file = LobbyAvatarFilePath(); file && sys::File::Exists(file))
    {
        StartCoroutine(AvatarCache::LoadImageRoutine(file, avatarImage));
        return;
    }
    rt::Ref<OlvexEngine::Texture> loaded =
        OlvexEngine::Resources::Load<OlvexEngine::Texture>(ScreenText(resource));
    if (rt::Ref<UIWidgetBase> widget = avatarImage->GetComponent<UIWidgetBase>())
        widget->SetMainTexture(loaded);
}

void UserInfoPanel::ShowPhone()
{
    SetLabel(phoneLabel, Plain(GameState::Self()->Text305));
}

void UserInfoPanel::Choose(int32_t gender)
{
    ShowWaiting();
    account::Connect();
    pendingGender = gender;
    NetProtocol::SendModifyIndividualByte(uint8_t(gender));
}

void UserInfoPanel::ChooseGenderZero(rt::Ref<GameObject>)
{
    Choose(0);
}

void UserInfoPanel::ChooseGenderOne(rt::Ref<GameObject>)
{
    Choose(1);
}

void UserInfoPanel::ConfirmPhoneAction(rt::Ref<GameObject>)
{
    if (!sys::Str::IsNullOrEmpty(GameState::Self()->Text305))
        account::Panels()->ShowConfirmBox(nullptr, ScreenText(kPhoneQuestion),
                                          rt::Bind(this, &UserInfoPanel::ContinuePhoneAction), nullptr);
    else
        account::Panels()->OpenPanel(ScreenText(C::kPhoneBindPrefab));
}

void UserInfoPanel::ContinuePhoneAction(rt::Ref<GameObject>)
{
    PanelManager::CloseOverlayB();
    account::Panels()->OpenPanel(ScreenText(C::kPhoneBindPrefab));
}

void UserInfoPanel::AskFollowUp()
{
    account::Panels()->ShowConfirmBox(nullptr, ScreenText(kFollowUpQuestion),
                                      rt::Bind(this, &UserInfoPanel::OpenFollowUpPanel), nullptr);
}

void UserInfoPanel::OpenFollowUpPanel(rt::Ref<GameObject> clicked)
{
    // The confirm box hands over its button: the box it stands in goes.
    PanelManager::CloseOverlayB();
    if (Alive(clicked.get()))
        account::Panels()->ClosePanel(clicked);
    account::Panels()->OpenPanel(ScreenText(C::kPasswordChangePrefab));
}

void UserInfoPanel::OpenPopup(const char* path)
{
    // A popup left open goes with its container first.
    if (rt::Ref<GameObject> container = GameObject::Find(ScreenText(C::InstanceName(C::kPopupContainerName))))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(container.get()));
    account::Panels()->OpenPopupPanel(ScreenText(path));
}

void UserInfoPanel::OpenAvatarPanel(rt::Ref<GameObject>)
{
    OpenPopup(C::kAvatarUploadPrefab);
}

void UserInfoPanel::OpenNicknamePanel(rt::Ref<GameObject>)
{
    OpenPopup(C::kNicknamePrefab);
}

void UserInfoPanel::OpenPasswordPanel(rt::Ref<GameObject>)
{
    account::Panels()->OpenPanel(ScreenText(C::kPasswordChangePrefab));
}

void UserInfoPanel::OpenPasswordSavePanel(rt::Ref<GameObject>)
{
    account::Panels()->OpenPanel(ScreenText(C::kPasswordSavePrefab));
}

void UserInfoPanel::OpenIdentityPanel(rt::Ref<GameObject>)
{
    account::Panels()->OpenPanel(ScreenText(C::kIdentityVerifyPrefab));
}

bool UserInfoPanel::ApplyConfirmedChange()
{
    rt::Ref<UserInfoPanel> panel = get_Instance();
    if (!panel)
        return false;
    rt::Ref<SelfUserInfo> self = GameState::Self();
    if ((self->Gender() != 0 ? 1 : 0) != panel->pendingGender)
        self->ValueA1 = panel->pendingGender;
    self->FaceId = panel->pendingFaceId;
    panel->Refresh();
    return true;
}

void UserInfoPanel::TakeUploadedFace(int32_t faceId)
{
    if (rt::Ref<UserInfoPanel> panel = get_Instance())
        panel->pendingFaceId = faceId;
}

// ---- [Nickname] ----

OLX_REGISTER(NicknamePanel, "", rt::kGameImageName)
{
    c.field("nicknameInput", &NicknamePanel::nicknameInput, rt::Public);
    c.field("confirmButton", &NicknamePanel::confirmButton, rt::Public);
    c.field("closeButton", &NicknamePanel::closeButton, rt::Public);
    c.method("Start", &NicknamePanel::Start);
}

void NicknamePanel::Start()
{
    account::Hook(confirmButton, this, &NicknamePanel::Confirm);
    account::Hook(closeButton, this, &NicknamePanel::Close);
    account::Disconnect();
}

void NicknamePanel::Confirm(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<rt::String> text = Alive(nicknameInput.get()) ? nicknameInput->get_value() : nullptr;
    if (sys::Str::IsNullOrEmpty(text))
    {
        account::Panels()->ShowMessageBox(nullptr, ScreenText(kEmptyText), true, ScreenText(kCaption), nullptr);
        return;
    }
    GameGlobals::PendingNickname = text;
    account::Connect();
    if (!UserInfoPanel::get_Instance())
        return;
    UserInfoPanel::ShowWaiting();
    NetProtocol::SendModifyIndividualText(text);
    Close(nullptr);
}

void NicknamePanel::Close(rt::Ref<OlvexEngine::GameObject>)
{
    // A popup over the user information panel: closing it leaves that panel open.
    account::Panels()->ClosePopupPanel(get_gameObject());
}
