/*
 * Joins the table's voice controls to the voice SDK in both directions. Awake publishes the
 * component as the instance and installs the talk link and, where needed, the default hooks; Start
 * then sets up the SDK, its listeners and the room, and raises the flag that the instance's SDK
 * operations test. A control's request goes through the link to the live instance and on to the
 * SDK. Pump drives the SDK's loop, and the listeners turn results into downloads, playback, sends
 * or status texts, reaching the screen only through the hooks.
 */
#include "Game/Screens/Table/VoiceChat.h"

#include "Game/App/GameFlowController.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/Screens/Table/VoiceControls.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Kits/VoiceSdk.h"
#include "Platform/Ravlet/Register.h"

namespace
{
// Built on first use, so a caller running during static initialisation still gets a constructed
// object.
VoiceChat::Hooks& VoiceHooks()
{
    static VoiceChat::Hooks hooks;
    return hooks;
}

// The SDK keeps its listeners for the life of the process, so these hold no state and live as
// long; each reaches the game through the static instance and hooks.
class VoiceChatListener : public VoiceSdk::ChatListener
{
public:
    void OnSendMessage(int32_t code, const VoiceSdk::Message&) override
    {
        if (code == 0)
            VoiceChat::ShowStatus(VoiceChat::kStatusSent);
    }
    void OnReceiveMessage(const VoiceSdk::Message& message) override
    {
        // The voice switch is tested here, before the download; OnDownloadMessage plays what
        // arrives without asking again.
        if (message.type != VoiceSdk::MessageType::Voice || !VoiceChat::VoiceIsOn())
            return;
        GameFlowController::LogNotice(ScreenText(message.sender));
        VoiceSdk::DownloadMessage(message);
    }
    void OnDownloadMessage(int32_t, const VoiceSdk::Message& message) override { VoiceSdk::PlayMessage(message); }
    void OnStopTalk(int32_t code, const VoiceSdk::Message& recorded) override
    {
        // A failure is reported before the send choice is read, so a cancelled recording that also
        // fails shows the failure text.
        if (code != 0)
        {
            VoiceChat::ShowStatus(VoiceChat::kStatusFailed);
            return;
        }
        rt::Ref<VoiceChat> chat = VoiceChat::get_Instance();
        // StopTalk left the player's choice in this flag. With no live glue the recording is
        // dropped.
        if (chat && chat->sendAfterStop)
        {
            VoiceChat::ShowStatus(VoiceChat::kStatusSending);
            VoiceSdk::SendMessage(recorded);
        }
        else
        {
            VoiceChat::ShowStatus(VoiceChat::kStatusDropped);
        }
    }
};

class VoiceLoginListener : public VoiceSdk::LoginListener
{
public:
    void OnLogin(VoiceSdk::Status status, const std::string& user) override
    {
        // For user "42" the text reads "Voice user 42: " followed by the status name.
        VoiceChat::ShowStatus(VoiceChat::kLoginA1 + user + VoiceChat::kLoginA2 + VoiceSdk::StatusName(status));
    }
    void OnLogout(VoiceSdk::Status status) override
    {
        // The std::string conversion is needed because two character pointers cannot be joined
        // with +.
        VoiceChat::ShowStatus(VoiceChat::kLogoutB1 + std::string(VoiceSdk::StatusName(status)));
    }
    void OnReconnect(VoiceSdk::Status status, const std::string& user) override
    {
        VoiceChat::ShowStatus(VoiceChat::kReconnectC1 + std::string(VoiceSdk::StatusName(status)) +
                              VoiceChat::kReconnectC2 + user);
    }
};

// Overrides nothing, so room events get the base class's handling.
class VoiceRoomListener : public VoiceSdk::RoomListener
{
};
} // namespace

OLX_REGISTER(VoiceChat, "", rt::kGameImageName)
{
    c.ctor(&VoiceChat::ctor);
    c.method("Awake", &VoiceChat::Awake);
    c.method("Start", &VoiceChat::Start);
    c.method("OnDestroy", &VoiceChat::OnDestroy);
    c.method("Pump", &VoiceChat::Pump);
}

namespace
{
// What the table's voice controls ask of the glue while one exists.
class VoiceChatTalkLink final : public VoiceTalkLink
{
public:
    void UseCurrentRoom() override
    {
        if (rt::Ref<VoiceChat> chat = VoiceChat::get_Instance())
            chat->EnterRoom();
    }
    void StartTalk() override
    {
        if (rt::Ref<VoiceChat> chat = VoiceChat::get_Instance())
            chat->StartTalk();
    }
    void StopTalk(bool send) override
    {
        if (rt::Ref<VoiceChat> chat = VoiceChat::get_Instance())
            chat->StopTalk(send);
    }
};
// Holds no glue of its own: each call looks up the live instance, so one link serves successive
// glues and its address stays valid between them.
VoiceChatTalkLink s_TalkLink;
} // namespace

