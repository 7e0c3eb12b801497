#pragma once
// Tree wind: the simulation of one tree's wind for the tree shaders (`TreeWind`), the process-wide
// manager that gives every simulation asking for it a target from the scene's wind emitters once a
// frame and steps it (`TreeWindManager`), the local winds that add a tree's bounds so spherical
// emitters near it count (`TreeLocalWind`), and the emitter list the manager reads.
//
// A simulation eases towards its target direction and strength, adds random gusts and turns the
// result into fifteen 4-float vectors named after the wind shader properties ("_ST_WindVector" and
// the rest, `TreeWindOutput`). No registered class creates simulations, local winds or emitters:
// the manager starts with the engine (a start-up hook), runs its frame step over empty lists and
// is destroyed at shutdown. `InitTreeWindStatics` interns the property names and registers the
// hooks; the rendering area's class publication calls it once, before the start-up hooks run.
//
// Threads: main thread only (hooks, the player-loop step). The gust random generator is one for
// every simulation, without a lock. Failures: none; running out of memory ends the process.

#include "Runtime/Device/FastPropertyName.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Vector.h"

#include <cstdint>

class BlockPool;
class Transform;

// One xorshift128 generator, seeded with 0 (each next word = previous x 1812433253 + 1).
struct TreeWindRandom
{
    uint32_t x, y, z, w;

    static TreeWindRandom Seeded(uint32_t seed);
    // The generator every simulation draws its gusts from, seeded at its first use.
    static TreeWindRandom& Shared();
    // The next value in [0, 1]: the low 23 bits of the new last word over 2^23 - 1.
    float Next();
};

// Ten samples of a parameter over the effective wind strength 0..1.
struct TreeWindCurve
{
    float samples[10];
    // Linear between the two samples around 9w; w at or past 1 gives sample 9, below 0 sample 0.
    float Sample(float w) const;
};

enum TreeWindOutput
{
    kWindVector,
    kWindGlobal,
    kWindBranch,
    kWindBranchTwitch,
    kWindBranchWhip,
    kWindBranchAnchor,
    kWindBranchAdherences,
    kWindTurbulences,
    kWindLeaf1Ripple,
    kWindLeaf1Tumble,
    kWindLeaf1Twitch,
    kWindLeaf2Ripple,
    kWindLeaf2Tumble,
    kWindLeaf2Twitch,
    kWindFrondRipple,
    kWindOutputCount
};

// The property names of the outputs, in output order, then "_ST_WindAnimation" and "_WindEnabled"
// (which nothing here fills).
extern FastPropertyName g_TreeWindPropertyNames[kWindOutputCount + 2];

// One leaf group's parameters (two groups, in order).
struct TreeWindLeafParameters
{
    TreeWindCurve ripple;   // ripple .y
    TreeWindCurve tumble[3]; // tumble .y, .z, .w
    TreeWindCurve twitch;   // twitch .x
    float twitchFactor;     // twitch throttle
    float unread[4];
    float rippleScalar; // ripple .z
};

// The simulation's parameters, in their stored order; comments name the output they reach.
struct TreeWindParameters
{
    float strengthResponse;    // seconds of strength transitions, gust rise and fall
    float directionResponse;   // seconds of direction transitions
    float anchorOffset;        // added to the direction's y for the branch anchor
    float anchorDistanceScale; // branch anchor
    TreeWindCurve phaseSpeed[10];
    float globalHeight;         // global .z as its reciprocal
    float globalHeightExponent; // global .w
    TreeWindCurve globalDistance;   // global .y
    TreeWindCurve branch1Adherence; // adherences .x
    TreeWindCurve branch1Distance;  // branch .y
    TreeWindCurve branch2Adherence; // adherences .y
    TreeWindCurve branch1Whip;      // whip .x
    float branch1Turbulence;        // turbulences .x
    float branch1Twitch[2];         // twitch .x, .y
    TreeWindCurve branch2Distance;  // branch .w
    TreeWindCurve branch3Adherence; // adherences .z
    TreeWindCurve branch2Whip;      // whip .y
    float branch2Turbulence;        // turbulences .y
    float branch2Twitch[2];         // twitch .z, .w
    TreeWindLeafParameters leaves[2];
    TreeWindCurve frondRipple;      // frond ripple .y
    float frondRippleScalars[2];    // frond ripple .z, .w
    float frondUnread[4];
    float rollingSpeed;
    float rollingUnread[5];
    float gustFrequency;
    float gustStrengthMin, gustStrengthMax;
    float gustDurationMin, gustDurationMax;
    float gustRiseScalar, gustFallScalar;
    Vector3f anchorBase;
    float anchorLength;
    // Option 3 scales adherences .y and option 9 adherences .z by the anchor length.
    bool options[22];
};

class TreeWind
{
public:
    TreeWind() = default;

    // Starts a direction transition when any component differs from the target direction, and a
    // strength transition when the strength differs from the target strength.
    void SetDirectionAndStrength(const Vector3f& direction, float strength);
    // One step at `time`; not enabled, it only sets the clock and puts the outputs at rest.
    void Advance(bool enabled, double time);
    // The clock alone, so the next step's delta does not cover the time spent without steps.
    void SetClock(double time) { m_Clock = time; }
    void UpdateGusts(double time, double delta);
    Vector3f ComputeBranchAnchor() const;

