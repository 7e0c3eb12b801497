#pragma once
// The step of a reconnect in the middle of a round: once the client has logged on to the room
// again and the server has seated it back (its second table request), the table scene is loaded
// anew, as a client started anew reaches it (a client already at a table does not load its scene
// again for its own seat).
#include "Game/Net/HostBridges.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <memory>

namespace playthrough
{
inline void ThenTableSceneBuiltAnew(ClientRun& run, const char* scene)
{
    run.Then("seated again, the table scene is built anew", [scene, since = std::make_shared<double>(-1.0)](ClientRun& r) {
        if (r.ServerReceived(202, 101) < 2)
            return false;
        const double now = OlvexEngine::Time::get_time();
        if (*since < 0.0)
            *since = now;
        if (now - *since < 0.5) // the seat's statuses reach the client first
            return false;
        Engine().LoadLevel(scene);
        return true;
    }, 10.0);
}
} // namespace playthrough