VoiceChat::Hooks VoiceChat::ControlHooks()
{
    Hooks hooks;
    // Both the field and the preference must agree. The field starts true, so with a stored
    // preference of 1 and no Refresh yet, only the preference test makes this answer false.
    hooks.voiceOn = [] {
        rt::Ref<VoiceMuteIndicator> indicator = VoiceMuteIndicator::Instance;
        return Alive(indicator.get()) && indicator->voiceOn && VoiceMuteIndicator::IsVoiceMuted() == 0;
    };
    hooks.showStatus = [](const std::string& text) {
        if (rt::Ref<VoiceTalkPanel> panel = VoiceTalkPanel::Instance; Alive(panel.get()))
            panel->SetStatusText(ScreenText(text));
    };
    return hooks;
}

// Replaces both hooks together. Awake fills in defaults only when both are empty, so a caller that
// sets just one leaves the other unanswered.
void VoiceChat::SetHooks(Hooks hooks)
{
    VoiceHooks() = std::move(hooks);
}

bool VoiceChat::VoiceIsOn()
{
    // Calling an empty std::function throws, so a missing hook is tested first and counts as voice
    // off.
    return VoiceHooks().voiceOn && VoiceHooks().voiceOn();
}

void VoiceChat::ShowStatus(const std::string& text)
{
    if (VoiceHooks().showStatus)
        VoiceHooks().showStatus(text);
}

rt::Ref<VoiceChat> VoiceChat::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

int64_t VoiceChat::RoomFor(int32_t roomKind)
{
    switch (roomKind)
    {
    case 1: return kRoomKindOne;
    case 2: return kRoomKindTwo;
    default: return kRoomOther;
    }
}

void VoiceChat::ctor()
{
    sendAfterStop = true;
}

void VoiceChat::Awake()
{
    // Pump is named by text, which must match the name registered above. Calls may begin before
    // Start has run, which is why Pump tests `started`.
    InvokeRepeating(ScreenText("Pump"), 0.0f, kPumpInterval);
    Instance = this;
    VoiceTalkLink::Installed() = &s_TalkLink;
    // Without hooks of their own the table's voice controls answer.
    if (!VoiceHooks().voiceOn && !VoiceHooks().showStatus)
        SetHooks(ControlHooks());
}

void VoiceChat::OnDestroy()
{
    // When glue B wakes while A still exists, B is the instance; A's later destruction must not
    // clear B's instance or link.
    if (Instance.get() != this)
        return;
    Instance = nullptr;
    if (VoiceTalkLink::Installed() == &s_TalkLink)
        VoiceTalkLink::Installed() = nullptr;
}

void VoiceChat::Start()
{
    static VoiceChatListener chatListener;
    static VoiceLoginListener loginListener;
    static VoiceRoomListener roomListener;
    VoiceSdk::Init(kAppKey, kPackageName);
    VoiceSdk::AddListener(&chatListener);
    VoiceSdk::AddListener(&loginListener);
    VoiceSdk::AddListener(&roomListener);
    roomId = RoomFor(GameGlobals::VoiceRoomKind);
    VoiceSdk::MakeRoom(roomId);
    // Set last, so the guarded operations begin only after the SDK is initialised and the room is
    // chosen.
    started = true;
}

void VoiceChat::Pump()
{
    if (started)
        VoiceSdk::MainLoop();
}

void VoiceChat::Login(rt::Ref<rt::String> user)
{
    if (started)
        VoiceSdk::Login(rt::StringToUtf8(user.get()), "");
}

int32_t VoiceChat::ServiceState()
{
    return started ? VoiceSdk::State() : 0;
}

void VoiceChat::JoinRoom()
{
    if (!started)
        return;
    EnterRoom();
    VoiceSdk::RoomMembers(VoiceSdk::Room{roomId});
}

void VoiceChat::EnterRoom()
{
    if (started)
        VoiceSdk::EnterRoom(VoiceSdk::Room{roomId});
}

void VoiceChat::LeaveRoom()
{
    if (started)
        VoiceSdk::LeaveRoom(VoiceSdk::Room{roomId});
}

void VoiceChat::StartTalk()
{
    if (started)
        VoiceSdk::StartTalk(VoiceSdk::Room{roomId}, false, false, kMaxTalkMs);
}

void VoiceChat::StopTalk(bool send)
{
    if (!started)
        return;
    // Stored before the SDK is told to stop, because OnStopTalk reads it when the recording ends.
    sendAfterStop = send;
    VoiceSdk::StopTalk();
}

void VoiceChat::ResetSdk()
{
    if (started)
        VoiceSdk::ResetSession();
}
