// The lobby's home panel against the loopback game server and its web side: the start-up's
// requests in their order (none on a return from a table), review mode, the avatar by face id,
// the prop box, the offer's outcomes and unreadable replies, the version check the focus handler
// asks for through the screen bridge, and the screen bridge's lobby entries.
#include "Game/Screens/Core/ScoreScreens.h"
#include "Game/Screens/Lobby/AccountBridge.h"
#include "Game/Screens/Lobby/AvatarPanels.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Tests/Game/Screens/Lobby/LobbyWorld.h"
#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/Screens/Table/VoiceChat.h"
#include "Platform/Kits/VoiceSdk.h"

#include "Platform/Corlib/System/FileIO.h"
#include "Runtime/EngineAPI/System/Application.h"

namespace lobby_test
{
namespace
{
class LobbyHome : public LobbyWorld
{
protected:
    // The persistent data path the avatar file goes under.
    std::string AvatarPath()
    {
        return U(OlvexEngine::Application::get_persistentDataPath()) + AvatarCache::kSeparator + "1000" +
               AvatarCache::kFileEnding;
    }
    void TearDown() override
    {
        sys::File::Delete(S(AvatarPath().c_str()));
        LobbyWorld::TearDown();
    }
    bool Alive(const GO& go) { return screens_test::Alive(go); }
};

// The first entry asks the server for the prop box, the score and the server list, in that order.
TEST_F(LobbyHome, TheFirstEntryAsksForThePropBoxTheScoreAndTheServerList)
{
    OlvexEngine::PlayerPrefs::DeleteKey(S(ContentNames::kPrefSignInShown));
    ASSERT_TRUE(LogOn());
    const size_t logon = server->Frames().size();
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    ASSERT_TRUE(ServerGot(102, 123)) << ::testing::PrintToString(ServerCommands(0)) << ::testing::PrintToString(server->Violations()) << m_Log->All();
    EXPECT_EQ(ServerCommands(logon), (std::vector<std::string>{"130/3", "110/140", "102/123"}));
    EXPECT_TRUE(home->firstEntry);
    EXPECT_TRUE(home->startObject->get_activeSelf());
    EXPECT_EQ(U(home->nicknameLabel->GetText()), "玩家");
    EXPECT_EQ(U(home->scoreLabel->GetText()), "10\xE4\xB8\x87") << "coins read as at the table";
    // The sign-in state the logon brought has today unsigned: the sign-in panel opens by itself.
    EXPECT_TRUE(Find(ContentNames::InstanceName("SignIn")));
    MakeChild(ContentNames::kAvatarOverlay, m_Root);
    NetEvents::RaiseRoomNotify();
    Frame();
    EXPECT_FALSE(Find(ContentNames::kAvatarOverlay));
}

// The prop button asks for the prop box and the score first (the popup then shows both as the
// server has them), then opens the prop box as a popup, in the popup layer.
TEST_F(LobbyHome, ThePropButtonAsksForTheBoxAndTheScoreThenOpensThePopup)
{
    ASSERT_TRUE(LogOn());
    GameGlobals::ReturnedFromTable = true; // no first-entry requests to tell apart
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    const size_t before = server->Frames().size();
    Click(home->button4);
    ASSERT_TRUE(ServerGot(110, 140));
    EXPECT_EQ(ServerCommands(before), (std::vector<std::string>{"130/3", "110/140"}));
    GO box = Find(ContentNames::InstanceName("PropBox"));
    ASSERT_TRUE(box);
    GO container = box->get_transform()->get_parent()->get_gameObject();
    EXPECT_EQ(U(container->get_name()), ContentNames::InstanceName(ContentNames::kPopupContainerName));
}

// The lobby's buttons to other screens: four popups (the shop, mail, settings and rankings, beside
// the prop box, which has its own action) and three panels (the account, the bank and the tasks),
// besides the sign-in panel. A popup lands in the popup layer and replaces the popup before it; a
// panel lands in the panel layer and replaces the panel before it.
TEST_F(LobbyHome, EachScreenButtonOpensItsScreenAsAPopupOrAPanel)
{
    namespace C = ContentNames;
    struct Case
    {
        GO LobbyHomePanel::*button;
        const char* path; // null: the world already has it
        const char* name;
        bool popup;
    };
    const Case cases[] = {
        {&LobbyHomePanel::button5, C::kShopWindowPrefab, "Shop", true},
        {&LobbyHomePanel::button7, C::kMailBoxPrefab, "MailBox", true},
        {&LobbyHomePanel::avatarObject, C::kUserInfoPrefab, "UserInfo", false},
        {&LobbyHomePanel::button9, C::kSettingsPrefab, "Settings", true},
        {&LobbyHomePanel::button6, C::kBankPanelPrefab, "Bank", false},
        {&LobbyHomePanel::button10, C::kRankingPrefab, "Ranking", true},
        {&LobbyHomePanel::button8, C::kTaskListPrefab, "Tasks", false},
        {&LobbyHomePanel::button4, nullptr, "PropBox", true},
        {&LobbyHomePanel::button1, nullptr, "SignIn", false},
    };
    for (const Case& c : cases)
        if (c.path != nullptr)
            Prefab(c.path, c.name);
    GameGlobals::ReturnedFromTable = true; // no first-entry requests
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    GO lastPopup, lastPanel;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Click(home.get()->*c.button);
        Frame();
        GO opened = Find(C::InstanceName(c.name));
        ASSERT_TRUE(opened);
        EXPECT_EQ(U(opened->get_transform()->get_parent()->get_gameObject()->get_name()),
                  C::InstanceName(c.popup ? C::kPopupContainerName : C::kPanelContainerName));
        GO& before = c.popup ? lastPopup : lastPanel;
        if (before)
            EXPECT_FALSE(Alive(before)) << "the one before in its layer goes";
        before = opened;
    }
}

// The first entry's room notice with a voice glue: a voice service that reports its account logged
// on (state 1) has the glue join its room in two steps, entering it and then asking for its
// members; any other state logs the own user on, by user id.
TEST_F(LobbyHome, TheRoomNoticeJoinsTheVoiceRoomOrLogsOnToVoice)
{
    ASSERT_TRUE(LogOn());
    const struct
    {
        const char* what;
        int delivered; // -1: no login reported yet
        std::vector<std::string> calls;
    } cases[] = {
        {"no login reported", -1, {"Login"}},
        {"logged on", int(VoiceSdk::Status::LoggedIn), {"EnterRoom", "RoomMembers"}},
        {"logged off again", int(VoiceSdk::Status::LoggedOut), {"Login"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VoiceSdk::Reset();
        rt::Ref<VoiceChat> voice = AddScript<VoiceChat>(MakeChild("Voice", m_Root));
        Frame();
        ASSERT_TRUE(voice->started);
        if (c.delivered == int(VoiceSdk::Status::LoggedOut))
            VoiceSdk::QueueLogin(VoiceSdk::Status::LoggedIn, "1000");
        if (c.delivered >= 0)
            VoiceSdk::QueueLogin(VoiceSdk::Status(c.delivered), "1000");
        VoiceSdk::MainLoop();
        const size_t before = VoiceSdk::Calls().size();
        // The first entry asks for the server list; its completion is the room notice.
        rt::Ref<LobbyHomePanel> home = MakeHome();
        ASSERT_TRUE(Until([&] { return VoiceSdk::Calls().size() > before; }));
        for (int i = 0; i < 3; ++i)
            Frame();
        std::vector<std::string> calls;
        for (size_t i = before; i < VoiceSdk::Calls().size(); ++i)
            calls.push_back(VoiceSdk::Calls()[i].name);
        EXPECT_EQ(calls, c.calls);
        if (!calls.empty() && calls[0] == "Login")
            EXPECT_EQ(VoiceSdk::Calls()[before].text, "1000") << "the own user id";
        if (calls.size() == 2)
            EXPECT_EQ(VoiceSdk::Calls().back().room, voice->roomId) << "the glue's own room";
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(home->get_gameObject().get()));
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(voice->get_gameObject().get()));
    }
    VoiceSdk::Reset();
}

// The sign-in panel opens by itself on the account's first lobby of the day only: not again when
// the player comes back to the lobby that day, again for another account or on another day.
TEST_F(LobbyHome, TheSignInPanelOpensByItselfOnceADay)
{
    OlvexEngine::PlayerPrefs::DeleteKey(S(ContentNames::kPrefSignInShown));
    ASSERT_TRUE(LogOn());
    const auto lobbyOpens = [&] {
        rt::Ref<LobbyHomePanel> home = MakeHome();
        GO panel;
        for (int i = 0; i < 20 && !panel; ++i)
        {
            net->MarkAlive();
            Frame();
            panel = Find(ContentNames::InstanceName("SignIn"));
        }
        const bool opened = bool(panel);
        if (opened)
            PanelManager::get_Instance()->ClosePanel(panel);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(home->get_gameObject().get()));
        Frame();
        return opened;
    };
    EXPECT_TRUE(lobbyOpens()) << "the day's first lobby";
    EXPECT_FALSE(lobbyOpens()) << "back in the lobby the same day";
    EXPECT_FALSE(lobbyOpens()) << "and again";
    data->SelfUser->Account = S("someone else");
    EXPECT_TRUE(lobbyOpens()) << "another account's first lobby";
    OlvexEngine::PlayerPrefs::SetString(S(ContentNames::kPrefSignInShown), S("someone else|2000-01-01"));
    EXPECT_TRUE(lobbyOpens()) << "the first lobby of another day";
    data->SelfUser->SignInState->Flag = true;
    OlvexEngine::PlayerPrefs::DeleteKey(S(ContentNames::kPrefSignInShown));
    EXPECT_FALSE(lobbyOpens()) << "signed in today already";
}

