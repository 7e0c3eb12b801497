#pragma once
// The managed MeshRenderer: the renderer component that draws a mesh filter's mesh. Scripts add it
// by type (`AddComponent<MeshRenderer>`) and use the members of `Renderer`; it adds none.
// Threads: the main thread.

#include "Runtime/EngineAPI/Rendering/MeshApi.h"

namespace OlvexEngine
{
class MeshRenderer : public Renderer
{
    OLX_CLASS(MeshRenderer, Renderer)
};
} // namespace OlvexEngine
