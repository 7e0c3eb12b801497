// The player-info panel on the test's clock: a seat's avatar opens it for the player on its chair
// (an empty chair or a blocking popup opens nothing), the labels and face name it shows, throws that send nothing while disconnected, a prop with
// none left, and the per-user number map fed by short payloads.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Game/App/AvatarCache.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/UIToolkit/ToolkitWidgets.h"
#include "Tests/Game/Screens/TableTestSupport.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Tools/GameServer/WebSide.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace screens_test
{
namespace
{
namespace C = ContentNames;

// A cached picture becomes a texture: textures must be known before the programme's engine starts.
const bool s_PictureClassesPublished = (PublishRenderingClasses(), true);

// Shared base for the tests on the panel. SetUp builds the table world first, then registers the
// panel's prefab, so that opening a panel has something to instantiate. The helpers put players
// into the room list, make avatar buttons and open the panel; tests then reach it through
// PlayerInfoPanel::get_Instance(), since opening returns nothing.
class PlayerInfo : public TableWorld
{
protected:
    void SetUp() override
    {
        TableWorld::SetUp();
        PlayerInfoPrefab();
    }
    // Adds a player to the room list and returns it. The numbers differ from one another (77, 5,
    // 1234) so that a label filled from the wrong field shows up. There is no check for an
    // existing user, so tests that seat the same id in a loop clear RoomUsers first.
    rt::Ref<GamePlayer> Seat(uint16_t chair, uint32_t user, const char* name)
    {
        rt::Ref<GamePlayer> player = rt::New<GamePlayer>();
        player->UserId = user;
        player->ChairId = chair;
        player->Name = toolkit_test::Bytes(name);
        player->SignedValue = 77;
        player->LastValue = 5;
        player->Score = 1234;
        data->RoomUsers->Add(player);
        return player;
    }
    // The chair selects whose panel opens, while the seat number is what ends up in
    // GameGlobals::PlayerInfoSlot. Callers pass different values for the two, such as chair 1 and
    // seat 4, so that a mix-up is caught.
    rt::Ref<SeatAvatarButton> Avatar(int32_t chair, int32_t seat)
    {
        GO go = MakeChild("Seat", m_Root);
        rt::Ref<SeatAvatarButton> button = AddScript<SeatAvatarButton>(go);
        button->avatarButton = ButtonChild("Face", go);
        button->chairId = chair;
        button->seatNumber = seat;
        Frame();
        return button;
    }
    // Opens the panel directly for a new player on chair 3, without an avatar tap, and runs one
    // frame before handing it back.
    rt::Ref<PlayerInfoPanel> Open(uint32_t user)
    {
        SeatAvatarButton::OpenPlayerInfo(Seat(3, user, "Kim"));
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        Frame();
        return panel;
    }
    static std::string Text(const rt::Ref<UILabel>& label) { return U(label->GetText()); }
    // Counts gift requests by emptying the send queue: frames of other kinds are dropped too, and
    // a second call finds nothing. The message id sits low byte first at offsets 4 and 5, so 402
    // (0x0192) is matched as 0x92, then 0x01.
    int QueuedGifts()
    {
        int n = 0;
        while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
            n += frame->Items()[4] == (402 & 0xFF) && frame->Items()[5] == (402 >> 8) ? 1 : 0;
        return n;
    }

};

TEST_F(PlayerInfo, AvatarTapOpensThePanelOnlyForAnOccupiedChair)
{
    Seat(2, 2000, "Ann");
    rt::Ref<SeatAvatarButton> empty = Avatar(1, 4);
    Click(empty->avatarButton);
    EXPECT_FALSE(PlayerInfoPanel::get_Instance()) << "an empty chair opens nothing";
    // The slot is stored even though no panel opened, and it is the seat number 4, not the chair
    // number 1.
    EXPECT_EQ(GameGlobals::PlayerInfoSlot, 4);

    // A bare object with the blocking popup's name is enough to keep the panel shut; it needs no
    // script.
    GO popup = MakeChild(SeatAvatarButton::kBlockingPopup, m_Root);
    rt::Ref<SeatAvatarButton> seated = Avatar(2, 6);
    Click(seated->avatarButton);
    EXPECT_FALSE(PlayerInfoPanel::get_Instance()) << "a popup is up";
    // No frame runs before the next tap, so the popup has to be gone at once; an ordinary Destroy
    // would wait for the end of a frame.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(popup.get()));

    Click(seated->avatarButton);
    rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
    ASSERT_TRUE(panel);
    EXPECT_EQ(GameGlobals::PlayerInfoSlot, 6);
    EXPECT_EQ(panel->targetUserId, 2000);
    EXPECT_EQ(Text(panel->nameLabel), "Ann");
    EXPECT_EQ(Text(panel->numberLabel), "77");
    EXPECT_EQ(Text(panel->scoreLabel), "1234");
    EXPECT_EQ(Text(panel->secondLabel), "5");
}

// Gender 1 takes the first prefix, while 0 and 2 take the second. Built-in ids keep their number,
// as 0 and 6 do here, and ids from 7 up fall back to picture 1, as 7 and 9 do.
TEST_F(PlayerInfo, FaceNameByFaceIdAndGender)
{
    struct Case
    {
        int32_t face, gender;
        std::string name;
    } cases[] = {
        {6, 0, std::string(PlayerInfoPanel::kFacePrefixSecond) + "6"},
        {0, 1, std::string(PlayerInfoPanel::kFacePrefixFirst) + "0"},
        {9, 1, std::string(PlayerInfoPanel::kFacePrefixFirst) + "1"},
        {7, 2, std::string(PlayerInfoPanel::kFacePrefixSecond) + "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerInfoPanel::FaceImageName(c.face, c.gender), c.name) << c.face << "/" << c.gender;
}

TEST_F(PlayerInfo, ThrowsWhileDisconnectedSendNothingAndClose)
{
    // Three props are in stock, so the missing connection is what stops the throw, not an empty
    // count.
    GameGlobals::PropCounts[1] = 3;
    rt::Ref<PlayerInfoPanel> panel = Open(2000);
    EXPECT_EQ(Text((*panel->countLabels)[1]), std::string(PlayerInfoPanel::kCountPrefix) + "3");
    // The object is fetched while the panel is open, because the test must ask whether it is alive
    // after the tap has closed it.
    GO go = panel->get_gameObject();
    Click((*panel->propButtons)[1]);
    Frame();
    EXPECT_EQ(QueuedGifts(), 0);
    EXPECT_FALSE(Alive(go));
}

// Connected, a tap on a prop throws it at the shown player: the gift request carries a 1, the own
// user, the target, the prop and a 1, and the panel closes.
TEST_F(PlayerInfo, AConnectedThrowSendsTheGiftAtTheShownPlayerAndCloses)
{
    ASSERT_TRUE(ConnectLoopback());
    GameGlobals::PropCounts[1] = 3;
    rt::Ref<PlayerInfoPanel> panel = Open(2000);
    GO go = panel->get_gameObject();
    Click((*panel->propButtons)[1]);
    const std::vector<gs::ReceivedFrame> gifts = ServerSaw(402, 1);
    // Asserted rather than expected, since gifts[0] is read next and must exist.
    ASSERT_EQ(gifts.size(), 1u);
    // The payload is 13 bytes, with numbers low byte first: 0xE8 0x03 is 0x03E8, or 1000, and 0xD0
    // 0x07 is 0x07D0, or 2000. The tapped button has index 1 and goes out as prop 1002. User ids
    // take four bytes, the prop and the count two each.
    const std::vector<uint8_t> expected = {0x01,                   // the fixed leading 1
                                           0xE8, 0x03, 0x00, 0x00, // from 1000
                                           0xD0, 0x07, 0x00, 0x00, // at 2000
                                           0xEA, 0x03,             // prop 1002
                                           0x01, 0x00};            // one
    EXPECT_EQ(std::vector<uint8_t>(gifts[0].payload.begin(), gifts[0].payload.end()), expected);
    Frame();
    EXPECT_FALSE(Alive(go));
}

// What happens with no props left depends on the get-props button. While it is hidden, a message
// box appears and the panel closes; while it is shown, a confirm box appears and the panel stays
// open behind it.
TEST_F(PlayerInfo, NoneLeftOffersTheShopOrSaysSoAndSendsNothing)
{
    struct Case
    {
        bool getProps;
        bool panelStays;
        const char* box;
    } cases[] = {{false, false, C::kMessageBoxName}, {true, true, C::kConfirmBoxName}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box);
        data->RoomUsers->Clear();
        rt::Ref<PlayerInfoPanel> panel = Open(2000);
        GO go = panel->get_gameObject();
        // Set by hand after opening, so that the case alone decides the button's state when the
        // prop is tapped.
        panel->getPropsButton->SetActive(c.getProps);
        Click((*panel->propButtons)[0]);
        Frame();
        EXPECT_EQ(QueuedGifts(), 0);
        EXPECT_TRUE(Find(C::InstanceName(c.box)));
        EXPECT_EQ(Alive(go), c.panelStays);
        // Both names are swept whichever box was expected, because a box left over from one case
        // could satisfy the lookup in the next.
        for (const char* name : {C::kMessageBoxName, C::kConfirmBoxName})
            if (GO box = Find(C::InstanceName(name)))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
        // In the first case the tap has already closed the panel, so Close is called only on one
        // that is still alive.
        if (Alive(go))
            panel->Close();
        Frame();
    }
}

TEST_F(PlayerInfo, ShortUserPayloadsPadAndSetTheNumberShown)
{
    // Value 9 for user 2000, then 11 for the same user: the later one replaces it.
    PlayerInfoPanel::UpdateUserValue(toolkit_test::Bytes(std::string("\x09\x00\x00\x00\xD0\x07\x00\x00", 8)));
    // Six bytes instead of eight: the value 11 is complete, but the user id lacks its two high
    // bytes. Padding with zeros turns 0xD0 0x07 into 2000, so this entry replaces the 9.
    PlayerInfoPanel::UpdateUserValue(toolkit_test::Bytes(std::string("\x0B\x00\x00\x00\xD0\x07", 6)));
    // An empty payload is padded to all zeros, which stores value 0 under user 0.
    PlayerInfoPanel::UpdateUserValue(toolkit_test::Bytes(""));
    rt::Ref<PlayerInfoPanel> panel = Open(2000);
    // The number from the map wins over the player's own SignedValue, which Seat set to 77.
    EXPECT_EQ(Text(panel->numberLabel), "11");
    // Starts at -1 so that the 0 checked below must have come from the map.
    int32_t none = -1;
    ASSERT_TRUE(GameGlobals::UserNumbers->TryGetValue(0, none));
    EXPECT_EQ(none, 0);
}
// The button is hidden only by a numeric code other than 1. Text that is not JSON, an object
// without a code and a code that is a string all leave it showing.
TEST_F(PlayerInfo, WebCheckHidesGetPropsUnlessCodeOne)
{
    struct Case
    {
        const char* answer;
        bool hidden;
    } cases[] = {
        {"{\"code\":1}", false},
        {"not json", false},
        {"{\"other\":2}", false},
        {"{\"code\":\"x\"}", false},
        {"{\"code\":2}", true},
        {"{\"code\":0,\"msg\":\"no\"}", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        // The flag is global and outlives the panel, so a case that hides the button would
        // otherwise carry over into the next one.
        GameGlobals::GetPropsHidden = 0;
        data->RoomUsers->Clear();
        rt::Ref<PlayerInfoPanel> panel = Open(2000);
        // The answer is handed straight to the panel's handler, so this test needs no web side.
        panel->OnWebResult(S(c.answer));
        EXPECT_EQ(GameGlobals::GetPropsHidden, c.hidden ? 1 : 0);
        EXPECT_EQ(panel->getPropsButton->get_activeSelf(), !c.hidden);
        panel->Close();
        Frame();
    }
    GameGlobals::GetPropsHidden = 0;
}

// The check against the loopback web side over HTTPS: the own account, the fixed kind and the
// session text go out; the side's answer keeps the button, a refusal hides it, and an error page or
// an answer that is not JSON changes nothing.
class PlayerInfoWeb : public PlayerInfo
{
protected:
    void SetUp() override
    {
        PlayerInfo::SetUp();
        InstallWebRequests();
        std::string error;
        // The web side must be running before the address below is built, because web.Port()
        // supplies the port for it.
        ASSERT_TRUE(web.Start(0, &error)) << error;
        // The requests go over HTTPS to a local server, so its own authority has to be accepted or
        // the connection would fail.
        SetWebRequestTrustedCertificates(web.AuthorityPem());
        ServerConfig::WebBase = S(("https://127.0.0.1:" + std::to_string(web.Port())).c_str());
        // Cleared before the new runner is added, so that an earlier runner is not still
        // registered as the instance.
        WebRequestRunner::Instance = nullptr;
        runner = AddScript<WebRequestRunner>(MakeObject("Runner"));
        Frame();
        data->SelfUser->Account = S("player");
        data->SelfUser->SessionText = S("S1000-1");
        GameGlobals::GetPropsHidden = 0;
    }
    // Undoes the global state set in SetUp, so that later tests do not reach for a stopped server
    // or an old runner; the base world is torn down last.
    void TearDown() override
    {
        GameGlobals::GetPropsHidden = 0;
        web.Stop();
        SetWebRequestTrustedCertificates(std::string());
        ServerConfig::WebBase = nullptr;
        WebRequestRunner::Instance = nullptr;
        PlayerInfo::TearDown();
    }
    // Frames with a short real pause each until `done` holds or about 10 s passed.
    template <class F>
    bool Wait(F done)
    {
        // The reply arrives in real time, not on the test's clock, hence the sleep. Only the 5 ms
        // pauses are counted, so about 2000 rounds pass before giving up, and the time spent in
        // the frames comes on top.
        for (int waited = 0; !done(); waited += 5)
        {
            if (waited > 10000)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Counts requests whose target starts with the check's path. The total grows over the whole
    // test, so callers compare it with an earlier reading.
    size_t Checks()
    {
        size_t n = 0;
        for (const std::string& target : web.Targets())
            n += target.rfind(olvex::gameserver::web::kPropCheckPath, 0) == 0 ? 1 : 0;
        return n;
    }

    olvex::gameserver::LoopbackWebSide web;
    rt::Ref<WebRequestRunner> runner;
};

TEST_F(PlayerInfoWeb, CheckCarriesAccountKindAndSessionAndItsAnswerDecides)
{
    struct Case
    {
        const char* account;
        const char* reply; // null: the side's own answer
        int status;
        bool hidden;
    } cases[] = {
        {"player", nullptr, 200, false},
        {"", nullptr, 200, true}, // no account: the side refuses
        {"player", R"({"code":2})", 200, true},
        {"player", "<html>busy</html>", 200, false},
        {"player", R"({"code":0})", 500, false}, // a failed request is no answer
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.account) + " / " + (c.reply ? c.reply : "own answer"));
        GameGlobals::GetPropsHidden = 0;
        // Drops the canned reply of the previous case, so that a case with a null reply gets the
        // side's own answer.
        web.ClearFailures();
        if (c.reply)
            web.SetFailure(olvex::gameserver::web::kPropCheckPath, olvex::gameserver::WebAnswer{c.status, c.reply});
        data->SelfUser->Account = S(c.account);
        data->RoomUsers->Clear();
        // Read before the panel opens, because opening is what sends the check.
        const size_t before = Checks();
        rt::Ref<PlayerInfoPanel> panel = Open(2000);
        // Both halves matter: the target is recorded once the request reaches the side, while the
        // runner may still be waiting for the answer. An empty CurrentRequest shows that it has
        // finished.
        ASSERT_TRUE(Wait([&] { return Checks() > before && !runner->CurrentRequest; }));
        Frames(4);
        const std::string target = web.Targets().back();
        EXPECT_NE(target.find(std::string("account=") + c.account), std::string::npos) << target;
        EXPECT_NE(target.find("kind=props"), std::string::npos) << target;
        EXPECT_NE(target.find("session=S1000-1"), std::string::npos) << target;
        EXPECT_EQ(GameGlobals::GetPropsHidden, c.hidden ? 1 : 0);
        EXPECT_EQ(panel->getPropsButton->get_activeSelf(), !c.hidden);
        panel->Close();
        Frame();
    }
}

// The web result event is static, so a panel that stayed subscribed after closing would still be
// called with later answers.
TEST_F(PlayerInfoWeb, ClosedPanelStopsListening)
{
    data->RoomUsers->Clear();
    rt::Ref<PlayerInfoPanel> panel = Open(2000);
    EXPECT_FALSE(NetEvents::OnWebResult.is_null_ref());
    panel->Close();
    Frame();
    EXPECT_TRUE(NetEvents::OnWebResult.is_null_ref());
}

// An uploaded face (id 7 or more) shows the cached picture when the device holds it and leaves the
// avatar alone otherwise.
TEST_F(PlayerInfo, UploadedFaceShowsTheCachedPictureWhenPresent)
{
    (void)s_PictureClassesPublished;
    InstallWebRequests();
    RegisterTextureInternalCalls();
    InstallToolkitWidgets();
    // The process id keeps test runs going on at the same time out of each other's folder;
    // leftovers under the same name are removed first.
    const std::string folder = "/tmp/tableside-faces-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    rt::Ref<AvatarCache> cache = AddScript<AvatarCache>(MakeObject("Avatars"), false);
    AvatarCache::instance = cache;
    cache->dataPath = S(folder.c_str());
    {
        // A 1 x 1 picture.
        static const unsigned char kPng[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
            0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
            0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
            0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        // The cache finds a picture by user id, here 2000_face.png, which is why user 2001 with
        // the same face gets none. The enclosing block closes the stream, so the file is fully
        // written before a panel looks for it.
        std::ofstream out(folder + "/2000_face.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(kPng), sizeof(kPng));
    }
    struct Case
    {
        uint32_t user;
        int16_t face;
        bool pictured;
    } cases[] = {
        {2000, 9, true},
        {2001, 9, false}, // no file for this user
        {2000, 6, false}, // a built-in face: the resource, not the cache
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.user) + " face " + std::to_string(c.face));
        data->RoomUsers->Clear();
        rt::Ref<GamePlayer> player = Seat(3, c.user, "Kim");
        // The face id travels in WordValue: 9 counts as uploaded, while 6 is still built in and
        // ignores the file even though user 2000 has one.
        player->WordValue = uint16_t(c.face);
        player->FlagA = 1;
        SeatAvatarButton::OpenPlayerInfo(player);
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        // Loading may take several frames, so the wait ends as soon as a texture appears. A case
        // without a picture runs all 200 rounds, at least 400 ms, before its absence is accepted.
        for (int i = 0; i < 200 && !panel->avatar->GetMainTexture(); ++i)
        {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        rt::Ref<OlvexEngine::Texture> shown = panel->avatar->GetMainTexture();
        EXPECT_EQ(bool(shown), c.pictured);
        // A width of 1 matches the picture written above, so a different texture of another size
        // would not pass.
        if (c.pictured)
            EXPECT_EQ(shown->get_width(), 1);
        panel->Close();
        Frame();
    }
    // The widgets and the cache instance are global and are reset here, before the folder they
    // were used with is deleted.
    InstallWidgets(nullptr);
    AvatarCache::instance = nullptr;
    std::filesystem::remove_all(folder);
}
} // namespace
} // namespace screens_test
namespace screens_test
{
namespace
{
// User 1000 is the own user, the sender in the gift payload above. For that player the colliders
// of all five prop buttons are disabled, so they take no taps; for user 2000 they stay enabled.
TEST_F(PlayerInfo, ShowingOneselfSwitchesThePropCollidersOff)
{
    struct Case
    {
        uint32_t user;
        bool enabled;
    } cases[] = {{2000, true}, {1000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.user);
        data->RoomUsers->Clear();
        SeatAvatarButton::OpenPlayerInfo(Seat(3, c.user, "Kim"));
        // No frame runs between opening and checking, so the colliders must already be set when
        // OpenPlayerInfo returns.
        rt::Ref<PlayerInfoPanel> panel = PlayerInfoPanel::get_Instance();
        ASSERT_TRUE(panel);
        for (int32_t i = 0; i < 5; ++i)
        {
            rt::Ref<OlvexEngine::BoxCollider> collider =
                (*panel->propButtons)[i]->GetComponent<OlvexEngine::BoxCollider>();
            ASSERT_TRUE(collider) << "button " << i << " has no collider";
            EXPECT_EQ(collider->get_enabled(), c.enabled) << "button " << i;
        }
        panel->Close();
        Frame();
    }
}
} // namespace
} // namespace screens_test
