// Sections: [Pool] creation, return and release; [Access] queue, sorting order and batch keys;
// [Geometry] the lists into the mesh and the shared index arrays; [Material] shader variant choice
// and the made material; [Render] clip parameters before each render; [Life] engine messages.
#include "Game/UIToolkit/Panels/UIDrawCall.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/Rendering/MeshRendererApi.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;
namespace T = UIToolkitTexts;

// Engine hide flags of made materials (neither saved nor editable) and meshes (not saved).
constexpr auto kMadeMaterialFlags = OlvexEngine::HideFlags(60);
constexpr auto kMadeMeshFlags = OlvexEngine::HideFlags(52);

// Hands `vertices` of each list's buffer to the mesh in one call, the quads covering the first
// `quadVertices`; normals and tangents go along when their lists have buffers (`whole`) or as many
// items as the quads (otherwise). False, with the mesh unchanged, when the lists would make the
// channel setters refuse or log, or the mesh cannot be filled that way.
bool FillQuadMesh(OlvexEngine::Mesh* mesh, UIDrawCall& dc, int32_t vertices, int32_t quadVertices, bool whole,
                  bool setIndices, bool bounds)
{
    // Picks what to hand over for an optional channel: null when the list is empty, its buffer
    // when it fits, false when it is filled for only part of the quads. In `whole` mode the count
    // is not looked at, because UpdateGeometry has already compared the buffer lengths.
    auto extra = [&](auto* list, auto& out) {
        out = nullptr;
        if (whole)
        {
            out = list->buffer;
            return true;
        }
        if (list->count == 0)
            return true;
        if (list->count != quadVertices)
            return false;
        out = list->buffer;
        return true;
    };
    rt::Ref<rt::Array<Vector3>> normals;
    rt::Ref<rt::Array<Vector4>> tangents;
    if (!extra(dc.normals.get(), normals) || !extra(dc.tangents.get(), tangents))
        return false;
    return mesh->TrySetQuads(dc.positions->buffer, dc.texCoords->buffer, dc.colors->buffer, normals, tangents,
                             vertices, quadVertices, setIndices, bounds);
}

std::string NameOf(OlvexEngine::Object* obj)
{
    rt::Ref<rt::String> name = obj->get_name();
    return name ? rt::StringToUtf8(name.get()) : std::string();
}

rt::Ref<OlvexEngine::Shader> FindShader(const std::string& name)
{
    return OlvexEngine::Shader::Find(rt::NewStringUtf8(name));
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // An empty pattern is found at any position, so the loop below would not end.
    if (what.empty())
        return;
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A backward search limited to position 0 can match only at the start and does not scan the
    // rest.
    return text.rfind(prefix, 0) == 0;
}

void LogError(const std::string& text, rt::Ref<OlvexEngine::Object> context = nullptr)
{
    OlvexEngine::Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(text)), context);
}
} // namespace

OLX_REGISTER(UIDrawCall, "", rt::kGameImageName)
{
    c.field("widgetTotal", &UIDrawCall::widgetTotal, rt::Public);
    c.field("firstDepth", &UIDrawCall::firstDepth, rt::Public);
    c.field("lastDepth", &UIDrawCall::lastDepth, rt::Public);
    c.field("renderQueue", &UIDrawCall::renderQueue, rt::Public);
    c.ctor(&UIDrawCall::ctor);
    // The engine sends these by name.
    c.method("Awake", &UIDrawCall::Awake);
    c.method("OnEnable", &UIDrawCall::OnEnable);
    c.method("OnDisable", &UIDrawCall::OnDisable);
    c.method("OnDestroy", &UIDrawCall::OnDestroy);
    c.method("OnWillRenderObject", &UIDrawCall::OnWillRenderObject);
}

void UIDrawCall::ctor()
{
    // The depth range starts reversed, the highest int first and the lowest last, which marks it
    // as empty; OnDisable puts it back to this state.
    firstDepth = 2147483647;
    lastDepth = -2147483647 - 1;
    positions = FastList<Vector3>::Make();
    normals = FastList<Vector3>::Make();
    tangents = FastList<Vector4>::Make();
    texCoords = FastList<Vector2>::Make();
    colors = FastList<Color32>::Make();
    materialStale = true;
    renderQueue = 3000;
}

// ---- [Pool] ----

