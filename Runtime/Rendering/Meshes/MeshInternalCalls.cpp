/*
 * Implements the script calls on meshes, mesh filters, renderers and sprites, and binds them to
 * their names in RegisterMeshInternalCalls. Apart from MeshCreate and MeshWriteQuadTriangles, each
 * function resolves self through NativeObjectOrThrow, then forwards to the native object; results
 * return as managed wrappers, plain values or through an out pointer. The per-attribute mesh
 * setters first pass Readable, which logs a refusal and skips the write instead of throwing.
 * Script arrays reach the mesh as a pointer and an element count, without conversion, which the
 * size checks near the end of the file guard.
 */
#include "Runtime/Rendering/Meshes/MeshInternalCalls.h"

#include "Runtime/EngineAPI/Calls/MeshCalls.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Meshes/SpriteRenderer.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Services/Logging/Logging.h"

#include <algorithm>

namespace
{
using namespace OlvexEngine;

// Readable meshes pass; others log the call's refusal with the mesh's name.
bool Readable(::Mesh& mesh, const char* what)
{
    if (mesh.GetIsReadable())
        return true;
    // The text in what is a format string whose one %s takes the mesh's name, so a new caller has
    // to supply exactly that placeholder.
    const std::string message = FormatToString(what, mesh.GetObjectName());
    ReportLogEntry(message.c_str(), 0, "", 0, 1, 0, 0);
    return false;
}

// Items and CountOf treat a null array alike: a null pointer and a count of 0. The setters can
// therefore pass a script's null straight on without a branch of their own.
template <class T>
const T* Items(rt::Array<T>* array)
{
    return array != nullptr ? array->Items() : nullptr;
}
template <class T>
uint32_t CountOf(rt::Array<T>* array)
{
    return array != nullptr ? static_cast<uint32_t>(array->Length()) : 0;
}

void MeshCreate(OlvexEngine::Mesh* self)
{
    ::Mesh* mesh = static_cast<::Mesh*>(LabelAlloc(sizeof(::Mesh), kMemBaseObject, 0, 16, __FILE__, __LINE__));
    // Constructed in place in the labelled block; the memory label given to the allocation is
    // repeated to the constructor and the two must stay the same.
    new (mesh)::Mesh(kMemBaseObject, kCreateObjectDefault);
    ::Object::AssignNewInstanceID(mesh);
    mesh->ResetToDefaults();
    if (self != nullptr)
        BindManagedWrapper(self, mesh);
    // Waking comes last, when the mesh already has its instance id, its defaults and, if self was
    // given, its wrapper.
    mesh->AwakeAfterLoad(4);
}

void MeshClear(OlvexEngine::Mesh* self, int32_t keepVertexLayout)
{
    // Forwarded without the Readable check that the setters make. The flag arrives as a 32-bit
    // integer, and every nonzero value counts as true.
    NativeObjectOrThrow<::Mesh>(self).Clear(keepVertexLayout != 0);
}

void MeshSetVertices(OlvexEngine::Mesh* self, rt::Array<Vector3>* values)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    // The element pointer is reinterpreted, not converted, so Vector3 and Vector3f must keep the
    // same size and field order. The count is in vertices, not floats.
    if (Readable(mesh, "Not allowed to access vertices on mesh '%s'"))
        mesh.SetVertices(reinterpret_cast<const Vector3f*>(Items(values)), CountOf(values));
}

void MeshSetNormals(OlvexEngine::Mesh* self, rt::Array<Vector3>* values)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    if (Readable(mesh, "Not allowed to access normals on mesh '%s'"))
        mesh.SetNormals(reinterpret_cast<const Vector3f*>(Items(values)), CountOf(values));
}

void MeshSetTangents(OlvexEngine::Mesh* self, rt::Array<Vector4>* values)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    if (Readable(mesh, "Not allowed to access tangents on mesh '%s'"))
        mesh.SetTangents(reinterpret_cast<const Vector4f*>(Items(values)), CountOf(values));
}

void MeshSetUv(OlvexEngine::Mesh* self, rt::Array<Vector2>* values)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    // Writes set 0 with 2 floats per vertex. The count is in pairs: an array of 4 uvs is passed as
    // dimension 2 and count 4, which spans 8 floats.
    if (Readable(mesh, "Not allowed to access uv on mesh '%s'"))
        mesh.SetUv(0, reinterpret_cast<const float*>(Items(values)), 2, CountOf(values));
}

void MeshSetColors32(OlvexEngine::Mesh* self, rt::Array<Color32>* values)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    if (Readable(mesh, "Not allowed to access colors on mesh '%s'"))
        mesh.SetColors(reinterpret_cast<const PackedColor32*>(Items(values)), CountOf(values));
}

