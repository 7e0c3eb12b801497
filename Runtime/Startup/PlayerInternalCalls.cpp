/*
 * Exposes the player's target frame rate to scripts by registering two small adapters that forward
 * to the player loop's setter and getter.
 */
#include "Runtime/Startup/PlayerInternalCalls.h"

#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <cstdint>

namespace
{
void ApplicationSetTargetFrameRate(int32_t value) { SetTargetFrameRate(value); }
int32_t ApplicationGetTargetFrameRate() { return GetTargetFrameRate(); }
} // namespace

void RegisterPlayerInternalCalls()
{
    // The cast to void* drops the signature, so the script side must declare a matching int32_t
    // parameter.
    rt::RegisterInternalCall("OlvexEngine.Application::set_targetFrameRate",
                             reinterpret_cast<void*>(&ApplicationSetTargetFrameRate));
    rt::RegisterInternalCall("OlvexEngine.Application::get_targetFrameRate",
                             reinterpret_cast<void*>(&ApplicationGetTargetFrameRate));
}
