// Sections: [Statics] property names, hooks, generator; [Curves]; [Simulation] targets, step,
// gusts, outputs; [Emitters]; [Manager].
#include "Runtime/Rendering/Trees/TreeWind.h"

#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Services/Containers/BlockPool.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>

// ---- [Statics] ----

FastPropertyName g_TreeWindPropertyNames[kWindOutputCount + 2];

namespace
{
// InitTreeWindStatics pairs these texts with g_TreeWindPropertyNames by position, so an insertion
// or a swap here shifts which id gets which name.
constexpr const char* kWindPropertyNames[kWindOutputCount + 2] = {
    "_ST_WindVector",        "_ST_WindGlobal",      "_ST_WindBranch",         "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",    "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple",   "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch",    "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble",   "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",    "_ST_WindAnimation",
    "_WindEnabled",
};

constinit StaticObject<WindEmitterList> s_EmitterList(kMemPhysics, 16);
TreeWindManager* s_Manager = nullptr;
BlockPool* s_LocalWindPool = nullptr;

// A zero vector stays zero instead of turning into NaN through a division by 0. The midpoint of
// two opposite directions is such a case.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length == 0.0f ? Vector3f(0, 0, 0) : v / length;
}

Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}

// The smooth-step through the logistic curve the gusts rise and fall along.
double Logistic(double u)
{
    // The exponent is 12u - 6, so the curve gives about 0.0025 at u = 0, 0.5 at 0.5 and 0.9975 at
    // 1. It comes close to its ends without reaching them.
    return 1.0 / (1.0 + std::exp(-(6.0 * u - 6.0 * (1.0 - u))));
}
} // namespace

void InitTreeWindStatics()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    for (int i = 0; i < kWindOutputCount + 2; ++i)
        g_TreeWindPropertyNames[i].Init(kWindPropertyNames[i]);
    // Nothing is created yet: the manager and the emitter list come into being when the start-up
    // hooks run.
    AddStartupShutdownHook(&TreeWindManager::Create, &TreeWindManager::Destroy, 0, nullptr);
    RegisterStaticObject(&s_EmitterList, "", "", kCreateAtStartup, 0);
}

TreeWindRandom TreeWindRandom::Seeded(uint32_t seed)
{
    TreeWindRandom r;
    r.x = seed;
    // Each word is derived from the one before. Even seed 0 gives y = 1, so the state is never all
    // zero, from which a xorshift generator could not get away.
    r.y = r.x * 1812433253u + 1u;
    r.z = r.y * 1812433253u + 1u;
    r.w = r.z * 1812433253u + 1u;
    return r;
}

// One stream for all winds: each draw a gust makes shifts the numbers the next wind gets.
TreeWindRandom& TreeWindRandom::Shared()
{
    static TreeWindRandom s_Shared = Seeded(0);
    return s_Shared;
}

float TreeWindRandom::Next()
{
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    // Keeps the low 23 bits and scales them, so the result runs from 0 to 1 with both ends
    // possible; 4194304 gives about 0.5.
    return float(w & 0x7FFFFFu) * 1.1920930e-7f;
}

// ---- [Curves] ----

float TreeWindCurve::Sample(float w) const
{
    // Ten samples lie 1/9 apart. For w = 0.5 the position is 4.5, so samples 4 and 5 count half
    // each. At w = 1 the position is 9, which has no upper neighbour, and the last sample is used
    // alone. Advance clamps w to 0..1 before it gets here.
    const int i = int(9.0f * w);
    int lower = i, upper = i + 1;
    float f = 9.0f * w - float(i);
    if (i > 8)
    {
        lower = upper = 9;
        f = 0.0f;
    }
    else if (i < 0)
    {
        lower = upper = 0;
        f = 0.0f;
    }
    return (1.0f - f) * samples[lower] + f * samples[upper];
}

// ---- [Simulation] ----