void MeshSetTriangles(OlvexEngine::Mesh* self, rt::Array<int32_t>* values)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    if (!Readable(mesh, "Not allowed to access triangles on mesh '%s'"))
        return;
    // The mesh is brought to one submesh before the indices go into submesh 0, so triangles set
    // this way replace a layout of several submeshes. The count passed next is in indices: two
    // triangles are 6.
    mesh.SetSubMeshCount(1, true);
    mesh.SetIndices(Items(values), CountOf(values), 0, kPrimitiveTriangles, ::Mesh::kIndicesDirtyCollision);
}

void MeshRecalculateBounds(OlvexEngine::Mesh* self)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    if (Readable(mesh, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh.RecalculateBoundsAndNotify();
}

// Takes the range-based bounds path only when the mesh is one triangle submesh that starts at
// vertex 0 and has exactly the size of the quads described. Any mismatch falls back to the full
// recalculation, so a wrong vertexCount costs time rather than being refused.
void MeshRecalculateQuadBounds(OlvexEngine::Mesh* self, int32_t vertexCount)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    if (mesh.GetIsReadable() && mesh.GetSubMeshCount() == 1)
    {
        const SubMesh& s = mesh.GetSubMesh(0);
        // Four vertices make one quad of six indices: vertexCount 8 requires 8 / 4 * 6 = 12
        // indices. The division comes first and drops a partial quad, so 10 vertices also require
        // 12.
        if (s.topology == kPrimitiveTriangles && s.firstVertex == 0 && s.vertexCount == uint32_t(vertexCount) &&
            s.indexCount == uint32_t(vertexCount / 4 * 6))
        {
            mesh.RecalculateRangeBoundsAndNotify();
            return;
        }
    }
    // An unreadable mesh also ends up here, and its refusal is logged by the called function; the
    // condition above stays silent.
    MeshRecalculateBounds(self);
}

// The arrays are read in place by the mesh: each one handed must hold the vertices.
bool MeshTrySetQuads(OlvexEngine::Mesh* self, rt::Array<Vector3>* vertices, rt::Array<Vector2>* uv,
                     rt::Array<Color32>* colors32, rt::Array<Vector3>* normals, rt::Array<Vector4>* tangents,
                     int32_t vertexCount, int32_t quadVertexCount, int32_t setTriangles, int32_t recalculateBounds)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    // Both counts are tested while still signed, because a negative one would turn into a huge
    // value in the unsigned casts below. No quad vertices is acceptable, no vertices is not.
    if (vertexCount <= 0 || quadVertexCount < 0)
        return false;
    const uint32_t count = uint32_t(vertexCount);
    // An absent array passes, a short one does not, and a longer one is fine. With vertexCount 8,
    // a uv array of 12 is accepted and one of 6 makes the whole call return false before the mesh
    // is touched.
    auto holds = [count](auto* array) { return array == nullptr || CountOf(array) >= count; };
    if (vertices == nullptr || !holds(vertices) || !holds(uv) || !holds(colors32) || !holds(normals) ||
        !holds(tangents))
        return false;
    // The fill borrows the script arrays' memory; an absent optional array becomes a null pointer
    // through Items. Positions are never null here, as the check above demands them.
    QuadMeshFill fill;
    fill.positions = reinterpret_cast<const Vector3f*>(Items(vertices));
    fill.uvs = reinterpret_cast<const float*>(Items(uv));
    fill.colors = reinterpret_cast<const PackedColor32*>(Items(colors32));
    fill.normals = reinterpret_cast<const Vector3f*>(Items(normals));
    fill.tangents = reinterpret_cast<const Vector4f*>(Items(tangents));
    fill.vertexCount = count;
    fill.quadVertices = uint32_t(quadVertexCount);
    fill.setIndices = setTriangles != 0;
    fill.recalculateBounds = recalculateBounds != 0;
    return mesh.FillQuads(fill);
}

int32_t MeshGetVertexCount(OlvexEngine::Mesh* self)
{
    return static_cast<int32_t>(NativeObjectOrThrow<::Mesh>(self).GetVertexCount());
}

void MeshMarkDynamic(OlvexEngine::Mesh* self)
{
    ::Mesh& mesh = NativeObjectOrThrow<::Mesh>(self);
    // An unreadable mesh is skipped without a log entry, unlike in the setters.
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}

void MeshWriteQuadTriangles(rt::Array<int32_t>* triangles, int32_t quadCount)
{
    // The sign test has to precede the unsigned cast below, where -1 would become the largest
    // count and defeat the clamp.
    if (triangles == nullptr || quadCount <= 0)
        return;
    // Clamped to the whole quads the array has room for, at six indices each: with quadCount 5 and
    // 20 elements, 20 / 6 gives 3 quads.
    const uint32_t quads = std::min(uint32_t(quadCount), CountOf(triangles) / 6);
    WriteQuadIndices(triangles->Items(), 0, quads);
}