namespace
{
UIDrawCall::DrawCallList* ActiveList()
{
    // Made on first use, so the lists can be asked for before any draw call exists.
    if (!UIDrawCall::activeList)
        UIDrawCall::activeList = UIDrawCall::DrawCallList::Make();
    return UIDrawCall::activeList.get();
}

UIDrawCall::DrawCallList* IdleList()
{
    if (!UIDrawCall::idleList)
        UIDrawCall::idleList = UIDrawCall::DrawCallList::Make();
    return UIDrawCall::idleList.get();
}
} // namespace

rt::Ref<UIDrawCall::DrawCallList> UIDrawCall::GetActiveList()
{
    return rt::Ref<DrawCallList>(ActiveList());
}

rt::Ref<UIDrawCall::DrawCallList> UIDrawCall::GetIdleList()
{
    return rt::Ref<DrawCallList>(IdleList());
}

rt::Ref<UIDrawCall> UIDrawCall::CreateDrawCall(rt::Ref<UIPanel> panel, rt::Ref<Material> m, rt::Ref<Texture> t,
                                               rt::Ref<Shader> s)
{
    return CreateDrawCall(nullptr, panel, m, t, s);
}

rt::Ref<UIDrawCall> UIDrawCall::CreateDrawCall(rt::Ref<rt::String> name, rt::Ref<UIPanel> panel, rt::Ref<Material> m,
                                               rt::Ref<Texture> t, rt::Ref<Shader> s)
{
    // A pooled draw call whose material was made for this batch moves to the end of the pool, so
    // that the pop below takes it.
    DrawCallList* idle = IdleList();
    // Searched from the end, where the pop takes its entry, so a match that is already last costs
    // no move.
    for (int32_t i = idle->count - 1; i >= 0; --i)
    {
        rt::Ref<UIDrawCall> kept = (*idle->buffer)[i];
        if (Alive(kept.get()) && kept->KeepsMaterialFor(m.get(), t.get(), s.get()))
        {
            if (i != idle->count - 1)
            {
                // Taken out before it is added again; the pool must hold a draw call only once, or
                // it would be handed out twice.
                idle->RemoveAt(i);
                idle->Add(kept);
            }
            break;
        }
    }
    rt::Ref<UIDrawCall> dc = CreateDrawCall(name);
    dc->get_gameObject()->set_layer(panel->GetCachedGameObject()->get_layer());
    // Tested again because the draw call may be a new one, or a pooled one made for another batch
    // when the search found no match.
    if (dc->KeepsMaterialFor(m.get(), t.get(), s.get()))
    {
        // Its material stands as made; only waking the object marked it stale.
        dc->sourceMaterial = m;
        // Assigned directly rather than through the setter, as the match shows the material
        // already has this texture. `batchShader` is left alone too: it still holds the variant
        // the material was made with.
        dc->batchTexture = t;
        dc->materialStale = false;
    }
    else
    {
        dc->SetSourceMaterial(m);
        dc->SetBatchTexture(t);
        dc->SetBatchShader(s);
    }
    // Keeps the shader that was asked for. MakeMaterial may swap `batchShader` for a clip variant,
    // so that field could not serve as the key by which a pooled material is recognised.
    dc->widgetShader = s;
    // Comes after the material decision, so that a kept material gets this panel's queue as well.
    dc->SetRenderQueue(panel->firstRenderQueue);
    dc->SetSortingOrder(panel->sortingOrder);
    dc->ownerPanel = panel;
    return dc;
}

rt::Ref<UIDrawCall> UIDrawCall::CreateDrawCall(rt::Ref<rt::String> name)
{
    DrawCallList* idle = IdleList();
    if (idle->count > 0)
    {
        rt::Ref<UIDrawCall> dc = idle->Pop();
        ActiveList()->Add(dc);
        // Without a name a pooled object keeps the one from its earlier use.
        if (name)
            dc->set_name(name);
        UITools::SetActiveSafe(dc->get_gameObject(), true);
        return dc;
    }
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(name);
    // Pooled objects outlive the scene they were made in, so a scene load must not destroy them.
    OlvexEngine::Object::DontDestroyOnLoad(go);
    rt::Ref<UIDrawCall> dc = go->AddComponent<UIDrawCall>();
    ActiveList()->Add(dc);
    return dc;
}

void UIDrawCall::DestroyDrawCall(rt::Ref<UIDrawCall> dc)
{
    if (!Alive(dc.get()))
        return;
    if (OlvexEngine::Application::get_isPlaying())
    {
        // Remove succeeds only for a draw call that is in use, so a second call for the same one
        // does not put it in the pool twice.
        if (ActiveList()->Remove(dc))
            dc->ReturnToPool();
        return;
    }
    dc->onRenderCallback = nullptr;
    ActiveList()->Remove(dc);
    UITools::DestroyImmediateSafe(dc->get_gameObject());
}

