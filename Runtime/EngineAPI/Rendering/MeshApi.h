#pragma once
// The managed Mesh, MeshFilter, Renderer, Sprite and SpriteRenderer: a mesh built from script and shown through a filter
// and a renderer (the UI toolkit fills its draw-call meshes through them); and BoneWeight, the
// skinning record of one vertex (four weights, then four bone indices). Every member is an
// extern wrapper of its internal call (natives in Runtime/Rendering, MeshInternalCalls.cpp) or
// an overload with fixed values; the mesh's constructor creates the engine mesh bound to the new
// object.
//
// Threads: the main thread. Failures: a destroyed receiver raises NullReferenceException from
// the native; unreadable meshes and the mesh's own checks log errors and change nothing; a null
// material array raises NullReferenceException "material array is null".

#include "Platform/Ravlet/Array.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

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
    // RecalculateBounds for a mesh whose one triangle sub-mesh is the quads over its first
    // `vertexCount` vertices (four a quad, six indices each, as TrySetQuads leaves it): the same
    // bounds, with the sub-mesh's read as one run over those vertices instead of through its
    // indices. Any other mesh takes RecalculateBounds, its checks and messages.
    void RecalculateQuadBounds(int32_t vertexCount);
    // The quad lists of a UI mesh in one call: leaves the mesh as Clear (when the vertex count
    // changes), set_vertices, set_uv, set_colors32, set_normals and set_tangents with the arrays'
    // first `vertexCount` items (a null array removes its channel), set_triangles of the quads over
    // the first `quadVertexCount` vertices (with setTriangles; otherwise the caller vouches that the
    // triangles are those quads already) and RecalculateBounds (with recalculateBounds) would, but
    // reads every array in place, writes each vertex once and tells the mesh's users once.
    // Answers false and changes nothing where those calls would do more or other than that: an
    // array shorter than `vertexCount`, a quad count that is not a multiple of four or exceeds the
    // vertices, a mesh that is not readable or holds more than those channels, blend shapes, a skin
    // or other sub-meshes, or a new vertex count without setTriangles. The caller then makes the
    // calls themselves.
    bool TrySetQuads(rt::Ref<rt::Array<Vector3>> vertices, rt::Ref<rt::Array<Vector2>> uv,
                     rt::Ref<rt::Array<Color32>> colors32, rt::Ref<rt::Array<Vector3>> normals,
                     rt::Ref<rt::Array<Vector4>> tangents, int32_t vertexCount, int32_t quadVertexCount,
                     bool setTriangles, bool recalculateBounds);
    int32_t get_vertexCount();
    void MarkDynamic();
    // Writes the triangles of quads 0..quadCount-1 (0-1-2, 2-3-0 over each quad's four vertices)
    // from the array's first item, for arrays that set_triangles then takes; at most as many quads
    // as the array holds six items for. Nothing for a null array or a count of 0 or less.
    static void WriteQuadTriangles(rt::Ref<rt::Array<int32_t>> triangles, int32_t quadCount);
};

struct BoneWeight
{
    OLX_VALUE_TYPE(BoneWeight)
    float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
    int32_t m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;

    OLVEX_FIELD_ACCESSORS(w0, m_Weight0)
    OLVEX_FIELD_ACCESSORS(w1, m_Weight1)
    OLVEX_FIELD_ACCESSORS(w2, m_Weight2)
    OLVEX_FIELD_ACCESSORS(w3, m_Weight3)
    OLVEX_FIELD_ACCESSORS(bone0, m_BoneIndex0)
    OLVEX_FIELD_ACCESSORS(bone1, m_BoneIndex1)
    OLVEX_FIELD_ACCESSORS(bone2, m_BoneIndex2)
    OLVEX_FIELD_ACCESSORS(bone3, m_BoneIndex3)

    // h(bone0) ^ (h(bone1) << 2) ^ (h(bone2) >> 2) ^ (h(bone3) >> 1) ^ (h(w0) << 5) ^ (h(w1) << 4)
    // ^ (h(w2) >> 4) ^ (h(w3) >> 3): an int hashes to itself, a float to its bit pattern.
    int32_t GetHashCode() const;
    // A box of a BoneWeight with equal indices and exactly equal weights.
    bool Equals(rt::Object* other) const;
    // Equal indices and weights equal as a Vector4 within its tolerance.
    static bool op_Equality(BoneWeight a, BoneWeight b);
    static bool op_Inequality(BoneWeight a, BoneWeight b) { return !op_Equality(a, b); }
    Vector4 Weights() const { return {m_Weight0, m_Weight1, m_Weight2, m_Weight3}; }
};
static_assert(sizeof(BoneWeight) == 32);

class MeshFilter : public Component
{
    OLX_CLASS(MeshFilter, Component)
public:
    // The filter's own copy of its mesh, made on the first read.
    rt::Ref<Mesh> get_mesh();
    void set_mesh(rt::Ref<Mesh> value);
};

class Renderer : public Component
{
    OLX_CLASS(Renderer, Component)
public:
    // The renderer's own copy of its first material (a slot and a default material when none).
    rt::Ref<Material> get_material();
    rt::Ref<Material> get_sharedMaterial();
    rt::Ref<rt::Array<rt::Ref<Material>>> get_materials();
    void set_sharedMaterials(rt::Ref<rt::Array<rt::Ref<Material>>> value);
    // 16 bits in the engine: larger orders wrap.
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
};

// A sprite asset's rectangles and texture. The texture rectangle and its offset of a tightly
// packed sprite raise OlvexException.
class Sprite : public Object
{
    OLX_CLASS(Sprite, Object)
public:
    Rect get_rect();
    rt::Ref<Texture2D> get_texture();
    Rect get_textureRect();
    Vector2 get_textureRectOffset();
    static void Internal_GetTextureRectOffset(rt::Ref<Sprite> sprite, Vector2* output);
};

class SpriteRenderer : public Renderer
{
    OLX_CLASS(SpriteRenderer, Renderer)
public:
    // Null shows nothing (instance id 0).
    void set_sprite(rt::Ref<Sprite> value) { SetSprite_INTERNAL(value); }
    void SetSprite_INTERNAL(rt::Ref<Sprite> sprite);
    Color get_color();
    void set_color(Color value);
};
} // namespace OlvexEngine
