#pragma once
// ReflectionProbeManager: the process-wide keeper of reflection probes. It holds the default
// reflection the render settings hand it (the sky's or a custom cube map, with an intensity) and
// the default blend data every drawn object receives when no probe reaches it; mirrors the
// active probes' boxes and textures into flat arrays; picks and blends up to two probes for each
// drawn object; and renders real-time probes with a hidden camera ("Reflection Probes Camera"),
// prefiltering their mip chains (CubemapFiltering.h), all at once or spread over frames. Card
// probes (kind 1) keep arrays of their own and render once, orthographically, into flat textures.
//
// Probe components are not among this build's classes: whoever makes probes fills
// `ReflectionProbe` records and adds them while they are active (AddProbe / RemoveProbe).
//
// Made and freed with the render settings class. Threads: main thread only. Failures: a default
// texture that does not resolve is replaced by the built-in black cube; a probe of an unknown
// mode logs "Unknown probe mode: %d" and shows texture 0; with real-time probes off in the
// quality settings requests wait until they are on.

#include "Runtime/Objects/BaseObject.h"
#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

#include <cstdint>
#include <deque>
#include <vector>

class BaseRenderer;
class Camera;
class RenderTexture;
struct AABB;

// One probe as a drawn object receives it.
struct ReflectionProbeSlot
{
    Vector3f boxCenter;
    Vector3f boxExtents;
    int32_t textureID;
    Vector4f hdrDecode;
    Vector3f probePosition;
    float boxProjection;
};

// What a drawn object receives: two slots and the factor between them.
struct ProbeBlendData
{
    ReflectionProbeSlot slots[2];
    float blendFactor;
};
static_assert(sizeof(ProbeBlendData) == 124);

struct ProbeRenderData;

// Where a card probe stands and which way it faces (its object's world matrix without scale).
struct CardProbePlacement
{
    Vector3f position;
    Vector3f forward;
};

// A card probe as the loops read it: its right and up axes over its object's scale (at least a
// hundredth each), so a world offset projects onto the card's unit square; its texture.
struct CardProbeData
{
    Vector3f right;
    Vector3f up;
    int32_t textureID;
    Vector4f hdrDecode;
};

// The members of a probe component the manager reads.
struct ReflectionProbe
{
    int32_t kind = 0;        // 0 cube, 1 card
    int32_t mode = 0;        // 0 baked, 1 real-time, 2 custom
    int32_t refreshMode = 0; // 1: every frame (real-time probes)
    int32_t timeSlicing = 0; // 0 all faces in one step, 1 one face per step, 2 none (one request)
    int32_t resolution = 128;
    int32_t importance = 1;
    Vector3f boxSize = Vector3f(10.0f, 10.0f, 10.0f);
    Vector3f boxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    float nearClip = 0.3f, farClip = 1000.0f, shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t clearFlags = 1;
    ColorRGBA backgroundColor = ColorRGBA(0.192f, 0.302f, 0.475f, 0.0f);
    InstanceID bakedTexture = 0, customTexture = 0;
    float intensity = 1.0f;
    bool hdr = false, boxProjection = false, occlusionCulling = true;
    // Where it stands, and its game object (an anchor with its own probe finds it by this).
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    InstanceID gameObject = 0;

    // Render state.
    bool pending = false;
    int32_t lastRenderedFrame = -1, lastRequestedFrame = -1;
    int64_t arrayIndex = -1;
    bool scheduled = false;
    RenderTexture* realtimeTexture = nullptr; // owned; made on demand
    ProbeRenderData* renderData = nullptr;    // while a render is in flight
    InstanceID targetTexture = 0;             // finished renders go here when it resolves
    bool realtimeHasContent = false;

    // Mode 2 the custom texture, 1 the real-time one once it has content (else the black cube),
    // 0 the baked one; any other mode: "Unknown probe mode: %d" and 0.
    InstanceID GetTexture() const;
    Vector4f GetHDRDecode() const;
    // Centre = position + box offset, extents = |box size| / 2.
    void GetBox(Vector3f& centre, Vector3f& extents) const;
};

// Pooled by description: two textures a render draws and filters with.
struct ProbeRenderData
{
    int32_t kind, resolution, colorSpace;
    bool hdr, srgb;
    bool free;
    RenderTexture* a;
    RenderTexture* b;
};

struct ProbeUpdate
{
    ReflectionProbe* probe;
    int32_t faceMask; // bit k: cube face k
    int32_t step;     // 0 render faces, 1 first convolution, 2 finish, 3 everything
    bool operator==(const ProbeUpdate&) const = default;
};

class ReflectionProbeManager
{
public:
    ReflectionProbeManager() = default;
    ~ReflectionProbeManager();
    ReflectionProbeManager(const ReflectionProbeManager&) = delete;
    ReflectionProbeManager& operator=(const ReflectionProbeManager&) = delete;

