/*
 * Holds one copy of the lobby home panel's function pointers and serves the account screens
 * through it, testing each pointer before the call. The same copy backs this file's bridge link,
 * which takes two of the screens' calls itself and passes them on when it has no answer.
 */
#include "Game/Screens/Lobby/AccountBridge.h"

#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenBridgeChain.h"
#include "Game/Screens/Lobby/AvatarPanels.h"

namespace
{
LobbyHomeLink gLobby;

class AccountScreenBridge final : public ChainedScreenBridge
{
public:
    bool ControllerExists(SceneController which) override
    {
        // A closed lobby is not answered with false: the question goes on, and a link further down
        // may still say yes.
        if (which == SceneController::LobbyHome && LobbyHomeOpen())
            return true;
        return Next().ControllerExists(which);
    }
    bool UploadPickedPhoto() override
    {
        rt::Ref<AvatarUploadPanel> panel = AvatarUploadPanel::get_Instance();
        if (!panel)
            return Next().UploadPickedPhoto();
        // A managed exception ends here as a log line, so the bridge's caller sees a plain
        // refusal.
        try
        {
            return panel->CropPickedPhoto();
        }
        catch (rt::ManagedThrow& error)
        {
            rt::Ref<rt::String> message = error.get()->get_Message();
            LogLine("picked photo upload: " + (message ? rt::StringToUtf8(message.get()) : std::string()));
            return false;
        }
    }
};

AccountScreenBridge& AccountBridge()
{
    // A function static, so every install hands the chain the same object, which outlives the
    // call.
    static AccountScreenBridge bridge;
    return bridge;
}
} // namespace

void InstallLobbyHomeLink(const LobbyHomeLink& link)
{
    gLobby = link;
    InstallAccountBridge();
}

bool LobbyHomeOpen()
{
    return gLobby.exists != nullptr && gLobby.exists();
}

rt::Ref<rt::String> LobbyAvatarFilePath()
{
    return LobbyHomeOpen() && gLobby.avatarFilePath != nullptr ? gLobby.avatarFilePath() : nullptr;
}

bool UploadToLobby(rt::Ref<rt::Array<uint8_t>> bytes)
{
    if (!LobbyHomeOpen() || gLobby.uploadAvatarBytes == nullptr)
        return false;
    gLobby.uploadAvatarBytes(bytes);
    return true;
}

bool CropInLobby(rt::Ref<rt::String> path)
{
    if (!LobbyHomeOpen() || gLobby.openPhotoCrop == nullptr)
        return false;
    gLobby.openPhotoCrop(path);
    return true;
}

void InstallAccountBridge()
{
    InstallScreenBridgeLink(AccountBridge());
}
