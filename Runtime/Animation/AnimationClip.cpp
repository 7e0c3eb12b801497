/*
 * Holds a clip's curves and events with a cached time range, plus motion data loaded from stored
 * bytes. Stored bytes pass from SetStoredClipData through AdoptStoredClipData to SetMovantoData,
 * and the result is kept only if the bindings account for exactly its curves. Controllers and
 * animators that built on the old data are released before it is freed. Adding a curve or event
 * resets the cached range, which ComputeTimeRange works out again when next asked. The range and
 * event code rely on times being in order, which RefuseIfDamaged enforces by emptying a clip that
 * breaks it.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/Movanto/BlobForms.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>

OLVEX_IMPLEMENT_SERIALIZE(AnimationClip)

namespace
{
// Shared by all clips and made on first use. Motion data is loaded through it, so it must also be
// freed through it.
movanto::memory::MovantoAllocator& ClipDataAllocator()
{
    static movanto::memory::MovantoAllocator allocator(kMemAnimation);
    return allocator;
}
} // namespace

AnimationClip::~AnimationClip()
{
    // The order matters: users of the motion data let go first, and the data is freed last.
    ReleaseBuiltControllers();
    ReleaseAnimatorUsers(m_Users, this);
    ClipDataAllocator().Deallocate(m_MovantoData);
}

void AnimationClip::ReleaseOnMainThread()
{
    // The destructor makes the same calls again; unless a controller was added in between, its
    // list is empty by then.
    ReleaseBuiltControllers();
    ReleaseAnimatorUsers(m_Users, this);
    NamedObject::ReleaseOnMainThread();
}

void AnimationClip::AddBuiltController(InstanceID controller)
{
    // Each controller is listed once, however often it is built from this clip.
    if (std::find(m_BuiltControllers.begin(), m_BuiltControllers.end(), controller) == m_BuiltControllers.end())
        m_BuiltControllers.push_back(controller);
}

void AnimationClip::RemoveBuiltController(InstanceID controller)
{
    m_BuiltControllers.erase(std::remove(m_BuiltControllers.begin(), m_BuiltControllers.end(), controller),
                             m_BuiltControllers.end());
}

void AnimationClip::ReleaseBuiltControllers()
{
    // A build keeps this clip's address in its clip set: it goes before the clip or its data.
    const std::vector<InstanceID> controllers = std::move(m_BuiltControllers);
    // A moved-from vector has unspecified contents, so it is emptied explicitly. The loop walks
    // the local list, so a RemoveBuiltController call during FreeBuilt would not disturb it.
    m_BuiltControllers.clear();
    // Ids are kept instead of pointers, so a controller that no longer exists is simply not found
    // and is skipped.
    for (const InstanceID id : controllers)
        if (auto* controller = dynamic_cast<RuntimeAnimatorController*>(FindLoadedObject(id)))
            controller->FreeBuilt();
}

bool AnimationClip::SetMovantoData(const void* bytes, size_t size)
{
    // What the animators and controllers merged from the old data must not outlive it.
    ReleaseBuiltControllers();
    ReleaseAnimatorUsers(m_Users);
    ClipDataAllocator().Deallocate(m_MovantoData);
    // The old data is already gone here, so a failed load leaves the clip without motion data.
    m_MovantoData = movanto::LoadClipMotionConstantBlob(bytes, size, ClipDataAllocator());
    return m_MovantoData != nullptr;
}

void AnimationClip::SetStoredClipData(std::vector<uint8_t> blob, std::vector<ClipCurveBinding> bindings)
{
    // Both members must be in place before AdoptStoredClipData, which checks one against the
    // other.
    m_ClipData = std::move(blob);
    m_ClipBindings = std::move(bindings);
    AdoptStoredClipData();
}

void AnimationClip::AdoptStoredClipData()
{
    if (m_ClipData.empty())
        return;
    if (!SetMovantoData(m_ClipData.data(), m_ClipData.size()))
        return;
    // A binding covers as many curves as its kind has. If one covers 3 and another 4, the loaded
    // data must hold exactly 7.
    uint32_t covered = 0;
    for (const ClipCurveBinding& binding : m_ClipBindings)
        covered += static_cast<uint32_t>(ClipCurveBinding::CurveCount(binding.kind));
    if (covered != movanto::ClipCurveCount(*m_MovantoData))
    {
        // Curves that drive nothing known (or bindings past the curves) would write wrong values.
        OLVEX_ERROR_OBJECT(GetInstanceID(), "The clip '%s' has %u curves but its bindings name %u; it is not played",
                           GetObjectName(), movanto::ClipCurveCount(*m_MovantoData), covered);
        // Can be freed directly: SetMovantoData has just released the users, and the new data has
        // not been handed out since. The null keeps the destructor from freeing it again.
        ClipDataAllocator().Deallocate(m_MovantoData);
        m_MovantoData = nullptr;
    }
}

const movanto::ClipMotionConstant* ClipMovantoData(const AnimationClip* clip)
{
    return clip != nullptr ? clip->GetMovantoData() : nullptr;
}

void AnimationClip::SetSampleRate(float rate)
{
    m_SampleRate = rate;
    InvalidateRange();
}

void AnimationClip::AddRotationCurve(const std::string& path, const QuaternionCurve& curve)
{
    // Appended as given: a second curve for the same path does not replace the first, and key
    // order is not checked until FindDamage runs.
    m_RotationCurves.push_back(QuaternionCurveRecord(curve, path));
    InvalidateRange();
}

void AnimationClip::AddPositionCurve(const std::string& path, const Vector3Curve& curve)
{
    m_PositionCurves.push_back(Vector3CurveRecord(curve, path));
    InvalidateRange();
}

void AnimationClip::AddScaleCurve(const std::string& path, const Vector3Curve& curve)
{
    m_ScaleCurves.push_back(Vector3CurveRecord(curve, path));
    InvalidateRange();
}

void AnimationClip::AddFloatCurve(const std::string& path, const std::string& attribute, int classID,
                                  const AnimationCurve& curve, PPtr<ScriptAsset> script)
{
    m_FloatCurves.push_back(FloatCurveRecord(curve, attribute, path, classID, script));
    InvalidateRange();
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Inserts after events of the same time, so simultaneous events keep the order they were added
    // in. With events at 0, 1, 1 and 2, a new one at 1 goes to index 3.
    auto at = std::upper_bound(m_Events.begin(), m_Events.end(), event.time,
                               [](float time, const AnimationEvent& e) { return time < e.time; });
    m_Events.insert(at, event);
    InvalidateRange();
}

void AnimationClip::InvalidateRange()
{
    // An infinite start marks the cache as empty. ComputeTimeRange never stores one, since a clip
    // with nothing in it gets 0 to 1.
    m_CachedStart = std::numeric_limits<float>::infinity();
    m_CachedEnd = -std::numeric_limits<float>::infinity();
}

std::pair<float, float> AnimationClip::ComputeTimeRange()
{
    if (m_CachedStart != std::numeric_limits<float>::infinity())
        return {m_CachedStart, m_CachedEnd};
    float start = std::numeric_limits<float>::infinity();
    float end = -std::numeric_limits<float>::infinity();
    // Looks only at the first and last key, which is right only for keys in time order. Curves
    // without keys add nothing.
    auto include = [&](const auto& curve) {
        if (curve.GetKeyCount() == 0)
            return;
        start = std::min(start, curve.GetKey(0).time);
        end = std::max(end, curve.GetKey(curve.GetKeyCount() - 1).time);
    };
    for (const QuaternionCurveRecord& record : m_RotationCurves)
        include(record.curve);
    for (const Vector3CurveRecord& record : m_PositionCurves)
        include(record.curve);
    for (const Vector3CurveRecord& record : m_ScaleCurves)
        include(record.curve);
    for (const FloatCurveRecord& record : m_FloatCurves)
        include(record.curve);
    if (!m_Events.empty())
    {
        start = std::min(start, m_Events.front().time);
        end = std::max(end, m_Events.back().time);
    }
    if (start == std::numeric_limits<float>::infinity())
    {
        start = 0.0f;
        end = 1.0f;
    }
    // Keys from 0.5 to 2 and an event at 3 give a range of 0.5 to 3.
    m_CachedStart = start;
    m_CachedEnd = end;
    return {start, end};
}

namespace
{
// Equal neighbours are allowed: 0, 1, 1, 2 passes and 0, 2, 1 fails. The finite test is needed
// because NaN compares false and would slip through the order test.
template <class Curve>
bool KeysInOrder(const Curve& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const float time = curve.GetKey(i).time;
        if (!std::isfinite(time) || (i > 0 && time < curve.GetKey(i - 1).time))
            return false;
    }
    return true;
}
} // namespace

std::string AnimationClip::FindDamage() const
{
    // NaN is not caught by the <= 0 test, hence the separate finite test. The first damage found
    // is returned, and an empty string means there is none.
    if (!std::isfinite(m_SampleRate) || m_SampleRate <= 0.0f)
        return "its sample rate is not a positive number";
    for (const QuaternionCurveRecord& record : m_RotationCurves)
        if (!KeysInOrder(record.curve))
            return "the keys of its rotation curve '" + record.path + "' are not in time order";
    for (const Vector3CurveRecord& record : m_PositionCurves)
        if (!KeysInOrder(record.curve))
            return "the keys of its position curve '" + record.path + "' are not in time order";
    for (const Vector3CurveRecord& record : m_ScaleCurves)
        if (!KeysInOrder(record.curve))
            return "the keys of its scale curve '" + record.path + "' are not in time order";
    for (const FloatCurveRecord& record : m_FloatCurves)
        if (!KeysInOrder(record.curve))
            return "the keys of its curve '" + record.path + "' " + record.attribute + " are not in time order";
    for (size_t i = 0; i < m_Events.size(); ++i)
        if (!std::isfinite(m_Events[i].time) || (i > 0 && m_Events[i].time < m_Events[i - 1].time))
            return "its events are not in time order";
    return std::string();
}

// Evaluation and the event cursor rely on ordered, finite times: a clip that breaks that is kept
// empty rather than half-used.
void AnimationClip::RefuseIfDamaged()
{
    // Done for undamaged clips too, so a range cached from earlier contents is not kept. For a
    // refused clip the next range is 0 to 1.
    InvalidateRange();
    const std::string damage = FindDamage();
    if (damage.empty())
        return;
    ReportLogEntryFormat(kLogModeError, GetInstanceID(), "", 0, "AnimationClip '%s' is damaged and was refused: %s.",
                         GetObjectName(), damage.c_str());
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_Events.clear();
    // The rate may itself have been the damage; with 60 and empty lists the clip passes
    // FindDamage.
    m_SampleRate = 60.0f;
}

void PublishAnimationClipClass()
{
    PublishClassCallbacks(kClassID_AnimationClip, &ProduceObject<AnimationClip>, sizeof(AnimationClip), nullptr,
                          nullptr, nullptr);
}
