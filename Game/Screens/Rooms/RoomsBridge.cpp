#include "Game/Screens/Rooms/RoomsBridge.h"

#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/MatchController.h"
#include "Game/Screens/Rooms/RoomHeader.h"
#include "Game/Screens/Rooms/TableList.h"
#include "Game/Screens/ScreenSupport.h"

namespace
{
class RoomsScreenBridge final : public ChainedScreenBridge
{
public:
    bool ControllerExists(SceneController which) override
    {
        if (which == SceneController::Lobby && LobbyController::get_Instance())
            return true;
        if (which == SceneController::SecondScreen && RoomHeaderBar::get_Instance())
            return true;
        if (which == SceneController::RoomFrame && MatchController::get_Instance())
            return true;
        return Next().ControllerExists(which);
    }
    void SetLobbySeatedFlag(int32_t value) override
    {
        if (rt::Ref<LobbyController> list = LobbyController::get_Instance())
            list->keepConnection = value;
        Next().SetLobbySeatedFlag(value);
    }
    void RoomFrameMessage(uint16_t main, uint16_t sub, rt::Ref<sys::ByteArray> payload) override
    {
        if (rt::Ref<MatchController> match = MatchController::get_Instance())
            match->Dispatch(main, sub, payload);
        else
            Next().RoomFrameMessage(main, sub, payload);
    }
    void RoomFrameExitToLobby() override
    {
        if (rt::Ref<MatchController> match = MatchController::get_Instance())
            match->BackToLobby();
        else
            Next().RoomFrameExitToLobby();
    }
    void OpenTableList(int32_t gameId) override
    {
        rt::Ref<PanelManager> panels = PanelManager::get_Instance();
        if (!panels)
            return;
        try
        {
            panels->OpenPopupPanel(ScreenText(LobbyController::kPrefab));
        }
        catch (rt::ManagedThrow& error)
        {
            LogLine("table list: " + rt::StringToUtf8(error.get()->get_Message()));
        }
        if (rt::Ref<LobbyController> list = LobbyController::get_Instance())
            list->SetGameId(gameId);
        GameGlobals::TableListOpen = 1;
    }
};

RoomsScreenBridge& RoomsBridge()
{
    static RoomsScreenBridge bridge;
    return bridge;
}
} // namespace

void InstallRoomsBridge()
{
    RoomsBridge().Install();
}
