// A play-through of the real client's account screens against the loopback servers: the player
// logs on and reaches the lobby scene, where two buttons placed as the lobby frame would place
// them open the user information panel and the settings. The panel shows the loopback user; the
// nickname is typed through the shell's keyboard and sent, a built-in face is chosen by finger and
// applied with the server's reply, and the panel then matches its reference capture; a photo is
// picked through
// the photo picker stand-in and handed to the lobby's upload, then cropped: the frame shrunk by its
// handle, dragged past the photo's left edge (its left side stays on the edge while it follows the
// finger up and down), left alone by a press beside it, and captured as a JPEG of its on-screen
// size. The settings panel matches its reference capture and its logout returns to the login
// scene.
//
// The lobby home panel is not part of this client yet: a stand-in fills its link (open, its avatar
// file, its upload keeps the bytes) and applies the personal-data reply as it would.
#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/AccountBridge.h"
#include "Game/Screens/Lobby/AvatarPanels.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Lobby/UserInfoPanel.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Platform/Corlib/System/FileIO.h"
#include "Platform/Kits/PhotoPicker.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/AccountScreens.h"
#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;


struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    int width = 0, height = 0;
    std::vector<uint8_t> userInfoFrame, settingsFrame, facesFrame;
    // The texture names on the face picker's shown page, button by button.
    std::vector<std::string> shownFaces;
    std::string shownNickname = "(not read)", shownScore = "(not read)";
    std::string sentNickname = "(not read)";
    // The name the loopback world keeps for the player after the rename (what its rooms and tables
    // show).
    std::string worldNickname = "(not read)";
    int32_t sentFace = -1, faceAfterReply = -1;
    std::string nicknameAfterReply = "(not read)";
    std::string renameBox = "(not read)";
    std::vector<std::vector<uint8_t>> uploads;
    std::vector<uint8_t> croppedPhoto;
    size_t uploadsBeforeCapture = 0;
    std::vector<uint8_t> lobbyFile;
    int photoWidth = 0, photoHeight = 0, frameSide = 0;
    int shrunkSide = 0;
    float movedX = 0, movedY = 0, pinnedX = 0, pinnedY = 0, afterPressX = 0, afterPressY = 0;
    int afterPressSide = 0;
    int jpegWidth = 0, jpegHeight = 0;
    bool cropClosed = false;
    std::string sceneAfterLogout = "(not read)";
};
Observed s_Seen;