// Back from a table: no first-entry request, the waiting indicator for 10 s, both flags cleared,
// and the server list's end does nothing.
TEST_F(LobbyHome, ReturningFromATableSendsNothingAndWaits)
{
    ASSERT_TRUE(LogOn());
    const size_t logon = server->Frames().size();
    GameGlobals::ReturnedFromTable = GameGlobals::ReturnedFromTableCompanion = true;
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    EXPECT_TRUE(Find(ContentNames::InstanceName(ContentNames::kWaitingIndicatorName)));
    EXPECT_FALSE(GameGlobals::ReturnedFromTable);
    EXPECT_FALSE(GameGlobals::ReturnedFromTableCompanion);
    EXPECT_FALSE(home->firstEntry);
    Frames(60);
    EXPECT_EQ(ServerCommands(logon), std::vector<std::string>{});
    // The first entry's picture step removes the avatar's overlay; on a return nothing runs.
    MakeChild(ContentNames::kAvatarOverlay, m_Root);
    NetEvents::RaiseRoomNotify();
    Frame();
    EXPECT_TRUE(Find(ContentNames::kAvatarOverlay));
    // The indicator goes after its 10 s.
    Frames(int(10.5 * 32));
    EXPECT_FALSE(Find(ContentNames::InstanceName(ContentNames::kWaitingIndicatorName)));
}

