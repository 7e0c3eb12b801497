/*
 * Gathers reflection probes, lays their values out in arrays, picks the two cube probes an object
 * should reflect, and renders real-time probes through queues. Update drives the work: it files
 * requests for self-refreshing probes, rebuilds the arrays, then runs waiting requests with one
 * shared camera and pooled textures. A request carries a step number: 0 renders faces, 1 and 2
 * convolve a cube, and step 2 ends by copying the result to its destination and updating the
 * probe's array entry. Probes are held as raw pointers, so a probe must go through RemoveProbe
 * before it is freed.
 */
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Services/Math/Rotation.h"
#include "Runtime/Rendering/Environment/CubemapFiltering.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

namespace
{
// Null before Create and after Destroy, so callers of GetReflectionProbeManager must be ready for
// null.
ReflectionProbeManager* s_Manager = nullptr;
// A count rather than a flag, so that leaving an inner render scope does not end an outer one.
int s_ProbeRenders = 0;

Texture* ResolveTexture(InstanceID id) { return PPtr<Texture>(id); }

// One bit per cube face: 1 + 2 + 4 + 8 + 16 + 32 = 63. A single face is 1 << face, with face from
// 0 to 5.
constexpr int kAllProbeFaces = 63;
constexpr int kProbeHideFlags = 61;

int32_t ProbeFrame()
{
    const TimeManager* time = TimeManagerInstance();
    return time != nullptr ? time->GetFrameCount() : 0;
}

InstanceID BlackCubeInstance()
{
    Cubemap* black = BuiltinTexture::BlackCube();
    return black != nullptr ? black->GetInstanceID() : 0;
}

// Falls back twice: an id that does not resolve gives the black cube, and without a black cube the
// result is 0.
int32_t TextureIDOf(InstanceID id)
{
    const Texture* texture = ResolveTexture(id);
    if (texture == nullptr)
        texture = ResolveTexture(BlackCubeInstance());
    return texture != nullptr ? static_cast<int32_t>(texture->GetTextureId()) : 0;
}

// A finished render into its destination: every face and level of a cube, a card's flat texture
// as one copy.
void CopyProbeTexture(RenderTexture* source, RenderTexture* destination)
{
    if (destination->GetDimension() == kTexDimCube)
    {
        // Both inputs are the same cube, so the blend amounts to a copy.
        CubeBlend(source, source, destination, 1.0f);
        return;
    }
    if (Material* copy = BlitCopyMaterial())
        Blit(source, destination, copy, 0, true, -1);
    // Runs even when there was no copy material and nothing was drawn.
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
}

// A card probe's unit axes and size from its object's world matrix (identity and 1 without one).
struct CardFrame
{
    Vector3f right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    float width = 1.0f, height = 1.0f; // the object's world scale, at least a hundredth
};

CardFrame CardFrameOf(const ReflectionProbe& probe)
{
    CardFrame frame;
    const GameObject* go = PPtr<GameObject>(probe.gameObject);
    const Transform* transform = go != nullptr ? static_cast<const Transform*>(go->FindTransform()) : nullptr;
    if (transform == nullptr)
        return frame;
    // The axes are the first three columns of the matrix. The variant without scale keeps them at
    // unit length, and the size is read separately below.
    const Matrix4x4f m = transform->GetLocalToWorldMatrixNoScale();
    frame.right = Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
    frame.up = Vector3f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    frame.forward = Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    const Vector3f scale = transform->GetLossyScale();
    // A zero or negative scale becomes 0.01, which keeps the divisions in FillCardData and the
    // aspect ratio in RenderCardFace finite.
    frame.width = std::fmax(0.01f, scale.x);
    frame.height = std::fmax(0.01f, scale.y);
    return frame;
}

// The slot pointer refers into a vector local to GetBlendData, so it may be set only once that
// vector has stopped growing.
struct ProbeCandidate
{
    const ReflectionProbeSlot* slot;
    float weight;
    int32_t importance;
};

// The overlap of two boxes given by minimum and maximum corners; false when it is empty.
bool BoxOverlap(const Vector3f& aMin, const Vector3f& aMax, const Vector3f& bMin, const Vector3f& bMax, float& volume)
{
    // On each axis the overlap runs from the larger minimum to the smaller maximum: 0..2 against
    // 1..4 gives 2 - 1 = 1. A negative length means a gap.
    const float dx = std::fmin(aMax.x, bMax.x) - std::fmax(aMin.x, bMin.x);
    const float dy = std::fmin(aMax.y, bMax.y) - std::fmax(aMin.y, bMin.y);
    const float dz = std::fmin(aMax.z, bMax.z) - std::fmax(aMin.z, bMin.z);
    // Boxes that only touch have a length of exactly 0 and still count as overlapping, with volume
    // 0. When the answer is false, volume is left as it was.
    if (dx < 0.0f || dy < 0.0f || dz < 0.0f)
        return false;
    volume = dx * dy * dz;
    return true;
}

bool BoxContains(const ReflectionProbeSlot& outer, const ReflectionProbeSlot& inner)
{
    const Vector3f oMin = outer.boxCenter - outer.boxExtents, oMax = outer.boxCenter + outer.boxExtents;
    const Vector3f iMin = inner.boxCenter - inner.boxExtents, iMax = inner.boxCenter + inner.boxExtents;
    // Shared sides count as inside, so two equal boxes contain each other and the order in which a
    // caller tests them decides.
    return oMin.x <= iMin.x && oMin.y <= iMin.y && oMin.z <= iMin.z && oMax.x >= iMax.x && oMax.y >= iMax.y &&
           oMax.z >= iMax.z;
}

// Box projection needs the object inside the box it projects onto.
void GrowBoxToContain(ReflectionProbeSlot& slot, const Vector3f& centre, const Vector3f& extents)
{
    // Takes the union of both boxes and turns it back into centre and extents. On one axis, a slot
    // from -1 to 1 and an object from 0 to 3 give -1 to 3, that is centre 1 and extent 2.
    const Vector3f lo(std::fmin(slot.boxCenter.x - slot.boxExtents.x, centre.x - extents.x),
                      std::fmin(slot.boxCenter.y - slot.boxExtents.y, centre.y - extents.y),
                      std::fmin(slot.boxCenter.z - slot.boxExtents.z, centre.z - extents.z));
    const Vector3f hi(std::fmax(slot.boxCenter.x + slot.boxExtents.x, centre.x + extents.x),
                      std::fmax(slot.boxCenter.y + slot.boxExtents.y, centre.y + extents.y),
                      std::fmax(slot.boxCenter.z + slot.boxExtents.z, centre.z + extents.z));
    slot.boxCenter = (lo + hi) * 0.5f;
    slot.boxExtents = (hi - lo) * 0.5f;
}
} // namespace