    TreeWindParameters params = {};

    const Vector4f& Output(TreeWindOutput which) const { return m_Outputs[which]; }
    const Vector3f& GetDirection() const { return m_Direction; }
    const Vector3f& GetTargetDirection() const { return m_TargetDirection; }
    float GetStrength() const { return m_Strength; }
    float GetGust() const { return m_Gust; }
    float GetPhase(int n) const { return m_Phases[n]; }
    double GetClock() const { return m_Clock; }
    void EnableGusts(bool enabled) { m_GustsEnabled = enabled; }

private:
    void PutOutputsAtRest();
    void FillOutputs(float w);

    float m_Strength = 0.0f;
    Vector3f m_Direction = Vector3f(0, 0, 0);
    double m_Clock = -1.0; // -1: no step yet
    bool m_GustsEnabled = false;
    float m_Gust = 0.0f;
    double m_GustTarget = 0.0, m_GustRiseEnd = 0.0, m_GustFallEnd = 0.0, m_GustStart = 0.0, m_GustAtStart = 0.0,
           m_GustHoldEnd = 0.0;
    float m_TargetStrength = 0.0f;
    double m_StrengthStart = 0.0, m_StrengthEnd = 0.0;
    float m_StrengthAtStart = 0.0f;
    Vector3f m_TargetDirection = Vector3f(0, 0, 0), m_Midpoint = Vector3f(0, 0, 0);
    double m_DirectionStart = 0.0, m_DirectionEnd = 0.0;
    Vector3f m_DirectionAtStart = Vector3f(0, 0, 0);
    float m_Rolling[2] = {};
    float m_PhaseIncrements[10] = {};
    float m_Phases[10] = {};
    Vector4f m_Outputs[kWindOutputCount] = {};
};

// A wind emitter as the manager reads it: mode 0 blows along its transform's forward axis
// everywhere, any other mode from its position over `radius` (no fall-off inside).
struct WindEmitter
{
    int32_t mode = 0;
    float radius = 0.0f;
    float strength = 0.0f;
    Transform* transform = nullptr;

    // Whether it reaches `bounds`, with the direction and strength it gives there.
    static bool Contribution(const WindEmitter& emitter, const AABB& bounds, Vector3f& direction, float& strength);
};

// The process's emitters, in one circular list with a sentinel head (created by a start-up hook,
// which the rendering area's statics register).
struct WindEmitterNode
{
    WindEmitterNode* prev;
    WindEmitterNode* next;
    WindEmitter* emitter;
};
struct WindEmitterList
{
    WindEmitterNode head;
    WindEmitterList();
    // Unlinks every node without freeing it: the nodes belong to their emitters.
    ~WindEmitterList();
    void Add(WindEmitterNode& node, WindEmitter& emitter);
    static void Remove(WindEmitterNode& node);
};
// The list, or null before the start-up hooks and after shutdown.
WindEmitterList* GetWindEmitterList();
// The sum over the emitters of that mode of direction x strength; (0, 0, 0) without any.
Vector3f SampleWindEmitters(const AABB& bounds, int mode);

struct TreeLocalWind
{
    AABB bounds;
    TreeWind* wind;
    bool updateRequested;
};

class TreeWindManager
{
public:
    TreeWindManager();
    ~TreeWindManager();

    struct Entry
    {
        TreeWind* wind; // not owned
        bool updateRequested;
    };

    // Every wind asking for an update gets the emitters' target and a step; the others only follow
    // the clock.
    void Update(float time);
    // The directional emitters' sum, computed at most once per update.
    Vector3f GetGlobalWind();

    void AddWind(TreeWind& wind) { m_Entries.push_back(Entry{&wind, false}); }
    void RequestUpdate(TreeWind& wind);
    // A local wind from the manager's pool, or back to it.
    TreeLocalWind* CreateLocalWind(TreeWind& wind, const AABB& bounds);
    void DestroyLocalWind(TreeLocalWind* local);

    size_t EntryCount() const { return m_Entries.size(); }
    size_t LocalWindCount() const { return m_LocalWinds.size(); }
    float GetLastUpdateTime() const { return m_LastUpdateTime; }

    // The process's manager, or null outside the engine's life.
    static TreeWindManager* Instance();
    // The start-up and shutdown work: the local-wind pool, the manager and its frame hook.
    static void Create(void*);
    static void Destroy(void*);
    // The player-loop step: Update with the time manager's current time.
    static void FrameHook();

private:
    void StepWind(TreeWind& wind, const Vector3f& v, float time);

    dynamic_array<Entry> m_Entries;
    dynamic_array<TreeLocalWind*> m_LocalWinds;
    Vector3f m_CachedGlobalWind = Vector3f(0, 0, 0);
    float m_CachedStamp = 0.0f;
    bool m_HasCachedGlobalWind = false; // there is no cached value at creation
    float m_LastUpdateTime = 0.0f;
};

// The player-loop slot the manager's frame hook takes: once a frame, just before the script updates.
constexpr int kTreeWindHookSlot = 32;

// Interns the wind property names and registers the manager's and the emitter list's start-up and
// shutdown hooks (order 0). Once per process; later calls do nothing.
void InitTreeWindStatics();
