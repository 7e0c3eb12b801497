#pragma once
// AnimationClip (class 74): a keyframed clip for the legacy Animation component. It holds its
// curves by target (rotation, position and scale curves by transform path; float curves by path,
// attribute, class id and optional script), its events in time order, its wrap mode, sample rate
// and the legacy flag, and caches its time range.
//
// Stored form (version 1), after the NamedObject fields: m_Legacy (bool, aligned), m_WrapMode,
// m_SampleRate, m_RotationCurves, m_PositionCurves, m_ScaleCurves, m_FloatCurves, m_Events. The
// data writer writes exactly this through the engine's write serializer.
// Failures: a read clip whose curve keys or events are out of time order or not finite is damaged:
// it reports one error with its name and keeps no curves and no events, so nothing in it animates;
// the other objects of its file load as usual.
// Threads: main thread only (curve evaluation writes the curves' caches).

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Managers/PhysicsAnimationRoutines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Services/Math/AnimationCurve.h"

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

class AnimationState;
namespace movanto
{
struct ClipMotionConstant;
}

// Wrap-mode codes of clips and states.
enum AnimationWrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// A rotation (quaternion) or position or scale (vector) curve of the transform at a path.
template <class Curve>
struct TransformCurveRecord
{
    TransformCurveRecord() {}
    TransformCurveRecord(const Curve& curve_, const std::string& path_) : curve(curve_), path(path_) {}
    Curve curve;
    std::string path;
    int32_t hash = 0; // binding key hash, computed on first use

    static const char* GetTypeString()
    {
        return std::is_same_v<Curve, QuaternionCurve> ? "QuaternionCurve" : "Vector3Curve";
    }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};
using QuaternionCurveRecord = TransformCurveRecord<QuaternionCurve>;
using Vector3CurveRecord = TransformCurveRecord<Vector3Curve>;

struct FloatCurveRecord
{
    FloatCurveRecord() {}
    FloatCurveRecord(const AnimationCurve& curve_, const std::string& attribute_, const std::string& path_, int32_t classID_,
                     PPtr<ScriptAsset> script_)
        : curve(curve_), attribute(attribute_), path(path_), classID(classID_), script(script_)
    {
    }
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<ScriptAsset> script;
    int32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// One clip event. The last three members are set only while the event is being delivered.
struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data; // the string parameter
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    AnimationState* stateSender = nullptr;
    const void* animatorStateInfo = nullptr; // 36-byte record of the Animator
    const void* animatorClipInfo = nullptr;  // two 32-bit values of the Animator

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// Which value the curves of one binding of the clip's curve set drive, in curve order: kinds 1
// (position, 3 curves), 2 (rotation, 4), 3 (scale, 3) of the transform at path, and 5 (a float or
// flag, 1 curve) of attribute on the component of classID there.
struct ClipCurveBinding
{
    uint32_t path = 0; // CRC-32 of the "/"-joined path below the animated root; 0 the root itself
    uint32_t attribute = 0;
    int32_t classID = 0;
    int32_t kind = 0;

    static int CurveCount(int32_t kind) { return kind == 2 ? 4 : (kind == 1 || kind == 3 ? 3 : 1); }
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(kind, "kind");
    }
};

