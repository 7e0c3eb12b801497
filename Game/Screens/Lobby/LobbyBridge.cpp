#include "Game/Screens/Lobby/LobbyBridge.h"

#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/AvatarBars.h"
#include "Game/Screens/Lobby/LobbyHome.h"

namespace
{
class LobbyScreenBridge final : public ChainedScreenBridge
{
public:
    bool ControllerExists(SceneController which) override
    {
        if (which == SceneController::Lobby && LobbyHomePanel::get_Instance())
            return true;
        return Next().ControllerExists(which);
    }
    void ShowLobbyPage(int32_t page) override
    {
        rt::Ref<PanelManager> panels = PanelManager::get_Instance();
        if (LobbyHomePanel::get_Instance() && panels)
            panels->ShowMainView(page);
        else
            Next().ShowLobbyPage(page);
    }
    void RefreshLobbyFromWeb() override
    {
        if (rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance())
            home->CheckVersion();
        else
            Next().RefreshLobbyFromWeb();
    }
    void RefreshScoreScreens() override
    {
        if (rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance())
            home->RefreshUserInfo();
        Next().RefreshScoreScreens();
    }
    void SetTransferBar(int32_t mode) override
    {
        if (rt::Ref<AvatarDownloadBar> bar = AvatarDownloadBar::get_Instance())
            bar->SetState(mode);
        else
            Next().SetTransferBar(mode);
    }
};

LobbyScreenBridge& LobbyBridge()
{
    static LobbyScreenBridge bridge;
    return bridge;
}
} // namespace

void InstallLobbyBridge()
{
    LobbyBridge().Install();
}
