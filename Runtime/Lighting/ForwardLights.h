#pragma once
// The lights one object is drawn with in forward and vertex-lit passes, and the light built-ins
// written before each pass. From the camera's culled lights and the object's candidates (best
// first) BuildForwardLightSet chooses one main directional light, the quality level's number of
// automatic per-pixel lights plus every important one, up to four vertex lights, and folds the
// rest with the ambient light into spherical harmonics; where a limit cuts between two close
// lights the last one kept fades. The set is the render loops' ForwardLightBlock
// (Runtime/Rendering/Environment/LightManager.h); the loops reach these functions through the
// lighting hooks, which InstallForwardLights fills.
//
// Threads: main thread only. Failures: none.

#include "Runtime/Rendering/Environment/LightManager.h"

class BaseRenderer;

void BuildForwardLightSet(LightBlockBuffer& buffer, const ObjectLightHit* candidates, int count,
                          const ActiveLights& lights, const VisibleRendererRecord& node, bool nodeHasOffScreenLights,
                          const ForwardLightSettings& settings);
// Adds one light to an SH, attenuated by its distance to the object's bounds.
void AddLightToSH(const VisibleRendererRecord& node, const ActiveLight& light, SphericalHarmonicsL2& sh, float weight);
// An int32 count n = min(count, 8), then n references to the candidates' records.
void StoreVertexLitLightList(LightBlockBuffer& buffer, const ActiveLights& lights,
                             const ObjectLightHit* candidates, int count);

// The forward base pass: its up to four vertex lights (four-wide constants, "VERTEXLIGHT_ON") and
// its main light (or none: a black light colour).
void SetupForwardBaseLights(const ForwardLightBlock& block);
// One light of an additive pass, its colour scaled.
void SetupForwardAddLight(const ActiveLight& light, float scale);
// The eight-light arrays of vertex-lit passes (each light's colour scaled by its fade) and the
// light-kind keyword (SPOT when any light is a spot, else POINT when any is positional).
void SetupVertexLightArrays(int count, const ActiveLight* const* lights);

// Whether a renderer takes its light from light probes: usage 1 with tetrahedra or usage 2 with
// probes, and no lightmap of either kind.
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool hasTetrahedra, bool hasProbes);

void InstallForwardLights();