// ---- probes ----

InstanceID ReflectionProbe::GetTexture() const
{
    // The mode decides which of the three textures counts. A real-time probe shows the black cube
    // until FinishProbe has filled its own texture, so an empty render texture is never handed
    // out.
    switch (mode)
    {
    case 2: return customTexture;
    case 1: return realtimeTexture != nullptr && realtimeHasContent ? realtimeTexture->GetInstanceID() : BlackCubeInstance();
    case 0: return bakedTexture;
    default: OLVEX_ERROR("Unknown probe mode: %d", mode); return 0;
    }
}

Vector4f ReflectionProbe::GetHDRDecode() const
{
    // The decode values follow the texture GetTexture returns now, so they change when a real-time
    // probe gets its first content. Without a texture the probe's intensity plays no part.
    const Texture* texture = ResolveTexture(GetTexture());
    if (texture == nullptr)
        return TextureDecodeValues(0, false);
    const bool linear = CurrentColorSpace() == 1;
    return ScaledTextureDecodeValues(texture->GetUsageMode(), linear, intensity);
}

void ReflectionProbe::GetBox(Vector3f& centre, Vector3f& extents) const
{
    // The offset is added without any rotation, so the box stays aligned to the world axes. A size
    // of -4 gives an extent of 2; the overlap tests rely on extents not being negative.
    centre = position + boxOffset;
    extents = Vector3f(std::fabs(boxSize.x) * 0.5f, std::fabs(boxSize.y) * 0.5f, std::fabs(boxSize.z) * 0.5f);
}

void ReflectionProbeManager::Create()
{
    // A second call keeps the existing manager together with its probes and queues.
    if (s_Manager == nullptr)
        s_Manager = new ReflectionProbeManager();
}

void ReflectionProbeManager::Destroy()
{
    delete s_Manager;
    s_Manager = nullptr;
}

ReflectionProbeManager* GetReflectionProbeManager() { return s_Manager; }

void ReflectionProbeManager::SetDefaultReflection(InstanceID texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    Rebuild();
}