// Review number texts against the build number 9: buttons 7, 8 and 10 go while it is lower; a
// text that is not a number keeps them (and is logged), a missing one counts as 0.
TEST_F(LobbyHome, ReviewModeRemovesThreeButtons)
{
    struct Case
    {
        const char* review;
        bool removed;
    };
    for (const Case& c : {Case{"8", true}, Case{"9", false}, Case{"12", false}, Case{"soon", false},
                          Case{nullptr, true}})
    {
        SCOPED_TRACE(c.review ? c.review : "(missing)");
        GameGlobals::ReviewNumberText = c.review ? S(c.review) : nullptr;
        rt::Ref<LobbyHomePanel> home = MakeHome();
        const GO seven = home->button7, eight = home->button8, ten = home->button10, nine = home->button9;
        Frame();
        Frame();
        EXPECT_EQ(Alive(seven), !c.removed);
        EXPECT_EQ(Alive(eight), !c.removed);
        EXPECT_EQ(Alive(ten), !c.removed);
        EXPECT_TRUE(Alive(nine));
        if (c.review && std::string(c.review) == "soon")
            EXPECT_EQ(Logged("not a number"), 1);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(home->get_gameObject().get()));
        LobbyHomePanel::Instance = nullptr;
    }
}

// Face ids 0..6 show the built-in face of the gender's set; 7 and more the picture file, or the
// default avatar without one.
TEST_F(LobbyHome, TheAvatarFollowsTheFaceId)
{
    struct Case
    {
        int32_t face;
        int32_t gender;
        std::string shows;
    };
    for (const Case& c : {Case{6, 0, ContentNames::FacePath(0, 6)}, Case{3, 1, ContentNames::FacePath(1, 3)},
                          Case{7, 0, ContentNames::kDefaultAvatar}, Case{15, 1, ContentNames::kDefaultAvatar}})
    {
        SCOPED_TRACE(c.face);
        data->SelfUser->FaceId = c.face;
        data->SelfUser->ValueA1 = c.gender;
        rt::Ref<LobbyHomePanel> home = MakeHome();
        Frame();
        EXPECT_EQ(AvatarTexture(home), TextureAt(c.shows));
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(home->get_gameObject().get()));
        LobbyHomePanel::Instance = nullptr;
    }
}