void UIDrawCall::ReturnToPool()
{
    onRenderCallback = nullptr;
    fillStamp = 0; // a pooled draw call keeps no widget's place
    SetRefillWalk(0);
    patchPending = false;
    // A scene being unloaded may have destroyed the draw call's object before the panel that owns
    // it is disabled: such a draw call is dropped, not pooled.
    rt::Ref<OlvexEngine::GameObject> go = get_gameObject();
    if (!Alive(go.get()))
        return;
    // Deactivating runs OnDisable, which lets go of the panel, texture and source material and, if
    // a callback has had it, the made material.
    go->SetActive(false);
    IdleList()->Add(rt::Ref<UIDrawCall>(this));
}

void UIDrawCall::ClearAll()
{
    DrawCallList* active = ActiveList();
    const bool playing = OlvexEngine::Application::get_isPlaying();
    // Entries stay in the active list during the walk: ReturnToPool only adds to the idle list,
    // and the list is emptied in one go at the end.
    for (int32_t i = active->count - 1; i >= 0; --i)
    {
        rt::Ref<UIDrawCall> dc = (*active->buffer)[i];
        if (!Alive(dc.get()))
            continue;
        if (playing)
            dc->ReturnToPool();
        else
            UITools::DestroyImmediateSafe(dc->get_gameObject());
    }
    active->Clear();
}

void UIDrawCall::ReleaseAll()
{
    // Has to run first, because in play mode it moves the draw calls in use to the pool, which the
    // next call then destroys.
    ClearAll();
    ReleaseIdle();
}

void UIDrawCall::ReleaseIdle()
{
    DrawCallList* idle = IdleList();
    for (int32_t i = idle->count - 1; i >= 0; --i)
    {
        rt::Ref<UIDrawCall> dc = (*idle->buffer)[i];
        if (Alive(dc.get()))
            UITools::DestroyImmediateSafe(dc->get_gameObject());
    }
    idle->Clear();
}

int32_t UIDrawCall::CountForPanel(UIPanel* p)
{
    DrawCallList* active = ActiveList();
    int32_t n = 0;
    for (int32_t i = 0; i < active->count; ++i)
        if ((*active->buffer)[i]->ownerPanel.get() == p)
            ++n;
    return n;
}

// ---- [Access] ----

void UIDrawCall::SetRenderQueue(int32_t q)
{
    if (renderQueue == q)
        return;
    // Stored even when there is no material yet; RemakeMaterial applies it to the one it makes.
    renderQueue = q;
    if (Alive(liveMaterial.get()))
        liveMaterial->set_renderQueue(q);
}

int32_t UIDrawCall::GetSortingOrder()
{
    return Alive(meshRenderer.get()) ? meshRenderer->get_sortingOrder() : 0;
}

void UIDrawCall::SetSortingOrder(int32_t order)
{
    if (Alive(meshRenderer.get()) && meshRenderer->get_sortingOrder() != order)
        meshRenderer->set_sortingOrder(order);
}

int32_t UIDrawCall::GetFinalRenderQueue()
{
    // Asks the material first, so a queue set directly on it counts.
    return Alive(liveMaterial.get()) ? liveMaterial->get_renderQueue() : renderQueue;
}

void UIDrawCall::SetSourceMaterial(rt::Ref<Material> m)
{
    if (sourceMaterial.get() == m.get())
        return;
    sourceMaterial = m;
    // Nothing is rebuilt here. The mark makes the next RefreshMaterial do it, so several changes
    // in a row cost one rebuild.
    materialStale = true;
}

void UIDrawCall::SetBatchShader(rt::Ref<Shader> s)
{
    if (batchShader.get() == s.get())
        return;
    batchShader = s;
    materialStale = true;
}

void UIDrawCall::SetBatchTexture(rt::Ref<Texture> t)
{
    batchTexture = t;
    if (Alive(liveMaterial.get()))
    {
        // A new texture needs no new material. It is swapped in place, and `madeWithTexture`
        // follows so that the pool still recognises the material by its true texture.
        liveMaterial->set_mainTexture(t);
        madeWithTexture = t;
    }
}

rt::Ref<OlvexEngine::Transform> UIDrawCall::GetCachedTransform()
{
    if (!cachedTransform)
        cachedTransform = get_transform();
    return cachedTransform;
}

int32_t UIDrawCall::GetTriangleCount()
{
    return Alive(mesh.get()) ? triangleCount : 0;
}

// ---- [Geometry] ----

