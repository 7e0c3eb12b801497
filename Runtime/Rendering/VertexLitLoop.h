#pragma once
// The vertex-lit path's choices: which passes of a subshader it draws, and the two orders its
// pass entries are drawn in. Unlike the forward orders these compare only the static lightmap
// index, sort the static batch key ascending and never compare shaders.
//
// Threads: any (pure functions over the caller's entries).

#include "Runtime/Rendering/ForwardRenderLoop.h"

#include <cstdint>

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

// The orders over the context's entries, on pass entries whose words carry the bits above.
bool VertexLitOpaqueLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b);
bool VertexLitTransparentLess(const PassSortContext& context, const PassEntry& a, const PassEntry& b);
