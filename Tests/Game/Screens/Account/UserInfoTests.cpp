// The user information panel, the nickname and avatar picture popups against the loopback game
// server (the own user logged on for real), the shell's photo message, the hand-offs the lobby
// makes to the panel, the redraw after an amount change and the crop panel's fitting rules.
#include "Game/App/BridgeReceiver.h"
#include "Game/Screens/Core/ScoreScreens.h"
#include "Game/Screens/Lobby/TaskPanels.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Tests/Game/Screens/Account/AccountWorld.h"

#include <fstream>

namespace account_test
{
namespace
{
namespace C = ContentNames;
const bool s_TexturesPublished = (PublishRenderingClasses(), true);

// The fields of a personal-data request (104/145) the panels change.
int32_t FaceOf(const gs::ReceivedFrame& f)
{
    return int32_t(f.payload[134] | f.payload[135] << 8 | f.payload[136] << 16 | f.payload[137] << 24);
}
std::string NameOf(const gs::ReceivedFrame& f)
{
    std::string name;
    for (size_t i = 173; i < 205 && f.payload[i] != 0; ++i)
        name += char(f.payload[i]);
    return name;
}

class UserInfo : public AccountWorld
{
protected:
    void SetUp() override
    {
        (void)s_TexturesPublished;
        AccountWorld::SetUp();
    }
    std::string Sprite(const GO& go) { return U(go->GetComponent<UIAtlasSprite>()->GetSpriteName()); }
    // The lobby's handler of the personal-data reply, as far as this panel's part goes.
    void ApplyRepliesAsTheLobbyDoes()
    {
        NetEvents::AddModifyIndividual(rt::MakeDelegate<void(rt::Ref<CMD_GP_ModifyIndividualResult>)>(
            [](rt::Ref<CMD_GP_ModifyIndividualResult> reply) {
                if (reply->Result == 0)
                    UserInfoPanel::ApplyConfirmedChange();
            }));
    }
};

TEST_F(UserInfo, TheAvatarIsABuiltInFaceTheLobbysFileOrTheDefault)
{
    TextureAt(C::FacePath(0, 6), 6);
    TextureAt(C::kDefaultAvatar, 3);
    {
        static const unsigned char kPng[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
            0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
            0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
            0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        std::ofstream(LobbyStandIn::avatarFile, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    }
    const struct
    {
        int32_t face;
        bool fileThere;
        int32_t width; // of the texture shown
    } cases[] = {{6, true, 6}, {7, false, 3}, {10, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("face " + std::to_string(c.face));
        if (!c.fileThere)
            std::filesystem::rename(LobbyStandIn::avatarFile, LobbyStandIn::avatarFile + ".away");
        data->SelfUser->FaceId = c.face;
        rt::Ref<UserInfoPanel> panel = OpenUserInfo();
        ASSERT_TRUE(panel);
        rt::Ref<UIWidgetBase> avatar = panel->avatarImage->GetComponent<UIWidgetBase>();
        Until([&] { return avatar->GetMainTexture() && avatar->GetMainTexture()->get_width() == c.width; });
        ASSERT_TRUE(avatar->GetMainTexture());
        EXPECT_EQ(avatar->GetMainTexture()->get_width(), c.width);
        manager->ClosePanel(panel->get_gameObject());
        Frame();
        if (!c.fileThere)
            std::filesystem::rename(LobbyStandIn::avatarFile + ".away", LobbyStandIn::avatarFile);
    }
}

TEST_F(UserInfo, TiersPickTheirSpriteAndExperienceFillsTheBar)
{
    rt::Ref<UserInfoPanel> panel = OpenUserInfo();
    ASSERT_TRUE(panel);
    const std::pair<int32_t, int32_t> tiers[] = {{-1, 1},   {0, 2},     {1999, 2},  {2000, 3},
                                                 {9999, 3}, {10000, 4}, {49999, 4}, {50000, 5}};
    for (const auto& [tier, sprite] : tiers)
    {
        data->SelfUser->ValueA7 = tier;
        panel->Refresh();
        EXPECT_EQ(Sprite(panel->tierSprite), UserInfoPanel::kTierSprites[sprite - 1]) << tier;
        EXPECT_EQ(U(Child(panel->tierSprite, C::kTierValueChild)->GetComponent<UILabel>()->GetText()),
                  std::to_string(tier));
    }
    // Grade 5 needs the table's seventh entry.
    data->SelfUser->ValueA12Fourth = 5;
    const int32_t threshold = UserInfoPanel::kGradeTable[6];
    const struct
    {
        int64_t experience;
        bool shown;
        int32_t width;
    } bars[] = {{0, false, 0}, {threshold / 2, true, 100}, {threshold, true, 200}, {threshold * 2, true, 400}};
    for (const auto& b : bars)
    {
        data->SelfUser->Experience = b.experience;
        panel->Refresh();
        EXPECT_EQ(panel->experienceBar->get_enabled(), b.shown) << b.experience;
        if (b.shown)
            EXPECT_EQ(panel->experienceBar->GetWidth(), b.width) << b.experience;
        EXPECT_EQ(U(panel->experienceLabel->GetText()),
                  std::to_string(b.experience) + "/" + std::to_string(threshold));
    }
}

TEST_F(UserInfo, ReviewModeTakesThreeButtonsAway)
{
    const int32_t build = GameGlobals::ClientVersionNumber;
    GameGlobals::ClientVersionNumber = 6;
    for (const auto& [review, hidden] : {std::pair{"5", true}, std::pair{"6", false}, std::pair{"abc", false}})
    {
        SCOPED_TRACE(review);
        GameGlobals::ReviewNumberText = S(review);
        rt::Ref<UserInfoPanel> panel = OpenUserInfo();
        ASSERT_TRUE(panel);
        for (const GO& button : {panel->phoneButton, panel->passwordSaveButton, panel->identityButton})
            EXPECT_EQ(button->get_activeSelf(), !hidden);
        EXPECT_TRUE(panel->passwordButton->get_activeSelf());
        manager->ClosePanel(panel->get_gameObject());
        Frame();
    }
    GameGlobals::ClientVersionNumber = build;
}

TEST_F(UserInfo, GenderAndFaceChoicesGoToTheServerAndApplyWithItsReply)
{
    ASSERT_TRUE(LogOn());
    ApplyRepliesAsTheLobbyDoes();
    data->SelfUser->ValueA1 = 1;
    data->SelfUser->FaceId = 2;
    rt::Ref<UserInfoPanel> panel = OpenUserInfo();
    ASSERT_TRUE(panel);
    EXPECT_EQ(Sprite(panel->genderOneToggle), UserInfoPanel::kGenderSprites[0]);
    EXPECT_EQ(Sprite(panel->genderZeroToggle), UserInfoPanel::kGenderSprites[1]);

    // The gender it already has is still asked for.
    Click(panel->genderOneToggle);
    std::vector<gs::ReceivedFrame> sent = ServerSaw(104, 145);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload.size(), 205u);
    EXPECT_EQ(sent[0].payload[138], 1);
    EXPECT_EQ(FaceOf(sent[0]), 2);
    EXPECT_TRUE(Find(C::InstanceName(C::kWaitingIndicatorName)));

    // Faces: the 4th and the 10th name stand for 4, the 7th for 1; a second face before the reply
    // is the one the reply applies.
    rt::Ref<AvatarUploadPanel> avatar = OpenAvatar();
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(avatar->facePageFirst->get_activeSelf()) << "the faces of gender 1";
    EXPECT_FALSE(avatar->facePageSecond->get_activeSelf());
    for (int index : {3, 9, 6})
        Click((*avatar->faceButtons)[index]);
    sent = ServerSaw(104, 145, 4);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(FaceOf(sent[1]), 4);
    EXPECT_EQ(FaceOf(sent[2]), 4);
    EXPECT_EQ(FaceOf(sent[3]), 1);
    EXPECT_EQ(panel->pendingFaceId, 1);
    ASSERT_TRUE(Until([&] { return data->SelfUser->FaceId == 1; }));
    EXPECT_TRUE(UserInfoPanel::get_Instance()) << "the popup's faces leave the panel open";
    EXPECT_EQ(data->SelfUser->Gender(), 1);

    // A name outside the twelve, and no user information panel: nothing goes out.
    avatar->OnFaceClick(ButtonChild("FaceZ9", avatar->get_gameObject()));
    manager->ClosePanel(panel->get_gameObject());
    Frame();
    Click((*avatar->faceButtons)[0]);
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(ServerCount(104, 145), 4u);
}

TEST_F(UserInfo, AConfirmedChangeWhileThePanelIsClosedLeavesFaceAndGender)
{
    data->SelfUser->FaceId = 3;
    data->SelfUser->ValueA1 = 0;
    rt::Ref<UserInfoPanel> panel = OpenUserInfo();
    panel->pendingFaceId = 12;
    panel->pendingGender = 1;
    manager->ClosePanel(panel->get_gameObject());
    Frame();
    EXPECT_FALSE(UserInfoPanel::ApplyConfirmedChange());
    EXPECT_EQ(data->SelfUser->FaceId, 3);
    EXPECT_EQ(data->SelfUser->Gender(), 0);
    UserInfoPanel::TakeUploadedFace(11);  // the lobby's upload result with the panel closed
    EXPECT_EQ(data->SelfUser->FaceId, 3);
}

TEST_F(UserInfo, ANicknameGoesOutOnlyWithThePanelOpenAndNeverEmpty)
{
    ASSERT_TRUE(LogOn());
    manager->OpenPopupPanel(S(C::kNicknamePrefab));
    Frame();
    GO popup = Find(C::InstanceName("Nickname"));
    ASSERT_TRUE(popup);
    rt::Ref<NicknamePanel> rename = popup->GetComponent<NicknamePanel>();
    Click(rename->confirmButton);
    EXPECT_EQ(BoxText(C::kMessageBoxName), NicknamePanel::kEmptyText);
    rename->nicknameInput->set_value(S("Kim"));
    Click(rename->confirmButton);
    EXPECT_EQ(U(GameGlobals::PendingNickname), "Kim");
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(ServerCount(104, 145), 0u) << "no user information panel";
    EXPECT_TRUE(Alive(popup));

    rt::Ref<UserInfoPanel> panel = OpenUserInfo();
    manager->OpenPopupPanel(S(C::kNicknamePrefab));
    Frame();
    rename = Find(C::InstanceName("Nickname"))->GetComponent<NicknamePanel>();
    rename->nicknameInput->set_value(S("Lee"));
    Click(rename->confirmButton);
    std::vector<gs::ReceivedFrame> sent = ServerSaw(104, 145);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(NameOf(sent[0]), "Lee");
    Frame();
    EXPECT_FALSE(Find(C::InstanceName("Nickname")));
    EXPECT_TRUE(UserInfoPanel::get_Instance()) << "closing the popup leaves the panel";
}

TEST_F(UserInfo, APickedPhotoIsKeptAndGoesToTheLobbysCropOnlyThroughTheOpenAvatarPanel)
{
    const std::vector<uint8_t> jpeg = MagickJpeg(128, 128);
    ASSERT_FALSE(jpeg.empty()) << "ImageMagick's convert is missing";
    rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(int32_t(jpeg.size()));
    std::copy(jpeg.begin(), jpeg.end(), bytes->Items());
    rt::Ref<rt::String> base64 = sys::Convert::ToBase64String(bytes);
    BridgeReceiver::Instance = nullptr;
    rt::Ref<BridgeReceiver> receiver = AddScript<BridgeReceiver>(MakeObject("Bridge"));
    const std::string photoFile = m_Folder + "/" + C::kPickedPhotoFile;
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    // No avatar panel: the photo is stored, nothing is cropped or uploaded.
    receiver->PhotoCallBack(base64);
    EXPECT_EQ(read(photoFile), jpeg);
    EXPECT_TRUE(LobbyStandIn::crops.empty());
    EXPECT_TRUE(LobbyStandIn::uploads.empty());
    EXPECT_FALSE(std::filesystem::exists(LobbyStandIn::avatarFile));

    // Not base64: nothing is written.
    std::filesystem::remove(photoFile);
    receiver->PhotoCallBack(S("not*base64"));
    EXPECT_FALSE(std::filesystem::exists(photoFile));

    // With the avatar panel and a closed lobby the panel stays and nothing is sent.
    OpenUserInfo();
    ASSERT_TRUE(OpenAvatar());
    LobbyStandIn::open = false;
    receiver->PhotoCallBack(base64);
    EXPECT_TRUE(LobbyStandIn::crops.empty());
    EXPECT_TRUE(LobbyStandIn::uploads.empty());
    EXPECT_TRUE(AvatarUploadPanel::get_Instance());

    // The lobby open: its crop gets the photo file before anything is uploaded (the capture of the
    // crop panel uploads), and the lobby's own file is left alone.
    LobbyStandIn::open = true;
    receiver->PhotoCallBack(base64);
    EXPECT_EQ(LobbyStandIn::crops, std::vector<std::string>{photoFile});
    EXPECT_TRUE(LobbyStandIn::uploads.empty());
    EXPECT_FALSE(std::filesystem::exists(LobbyStandIn::avatarFile));
    EXPECT_TRUE(UserInfoPanel::get_Instance());
    BridgeReceiver::Instance = nullptr;
}

// The outside payment receiver's upload entry uploads the picked photo through the open avatar
// panel, and does nothing while none is open.
TEST_F(UserInfo, TheOutsideUploadEntryUploadsThroughTheOpenAvatarPanel)
{
    const std::vector<uint8_t> jpeg = MagickJpeg(128, 128);
    ASSERT_FALSE(jpeg.empty()) << "ImageMagick's convert is missing";
    {
        std::ofstream out(m_Folder + "/" + C::kPickedPhotoFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    rt::Ref<PayResultReceiver> receiver = AddScript<PayResultReceiver>(MakeObject("PayResults"));
    receiver->UploadPhoto();
    EXPECT_TRUE(LobbyStandIn::uploads.empty());
    OpenUserInfo();
    ASSERT_TRUE(OpenAvatar());
    receiver->UploadPhoto();
    ASSERT_EQ(LobbyStandIn::uploads.size(), 1u);
    EXPECT_EQ(LobbyStandIn::uploads[0], jpeg);
    Frame();
    EXPECT_FALSE(AvatarUploadPanel::get_Instance()) << "the popup goes after the upload";
}

// A bound phone asks the open user information panel's follow-up question, and only for an
// account of the phone kind.
TEST_F(UserInfo, APhoneBindAsksTheFollowUpOnlyForAPhoneAccountWithThePanelOpen)
{
    ASSERT_TRUE(LogOn());
    constexpr int32_t kPhoneKind = 10;  // a phone logon's account, without a password of its own
    const struct
    {
        int32_t kind;
        bool panelOpen;
        bool asked;
    } cases[] = {{kPhoneKind, true, true}, {1, true, false}, {kPhoneKind, false, false}};
    size_t answers = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.panelOpen ? ", panel open" : ", panel closed"));
        if (c.panelOpen)
            ASSERT_TRUE(OpenUserInfo());
        data->SelfUser->AccountKind = c.kind;
        GO owner = MakeChild("Phone", m_Root);
        rt::Ref<PhoneBindPanel> panel = AddScript<PhoneBindPanel>(owner);
        GO inputs[2] = {MakeChild("PhoneInput", owner), MakeChild("CodeInput", owner)};
        AddScript<UIInput>(inputs[0])->set_value(S("13800000000"));
        AddScript<UIInput>(inputs[1])->set_value(S(gs::web::kPhoneCode));
        panel->phoneInput = inputs[0];
        panel->codeInput = inputs[1];
        panel->requestButton = ButtonChild("Request", owner);
        panel->bindButton = ButtonChild("Bind", owner);
        panel->closeButton = ButtonChild("Close", owner);
        Frame();
        Click(panel->requestButton);
        ASSERT_TRUE(Answered(++answers));
        CloseBoxes();
        Click(panel->bindButton);
        ASSERT_TRUE(Answered(++answers));
        // The question waits behind the bind's message.
        GO bound = Find(C::InstanceName(C::kMessageBoxName));
        ASSERT_TRUE(bound);
        Click(Child(bound, C::kBoxActionButton));
        Frame();
        EXPECT_EQ(BoxText(C::kConfirmBoxName), c.asked ? UserInfoPanel::kFollowUpQuestion : "");
        CloseBoxes();
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(owner.get()));
        if (rt::Ref<UserInfoPanel> info = UserInfoPanel::get_Instance())
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(info->get_gameObject().get()));
        Frame();
    }
}

// A stand-in for the shop window's slot: counts its redraws.
int s_ShopRedraws = 0;
bool s_ShopOpen = false;
bool RedrawShop()
{
    if (!s_ShopOpen)
        return false;
    ++s_ShopRedraws;
    return true;
}

TEST_F(UserInfo, AmountChangesRedrawTheOpenScreensOnly)
{
    RegisterScoreScreen(ScoreScreen::ShopWindow, &RedrawShop);
    s_ShopRedraws = 0;
    s_ShopOpen = false;
    const auto push = [&](int64_t score) {
        rt::Ref<CMD_GP_UserScore> record = rt::New<CMD_GP_UserScore>();
        record->ValueP0 = score;
        data->OnUserScore(record);
    };
    // Nothing open: nothing drawn.
    EXPECT_EQ(RedrawScoreScreens(), 0);
    push(10);
    EXPECT_EQ(s_ShopRedraws, 0);

    s_ShopOpen = true;
    push(20);
    EXPECT_EQ(s_ShopRedraws, 1) << "only the shop window is open";
    EXPECT_EQ(RedrawScoreScreens(), 1);

    rt::Ref<UserInfoPanel> panel = OpenUserInfo();
    ASSERT_TRUE(panel);
    push(777);
    EXPECT_EQ(U(panel->scoreLabel->GetText()), "777");
    EXPECT_EQ(s_ShopRedraws, 3);
    RegisterScoreScreen(ScoreScreen::ShopWindow, nullptr);
}

// The crop panel's frame on a photo widget of each fitted size: the largest square from the
// photo's lower-left corner, and a move that keeps each axis on the photo by itself.
TEST_F(UserInfo, TheCropFrameStartsAsTheLargestSquareAndStaysOnThePhoto)
{
    GO root = MakeObject("Crop");  // world and local positions agree at the scene root
    rt::Ref<AvatarCropPanel> crop = AddScript<AvatarCropPanel>(root);
    crop->photoWidget = AddScript<UITextureWidget>(MakeChild("Photo", root));
    crop->cropFrame = MakeChild("Frame", root);
    rt::Ref<UIAtlasSprite> frame = AddScript<UIAtlasSprite>(crop->cropFrame);
    frame->SetPivot(UIWidgetBase::BottomLeft);
    crop->resizeHandle = MakeChild("Handle", crop->cropFrame);
    crop->secondFollower = MakeChild("Probe", root);
    crop->pointerFollower = MakeChild("Follower", root);
    const struct
    {
        int32_t w, h, side;
    } photos[] = {{128, 128, 800}, {1200, 900, 750}, {900, 700, 700}, {800, 1000, 800}};
    for (const auto& p : photos)
    {
        SCOPED_TRACE(std::to_string(p.w) + " x " + std::to_string(p.h));
        int32_t width = 0, height = 0;
        AvatarCropPanel::PhotoSize(p.w, p.h, &width, &height);
        crop->photoWidget->SetWidth(width);
        crop->photoWidget->SetHeight(height);
        crop->FitFrame();
        EXPECT_EQ(frame->GetWidth(), p.side);
        EXPECT_EQ(frame->GetHeight(), p.side);
        const OlvexEngine::Vector3 corner = crop->cropFrame->get_transform()->get_localPosition();
        EXPECT_EQ(corner.x, float(width / -2));
        EXPECT_EQ(corner.y, float(height / -2));
        const OlvexEngine::Vector3 handle = crop->resizeHandle->get_transform()->get_localPosition();
        EXPECT_EQ(handle.x, float(p.side));
        EXPECT_EQ(handle.y, float(p.side));
    }
    // On the 1000 x 750 photo with a 300 frame: inside both ways it follows; past the left edge the
    // left side stays on the edge while y still follows; past the top the top stays on it.
    crop->photoWidget->SetWidth(1000);
    crop->photoWidget->SetHeight(750);
    frame->SetWidth(300);
    frame->SetHeight(300);
    const struct
    {
        float x, y, atX, atY;
    } moves[] = {{-100, -50, -100, -50}, {-900, 20, -500, 20}, {100, 300, 100, 75}, {400, -600, 200, -375}};
    for (const auto& m : moves)
    {
        crop->MoveFrame(m.x, m.y);
        const OlvexEngine::Vector3 at = crop->cropFrame->get_transform()->get_localPosition();
        EXPECT_EQ(at.x, m.atX) << m.x << ", " << m.y;
        EXPECT_EQ(at.y, m.atY) << m.x << ", " << m.y;
    }
}

TEST(AvatarCrop, PhotosFitEightHundredOrAThousandUnits)
{
    const struct
    {
        int32_t w, h, width, height;
    } cases[] = {{128, 128, 800, 800},   {1200, 900, 1000, 750}, {900, 700, 900, 700},
                 {800, 1000, 800, 1000}, {400, 600, 533, 800},   {3000, 1000, 1000, 333}};
    for (const auto& c : cases)
    {
        int32_t width = 0, height = 0;
        AvatarCropPanel::PhotoSize(c.w, c.h, &width, &height);
        EXPECT_EQ(width, c.width) << c.w << " x " << c.h;
        EXPECT_EQ(height, c.height) << c.w << " x " << c.h;
    }
}
} // namespace
} // namespace account_test
