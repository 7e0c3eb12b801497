#pragma once
// The lobby's screens in the web screens' world (the web side over HTTPS, the game's web runner,
// the table world's own user) with the scripted loopback game server on 127.0.0.1 (port 0) as the
// default server, the message router installed, and the lobby's prefabs under the resources table:
// the sign-in panel and its day cell, the reward popup, the feature panel, the offer shop popup, the prop box,
// the game item, the built-in faces and the default avatar. `MakeHome` builds the home panel on a
// scene object as the lobby scene holds it; `LogOn` logs the own user on through the server.
#include "Game/App/AvatarCache.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Lobby/AvatarBars.h"
#include "Game/Screens/Lobby/HomeEntry.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Lobby/SignIn.h"
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/UIToolkit/ToolkitWidgets.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Tests/Game/Screens/Web/WebWorld.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <memory>

namespace lobby_test
{
using namespace web_test;

// The engine bridge that was installed, with the scene loads recorded instead of made.
struct SceneLoads : EngineBridge
{
    EngineBridge* next = nullptr;
    std::vector<std::string> levels;
    void Log(const std::string& text) override { next->Log(text); }
    void LogWarning(const std::string& text) override { next->LogWarning(text); }
    bool LoadLevel(const std::string& scene) override
    {
        levels.push_back(scene);
        return true;
    }
    void Quit() override {}
    std::string LoadedLevelName() override { return ContentNames::kLobbyScene; }
    void Invoke(OlvexEngine::ScriptBehaviour* target, const std::string& method, float delay, float repeat) override
    {
        next->Invoke(target, method, delay, repeat);
    }
    void CancelInvoke(OlvexEngine::ScriptBehaviour* target, const std::string& method) override
    {
        next->CancelInvoke(target, method);
    }
};

class LobbyWorld : public WebWorld
{
protected:
    void SetUp() override
    {
        WebWorld::SetUp();
        NetMessageRouter::Install();
        InstallToolkitWidgets();
        InstallBridges(nullptr, &PanelScreenBridge::Installed());
        loads.next = &Engine();
        InstallBridges(&loads, &PanelScreenBridge::Installed());
        config = gs::DefaultScriptConfig();
        StartGameServer();
        flow = AddScript<GameFlowController>(MakeObject("Flow"));
        GameGlobals::ReviewNumberText = S("9");
        ResetLobbyGlobals();
        MakePrefabs();
    }
    void TearDown() override
    {
        ResetLobbyGlobals();
        GameGlobals::ReviewNumberText = nullptr;
        LobbyHomePanel::Instance = nullptr;
        AvatarDownloadBar::Instance = nullptr;
        AvatarUploadBar::Instance = nullptr;
        RewardPopup::Instance = nullptr;
        GameFlowController::Instance = nullptr;
        NetEvents::ClearAll();
        InstallWidgets(nullptr);
        WebWorld::TearDown();
        if (server)
            server->Stop();
        script.reset();
        server.reset();
        ServerConfig::GameHost = nullptr;
        ServerConfig::GamePort = 0;
        for (::Object* texture : m_Textures)
            DestroyObjectNow(texture);
    }
    static void ResetLobbyGlobals()
    {
        GameGlobals::ReturnedFromTable = GameGlobals::ReturnedFromTableCompanion = false;
        GameGlobals::ReturnToGameList = false;
        GameGlobals::SignedThisRun = GameGlobals::MemberFlag = false;
        GameGlobals::MainViewLevel = 0;
        GameGlobals::SelectedGameIds = nullptr;
        GameGlobals::PendingNickname = nullptr;
    }
    // A new server with the current `config` (the client connects afresh).
    void RestartGameServer()
    {
        net->Disconnect();
        server->Stop();
        script.reset();
        server.reset();
        StartGameServer();
    }
    void StartGameServer()
    {
        server = std::make_unique<gs::LoopbackGameServer>(gs::OptionsFor(config));
        ASSERT_TRUE(server->Start());
        script = std::make_unique<gs::GameScript>(*server, config);
        script->Install();
        ServerConfig::GameHost = S("127.0.0.1");
        ServerConfig::GamePort = server->PlazaPort();
    }