// A picture file that cannot be read as a picture shows the default avatar.
TEST_F(LobbyHome, AnUnreadableAvatarFileShowsTheDefaultAvatar)
{
    RegisterTextureInternalCalls();
    data->SelfUser->FaceId = 12;
    sys::File::WriteAllBytes(S(AvatarPath().c_str()), toolkit_test::Bytes("this is no picture"));
    rt::Ref<LobbyHomePanel> home = MakeHome();
    ASSERT_TRUE(Until([&] { return AvatarTexture(home) != nullptr; }));
    EXPECT_EQ(AvatarTexture(home), TextureAt(ContentNames::kDefaultAvatar));
}

// On the first entry's server list end: face 12 with version 12 stored and the file present shows
// the file without asking the avatar cache; version 11 stored asks it (its picture request goes
// to the server).
TEST_F(LobbyHome, AStoredFaceVersionSparesTheAvatarRequest)
{
    AvatarCache::instance = nullptr;
    rt::Ref<AvatarCache> cache = AddScript<AvatarCache>(MakeObject("Avatars"));
    Frame();
    sys::File::WriteAllBytes(S(AvatarPath().c_str()), toolkit_test::Bytes("picture"));
    for (int32_t stored : {12, 11})
    {
        SCOPED_TRACE(stored);
        toolkit_test::Prefs()[ContentNames::kPrefFaceVersion] = std::to_string(stored);
        // The cache holds another version: asked, it queues a download.
        toolkit_test::Prefs()["1000"] = "3";
        data->SelfUser->FaceId = 12;
        rt::Ref<LobbyHomePanel> home = MakeHome();
        Frame();
        const auto pending = [] { return AvatarCache::pendingUserIds ? AvatarCache::pendingUserIds->get_Count() : 0; };
        const int32_t before = pending();
        NetEvents::RaiseRoomNotify();
        EXPECT_EQ(pending() - before, stored == 12 ? 0 : 1);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(home->get_gameObject().get()));
        LobbyHomePanel::Instance = nullptr;
    }
    AvatarCache::instance = nullptr;
}

// The prop box sets the five counts of kinds 1001..1005, later entries winning; other kinds and
// an empty box leave zeros.
TEST_F(LobbyHome, ThePropBoxSetsTheFiveCounts)
{
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    struct Case
    {
        const char* name;
        std::vector<std::pair<uint16_t, uint8_t>> entries;
        std::vector<int32_t> counts;
    };
    for (const Case& c : {Case{"kinds 1001 and 1005", {{1001, 2}, {1005, 7}}, {2, 0, 0, 0, 7}},
                          Case{"a later entry wins", {{1003, 1}, {1003, 4}}, {0, 0, 4, 0, 0}},
                          Case{"kind 1006", {{1006, 9}}, {0, 0, 0, 0, 0}},
                          Case{"empty", {}, {0, 0, 0, 0, 0}}})
    {
        SCOPED_TRACE(c.name);
        for (int32_t& count : GameGlobals::PropCounts)
            count = 5;
        std::string bytes(1 + 8 * 3, '\0');
        bytes[0] = char(c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            bytes[1 + 3 * i] = char(c.entries[i].first & 0xFF);
            bytes[2 + 3 * i] = char(c.entries[i].first >> 8);
            bytes[3 + 3 * i] = char(c.entries[i].second);
        }
        rt::Ref<CMD_USER_PROP_BOX> box = rt::New<CMD_USER_PROP_BOX>();
        box->Deserialize(toolkit_test::Bytes(bytes));
        NetEvents::RaisePropBox(box);
        EXPECT_EQ(std::vector<int32_t>(std::begin(GameGlobals::PropCounts), std::end(GameGlobals::PropCounts)),
                  c.counts);
    }
}

