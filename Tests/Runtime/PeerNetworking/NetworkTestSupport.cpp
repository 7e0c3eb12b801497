/*
 * Gives the network tests managers and views that clean up after themselves, loops that drive
 * them, and a recorder for log lines. The waiting helpers update the managers they are given, then
 * look for a condition or a packet, and give up at a deadline. That deadline follows the kit's
 * clock, not one a test has set in a manager. The recorder works through process-wide log hooks,
 * so it affects all logging while it exists.
 */
#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TestManager::TestManager()
    : m_Manager(static_cast<NetworkManager*>(ProduceObject<NetworkManager>(kMemBaseObject, kCreateObjectDefault)))
{
    // The sink captures this, so a TestManager has to stay at one address for as long as its
    // manager lives.
    m_Manager->SetMessageSink([this](const MessageIdentifier& message, int argument) {
        messages.push_back(ScriptMessage{&message, argument});
    });
}

TestManager::~TestManager()
{
    // The release needs a live object, so it comes before the memory is given back.
    m_Manager->ReleaseOnMainThread();
    DeleteObjectMemory(m_Manager);
}

LooseView::LooseView()
    : m_View(static_cast<NetworkView*>(ProduceObject<NetworkView>(kMemBaseObject, kCreateObjectDefault)))
{
}

// The view is deleted without being taken off a manager's list, so a test that registers it
// unregisters it first.
LooseView::~LooseView() { DeleteObjectMemory(m_View); }

bool TestManager::Received(const MessageIdentifier& message, int argument) const
{
    // Messages match by the address of the identifier, not by its name, so callers pass the same
    // global object that the manager sends.
    for (const ScriptMessage& m : messages)
        if (m.message == &message && m.argument == argument)
            return true;
    return false;
}

bool PumpUntil(std::vector<TestManager*> managers, const std::function<bool()>& done, unsigned timeoutMs)
{
    const uint64_t end = RakNet::GetTime() + timeoutMs;
    // Each turn updates all the managers before it asks done, so done sees the result of a full
    // turn and may do work of its own there. A timeout of 0 returns false without running either.
    while (RakNet::GetTime() < end)
    {
        for (TestManager* manager : managers)
            (*manager)->NetworkUpdate();
        if (done())
            return true;
        RakSleep(1);
    }
    return false;
}

bool WaitForPacket(RakNet::RakPeerInterface& peer, uint8_t identifier, std::vector<uint8_t>* data,
                   const std::vector<TestManager*>& pump)
{
    KitPacket packet;
    const bool got = WaitForKitPacket(peer, identifier, &packet, 5000, [&] {
        for (TestManager* manager : pump)
            (*manager)->NetworkUpdate();
    });
    // data is written only on success; after a timeout it keeps what it held.
    if (got && data != nullptr)
        *data = packet.data;
    return got;
}

void EnsureNetworkEngine()
{
    // The initialiser of a static runs once per process, so tests can call this freely and later
    // calls do nothing.
    static const bool s_Started = [] {
        // Rigid bodies and legacy animations without their kits: the tests stand in for the
        // modules the state packing goes through.
        AddInternalCallRegistration(&RegisterPeerNetworkingInternalCalls);
        StartManagedEngineForTests(+[] {
            PublishPeerNetworkingClasses();
            PublishClassCallbacks(kClassID_Rigidbody, &ProduceObject<Rigidbody>, sizeof(Rigidbody), nullptr, nullptr,
                                  nullptr);
            PublishClassCallbacks(kClassID_Animation, &ProduceObject<Animation>, sizeof(Animation), nullptr, nullptr,
                                  nullptr);
        }, nullptr);
        return true;
    }();
    (void)s_Started;
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    // Each axis is judged alone: 0.0009 off on all three passes, although the distance is then
    // about 0.0016. A NaN in either vector gives false.
    return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f && std::fabs(a.z - b.z) < 0.001f;
}

RakNet::SystemAddress LocalAddress(unsigned short port)
{
    RakNet::SystemAddress address;
    address.FromString("127.0.0.1", port);
    return address;
}

bool JoinRawPeer(RakNet::RakPeerInterface& peer, TestManager& server, std::vector<uint8_t>* reply)
{
    const RakNet::SystemAddress address = LocalAddress(static_cast<unsigned short>(server->GetInternalPort()));
    // Connect only starts the attempt, so the acceptance has to arrive before the request is sent.
    // Both waits update the server, which has to run to answer. False can mean any of four steps:
    // connecting, acceptance, sending or the reply.
    if (!peer.Connect("127.0.0.1", address.port, nullptr, 0) ||
        !WaitForPacket(peer, RakNet::kMsgConnectionAccepted, nullptr, {&server}))
        return false;
    RakNet::BitStream request;
    request.WriteU8(kNetRequestInit);
    request.WriteI32(1);
    return peer.Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, address, false) &&
           WaitForPacket(peer, kNetClientInit, reply, {&server});
}

namespace
{
// The hooks are plain functions and reach the recorder through this pointer, so only one can be in
// use at a time. A second would take over the lines, and the end of either would remove the hooks
// for both.
NetLogRecorder* s_Recorder = nullptr;

void RecordEntry(std::string* message, std::string*, std::string*, int, std::string*, int*, int modeFlags, int)
{
    if (s_Recorder != nullptr)
        s_Recorder->lines.push_back(LoggedLine{*message, modeFlags});
}

int Silence(int, const char*, va_list) { return 0; }
} // namespace

NetLogRecorder::NetLogRecorder()
{
    s_Recorder = this;
    SetLogPreprocessHook(&RecordEntry);
    SetConsolePrintHook(&Silence);
}

NetLogRecorder::~NetLogRecorder()
{
    SetLogPreprocessHook(nullptr);
    SetConsolePrintHook(nullptr);
    s_Recorder = nullptr;
}

bool NetLogRecorder::Contains(const std::string& text, int modeFlags) const
{
    // The whole text has to match, down to a trailing newline, and the flags must be equal.
    for (const LoggedLine& line : lines)
        if (line.message == text && line.modeFlags == modeFlags)
            return true;
    return false;
}

int NetLogRecorder::ErrorCount() const
{
    int count = 0;
    // Only lines whose flags are exactly kLogModeError count; one with a further flag set is left
    // out.
    for (const LoggedLine& line : lines)
        count += line.modeFlags == kLogModeError ? 1 : 0;
    return count;
}
