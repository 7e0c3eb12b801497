#pragma once
// The account screens' world: the web world (the loopback web side, the runner, the own user),
// a loopback game server with its scripted world (the own user "player" logs on for real, so the
// server answers the personal-data and password requests), the message router, the account
// prefabs under the resources table (user information, avatar picture and nickname popups), an
// avatar cache over a folder of the test's own and a lobby link that stands in for the lobby home
// panel: open or closed as the test says, its avatar file in that folder, and the bytes handed to
// its upload and the photo files handed to its crop kept.
#include "Game/App/AvatarCache.h"
#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Lobby/AccountBridge.h"
#include "Game/Screens/Lobby/AvatarPanels.h"
#include "Game/Screens/Lobby/UserInfoPanel.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/ToolkitWidgets.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Tests/Game/Screens/Web/WebWorld.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include "Runtime/Persistence/ResourceManager.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace account_test
{
using namespace web_test;

struct LobbyStandIn
{
    static inline bool open = true;
    static inline std::string avatarFile;
    static inline std::vector<std::vector<uint8_t>> uploads;
    static bool Exists() { return open; }
    static rt::Ref<rt::String> AvatarFile() { return rt::NewStringUtf8(avatarFile); }
    static inline std::vector<std::string> crops;
    static void Upload(rt::Ref<rt::Array<uint8_t>> bytes)
    {
        uploads.emplace_back(bytes->Items(), bytes->Items() + bytes->Length());
    }
    static void Crop(rt::Ref<rt::String> path) { crops.push_back(rt::StringToUtf8(path.get())); }
};

class AccountWorld : public WebWorld
{
protected:
    void SetUp() override
    {
        WebWorld::SetUp();
        RegisterTextureInternalCalls();
        InstallToolkitWidgets();
        NetMessageRouter::Install();
        m_Folder = "/tmp/account-screens-" + std::to_string(getpid());
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        LobbyStandIn::open = true;
        LobbyStandIn::avatarFile = m_Folder + "/lobby_avatar.jpg";
        LobbyStandIn::uploads.clear();
        LobbyStandIn::crops.clear();
        InstallLobbyHomeLink(
            {&LobbyStandIn::Exists, &LobbyStandIn::AvatarFile, &LobbyStandIn::Upload, &LobbyStandIn::Crop});
        cache = AddScript<AvatarCache>(MakeObject("Avatars"), false);
        AvatarCache::instance = cache;
        cache->dataPath = S(m_Folder.c_str());
        UserInfoPanel::Instance = nullptr;
        AvatarUploadPanel::Instance = nullptr;
        GameGlobals::PendingNickname = nullptr;
        GameGlobals::ReviewNumberText = nullptr;
        MakeAccountPrefabs();
    }
    void TearDown() override
    {
        if (m_Server)
            m_Server->Stop();
        m_Script.reset();
        m_Server.reset();
        InstallLobbyHomeLink({});
        InstallWidgets(nullptr);
        AvatarCache::instance = nullptr;
        UserInfoPanel::Instance = nullptr;
        AvatarUploadPanel::Instance = nullptr;
        GameGlobals::PendingNickname = nullptr;
        GameGlobals::ReviewNumberText = nullptr;
        ServerConfig::GameHost = nullptr;
        ServerConfig::GamePort = 0;
        WebWorld::TearDown();
        std::filesystem::remove_all(m_Folder);
    }

    // The loopback game server with its world; the own user logs on as "player" through it.
    bool LogOn()
    {
        gs::ScriptConfig config = gs::DefaultScriptConfig();
        gs::ServerOptions options = gs::OptionsFor(config);
        options.probePeriodMs = 0;
        m_Server = std::make_unique<gs::LoopbackGameServer>(options);
        if (!m_Server->Start())
            return false;
        m_Script = std::make_unique<gs::GameScript>(*m_Server, config);
        m_Script->Install();
        ServerConfig::GameHost = S("127.0.0.1");
        ServerConfig::GamePort = m_Server->PlazaPort();
        net->ConnectDefault();
        data->SelfUser->Password = S("any");  // as the login panel keeps the typed password
        NetProtocol::SendAccountLogon(S("player"), GameUtil::Md5Hex(S("any")));
        return Until([&] { return data->SelfUser->SessionText && !U(data->SelfUser->SessionText).empty(); });
    }
    // The frames of main/sub the server received so far, waiting (about 5 s) for `count` of them.
    std::vector<gs::ReceivedFrame> ServerSaw(uint16_t main, uint16_t sub, size_t count = 1)
    {
        std::vector<gs::ReceivedFrame> seen;
        Until([&] {
            seen.clear();
            for (const gs::ReceivedFrame& f : m_Server->Frames())
                if (f.main == main && f.sub == sub)
                    seen.push_back(f);
            return seen.size() >= count;
        });
        return seen;
    }
    size_t ServerCount(uint16_t main, uint16_t sub)
    {
        size_t n = 0;
        for (const gs::ReceivedFrame& f : m_Server->Frames())
            n += f.main == main && f.sub == sub;
        return n;
    }

    void MakeAccountPrefabs()
    {
        namespace C = ContentNames;
        GO info = Prefab(C::kUserInfoPrefab, C::kUserInfoName);
        rt::Ref<UserInfoPanel> panel = AddScript<UserInfoPanel>(info);
        panel->avatarImage = MakeChild(C::kUserAvatar, info);
        AddScript<UITextureWidget>(panel->avatarImage);
        panel->genderZeroToggle = ButtonChild(C::kGenderZeroToggle, info);
        AddScript<UIAtlasSprite>(panel->genderZeroToggle);
        panel->genderOneToggle = ButtonChild(C::kGenderOneToggle, info);
        AddScript<UIAtlasSprite>(panel->genderOneToggle);
        panel->faceButton = ButtonChild(C::kUserFaceButton, info);
        panel->nicknameButton = ButtonChild(C::kUserNicknameButton, info);
        panel->phoneButton = ButtonChild(C::kUserPhoneButton, info);
        panel->passwordButton = ButtonChild(C::kUserPasswordButton, info);
        panel->passwordSaveButton = ButtonChild(C::kUserPasswordSaveButton, info);
        panel->identityButton = ButtonChild(C::kUserIdentityButton, info);
        rt::Ref<UILabel>* labels[] = {&panel->scoreLabel,    &panel->balanceLabel, &panel->levelLabel,
                                      &panel->accountLabel,  &panel->nicknameLabel, &panel->phoneLabel,
                                      &panel->gradeLabel,    &panel->experienceLabel};
        const char* names[] = {"Score", "Balance", "Level", "Account", "Nickname", "Phone", "Grade", "Experience"};
        for (size_t i = 0; i < std::size(labels); ++i)
            *labels[i] = LabelChild(names[i], info)->GetComponent<UILabel>();
        panel->tierSprite = MakeChild("Tier", info);
        AddScript<UIAtlasSprite>(panel->tierSprite);
        LabelChild(C::kTierValueChild, panel->tierSprite);
        panel->memberObject = MakeChild("Member", info);
        panel->memberObject->SetActive(false);
        GO memberText = LabelChild("MemberLabel", info);
        memberText->SetActive(false);
        panel->memberLabel = memberText->GetComponent<UILabel>();
        LabelChild(C::kMemberCountsChild, memberText);
        GO bar = MakeChild("Bar", info);
        panel->experienceBar = AddScript<UIAtlasSprite>(bar);

        GO avatar = Prefab(C::kAvatarUploadPrefab, "AvatarPicture");
        rt::Ref<AvatarUploadPanel> picture = AddScript<AvatarUploadPanel>(avatar);
        picture->faceButtons = rt::NewArray<GO>(12);
        picture->facePageFirst = MakeChild(C::kFacePageNames[0], avatar);
        picture->facePageSecond = MakeChild(C::kFacePageNames[1], avatar);
        for (int i = 0; i < 12; ++i)
            (*picture->faceButtons)[i] =
                ButtonChild(C::kFaceButtonNames[i], i < 6 ? picture->facePageFirst : picture->facePageSecond);
        picture->photoPage = MakeChild(C::kPhotoPage, avatar);
        picture->photoButton = ButtonChild(C::kPhotoButton, picture->photoPage);
        picture->closeButton = ButtonChild(C::kAccountCloseButton, avatar);

        GO nickname = Prefab(C::kNicknamePrefab, "Nickname");
        rt::Ref<NicknamePanel> rename = AddScript<NicknamePanel>(nickname);
        rename->nicknameInput = AddScript<UIInput>(MakeChild(C::kNicknameInput, nickname));
        rename->confirmButton = ButtonChild(C::kAccountConfirmButton, nickname);
        rename->closeButton = ButtonChild(C::kAccountCloseButton, nickname);
    }

    // Opens the user information panel as the lobby does and lets it start.
    rt::Ref<UserInfoPanel> OpenUserInfo()
    {
        manager->OpenPanel(S(ContentNames::kUserInfoPrefab));
        Frame();
        return UserInfoPanel::get_Instance();
    }
    rt::Ref<AvatarUploadPanel> OpenAvatar()
    {
        manager->OpenPopupPanel(S(ContentNames::kAvatarUploadPrefab));
        Frame();
        return AvatarUploadPanel::get_Instance();
    }
    // A texture of that width (height 2) entered into the resources table at `path`.
    rt::Ref<OlvexEngine::Texture2D> TextureAt(const std::string& path, int32_t width)
    {
        rt::Ref<OlvexEngine::Texture2D> texture = rt::New<OlvexEngine::Texture2D>(width, 2);
        m_Textures.push_back(texture);
        m_Resources->GetContainer().emplace(path, PPtr<::Object>(static_cast<::Object*>(texture->GetCachedPtr())));
        return texture;
    }
    // A JPEG of that size made by ImageMagick, or empty when it could not be made.
    std::vector<uint8_t> MagickJpeg(int width, int height)
    {
        const std::string file = m_Folder + "/magick_" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
        const std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " gradient:red-blue -quality 50 " + file + " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(file, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Destroys every open message and confirm box at once.
    void CloseBoxes()
    {
        for (const char* name : {ContentNames::kMessageBoxName, ContentNames::kConfirmBoxName})
            while (GO box = Find(ContentNames::InstanceName(name)))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
    }

    std::string m_Folder;
    rt::Ref<AvatarCache> cache;
    std::vector<rt::Handle<OlvexEngine::Texture2D>> m_Textures;
    std::unique_ptr<gs::LoopbackGameServer> m_Server;
    std::unique_ptr<gs::GameScript> m_Script;
};
} // namespace account_test
