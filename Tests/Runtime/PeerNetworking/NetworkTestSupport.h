#pragma once
// Managers and raw kit peers on 127.0.0.1 for the peer-networking tests, with what their
// managers told scripts and the log.

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Tests/Platform/RakNet/KitTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ScriptMessage
{
    const MessageIdentifier* message;
    int argument;
    bool operator==(const ScriptMessage& other) const
    {
        return message == other.message && argument == other.argument;
    }
};

// A network manager made outside the engine's object tables, recording its script messages.
class TestManager
{
public:
    TestManager();
    ~TestManager();
    NetworkManager& operator*() { return *m_Manager; }
    NetworkManager* operator->() { return m_Manager; }
    std::vector<ScriptMessage> messages;
    bool Received(const MessageIdentifier& message, int argument) const;

private:
    NetworkManager* m_Manager;
};

// A network view made outside the engine's object tables and without a game object.
class LooseView
{
public:
    LooseView();
    ~LooseView();
    LooseView(const LooseView&) = delete;
    LooseView& operator=(const LooseView&) = delete;
    NetworkView& operator*() { return *m_View; }
    NetworkView* operator->() { return m_View; }
    NetworkView* get() { return m_View; }

private:
    NetworkView* m_View;
};

// Runs every manager's frame until the condition holds; false after 5 s.
bool PumpUntil(std::vector<TestManager*> managers, const std::function<bool()>& done, unsigned timeoutMs = 5000);
// The next packet with the identifier a raw peer receives, within 5 s.
bool WaitForPacket(RakNet::RakPeerInterface& peer, uint8_t identifier, std::vector<uint8_t>* data = nullptr,
                   const std::vector<TestManager*>& pump = {});
RakNet::SystemAddress LocalAddress(unsigned short port);
// Within 0.001 in every component.
bool Near(const Vector3f& a, const Vector3f& b);
// A raw kit peer joins the server as a client would: connect, 131 out, 129 back (its payload into
// `reply` when given). False at the first step that does not come.
bool JoinRawPeer(RakNet::RakPeerInterface& peer, TestManager& server, std::vector<uint8_t>* reply = nullptr);

// The engine brought up once per test program (class table, message handlers, managed runtime),
// for tests that make game objects or call scripts.
void EnsureNetworkEngine();

struct LoggedLine
{
    std::string message;
    int modeFlags;
};

// Every log entry made while it lives (none reaches the console).
class NetLogRecorder
{
public:
    NetLogRecorder();
    ~NetLogRecorder();
    std::vector<LoggedLine> lines;
    bool Contains(const std::string& text, int modeFlags) const;
    int ErrorCount() const;
};
