#include "Game/Screens/Lobby/AccountBridge.h"

#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/AvatarPanels.h"

namespace
{
LobbyHomeLink gLobby;

class AccountScreenBridge final : public ScreenBridge
{
public:
    ScreenBridge* next = nullptr;
    ScreenBridge& Next() { return next != nullptr ? *next : NullScreenBridge(); }

    void ShowMessageBox(const std::string& title, const std::string& message, bool showSecond,
                        const std::string& caption, std::function<void()> onSecond) override
    {
        Next().ShowMessageBox(title, message, showSecond, caption, std::move(onSecond));
    }
    std::string GetDeviceId() override { return Next().GetDeviceId(); }
    void ShowConfirmBox(const std::string& title, const std::string& message, std::function<void()> onOk,
                        std::function<void()> onCancel) override
    {
        Next().ShowConfirmBox(title, message, std::move(onOk), std::move(onCancel));
    }
    void QueueNotice(const std::string& text) override { Next().QueueNotice(text); }
    void HideWaiting() override { Next().HideWaiting(); }
    void ClosePopup() override { Next().ClosePopup(); }
    void OpenPanel(const std::string& path) override { Next().OpenPanel(path); }
    void ShowLobbyPage(int32_t page) override { Next().ShowLobbyPage(page); }
    void DestroyNamedObject(const std::string& name) override { Next().DestroyNamedObject(name); }
    void SetLobbySeatedFlag(int32_t value) override { Next().SetLobbySeatedFlag(value); }
    void RoomFrameMessage(uint16_t main, uint16_t sub, rt::Ref<sys::ByteArray> payload) override
    {
        Next().RoomFrameMessage(main, sub, payload);
    }
    void RoomFrameExitToLobby() override { Next().RoomFrameExitToLobby(); }
    void RefreshScoreScreens() override { Next().RefreshScoreScreens(); }
    void ShowWaiting(float seconds) override { Next().ShowWaiting(seconds); }
    void CollectDeviceInfo() override { Next().CollectDeviceInfo(); }
    void RefreshLobbyFromWeb() override { Next().RefreshLobbyFromWeb(); }
    void SetTransferBar(int32_t mode) override { Next().SetTransferBar(mode); }
    bool ResumeTable(SceneController which) override { return Next().ResumeTable(which); }
    void OpenTableList(int32_t gameId) override { Next().OpenTableList(gameId); }
    ScreenBridge* ChainedNext() override { return next; }

    bool ControllerExists(SceneController which) override
    {
        if (which == SceneController::LobbyHome && LobbyHomeOpen())
            return true;
        return Next().ControllerExists(which);
    }
    bool UploadPickedPhoto() override
    {
        rt::Ref<AvatarUploadPanel> panel = AvatarUploadPanel::get_Instance();
        if (!panel)
            return Next().UploadPickedPhoto();
        try
        {
            return panel->UploadPickedPhoto();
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

void InstallAccountBridge()
{
    PanelScreenBridge& panels = PanelScreenBridge::Installed();
    ScreenBridge* rest = &panels.Rest();
    // Already in the chain, maybe below a bridge chained after it: chaining again would loop.
    for (ScreenBridge* at = rest; at != nullptr; at = at->ChainedNext())
        if (at == &AccountBridge())
            return;
    AccountBridge().next = rest;
    panels.SetRest(&AccountBridge());
}
