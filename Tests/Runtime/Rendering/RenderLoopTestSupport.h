#pragma once
// Cull outputs for render-loop tests, kept behind functions: the culling header and the material
// test support declare two different ray types and cannot share a translation unit.

#include "Runtime/Rendering/Environment/LightManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseRenderer;
class CullOutput;
class Shader;
struct VisibleRendererRecord;

CullOutput* NewTestCullOutput();
void DeleteTestCullOutput(CullOutput* output);
void ClearTestCullOutput(CullOutput& output);
// The replacement the render draws with (null: none; tag -1: the replacement's first subshader).
void SetTestCullReplacement(CullOutput& output, Shader* shader, int32_t tag);
// A visible record with an identity matrix and a unit box centred at (0, 0, -z), LOD fade 0.
void AddTestVisibleRenderer(CullOutput& output, BaseRenderer* renderer, float z);
// The output's visible records.
const VisibleRendererRecord* TestVisibleRecords(CullOutput& output);
size_t TestVisibleRecordCount(CullOutput& output);
// The output's culled lights, and per visible record (in order) its candidate lights.
void SetTestObjectLights(CullOutput& output, const std::vector<ActiveLight>& lights,
                         const std::vector<std::vector<ObjectLightHit>>& candidates);
// A standalone record with an identity matrix for the batcher (owned by the caller, delete with
// DeleteTestRecord).
VisibleRendererRecord* NewTestRecord(BaseRenderer* renderer);
void DeleteTestRecord(VisibleRendererRecord* record);
