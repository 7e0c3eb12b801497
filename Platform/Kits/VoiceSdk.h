#pragma once
// Voice-message SDK stand-in: initialisation, login, voice rooms, push-to-talk recording and the
// messages that travel between players. Nothing here reaches a voice service. Every call is
// recorded in order for the test path; results reach the registered listeners only from
// MainLoop, on the thread that pumps it (the game pumps it on the main thread), never from inside
// the call that caused them. The test path queues the events a service would send (a finished
// recording, an incoming message, a finished download) and reads the calls back.
// Return codes: 0 for a call taken; kNotInitialised for any call before Init.
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace VoiceSdk
{
constexpr int32_t kNotInitialised = 1;

enum class MessageType : int32_t
{
    Text = 1,
    Voice = 2,
};

struct Message
{
    int64_t id = 0;
    MessageType type = MessageType::Voice;
    std::string sender; // the SDK user name of the sender
};

struct Room
{
    int64_t id = 0;
};

// Status codes the account listener reports (their names come from StatusName).
enum class Status : int32_t
{
    Ok = 0,
    LoggedIn = 1,
    LoggedOut = 2,
    Failed = 3,
};
const char* StatusName(Status status);

// Listener kinds. Every callback has an empty default, so a listener overrides what it answers.
class ChatListener
{
public:
    virtual ~ChatListener() = default;
    virtual void OnEnterRoom(int32_t code, const Room& room) {}
    virtual void OnReceiveMessage(const Message& message) {}
    virtual void OnDownloadMessage(int32_t code, const Message& message) {}
    virtual void OnSendMessage(int32_t code, const Message& message) {}
    virtual void OnStartTalk(int32_t code) {}
    virtual void OnStopTalk(int32_t code, const Message& recorded) {}
};

class LoginListener
{
public:
    virtual ~LoginListener() = default;
    virtual void OnLogin(Status status, const std::string& user) {}
    virtual void OnLogout(Status status) {}
    virtual void OnReconnect(Status status, const std::string& user) {}
};

class RoomListener
{
public:
    virtual ~RoomListener() = default;
    virtual void OnRoomMemberChanged(const Room& room) {}
};

// --- The calls the game makes ---
int32_t Init(const std::string& appKey, const std::string& packageName);
// Adding a listener already registered does nothing; listeners stay for the life of the process
// (Reset below is the test path's, not the SDK's Reset call).
void AddListener(ChatListener* listener);
void AddListener(LoginListener* listener);
void AddListener(RoomListener* listener);
Room MakeRoom(int64_t id);
int32_t Login(const std::string& user, const std::string& password);
int32_t EnterRoom(const Room& room);
int32_t LeaveRoom(const Room& room);
// Asks for the members of a room entered; the room listener hears them.
int32_t RoomMembers(const Room& room);
// The account's state as the service last reported it to the login listeners: 1 logged on (a
// login reported LoggedIn), 0 otherwise (none yet, or a logout). Not a call: nothing is recorded.
int32_t State();
int32_t StartTalk(const Room& target, bool optionA, bool optionB, int32_t maxDurationMs);
int32_t StopTalk();
int32_t SendMessage(const Message& message);
int32_t DownloadMessage(const Message& message);
int32_t PlayMessage(const Message& message);
int32_t ResetSession();
// Delivers the queued events to the listeners, in the order they were queued.
void MainLoop();

// --- Test-controlled path ---
struct Call
{
    std::string name; // the call's name as above, e.g. "StartTalk"
    int64_t room = 0;  // the room or message id it named (0 when none)
    std::string text;  // the user name, app key or password it carried
    int32_t value = 0; // StartTalk's maximum duration
};
const std::vector<Call>& Calls();
// Count of recorded calls of that name.
int CallCount(const std::string& name);
// Queues what the service would report; delivered by the next MainLoop.
void QueueStopTalk(int32_t code, const Message& recorded);
void QueueIncoming(const Message& message);
void QueueDownloaded(int32_t code, const Message& message);
void QueueLogin(Status status, const std::string& user);
// Forgets calls, queued events, listeners and the initialisation.
void Reset();
} // namespace VoiceSdk