// The offer: the web side's query answers a price (a confirm box that says the price comes off the
// balance, which the purchase takes, not the coins), status 1 opens the feature panel without one;
// a balance equal to the price buys, one below it offers the shop.
TEST_F(LobbyHome, TheOfferAsksAndBuysWhenTheBalanceCoversThePrice)
{
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    data->SelfUser->Account = S("player");
    data->SelfUser->Balance = 300;
    Click(home->button3);
    ASSERT_TRUE(Answered(1));
    EXPECT_NE(LastTarget().find("action=query"), std::string::npos) << LastTarget();
    const std::string asked = BoxText(ContentNames::kConfirmBoxName);
    EXPECT_EQ(asked, std::string(LobbyHomePanel::kOfferPrefix) + gs::web::kOfferPrice + LobbyHomePanel::kOfferSuffix);
    EXPECT_NE(asked.find("balance"), std::string::npos) << "the box names what it takes: " << asked;
    EXPECT_EQ(asked.find("coins"), std::string::npos) << "the coins are not what it takes: " << asked;
    Click(Child(Find(ContentNames::InstanceName(ContentNames::kConfirmBoxName)), ContentNames::kBoxOkButton));
    ASSERT_TRUE(Answered(2));
    EXPECT_NE(LastTarget().find("action=buy"), std::string::npos) << LastTarget();
    EXPECT_NE(LastTarget().find(std::string("offer=") + gs::web::kOfferId), std::string::npos);
    EXPECT_EQ(BoxText(ContentNames::kMessageBoxName), LobbyHomePanel::kOfferBought);
    EXPECT_TRUE(Find(ContentNames::InstanceName("Feature")));
}

TEST_F(LobbyHome, ABalanceBelowThePriceOffersTheShop)
{
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    data->SelfUser->Account = S("player");
    data->SelfUser->Balance = 299;
    Click(home->button3);
    ASSERT_TRUE(Answered(1));
    Click(Child(Find(ContentNames::InstanceName(ContentNames::kConfirmBoxName)), ContentNames::kBoxOkButton));
    Frame();
    EXPECT_EQ(BoxText(ContentNames::kConfirmBoxName), LobbyHomePanel::kBalanceTooLow);
    Click(Child(Find(ContentNames::InstanceName(ContentNames::kConfirmBoxName)), ContentNames::kBoxOkButton));
    Frame();
    EXPECT_TRUE(Find(ContentNames::InstanceName("OfferShop")));
    EXPECT_EQ(web.Targets().size(), 1u) << "nothing bought";
}

TEST_F(LobbyHome, AnOwnedCardOpensTheFeaturePanelWithoutAConfirmBox)
{
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    data->SelfUser->Account = S(gs::web::kOfferOwnedAccount);
    Click(home->button3);
    ASSERT_TRUE(Answered(1));
    EXPECT_TRUE(Find(ContentNames::InstanceName("Feature")));
    EXPECT_FALSE(Find(ContentNames::InstanceName(ContentNames::kConfirmBoxName)));
}

