#pragma once
// A table scene whose network manager is connected to a loopback game server on 127.0.0.1: what the
// table sends is read back from the server's log of received frames, byte for byte.
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <chrono>
#include <memory>
#include <thread>

namespace table_controller_test
{
namespace gs = olvex::gameserver;
using Bytes = std::vector<uint8_t>;

class TableOnLoopback : public RecordedTableScene
{
protected:
    void TearDown() override
    {
        if (m_Server)
            m_Server->Stop();
        m_Server.reset();
        RecordedTableScene::TearDown();
    }

    // Starts the server (no keep-alive probes) and connects the table's network manager to it.
    bool Connect()
    {
        gs::ServerOptions options;
        options.probePeriodMs = 0;
        m_Server = std::make_unique<gs::LoopbackGameServer>(options);
        if (!m_Server->Start())
            return false;
        net.get()->Connect(S("127.0.0.1"), m_Server->PlazaPort());
        for (int i = 0; i < 400 && !net.get()->IsConnected(); ++i)
            Pause();
        return net.get()->IsConnected();
    }

    // The payloads of main/sub the server received, after frames until `count` arrived (or about
    // two seconds passed: 400 frames, or fewer when frames are slow, as under the collector's
    // stress, but never fewer than 40, which the queued sends need to go out).
    std::vector<Bytes> Received(uint16_t main, uint16_t sub, size_t count = 1)
    {
        std::vector<Bytes> seen;
        // Long enough for a loaded two-core machine under the collector's stress; a frame that is
        // there ends the wait at once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int i = 0; i < 400; ++i)
        {
            seen.clear();
            for (const gs::ReceivedFrame& f : m_Server->Frames())
                if (f.main == main && f.sub == sub)
                    seen.push_back(f.payload);
            if (seen.size() >= count || (i >= 40 && std::chrono::steady_clock::now() > until))
                break;
            Pause();
        }
        return seen;
    }
    // One frame, then a moment for the socket.
    void Pause()
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::unique_ptr<gs::LoopbackGameServer> m_Server;
};
} // namespace table_controller_test