int64_t UIDrawCall::BeginFill()
{
    // The counter is shared, so a later fill has a higher stamp than an earlier one, whichever
    // draw call it belongs to; 0 is what ReturnToPool leaves for no fill.
    fillStamp = ++lastFillStamp;
    return fillStamp;
}

void UIDrawCall::UploadPatched()
{
    patchPending = false;
    // The last upload set the list counts to zero, so they are restored from what it recorded and
    // the patched buffers go up again. This relies on ClearLists leaving the buffers' contents in
    // place.
    positions->count = filledVertices;
    texCoords->count = filledVertices;
    colors->count = filledVertices;
    normals->count = filledNormals ? filledVertices : 0;
    tangents->count = filledNormals ? filledVertices : 0;
    UpdateGeometry(widgetTotal);
}

void UIDrawCall::UpdateGeometry(int32_t widgetCount)
{
    widgetTotal = widgetCount;
    const int32_t n = positions->count;
    filledVertices = n;
    // Noted for UploadPatched, which must know whether normals and tangents were filled along with
    // the positions.
    filledNormals = n > 0 && normals->count == n && tangents->count == n;
    patchPending = false;
    callbackOrderChanged = false;
    // Geometry comes in quads, so the three required channels must be equally long and a multiple
    // of 4: 8 vertices pass, 10 do not. Normals and tangents are not part of this test.
    const bool valid = n > 0 && n == texCoords->count && n == colors->count && n % 4 == 0;
    if (!valid)
    {
        // Emptied so that the picture of an earlier fill does not stay on screen.
        if (Alive(meshFilter.get()) && Alive(mesh.get()))
            mesh->Clear();
        LogError(std::string(T::kBadDrawCallGeometry) + std::to_string(n), rt::Ref<OlvexEngine::Object>(this));
    }
    else
    {
        if (!Alive(meshFilter.get()))
        {
            meshFilter = get_gameObject()->GetComponent<OlvexEngine::MeshFilter>();
            if (!Alive(meshFilter.get()))
                meshFilter = get_gameObject()->AddComponent<OlvexEngine::MeshFilter>();
        }
        if (n >= kMaxVertices)
        {
            triangleCount = 0;
            if (Alive(mesh.get()))
                mesh->Clear();
            LogError(std::string(T::kTooManyDrawCallVertices) + std::to_string(n), rt::Ref<OlvexEngine::Object>(this));
        }
        else
        {
            // Indices depend only on the vertex count, so with an unchanged count the mesh keeps
            // those it has; a new or reset mesh needs them again.
            bool setIndices = indexArray.Covered() != n;
            if (!Alive(mesh.get()))
            {
                mesh = rt::New<OlvexEngine::Mesh>();
                mesh->set_hideFlags(kMadeMeshFlags);
                const std::string name = Alive(sourceMaterial.get())
                                             ? std::string(T::kMadeNamePrefix) + NameOf(sourceMaterial.get())
                                             : std::string(T::kDefaultMeshName);
                mesh->set_name(rt::NewStringUtf8(name));
                mesh->MarkDynamic();
                setIndices = true;
            }
            const int32_t capacity = positions->Capacity();
            // Whole buffers can be handed over only if the channels have arrays of one length, as
            // a mesh takes no channel of a different length from its vertices.
            bool trim = texCoords->Capacity() != capacity || colors->Capacity() != capacity ||
                        (normals->buffer && normals->Capacity() != capacity) ||
                        (tangents->buffer && tangents->Capacity() != capacity);
            if (!trim && Alive(clipPanel.get()) && clipPanel->queueMode != UIPanel::Auto &&
                mesh->get_vertexCount() != capacity)
                trim = true;
            // A buffer less than half used is cut down: 100 vertices in room for 256 trim, 130 do
            // not.
            if (!trim && n * 2 < capacity)
                trim = true;
            // Four vertices make two triangles, so the number of triangles is half the number of
            // vertices.
            triangleCount = n >> 1;
            // The whole buffers, spare tail included, unless they are trimmed or too long for a
            // mesh; then the lists are trimmed to the filled vertices (keeping a long list's spare
            // tail measured slower at 5,000 labels) and the mesh empties first for a new count.
            const bool whole = !trim && capacity <= kMaxVertices;
            const int32_t handed = whole ? capacity : n;
            const bool reset = trim || mesh->get_vertexCount() != handed;
            if (reset)
                setIndices = true;
            if (!whole)
            {
                positions->TrimExcess();
                texCoords->TrimExcess();
                colors->TrimExcess();
                if (normals->count > 0)
                    normals->TrimExcess();
                if (tangents->count > 0)
                    tangents->TrimExcess();
            }
            // With `keepOnScreen` set, the bounds are computed only when the buffers were trimmed.
            const bool bounds = trim || !keepOnScreen;
            if (FillQuadMesh(mesh.get(), *this, handed, n, whole, setIndices, bounds))
            {
                // Only the covered count is noted on this path. The index array itself is built in
                // get(), which is called just in the fallback below.
                if (setIndices)
                    indexArray.Cover(n);
            }
            else
            {
                // The old indices must go before a smaller vertex array comes in, because a mesh
                // refuses vertices too few for the triangles it still holds.
                if (reset)
                    mesh->Clear();
                if (whole)
                {
                    mesh->set_vertices(positions->buffer);
                    mesh->set_uv(texCoords->buffer);
                    mesh->set_colors32(colors->buffer);
                    mesh->set_normals(normals->buffer);
                    mesh->set_tangents(tangents->buffer);
                }
                else
                {
                    mesh->set_vertices(positions->ToArray());
                    mesh->set_uv(texCoords->ToArray());
                    mesh->set_colors32(colors->ToArray());
                    mesh->set_normals(normals->count > 0 ? normals->ToArray() : nullptr);
                    mesh->set_tangents(tangents->count > 0 ? tangents->ToArray() : nullptr);
                }
                if (setIndices)
                {
                    indexArray.Cover(n);
                    // Set after the vertices, since indices may refer only to vertices the mesh
                    // already has.
                    mesh->set_triangles(rt::Ref<IndexArray>(indexArray.get()));
                }
                if (bounds)
                    mesh->RecalculateQuadBounds(n);
            }
            meshFilter->set_mesh(mesh);
        }
        if (!Alive(meshRenderer.get()))
        {
            meshRenderer = get_gameObject()->GetComponent<OlvexEngine::MeshRenderer>();
            if (!Alive(meshRenderer.get()))
                meshRenderer = get_gameObject()->AddComponent<OlvexEngine::MeshRenderer>();
        }
        // Follows the renderer's creation, because the material is put into the renderer's slot.
        RefreshMaterial();
    }
    // Done for refused geometry as well, so the next fill starts from empty lists either way.
    ClearLists();
}

