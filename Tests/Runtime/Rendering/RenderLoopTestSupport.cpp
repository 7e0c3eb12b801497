/*
 * Fills a CullOutput by hand in place of real culling, so a render-loop test decides which
 * renderers, lights and replacement shader the loop sees. Renderers are appended one at a time,
 * while the lights are replaced as a whole and matched to them by position. Outputs and standalone
 * records are heap objects that the caller hands back to the matching delete function.
 */
#include "Tests/Runtime/Rendering/RenderLoopTestSupport.h"

#include "Runtime/Rendering/Cameras/SceneCulling.h"

CullOutput* NewTestCullOutput() { return new CullOutput(); }
void DeleteTestCullOutput(CullOutput* output) { delete output; }
// Empties the renderers only; lights and the replacement shader stay set.
void ClearTestCullOutput(CullOutput& output) { output.visibleRenderers.clear(); }

void SetTestCullReplacement(CullOutput& output, Shader* shader, int32_t tag)
{
    output.replacementShader = shader;
    output.replacementTag = tag;
}

void AddTestVisibleRenderer(CullOutput& output, BaseRenderer* renderer, float z)
{
    VisibleRendererRecord record{};
    record.transform.worldMatrix.MakeIdentity();
    record.transform.worldAABB = AABB{Vector3f(0, 0, -z), Vector3f(1, 1, 1)};
    record.renderer = renderer;
    record.lodFade = 0.0f;
    output.visibleRenderers.push_back(record);
}

VisibleRendererRecord* NewTestRecord(BaseRenderer* renderer)
{
    VisibleRendererRecord* record = new VisibleRendererRecord{};
    record->transform.worldMatrix.MakeIdentity();
    record->renderer = renderer;
    return record;
}

void DeleteTestRecord(VisibleRendererRecord* record) { delete record; }

const VisibleRendererRecord* TestVisibleRecords(CullOutput& output) { return output.visibleRenderers.data(); }

size_t TestVisibleRecordCount(CullOutput& output) { return output.visibleRenderers.size(); }

void SetTestObjectLights(CullOutput& output, const std::vector<ActiveLight>& lights,
                         const std::vector<std::vector<ObjectLightHit>>& candidates)
{
    output.activeLights.Clear();
    for (const ActiveLight& light : lights)
        output.activeLights.lights.push_back(light);
    output.objectLightHits.clear();
    output.objectLightOffsets.clear();
    output.objectOffScreenLights.clear();
    // Hits are stored flat, with the start of each object's run in objectLightOffsets. Lists of 2,
    // 0 and 1 hits give offsets 0, 2, 2, 3.
    for (const std::vector<ObjectLightHit>& hits : candidates)
    {
        output.objectLightOffsets.push_back(static_cast<int32_t>(output.objectLightHits.size()));
        output.objectOffScreenLights.push_back(0);
        for (const ObjectLightHit& hit : hits)
            output.objectLightHits.push_back(hit);
    }
    // The closing offset lets the last object's run end like the others, at the next entry.
    output.objectLightOffsets.push_back(static_cast<int32_t>(output.objectLightHits.size()));
}
