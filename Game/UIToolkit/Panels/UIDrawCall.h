#pragma once
// One batch of UI geometry: a component on a game object of its own, with a mesh filter and a
// mesh renderer, drawing the quads of a run of widgets that share one material, texture and
// shader. Its panel fills the five vertex lists, calls `UpdateGeometry` to move them into the mesh,
// places the object every frame and gives it a render queue. The draw call picks the clip shader
// variant for the number of clipping panels above it, makes and owns its own material (a copy of
// the widgets' material, or a new one for their shader) and, in `OnWillRenderObject`, hands the
// clip regions of those panels to that material.
//
// Draw-call objects are pooled while the application plays: returning one deactivates it and
// keeps its object, mesh, index array, list capacities and made material for the next
// `CreateDrawCall`, which takes a pooled draw call whose material was made for its batch first.
// Invalid geometry (no vertices, lists of different lengths, a count that is not a multiple of
// four, 65000 vertices or more) is logged as an error and empties the mesh until the next valid
// update; the panel is not told. Missing clip shaders fall back along the lookup order and
// finally to the default shader.
// Threads: main thread only; the pool lists and the index cache are unsynchronised statics.

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include <cstdint>

class UIPanel;

class UIDrawCall : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIDrawCall, OlvexEngine::ScriptBehaviour)
public:
    using Material = OlvexEngine::Material;
    using Texture = OlvexEngine::Texture;
    using Texture2D = OlvexEngine::Texture2D;
    using Shader = OlvexEngine::Shader;
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;
    using Vector4 = OlvexEngine::Vector4;
    using Color32 = OlvexEngine::Color32;
    using RenderCallback = rt::Delegate<void(rt::Ref<Material>)>;
    using DrawCallList = FastList<rt::Ref<UIDrawCall>>;
    using IndexArray = rt::Array<int32_t>;

    // At or above this many vertices a mesh is refused (its indices would not fit 16 bits).
    static constexpr int32_t kMaxVertices = 65000;
    // The index cache keeps at most this many arrays plus the one just made.
    static constexpr int32_t kIndexCacheLimit = 10;

    int32_t widgetTotal;
    int32_t firstDepth;
    int32_t lastDepth;
    rt::Ref<UIPanel> ownerPanel;
    rt::Ref<UIPanel> clipPanel;
    rt::Ref<Texture2D> clipMaskTexture;
    bool keepOnScreen;
    rt::Ref<FastList<Vector3>> positions;
    rt::Ref<FastList<Vector3>> normals;
    rt::Ref<FastList<Vector4>> tangents;
    rt::Ref<FastList<Vector2>> texCoords;
    rt::Ref<FastList<Color32>> colors;
    rt::Ref<Material> sourceMaterial;
    rt::Ref<Texture> batchTexture;
    rt::Ref<Shader> batchShader;
    int32_t clipLevels;
    rt::Ref<OlvexEngine::Transform> cachedTransform;
    rt::Ref<OlvexEngine::Mesh> mesh;
    rt::Ref<OlvexEngine::MeshFilter> meshFilter;
    rt::Ref<OlvexEngine::Renderer> meshRenderer;
    rt::Ref<Material> liveMaterial;
    // The shader the widgets bring (`batchShader` becomes the clip variant), and what the made
    // material was made from: a pooled draw call keeps its material and takes it up again when it
    // comes back for the same batch. A material handed to a render callback is not kept.
    rt::Ref<Shader> widgetShader;
    rt::Ref<Material> madeFromMaterial;
    rt::Ref<Texture> madeWithTexture;
    rt::Ref<Shader> madeForShader;
    bool materialHandedOut;
    // The draw call's place in its panel's list at the last rebuild (kept in order since).
    int32_t drawIndex;
    // The quad index array of the mesh's indices, for the callers that read it: made, or taken
    // from the shared cache, on its first read after the indices changed. The mesh is given its
    // indices without it, so a draw call whose quad count changes every frame makes no array.
    class QuadIndexField
    {
    public:
        IndexArray* get() const;
        IndexArray* operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }
        // The vertex count the mesh's quad indices were last made for (0: none yet).
        int32_t Covered() const { return covered; }
        void Cover(int32_t vertexCount) { covered = vertexCount; }

    private:
        mutable rt::Ref<IndexArray> array; // the array last read, kept while its length fits
        int32_t covered;
    };
    QuadIndexField indexArray;
    bool materialStale;
    bool suffixClipShader;
    bool maskClip;
    int32_t renderQueue;
    int32_t triangleCount;
    bool dirty;
    rt::Ref<RenderCallback> onRenderCallback;
    // What the panel needs to patch one widget's vertices in place instead of refilling: the
    // stamp of the last fill (widgets written in it carry the same stamp; 0 when none is valid),
    // the vertex count it left in the lists' buffers and whether it wrote normals.
    int64_t fillStamp;
    int32_t filledVertices;
    bool filledNormals;
    bool patchPending;         // patched since the last upload: the mesh takes the buffers again
    bool callbackOrderChanged; // a widget swapped its render callback: only a refill orders them
    // A refill in progress: the panel's walk that fills the lists (walks are numbered; a draw
    // call takes the widgets of the walk carrying its number), the widgets written so far and
    // their render callbacks in order.
    int64_t refillWalk;
    int32_t refillWidgets;
    rt::Ref<RenderCallback> refillCallbacks;

    static inline rt::Ref<DrawCallList> activeList;
    static inline rt::Ref<DrawCallList> idleList;
    static inline rt::Ref<FastList<rt::Ref<IndexArray>>> indexCache;
    static inline rt::Ref<rt::Array<int32_t>> clipRangeIds;
    static inline rt::Ref<rt::Array<int32_t>> clipArgIds;
    static inline int64_t lastFillStamp = 0;

    void ctor();

    // ---- Pool ----
    static rt::Ref<UIDrawCall> CreateDrawCall(rt::Ref<UIPanel> panel, rt::Ref<Material> m, rt::Ref<Texture> t,
                                              rt::Ref<Shader> s);
    static rt::Ref<UIDrawCall> CreateDrawCall(rt::Ref<rt::String> name, rt::Ref<UIPanel> panel, rt::Ref<Material> m,
                                              rt::Ref<Texture> t, rt::Ref<Shader> s);
    static rt::Ref<UIDrawCall> CreateDrawCall(rt::Ref<rt::String> name);
    static void DestroyDrawCall(rt::Ref<UIDrawCall> dc);
    // Every active draw call goes back to the pool while playing (destroyed while editing).
    static void ClearAll();
    static void ReleaseAll();
    static void ReleaseIdle();
    static int32_t CountForPanel(UIPanel* p);
    static rt::Ref<DrawCallList> GetActiveList();
    static rt::Ref<DrawCallList> GetIdleList();

    // ---- Accessors ----
    int32_t GetRenderQueue() const { return renderQueue; }
    void SetRenderQueue(int32_t q);
    int32_t GetSortingOrder();
    void SetSortingOrder(int32_t order);
    int32_t GetFinalRenderQueue();
    rt::Ref<Material> GetSourceMaterial() const { return sourceMaterial; }
    void SetSourceMaterial(rt::Ref<Material> m);
    rt::Ref<Shader> GetBatchShader() const { return batchShader; }
    void SetBatchShader(rt::Ref<Shader> s);
    rt::Ref<Texture> GetBatchTexture() const { return batchTexture; }
    void SetBatchTexture(rt::Ref<Texture> t);
    rt::Ref<Material> GetLiveMaterial() const { return liveMaterial; }
    rt::Ref<OlvexEngine::Transform> GetCachedTransform();
    int32_t GetTriangleCount();
    bool IsClipped() const { return clipLevels != 0; }

    // ---- Geometry and rendering ----
    // Moves the lists into the mesh (whole buffers unless a trim is due) and clears them.
    void UpdateGeometry(int32_t widgetCount);
    // Starts a fill of the lists: widgets written from now on carry the returned stamp.
    int64_t BeginFill();
    // Hands the buffers of the last fill, patched in place, to the mesh again.
    void UploadPatched();
    // Empties the five lists; their buffers stay.
    void ClearLists();
    // Joins the refill walk numbered `walk` with no widgets or callbacks gathered yet (0: none).
    void SetRefillWalk(int64_t walk)
    {
        refillWalk = walk;
        refillWidgets = 0;
        refillCallbacks = nullptr;
    }
    // Six indices per quad (0-1-2, 2-3-0), shared by every draw call of that length.
    static rt::Ref<IndexArray> QuadIndices(int32_t vertexCount, int32_t indexCount);
    // True when the material kept from a pooled life was made for this batch.
    bool KeepsMaterialFor(Material* m, Texture* t, Shader* s) const;
    void MakeMaterial();
    rt::Ref<Material> RemakeMaterial();
    void RefreshMaterial();
    void SetClipParams(int32_t index, Vector4 cr, Vector2 soft, float angle);

    // ---- Engine messages ----
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void OnWillRenderObject();

private:
    // Switched off and kept in `idleList` for the next `CreateDrawCall` (dropped when its object
    // is gone); the caller has taken it out of `activeList`.
    void ReturnToPool();
    void DropMaterial();
};