void TreeWind::SetDirectionAndStrength(const Vector3f& direction, float strength)
{
    const double c = m_Clock;
    // An unchanged target must not restart the transition; the manager passes one at every step,
    // and the wind would otherwise never arrive.
    if (direction.x != m_TargetDirection.x || direction.y != m_TargetDirection.y || direction.z != m_TargetDirection.z)
    {
        m_DirectionAtStart = m_Direction;
        m_DirectionStart = c;
        m_Midpoint = NormalizedOrZero((m_Direction + direction) * 0.5f);
        // For unit directions this is 0 when they agree, 0.5 at a right angle and 1 when they are
        // opposite.
        const float l = 1.0f - (Dot(m_Direction, direction) + 1.0f) * 0.5f;
        const float rd = params.directionResponse;
        // A turn takes between half and all of the response time. With a response of 2, a right
        // angle takes 1.5 and a full reversal 2.
        m_DirectionEnd = c + (rd * l + 0.5f * rd * (1.0f - l));
        m_TargetDirection = direction;
    }
    if (strength != m_TargetStrength)
    {
        m_StrengthStart = c;
        const float f = std::fabs(strength - m_Strength);
        const float rs = params.strengthResponse;
        // Same rule as for the direction, by the size of the change: from 0.2 to 0.8 with a
        // response of 2 it takes 1.2 + 0.4 = 1.6.
        m_StrengthEnd = c + (rs * f + 0.5f * rs * (1.0f - f));
        m_StrengthAtStart = m_Strength;
        m_TargetStrength = strength;
    }
}

void TreeWind::Advance(bool enabled, double t)
{
    // A clock of -1 means that no time has been set yet. The first step then covers no time,
    // instead of everything since time 0.
    const double delta = m_Clock == -1.0 ? 0.0 : t - m_Clock;
    m_Clock = t;
    if (!enabled)
    {
        // The clock has already moved on, so the first step after enabling again doesn't count the
        // disabled time in its delta. Phases and gust keep their values.
        PutOutputsAtRest();
        return;
    }
    // Runs before the strength is moved on, so gusts are sized against the strength of the
    // previous step.
    if (m_GustsEnabled)
        UpdateGusts(t, delta);

    // A transition without length counts as finished, which also avoids dividing by 0.
    float h = m_DirectionEnd == m_DirectionStart
                  ? 1.0f
                  : std::clamp(float((t - m_DirectionStart) / (m_DirectionEnd - m_DirectionStart)), 0.0f, 1.0f);
    // Half linear, half smooth-step: 0.25 becomes 0.125 + 0.078 = 0.203.
    h = 0.5f * h + 0.5f * h * h * (3.0f - 2.0f * h);
    // The turn runs in two legs, first to the midpoint and then to the target, and the result is
    // brought back to unit length below.
    const Vector3f d = h < 0.5f ? Lerp(m_DirectionAtStart, m_Midpoint, 2.0f * h)
                                : Lerp(m_Midpoint, m_TargetDirection, 2.0f * (h - 0.5f));
    m_Direction = NormalizedOrZero(d);

    // A transition of no length keeps the strength it started from.
    const float v = m_StrengthEnd == m_StrengthStart
                        ? 0.0f
                        : std::clamp(float((t - m_StrengthStart) / (m_StrengthEnd - m_StrengthStart)), 0.0f, 1.0f);
    const float blend = v * v * (3.0f - 2.0f * v);
    m_Strength = m_TargetStrength * blend + m_StrengthAtStart * (1.0f - blend);

    // Strength and gust together drive every curve, so their sum is held in the 0..1 range the
    // curves are sampled over.
    const float w = std::max(std::min(m_Strength + m_Gust, 1.0f), 0.0f);
    const float rollX = params.rollingSpeed * m_Direction.x * w;
    const float rollY = params.rollingSpeed * m_Direction.y * w;
    m_Rolling[0] = float(double(m_Rolling[0]) + delta * double(rollX));
    m_Rolling[1] = float(double(m_Rolling[1]) + delta * double(rollY));
    for (int n = 0; n < 10; ++n)
    {
        // Phases add up speed times elapsed time. Computing them as speed times the clock would
        // make them jump whenever the wind, and with it the speed, changes.
        m_PhaseIncrements[n] = float(delta * double(params.phaseSpeed[n].Sample(w)));
        m_Phases[n] += m_PhaseIncrements[n];
    }
    FillOutputs(w);
}

