#pragma once
// The screen bridge (Game/Net/HostBridges.h) as a chain of links behind the panel manager's own
// bridge: each group of screens answers the calls that are its own (which of its controllers exist,
// which of its screens redraw after a score push) and hands every other call, and the redraws, on
// to the next link. A link is installed once, at the head of the chain, by the first of its screens
// that wakes; installing a link that is already in the chain changes nothing, so the chain never
// loops.
// Threads: main thread only.

#include "Game/Net/HostBridges.h"

class ChainedScreenBridge : public ScreenBridge
{
public:
    // The link behind this one (null: the screens' default).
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
    void ClosePanel(OlvexEngine::GameObject* panel) override { Next().ClosePanel(panel); }
    void ShowLobbyPage(int32_t page) override { Next().ShowLobbyPage(page); }
    void DestroyNamedObject(const std::string& name) override { Next().DestroyNamedObject(name); }
    bool ControllerExists(SceneController which) override { return Next().ControllerExists(which); }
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
    void ShowMemberBadge() override { Next().ShowMemberBadge(); }
    bool UploadPickedPhoto() override { return Next().UploadPickedPhoto(); }
    void PlaySoundEffect(const std::string& name) override { Next().PlaySoundEffect(name); }
};

// Puts `link` at the head of the chain behind the panel manager's bridge, unless it is in the
// chain already.
void InstallScreenBridgeLink(ChainedScreenBridge& link);