    static void Create();
    static void Destroy();

    // The active probes (in the order added).
    void AddProbe(ReflectionProbe* probe);
    void RemoveProbe(ReflectionProbe* probe);
    const std::vector<ReflectionProbe*>& Probes() const { return m_Probes; }

    // Once per frame: probes rendering every frame are asked again, the arrays rebuilt, and with
    // real-time probes on every immediate request and the oldest time-sliced one run.
    void Update();
    // Queues a probe's render (see the time-slicing modes); a render already pending is left as it
    // is unless forced. Answers the frame of the request.
    int32_t RenderProbe(ReflectionProbe* probe, int timeSlicing, InstanceID target, bool force);
    // The one or two probes reaching an object's box (centre, extents), with the factor between
    // them; anchor: a transform whose game object's own cube probe wins, else whose position
    // stands for the box's centre. Usage 2 blends one probe with the sky.
    void GetBlendData(const Vector3f& centre, const Vector3f& extents, InstanceID anchor, int usage,
                      ProbeBlendData& out) const;
    // The flat arrays from the probes (run by Update and SetDefaultReflection).
    void Rebuild();

    // The card probes' arrays, in probe order (a card probe's array index is its slot here).
    const std::vector<CardProbePlacement>& CardPlacements() const { return m_CardPlacements; }
    const std::vector<CardProbeData>& CardData() const { return m_CardData; }

    size_t ImmediateRequestCount() const { return m_Immediate.size(); }
    const std::deque<ProbeUpdate>& TimeSlicedRequests() const { return m_TimeSliced; }
    const std::vector<ProbeRenderData*>& RenderDataPool() const { return m_Pool; }

    // Stores both and rebuilds the default blend data.
    void SetDefaultReflection(InstanceID texture, float intensity);
    // The default texture, or the built-in black cube when it does not resolve.
    InstanceID GetDefaultReflectionTexture() const;
    // Its decode values at the default intensity.
    Vector4f GetDefaultHDRDecode() const;
    ProbeBlendData GetDefaultBlendData() const { return m_DefaultBlendData; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    // The hidden, disabled camera the probes render with, made on first use (null when the
    // camera class cannot be made).
    Camera* ProbeCamera();

private:
    struct CubeProbeData
    {
        Vector3f boxCenter, boxExtents;
        int32_t textureID;
        Vector4f hdrDecode;
        Vector3f position;
        float boxProjection;
        int32_t importance;
    };

    void RebuildDefaultBlendData();
    void FillProbeData(ReflectionProbe& probe);
    void FillCardData(ReflectionProbe& probe);
    bool InList(const ReflectionProbe* probe) const;
    void Queue(ReflectionProbe* probe, int faceMask, int step);
    void RunRequest(const ProbeUpdate& update);
    ProbeRenderData* AcquireRenderData(const ReflectionProbe& probe);
    void ReleaseRenderData(ReflectionProbe& probe);
    void RenderProbeFaces(ProbeRenderData& data, ReflectionProbe& probe, int faceMask);
    void FinishProbe(ReflectionProbe& probe);
    void RenderCardFace(ProbeRenderData& data, ReflectionProbe& probe, Camera& camera);

    InstanceID m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    InstanceID m_Camera = 0;
    std::vector<ReflectionProbe*> m_Probes;
    std::vector<ProbeRenderData*> m_Pool;
    std::vector<ProbeUpdate> m_Immediate;
    std::deque<ProbeUpdate> m_TimeSliced;
    std::vector<CubeProbeData> m_CubeData;
    std::vector<CardProbePlacement> m_CardPlacements;
    std::vector<CardProbeData> m_CardData;
    ProbeBlendData m_DefaultBlendData = {};
};

// Null before Create and after Destroy.
ReflectionProbeManager* GetReflectionProbeManager();

// Probe renders in progress: while one runs the sky's sun shows black (a probe must not bake the
// sun's highlight into the sky it reflects). The scope raises the count for its lifetime.
int ReflectionProbeRendersInProgress();
class ReflectionProbeRenderScope
{
public:
    ReflectionProbeRenderScope();
    ~ReflectionProbeRenderScope();
    ReflectionProbeRenderScope(const ReflectionProbeRenderScope&) = delete;
    ReflectionProbeRenderScope& operator=(const ReflectionProbeRenderScope&) = delete;
};

// What the loops hand each drawn object: with a reflection-probe usage above 0 the manager's blend
// for the renderer's world box and probe anchor, else (or without a manager) the default data.
void ComputeReflectionProbeBlend(BaseRenderer& renderer, const AABB& worldBounds, const ProbeBlendData& defaultData,
                                 ProbeBlendData& out);

// Zero-fills the record.
void ClearProbeBlendData(ProbeBlendData& data);
