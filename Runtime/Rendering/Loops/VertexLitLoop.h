#pragma once
// The vertex-lit render loop (rendering path 0): draws one list of render objects with their
// shaders' vertex-lit subshaders, lit only per vertex and by lightmaps (no pixel lights, shadows
// or SH). Also its choices: which passes of a subshader it draws, and the two orders its pass
// entries are drawn in. Unlike the forward orders these compare only the static lightmap index,
// sort the static batch key ascending and never compare shaders, and the sort is serial.
//
// Each object's vertex-light list (up to eight of its candidate lights, from the lighting area)
// goes into the eight-light built-ins before its passes. An object counts as lightmapped when the
// lightmap settings hold a lightmap for its static index (their default record past the list).
//
// Threads: the loop runs on the main thread; the orders and the filter are pure functions.
// Failures: an entry whose shader has no vertex-lit subshader is not drawn; a pass that cannot be
// set up skips the draws of its state; nothing is reported.

#include "Runtime/Rendering/Loops/ForwardRenderLoop.h"

#include <cstdint>

class BaseRenderer;
class GfxDevice;

// Pass kinds as the pass word stores them.
enum VertexLitPassKind
{
    kPassKindAlways = 0,
    kPassKindVertex = 1,
    kPassKindVertexLM = 2,
    kPassKindVertexLMRGBM = 3,
};

// Pass word bits of a vertex-lit pass entry: bits 0-7 the pass index.
constexpr uint32_t kVertexLitFirstPass = 0x10000u;
constexpr uint32_t kVertexLitMultiPass = 0x20000u;

bool VertexLitPassAccepted(uint32_t options, uint32_t required, int kind, bool lightmapped, bool rgbm);

constexpr int kMaxVertexLitListLights = 8;
struct VertexLightList
{
    bool present = false;
    int count = 0;
    const ActiveLight* lights[kMaxVertexLitListLights] = {};
};
// What decides whether two pass entries draw with one set-up: the object state, the pass and the
// same lights.
struct VertexLitDrawState
{
    ObjectDrawState object;
    const Tintlore::Pass* pass = nullptr;
    VertexLightList lights;
};
bool VertexLitStateEqual(const VertexLitDrawState& a, const VertexLitDrawState& b);

// The orders over the context's entries, on pass entries whose words carry the bits above.
bool VertexLitOpaqueLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b);
bool VertexLitTransparentLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b);

// Draws one list (opaque: queues up to 2500, in the opaque order; else the transparent one),
// clearing the camera first when asked; the chosen subshaders are written back into the entries.
void RunVertexLitLoop(RenderLoop& context, RenderObjectList& entries, bool opaque, bool clearFirst);

// Writes "olvex_LightmapMatrix": the renderer's lightmap scale and offset on the diagonal and in
// the last column for a lightmapped object that is not statically batched, the identity otherwise.
void SetLightmapMatrix(const BaseRenderer& renderer, GfxDevice& device, int32_t staticBatchKey);