// Offer replies that are not JSON (or miss their data) are logged; the lobby stays usable: the
// next tap asks again.
TEST_F(LobbyHome, AnUnreadableOfferReplyIsLoggedAndTheLobbyGoesOn)
{
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    data->SelfUser->Account = S("player");
    size_t asked = 0;
    for (const char* body : {"not json", "{\"status\":0,\"data\":[]}"})
    {
        SCOPED_TRACE(body);
        web.SetFailure(gs::web::kOfferPath, gs::WebAnswer{200, body});
        Click(home->button3);
        ASSERT_TRUE(Answered(++asked));
        EXPECT_FALSE(Find(ContentNames::InstanceName(ContentNames::kConfirmBoxName)));
        EXPECT_EQ(BoxText(ContentNames::kMessageBoxName), web_screens::kUnreadableText) << "the player is told";
        if (GO box = Find(ContentNames::InstanceName(ContentNames::kMessageBoxName)))
            Click(Child(box, ContentNames::kBoxActionButton));
        Frame();
    }
    EXPECT_EQ(Logged("offer reply unreadable"), 2);
    web.ClearFailures();
    Click(home->button3);
    ASSERT_TRUE(Answered(asked + 1));
    EXPECT_TRUE(Find(ContentNames::InstanceName(ContentNames::kConfirmBoxName)));
}

// A request the lobby waits on that fails (here an error status; the runner's tests hold the other
// ways) tells the player the web service cannot be reached, instead of leaving the tap unanswered.
TEST_F(LobbyHome, AFailedWebRequestTellsThePlayerTheWebServiceCannotBeReached)
{
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    data->SelfUser->Account = S("player");
    const struct
    {
        const char* name;
        const char* path;
        std::function<void()> ask;
    } cases[] = {
        {"the offer", gs::web::kOfferPath, [&] { Click(home->button3); }},
        {"the version check", gs::web::kVersionCheckPath, [] { Screens().RefreshLobbyFromWeb(); }},
    };
    size_t asked = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        web.SetFailure(c.path, gs::WebAnswer{503, "{}"});
        c.ask();
        ASSERT_TRUE(Answered(++asked));
        EXPECT_EQ(LastTarget().rfind(c.path, 0), 0u) << LastTarget();
        EXPECT_EQ(BoxText(ContentNames::kMessageBoxName), web_screens::kUnreachableText);
        if (GO box = Find(ContentNames::InstanceName(ContentNames::kMessageBoxName)))
            Click(Child(box, ContentNames::kBoxActionButton));
        Frame();
        web.ClearFailures();
    }
}

// After a long absence the focus handler's web refresh is the home panel's version check: its
// reply's review number replaces the stored one.
TEST_F(LobbyHome, TheWebRefreshRunsTheVersionCheck)
{
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    GameGlobals::ReviewNumberText = S("0");
    Screens().RefreshLobbyFromWeb();
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(LastTarget().rfind(gs::web::kVersionCheckPath, 0), 0u) << LastTarget();
    EXPECT_EQ(U(GameGlobals::ReviewNumberText), "9");
}

// A server version above the client's opens the update prompt with the reply's download address,
// in the frame of the reply, as after the login.
TEST_F(LobbyHome, ANewerVersionOpensTheUpdatePromptWithItsDownloadAddress)
{
    GO prompt = Prefab(ContentNames::kUpdatePromptOptionalPrefab, "UpdatePrompt");
    AddScript<UpdatePromptPanel>(prompt);
    UpdatePromptPanel::Instance = nullptr;
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    const char* ownVersion = GameGlobals::ClientVersionText;
    GameGlobals::ClientVersionText = "0";
    Screens().RefreshLobbyFromWeb();
    ASSERT_TRUE(Answered(1));
    rt::Ref<UpdatePromptPanel> opened = UpdatePromptPanel::get_Instance();
    GameGlobals::ClientVersionText = ownVersion;
    ASSERT_TRUE(opened) << "the prompt opens";
    EXPECT_EQ(U(opened->downloadUrl), "https://127.0.0.1/olvex/download");
    UpdatePromptPanel::Instance = nullptr;
}

