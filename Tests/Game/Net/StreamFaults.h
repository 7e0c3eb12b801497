#pragma once
// The ways the loopback game server ends or stalls a client's stream on purpose, shared by the
// connection tests and the lost-server play-through: a close, a reset, a head larger than any
// frame, and a frame cut short (after four bytes of its head, or ten of its payload) with nothing
// after it.
#include <cstddef>

#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/WireFrame.h"

namespace stream_faults
{
namespace gs = olvex::gameserver;

enum class Fault
{
    Close,
    Reset,
    OversizeHead,
    StalledHead,
    StalledPayload
};

inline bool Stalls(Fault fault) { return fault == Fault::StalledHead || fault == Fault::StalledPayload; }

// The frame a stalled case cuts short, and how many of its bytes go out.
inline gs::Bytes CutFrame() { return gs::BuildFrame(101, 112, gs::Bytes(40, 0x21)); }
inline size_t StalledPart(Fault fault) { return fault == Fault::StalledHead ? 4 : 8 + 10; }

// Does it to connection `id`; false when the server could not.
inline bool Spoil(gs::LoopbackGameServer& server, gs::ConnectionId id, Fault fault)
{
    gs::FaultSwitches faults = server.Faults();
    faults.resetOnClose = fault == Fault::Reset;
    server.SetFaults(faults);
    switch (fault)
    {
    case Fault::Close:
    case Fault::Reset:
        return server.Close(id);
    case Fault::OversizeHead:
        return server.SendRaw(id, {gs::HeadBytes(8193, 0, 0x41, 1, 1)});
    case Fault::StalledHead:
    case Fault::StalledPayload:
    {
        // No keep-alive probe may follow the part: the stream stands still from here.
        server.SetProbePeriod(0);
        const gs::Bytes whole = CutFrame();
        return server.SendRaw(id, {gs::Bytes(whole.begin(), whole.begin() + long(StalledPart(fault)))});
    }
    }
    return false;
}
}  // namespace stream_faults