InstanceID ReflectionProbeManager::GetDefaultReflectionTexture() const
{
    // Tests whether the id resolves, not whether it is 0, so a default texture that has since been
    // destroyed also falls back to the black cube.
    if (ResolveTexture(m_DefaultTexture) != nullptr)
        return m_DefaultTexture;
    Cubemap* black = BuiltinTexture::BlackCube();
    return black != nullptr ? black->GetInstanceID() : 0;
}

Vector4f ReflectionProbeManager::GetDefaultHDRDecode() const
{
    const Texture* texture = ResolveTexture(GetDefaultReflectionTexture());
    const int kind = texture != nullptr ? texture->GetUsageMode() : 0;
    return ScaledTextureDecodeValues(kind, CurrentColorSpace() == 1, m_DefaultIntensity);
}

// Builds the answer for objects that no probe reaches. Its second slot also serves as the partner
// when only one probe is found.
void ReflectionProbeManager::RebuildDefaultBlendData()
{
    const Texture* texture = ResolveTexture(GetDefaultReflectionTexture());
    ReflectionProbeSlot slot{};
    slot.boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    slot.boxExtents = Vector3f(infinity, infinity, infinity);
    slot.textureID = texture != nullptr ? static_cast<int32_t>(texture->GetTextureId()) : 0;
    slot.hdrDecode = GetDefaultHDRDecode();
    slot.probePosition = Vector3f(0.0f, 0.0f, 0.0f);
    // Must stay 0: with projection on, GetBlendData would pass the infinite box to
    // GrowBoxToContain, where minus infinity plus infinity makes the centre NaN.
    slot.boxProjection = 0.0f;
    // Both slots are the same, so the blend factor makes no difference here.
    m_DefaultBlendData.slots[0] = slot;
    m_DefaultBlendData.slots[1] = slot;
    m_DefaultBlendData.blendFactor = 0.0f;
}

// Renumbers everything from scratch. Cubes and cards are counted separately: a list of cube, card,
// cube gets the indices 0, 0, 1. A probe of another kind keeps -1 and has no entry.
void ReflectionProbeManager::Rebuild()
{
    RebuildDefaultBlendData();
    m_CubeData.clear();
    m_CardPlacements.clear();
    m_CardData.clear();
    m_CubeData.reserve(m_Probes.size());
    m_CardPlacements.reserve(m_Probes.size());
    m_CardData.reserve(m_Probes.size());
    for (ReflectionProbe* probe : m_Probes)
    {
        probe->arrayIndex = -1;
        if (probe->kind == 0)
        {
            probe->arrayIndex = static_cast<int64_t>(m_CubeData.size());
            m_CubeData.emplace_back();
        }
        else if (probe->kind == 1)
        {
            probe->arrayIndex = static_cast<int64_t>(m_CardData.size());
            // Placements and card data share one index, so the two arrays must grow together.
            m_CardPlacements.emplace_back();
            m_CardData.emplace_back();
        }
        else
            continue;
        FillProbeData(*probe);
    }
}

// Writes one probe's entry in place. FinishProbe calls this between rebuilds as well, when a probe
// may have no entry, hence the index check.
void ReflectionProbeManager::FillProbeData(ReflectionProbe& probe)
{
    if (probe.kind == 1)
    {
        FillCardData(probe);
        return;
    }
    if (probe.kind != 0 || probe.arrayIndex < 0 || static_cast<size_t>(probe.arrayIndex) >= m_CubeData.size())
        return;
    CubeProbeData& data = m_CubeData[static_cast<size_t>(probe.arrayIndex)];
    probe.GetBox(data.boxCenter, data.boxExtents);
    data.textureID = TextureIDOf(probe.GetTexture());
    data.hdrDecode = probe.GetHDRDecode();
    data.position = probe.position;
    data.boxProjection = probe.boxProjection ? 1.0f : 0.0f;
    data.importance = probe.importance;
}

void ReflectionProbeManager::FillCardData(ReflectionProbe& probe)
{
    if (probe.arrayIndex < 0 || static_cast<size_t>(probe.arrayIndex) >= m_CardData.size())
        return;
    const CardFrame frame = CardFrameOf(probe);
    m_CardPlacements[static_cast<size_t>(probe.arrayIndex)] = CardProbePlacement{probe.position, frame.forward};
    CardProbeData& data = m_CardData[static_cast<size_t>(probe.arrayIndex)];
    // Dividing by the size turns a dot product with this axis into card widths: with a width of 4,
    // a point 2 units along the axis comes out as 0.5.
    data.right = frame.right / frame.width;
    data.up = frame.up / frame.height;
    const Texture* texture = ResolveTexture(probe.GetTexture());
    if (texture == nullptr)
        texture = BuiltinTexture::Black();
    data.textureID = texture != nullptr ? static_cast<int32_t>(texture->GetTextureId()) : 0;
    data.hdrDecode = probe.GetHDRDecode();
}