void UIDrawCall::ClearLists()
{
    positions->Clear();
    texCoords->Clear();
    colors->Clear();
    normals->Clear();
    tangents->Clear();
}

UIDrawCall::IndexArray* UIDrawCall::QuadIndexField::get() const
{
    // Six indices for four vertices: a covered count of 8 gives 4 * 3 = 12. The array is fetched
    // again only when this length has changed.
    const int32_t length = (covered >> 1) * 3;
    if (covered > 0 && (!array || array->Length() != length))
        array = QuadIndices(covered, length);
    return array.get();
}

rt::Ref<UIDrawCall::IndexArray> UIDrawCall::QuadIndices(int32_t vertexCount, int32_t indexCount)
{
    if (!indexCache)
        indexCache = FastList<rt::Ref<IndexArray>>::Make();
    FastList<rt::Ref<IndexArray>>* cache = indexCache.get();
    // The length alone identifies an array, since quads are indexed the same way in any draw call.
    // The result is shared, so callers must not write to it.
    for (int32_t i = 0; i < cache->count; ++i)
        if ((*cache->buffer)[i]->Length() == indexCount)
            return (*cache->buffer)[i];
    rt::Ref<IndexArray> indices = rt::NewArray<int32_t>(indexCount);
    // One quad per four vertices begun, as many as whole six-index groups fit; the rest stays 0.
    const int64_t quads = std::min<int64_t>((int64_t(vertexCount) + 3) / 4, indexCount / 6);
    // For 8 vertices and 12 indices both limits give 2, so two quads are written.
    if (quads > 0)
        OlvexEngine::Mesh::WriteQuadTriangles(indices, int32_t(quads));
    // The oldest entry goes first, and the cache settles at one more than the limit. A draw call
    // using a dropped array keeps it through its own reference.
    if (cache->count > kIndexCacheLimit)
        cache->RemoveAt(0);
    cache->Add(indices);
    return indices;
}

// ---- [Material] ----

