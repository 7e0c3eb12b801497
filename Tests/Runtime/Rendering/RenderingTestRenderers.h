#pragma once
// Drawables for tests. FakeRenderer: a bare drawable for registry and culling tests, with fixed
// bounds and layer and a log of the notices and handle moves the registry sends it. BoxRenderer:
// a renderer component drawing nothing, whose local box is what the test gives it.

#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Services/Memory/MemoryRouter.h"

#include <string>
#include <vector>

class FakeRenderer : public BaseRenderer
{
public:
    FakeRenderer(std::string name_, int layer_, const AABB& bounds, std::vector<std::string>* log_ = nullptr)
        : BaseRenderer(kRendererKindMesh), name(std::move(name_)), layer(layer_), log(log_)
    {
        m_TransformInfo.localAABB = bounds;
    }

    void Render(int, const ChannelBindingMask&) override {}
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterial(int) const override { return 0; }
    void UpdateWorldBounds() override
    {
        ++boundsUpdates;
        m_TransformInfo.worldAABB = m_TransformInfo.localAABB;
    }
    void SetSceneHandle(SceneHandle h) override
    {
        handle = h;
        Note("handle" + std::to_string(h));
    }
    void NotifyBecameVisible() override
    {
        BaseRenderer::NotifyBecameVisible();
        Note("visible");
    }
    void NotifyBecameInvisible() override
    {
        BaseRenderer::NotifyBecameInvisible();
        Note("invisible");
    }

    void Note(const std::string& what)
    {
        if (log != nullptr)
            log->push_back(name + ":" + what);
    }

    std::string name;
    int layer;
    std::vector<std::string>* log;
    SceneHandle handle = -1;
    int boundsUpdates = 0;
};

inline AABB Box(float x, float y, float z, float e) { return AABB{Vector3f(x, y, z), Vector3f(e, e, e)}; }

class BoxRenderer : public Renderer
{
public:
    explicit BoxRenderer(const AABB& box = AABB{Vector3f(0, 0, 0), Vector3f(1, 2, 3)})
        : Renderer(kRendererKindMesh, kMemBaseObject, kCreateObjectDefault), localBox(box)
    {
    }
    int ClassIDOfInstance() const override { return kClassID_MeshRenderer; }
    void Render(int, const ChannelBindingMask&) override {}
    void UpdateLocalBounds() override { m_TransformInfo.localAABB = localBox; }

    // A live object with an instance id, not yet on any game object.
    static BoxRenderer* Make(const AABB& box = AABB{Vector3f(0, 0, 0), Vector3f(1, 2, 3)})
    {
        void* memory = LabelAlloc(sizeof(BoxRenderer), kMemBaseObject, 0, 16, __FILE__, __LINE__);
        BoxRenderer* renderer = new (memory) BoxRenderer(box);
        renderer->SetClassIDBits(kClassID_MeshRenderer);
        Object::AssignNewInstanceID(renderer);
        return renderer;
    }

    AABB localBox;
};

// What a camera's culling reports to the registry: it saw the dynamic renderers of these handles
// (ascending).
inline void ReportSceneCulled(RendererRegistry& registry, std::vector<int32_t> handles)
{
    VisibleIndexList visible[kRendererListCount] = {};
    visible[kDynamicRenderers] = VisibleIndexList{handles.data(), handles.size(), handles.size()};
    RendererList lists[kRendererListCount] = {};
    lists[kDynamicRenderers] = registry.GetDynamicList();
    EngineEventHooks::Instance().sceneCulled.Invoke(visible, lists);
}