ReflectionProbeManager::~ReflectionProbeManager()
{
    // The pool owns its records and both textures of each, whether or not a probe is holding them
    // at the moment.
    for (ProbeRenderData* data : m_Pool)
    {
        for (RenderTexture* texture : {data->a, data->b})
            if (texture != nullptr)
                DestroyObjectNow(texture);
        delete data;
    }
    // The camera is looked up by id, so nothing happens if it was never made or is already gone.
    // Destroying its game object takes the camera with it.
    if (Camera* camera = PPtr<Camera>(m_Camera))
        if (GameObject* go = camera->GetGameObjectPtr())
            DestroyObjectImmediateChecked(go, 0);
}

void ReflectionProbeManager::AddProbe(ReflectionProbe* probe)
{
    // Null and repeated probes are ignored. A new probe gets its array entry at the next Rebuild,
    // not here.
    if (probe != nullptr && !InList(probe))
        m_Probes.push_back(probe);
}

void ReflectionProbeManager::RemoveProbe(ReflectionProbe* probe)
{
    // The queues are purged too, because their entries hold the raw pointer. The arrays are left
    // alone, so the other probes' indices stay valid and the removed probe's old values remain
    // until the next Rebuild.
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), probe), m_Probes.end());
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(),
                                     [&](const ProbeUpdate& u) { return u.probe == probe; }),
                      m_Immediate.end());
    m_TimeSliced.erase(std::remove_if(m_TimeSliced.begin(), m_TimeSliced.end(),
                                      [&](const ProbeUpdate& u) { return u.probe == probe; }),
                       m_TimeSliced.end());
    if (probe != nullptr)
    {
        ReleaseRenderData(*probe);
        probe->arrayIndex = -1;
    }
}

bool ReflectionProbeManager::InList(const ReflectionProbe* probe) const
{
    // Compares addresses and reads nothing through the pointer, so it can be asked about a probe
    // that may no longer exist.
    return std::find(m_Probes.begin(), m_Probes.end(), probe) != m_Probes.end();
}

