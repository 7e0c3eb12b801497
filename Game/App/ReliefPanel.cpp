#include "Game/App/ReliefPanel.h"

#include "Game/App/NetProtocol.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(ReliefPanel, "", rt::kGameImageName)
{
    c.field("ClaimButton", &ReliefPanel::ClaimButton, rt::Public);
    c.field("LeaveButton", &ReliefPanel::LeaveButton, rt::Public);
    c.field("BackButton", &ReliefPanel::BackButton, rt::Public);
    c.field("CloseButton", &ReliefPanel::CloseButton, rt::Public);
    c.field("StatusLabelObject", &ReliefPanel::StatusLabelObject, rt::Public);
    c.field("CountdownLabel", &ReliefPanel::CountdownLabel, rt::Public);
    c.field("ClaimOpenObject", &ReliefPanel::ClaimOpenObject, rt::Public);
    c.field("WaitingObject", &ReliefPanel::WaitingObject, rt::Public);
    // The engine, the buttons and the countdown call these by name.
    c.method("Start", &ReliefPanel::Start);
    c.method("OnDestroy", &ReliefPanel::OnDestroy);
    c.method("Tick", &ReliefPanel::Tick);
    c.method("Claim", &ReliefPanel::Claim);
    c.method("LeaveToLobby", &ReliefPanel::LeaveToLobby);
    c.method("ExitRoom", &ReliefPanel::ExitRoom);
    c.method("BackToTable", &ReliefPanel::BackToTable);
    c.method("Close", &ReliefPanel::Close);
    c.method("OnReliefResult", &ReliefPanel::OnReliefResult);
}

namespace {

void Show(const rt::Ref<OlvexEngine::GameObject>& go, bool on)
{
    if (go)
        go->SetActive(on);
}

}  // namespace

void ReliefPanel::Start()
{
    using Handler = WidgetBridge::ClickHandler;
    const std::pair<OlvexEngine::GameObject*, Handler*> buttons[] = {
        {ClaimButton.get(), rt::Bind(this, &ReliefPanel::Claim)},
        {LeaveButton.get(), rt::Bind(this, &ReliefPanel::LeaveToLobby)},
        {BackButton.get(), rt::Bind(this, &ReliefPanel::BackToTable)},
        {CloseButton.get(), rt::Bind(this, &ReliefPanel::Close)},
    };
    for (const auto& [button, handler] : buttons)
        if (button)
            Widgets().SetClickHandler(button, handler);
    Listen(true);
}

void ReliefPanel::OnDestroy()
{
    Listen(false);
}

void ReliefPanel::Listen(bool on)
{
    if (ResultListener)
        NetEvents::RemoveLowProReturn(ResultListener.get());
    ResultListener = nullptr;
    if (!on)
        return;
    ResultListener = rt::Bind(this, &ReliefPanel::OnReliefResult);
    NetEvents::AddLowProReturn(ResultListener.get());
}

void ReliefPanel::ClearLabels()
{
    Widgets().SetLabelText(StatusLabelObject.get(), "");
    Widgets().SetLabelText(CountdownLabel.get(), "");
}

void ReliefPanel::Setup(int64_t amount, int32_t seconds, int32_t kind)
{
    TableKind = kind;
    SecondsLeft = seconds;
    Amount = amount;
    if (seconds == 0)
    {
        ClearLabels();
        return;
    }
    Widgets().SetLabelText(StatusLabelObject.get(), kWaitingText);
    Engine().Invoke(this, kTickMethod, 0.0f, 1.0f);
    Show(ClaimOpenObject, false);
    Show(WaitingObject, true);
}

std::string ReliefPanel::CountdownText(int32_t seconds)
{
    const int32_t m = seconds / 60;
    const int32_t r = seconds % 60;
    const std::string rest = std::to_string(r);
    if (seconds < 60)
        return (r < 10 ? kT1 : kT2) + rest;
    const std::string minutes = std::to_string(m) + (r < 10 ? kS1 : kS2) + rest;
    return seconds < 600 ? kT0 + minutes : minutes;
}

void ReliefPanel::Tick()
{
    const std::string text = CountdownText(SecondsLeft);
    Widgets().SetLabelText(CountdownLabel.get(), text);
    if (text == EndText())
    {
        Show(ClaimOpenObject, true);
        Show(WaitingObject, false);
        ClearLabels();
        Engine().CancelInvoke(this, kTickMethod);
    }
    --SecondsLeft;
}

void ReliefPanel::Claim(rt::Ref<OlvexEngine::GameObject>)
{
    if (Widgets().GetLabelText(ClaimButton.get()) != kClaimText)
        return;
    rt::Ref<NetManager> manager = NetManager::get_Instance();
    if (!manager)
        return;
    manager->Disconnect();
    ClaimSent = true;
    manager->ConnectDefault();
    NetProtocol::SendReliefClaim();
}

void ReliefPanel::OnReliefResult(rt::Ref<CMD_GP_LowPro_Return> record)
{
    if (record->Result != 0)
    {
        ClearLabels();
        Screens().ShowMessageBox("", rt::StringToUtf8(GameUtil::BytesToText(record->Message).get()), true, "", {});
        return;
    }
    Widgets().SetLabelText(StatusLabelObject.get(), kSuccessText);
    Widgets().SetLabelText(CountdownLabel.get(), std::to_string(Amount));
}

void ReliefPanel::LeaveToLobby(rt::Ref<OlvexEngine::GameObject>)
{
    Listen(false);
    if (rt::Ref<NetManager> manager = NetManager::get_Instance())
        manager->Disconnect();
    GameGlobals::NextSceneName = rt::NewStringUtf8(kLobbyScene);
    Engine().LoadLevel(kLoadingScene);
}

void ReliefPanel::ExitRoom(rt::Ref<OlvexEngine::GameObject>)
{
    Engine().Log("relief panel: leaving the room");
    Screens().RoomFrameExitToLobby();
}

void ReliefPanel::BackToTable(rt::Ref<OlvexEngine::GameObject>)
{
    SceneController table;
    switch (TableKind)
    {
    case 10: table = SceneController::TableB; break;
    case 301: table = SceneController::TableC; break;
    case 3001: table = SceneController::TableD; break;
    default: return;  // 333 and the others have no resume
    }
    if (!Screens().ResumeTable(table))
        corlib::ThrowInvalidOperation("The table to return to does not exist.");
}

void ReliefPanel::Close(rt::Ref<OlvexEngine::GameObject>)
{
    Screens().ClosePanel(get_gameObject().get());
}