    // Logs the own user on through the server (the logon brings the sign-in state); the frames
    // the server saw so far are then the logon's. It waits for the prop list, the last frame of
    // the logon's answer: lists a test then sets are not replaced by the logon's own coming later.
    bool LogOn()
    {
        net->ConnectDefault();
        // The login panel keeps the password it logged on with.
        data->SelfUser->Password = S("any");
        data->SelfUser->PropList = nullptr;
        NetProtocol::SendAccountLogon(S("player"), GameUtil::Md5Hex(data->SelfUser->Password));
        return Until([&] {
            return data->SelfUser->UserId == 1000 && data->SelfUser->SignInState && data->SelfUser->PropList;
        });
    }
    // The commands the server received from the client after the first `skip`, as "main/sub".
    std::vector<std::string> ServerCommands(size_t skip = 0)
    {
        std::vector<std::string> out;
        const std::vector<gs::ReceivedFrame> frames = server->Frames();
        for (size_t i = skip; i < frames.size(); ++i)
            if (frames[i].main != 0 && !(frames[i].main == 201 && frames[i].sub == 200))
                out.push_back(std::to_string(frames[i].main) + "/" + std::to_string(frames[i].sub));
        return out;
    }
    // Frames until the server received `count` frames of main/sub.
    bool ServerGot(uint16_t main, uint16_t sub, size_t count = 1)
    {
        return Until([&] {
            size_t seen = 0;
            for (const gs::ReceivedFrame& f : server->Frames())
                seen += f.main == main && f.sub == sub ? 1 : 0;
            return seen >= count;
        });
    }

    // The home panel as the lobby scene holds it; Start runs with the next frame.
    rt::Ref<LobbyHomePanel> MakeHome()
    {
        GO home = MakeChild(ContentNames::kLobbyHomeObject, m_Root);
        rt::Ref<LobbyHomePanel> panel = AddScript<LobbyHomePanel>(home);
        GO* buttons[] = {&panel->button1, &panel->button2, &panel->button3, &panel->button4,
                                  &panel->button5, &panel->button6, &panel->button7, &panel->button8,
                                  &panel->button9, &panel->button10};
        for (int i = 0; i < 10; ++i)
            *buttons[i] = ButtonChild(ContentNames::kLobbyButtons[i], home);
        panel->avatarObject = MakeChild(ContentNames::kLobbyAvatar, home);
        AddScript<UITextureWidget>(panel->avatarObject);
        panel->backButton = ButtonChild(ContentNames::kLobbyBackButton, home);
        panel->startObject = MakeChild(ContentNames::kLobbyStartObject, home);
        panel->startObject->SetActive(false);
        panel->nicknameLabel = LabelChild(ContentNames::kLobbyNickname, home)->GetComponent<UILabel>();
        panel->scoreLabel = LabelChild(ContentNames::kLobbyScore, home)->GetComponent<UILabel>();
        panel->memberBadge = MakeChild(ContentNames::kLobbyMemberBadge, home);
        panel->memberBadge->SetActive(false);
        return panel;
    }
    // The texture the avatar shows (null for none).
    static OlvexEngine::Texture* AvatarTexture(const rt::Ref<LobbyHomePanel>& home)
    {
        return home->avatarObject->GetComponent<UITextureWidget>()->texture.get();
    }
    // The engine texture entered at that resource path by MakePrefabs.
    OlvexEngine::Texture* TextureAt(const std::string& path)
    {
        rt::Ref<OlvexEngine::Object> loaded = OlvexEngine::Resources::Load(S(path.c_str()), OlvexEngine::TypeOf<OlvexEngine::Texture2D>());
        return rt::As<OlvexEngine::Texture>(loaded.get());
    }