void UIDrawCall::MakeMaterial()
{
    maskClip = false;
    suffixClipShader = false;
    // Recorded together with `maskClip` as the clipping this material is made for; RefreshMaterial
    // compares both with the panel to see whether it still fits.
    clipLevels = Alive(clipPanel.get()) ? clipPanel->CountClippingPanels() : 0;

    std::string name;
    // The batch shader may be the clip variant chosen last time, so the steps below strip its
    // decorations to get back to the base name before a new variant is looked up.
    if (Alive(batchShader.get()))
        name = NameOf(batchShader.get());
    else if (Alive(sourceMaterial.get()))
        name = NameOf(sourceMaterial->get_shader().get());
    else
        name = kUIDefaultShaderName;
    ReplaceAll(name, kUIFontShaderName, kUIFontShaderSubstitute);
    // Removes a clip count of one digit, turning "Name 2" into "Name". The length test keeps the
    // index from running below zero.
    if (name.size() > 2 && name[name.size() - 2] == ' ' && name.back() >= '1' && name.back() <= '9')
        name.resize(name.size() - 2);
    // The 7 has to match the length of the prefix tested here.
    if (StartsWith(name, kUIHiddenPrefix))
        name.erase(0, 7);
    ReplaceAll(name, kUISoftClipSuffix, "");
    ReplaceAll(name, kUIMaskClipSuffix, "");

    // A texture mask takes precedence over the numbered variants, whatever the number of clipping
    // panels.
    if (Alive(clipPanel.get()) && clipPanel->clippingMode == UIPanel::MaskTexture)
    {
        maskClip = true;
        SetBatchShader(FindShader(kUIHiddenPrefix + name + kUIMaskClipSuffix));
    }
    else if (clipLevels != 0)
    {
        const std::string numbered = name + kUIClipSeparator + std::to_string(clipLevels);
        // The hidden variant is tried first, then the same numbered name without the prefix. Only
        // for a single level is there a third try, the soft clip suffix, whose shader takes its
        // region in another way; `suffixClipShader` tells OnWillRenderObject to use that.
        SetBatchShader(FindShader(kUIHiddenPrefix + numbered));
        if (!Alive(batchShader.get()))
            SetBatchShader(FindShader(numbered));
        if (!Alive(batchShader.get()) && clipLevels == 1)
        {
            suffixClipShader = true;
            SetBatchShader(FindShader(name + kUISoftClipSuffix));
        }
    }
    else
    {
        SetBatchShader(FindShader(name));
    }
    if (!Alive(batchShader.get()))
        SetBatchShader(FindShader(kUIDefaultShaderName));

    if (Alive(sourceMaterial.get()))
    {
        // A copy is made so that the queue, texture and clip values set later do not reach the
        // shared source material.
        liveMaterial = Material::New(sourceMaterial);
        liveMaterial->set_name(rt::NewStringUtf8(std::string(T::kMadeNamePrefix) + NameOf(sourceMaterial.get())));
        liveMaterial->set_hideFlags(kMadeMaterialFlags);
        liveMaterial->CopyPropertiesFromMaterial(sourceMaterial);
        if (rt::Ref<rt::Array<rt::Ref<rt::String>>> keywords = sourceMaterial->get_shaderKeywords())
            for (int32_t i = 0; i < keywords->Length(); ++i)
                liveMaterial->EnableKeyword((*keywords)[i]);
        if (Alive(batchShader.get()))
            liveMaterial->set_shader(batchShader);
        else if (clipLevels != 0)
            LogError(name + T::kNoClipShaderMiddle + std::to_string(clipLevels) + T::kNoClipShaderTail);
        return;
    }
    liveMaterial = Material::New(batchShader);
    liveMaterial->set_name(rt::NewStringUtf8(std::string(T::kMadeNamePrefix) + NameOf(batchShader.get())));
    liveMaterial->set_hideFlags(kMadeMaterialFlags);
}

bool UIDrawCall::KeepsMaterialFor(Material* m, Texture* t, Shader* s) const
{
    // The keys are compared by identity, and the extra Alive test turns down a destroyed source
    // material whose reference still matches. A material a callback has received is not reused,
    // since the callback may have changed it.
    return !materialHandedOut && Alive(liveMaterial.get()) && madeFromMaterial.get() == m && (!m || Alive(m)) &&
           madeWithTexture.get() == t && madeForShader.get() == s;
}

