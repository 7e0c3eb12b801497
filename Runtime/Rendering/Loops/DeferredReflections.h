#pragma once
// What the deferred reflections pass decides for each reflection probe, apart from drawing: the
// order probes are drawn in (`CompareReflectionProbes`), and a probe's plan: the box it is drawn
// as, the values it hands the reflections shader, whether it crosses the camera's clip planes,
// whether its volume is marked in the stencil first, and the stencil, cull and depth states of
// its pass. The deferred shading loop (DeferredLoops.h) draws with these; the probe records hold no
// blend distance, so it passes 0.
//
// Threads: any (pure functions). Failures: none.

#include "Runtime/Rendering/Loops/DeferredLights.h"
#include "Runtime/Image/TextureFormat.h"
#include "Services/Math/Vector.h"

struct ReflectionProbe;

// Lower importance first; at equal importance the larger box first, so that the probes drawn
// later, smaller and more important, blend over the earlier ones. A missing probe counts as
// importance 1 and size 0.
bool CompareReflectionProbes(const ReflectionProbe* a, const ReflectionProbe* b);

// The reflections texture's format: ARGBHalf for a high-dynamic-range camera where the device
// renders it, else ARGB2101010 where it renders that, else ARGB32.
RenderTextureFormat DeferredReflectionsFormat(bool hdr, bool supportsHalf, bool supports2101010);

// The camera as the probe pass reads it.
struct DeferredProbeView
{
    Vector3f position;
    Vector3f axis; // normalised, pointing into the view (depths grow along it); zero when degenerate
    float nearPlane;
    float farPlane;
};

struct DeferredProbePlan
{
    // The box mesh: translated to the centre, scaled by twice the extents plus the blend distance.
    Vector3f boxCentre;
    Vector3f boxScale;
    Vector4f boxMin;        // "olvex_SpecCube0_BoxMin"
    Vector4f boxMax;        // "olvex_SpecCube0_BoxMax"
    Vector4f probePosition; // "olvex_SpecCube0_ProbePosition": w is 1 with box projection
    Vector4f blendPosition; // "olvex_SpecCube1_ProbePosition": w the blend distance, at least 0.001
    bool crossesNear;
    bool crossesFar;
    bool asQuad; // crosses both planes: a full-viewport quad, "_LightAsQuad" 1
    bool marked; // crosses neither: marked first, with reference 128 and no test bits
    int reference;
    int readMask;
    int writeMask;
    int stencilOp; // pass, fail and depth-fail alike
    bool inside;   // crosses the near plane only: front culling, Greater, no depth writes
};

DeferredProbePlan PlanDeferredProbe(const Vector3f& centre, const Vector3f& extents, float blendDistance,
                                    const Vector3f& probePosition, bool boxProjection, const DeferredProbeView& view);
