#pragma once
// The scene passes that draw every object once with one chosen shader and no lighting: the depth
// pass (each opaque object's shadow-caster pass, for the camera depth texture) and the
// replacement pass (every pass of a replacement shader's subshader picked by a tag, for the camera
// depth-normals texture). This holds the records those passes sort and the rules that decide
// which objects enter them.
//
// Threads: main thread. Failures: an object without a usable subshader or shadow-caster pass is
// left out without a message.

#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Services/Math/Matrix.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cstdint>
#include <vector>

// A replacement shader and the tag id that picks its subshaders (-1: subshader 0).
struct ReplacementShader
{
    Shader* shader = nullptr;
    ShaderTagID tag = -1;
};

struct ScenePassRecord
{
    uint32_t sortKey;
    int32_t subShader;
    Material* material;
    const VisibleRendererRecord* visible;
    Shader* shader;
    int32_t materialIndex;
    uint32_t layeringKey;
    uint16_t rendererSortValue;
};

// Bits 27-31 the subshader, 19-26 the static batch value, 9-18 the top ten bits of the depth's
// bit pattern, 4-8 bits 1-5 of the material id.
uint32_t ScenePassSortKey(int subShader, int staticBatch, float depth, int32_t materialID);

// The subshader drawn for a material: without a replacement its shader's active one; with one
// and no tag the replacement's first; otherwise the replacement's first subshader whose tag has
// the material's value (its own, else its shader's). -1 leaves the object out.
int SubShaderIndexForReplacement(const Material& material, const ReplacementShader& replacement);

// Depth records of the entries: opaque materials (queue up to 2500) with a shadow-caster pass in
// the chosen subshader, sorted by sort key.
void BuildEntryDepthRecords(const RenderObjectEntry* entries, size_t count, const ReplacementShader& replacement,
                            std::vector<ScenePassRecord>& records);
// The same over visible records (the camera's depth texture): every material slot of every
// renderer but shadows-only ones, the depth value being the view-space z of the bounds centre.
void BuildVisibleDepthRecords(const VisibleRendererRecord* visible, size_t count, const Matrix4x4f& worldToCamera,
                              const ReplacementShader& replacement, std::vector<ScenePassRecord>& records);
// Replacement records over visible records: every material slot of every renderer (shadows-only
// ones too; an empty slot stands for the default material) whose tag value the replacement shader
// has a subshader for, the depth value being the view-space z of the bounds centre.
void BuildVisibleReplacementRecords(const VisibleRendererRecord* visible, size_t count,
                                    const Matrix4x4f& worldToCamera, const ReplacementShader& replacement,
                                    std::vector<ScenePassRecord>& records);
// The same over entries, with their sort distances and static batch keys.
void BuildEntryReplacementRecords(const RenderObjectEntry* entries, size_t count, const ReplacementShader& replacement,
                                  std::vector<ScenePassRecord>& records);
// Sorts replacement records by layering key, sort key, then renderer sort value, and draws every
// pass of each record's subshader unbatched, one object at a time.
void RenderReplacementRecords(std::vector<ScenePassRecord>& records, const Matrix4x4f& worldToCamera);
// Builds and draws the replacement pass over visible records; an empty tag name picks the
// shader's first subshader for every object.
void RenderVisibleWithReplacement(const VisibleRendererRecord* visible, size_t count, Shader* shader,
                                  const char* tagName, const Matrix4x4f& worldToCamera);
void RenderEntriesWithReplacement(const RenderObjectEntry* entries, size_t count, Shader* shader, const char* tagName,
                                  const Matrix4x4f& worldToCamera);

// Draws sorted depth records with their shadow-caster passes through the batcher, setting a pass
// up again only when the material, shader, subshader, property block or LOD fade changes;
// separateObjects keeps objects that are not statically batched out of each other's batches.
void RenderDepthRecords(const std::vector<ScenePassRecord>& records, bool separateObjects,
                        const Matrix4x4f& worldToCamera);
// Builds the entries' depth records and draws them.
void RenderEntriesDepth(const RenderObjectEntry* entries, size_t count, const ReplacementShader& replacement,
                        bool separateObjects, const Matrix4x4f& worldToCamera);