    void MakePrefabs()
    {
        GO panel = Prefab(ContentNames::kSignInPanelPrefab, "SignIn");
        rt::Ref<SignInPanel> signIn = AddScript<SignInPanel>(panel);
        signIn->dayGrid = MakeChild(ContentNames::kSignInDayGrid, panel);
        AddScript<UIGridLayout>(signIn->dayGrid);
        signIn->closeButton = ButtonChild(ContentNames::kSignInCloseButton, panel);

        GO cell = Prefab(ContentNames::kSignInDayPrefab, "SignInDay");
        rt::Ref<SignInDayItem> day = AddScript<SignInDayItem>(cell);
        day->signedMark = MakeChild("SignedMark", cell);
        day->signedMark->SetActive(false);
        day->dayButton = MakeChild(ContentNames::kSignInDayButton, cell);
        day->indexLabel = LabelChild(ContentNames::kSignInIndexLabel, day->dayButton)->GetComponent<UILabel>();
        MakeChild(ContentNames::kSignInStamp, day->dayButton)->SetActive(false);
        MakeChild(ContentNames::kSignInHint, day->dayButton);
        AddScript<UIAtlasSprite>(day->dayButton);
        day->dayTitleLabel = LabelChild("Title", cell)->GetComponent<UILabel>();
        day->amountLabel = LabelChild("Amount", cell)->GetComponent<UILabel>();
        day->memberExtra = MakeChild("MemberExtra", cell);
        day->memberExtra->SetActive(false);
        day->itemIcons = rt::NewArray<GO>(5);
        day->currencyIcons = rt::NewArray<GO>(2);
        for (int i = 0; i < 7; ++i)
        {
            GO icon = MakeChild(("Reward" + std::to_string(UIAssetNames::kRewardIconKinds[i])).c_str(), cell);
            AddScript<UIAtlasSprite>(icon);
            icon->SetActive(false);
            (i < 5 ? (*day->itemIcons)[i] : (*day->currencyIcons)[i - 5]) = icon;
        }

        GO reward = Prefab(ContentNames::kRewardPopupPrefab, "RewardPopup");
        rt::Ref<RewardPopup> popup = AddScript<RewardPopup>(reward);
        popup->amountLabel = LabelChild("Amount", reward)->GetComponent<UILabel>();
        popup->icons = rt::NewArray<GO>(RewardPopup::kIconCount);
        for (int i = 0; i < RewardPopup::kIconCount; ++i)
        {
            (*popup->icons)[i] = MakeChild(("Icon" + std::to_string(i)).c_str(), reward);
            (*popup->icons)[i]->SetActive(false);
        }

        Prefab(ContentNames::kFeaturePanelPrefab, "Feature");
        Prefab(ContentNames::kRechargePopupPrefab, "OfferShop");
        Prefab(ContentNames::kPropBoxPrefab, "PropBox");
        Prefab(ContentNames::kJoinWaitingPrefab, ContentNames::kJoinWaitingName);
        GO item = Prefab(ContentNames::kGameItemPrefab, "GameItem");
        AddScript<RoomEntryButton>(item);
        LabelChild(ContentNames::kCaptionChild, item);

        for (int set = 0; set < 2; ++set)
            for (int face = 0; face < ContentNames::kFaceCount; ++face)
                TextureResource(ContentNames::FacePath(set, face));
        TextureResource(ContentNames::kDefaultAvatar);
    }
    void TextureResource(const std::string& path)
    {
        ::Texture2D* texture = NewEngineObject<::Texture2D>(4, kMemTexture);
        m_Textures.push_back(texture);
        m_Resources->GetContainer().emplace(path, PPtr<::Object>(texture));
    }

    gs::ScriptConfig config;
    std::unique_ptr<gs::LoopbackGameServer> server;
    std::unique_ptr<gs::GameScript> script;
    rt::Ref<GameFlowController> flow;
    SceneLoads loads;
    std::vector<::Object*> m_Textures;
};
} // namespace lobby_test
