/*
 * Registers a sealed class without members, so scripts use those inherited from Renderer.
 */
#include "Runtime/EngineAPI/Rendering/MeshRendererApi.h"

#include "Platform/Ravlet/Register.h"

namespace OlvexEngine
{
OLX_REGISTER_NAMED(MeshRenderer, "MeshRenderer", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
}
} // namespace OlvexEngine