// A gust rises until m_GustRiseEnd, holds until m_GustHoldEnd and falls until m_GustFallEnd.
// During the hold neither branch at the end applies, and m_Gust simply keeps its value.
void TreeWind::UpdateGusts(double t, double delta)
{
    TreeWindRandom& random = TreeWindRandom::Shared();
    // A new gust can start once the last one has fallen, or replace it during its hold, but not
    // while one is rising or falling.
    if (t > m_GustFallEnd || (t > m_GustRiseEnd && t < m_GustHoldEnd))
    {
        const double r = random.Next();
        // For a positive delta it cancels out, so a frequency of 5 starts a gust in about 5 of 100
        // eligible steps. With a delta of 0 both sides are 0 and none starts.
        if ((1.0 - r) * delta < double(params.gustFrequency * delta * 0.01f))
        {
            m_GustStart = t;
            // The rise begins at the present gust, which is not 0 when an earlier gust is cut
            // short in its hold.
            m_GustAtStart = m_Gust;
            const double r1 = random.Next();
            m_GustTarget = r1 * params.gustStrengthMin + (1.0 - r1) * params.gustStrengthMax;
            // Leaves room for the strength: at strength 0.7 a drawn target of 0.5 is cut to 0.3,
            // so the two add up to no more than 1.
            if (m_GustTarget > 1.0 - m_Strength)
                m_GustTarget = 1.0 - m_Strength;
            const double rs = params.strengthResponse;
            const double span = std::fabs(m_GustTarget - m_Strength);
            // Between half and all of the response time, growing with the gap between target and
            // strength. Rise and fall are multiples of it: with d = 1 and scalars of 1, the rise
            // takes 1 to 2 and the fall 2 to 3.
            const double d = rs * span + 0.5 * rs * (1.0 - span);
            const double k = m_GustTarget > m_Gust ? params.gustRiseScalar : params.gustFallScalar;
            const double r2 = random.Next();
            m_GustRiseEnd = t + k * (r2 * d + (1.0 - r2) * 2.0 * d);
            const double r3 = random.Next();
            m_GustHoldEnd = m_GustRiseEnd + (r3 * params.gustDurationMin + (1.0 - r3) * params.gustDurationMax);
            const double r4 = random.Next();
            m_GustFallEnd = m_GustHoldEnd + params.gustFallScalar * (r4 * 2.0 * d + (1.0 - r4) * 3.0 * d);
        }
    }
    if (t < m_GustRiseEnd)
    {
        const double u = (t - m_GustStart) / (m_GustRiseEnd - m_GustStart);
        const double l = Logistic(u);
        m_Gust = float(m_GustTarget * l + m_GustAtStart * (1.0 - l));
    }
    else if (t > m_GustHoldEnd && m_GustFallEnd > 0.0 && m_GustFallEnd > m_GustHoldEnd)
    {
        const double u = (t - m_GustHoldEnd) / (m_GustFallEnd - m_GustHoldEnd);
        // The linear half brings the fall nearer to its end than the logistic curve alone would:
        // at u = 1, g is about 0.9988. Past the fall's end u goes on growing, g exceeds 1, and the
        // clamp below holds the gust at 0.
        const double g = 0.5 * u + 0.5 * Logistic(u);
        m_Gust = float(m_GustTarget * (1.0 - g));
    }
    m_Gust = std::max(std::min(m_Gust, 1.0f), 0.0f);
}

Vector3f TreeWind::ComputeBranchAnchor() const
{
    // The offset tilts the wind direction up or down before it is normalised. If that leaves
    // nothing, the anchor is just anchorBase.
    const Vector3f v =
        NormalizedOrZero(Vector3f(m_Direction.x, m_Direction.y + params.anchorOffset, m_Direction.z));
    return params.anchorBase + v * params.anchorLength * params.anchorDistanceScale;
}

// Writes only the components named here. Others keep what FillOutputs last put there, such as the
// anchor's length in w.
void TreeWind::PutOutputsAtRest()
{
    Vector4f* o = m_Outputs;
    o[kWindVector] = Vector4f(1, 0, 0, 0);
    // Matches the layout in FillOutputs: phase 0, distance 0, inverse height 1, exponent 1.
    o[kWindGlobal] = Vector4f(0, 0, 1, 1);
    for (TreeWindOutput zero : {kWindBranch, kWindBranchTwitch, kWindLeaf1Tumble, kWindLeaf2Tumble})
        o[zero] = Vector4f(0, 0, 0, 0);
    for (TreeWindOutput xy : {kWindBranchWhip, kWindTurbulences})
        o[xy].x = o[xy].y = 0.0f;
    for (TreeWindOutput xyz : {kWindBranchAnchor, kWindBranchAdherences, kWindLeaf1Twitch, kWindLeaf2Twitch})
        o[xyz].x = o[xyz].y = o[xyz].z = 0.0f;
    for (TreeWindOutput ripple : {kWindLeaf1Ripple, kWindLeaf2Ripple})
    {
        o[ripple].x = o[ripple].y = 0.0f;
        o[ripple].z = 1.0f;
    }
    o[kWindFrondRipple] = Vector4f(0, 0, 0, 1);
}

