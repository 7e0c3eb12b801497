/*
 * Record logs a call and picks its return code, while the Queue functions store closures that
 * MainLoop later runs against the registered listeners. Both sides share the one state object
 * behind Voice(). Logging a call queues no event, so a test that wants an answer to StopTalk has
 * to call QueueStopTalk itself and then pump MainLoop.
 */
#include "Platform/Kits/VoiceSdk.h"

#include <algorithm>
#include <functional>

namespace VoiceSdk
{
namespace
{
struct VoiceState
{
    bool initialised = false;
    int32_t state = 0;
    std::vector<ChatListener*> chat;
    std::vector<LoginListener*> login;
    std::vector<RoomListener*> room;
    std::vector<Call> calls;
    std::vector<std::function<void()>> queued;
};

// Built on first use, so a listener registered during static initialisation already finds it
// ready.
VoiceState& Voice()
{
    static VoiceState state;
    return state;
}

template <class L>
void AddOnce(std::vector<L*>& list, L* listener)
{
    // A null or repeated pointer is dropped; a listener stored twice would hear each event twice.
    if (listener && std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

int32_t Record(const char* name, int64_t id = 0, const std::string& text = {}, int32_t value = 0)
{
    // Logged before the initialisation check, so a refused call still shows up in Calls.
    Voice().calls.push_back(Call{name, id, text, value});
    return Voice().initialised ? 0 : kNotInitialised;
}
} // namespace

const char* StatusName(Status status)
{
    switch (status)
    {
    case Status::Ok: return "OK";
    case Status::LoggedIn: return "LOGGED_IN";
    case Status::LoggedOut: return "LOGGED_OUT";
    case Status::Failed: return "FAILED";
    }
    return "UNKNOWN";
}

int32_t Init(const std::string& appKey, const std::string& packageName)
{
    // Set before Record runs, or Init itself would answer kNotInitialised.
    Voice().initialised = true;
    return Record("Init", 0, appKey + "|" + packageName);
}

void AddListener(ChatListener* listener) { AddOnce(Voice().chat, listener); }
void AddListener(LoginListener* listener) { AddOnce(Voice().login, listener); }
void AddListener(RoomListener* listener) { AddOnce(Voice().room, listener); }

Room MakeRoom(int64_t id)
{
    Record("Room", id);
    return Room{id};
}

int32_t Login(const std::string& user, const std::string& password)
{
    // The password is recorded only as present or not: no call log keeps a secret.
    return Record("Login", 0, user, password.empty() ? 0 : 1);
}

int32_t EnterRoom(const Room& room) { return Record("EnterRoom", room.id); }
int32_t LeaveRoom(const Room& room) { return Record("LeaveRoom", room.id); }
int32_t RoomMembers(const Room& room) { return Record("RoomMembers", room.id); }
int32_t State() { return Voice().state; }

int32_t StartTalk(const Room& target, bool optionA, bool optionB, int32_t maxDurationMs)
{
    // The two options become two digits: true and false give "10".
    return Record("StartTalk", target.id, std::string(optionA ? "1" : "0") + (optionB ? "1" : "0"), maxDurationMs);
}

int32_t StopTalk() { return Record("StopTalk"); }
int32_t SendMessage(const Message& message) { return Record("SendMessage", message.id, message.sender); }
int32_t DownloadMessage(const Message& message) { return Record("DownloadMessage", message.id, message.sender); }
int32_t PlayMessage(const Message& message) { return Record("PlayMessage", message.id, message.sender); }
int32_t ResetSession() { return Record("Reset"); }

void MainLoop()
{
    // A listener may queue more (a download it asks for); those wait for the next pump.
    std::vector<std::function<void()>> now;
    // The swap also keeps the loop valid: a push into the vector being iterated could reallocate
    // it.
    now.swap(Voice().queued);
    for (auto& event : now)
        event();
}

const std::vector<Call>& Calls() { return Voice().calls; }

int CallCount(const std::string& name)
{
    return static_cast<int>(std::count_if(Voice().calls.begin(), Voice().calls.end(),
                                          [&](const Call& c) { return c.name == name; }));
}

void QueueStopTalk(int32_t code, const Message& recorded)
{
    Voice().queued.push_back([code, recorded] {
        // Iterates over a copy because a callback may register another listener; that one hears
        // the next event onwards. The code and message are captured by value, so the caller's may
        // be gone by then.
        for (ChatListener* l : std::vector<ChatListener*>(Voice().chat))
            l->OnStopTalk(code, recorded);
    });
}

void QueueIncoming(const Message& message)
{
    Voice().queued.push_back([message] {
        for (ChatListener* l : std::vector<ChatListener*>(Voice().chat))
            l->OnReceiveMessage(message);
    });
}

void QueueDownloaded(int32_t code, const Message& message)
{
    Voice().queued.push_back([code, message] {
        for (ChatListener* l : std::vector<ChatListener*>(Voice().chat))
            l->OnDownloadMessage(code, message);
    });
}

void QueueLogin(Status status, const std::string& user)
{
    Voice().queued.push_back([status, user] {
        // Ok and Failed leave the state as it was. It is updated ahead of the callbacks, so
        // State() called inside OnLogin already gives the new answer.
        Voice().state = status == Status::LoggedIn ? 1 : status == Status::LoggedOut ? 0 : Voice().state;
        for (LoginListener* l : std::vector<LoginListener*>(Voice().login))
            l->OnLogin(status, user);
    });
}

void Reset()
{
    // Assigned in place, so a reference obtained from Calls stays valid and then shows an empty
    // log.
    Voice() = VoiceState{};
}
} // namespace VoiceSdk