rt::Ref<OlvexEngine::Material> UIDrawCall::RemakeMaterial()
{
    if (liveMaterial)
        UITools::DestroyImmediateSafe(liveMaterial);
    MakeMaterial();
    // A fresh material starts with a queue of its own, so the stored one is applied after each
    // making.
    liveMaterial->set_renderQueue(renderQueue);
    if (Alive(batchTexture.get()))
        liveMaterial->set_mainTexture(batchTexture);
    // These three fields are the key KeepsMaterialFor checks. They outlast OnDisable, which clears
    // `sourceMaterial` and `batchTexture`, and so let a pooled draw call find its batch again.
    madeFromMaterial = sourceMaterial;
    madeWithTexture = batchTexture;
    madeForShader = widgetShader;
    materialHandedOut = false;
    if (Alive(meshRenderer.get()))
    {
        rt::Ref<rt::Array<rt::Ref<Material>>> slots = rt::NewArray<rt::Ref<Material>>(1);
        (*slots)[0] = liveMaterial;
        meshRenderer->set_sharedMaterials(slots);
    }
    return liveMaterial;
}

void UIDrawCall::RefreshMaterial()
{
    UIPanel* panel = clipPanel.get();
    const bool current = !materialStale && Alive(liveMaterial.get()) && Alive(panel) &&
                         clipLevels == panel->CountClippingPanels() &&
                         maskClip == (panel->clippingMode == UIPanel::MaskTexture);
    if (current)
    {
        // The material may be right while the renderer's slot is not, for instance when the
        // renderer was only just added.
        if (Alive(meshRenderer.get()) && meshRenderer->get_sharedMaterial().get() != liveMaterial.get())
        {
            rt::Ref<rt::Array<rt::Ref<Material>>> slots = rt::NewArray<rt::Ref<Material>>(1);
            (*slots)[0] = liveMaterial;
            meshRenderer->set_sharedMaterials(slots);
        }
        return;
    }
    RemakeMaterial();
    // Cleared after the making, because MakeMaterial goes through SetBatchShader, which sets the
    // mark again when the variant changes.
    materialStale = false;
}

// ---- [Render] ----

void UIDrawCall::OnWillRenderObject()
{
    // Runs first, so that the callback and the clip values below get the material that is about to
    // be drawn.
    RefreshMaterial();
    if (onRenderCallback)
    {
        // Once set, the flag stays until the material is remade or dropped.
        materialHandedOut = materialHandedOut || Alive(liveMaterial.get());
        onRenderCallback->Invoke(Alive(liveMaterial.get()) ? liveMaterial : sourceMaterial);
    }
    if (!Alive(liveMaterial.get()) || clipLevels == 0)
        return;
    // A clip level other than 0 means that RefreshMaterial has just met a live panel, which is why
    // the pointer is used without a test.
    UIPanel* panel = clipPanel.get();
    if (maskClip)
    {
        const Vector4 cr = panel->shaderClipRect;
        // Packs offset and scale so that x * scale + offset is 0 at the centre and 1 at the edge:
        // with centre 100 and extent 200, x = 300 gives 1.5 - 0.5 = 1.
        liveMaterial->SetVector((*clipRangeIds)[0], Vector4(-cr.x / cr.z, -cr.y / cr.w, 1.0f / cr.z, 1.0f / cr.w));
        liveMaterial->SetTexture(rt::NewStringUtf8(kUIClipMaskName), clipMaskTexture);
        return;
    }
    if (suffixClipShader)
    {
        const Vector4 cr = panel->shaderClipRect;
        const Vector2 soft = panel->edgeSoftness;
        liveMaterial->set_mainTextureOffset(Vector2(-cr.x / cr.z, -cr.y / cr.w));
        liveMaterial->set_mainTextureScale(Vector2(1.0f / cr.z, 1.0f / cr.w));
        // Stands for a hard edge where there is no softness, which also avoids a division by zero.
        // An extent of 200 with a softness of 10 gives 20.
        Vector2 sharpness(1000.0f, 1000.0f);
        if (soft.x > 0.0f)
            sharpness.x = cr.z / soft.x;
        if (soft.y > 0.0f)
            sharpness.y = cr.w / soft.y;
        liveMaterial->SetVector(rt::NewStringUtf8(kUIClipSharpnessName), Vector4(sharpness.x, sharpness.y, 0.0f, 0.0f));
        return;
    }
    int32_t index = 0;
    // Walks from the draw call's panel outwards. Panels without clipping use up no index, so
    // region 0 is the innermost one that clips.
    for (UIPanel* p = panel; Alive(p); p = p->enclosingPanel.get())
    {
        if (!p->hasClipping())
            continue;
        Vector4 cr = p->shaderClipRect;
        float angle = 0.0f;
        if (p != panel)
        {
            // An outer region is moved into the inner panel's frame: with the inner panel at x =
            // 50 in the outer one's space, a centre of 100 becomes 50.
            const Vector3 pos = p->GetCachedTransform()->InverseTransformPoint(panel->GetCachedTransform()->get_position());
            cr.x -= pos.x;
            cr.y -= pos.y;
            const Vector3 outer = p->GetCachedTransform()->get_eulerAngles();
            const Vector3 inner = panel->GetCachedTransform()->get_eulerAngles();
            const Vector3 d(UIMathUtil::NormalizeAngle(outer.x - inner.x), UIMathUtil::NormalizeAngle(outer.y - inner.y),
                            UIMathUtil::NormalizeAngle(outer.z - inner.z));
            // Only the rotation about z is passed on to the shader, so a tilt between the panels
            // about x or y cannot be clipped exactly and gets a warning.
            if (std::fabs(d.x) > 0.001f || std::fabs(d.y) > 0.001f)
                OlvexEngine::Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(T::kRotatedClipRegion)),
                                               rt::Ref<OlvexEngine::Object>(panel));
            angle = d.z;
        }
        SetClipParams(index, cr, p->edgeSoftness, angle);
        ++index;
    }
}

