// A play-through of the real client's services in the start-up scene, over the writer's data and
// the loopback server: the player is logged on by the test (the scene's login panel goes first, so
// the logon keeps the player here), as a table finds him. The avatar cache downloads another
// player's uploaded face from the server over a connection of its own and writes it to the
// device; the player-info panel reads it back from there and shows it (a capture compared with the
// project's reference). The relief panel a table opens counts down to the relief funds (a second
// capture while it counts), opens its claim when the count ends, and a finger on the claim button
// asks the server, whose grant the panel then shows.
#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/App/ReliefPanel.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

constexpr int kWidth = 1136, kHeight = 640;
// The other player whose uploaded face is downloaded, and the face's version.
constexpr uint32_t kOtherUser = 2001;
constexpr int32_t kUploadedFace = 200;
constexpr int kFaceSize = 64;
constexpr int64_t kReliefAmount = 3000;
constexpr int32_t kReliefSeconds = 65;

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    gs::Bytes served;           // the face the server holds
    std::string readyPath;      // where the cache announced it
    uint32_t readyUser = 0;
    gs::Bytes written;          // the file at that path
    std::vector<gs::ReceivedFrame> downloads;  // 104/141 requests the server saw
    gs::ConnectionId logonConnection = 0;
    bool downloadClosed = false;
    int shownWidth = 0, shownHeight = 0;  // the texture the player-info panel shows
    std::string countdownAtCapture = "(not read)";
    bool claimOpenAtCapture = true;
    bool claimOpenedAtEnd = false;
    std::string statusAfterClaim = "(not read)";
    std::string amountAfterClaim = "(not read)";
    int claims = 0;
    Capture face, relief;
};
Observed s_Seen;
rt::Handle<GamePlayer> s_Other;

rt::Ref<rt::String> T(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

// A 64 x 64 face of four coloured quarters with a white diagonal: any row or column read wrongly
// shows in the capture.
gs::Bytes FacePicture()
{
    std::vector<uint8_t> rgba(size_t(kFaceSize) * kFaceSize * 4);
    const uint8_t quarters[4][3] = {{220, 40, 40}, {40, 180, 60}, {40, 70, 220}, {230, 200, 40}};
    for (int y = 0; y < kFaceSize; ++y)
        for (int x = 0; x < kFaceSize; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * kFaceSize + x) * 4];
            const uint8_t* c = quarters[(y >= kFaceSize / 2 ? 2 : 0) + (x >= kFaceSize / 2 ? 1 : 0)];
            for (int i = 0; i < 3; ++i)
                p[i] = x == y ? 255 : c[i];
            p[3] = 255;
        }
    return toolkit_test::EncodePngImage(rgba, kFaceSize, kFaceSize);
}

void WorldWithAnUploadedFace(gs::ScriptConfig& config)
{
    gs::ScriptUser other = config.users[0];
    other.account = "kim";
    other.userId = kOtherUser;
    other.nickname = "Kim";
    other.faceId = uint16_t(kUploadedFace);
    other.avatar = s_Seen.served;
    config.users.push_back(other);
}

std::string LabelOf(const rt::Ref<OlvexEngine::GameObject>& go)
{
    return go ? Widgets().GetLabelText(go.get()) : "(none)";
}

rt::Ref<ReliefPanel> Relief()
{
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(T(C::InstanceName("ReliefPanel")));
    return go ? go->GetComponent<ReliefPanel>() : nullptr;
}

// Waits four refreshes after `ready` first holds (the widgets drawn), then reads the frame while it
// still holds (the game's clock does not go with the run's refreshes: waited longer, a countdown
// may have moved on) and checks the layout it shows.
void CaptureWhen(ClientRun& run, const std::string& what, std::function<bool()> ready, Capture* into,
                 double seconds = 5.0)
{
    run.Then(what, [what, ready, into, refreshes = std::make_shared<int>(-1)](ClientRun& r) {
        if (*refreshes < 0)
        {
            if (!ready())
                return false;
            *refreshes = 0;
        }
        if (++*refreshes < 4 || !ready() || !ReadCapture(r, into))
            return false;
        r.CheckLayout(what);
        return true;
    }, seconds);
}

