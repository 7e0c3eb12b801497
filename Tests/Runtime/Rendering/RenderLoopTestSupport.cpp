#include "Tests/Runtime/Rendering/RenderLoopTestSupport.h"

#include "Runtime/Rendering/Cameras/SceneCulling.h"

CullOutput* NewTestCullOutput() { return new CullOutput(); }
void DeleteTestCullOutput(CullOutput* output) { delete output; }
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
