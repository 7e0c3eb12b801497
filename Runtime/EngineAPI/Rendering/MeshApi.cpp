/*
 * Connects the managed mesh, mesh filter, sprite and renderer types to their natives, and
 * implements hashing and comparison for BoneWeight. Apart from BoneWeight, whose work is done here
 * on its own fields, the members hold no state of their own: they unwrap references to raw
 * pointers, call a native slot and wrap what comes back. Managed objects returned by the natives
 * pass through rt::CastObject first. The registration blocks at the end decide which of these
 * members are published, and under which managed names.
 */
#include "Runtime/EngineAPI/Rendering/MeshApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/MeshCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

#include <tuple>

namespace OlvexEngine
{
namespace
{
OLVEX_MESH_CALLS(OLVEX_INTERNAL_CALL_SLOT)

using MaterialArray = rt::Array<rt::Ref<Material>>;
} // namespace

void Mesh::Internal_Create(rt::Ref<Mesh> mesh) { s_MeshCreate(mesh.get()); }
// The native takes the flag as an integer, hence the explicit 1 or 0.
void Mesh::Clear(bool keepVertexLayout) { s_MeshClear(this, keepVertexLayout ? 1 : 0); }
void Mesh::set_vertices(rt::Ref<rt::Array<Vector3>> value)
{
    s_SetVertices(this, value.get());
}
void Mesh::set_normals(rt::Ref<rt::Array<Vector3>> value)
{
    s_SetNormals(this, value.get());
}
void Mesh::set_tangents(rt::Ref<rt::Array<Vector4>> value)
{
    s_SetTangents(this, value.get());
}
void Mesh::set_uv(rt::Ref<rt::Array<Vector2>> value) { s_SetUv(this, value.get()); }
void Mesh::set_colors32(rt::Ref<rt::Array<Color32>> value)
{
    s_SetColors32(this, value.get());
}
void Mesh::set_triangles(rt::Ref<rt::Array<int32_t>> value)
{
    s_SetTriangles(this, value.get());
}
void Mesh::RecalculateBounds() { s_RecalculateBounds(this); }
void Mesh::RecalculateQuadBounds(int32_t vertexCount)
{
    // The count is passed on as given, with no range check on this side.
    s_RecalculateQuadBounds(this, vertexCount);
}
bool Mesh::TrySetQuads(rt::Ref<rt::Array<Vector3>> vertices, rt::Ref<rt::Array<Vector2>> uv,
                       rt::Ref<rt::Array<Color32>> colors32, rt::Ref<rt::Array<Vector3>> normals,
                       rt::Ref<rt::Array<Vector4>> tangents, int32_t vertexCount, int32_t quadVertexCount,
                       bool setTriangles, bool recalculateBounds)
{
    using Native = bool(Mesh*, rt::Array<Vector3>*, rt::Array<Vector2>*, rt::Array<Color32>*, rt::Array<Vector3>*,
                        rt::Array<Vector4>*, int32_t, int32_t, int32_t, int32_t);
    // All vertex streams go over in one native call instead of one call per setter, with both
    // flags turned into 1 or 0. The native's answer is returned unchanged, so a caller must be
    // ready for false and not assume that the quads were taken.
    return s_TrySetQuads(this, vertices.get(), uv.get(), colors32.get(), normals.get(), tangents.get(),
                                       vertexCount, quadVertexCount, setTriangles ? 1 : 0, recalculateBounds ? 1 : 0);
}
int32_t Mesh::get_vertexCount() { return s_GetVertexCount(this); }
void Mesh::MarkDynamic() { s_MarkDynamic(this); }
void Mesh::WriteQuadTriangles(rt::Ref<rt::Array<int32_t>> triangles, int32_t quadCount)
{
    // Only the index array and the quad count reach the native, not a mesh. A mesh sees the
    // indices once the array is handed to it, for example through set_triangles.
    s_WriteQuadTriangles(triangles.get(), quadCount);
}

rt::Ref<Mesh> MeshFilter::get_mesh()
{
    return rt::Ref<Mesh>(rt::CastObject<Mesh>(s_FilterGetMesh(this)));
}
void MeshFilter::set_mesh(rt::Ref<Mesh> value) { s_FilterSetMesh(this, value.get()); }

Rect Sprite::get_rect() { return CallByRefGetter<Rect>(s_SpriteGetRect, this); }
rt::Ref<Texture2D> Sprite::get_texture()
{
    return rt::Ref<Texture2D>(rt::CastObject<Texture2D>(s_SpriteGetTexture(this)));
}
Rect Sprite::get_textureRect() { return CallByRefGetter<Rect>(s_SpriteGetTextureRect, this); }
Vector2 Sprite::get_textureRectOffset()
{
    // The native reports through the pointer, not a return value. Starting from zero means that
    // the caller gets (0, 0) if nothing is written.
    Vector2 output = {};
    Internal_GetTextureRectOffset(rt::Ref<Sprite>(this), &output);
    return output;
}
void Sprite::Internal_GetTextureRectOffset(rt::Ref<Sprite> sprite, Vector2* output)
{
    s_SpriteGetTextureRectOffset(sprite.get(), output);
}

void SpriteRenderer::SetSprite_INTERNAL(rt::Ref<Sprite> sprite) { s_SpriteRendererSetSprite(this, sprite.get()); }
Color SpriteRenderer::get_color() { return CallByRefGetter<Color>(s_SpriteRendererGetColor, this); }
// The pointer refers to the by-value parameter, so it is valid only during this call.
void SpriteRenderer::set_color(Color value) { s_SpriteRendererSetColor(this, &value); }

rt::Ref<Material> Renderer::get_material()
{
    // material, sharedMaterial and materials each ask a different native, so one getter cannot
    // simply be replaced by another.
    return rt::Ref<Material>(rt::CastObject<Material>(s_GetMaterial(this)));
}
rt::Ref<Material> Renderer::get_sharedMaterial()
{
    return rt::Ref<Material>(rt::CastObject<Material>(s_GetSharedMaterial(this)));
}
rt::Ref<MaterialArray> Renderer::get_materials()
{
    return rt::Ref<MaterialArray>(rt::CastObject<MaterialArray>(s_GetMaterials(this)));
}
void Renderer::set_sharedMaterials(rt::Ref<MaterialArray> value)
{
    s_SetSharedMaterials(this, value.get());
}
int32_t Renderer::get_sortingOrder() { return s_GetSortingOrder(this); }
void Renderer::set_sortingOrder(int32_t value) { s_SetSortingOrder(this, value); }
int32_t BoneWeight::GetHashCode() const
{
    // The differing shifts make the hash depend on which slot a value sits in, not just on the set
    // of values. For bone indices 1, 2, 4 and 8 the index part is 1 ^ 8 ^ 1 ^ 4 = 12; the four
    // weight hashes are then mixed in the same way. Fields that Equals compares should stay in
    // step with those used here, since equal values must hash alike.
    return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^ (FloatHash(m_Weight0) << 5) ^
           (FloatHash(m_Weight1) << 4) ^ (FloatHash(m_Weight2) >> 4) ^ (FloatHash(m_Weight3) >> 3);
}

bool BoneWeight::Equals(rt::Object* other) const
{
    // A null result means that other cannot be viewed as a BoneWeight, and it counts as unequal.
    // This test has to come first in the condition, because the comparisons after it read through
    // b.
    const BoneWeight* b = UnboxedExactly<BoneWeight>(other);
    if (b == nullptr || m_BoneIndex0 != b->m_BoneIndex0 || m_BoneIndex1 != b->m_BoneIndex1 ||
        m_BoneIndex2 != b->m_BoneIndex2 || m_BoneIndex3 != b->m_BoneIndex3)
        return false;
    // Vector4's exact Equals, component by component.
    return FloatEquals(m_Weight0, b->m_Weight0) && FloatEquals(m_Weight1, b->m_Weight1) &&
           FloatEquals(m_Weight2, b->m_Weight2) && FloatEquals(m_Weight3, b->m_Weight3);
}

bool BoneWeight::op_Equality(BoneWeight a, BoneWeight b)
{
    // The indices must match exactly, but the weights go through Vector4's own equality operator,
    // whereas Equals compares them one by one with FloatEquals. The two paths are separate, so a
    // change to one does not carry over to the other.
    return a.m_BoneIndex0 == b.m_BoneIndex0 && a.m_BoneIndex1 == b.m_BoneIndex1 && a.m_BoneIndex2 == b.m_BoneIndex2 &&
           a.m_BoneIndex3 == b.m_BoneIndex3 && Vector4::op_Equality(a.Weights(), b.Weights());
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(BoneWeight, "BoneWeight", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    // The fields are registered under their own names and marked private; managed code reaches the
    // same values through the w0 to w3 and bone0 to bone3 properties below.
    c.field("m_Weight0", &BoneWeight::m_Weight0, rt::Private).field("m_Weight1", &BoneWeight::m_Weight1, rt::Private);
    c.field("m_Weight2", &BoneWeight::m_Weight2, rt::Private).field("m_Weight3", &BoneWeight::m_Weight3, rt::Private);
    c.field("m_BoneIndex0", &BoneWeight::m_BoneIndex0, rt::Private);
    c.field("m_BoneIndex1", &BoneWeight::m_BoneIndex1, rt::Private);
    c.field("m_BoneIndex2", &BoneWeight::m_BoneIndex2, rt::Private);
    c.field("m_BoneIndex3", &BoneWeight::m_BoneIndex3, rt::Private);
    // The braced list deduces a single element type, so the accessor pairs in it must share their
    // signatures. That is why the weights and the bone indices have a loop each.
    for (auto [name, getter, setter] : {std::tuple{"w0", &BoneWeight::get_w0, &BoneWeight::set_w0},
                                        std::tuple{"w1", &BoneWeight::get_w1, &BoneWeight::set_w1},
                                        std::tuple{"w2", &BoneWeight::get_w2, &BoneWeight::set_w2},
                                        std::tuple{"w3", &BoneWeight::get_w3, &BoneWeight::set_w3}})
        c.property(name, getter, setter);
    for (auto [name, getter, setter] : {std::tuple{"bone0", &BoneWeight::get_bone0, &BoneWeight::set_bone0},
                                        std::tuple{"bone1", &BoneWeight::get_bone1, &BoneWeight::set_bone1},
                                        std::tuple{"bone2", &BoneWeight::get_bone2, &BoneWeight::set_bone2},
                                        std::tuple{"bone3", &BoneWeight::get_bone3, &BoneWeight::set_bone3}})
        c.property(name, getter, setter);
    c.method("op_Equality", &BoneWeight::op_Equality);
    c.method("op_Inequality", &BoneWeight::op_Inequality);
}

OLX_REGISTER_NAMED(Mesh, "Mesh", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.ctor(&Mesh::ctor);
    // Clear has two overloads under one managed name, so each address is taken with its signature
    // spelled out.
    c.method("Clear", rt::overload<void()>(&Mesh::Clear));
    c.method("Clear", rt::overload<void(bool)>(&Mesh::Clear));
    // The vertex streams and triangles are published as setter methods only; this table offers no
    // property to read them back, unlike vertexCount, which is read-only.
    c.method("set_vertices", &Mesh::set_vertices);
    c.method("set_normals", &Mesh::set_normals);
    c.method("set_tangents", &Mesh::set_tangents);
    c.method("set_uv", &Mesh::set_uv);
    c.method("set_colors32", &Mesh::set_colors32);
    c.method("set_triangles", &Mesh::set_triangles);
    c.property("vertexCount", &Mesh::get_vertexCount);
    c.method("RecalculateBounds", &Mesh::RecalculateBounds);
    c.method("MarkDynamic", &Mesh::MarkDynamic);
}

OLX_REGISTER_NAMED(MeshFilter, "MeshFilter", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("mesh", &MeshFilter::get_mesh, &MeshFilter::set_mesh);
}

OLX_REGISTER_NAMED(Renderer, "Renderer", "OlvexEngine", rt::kEngineImageName)
{
    // The three material properties have no setter here; materials are assigned through
    // set_sharedMaterials, which takes the whole array.
    c.property("material", &Renderer::get_material);
    c.property("sharedMaterial", &Renderer::get_sharedMaterial);
    c.property("materials", &Renderer::get_materials);
    c.method("set_sharedMaterials", &Renderer::set_sharedMaterials);
    c.property("sortingOrder", &Renderer::get_sortingOrder, &Renderer::set_sortingOrder);
}

OLX_REGISTER_NAMED(Sprite, "Sprite", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("rect", &Sprite::get_rect);
    c.property("texture", &Sprite::get_texture);
    c.property("textureRect", &Sprite::get_textureRect);
    c.property("textureRectOffset", &Sprite::get_textureRectOffset);
}

OLX_REGISTER_NAMED(SpriteRenderer, "SpriteRenderer", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    // The sprite is published as a setter method only, while color can be read and written.
    c.method("set_sprite", &SpriteRenderer::set_sprite);
    c.property("color", &SpriteRenderer::get_color, &SpriteRenderer::set_color);
}