void TreeWind::FillOutputs(float w)
{
    const TreeWindParameters& p = params;
    Vector4f* o = m_Outputs;
    // Answers 10 * factor / speed, so faster phases get a smaller value: speed 2 and factor 0.5
    // give 2.5.
    auto throttle = [&](int phase, float factor) {
        const float s = p.phaseSpeed[phase].Sample(w);
        // A phase too slow to divide by gives no twitch.
        return s < 1.1920929e-7f ? 0.0f : (1.0f / s) * factor * 10.0f;
    };
    o[kWindVector] = Vector4f(m_Direction.x, m_Direction.y, m_Direction.z, w);
    // The height is passed as its reciprocal, with 1 standing in for a height of 0. Phase 0 is the
    // global one, 1 and 2 belong to the branches and 9 to the fronds.
    o[kWindGlobal] = Vector4f(m_Phases[0], p.globalDistance.Sample(w), p.globalHeight == 0.0f ? 1.0f : 1.0f / p.globalHeight,
                              p.globalHeightExponent);
    o[kWindBranch] = Vector4f(m_Phases[1], p.branch1Distance.Sample(w), m_Phases[2], p.branch2Distance.Sample(w));
    o[kWindBranchTwitch] = Vector4f(p.branch1Twitch[0], p.branch1Twitch[1], p.branch2Twitch[0], p.branch2Twitch[1]);
    o[kWindBranchWhip].x = p.branch1Whip.Sample(w);
    o[kWindBranchWhip].y = p.branch2Whip.Sample(w);
    const Vector3f a = ComputeBranchAnchor();
    const float length = Magnitude(a);
    // Unit direction in xyz and length in w, so multiplying them gives the anchor back. An anchor
    // at the origin has no direction and gives zeros.
    o[kWindBranchAnchor] =
        length == 0.0f ? Vector4f(0, 0, 0, 0) : Vector4f(a.x / length, a.y / length, a.z / length, length);
    o[kWindBranchAdherences].x = p.branch1Adherence.Sample(w);
    o[kWindBranchAdherences].y = p.branch2Adherence.Sample(w) * (p.options[3] ? p.anchorLength : 1.0f);
    o[kWindBranchAdherences].z = p.branch3Adherence.Sample(w) * (p.options[9] ? p.anchorLength : 1.0f);
    o[kWindTurbulences].x = p.branch1Turbulence;
    o[kWindTurbulences].y = p.branch2Turbulence;
    // Each leaf group takes three phases in a row: ripple, tumble, twitch (3-5, then 6-8).
    const TreeWindOutput leafOutputs[2][3] = {{kWindLeaf1Ripple, kWindLeaf1Tumble, kWindLeaf1Twitch},
                                              {kWindLeaf2Ripple, kWindLeaf2Tumble, kWindLeaf2Twitch}};
    for (int g = 0; g < 2; ++g)
    {
        const TreeWindLeafParameters& leaf = p.leaves[g];
        const int phase = 3 + 3 * g;
        Vector4f& ripple = o[leafOutputs[g][0]];
        ripple.x = m_Phases[phase];
        ripple.y = leaf.ripple.Sample(w);
        ripple.z = leaf.rippleScalar;
        o[leafOutputs[g][1]] =
            Vector4f(m_Phases[phase + 1], leaf.tumble[0].Sample(w), leaf.tumble[1].Sample(w), leaf.tumble[2].Sample(w));
        Vector4f& twitch = o[leafOutputs[g][2]];
        twitch.x = leaf.twitch.Sample(w);
        twitch.y = throttle(phase + 2, leaf.twitchFactor);
        twitch.z = m_Phases[phase + 2];
    }
    o[kWindFrondRipple] =
        Vector4f(m_Phases[9], p.frondRipple.Sample(w), p.frondRippleScalars[0], p.frondRippleScalars[1]);
}

