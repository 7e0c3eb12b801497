// OlvexEngine.Network, apart from the peer networking's value types: only a program whose scripts
// call it links it, so only such a program binds its natives (the peer networking's).

#include "Runtime/EngineAPI/NetworkApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/NetworkCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_NETWORK_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

rt::Ref<OlvexEngine::Object> Network::INTERNAL_CALL_Instantiate(rt::Ref<OlvexEngine::Object> prefab,
                                                                Vector3* position, Quaternion* rotation,
                                                                int32_t group)
{
    return rt::Ref<OlvexEngine::Object>(
        rt::CastObject<OlvexEngine::Object>(s_NetworkInstantiate(prefab.get(), position, rotation, group)));
}

OLX_REGISTER_NAMED(Network, "Network", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("Instantiate", &Network::Instantiate);
}

} // namespace OlvexEngine