rt::Object* FilterGetMesh(OlvexEngine::MeshFilter* self)
{
    // This read can change state: GetInstantiatedMesh may replace the filter's mesh and move the
    // renderer to the copy.
    return ManagedWrapperOf(NativeObjectOrThrow<::MeshFilter>(self).GetInstantiatedMesh());
}

void FilterSetMesh(OlvexEngine::MeshFilter* self, OlvexEngine::Mesh* mesh)
{
    // When the wrapper resolves to no native mesh, SetMesh receives null and stores id 0, which
    // empties the filter.
    NativeObjectOrThrow<::MeshFilter>(self).SetMesh(NativeObjectOrNull<::Mesh>(mesh));
}

rt::Object* RendererGetMaterial(OlvexEngine::Renderer* self)
{
    return ManagedWrapperOf(NativeObjectOrThrow<::Renderer>(self).GetMaterialInstance(0, false));
}

rt::Object* RendererGetSharedMaterial(OlvexEngine::Renderer* self)
{
    ::Renderer& renderer = NativeObjectOrThrow<::Renderer>(self);
    // A renderer can have no material slots, so the count is checked before slot 0 is read and the
    // script gets null instead.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return ManagedWrapperOf(PPtr<::Material>(renderer.GetMaterial(0)));
}

rt::Object* RendererGetMaterials(OlvexEngine::Renderer* self)
{
    ::Renderer& renderer = NativeObjectOrThrow<::Renderer>(self);
    // The count is read once and sizes both the array and the loop, so the result has one element
    // per slot. Each slot goes through GetMaterialInstance, as in RendererGetMaterial, not through
    // the shared reference.
    const int count = renderer.GetMaterialCount();
    rt::Array<rt::Ref<OlvexEngine::Material>>* materials = rt::NewArray<rt::Ref<OlvexEngine::Material>>(count);
    for (int i = 0; i < count; ++i)
        (*materials)[i] = rt::Ref<OlvexEngine::Material>(
            rt::CastObject<OlvexEngine::Material>(ManagedWrapperOf(renderer.GetMaterialInstance(i, false))));
    return materials;
}

void RendererSetSharedMaterials(OlvexEngine::Renderer* self, rt::Array<rt::Ref<OlvexEngine::Material>>* materials)
{
    ::Renderer& renderer = NativeObjectOrThrow<::Renderer>(self);
    // Raised before the slot count changes, so a null array leaves the renderer's materials as
    // they were.
    if (materials == nullptr)
        RaiseNullReferenceException("material array is null");
    // The count is set first so that slot i exists when the loop fills it. An empty array sets the
    // count to 0 and the loop does nothing.
    renderer.SetMaterialCount(materials->Length());
    for (int32_t i = 0; i < materials->Length(); ++i)
    {
        // By the wrapper's instance id: a destroyed (or null) material leaves its slot empty.
        ::Material* material = PPtr<::Material>(ScriptApi::ManagedInstanceId((*materials)[i].get()));
        renderer.SetMaterial(material != nullptr ? material->GetInstanceID() : 0, i);
    }
}

int32_t RendererGetSortingOrder(OlvexEngine::Renderer* self)
{
    return NativeObjectOrThrow<::Renderer>(self).GetSortingOrder();
}

void RendererSetSortingOrder(OlvexEngine::Renderer* self, int32_t order)
{
    // Narrowed to 16 bits: orders from -32768 to 32767 arrive unchanged.
    NativeObjectOrThrow<::Renderer>(self).SetSortingOrder(static_cast<int16_t>(order));
}

void SpriteGetRect(OlvexEngine::Sprite* self, Rect* out)
{
    const Rectf& r = NativeObjectOrThrow<::Sprite>(self).GetRect();
    *out = Rect(r.x, r.y, r.width, r.height);
}

rt::Object* SpriteGetTexture(OlvexEngine::Sprite* self)
{
    ::Texture2D* texture = NativeObjectOrThrow<::Sprite>(self).GetRenderData().texture;
    return ManagedWrapperOf(texture);
}

void SpriteGetTextureRect(OlvexEngine::Sprite* self, Rect* out)
{
    const SpriteRenderData& rd = NativeObjectOrThrow<::Sprite>(self).GetRenderData();
    // A tightly packed sprite has no meaningful rectangle, so the call raises before out is
    // written. SpriteGetTextureRectOffset applies the same test.
    if (IsSpriteTightlyPacked(rd.settingsRaw))
        RaiseEngineException("Sprite is not rectangle-packed. TextureRect is invalid.");
    *out = Rect(rd.textureRect.x, rd.textureRect.y, rd.textureRect.width, rd.textureRect.height);
}

