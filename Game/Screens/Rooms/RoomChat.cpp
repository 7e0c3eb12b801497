/*
 * Turns typed text and room events into lines of two scrolling lists, one for chat and one for
 * player names. Awake subscribes three handlers to NetEvents and OnDestroy takes them off again,
 * so records are handled for as long as the component exists. Send writes the player's own line
 * locally and passes the bare message to NetProtocol, while OnUserChat adds the lines of others.
 * Names come from the shared player directory in GameData, looked up by user id.
 */
#include "Game/Screens/Rooms/RoomChat.h"

#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(RoomChatPanel, "", rt::kGameImageName)
{
    c.field("chatList", &RoomChatPanel::chatList, rt::Public);
    c.field("playerList", &RoomChatPanel::playerList, rt::Public);
    c.field("input", &RoomChatPanel::input, rt::Public);
    c.field("sendButton", &RoomChatPanel::sendButton, rt::Public);
    c.field("closeButton", &RoomChatPanel::closeButton, rt::Public);
    c.method("Awake", &RoomChatPanel::Awake);
    c.method("Start", &RoomChatPanel::Start);
    c.method("OnDestroy", &RoomChatPanel::OnDestroy);
}

// Both chat paths build their lines here: name "Ann", the own separator and "hi" give "[Ann (me):
// hi]".
std::string RoomChatPanel::Line(const std::string& name, const char* separator, const std::string& message)
{
    return kOpen + name + separator + message + kClose;
}

void RoomChatPanel::Awake()
{
    // The handlers stay in fields because OnDestroy must hand the same objects to the Remove
    // calls; a fresh Bind there would be a different object.
    chatListener = rt::Bind(this, &RoomChatPanel::OnUserChat);
    playerListener = rt::Bind(this, &RoomChatPanel::OnSelfPlayer);
    statusListener = rt::Bind(this, &RoomChatPanel::OnUserStatus);
    NetEvents::AddUserChat(chatListener.get());
    NetEvents::AddSelfPlayer(playerListener.get());
    NetEvents::AddUserStatusB(statusListener.get());
}

void RoomChatPanel::Start()
{
    if (Alive(sendButton.get()))
        UIInputHook::GetOrAdd(sendButton)->clickHandler = rt::Bind(this, &RoomChatPanel::Send);
    if (Alive(closeButton.get()))
        UIInputHook::GetOrAdd(closeButton)->clickHandler = rt::Bind(this, &RoomChatPanel::Close);
}

void RoomChatPanel::OnDestroy()
{
    // The disconnect sits here and not in Close, so the room connection also ends when the panel
    // is destroyed some other way, such as by a scene change.
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->Disconnect();
    NetEvents::RemoveUserChat(chatListener.get());
    NetEvents::RemoveSelfPlayer(playerListener.get());
    NetEvents::RemoveUserStatusB(statusListener.get());
}

void RoomChatPanel::Close(rt::Ref<GameObject>)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(get_gameObject());
}

void RoomChatPanel::Send(rt::Ref<GameObject>)
{
    if (!Alive(input.get()))
        return;
    std::string message = rt::StringToUtf8(input->get_value());
    if (message.empty())
        return;
    // The search resumes after the inserted text, so a replacement is not scanned again. "a[b[c"
    // is changed at 1, searched on from 2, changed at 3, and ends as "a(b(c". The cleaned text is
    // what gets shown and sent.
    const std::string from = kReplaced, to = kReplacement;
    for (size_t at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size()))
        message.replace(at, from.size(), to);
    GameData* data = GameData::get_Instance().get();
    // The room knows the own nickname as a player; before the room answered, the account name.
    std::string name;
    // Without a SelfUser the name stays empty, and the line still appears with only the separator
    // before the message.
    if (data && data->SelfUser)
    {
        rt::Ref<GamePlayer> self = data->Players ? data->Players->Find(data->SelfUser->UserId) : nullptr;
        if (self)
            name = rt::StringToUtf8(GameUtil::BytesToText(self->Name));
        else if (data->SelfUser->Account)
            name = rt::StringToUtf8(data->SelfUser->Account);
    }
    if (Alive(chatList.get()))
        chatList->AddLine(ScreenText(Line(name, kOwnSeparator, message)));
    rt::Ref<NetManager> net = NetManager::get_Instance();
    // Only the message travels, without name or brackets; receivers put their own line together
    // from the sender's id.
    if (net && net->IsConnected())
        NetProtocol::SendRoomChat(ScreenText(message));
    input->set_value(ScreenText(""));
}

void RoomChatPanel::OnUserChat(rt::Ref<CMD_GR_UserChat> record)
{
    GameData* data = GameData::get_Instance().get();
    // A sender can only be found through a non-null data, which is why data is used below without
    // another test.
    rt::Ref<GamePlayer> sender = data && data->Players ? data->Players->Find(record->UserId) : nullptr;
    if (!sender)
    {
        LogLine("room chat from unknown user " + std::to_string(record->UserId));
        return;
    }
    if (data->SelfUser && record->UserId == data->SelfUser->UserId)
        return;
    const std::string name = rt::StringToUtf8(GameUtil::BytesToText(sender->Name));
    const std::string message = rt::StringToUtf8(GameUtil::BytesToText(record->Text));
    if (Alive(chatList.get()))
        chatList->AddLine(ScreenText(Line(name, kOtherSeparator, message)));
}

void RoomChatPanel::OnSelfPlayer(rt::Ref<GamePlayer> player)
{
    if (Alive(playerList.get()) && player)
        playerList->AddLine(GameUtil::BytesToText(player->Name));
}

void RoomChatPanel::OnUserStatus(rt::Ref<CMD_GR_UserStatus> record)
{
    if (record->Status == 0 && Alive(playerList.get()))
    {
        // OnSelfPlayer appends without looking for duplicates, so the list is emptied before it is
        // rebuilt from the directory. With no directory it stays empty. Any status other than 0 is
        // only logged.
        playerList->Clear();
        GameData* data = GameData::get_Instance().get();
        if (data && data->Players)
        {
            rt::Ref<sys::List<uint32_t>> ids = data->Players->get_Map()->get_Keys();
            for (int32_t i = 0; i < ids->get_Count(); ++i)
                if (rt::Ref<GamePlayer> player = data->Players->Find(ids->get_Item(i)))
                    playerList->AddLine(GameUtil::BytesToText(player->Name));
        }
    }
    LogLine("room chat status " + std::to_string(record->Status));
}