void AddLogon(ClientRun& run)
{
    // The login panel goes only after the start-up's last steps.
    ThenStartupDone(run);
    run.Then("the login panel goes", [](ClientRun&) {
        // Its answer to a logon would carry the player on to the lobby.
        rt::Ref<LoginPanel> panel = LoginPanel::get_Instance();
        if (!panel)
            return false;
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel.get()));
        return true;
    });
    run.Then("log on", [](ClientRun&) {
        NetManager::get_Instance()->ConnectDefault();
        NetProtocol::SendAccountLogon(T("player"), GameUtil::Md5Hex(T("any")));
        return true;
    });
    run.Then("the logon's answer", [](ClientRun& r) {
        rt::Ref<GameData> data = GameData::get_Instance();
        if (!data || !data->SelfUser || data->SelfUser->UserId != 1000u)
            return false;
        for (const gs::ReceivedFrame& frame : r.Server()->Frames())
            if (frame.main == 101 && frame.sub == 101)
                s_Seen.logonConnection = frame.connection;
        return true;
    }, 10.0);
}

void AddDownloadedFace(ClientRun& run)
{
    run.Then("ask for the face", [](ClientRun&) {
        rt::Ref<AvatarCache> cache = AvatarCache::get_Instance();
        if (!cache)
            return false;
        NetEvents::AddAvatarReady(rt::MakeDelegate<void(uint32_t, rt::Ref<rt::String>)>(
            [](uint32_t user, rt::Ref<rt::String> path) {
                s_Seen.readyUser = user;
                s_Seen.readyPath = rt::StringToUtf8(path.get());
            }));
        cache->Request(kOtherUser, kUploadedFace);
        return true;
    });
    run.Then("the face is on the device", [](ClientRun& r) {
        if (s_Seen.readyPath.empty())
            return false;
        std::ifstream in(s_Seen.readyPath, std::ios::binary);
        s_Seen.written = gs::Bytes(std::istreambuf_iterator<char>(in), {});
        for (const gs::ReceivedFrame& frame : r.Server()->Frames())
            if (frame.main == AvatarCache::kMain && frame.sub == AvatarCache::kSub)
                s_Seen.downloads.push_back(frame);
        return true;
    }, 10.0);
    run.Then("the download's connection closes", [](ClientRun& r) {
        if (s_Seen.downloads.empty())
            return true;
        std::optional<gs::ConnectionInfo> info = r.Server()->Connection(s_Seen.downloads.back().connection);
        s_Seen.downloadClosed = info && !info->open;
        return s_Seen.downloadClosed;
    });
    run.Then("show the other player", [](ClientRun&) {
        rt::Ref<GamePlayer> player = rt::New<GamePlayer>();
        player->UserId = kOtherUser;
        player->ChairId = 1;
        player->Name = rt::NewArray<uint8_t>(3);
        std::memcpy(player->Name->Items(), "Kim", 3);
        player->SignedValue = 42;
        player->Score = 20000;
        player->WordValue = kUploadedFace;
        s_Other = player;
        PanelManager::get_Instance()->OpenPanel(T(C::kPlayerInfoPrefab));
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        if (!panel)
            return false;
        panel->ShowPlayer(s_Other.get());
        return true;
    });
    CaptureWhen(run, "the face read back from the device", [] {
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        rt::Ref<OlvexEngine::Texture> shown = panel ? panel->avatar->GetMainTexture() : nullptr;
        if (!shown)
            return false;
        s_Seen.shownWidth = shown->get_width();
        s_Seen.shownHeight = shown->get_height();
        return s_Seen.shownWidth == kFaceSize;
    }, &s_Seen.face);
    run.Then("close the player info", [](ClientRun&) {
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        if (panel)
            panel->Close();
        return !PlayerInfoPanel::get_Instance();
    }, 3.0);
}