// ---- [Emitters] ----

bool WindEmitter::Contribution(const WindEmitter& emitter, const AABB& bounds, Vector3f& direction, float& strength)
{
    if (emitter.transform == nullptr)
        return false;
    // Mode 0 blows the same way everywhere and never looks at the bounds, which is why
    // GetGlobalWind can pass an empty box.
    if (emitter.mode == 0)
    {
        direction = NormalizedOrZero(emitter.transform->TransformDirection(Vector3f(0, 0, 1)));
        strength = emitter.strength;
        return true;
    }
    const Vector3f p = emitter.transform->GetWorldPosition();
    const float d2 = SqrDistancePointAABB(p, bounds);
    // Tests whether the box lies within the radius: at radius 10, distance 6 leaves 0.64 and
    // passes, distance 10 leaves 0 and fails. Written as a negation it also turns away the NaN
    // that radius 0 at distance 0 produces. Inside, the strength is not reduced with distance.
    if (!(1.0f - d2 / (emitter.radius * emitter.radius) > 0.0f))
        return false;
    // Aims above the box's centre by half its extent: centre height 4 and extent 3 give 5.5.
    const Vector3f raised(bounds.m_Center.x, bounds.m_Center.y + bounds.m_Extent.y * 0.5f, bounds.m_Center.z);
    direction = NormalizedOrZero(raised - p);
    strength = emitter.strength;
    return true;
}

WindEmitterList::WindEmitterList()
{
    // The head is a sentinel that closes the ring, so Add and Remove need no special case for an
    // empty list. It has no emitter, and walks must stop on reaching it.
    head.prev = head.next = &head;
    head.emitter = nullptr;
}

// The nodes are not owned, so they are only unlinked. A null next is what lets a later Remove on
// such a node return at once.
WindEmitterList::~WindEmitterList()
{
    WindEmitterNode* node = head.next;
    while (node != &head)
    {
        WindEmitterNode* next = node->next;
        node->prev = node->next = nullptr;
        node = next;
    }
    head.prev = head.next = &head;
}

// Appends at the end. The node must not be linked already, or its old neighbours would go on
// pointing at it. Node and emitter have to stay alive until Remove.
void WindEmitterList::Add(WindEmitterNode& node, WindEmitter& emitter)
{
    node.emitter = &emitter;
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}