// The account screens' crop hand-off reaches the home panel's crop message: the crop panel opens
// on the photo file and nothing is uploaded before its capture.
TEST_F(LobbyHome, APhotoHandedToTheLobbysCropOpensTheCropPanel)
{
    GO cropPrefab = Prefab(ContentNames::kAvatarCropPrefab, "AvatarCrop");
    AddScript<AvatarCropPanel>(cropPrefab);
    AvatarCropPanel::Instance = nullptr;
    const std::string photo = "/tmp/lobby-crop-" + std::to_string(getpid()) + ".jpg";
    rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(4);
    sys::File::WriteAllBytes(S(photo.c_str()), bytes);
    EXPECT_FALSE(CropInLobby(S(photo.c_str()))) << "no lobby yet";
    EXPECT_FALSE(AvatarCropPanel::get_Instance());
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    EXPECT_TRUE(CropInLobby(S(photo.c_str())));
    EXPECT_TRUE(AvatarCropPanel::get_Instance()) << "the crop panel opens";
    Frame();
    for (const gs::ReceivedFrame& f : server->Frames())
        EXPECT_FALSE(f.main == 104 && f.sub == 140) << "no upload before the capture";
    std::remove(photo.c_str());
    AvatarCropPanel::Instance = nullptr;
}

// The screen bridge's lobby entries: the lobby exists while its home panel does, a lobby page is
// that main view, and the score screens' redraw shows the new score.
TEST_F(LobbyHome, TheScreenBridgeReachesTheLobby)
{
    lobby.alive = SceneController::TableD;
    EXPECT_FALSE(Screens().ControllerExists(SceneController::Lobby));
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    EXPECT_TRUE(Screens().ControllerExists(SceneController::Lobby));
    Screens().ShowLobbyPage(2);
    EXPECT_TRUE(Find(ContentNames::InstanceName("View2")));
    EXPECT_TRUE(lobby.pages.empty()) << "the lobby showed the page itself";
    data->SelfUser->Score = 4321;
    Screens().RefreshScoreScreens();
    EXPECT_EQ(U(home->scoreLabel->GetText()), "4321");
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(home->get_gameObject().get()));
    EXPECT_FALSE(Screens().ControllerExists(SceneController::Lobby));
    Screens().ShowLobbyPage(3);
    EXPECT_EQ(lobby.pages, std::vector<int32_t>{3}) << "without the lobby the page goes on";
}

// The lobby scenes' level label shows the own level when it starts and again after every amount
// change while it lives; a destroyed one is no longer drawn.
TEST_F(LobbyHome, TheLevelLabelIsRedrawnWithTheScoreScreens)
{
    GO holder = LabelChild("Level", m_Root);
    rt::Ref<LevelLabel> level = AddScript<LevelLabel>(holder);
    level->label = holder->GetComponent<UILabel>();
    data->SelfUser->Level = 7;
    Frame();
    EXPECT_EQ(LevelLabel::get_Instance().get(), level.get());
    EXPECT_EQ(U(level->label->GetText()), "7");
    data->SelfUser->Level = 12;
    EXPECT_EQ(RedrawScoreScreens(), 1) << "the level label is the only score screen open";
    EXPECT_EQ(U(level->label->GetText()), "12");
    rt::Ref<CMD_GP_UserScore> push = rt::New<CMD_GP_UserScore>();
    push->ValueP3 = 13; // the level
    data->OnUserScore(push);
    EXPECT_EQ(U(level->label->GetText()), "13") << "a score push redraws it";
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(holder.get()));
    EXPECT_FALSE(LevelLabel::get_Instance());
    EXPECT_EQ(RedrawScoreScreens(), 0);
}

