#pragma once
// The managed Mesh: a mesh built from script (the UI toolkit fills its draw-call meshes through
// it). Every member is an extern wrapper of its internal call (natives in Runtime/Rendering,
// MeshInternalCalls.cpp) or an overload with fixed values; the constructor creates the engine
// mesh bound to the new object.
//
// Threads: the main thread. Failures: a destroyed mesh raises NullReferenceException from the
// native; unreadable meshes and the mesh's own checks log errors and change nothing.

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/EngineObjects.h"

#include <cstdint>

namespace OlvexEngine
{
class Mesh : public Object
{
    OLX_CLASS(Mesh, Object)
public:
    void ctor() { Internal_Create(this); }
    static void Internal_Create(rt::Ref<Mesh> mesh);
    void Clear(bool keepVertexLayout);
    void Clear() { Clear(true); }
    void set_vertices(rt::Ref<rt::Array<Vector3>> value);
    void set_normals(rt::Ref<rt::Array<Vector3>> value);
    void set_tangents(rt::Ref<rt::Array<Vector4>> value);
    void set_uv(rt::Ref<rt::Array<Vector2>> value);
    void set_colors32(rt::Ref<rt::Array<Color32>> value);
    void set_triangles(rt::Ref<rt::Array<int32_t>> value);
    void RecalculateBounds();
    int32_t get_vertexCount();
    void MarkDynamic();
};
} // namespace OlvexEngine