void SpriteGetTextureRectOffset(OlvexEngine::Sprite* self, Vector2* out)
{
    const SpriteRenderData& rd = NativeObjectOrThrow<::Sprite>(self).GetRenderData();
    if (IsSpriteTightlyPacked(rd.settingsRaw))
        RaiseEngineException("Sprite is not rectangle-packed. TextureRectOffset is invalid.");
    out->x = rd.textureRectOffset.x;
    out->y = rd.textureRectOffset.y;
}

void SpriteRendererSetSprite(OlvexEngine::SpriteRenderer* self, OlvexEngine::Sprite* sprite)
{
    ::Sprite* native = NativeObjectOrNull<::Sprite>(sprite);
    // A sprite that resolves to no native object is passed on as id 0, the empty reference also
    // used for meshes and materials in these calls.
    NativeObjectOrThrow<::SpriteRenderer>(self).SetSprite(native != nullptr ? native->GetInstanceID() : 0);
}

void SpriteRendererGetColor(OlvexEngine::SpriteRenderer* self, Color* out)
{
    // Colours are copied channel by channel in both directions, so Color and ColorRGBA need not
    // share a layout and are absent from the size checks below.
    const ColorRGBA& c = NativeObjectOrThrow<::SpriteRenderer>(self).GetColor();
    *out = Color(c.r, c.g, c.b, c.a);
}

void SpriteRendererSetColor(OlvexEngine::SpriteRenderer* self, const Color* value)
{
    NativeObjectOrThrow<::SpriteRenderer>(self).SetColor(ColorRGBA(value->r, value->g, value->b, value->a));
}

// Vector and colour elements are handed to the mesh as its own types: the layouts must agree.
static_assert(sizeof(Vector3) == sizeof(Vector3f) && sizeof(Vector4) == sizeof(Vector4f) &&
              sizeof(Vector2) == 2 * sizeof(float) && sizeof(Color32) == sizeof(PackedColor32));
} // namespace

void RegisterMeshInternalCalls()
{
    // The functions above have internal linkage, so scripts reach them only through these pairs: a
    // new call needs its own line here, with the name taken from mesh_calls.
    RegisterInternalCall(mesh_calls::MeshCreate, &MeshCreate);
    RegisterInternalCall(mesh_calls::MeshClear, &MeshClear);
    RegisterInternalCall(mesh_calls::SetVertices, &MeshSetVertices);
    RegisterInternalCall(mesh_calls::SetNormals, &MeshSetNormals);
    RegisterInternalCall(mesh_calls::SetTangents, &MeshSetTangents);
    RegisterInternalCall(mesh_calls::SetUv, &MeshSetUv);
    RegisterInternalCall(mesh_calls::SetColors32, &MeshSetColors32);
    RegisterInternalCall(mesh_calls::SetTriangles, &MeshSetTriangles);
    RegisterInternalCall(mesh_calls::RecalculateBounds, &MeshRecalculateBounds);
    RegisterInternalCall(mesh_calls::RecalculateQuadBounds, &MeshRecalculateQuadBounds);
    RegisterInternalCall(mesh_calls::TrySetQuads, &MeshTrySetQuads);
    RegisterInternalCall(mesh_calls::GetVertexCount, &MeshGetVertexCount);
    RegisterInternalCall(mesh_calls::MarkDynamic, &MeshMarkDynamic);
    RegisterInternalCall(mesh_calls::WriteQuadTriangles, &MeshWriteQuadTriangles);
    RegisterInternalCall(mesh_calls::FilterGetMesh, &FilterGetMesh);
    RegisterInternalCall(mesh_calls::FilterSetMesh, &FilterSetMesh);
    RegisterInternalCall(mesh_calls::GetMaterial, &RendererGetMaterial);
    RegisterInternalCall(mesh_calls::GetSharedMaterial, &RendererGetSharedMaterial);
    RegisterInternalCall(mesh_calls::GetMaterials, &RendererGetMaterials);
    RegisterInternalCall(mesh_calls::SetSharedMaterials, &RendererSetSharedMaterials);
    RegisterInternalCall(mesh_calls::GetSortingOrder, &RendererGetSortingOrder);
    RegisterInternalCall(mesh_calls::SetSortingOrder, &RendererSetSortingOrder);
    RegisterInternalCall(mesh_calls::SpriteGetRect, &SpriteGetRect);
    RegisterInternalCall(mesh_calls::SpriteGetTexture, &SpriteGetTexture);
    RegisterInternalCall(mesh_calls::SpriteGetTextureRect, &SpriteGetTextureRect);
    RegisterInternalCall(mesh_calls::SpriteGetTextureRectOffset, &SpriteGetTextureRectOffset);
    RegisterInternalCall(mesh_calls::SpriteRendererSetSprite, &SpriteRendererSetSprite);
    RegisterInternalCall(mesh_calls::SpriteRendererGetColor, &SpriteRendererGetColor);
    RegisterInternalCall(mesh_calls::SpriteRendererSetColor, &SpriteRendererSetColor);
}
