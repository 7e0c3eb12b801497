/*
 * Answers screen-bridge calls from the living lobby objects and passes a call on through Next()
 * when the object it needs is absent. The game code calls the bridge, each override looks its
 * target up afresh, and nothing about the lobby is stored here. InstallLobbyBridge puts the one
 * shared link into the chain.
 */
#include "Game/Screens/Lobby/LobbyBridge.h"

#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenBridgeChain.h"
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
        // The panel manager is held in a local reference, so the object tested below is the one
        // that shows the page.
        rt::Ref<PanelManager> panels = PanelManager::get_Instance();
        if (!LobbyHomePanel::get_Instance() || !panels)
        {
            Next().ShowLobbyPage(page);
            return;
        }
        try
        {
            panels->ShowMainView(page);
        }
        catch (rt::ManagedThrow& error)
        {
            // The game code that asked goes on; the page is logged as missing.
            LogLine("lobby page " + std::to_string(page) + ": " + rt::StringToUtf8(error.get()->get_Message()));
        }
    }
    void RefreshLobbyFromWeb() override
    {
        if (rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance())
            home->CheckVersion();
        else
            Next().RefreshLobbyFromWeb();
    }
    void ShowMemberBadge() override
    {
        rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance();
        if (home && home->memberBadge)
            home->memberBadge->SetActive(true);
        else
            Next().ShowMemberBadge();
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
    // A function static lives until the program ends, so the chain can keep referring to it after
    // the installing panel is gone.
    static LobbyScreenBridge bridge;
    return bridge;
}
} // namespace

void InstallLobbyBridge()
{
    InstallScreenBridgeLink(LobbyBridge());
}