void UIDrawCall::SetClipParams(int32_t index, Vector4 cr, Vector2 soft, float angle)
{
    Vector2 sharpness(1000.0f, 1000.0f);
    if (soft.x > 0.0f)
        sharpness.x = cr.z / soft.x;
    if (soft.y > 0.0f)
        sharpness.y = cr.w / soft.y;
    // The id arrays have just this many entries, so regions further out are left out.
    if (index >= kUIMaxClipRegions)
        return;
    liveMaterial->SetVector((*clipRangeIds)[index], Vector4(-cr.x / cr.z, -cr.y / cr.w, 1.0f / cr.z, 1.0f / cr.w));
    // Degrees to radians with the sign turned: an angle of 90 becomes about -1.571, so the sine
    // sent is -1 and the cosine about 0.
    const float a = angle * -0.017453292f;
    liveMaterial->SetVector((*clipArgIds)[index],
                            Vector4(sharpness.x, sharpness.y, float(std::sin(double(a))), float(std::cos(double(a)))));
}

// ---- [Life] ----

void UIDrawCall::Awake()
{
    // The ids are looked up once and kept. Both arrays are complete before they are stored, so
    // finding the first one set means neither has to be built again.
    if (!clipRangeIds)
    {
        rt::Ref<rt::Array<int32_t>> ranges = rt::NewArray<int32_t>(kUIMaxClipRegions);
        rt::Ref<rt::Array<int32_t>> args = rt::NewArray<int32_t>(kUIMaxClipRegions);
        for (int32_t i = 0; i < kUIMaxClipRegions; ++i)
        {
            (*ranges)[i] = Shader::PropertyToID(rt::NewStringUtf8(kUIClipRectNames[i]));
            (*args)[i] = Shader::PropertyToID(rt::NewStringUtf8(kUIClipEdgeNames[i]));
        }
        clipRangeIds = ranges;
        clipArgIds = args;
    }
}

void UIDrawCall::OnEnable()
{
    // Forces a rebuild at the next refresh; CreateDrawCall takes the mark back when the pooled
    // material suits the new batch.
    materialStale = true;
}

void UIDrawCall::OnDisable()
{
    clipMaskTexture = nullptr;
    // Released so that a pooled draw call does not hold on to a panel or assets it no longer
    // shows.
    ownerPanel = nullptr;
    clipPanel = nullptr;
    sourceMaterial = nullptr;
    batchTexture = nullptr;
    firstDepth = 2147483647;
    lastDepth = -2147483647 - 1;
    // The material stays with the pooled draw call unless a callback had it.
    if (materialHandedOut)
        DropMaterial();
}

void UIDrawCall::OnDestroy()
{
    // The made material and mesh belong to this draw call and are destroyed with it; the source
    // material and texture are not.
    DropMaterial();
    if (mesh)
        UITools::DestroyImmediateSafe(mesh);
    mesh = nullptr;
}

void UIDrawCall::DropMaterial()
{
    // The renderer's slots are emptied first, so that it is not left pointing at a destroyed
    // material.
    if (Alive(meshRenderer.get()))
        meshRenderer->set_sharedMaterials(rt::NewArray<rt::Ref<Material>>(0));
    if (liveMaterial)
        UITools::DestroyImmediateSafe(liveMaterial);
    liveMaterial = nullptr;
    // The key goes with the material, so the draw call no longer answers for a batch it has
    // nothing made for.
    madeFromMaterial = nullptr;
    madeWithTexture = nullptr;
    madeForShader = nullptr;
    materialHandedOut = false;
}