// Collects candidate cube probes, sorts them, fills two slots and works out slot 0's share of the
// blend: 1 means slot 0 alone, 0 means slot 1 alone. Card probes take no part.
void ReflectionProbeManager::GetBlendData(const Vector3f& centreIn, const Vector3f& extents, InstanceID anchor, int usage,
                                          ProbeBlendData& out) const
{
    if (m_CubeData.empty())
    {
        out = m_DefaultBlendData;
        return;
    }
    Vector3f centre = centreIn;
    std::vector<ReflectionProbeSlot> slots;
    std::vector<ProbeCandidate> candidates;
    auto slotOf = [](const CubeProbeData& d) {
        return ReflectionProbeSlot{d.boxCenter, d.boxExtents, d.textureID, d.hdrDecode, d.position, d.boxProjection};
    };
    slots.reserve(m_CubeData.size());
    if (Transform* transform = PPtr<Transform>(anchor))
    {
        const GameObject* go = transform->GetGameObjectPtr();
        // A probe on the anchor's own game object wins outright: it becomes the sole candidate,
        // the overlap search is skipped, and usage 3 forces the factor to 1.
        for (const ReflectionProbe* probe : m_Probes)
            if (go != nullptr && probe->gameObject == go->GetInstanceID() && probe->kind == 0 && probe->arrayIndex >= 0 &&
                static_cast<size_t>(probe->arrayIndex) < m_CubeData.size())
            {
                slots.push_back(slotOf(m_CubeData[static_cast<size_t>(probe->arrayIndex)]));
                candidates.push_back(ProbeCandidate{nullptr, 1.0f, probe->importance});
                usage = 3;
                break;
            }
        if (candidates.empty())
            centre = transform->GetWorldPosition();
    }
    const Vector3f objMin = centre - extents, objMax = centre + extents;
    if (candidates.empty())
        for (const CubeProbeData& data : m_CubeData)
        {
            float volume = 0.0f;
            if (!BoxOverlap(objMin, objMax, data.boxCenter - data.boxExtents, data.boxCenter + data.boxExtents, volume))
                continue;
            slots.push_back(slotOf(data));
            // The weight is the overlap volume. The floor keeps it above zero for boxes that
            // merely touch, so w0 + w1 can be divided by later.
            candidates.push_back(ProbeCandidate{nullptr, std::fmax(volume, 1e-5f), data.importance});
        }
    // Pointers are taken only now that slots is complete. Sorting then moves the candidates and
    // leaves the slots in place.
    for (size_t i = 0; i < candidates.size(); ++i)
        candidates[i].slot = &slots[i];
    std::stable_sort(candidates.begin(), candidates.end(), [&](const ProbeCandidate& a, const ProbeCandidate& b) {
        // Higher importance comes first, then the larger overlap. Weights less than about 0.003
        // apart count as equal (0.003 squared is below 1e-5), and then the nearer box centre wins.
        if (a.importance != b.importance)
            return a.importance > b.importance;
        const float dw = a.weight - b.weight;
        if (dw * dw > 1e-5f)
            return a.weight > b.weight;
        return SqrMagnitude(a.slot->boxCenter - centre) < SqrMagnitude(b.slot->boxCenter - centre);
    });
    if (candidates.empty())
    {
        out = m_DefaultBlendData;
        return;
    }
    out.slots[0] = *candidates[0].slot;
    // With a single candidate the default reflection takes the second slot, ready for the usage 2
    // case below.
    out.slots[1] = candidates.size() > 1 ? *candidates[1].slot : m_DefaultBlendData.slots[1];
    // The object's full volume from its half sizes: extents of 1, 1, 1 give 8. The floor avoids
    // dividing by zero for flat objects.
    const float volume = std::fmax(8.0f * extents.x * extents.y * extents.z, 1e-5f);
    const float w0 = candidates[0].weight;
    float factor = 1.0f;
    if (usage == 3)
        factor = 1.0f;
    else if (candidates.size() > 1)
    {
        const float w1 = candidates[1].weight;
        const int32_t i0 = candidates[0].importance, i1 = candidates[1].importance;
        // A more important first probe gets the share of the object it covers: an overlap of 6 in
        // a volume of 8 gives 0.75, and the second probe gets the remaining 0.25.
        if (i1 < i0)
            factor = w0 / volume;
        else if (i1 > i0)
            factor = 1.0f - w1 / volume;
        else if (BoxContains(out.slots[0], out.slots[1]))
            factor = w0 / volume;
        else if (BoxContains(out.slots[1], out.slots[0]))
            factor = 1.0f - w1 / volume;
        else
            factor = w0 / (w0 + w1);
    }
    else if (usage == 2)
        factor = std::clamp(w0 / volume, 0.0f, 1.0f);
    // Two probes of equal importance, neither containing the other, split by overlap alone:
    // weights 4 and 2 give 4 / 6, about 0.67. A lone probe gets 1, except under usage 2, where the
    // part of the object outside its box goes to the default reflection.
    out.blendFactor = factor;
    for (ReflectionProbeSlot& slot : out.slots)
        if (slot.boxProjection != 0.0f)
            GrowBoxToContain(slot, centre, extents);
}

// ---- real-time rendering ----

void ReflectionProbeManager::Queue(ReflectionProbe* probe, int faceMask, int step)
{
    // Requests for unregistered probes are dropped without a message.
    if (InList(probe))
        m_TimeSliced.push_back(ProbeUpdate{probe, faceMask, step});
}

int32_t ReflectionProbeManager::RenderProbe(ReflectionProbe* probe, int timeSlicing, InstanceID target, bool force)
{
    if (probe == nullptr)
        return 0;
    // While a request is pending, an unforced call changes nothing and returns the frame of the
    // earlier request, so calling every frame does not pile up work.
    if (probe->pending && !force)
        return probe->lastRequestedFrame;
    // A forced restart gives back what the old sequence held, or its two textures would be lost
    // to the pool for good.
    ReleaseRenderData(*probe);
    probe->pending = false;
    probe->targetTexture = target;
    if (timeSlicing == 2)
    {
        probe->scheduled = true;
        // Step 3 stands for the whole sequence, run in one go by RunRequest. An equal request
        // already waiting is not added again.
        const ProbeUpdate update{probe, kAllProbeFaces, 3};
        if (probe->mode == 1 && InList(probe) &&
            std::find(m_Immediate.begin(), m_Immediate.end(), update) == m_Immediate.end())
        {
            m_Immediate.push_back(update);
            probe->pending = true;
        }
    }
    else
    {
        // Update runs one sliced request at a time. Slicing 1 queues six single faces plus two
        // convolution steps, so a probe alone in the queue takes eight updates; otherwise all
        // faces go in one request and it takes three.
        if (timeSlicing == 1)
            for (int face = 0; face < 6; ++face)
                Queue(probe, 1 << face, 0);
        else
            Queue(probe, kAllProbeFaces, 0);
        Queue(probe, kAllProbeFaces, 1);
        Queue(probe, kAllProbeFaces, 2);
        probe->pending = true;
    }
    probe->lastRequestedFrame = ProbeFrame();
    return probe->lastRequestedFrame;
}

