/*
 * Keeps one process-wide pointer per optional module, with plain getters and setters, next to the
 * shared random state, the colour-space callback and two box helpers. Callers get whatever pointer
 * was stored last, or null before the first store. The random state is seeded once during static
 * initialisation, then advanced in place by whoever steps the reference it hands out. The box
 * helpers touch no shared state and work only on their arguments.
 */
#include "Runtime/Startup/ModuleInterfaces.h"

#include <cmath>
#include <ctime>
#include <initializer_list>
#include <limits>

namespace
{
// A setter just overwrites its slot: it neither deletes the previous object nor takes ownership of
// the new one.
IAnimationStateNetworkProvider* s_AnimationStateNetwork = nullptr;
IAnimation* s_Animation = nullptr;
IEnlighten* s_Enlighten = nullptr;
IIMGUI* s_IMGUI = nullptr;
IPhysics2D* s_Physics2D = nullptr;
IPhysics* s_Physics = nullptr;
TextRendering::ITextRendering* s_TextRendering = nullptr;
IRaycast* s_Raycast = nullptr;
IAudio* s_Audio = nullptr;

RandomState s_RandomState = {};
ColorSpaceSource s_ColorSpaceSource = nullptr;

// Its constructor runs during dynamic initialisation, after the zero state above is already in
// place, so the seed is not overwritten.
struct SeedAtLoad
{
    SeedAtLoad() { SeedRandomStateFromTime(); }
} s_SeedAtLoad;
} // namespace

IAnimationStateNetworkProvider* AnimationStateNetworkInterface() { return s_AnimationStateNetwork; }
void SetAnimationStateNetworkInterface(IAnimationStateNetworkProvider* module) { s_AnimationStateNetwork = module; }
IAnimation* AnimationInterface() { return s_Animation; }
void SetAnimationInterface(IAnimation* module) { s_Animation = module; }
IEnlighten* EnlightenInterface() { return s_Enlighten; }
void SetEnlightenInterface(IEnlighten* module) { s_Enlighten = module; }
IIMGUI* IMGUIInterface() { return s_IMGUI; }
void SetIMGUIInterface(IIMGUI* module) { s_IMGUI = module; }
IPhysics2D* Physics2DInterface() { return s_Physics2D; }
void SetPhysics2DInterface(IPhysics2D* module) { s_Physics2D = module; }
IPhysics* PhysicsInterface() { return s_Physics; }
void SetPhysicsInterface(IPhysics* module) { s_Physics = module; }
TextRendering::ITextRendering* TextRenderingInterface() { return s_TextRendering; }
void SetTextRenderingInterface(TextRendering::ITextRendering* module) { s_TextRendering = module; }
IRaycast* RaycastInterface() { return s_Raycast; }
void SetRaycastInterface(IRaycast* module) { s_Raycast = module; }
IAudio* AudioInterface() { return s_Audio; }
void SetAudioInterface(IAudio* module) { s_Audio = module; }

void* UnsetModuleInterfaceA() { return nullptr; }
void* UnsetModuleInterfaceB() { return nullptr; }
void* UnsetModuleInterfaceC() { return nullptr; }
void* UnsetModuleInterfaceD() { return nullptr; }
void* UnsetModuleInterfaceE() { return nullptr; }
void* UnsetModuleInterfaceF() { return nullptr; }

RandomState& RandomStateInstance() { return s_RandomState; }

void SeedRandomState(RandomState& state, uint32_t seed)
{
    state.x = seed;
    // Unsigned arithmetic wraps at 32 bits. Seed 0 gives x = 0, y = 1, so the state is never all
    // zero, a state xorshift could not leave.
    state.y = state.x * 1812433253u + 1u;
    state.z = state.y * 1812433253u + 1u;
    state.w = state.z * 1812433253u + 1u;
}

void SeedRandomStateFromTime()
{
    SeedRandomState(s_RandomState, static_cast<uint32_t>(std::time(nullptr)));
}

uint32_t StepRandomState(RandomState& state)
{
    // Taken from the old x before the words shift down. From (1, 0, 0, 0), t = 1 ^ 2048 = 2049 and
    // the new w is 2049 ^ 8 = 2057.
    const uint32_t t = state.x ^ (state.x << 11);
    state.x = state.y;
    state.y = state.z;
    state.z = state.w;
    state.w = state.w ^ (state.w >> 19) ^ t ^ (t >> 8);
    return state.w;
}

void SetColorSpaceSource(ColorSpaceSource source) { s_ColorSpaceSource = source; }

int CurrentColorSpace()
{
    return s_ColorSpaceSource != nullptr ? s_ColorSpaceSource() : -1;
}

SegmentBounds SegmentListBounds(const SegmentRecord* segments, int count)
{
    // Inverted infinities let the first value replace both limits without a special case.
    const float inf = std::numeric_limits<float>::infinity();
    SegmentBounds bounds = {{inf, inf, inf}, {-inf, -inf, -inf}};
    for (int i = 0; i < count; ++i)
        for (int axis = 0; axis < 3; ++axis)
            for (float value : {segments[i].start[axis], segments[i].end[axis]})
            {
                // fmin and fmax return the other operand when one is NaN, so a NaN coordinate
                // leaves the bounds unchanged.
                bounds.min[axis] = std::fmin(bounds.min[axis], value);
                bounds.max[axis] = std::fmax(bounds.max[axis], value);
            }
    return bounds;
}

bool SegmentOverlapsAnyBox(const SegmentRecord& segment, const CentredBox* boxes, int count)
{
    float centre[3];
    float halfSize[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // The signed extent finds the centre in either direction: start 4, end 0 gives extent -4,
        // centre 2, half-size 2.
        const float extent = segment.end[axis] - segment.start[axis];
        centre[axis] = segment.start[axis] + extent / 2.0f;
        halfSize[axis] = std::fabs(extent) / 2.0f;
    }
    for (int i = 0; i < count; ++i)
    {
        bool overlaps = true;
        // Stops at the first axis that separates the boxes. A diagonal segment can therefore match
        // a box that lies inside its bounds but off its line.
        for (int axis = 0; axis < 3 && overlaps; ++axis)
            overlaps = std::fabs(centre[axis] - boxes[i].centre[axis]) <= halfSize[axis] + boxes[i].halfSize[axis];
        if (overlaps)
            return true;
    }
    return false;
}
