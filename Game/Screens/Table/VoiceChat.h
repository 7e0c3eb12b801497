#pragma once
// The game's glue over the voice-message SDK (Platform/Kits/VoiceSdk.h). `VoiceChat` (the one
// that woke last is the instance) initialises the SDK when it starts, picks the voice room of the
// current room kind (GameGlobals::VoiceRoomKind), pumps the SDK every 0.05 s so its listeners run
// on the main thread, and offers login, room, talk and stop operations to the table's screens.
// The table widgets reach in through two hooks (`SetHooks`): whether voice is switched on, and
// where a status text goes (the push-to-talk button's label); a glue that wakes without hooks set
// takes `ControlHooks`, onto the table's voice controls. While a glue exists it is the voice
// controls' talk link (VoiceTalkLink::Installed).
// Failures: the SDK's result codes are ignored; results come back through the listeners and are
// shown as status texts. Instance operations before the component started do nothing.
// Voice login carries the user id and no secret: the stand-in reaches no service, and the SDK
// offers no token (an accepted risk).
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>
#include <functional>
#include <string>

class VoiceChat : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(VoiceChat, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int64_t kRoomKindOne = 296638;
    static constexpr int64_t kRoomKindTwo = 298926;
    static constexpr int64_t kRoomOther = 296642;
    static constexpr int32_t kMaxTalkMs = 20000;
    static constexpr float kPumpInterval = 0.05f;
    static inline const char* kAppKey = "olvex-voice-0f3a9c21";
    static inline const char* kPackageName = "net.olvex.cards";
    // Status texts: 1 message sent, 2 recording failed, 3 sending, 4 recording dropped; the login
    // listener's texts frame the status name and the user.
    static inline const char* kStatusSent = "Voice message sent";
    static inline const char* kStatusFailed = "Recording failed";
    static inline const char* kStatusSending = "Sending voice message";
    static inline const char* kStatusDropped = "Recording cancelled";
    static inline const char* kLoginA1 = "Voice user ";
    static inline const char* kLoginA2 = ": ";
    static inline const char* kLogoutB1 = "Voice logout: ";
    static inline const char* kReconnectC1 = "Voice reconnect ";
    static inline const char* kReconnectC2 = " for ";

    struct Hooks
    {
        // True when the voice switch exists and is on. A hook that keeps a managed object holds it
        // through rt::Handle.
        std::function<bool()> voiceOn;
        // Shows a status text on the push-to-talk button when there is one.
        std::function<void(const std::string&)> showStatus;
    };
    static void SetHooks(Hooks hooks);
    // The hooks onto the table's voice controls (the mute mark's switch, the talk panel's status),
    // which the first glue to wake sets when no hooks were set.
    static Hooks ControlHooks();
    static bool VoiceIsOn();

    static inline rt::Ref<VoiceChat> Instance;
    static rt::Ref<VoiceChat> get_Instance();

    int64_t roomId;
    bool started;
    bool sendAfterStop;

    void ctor();
    void Awake();
    void Start();
    void OnDestroy();
    void Pump();

    void Login(rt::Ref<rt::String> user);
    // The account state the voice service reports: 1 logged on, 0 otherwise (also before Start).
    int32_t ServiceState();
    // The two join steps of an account already logged on: enter the glue's room, then ask for its
    // members.
    void JoinRoom();
    void EnterRoom();
    void LeaveRoom();
    void StartTalk();
    void StopTalk(bool send);
    void ResetSdk();
    static void ShowStatus(const std::string& text);
    // The voice room of a room kind.
    static int64_t RoomFor(int32_t roomKind);
};