void ReflectionProbeManager::Update()
{
    // Walks a copy of the list, so the loop does not depend on m_Probes staying unchanged.
    for (ReflectionProbe* probe : std::vector<ReflectionProbe*>(m_Probes))
        if (probe->refreshMode == 1 && probe->mode == 1)
            RenderProbe(probe, probe->timeSlicing, 0, false);
    // Comes before the quality check, so the arrays stay current even when real-time probes are
    // switched off. Requests then wait in their queues until the setting is on again.
    Rebuild();
    const QualitySettings* quality = QualitySettingsInstance();
    if (quality == nullptr || !quality->GetCurrent().realtimeReflectionProbes)
        return;
    // The queue is emptied before anything runs, so a request filed during these renders waits for
    // the next Update instead of growing the list being walked.
    const std::vector<ProbeUpdate> immediate = std::move(m_Immediate);
    m_Immediate.clear();
    for (const ProbeUpdate& update : immediate)
        RunRequest(update);
    if (!m_TimeSliced.empty())
    {
        // Copied before the pop, which destroys the queue's own element.
        const ProbeUpdate update = m_TimeSliced.front();
        m_TimeSliced.pop_front();
        RunRequest(update);
    }
}

void ReflectionProbeManager::RunRequest(const ProbeUpdate& update)
{
    ReflectionProbe* probe = update.probe;
    // RemoveProbe cannot reach the batch Update is already walking, so a probe may have left the
    // list by the time its turn comes.
    if (!InList(probe))
        return;
    switch (update.step)
    {
    case 0:
    {
        ProbeRenderData* data = AcquireRenderData(*probe);
        if (data == nullptr)
            return;
        RenderProbeFaces(*data, *probe, update.faceMask);
        if (GetRenderSettings().m_ReflectionBounces == 1)
            Rebuild();
        break;
    }
    case 1:
    {
        ProbeRenderData* data = AcquireRenderData(*probe);
        // The glossy chain is a cube's: a card's flat texture is kept as rendered.
        if (data != nullptr && probe->kind == 0 && data->a->GetMipCount() > 1)
            ConvolveProbe(data->a, data->b, true, update.faceMask, 1, 1, false);
        break;
    }
    case 2:
    {
        ProbeRenderData* data = AcquireRenderData(*probe);
        if (data == nullptr)
            return;
        if (probe->kind == 0 && data->a->GetMipCount() > 1)
            ConvolveProbe(data->a, data->b, true, kAllProbeFaces, 2, -1, true);
        // FinishProbe uses the render data without checking it, so the null test above must come
        // first.
        FinishProbe(*probe);
        break;
    }
    case 3:
        // Runs at least once even with a bounce count of 0. Each pass ends in FinishProbe, which
        // publishes the new texture, so the next pass can pick up the reflections of the previous
        // one.
        for (int bounce = 0; bounce < std::max(1, GetRenderSettings().m_ReflectionBounces); ++bounce)
        {
            RunRequest(ProbeUpdate{probe, kAllProbeFaces, 0});
            RunRequest(ProbeUpdate{probe, kAllProbeFaces, 1});
            RunRequest(ProbeUpdate{probe, kAllProbeFaces, 2});
        }
        break;
    default: break;
    }
}

