#pragma once
// A bare drawable for registry and culling tests: fixed bounds and layer, and a log of the
// notices and handle moves the registry sends it.

#include "Runtime/Rendering/Meshes/BaseRenderer.h"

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
