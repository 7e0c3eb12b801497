#include "Runtime/Animation/Movanto/MotionOutput.h"

namespace movanto
{
namespace
{
// The seven transforms from motionX to targetX.
void SetMotionTransforms(MotionOutput& out, const XForm& x)
{
    out.motionX = out.motionStartX = out.motionStopX = out.previousRootX = x;
    out.leftFootX = out.rightFootX = out.targetX = x;
}
} // namespace

void CreateMotionOutputRecord(MotionOutput& out)
{
    out.deltaTime = 0.0f;
    out.m_Unused = 0.0f;
    out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.previousMotionX = XFormIdentity();
    SetMotionTransforms(out, XFormIdentity());
    out.gravityWeight = out.planarWeight = 0.0f;
    out.leftFootSpeedT = out.leftFootSpeedQ = out.rightFootSpeedT = out.rightFootSpeedQ = 0.0f;
}

void ResetMotionOutput(MotionOutput& out)
{
    out.deltaTime = 0.0f;
    out.m_Unused = 0.0f;
    out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    SetMotionTransforms(out, XFormIdentity());
    out.gravityWeight = out.planarWeight = 0.0f;
}

void ResetMotionOutputForAccumulation(MotionOutput& out)
{
    out.velocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    out.angularVelocity = float4{0.0f, 0.0f, 0.0f, 0.0f};
    SetMotionTransforms(out, XForm{{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
    out.gravityWeight = out.planarWeight = 0.0f;
    out.leftFootSpeedT = out.leftFootSpeedQ = out.rightFootSpeedT = out.rightFootSpeedQ = 0.0f;
}

void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool hasRootMotion, bool isHuman,
                      const HumanPoseMask& mask)
{
    const bool root = MaskBit(mask, kMaskRootBit);
    if (hasRootMotion || (isHuman && root))
    {
        destination.velocity = source.velocity;
        destination.angularVelocity = source.angularVelocity;
        destination.gravityWeight = source.gravityWeight;
    }
    if (hasRootMotion)
    {
        destination.motionX = source.motionX;
        destination.motionStartX = source.motionStartX;
        destination.motionStopX = source.motionStopX;
    }
    if (isHuman)
    {
        if (root)
        {
            destination.previousRootX = source.previousRootX;
            destination.targetX = source.targetX;
        }
        if (MaskHasLeftFootGoal(mask))
            destination.leftFootX = source.leftFootX;
        if (MaskHasRightFootGoal(mask))
            destination.rightFootX = source.rightFootX;
        destination.planarWeight = source.planarWeight;
        destination.leftFootSpeedT = source.leftFootSpeedT;
        destination.leftFootSpeedQ = source.leftFootSpeedQ;
        destination.rightFootSpeedT = source.rightFootSpeedT;
        destination.rightFootSpeedQ = source.rightFootSpeedQ;
    }
}
} // namespace movanto