// Quick join: without a quick-game room the box says why and nothing else happens (the server
// lists no room of the quick game, no exception in the log; or it lists one that takes no quick
// players); with one the waiting panel opens and the next frame connects to that room and sends the
// room logon of game 1000 there.
TEST_F(LobbyHome, QuickJoinEntersAQuickGameRoom)
{
    data->SelfUser->Password = S("any");
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    rt::Ref<GameServerEntry> room = rt::New<GameServerEntry>();
    room->KindId = LobbyHomePanel::kQuickJoinGame;
    room->ServerType = 2;
    room->RoomSubType = 0;
    rt::Ref<GameFlowController::ServerList> list = rt::New<GameFlowController::ServerList>();
    for (const char* why : {LobbyHomePanel::kNoQuickGame, LobbyHomePanel::kNoQuickSeat})
    {
        SCOPED_TRACE(why);
        Click(home->button2);
        Frame();
        EXPECT_EQ(BoxText(ContentNames::kMessageBoxName), why);
        EXPECT_FALSE(Find(ContentNames::InstanceName(ContentNames::kJoinWaitingName)));
        if (GO box = Find(ContentNames::InstanceName(ContentNames::kMessageBoxName)))
            Click(Child(box, ContentNames::kBoxActionButton));
        Frame();
        // Then the list holds an ordinary room of the game.
        list->Add(room);
        data->ServersByKind->set_Item(LobbyHomePanel::kQuickJoinGame, list);
    }
    EXPECT_EQ(Logged("server list:"), 0) << "a kind the list lacks is no exception";

    room = rt::New<GameServerEntry>();
    room->KindId = LobbyHomePanel::kQuickJoinGame;
    room->ServerType = 2;
    room->RoomSubType = 3;
    room->HostNumber = 1; // 127.0.0.1
    room->Port = server->RoomPort(0);
    room->Address = 0x0100007F;
    list->Add(room);
    // The server list names the game's kind version, which the room logon carries.
    rt::Ref<GameKindEntry> kind = rt::New<GameKindEntry>();
    kind->KindId = LobbyHomePanel::kQuickJoinGame;
    kind->Version = 7;
    data->KindVersions->set_Item(LobbyHomePanel::kQuickJoinGame, kind);
    const size_t before = server->Frames().size();
    Click(home->button2);
    EXPECT_TRUE(Find(ContentNames::InstanceName(ContentNames::kJoinWaitingName)));
    ASSERT_TRUE(ServerGot(201, 102));
    EXPECT_EQ(GameGlobals::GameKind, LobbyHomePanel::kQuickJoinGame);
    EXPECT_EQ(U(GameGlobals::ReconnectHost), "127.0.0.1");
    EXPECT_EQ(GameGlobals::ReconnectPort, server->RoomPort(0));
    const std::vector<gs::ReceivedFrame> frames = server->Frames();
    for (size_t i = before; i < frames.size(); ++i)
        if (frames[i].main == 201 && frames[i].sub == 102)
            EXPECT_EQ(frames[i].port, server->RoomPort(0));
}

// A quick join the own score does not cover is given up after its question, and its waiting panel
// (which has no way out of its own) goes with it: nothing stays waiting.
TEST_F(LobbyHome, AQuickJoinGivenUpTakesItsWaitingPanelAway)
{
    data->SelfUser->Password = S("any");
    data->SelfUser->Score = 10;
    data->SelfUser->BankScore = 100000;
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    rt::Ref<GameServerEntry> room = rt::New<GameServerEntry>();
    room->KindId = LobbyHomePanel::kQuickJoinGame;
    room->ServerType = 2;
    room->RoomSubType = 3;
    room->HostNumber = 1;
    room->Port = server->RoomPort(0);
    room->MinScore = 5000;
    rt::Ref<GameFlowController::ServerList> list = rt::New<GameFlowController::ServerList>();
    list->Add(room);
    data->ServersByKind->set_Item(LobbyHomePanel::kQuickJoinGame, list);
    Click(home->button2);
    EXPECT_TRUE(Find(ContentNames::InstanceName(ContentNames::kJoinWaitingName))) << "the join waits a frame";
    Frame();
    Frame();
    EXPECT_FALSE(Find(ContentNames::InstanceName(ContentNames::kJoinWaitingName)));
    EXPECT_FALSE(BoxText(ContentNames::kConfirmBoxName).empty()) << "the score's question";
    EXPECT_EQ(PanelManager::get_Instance()->OpenPanelCount(), 0);
}

// The back button shows while a main view other than the home view is up, and goes back a view.
TEST_F(LobbyHome, TheBackButtonFollowsTheMainViewLevel)
{
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    EXPECT_FALSE(home->backButton->get_activeSelf());
    manager->ShowMainView(1);
    GameGlobals::SetMainViewLevel(1);
    Frame();
    EXPECT_TRUE(home->backButton->get_activeSelf());
    Click(home->backButton);
    Frame();
    EXPECT_EQ(GameGlobals::MainViewLevel, 0);
    EXPECT_TRUE(Find(ContentNames::InstanceName("View0")));
    EXPECT_FALSE(home->backButton->get_activeSelf());
}
} // namespace
} // namespace lobby_test