void WindEmitterList::Remove(WindEmitterNode& node)
{
    if (node.next == nullptr)
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

WindEmitterList* GetWindEmitterList()
{
    return s_EmitterList.Get();
}

Vector3f SampleWindEmitters(const AABB& bounds, int mode)
{
    Vector3f sum(0, 0, 0);
    WindEmitterList* list = GetWindEmitterList();
    if (list == nullptr)
        return sum;
    for (WindEmitterNode* node = list->head.next; node != &list->head; node = node->next)
    {
        Vector3f direction;
        float strength = 0.0f;
        // The contributions are added as vectors, so opposing winds weaken each other: 0.6 one way
        // and 0.2 the other leave 0.4.
        if (node->emitter->mode == mode && WindEmitter::Contribution(*node->emitter, bounds, direction, strength))
            sum = sum + direction * strength;
    }
    return sum;
}

// ---- [Manager] ----

TreeWindManager::TreeWindManager() : m_Entries(kMemTerrain), m_LocalWinds(kMemTerrain) {}

TreeWindManager::~TreeWindManager() = default;

TreeWindManager* TreeWindManager::Instance()
{
    return s_Manager;
}

// A second call changes nothing. The frame hook is set last, when the manager it uses exists.
void TreeWindManager::Create(void*)
{
    if (s_Manager != nullptr)
        return;
    s_LocalWindPool = OLVEX_NEW(BlockPool, kMemPoolAlloc)(0, "TreeLocalWind", int(sizeof(TreeLocalWind)),
                                                         20 * int(sizeof(TreeLocalWind)), kMemTerrain, 16);
    s_Manager = OLVEX_NEW(TreeWindManager, kMemTerrain)();
    GetPlayerLoopHookTable().hooks[kTreeWindHookSlot] = &TreeWindManager::FrameHook;
}

void TreeWindManager::Destroy(void*)
{
    // Clears the slot only if it still holds this class's function, leaving a hook set by someone
    // else in place.
    if (GetPlayerLoopHookTable().hooks[kTreeWindHookSlot] == &TreeWindManager::FrameHook)
        GetPlayerLoopHookTable().hooks[kTreeWindHookSlot] = nullptr;
    if (s_Manager != nullptr)
        OLVEX_DELETE(s_Manager, kMemTerrain);
    if (s_LocalWindPool != nullptr)
        OLVEX_DELETE(s_LocalWindPool, kMemPoolAlloc);
    // Cleared so that Instance answers null and a later Create starts afresh.
    s_Manager = nullptr;
    s_LocalWindPool = nullptr;
}

void TreeWindManager::FrameHook()
{
    if (s_Manager == nullptr)
        return;
    const TimeManager* time = TimeManagerInstance();
    s_Manager->Update(time != nullptr ? float(time->GetTime()) : 0.0f);
}

// Marks entries only; local winds carry their own flag. The request lasts for one Update, and a
// wind without an entry is ignored.
void TreeWindManager::RequestUpdate(TreeWind& wind)
{
    for (Entry& entry : m_Entries)
        if (entry.wind == &wind)
            entry.updateRequested = true;
}

// Answers null when there is no pool. The local wind keeps a pointer to the wind, which must
// therefore outlive it, and merely follows the clock until its flag is set.
TreeLocalWind* TreeWindManager::CreateLocalWind(TreeWind& wind, const AABB& bounds)
{
    if (s_LocalWindPool == nullptr)
        return nullptr;
    auto* local = new (s_LocalWindPool->AllocateBlock()) TreeLocalWind{bounds, &wind, false};
    m_LocalWinds.push_back(local);
    return local;
}

void TreeWindManager::DestroyLocalWind(TreeLocalWind* local)
{
    // Looking the pointer up first makes null, unknown and already destroyed ones harmless. It
    // leaves the list before its block is freed, so Update can't reach a freed block.
    auto found = std::find(m_LocalWinds.begin(), m_LocalWinds.end(), local);
    if (found == m_LocalWinds.end())
        return;
    m_LocalWinds.erase(found);
    if (s_LocalWindPool != nullptr)
        s_LocalWindPool->Free(local);
}

Vector3f TreeWindManager::GetGlobalWind()
{
    // The emitters are sampled at most once for each value of m_LastUpdateTime. The flag covers
    // the first call, when no stamp has been taken.
    if (!m_HasCachedGlobalWind || m_CachedStamp != m_LastUpdateTime)
    {
        m_CachedGlobalWind = SampleWindEmitters(AABB{}, 0);
        m_CachedStamp = m_LastUpdateTime;
        m_HasCachedGlobalWind = true;
    }
    return m_CachedGlobalWind;
}

void TreeWindManager::StepWind(TreeWind& wind, const Vector3f& v, float time)
{
    const float length = Magnitude(v);
    // Splits the wind into unit direction and strength: (0.3, 0, 0.4) becomes (0.6, 0, 0.8) at
    // 0.5. In a calm the direction can't be derived, so the old target stays and only the strength
    // dies down.
    if (length > 1e-6f)
        wind.SetDirectionAndStrength(v / length, length);
    else
        wind.SetDirectionAndStrength(wind.GetTargetDirection(), 0.0f);
    wind.Advance(true, time);
}

void TreeWindManager::Update(float time)
{
    const Vector3f g = GetGlobalWind();
    // Winds not asked for a step only follow the clock, so their next step covers one frame.
    auto step = [&](TreeWind& wind, bool& requested, const Vector3f& target) {
        if (requested)
            StepWind(wind, target, time);
        else
            wind.SetClock(time);
        // Cleared in both cases, so a wind has to be requested again for each frame in which it
        // should move.
        requested = false;
    };
    for (Entry& entry : m_Entries)
        step(*entry.wind, entry.updateRequested, g);
    for (TreeLocalWind* local : m_LocalWinds)
    {
        // Only a local wind that steps needs the spherical emitters around it.
        const Vector3f target = local->updateRequested ? g + SampleWindEmitters(local->bounds, 1) : g;
        step(*local->wind, local->updateRequested, target);
    }
    // Set at the end because GetGlobalWind compares against it; the new time makes the next call
    // sample the emitters again.
    m_LastUpdateTime = time;
}