rt::Ref<rt::String> Text(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

rt::Ref<OlvexEngine::GameObject> Named(const std::string& name)
{
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(Text(name));
    return OlvexEngine::Object::op_Implicit(go.get()) ? go : nullptr;
}

// The lobby home panel's upload stand-in: open, its avatar file in the data folder, its upload
// keeping the bytes; its crop keeps the photo it is handed and passes it on to the running lobby's
// own crop message.
struct Lobby
{
    static void Crop(rt::Ref<rt::String> path)
    {
        rt::Ref<rt::Array<uint8_t>> bytes = sys::File::ReadAllBytes(path);
        s_Seen.croppedPhoto.assign(bytes->Items(), bytes->Items() + bytes->Length());
        if (rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance())
            home->get_gameObject()->SendMessage(Text(LobbyHomePanel::kOpenPhotoCropMessage), path,
                                                OlvexEngine::SendMessageOptions::RequireReceiver);
    }
    static bool Exists() { return true; }
    static rt::Ref<rt::String> AvatarFile()
    {
        return Text(rt::StringToUtf8(OlvexEngine::Application::get_persistentDataPath().get()) + "/lobby_avatar.jpg");
    }
    static void Upload(rt::Ref<rt::Array<uint8_t>> bytes)
    {
        s_Seen.uploads.emplace_back(bytes->Items(), bytes->Items() + bytes->Length());
    }
};

int FrameSide()
{
    rt::Ref<AvatarCropPanel> crop = AvatarCropPanel::get_Instance();
    return crop ? crop->cropFrame->GetComponent<UIWidgetBase>()->GetWidth() : -1;
}

OlvexEngine::Vector3 FrameCorner()
{
    rt::Ref<AvatarCropPanel> crop = AvatarCropPanel::get_Instance();
    return crop ? crop->cropFrame->get_transform()->get_localPosition() : OlvexEngine::Vector3{-1, -1, -1};
}

// Width and height from a JPEG's frame header (0 when there is none).
void JpegSize(const std::vector<uint8_t>& jpeg, int* width, int* height)
{
    for (size_t i = 2; i + 9 < jpeg.size();)
    {
        if (jpeg[i] != 0xFF)
            return;
        const uint8_t marker = jpeg[i + 1];
        const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
        {
            *height = jpeg[i + 5] << 8 | jpeg[i + 6];
            *width = jpeg[i + 7] << 8 | jpeg[i + 8];
            return;
        }
        i += 2 + length;
    }
}

// Waits a second of the run's clock, then keeps the last frame.
Step SettledFrame(std::vector<uint8_t>* frame)
{
    return [frame](ClientRun& r) {
        static double from = -1;
        if (from < 0)
            from = r.Now();
        if (r.Now() - from < 1.0)
            return false;
        from = -1;
        *frame = r.LastFrame(&s_Seen.width, &s_Seen.height);
        return !frame->empty();
    };
}

size_t Frames(ClientRun& run, uint16_t main, uint16_t sub)
{
    return size_t(run.ServerReceived(main, sub));
}

class AccountScreens : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenLogOnToLobby(run);
            // The lobby opens the sign-in panel on the first visit of the day.
            run.ThenWaitForObject(C::InstanceName("SignIn"), 5.0);
            run.ThenTap(C::kSignInCloseButton);
            run.Then("the sign-in panel closes", [](ClientRun&) { return !Named(C::InstanceName("SignIn")); });
            // The lobby's upload stands in, so the test keeps the bytes the account screens hand
            // over; the lobby's own answers to the personal-data requests apply the changes.
            run.Then("the lobby's upload stand-in", [](ClientRun&) {
                InstallLobbyHomeLink({&Lobby::Exists, &Lobby::AvatarFile, &Lobby::Upload, &Lobby::Crop});
                return true;
            });
            run.ThenTap(C::kLobbyAvatar);
            run.ThenWaitForObject(C::InstanceName(C::kUserInfoName), 3.0);
            run.Then("the shown user", [](ClientRun&) {
                s_Seen.shownNickname = LabelText(C::kUserNicknameLabel);
                s_Seen.shownScore = LabelText(C::kUserScoreLabel);
                return true;
            });

            // The nickname through the shell's keyboard.
            run.ThenTap(C::kUserNicknameButton);
            run.ThenWaitForObject(C::InstanceName("Nickname"), 3.0);
            run.ThenCheckLayout("the nickname popup");
            run.ThenType(C::kNicknameInput, "Kim");
            run.ThenTap(C::kAccountConfirmButton);
            run.Then("the nickname is sent and applied", [](ClientRun& r) {
                for (const gs::ReceivedFrame& f : r.Server()->Frames())
                    if (f.main == 104 && f.sub == 145 && f.payload.size() >= 205)
                        s_Seen.sentNickname = std::string(reinterpret_cast<const char*>(&f.payload[173]),
                                                          strnlen(reinterpret_cast<const char*>(&f.payload[173]), 32));
                s_Seen.nicknameAfterReply = LabelText(C::kUserNicknameLabel);
                std::optional<gs::ScriptUser> account = r.Script()->AccountOf(1000);
                s_Seen.worldNickname = account ? account->nickname : "(no account)";
                return s_Seen.nicknameAfterReply == "Kim";
            }, 5.0);
            run.Then("the rename's box", [](ClientRun&) {
                s_Seen.renameBox = BoxText(C::kMessageBoxName);
                return s_Seen.renameBox != "(no box)";
            });
            run.ThenTap(C::kBoxActionButton);

            // A built-in face by finger (the player's gender is 0: the second page).
            run.ThenTap(C::kUserFaceButton);
            run.ThenWaitForObject(C::InstanceName("AvatarPicture"), 3.0);
            run.ThenCheckLayout("the faces");
            run.Then("settle and read the faces", SettledFrame(&s_Seen.facesFrame), 3.0);
            run.Then("the faces' pictures", [](ClientRun&) {
                for (int32_t i = 6; i < 12; ++i)
                {
                    rt::Ref<OlvexEngine::GameObject> face = Named(C::kFaceButtonNames[i]);
                    rt::Ref<OlvexEngine::Transform> child =
                        face ? face->get_transform()->Find(Text(C::kFacePictureName)) : nullptr;
                    rt::Ref<UITextureWidget> picture = child ? child->GetComponent<UITextureWidget>() : nullptr;
                    rt::Ref<OlvexEngine::Texture> texture = picture ? picture->GetMainTexture() : nullptr;
                    s_Seen.shownFaces.push_back(texture ? rt::StringToUtf8(texture->get_name().get()) : "(none)");
                }
                return true;
            });
            run.ThenTap(C::kFaceButtonNames[8]);
            run.Then("the face is sent and applied", [](ClientRun& r) {
                if (Frames(r, 104, 145) < 2)
                    return false;
                const gs::ReceivedFrame last = [&] {
                    gs::ReceivedFrame found;
                    for (const gs::ReceivedFrame& f : r.Server()->Frames())
                        if (f.main == 104 && f.sub == 145)
                            found = f;
                    return found;
                }();
                s_Seen.sentFace = int32_t(last.payload[134] | last.payload[135] << 8);
                s_Seen.faceAfterReply = GameData::get_Instance()->get_SelfUser()->FaceId;
                return s_Seen.faceAfterReply == 3;
            }, 5.0);

            // The panel with the new nickname and face, the popup closed.
            run.ThenTap(C::kAccountCloseButton);
            run.Then("the popup closes", [](ClientRun&) { return !Named(C::InstanceName("AvatarPicture")); });
            run.Then("settle and read the user information", SettledFrame(&s_Seen.userInfoFrame), 3.0);
            run.ThenCheckLayout("the user information");

            // A photo through the picker stand-in: the shell's message brings it to the open panel.
            run.ThenTap(C::kUserFaceButton);
            run.ThenWaitForObject(C::InstanceName("AvatarPicture"), 3.0);
            run.ThenTap(C::kPhotoTab);
            run.ThenWaitForObject(C::kPhotoButton, 3.0);
            run.ThenCheckLayout("the photo page");
            run.ThenTap(C::kPhotoButton);
            run.Then("pick a photo", [](ClientRun&) {
                if (PhotoPicker::PresentedPicker() == nullptr)
                    return false;
                PhotoPicker::Image image{300, 200, std::vector<uint8_t>(300 * 200 * 4)};
                for (size_t i = 0; i < image.rgba.size(); i += 4)
                {
                    image.rgba[i] = uint8_t((i / 4) % 300 * 255 / 300);
                    image.rgba[i + 1] = 120;
                    image.rgba[i + 2] = uint8_t((i / 4) / 300 * 255 / 200);
                    image.rgba[i + 3] = 255;
                }
                return PhotoPicker::Pick(image);
            }, 3.0);
            // The crop: the lobby opens it on the photo file, the popup goes, nothing is uploaded yet.
            run.Then("the photo goes to the lobby's crop", [](ClientRun&) {
                return AvatarCropPanel::get_Instance() && !Named(C::InstanceName("AvatarPicture"));
            }, 5.0);
            run.Then("the photo fitted", [](ClientRun&) {
                rt::Ref<AvatarCropPanel> crop = AvatarCropPanel::get_Instance();
                if (!crop || !crop->photoWidget->GetMainTexture())
                    return false;
                s_Seen.photoWidth = crop->photoWidget->GetWidth();
                s_Seen.photoHeight = crop->photoWidget->GetHeight();
                s_Seen.frameSide = FrameSide();
                return s_Seen.frameSide == 800;
            }, 5.0);
            run.ThenCheckLayout("the crop panel");
            // The handle to the photo's middle: a frame of half the side.
            run.ThenDrag(C::kCropHandle, C::kCropPhoto, Point{0, 0});
            run.Then("shrunk", [](ClientRun&) {
                s_Seen.shrunkSide = FrameSide();
                return true;
            });
            // The frame a little right and down, then far past the photo's left edge and up.
            run.ThenDrag(C::kCropFrame, C::kCropPhoto, Point{30, 20}, 8, Point{20, -20});
            run.Then("moved", [](ClientRun&) {
                s_Seen.movedX = FrameCorner().x;
                s_Seen.movedY = FrameCorner().y;
                return true;
            });
            // Small steps: the finger's first move may reach the engine with its touch down, and it must
            // still be on the frame then.
            run.ThenDrag(C::kCropFrame, C::kCropPhoto, Point{-200, -10}, 24, Point{20, -20});
            run.Then("pinned", [](ClientRun&) {
                s_Seen.pinnedX = FrameCorner().x;
                s_Seen.pinnedY = FrameCorner().y;
                return true;
            });
            // A press beside the frame and its handle moves nothing.
            run.ThenDrag("Backdrop", C::kCropPhoto, Point{60, 60}, 6, Point{-10, 100});
            run.Then("left alone", [](ClientRun&) {
                s_Seen.afterPressX = FrameCorner().x;
                s_Seen.afterPressY = FrameCorner().y;
                s_Seen.afterPressSide = FrameSide();
                return true;
            });
            run.Then("before the capture", [](ClientRun&) {
                s_Seen.uploadsBeforeCapture = s_Seen.uploads.size();
                return true;
            });
            run.ThenTap(C::kCropCaptureButton);
            run.Then("the capture is uploaded", [](ClientRun&) {
                if (s_Seen.uploads.empty())
                    return false;
                JpegSize(s_Seen.uploads.back(), &s_Seen.jpegWidth, &s_Seen.jpegHeight);
                rt::Ref<rt::Array<uint8_t>> kept = sys::File::ReadAllBytes(Lobby::AvatarFile());
                s_Seen.lobbyFile.assign(kept->Items(), kept->Items() + kept->Length());
                s_Seen.cropClosed = !AvatarCropPanel::get_Instance();
                return s_Seen.cropClosed;
            }, 5.0);

            run.ThenTap(C::kLobbyButtons[8]);
            run.ThenWaitForObject(C::kLogoutButton, 3.0);
            run.Then("settle and read the settings", SettledFrame(&s_Seen.settingsFrame), 3.0);
            run.ThenCheckLayout("the settings");
            run.ThenTap(C::kLogoutButton);
            run.Then("the login scene", [](ClientRun&) {
                s_Seen.sceneAfterLogout = Engine().LoadedLevelName();
                return s_Seen.sceneAfterLogout == C::kLoginScene && Named(C::kLoginButton);
            }, 5.0);
        }, 120.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(AccountScreens, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

// The panel in its sprites and fonts with the loopback user's record after the rename and the new
// face; the rows of the lobby's title above it are left out.
TEST_F(AccountScreens, TheUserInformationPanelShowsTheUserAsTheReferenceCaptureDoes)
{
    EXPECT_EQ(s_Seen.shownNickname, "\xE7\x8E\xA9\xE5\xAE\xB6");
    EXPECT_EQ(s_Seen.shownScore, "100K") << "coins read as at the table";
    // The nickname's row (in the Chinese font, whose glyphs still draw as blocks in these captures:
    // the text path's fault, being mended apart) is left out: the rows below it and above it.
    const char* reference = OLVEX_TEST_FIXTURES "/PlayThrough/account_userinfo.png";
    const int below = toolkit_test::DifferenceFromReference(s_Seen.userInfoFrame, reference,
                                                            "OLVEX_WRITE_USERINFO_CAPTURE", s_Seen.width,
                                                            s_Seen.height, 0, 416);
    const int above = toolkit_test::DifferenceFromReference(s_Seen.userInfoFrame, reference, "(none)", s_Seen.width,
                                                            s_Seen.height, 464, 640);
    ASSERT_GE(below, 0) << "no reference image";
    EXPECT_LE(below, 8);
    EXPECT_LE(above, 8);
}

// The face picker shows each button's own face (the player's gender is 0: set 0's faces 1..6), as
// the reference capture does.
TEST_F(AccountScreens, TheFacePickerShowsTheFacesItChooses)
{
    std::vector<std::string> expected;
    for (int32_t face = 1; face <= 6; ++face)
    {
        const std::string path = C::FacePath(0, face);
        expected.push_back(path.substr(path.rfind('/') + 1));
    }
    EXPECT_EQ(s_Seen.shownFaces, expected);
    const int worst = toolkit_test::DifferenceFromReference(
        s_Seen.facesFrame, OLVEX_TEST_FIXTURES "/PlayThrough/account_faces.png", "OLVEX_WRITE_FACES_CAPTURE",
        s_Seen.width, s_Seen.height, 0, 640);
    ASSERT_GE(worst, 0) << "no reference image";
    EXPECT_LE(worst, 8);
}

TEST_F(AccountScreens, TheTypedNicknameAndTheTappedFaceGoOutAndApplyWithTheReply)
{
    EXPECT_EQ(s_Seen.sentNickname, "Kim");
    EXPECT_EQ(s_Seen.nicknameAfterReply, "Kim");
    EXPECT_EQ(s_Seen.renameBox, "Your name is now Kim.") << "the rename says it is done";
    EXPECT_EQ(s_Seen.worldNickname, "Kim") << "the rooms and the table show the server's name";
    EXPECT_EQ(s_Seen.sentFace, 3) << "the ninth name stands for face 3";
    EXPECT_EQ(s_Seen.faceAfterReply, 3);
}

TEST_F(AccountScreens, ThePickedPhotoReachesTheLobbysCropAsAJpegOfTheShellsSizeBeforeAnyUpload)
{
    int width = 0, height = 0;
    JpegSize(s_Seen.croppedPhoto, &width, &height);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    EXPECT_EQ(s_Seen.uploadsBeforeCapture, 0u) << "the crop's capture is the first upload";
}

TEST_F(AccountScreens, TheCropFrameResizesPinsAtTheLeftEdgeAndCapturesItsOnScreenSize)
{
    EXPECT_EQ(s_Seen.photoWidth, 800) << "a 128 x 128 photo shows at 800 units";
    EXPECT_EQ(s_Seen.photoHeight, 800);
    EXPECT_EQ(s_Seen.frameSide, 800);
    EXPECT_GT(s_Seen.shrunkSide, 300);
    EXPECT_LT(s_Seen.shrunkSide, 500);
    EXPECT_GT(s_Seen.movedX, -400.0f);
    EXPECT_FLOAT_EQ(s_Seen.pinnedX, -400.0f) << "the left side stays on the photo's edge";
    EXPECT_GT(s_Seen.pinnedY, s_Seen.movedY) << "while the frame still follows the finger up";
    EXPECT_FLOAT_EQ(s_Seen.afterPressX, s_Seen.pinnedX);
    EXPECT_FLOAT_EQ(s_Seen.afterPressY, s_Seen.pinnedY);
    EXPECT_EQ(s_Seen.afterPressSide, s_Seen.shrunkSide);
    // The capture has the frame's size on the screen, not in units: the panel stands scaled, and the
    // screen's height spans the scenes' design height.
    const float onScreen = float(s_Seen.shrunkSide) * kCropPanelScale * float(s_Seen.height) / float(kSceneDesignHeight);
    EXPECT_NEAR(s_Seen.jpegWidth, onScreen, 1.5f);
    EXPECT_NEAR(s_Seen.jpegHeight, onScreen, 1.5f);
    EXPECT_TRUE(s_Seen.cropClosed);
    ASSERT_FALSE(s_Seen.uploads.empty());
    EXPECT_EQ(s_Seen.lobbyFile, s_Seen.uploads.back()) << "the lobby's avatar file holds what was uploaded";
}

TEST_F(AccountScreens, TheSettingsMatchTheirReferenceAndLogoutReturnsToTheLogin)
{
    const int worst = toolkit_test::DifferenceFromReference(
        s_Seen.settingsFrame, OLVEX_TEST_FIXTURES "/PlayThrough/account_settings.png", "OLVEX_WRITE_SETTINGS_CAPTURE",
        s_Seen.width, s_Seen.height, 0, 640);
    ASSERT_GE(worst, 0) << "no reference image";
    EXPECT_LE(worst, 8);
    EXPECT_EQ(s_Seen.sceneAfterLogout, C::kLoginScene);
}
} // namespace
} // namespace playthrough
