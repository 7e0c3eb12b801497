/*
 * Adds one link to the chain of screen bridges, answering for the table list, the room header and
 * the match controller and handing other calls to the next link. The controllers are looked up on
 * each call and not stored, so a screen that has closed drops out by itself. Some calls stop here
 * when a controller takes them, while others are also passed on; each override decides that for
 * itself. InstallRoomsBridge must run before any of this takes effect.
 */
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
// Holds no state but the link to the rest of the chain. A call added to ScreenBridge needs a
// forwarding override here too, or the links behind this one may not receive it.
class RoomsScreenBridge final : public ScreenBridge
{
public:
    ScreenBridge* next = nullptr;
    // At the end of the chain the null bridge takes the call, so the overrides can forward without
    // a test.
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
    void RefreshScoreScreens() override { Next().RefreshScoreScreens(); }
    void ShowWaiting(float seconds) override { Next().ShowWaiting(seconds); }
    void CollectDeviceInfo() override { Next().CollectDeviceInfo(); }
    void RefreshLobbyFromWeb() override { Next().RefreshLobbyFromWeb(); }
    void SetTransferBar(int32_t mode) override { Next().SetTransferBar(mode); }
    bool ResumeTable(SceneController which) override { return Next().ResumeTable(which); }
    bool UploadPickedPhoto() override { return Next().UploadPickedPhoto(); }
    ScreenBridge* ChainedNext() override { return next; }

    // A yes from here ends the search, but a no does not: the next link is asked, so the answer is
    // false only when the rest of the chain agrees.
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
        // A nonzero value makes the table list leave the connection open when it is destroyed. The
        // list resets the field in its Start, so a value set before then is lost.
        if (rt::Ref<LobbyController> list = LobbyController::get_Instance())
            list->keepConnection = value;
        // Passed on even when a table list took the value, unlike the room-frame calls below.
        Next().SetLobbySeatedFlag(value);
    }
    void RoomFrameMessage(uint16_t main, uint16_t sub, rt::Ref<sys::ByteArray> payload) override
    {
        // A match message goes to exactly one receiver: the live match controller, or else the
        // next link. Passing it on in both cases could handle it twice.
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
    // Handled wholly here and not forwarded. Without a panel manager it returns before
    // TableListOpen is touched.
    void OpenTableList(int32_t gameId) override
    {
        rt::Ref<PanelManager> panels = PanelManager::get_Instance();
        if (!panels)
            return;
        try
        {
            // The popup has to be opened first, because its controller registers itself as the
            // instance when it wakes and SetGameId below needs that instance.
            panels->OpenPopupPanel(ScreenText(LobbyController::kPrefab));
        }
        catch (rt::ManagedThrow& error)
        {
            // An error raised while the popup opens is logged and goes no further, so it does not
            // reach the room entry that asked for the list.
            LogLine("table list: " + rt::StringToUtf8(error.get()->get_Message()));
        }
        // The id must be set before the table info arrives, since each slot copies it at that
        // moment and the chair range depends on it.
        if (rt::Ref<LobbyController> list = LobbyController::get_Instance())
            list->SetGameId(gameId);
        GameGlobals::TableListOpen = 1;
    }
};

RoomsScreenBridge& RoomsBridge()
{
    // A function-local static gives one bridge that lives until the program ends, so the chain can
    // hold a plain pointer to it.
    static RoomsScreenBridge bridge;
    return bridge;
}
} // namespace

// May be called by every screen that needs the bridge, as a repeated call finds it in place and
// returns.
void InstallRoomsBridge()
{
    PanelScreenBridge& panels = PanelScreenBridge::Installed();
    ScreenBridge* rest = &panels.Rest();
    // Without this test a second call would make the bridge its own next link, and a forwarded
    // call would recurse without end.
    if (rest == &RoomsBridge())
        return;
    // The old chain is linked behind the bridge before the bridge is put in front, so no call can
    // meet it without its tail.
    RoomsBridge().next = rest;
    panels.SetRest(&RoomsBridge());
}
