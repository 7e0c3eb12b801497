/*
 * Ranks reflection probes for drawing and turns one probe's box and the camera's clip planes into
 * the shader values and stencil state of its pass. No state is kept between calls and the device
 * is not touched, so each plan depends only on its arguments.
 */
#include "Runtime/Rendering/Loops/DeferredReflections.h"

#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"

namespace
{
void ProbeOrderKey(const ReflectionProbe* probe, int& importance, float& size)
{
    importance = 1;
    size = 0.0f;
    if (probe == nullptr)
        return;
    Vector3f centre, extents;
    probe->GetBox(centre, extents);
    importance = probe->importance;
    // The squared length of the half-extents ranks boxes by diagonal, not by volume, and needs no
    // root because it is only compared: extents (1, 2, 2) give 9.
    size = SqrMagnitude(extents);
}
} // namespace

bool CompareReflectionProbes(const ReflectionProbe* a, const ReflectionProbe* b)
{
    int importanceA, importanceB;
    float sizeA, sizeB;
    ProbeOrderKey(a, importanceA, sizeA);
    ProbeOrderKey(b, importanceB, sizeB);
    if (importanceA != importanceB)
        return importanceA < importanceB;
    return sizeA > sizeB;
}

RenderTextureFormat DeferredReflectionsFormat(bool hdr, bool supportsHalf, bool supports2101010)
{
    if (hdr && supportsHalf)
        return kRTFormatARGBHalf;
    return supports2101010 ? kRTFormatARGB2101010 : kRTFormatARGB32;
}

DeferredProbePlan PlanDeferredProbe(const Vector3f& centre, const Vector3f& extents, float blendDistance,
                                    const Vector3f& probePosition, bool boxProjection, const DeferredProbeView& view)
{
    DeferredProbePlan plan = {};
    const Vector3f reach(extents.x + blendDistance, extents.y + blendDistance, extents.z + blendDistance);
    plan.boxCentre = centre;
    plan.boxScale = Vector3f(2.0f * reach.x, 2.0f * reach.y, 2.0f * reach.z);
    plan.boxMin = Vector4f(centre.x - extents.x, centre.y - extents.y, centre.z - extents.z, 1.0f);
    plan.boxMax = Vector4f(centre.x + extents.x, centre.y + extents.y, centre.z + extents.z, 1.0f);
    plan.probePosition = Vector4f(probePosition.x, probePosition.y, probePosition.z, boxProjection ? 1.0f : 0.0f);
    // The shader divides by the blend distance.
    plan.blendPosition = Vector4f(0.0f, 0.0f, 0.0f, blendDistance > 0.001f ? blendDistance : 0.001f);

    const float depth = Dot(centre, view.axis) - Dot(view.position, view.axis);
    const float radius = Magnitude(reach);
    // With near 0.3 and far 1000, a probe at depth 10 with radius 5 tests 0.3003 >= 5 and 999 <=
    // 15, both false, so it is marked. At depth 3 the first test becomes 0.3003 >= -2, so it is
    // inside.
    plan.crossesNear = view.nearPlane * 1.001f >= depth - radius;
    plan.crossesFar = view.farPlane * 0.999f <= depth + radius;
    plan.asQuad = plan.crossesNear && plan.crossesFar;
    plan.marked = !plan.crossesNear && !plan.crossesFar;
    plan.inside = plan.crossesNear && !plan.crossesFar;
    // A box that crosses the far plane alone sets none of the three flags above and takes the
    // unmarked values here.
    plan.reference = plan.marked ? 128 | 16 : 128;
    plan.readMask = plan.marked ? 128 | 16 : 128;
    plan.writeMask = plan.marked ? 16 : 255;
    plan.stencilOp = plan.marked ? kStencilZero : kStencilKeep;
    return plan;
}