// Gives the probe a pair of textures and keeps them with it across the steps, so later steps find
// what step 0 rendered. Without a graphics device the result is null.
ProbeRenderData* ReflectionProbeManager::AcquireRenderData(const ReflectionProbe& probe)
{
    if (probe.renderData != nullptr)
        return probe.renderData;
    if (!HasGfxDevice())
        return nullptr;
    const int colorSpace = CurrentColorSpace();
    const bool srgb = colorSpace == 1 && !probe.hdr;
    ProbeRenderData* found = nullptr;
    // A free record is reused only when kind, resolution, HDR and colour space all match. Records
    // are otherwise added and not freed before the manager is destroyed.
    for (ProbeRenderData* data : m_Pool)
        if (data->free && data->kind == probe.kind && data->resolution == probe.resolution && data->hdr == probe.hdr &&
            data->colorSpace == colorSpace && data->srgb == srgb)
        {
            found = data;
            break;
        }
    if (found == nullptr)
    {
        GfxDevice& device = CurrentGfxDevice();
        auto make = [&]() {
            RenderTexture* texture = NewEngineObject<RenderTexture>(0, kMemBaseObject);
            texture->ApplyHideFlags(kProbeHideFlags);
            texture->SetObjectName("Reflection Probe");
            texture->SetWidth(probe.resolution);
            texture->SetHeight(probe.resolution);
            texture->SetColorFormat(probe.hdr ? device.DefaultHDRFormat() : device.DefaultColorFormat());
            texture->SetDepthFormat(0);
            texture->SetDimension(probe.kind == 0 ? kTexDimCube : kTexDim2D);
            texture->SetMipMap(true);
            // Automatic generation stays off; for a cube, ConvolveProbe is run on the pair as a
            // separate step.
            texture->SetGenerateMips(false);
            texture->Create();
            return texture;
        };
        found = new ProbeRenderData{probe.kind, probe.resolution, colorSpace, probe.hdr, srgb, true, make(), make()};
        m_Pool.push_back(found);
    }
    found->free = false;
    const_cast<ReflectionProbe&>(probe).renderData = found;
    return found;
}

void ReflectionProbeManager::ReleaseRenderData(ReflectionProbe& probe)
{
    // Only marks the pair as reusable; the textures live on in the pool. A probe that holds
    // nothing is fine here.
    if (probe.renderData != nullptr)
        probe.renderData->free = true;
    probe.renderData = nullptr;
}

Camera* ReflectionProbeManager::ProbeCamera()
{
    // Kept by id, so a camera that has been destroyed is noticed and made again.
    if (Camera* camera = PPtr<Camera>(m_Camera))
        return camera;
    GameObject& go = CreateGameObjectWithComponents("Reflection Probes Camera", "Transform", "Camera", nullptr);
    go.ApplyHideFlags(kProbeHideFlags);
    Camera* camera = DynamicObjectCast<Camera>(go.FindComponentExact(kClassID_Camera));
    if (camera != nullptr)
        camera->ApplyEnabled(false);
    m_Camera = camera != nullptr ? camera->GetInstanceID() : 0;
    return camera;
}

void ReflectionProbeManager::RenderProbeFaces(ProbeRenderData& data, ReflectionProbe& probe, int faceMask)
{
    if (probe.kind != 0 && probe.kind != 1)
        return;
    Camera* camera = ProbeCamera();
    if (camera == nullptr)
        return;
    Transform* transform = static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform());
    // The camera is shared by all probes, so its settings are written afresh for each render.
    camera->SetBackgroundColor(ColorRGBA(probe.backgroundColor.r, probe.backgroundColor.g, probe.backgroundColor.b, 1.0f));
    camera->SetNear(probe.nearClip);
    camera->SetFar(probe.farClip);
    camera->SetClearFlags(probe.clearFlags);
    camera->SetCullingMask(static_cast<int>(probe.cullingMask));
    camera->SetOcclusionCulling(probe.occlusionCulling);
    // The probe's own shadow distance for its render (negative: none).
    QualitySettings* quality = QualitySettingsInstance();
    // The shadow distance is changed in the live quality level, where readers look it up when they
    // need it. The early returns above come before the change, and any new exit below must restore
    // the saved value.
    QualitySetting* level = quality != nullptr ? &quality->Levels()[static_cast<size_t>(quality->GetCurrentIndex())] : nullptr;
    const float savedShadowDistance = level != nullptr ? level->shadowDistance : 0.0f;
    if (level != nullptr)
        level->shadowDistance = std::fmax(probe.shadowDistance, 0.0f);
    if (probe.kind == 1)
        RenderCardFace(data, probe, *camera);
    else
    {
        // Old contents may be dropped only when all six faces are redrawn. With one face per
        // request, the faces from earlier requests must survive.
        if ((faceMask & kAllProbeFaces) == kAllProbeFaces)
            RenderTexture::DiscardContents(data.a, true, true);
        transform->SetLocalRotation(Quaternionf::Identity());
        transform->SetWorldPosition(probe.position);
        camera->SetOrthographic(false);
        camera->SetAspect(1.0f);
        ReflectionProbeRenderScope rendering;
        RenderCameraToCubemap(*camera, data.a->GetInstanceID(), faceMask);
    }
    if (level != nullptr)
        level->shadowDistance = savedShadowDistance;
}

