/*
 * Connects the mesh, renderer and sprite wrappers to their natives through a single table,
 * expanded here into keys. Unlike a table that passes plain rt::Object*, parameters here have
 * their concrete classes, so handing a Sprite native to a Mesh row is caught by its type. Objects
 * that come back are rt::Object*, so the returned class is not part of the check. Vertex data goes
 * in as whole managed arrays, while rectangles, offsets and colours go through pointers to a
 * struct.
 */
#pragma once
// The internal calls behind Mesh, MeshFilter, Renderer, Sprite and SpriteRenderer (MeshApi.cpp): one row each, with the
// wrapper's signature text and the native's type. MeshApi.cpp makes its slots from the rows and
// every native registers against its row's key (namespace mesh_calls), so a native of another type
// than the wrapper calls does not compile.
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/Scripting/InternalCalls.h"

// Arrays of structs hold the values themselves, as in rt::Array<Vector3>, while an array of
// objects holds references, as in rt::Array<rt::Ref<Material>>. System.Boolean parameters are
// int32_t in this table, although TrySetQuads returns bool. That row shows the counting: its text
// lists nine parameters, five arrays, two Int32 and two Boolean, and the native has ten because
// the Mesh comes first. Its last four are all int32_t, so the compiler will not notice if they are
// mixed up. WriteQuadTriangles takes no Mesh, just the index array and an int32_t.
#define OLVEX_MESH_CALLS(X)                                                                                           \
    X(MeshCreate, "OlvexEngine.Mesh::Internal_Create(OlvexEngine.Mesh)", void(OlvexEngine::Mesh*))                    \
    X(MeshClear, "OlvexEngine.Mesh::Clear(System.Boolean)", void(OlvexEngine::Mesh*, int32_t))                        \
    X(SetVertices, "OlvexEngine.Mesh::set_vertices(OlvexEngine.Vector3[])", void(OlvexEngine::Mesh*, rt::Array<OlvexEngine::Vector3>*)) \
    X(SetNormals, "OlvexEngine.Mesh::set_normals(OlvexEngine.Vector3[])", void(OlvexEngine::Mesh*, rt::Array<OlvexEngine::Vector3>*)) \
    X(SetTangents, "OlvexEngine.Mesh::set_tangents(OlvexEngine.Vector4[])", void(OlvexEngine::Mesh*, rt::Array<OlvexEngine::Vector4>*)) \
    X(SetUv, "OlvexEngine.Mesh::set_uv(OlvexEngine.Vector2[])", void(OlvexEngine::Mesh*, rt::Array<OlvexEngine::Vector2>*)) \
    X(SetColors32, "OlvexEngine.Mesh::set_colors32(OlvexEngine.Color32[])", void(OlvexEngine::Mesh*, rt::Array<OlvexEngine::Color32>*)) \
    X(SetTriangles, "OlvexEngine.Mesh::set_triangles(System.Int32[])", void(OlvexEngine::Mesh*, rt::Array<int32_t>*)) \
    X(RecalculateBounds, "OlvexEngine.Mesh::RecalculateBounds()", void(OlvexEngine::Mesh*))                           \
    X(RecalculateQuadBounds, "OlvexEngine.Mesh::RecalculateQuadBounds(System.Int32)", void(OlvexEngine::Mesh*, int32_t)) \
    X(TrySetQuads, "OlvexEngine.Mesh::TrySetQuads(OlvexEngine.Vector3[],OlvexEngine.Vector2[],OlvexEngine.Color32[],OlvexEngine.Vector3[],OlvexEngine.Vector4[],System.Int32,System.Int32,System.Boolean,System.Boolean)", bool(OlvexEngine::Mesh*, rt::Array<OlvexEngine::Vector3>*, rt::Array<OlvexEngine::Vector2>*, rt::Array<OlvexEngine::Color32>*, rt::Array<OlvexEngine::Vector3>*, rt::Array<OlvexEngine::Vector4>*, int32_t, int32_t, int32_t, int32_t)) \
    X(GetVertexCount, "OlvexEngine.Mesh::get_vertexCount()", int32_t(OlvexEngine::Mesh*))                             \
    X(WriteQuadTriangles, "OlvexEngine.Mesh::WriteQuadTriangles(System.Int32[],System.Int32)", void(rt::Array<int32_t>*, int32_t)) \
    X(MarkDynamic, "OlvexEngine.Mesh::MarkDynamic()", void(OlvexEngine::Mesh*))                                       \
    X(FilterGetMesh, "OlvexEngine.MeshFilter::get_mesh()", rt::Object*(OlvexEngine::MeshFilter*))                     \
    X(FilterSetMesh, "OlvexEngine.MeshFilter::set_mesh(OlvexEngine.Mesh)", void(OlvexEngine::MeshFilter*, OlvexEngine::Mesh*)) \
    X(GetMaterial, "OlvexEngine.Renderer::get_material()", rt::Object*(OlvexEngine::Renderer*))                       \
    X(GetSharedMaterial, "OlvexEngine.Renderer::get_sharedMaterial()", rt::Object*(OlvexEngine::Renderer*))           \
    X(GetMaterials, "OlvexEngine.Renderer::get_materials()", rt::Object*(OlvexEngine::Renderer*))                     \
    X(SetSharedMaterials, "OlvexEngine.Renderer::set_sharedMaterials(OlvexEngine.Material[])", void(OlvexEngine::Renderer*, rt::Array<rt::Ref<OlvexEngine::Material>>*)) \
    X(GetSortingOrder, "OlvexEngine.Renderer::get_sortingOrder()", int32_t(OlvexEngine::Renderer*))                   \
    X(SetSortingOrder, "OlvexEngine.Renderer::set_sortingOrder(System.Int32)", void(OlvexEngine::Renderer*, int32_t)) \
    X(SpriteGetRect, "OlvexEngine.Sprite::INTERNAL_get_rect(OlvexEngine.Rect&)", void(OlvexEngine::Sprite*, OlvexEngine::Rect*)) \
    X(SpriteGetTexture, "OlvexEngine.Sprite::get_texture()", rt::Object*(OlvexEngine::Sprite*))                      \
    X(SpriteGetTextureRect, "OlvexEngine.Sprite::INTERNAL_get_textureRect(OlvexEngine.Rect&)", void(OlvexEngine::Sprite*, OlvexEngine::Rect*)) \
    X(SpriteGetTextureRectOffset, "OlvexEngine.Sprite::Internal_GetTextureRectOffset(OlvexEngine.Sprite,OlvexEngine.Vector2&)", void(OlvexEngine::Sprite*, OlvexEngine::Vector2*)) \
    X(SpriteRendererSetSprite, "OlvexEngine.SpriteRenderer::SetSprite_INTERNAL(OlvexEngine.Sprite)", void(OlvexEngine::SpriteRenderer*, OlvexEngine::Sprite*)) \
    X(SpriteRendererGetColor, "OlvexEngine.SpriteRenderer::INTERNAL_get_color(OlvexEngine.Color&)", void(OlvexEngine::SpriteRenderer*, OlvexEngine::Color*)) \
    X(SpriteRendererSetColor, "OlvexEngine.SpriteRenderer::INTERNAL_set_color(OlvexEngine.Color&)", void(OlvexEngine::SpriteRenderer*, const OlvexEngine::Color*))

namespace mesh_calls
{
// Some rows have equal types, for example SetVertices and SetNormals, so for these the key's name
// alone decides which call a native serves. Renaming a row changes the name declared here, and
// code that uses the old key stops compiling until it is renamed too.
OLVEX_MESH_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