void AddRelief(ClientRun& run)
{
    run.Then("the relief panel opens", [](ClientRun&) {
        PanelManager::get_Instance()->OpenPanel(T(C::kReliefPanelPrefab));
        rt::Ref<ReliefPanel> panel = Relief();
        if (!panel)
            return false;
        panel->Setup(kReliefAmount, kReliefSeconds, 10);
        return true;
    });
    const std::string second = std::string(ReliefPanel::kT0) + "1" + ReliefPanel::kS1 + "4";
    CaptureWhen(run, "the panel counting down", [second] {
        rt::Ref<ReliefPanel> panel = Relief();
        return panel && LabelOf(panel->CountdownLabel) == second;
    }, &s_Seen.relief);
    run.Then("read the countdown", [](ClientRun&) {
        rt::Ref<ReliefPanel> panel = Relief();
        s_Seen.countdownAtCapture = LabelOf(panel->CountdownLabel);
        s_Seen.claimOpenAtCapture = panel->ClaimOpenObject->get_activeSelf();
        return true;
    });
    // The game's clock runs well behind the run's (its frames are fewer): a generous wait.
    run.ThenWaitForObject(C::kReliefClaimButton, 8.0 * kReliefSeconds);
    run.Then("the count has ended", [](ClientRun&) {
        s_Seen.claimOpenedAtEnd = Relief()->ClaimOpenObject->get_activeSelf();
        return true;
    });
    run.ThenTap(C::kReliefClaimButton);
    run.Then("the grant", [](ClientRun& r) {
        rt::Ref<ReliefPanel> panel = Relief();
        s_Seen.claims = r.ServerReceived(120, 1);
        s_Seen.statusAfterClaim = LabelOf(panel->StatusLabelObject);
        s_Seen.amountAfterClaim = LabelOf(panel->CountdownLabel);
        return s_Seen.statusAfterClaim == ReliefPanel::kSuccessText;
    }, 10.0);
}

class Services : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.served = FacePicture();
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.configure = WorldWithAnUploadedFace;
            run.screen = kLandscapeScreen;
            AddLogon(run);
            AddDownloadedFace(run);
            AddRelief(run);
        }, 900.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }

};

// Each capture is compared in the band of rows its panel covers: the start screen above and below
// it moves.
TEST_F(Services, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

// One request for the user on a connection of the cache's own, closed after the picture, and the
// picture written byte for byte where the cache announced it.
TEST_F(Services, TheFaceIsDownloadedOverItsOwnConnectionAndWrittenWhole)
{
    ASSERT_FALSE(s_Seen.served.empty());
    ASSERT_EQ(s_Seen.downloads.size(), 1u);
    EXPECT_EQ(s_Seen.downloads[0].payload, (gs::Bytes{0xD1, 0x07, 0x00, 0x00}));  // user 2001
    EXPECT_NE(s_Seen.downloads[0].connection, s_Seen.logonConnection);
    EXPECT_TRUE(s_Seen.downloadClosed);
    EXPECT_EQ(s_Seen.readyUser, kOtherUser);
    EXPECT_NE(s_Seen.readyPath.find(std::to_string(kOtherUser) + AvatarCache::kFileEnding), std::string::npos);
    EXPECT_EQ(s_Seen.written, s_Seen.served);
}

TEST_F(Services, ThePlayerInfoShowsTheFaceReadBackFromTheDevice)
{
    EXPECT_EQ(s_Seen.shownWidth, kFaceSize);
    EXPECT_EQ(s_Seen.shownHeight, kFaceSize);
    ExpectLikeReference(s_Seen.face, "services_downloaded_face.png", "OLVEX_WRITE_DOWNLOADED_FACE_CAPTURE", kWidth,
                        kHeight, 184, 456);
}

// A minute and five seconds shows as "1", the one-digit seconds' separator and "4" a second later,
// with the claim still closed.
TEST_F(Services, TheReliefPanelCountsDown)
{
    EXPECT_EQ(s_Seen.countdownAtCapture, std::string(ReliefPanel::kT0) + "1" + ReliefPanel::kS1 + "4");
    EXPECT_FALSE(s_Seen.claimOpenAtCapture);
    ExpectLikeReference(s_Seen.relief, "services_relief_countdown.png", "OLVEX_WRITE_RELIEF_COUNTDOWN_CAPTURE",
                        kWidth, kHeight, 104, 556);
}

// The count's end opens the claim; the finger's claim goes to the server once and its grant shows
// with the amount.
TEST_F(Services, AFingerOnTheOpenedClaimGetsTheGrant)
{
    EXPECT_TRUE(s_Seen.claimOpenedAtEnd);
    EXPECT_EQ(s_Seen.claims, 1);
    EXPECT_EQ(s_Seen.statusAfterClaim, ReliefPanel::kSuccessText);
    EXPECT_EQ(s_Seen.amountAfterClaim, std::to_string(kReliefAmount));
}
} // namespace
} // namespace playthrough