void ReflectionProbeManager::RenderCardFace(ProbeRenderData& data, ReflectionProbe& probe, Camera& camera)
{
    // From a near clip in front of the card's face, looking back at it, one card high and wide.
    const CardFrame frame = CardFrameOf(probe);
    Transform* transform = static_cast<Transform*>(camera.GetGameObjectPtr()->FindTransform());
    Quaternionf rotation = Quaternionf::Identity();
    LookRotationToQuaternion(frame.forward * -1.0f, frame.up * -1.0f, &rotation);
    transform->SetLocalRotation(rotation);
    // Standing one near-clip distance in front puts the near plane on the card itself: with a near
    // clip of 0.3, the camera is 0.3 along forward.
    transform->SetWorldPosition(probe.position + frame.forward * probe.nearClip);
    camera.SetViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(frame.height);
    // A card 4 wide and 2 high gives an aspect of 2.
    camera.SetAspect(frame.width / frame.height);
    camera.SetTargetTexture(data.a->GetInstanceID());
    {
        ReflectionProbeRenderScope rendering;
        camera.StandaloneRender(kRenderSetupTarget, nullptr, std::string());
    }
    // The camera is shared, so the target is cleared to keep the next render from drawing into
    // this probe's texture.
    camera.SetTargetTexture(0);
}

// Hands the finished render over and frees the pooled pair. The probe must still hold its render
// data.
void ReflectionProbeManager::FinishProbe(ReflectionProbe& probe)
{
    ProbeRenderData* data = probe.renderData;
    RenderTexture* target = PPtr<RenderTexture>(probe.targetTexture);
    if (target != nullptr)
    {
        CopyProbeTexture(data->a, target);
        // With an outside target the probe gives up its own texture, and GetTexture goes back to
        // the black cube for a real-time probe.
        if (probe.realtimeTexture != nullptr)
            DestroyObjectNow(probe.realtimeTexture);
        probe.realtimeTexture = nullptr;
        probe.realtimeHasContent = false;
    }
    else
    {
        // Made on the first finish and reused afterwards. The result is copied into it because the
        // pooled pair may go to another probe next.
        if (probe.realtimeTexture == nullptr)
        {
            probe.realtimeTexture = NewEngineObject<RenderTexture>(0, kMemBaseObject);
            probe.realtimeTexture->ApplyHideFlags(kProbeHideFlags);
            probe.realtimeTexture->SetObjectName("Reflection Probe RT");
            probe.realtimeTexture->SetWidth(probe.resolution);
            probe.realtimeTexture->SetHeight(probe.resolution);
            probe.realtimeTexture->SetColorFormat(data->a->GetColorFormat());
            probe.realtimeTexture->SetDepthFormat(0);
            probe.realtimeTexture->SetDimension(probe.kind == 1 ? kTexDim2D : kTexDimCube);
            probe.realtimeTexture->SetMipMap(true);
            probe.realtimeTexture->SetGenerateMips(false);
            probe.realtimeTexture->Create();
        }
        CopyProbeTexture(data->a, probe.realtimeTexture);
        probe.realtimeHasContent = true;
        probe.pending = false;
        probe.lastRenderedFrame = ProbeFrame();
    }
    // Must follow the texture and content flag updates, since GetTexture reads both; earlier, the
    // entry would still hold the old texture.
    FillProbeData(probe);
    probe.scheduled = false;
    // Comes last, as the copies above still read from the pair.
    ReleaseRenderData(probe);
}

int ReflectionProbeRendersInProgress() { return s_ProbeRenders; }
// Placed around a camera render as a local object, so the count drops again however the block is
// left.
ReflectionProbeRenderScope::ReflectionProbeRenderScope() { ++s_ProbeRenders; }
ReflectionProbeRenderScope::~ReflectionProbeRenderScope() { --s_ProbeRenders; }

void ComputeReflectionProbeBlend(BaseRenderer& renderer, const AABB& worldBounds, const ProbeBlendData& defaultData,
                                 ProbeBlendData& out)
{
    const ReflectionProbeManager* manager = GetReflectionProbeManager();
    // A usage of 0 or less means the renderer wants no probes. The caller's own default data is
    // used then, not the manager's.
    if (renderer.m_ReflectionProbeUsage <= 0 || manager == nullptr)
    {
        out = defaultData;
        return;
    }
    manager->GetBlendData(worldBounds.m_Center, worldBounds.m_Extent, renderer.m_ProbeAnchor, renderer.m_ReflectionProbeUsage,
                          out);
}

void ClearProbeBlendData(ProbeBlendData& data) { data = ProbeBlendData{}; }