class AnimationClip : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_AnimationClip;

    AnimationClip(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}
    ~AnimationClip() override;
    void ReleaseOnMainThread() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "AnimationClip"; }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Legacy, "m_Legacy");
        transfer.Align();
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_RotationCurves, "m_RotationCurves");
        transfer.Transfer(m_PositionCurves, "m_PositionCurves");
        transfer.Transfer(m_ScaleCurves, "m_ScaleCurves");
        transfer.Transfer(m_FloatCurves, "m_FloatCurves");
        transfer.Transfer(m_Events, "m_Events");
        transfer.Transfer(m_ClipData, "m_ClipData");
        transfer.Transfer(m_ClipBindings, "m_ClipBindingConstant");
        if (transfer.IsReading())
        {
            RefuseIfDamaged();
            AdoptStoredClipData();
        }
    }

    bool IsLegacy() const { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate);

    std::vector<QuaternionCurveRecord>& RotationCurves() { return m_RotationCurves; }
    std::vector<Vector3CurveRecord>& PositionCurves() { return m_PositionCurves; }
    std::vector<Vector3CurveRecord>& ScaleCurves() { return m_ScaleCurves; }
    std::vector<FloatCurveRecord>& FloatCurves() { return m_FloatCurves; }
    std::vector<AnimationEvent>& Events() { return m_Events; }
    bool HasEvents() const { return !m_Events.empty(); }

    // Builders (tests and the data writer); each clears the cached range.
    void AddRotationCurve(const std::string& path, const QuaternionCurve& curve);
    void AddPositionCurve(const std::string& path, const Vector3Curve& curve);
    void AddScaleCurve(const std::string& path, const Vector3Curve& curve);
    void AddFloatCurve(const std::string& path, const std::string& attribute, int classID, const AnimationCurve& curve,
                       PPtr<ScriptAsset> script = PPtr<ScriptAsset>());
    // Kept in time order (an equal time goes after those already there).
    void AddEvent(const AnimationEvent& event);
    void InvalidateRange();

    // (start, end) of the curves' keys and the events; (0, 1) when nothing contributes. Cached.
    std::pair<float, float> ComputeTimeRange();
    float GetLength() { const auto range = ComputeTimeRange(); return range.second - range.first; }

    // The text of the first fault of a damaged clip; empty for a sound one.
    std::string FindDamage() const;

    // The clip's constant for the animation runtime (its curve set and which curves drive root
    // motion, goals and muscles), used in place; null while it holds none.
    const movanto::ClipMotionConstant* GetMovantoData() const { return m_MovantoData; }
    // Checks a clip constant blob and keeps one copy of it; false, keeping none, for a blob that
    // fails its checks (reported).
    bool SetMovantoData(const void* bytes, size_t size);

    // The stored form of the runtime constant (a blob for the running platform) and the bindings
    // of its curves; the data writer fills them, reading adopts the blob (a damaged blob, or
    // bindings that do not cover its curves, leave the clip without runtime data).
    void SetStoredClipData(std::vector<uint8_t> blob, std::vector<ClipCurveBinding> bindings);
    const std::vector<ClipCurveBinding>& GetClipBindings() const { return m_ClipBindings; }
    std::vector<ClipCurveBinding>& ClipBindings() { return m_ClipBindings; }

    // The animators bound to this clip without a controller (two-way links with their clip lists):
    // the clip going or its runtime data changing first makes each drop its bindings.
    MutualLinkList& Users() { return m_Users; }
    // The controllers built over this clip (by instance id): the clip going or its runtime data
    // changing first makes each free its build, which its animators let go of before it goes;
    // they build it again, from the clips still there, at their next pass.
    void AddBuiltController(InstanceID controller);
    void RemoveBuiltController(InstanceID controller);

private:
    void ReleaseBuiltControllers();
    void RefuseIfDamaged();
    void AdoptStoredClipData();

    bool m_Legacy = true;
    int32_t m_WrapMode = kWrapDefault;
    float m_SampleRate = 60.0f;
    std::vector<QuaternionCurveRecord> m_RotationCurves;
    std::vector<Vector3CurveRecord> m_PositionCurves;
    std::vector<Vector3CurveRecord> m_ScaleCurves;
    std::vector<FloatCurveRecord> m_FloatCurves;
    std::vector<AnimationEvent> m_Events;
    float m_CachedStart = std::numeric_limits<float>::infinity();
    float m_CachedEnd = -std::numeric_limits<float>::infinity();
    std::vector<uint8_t> m_ClipData;
    std::vector<ClipCurveBinding> m_ClipBindings;
    movanto::ClipMotionConstant* m_MovantoData = nullptr; // one block under the clip's label
    MutualLinkList m_Users;
    std::vector<InstanceID> m_BuiltControllers;
};

// The clip's runtime constant, null for a null clip or one that holds none.
const movanto::ClipMotionConstant* ClipMovantoData(const AnimationClip* clip);

// Adds the clip class to the registry (before the engine starts).
void PublishAnimationClipClass();
