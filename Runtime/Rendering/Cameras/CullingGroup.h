#pragma once
// Culling groups: script-owned sets of bounding spheres that every camera culling tests on the
// job workers (visibility against the camera's planes for the group's target camera, distance
// bands against a reference point for every camera). After the target camera's culling the
// spheres whose state changed are reported to the managed CullingGroup.SendEvents: first those
// that are visible now, then the rest.
//
// State byte of a sphere: bit 7 visible to the target camera, bits 0-6 the distance band (the
// number of thresholds v exceeds, v = |centre - reference|^2 - radius^2; equal stays nearer).
// Owns: the manager owns its list (not the groups); a group owns its state and threshold arrays
// and two collector handles (its managed object, and a managed array holding its spheres when
// the spheres live in one). The spheres themselves are the creator's.
// Threads: main thread, except the sphere jobs of UpdateCullingGroups, which write only their
// own ranges of the state bytes. A group disposed while its events are being reported is freed
// once reporting ends.

#include "Runtime/Objects/BaseObject.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Vector.h"

#include <cstdint>

namespace rt
{
class Object;
}
struct SceneCullInput;
struct Sphere;
struct JobGroupHandle;
class CullingGroupManager;

constexpr uint8_t kCullingGroupVisible = 0x80;
constexpr uint8_t kCullingGroupBandMask = 0x7F;
constexpr int kMinimumSpheresPerCullingJob = 256;

// One change passed to script code; the managed CullingGroupEvent has the same 8 bytes.
struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8);

// A band boundary in all four lanes, so four spheres compare at once.
struct alignas(16) CullingGroupThreshold
{
    float value[4];
};

class CullingGroup
{
public:
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The spheres stay the caller's; both state arrays are sized to count and cleared.
    void SetSpheres(const Sphere* spheres, int32_t count, rt::Object* holdingArray = nullptr);
    // Band boundaries, in any order.
    void SetDistanceThresholds(const float* thresholds, int32_t count);
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    // When the transform lives, its world position is the reference point instead.
    void SetReferenceTransform(InstanceID transform) { m_ReferenceTransform = transform; }
    void SetTargetCamera(InstanceID camera) { m_TargetCamera = camera; }
    // When false, a sphere beyond the last threshold is reported invisible.
    void SetKeepBeyondLastBand(bool keep) { m_KeepBeyondLastBand = keep; }

    InstanceID GetTargetCamera() const { return m_TargetCamera; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    int32_t GetSphereCount() const { return m_SphereCount; }
    const uint8_t* CurrentStates() const { return m_CurrentStates.data(); }
    const uint8_t* PreviousStates() const { return m_PreviousStates.data(); }
    rt::Object* GetManagedObject() const;

private:
    friend class CullingGroupManager;
    friend CullingGroup* CreateCullingGroup(rt::Object* managed);
    friend void DisposeCullingGroup(rt::Object* managed);
    friend void ReportCullingGroupChanges(CullingGroup& group);
    friend void UpdateCullingGroups(CullingGroupManager&, const SceneCullInput&, InstanceID, const JobGroupHandle&);

    Vector3f CurrentReferencePoint() const;

    ScriptObjectHandle m_Managed = 0;
    int32_t m_ManagerIndex = -1;
    InstanceID m_TargetCamera = 0;
    const Sphere* m_Spheres = nullptr;
    int32_t m_SphereCount = 0;
    dynamic_array<uint8_t> m_CurrentStates;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint;
    InstanceID m_ReferenceTransform = 0;
    dynamic_array<CullingGroupThreshold> m_Thresholds;
    bool m_KeepBeyondLastBand = true;
    ScriptObjectHandle m_SphereArray = 0;
    bool m_DisposeWhenReported = false;
};

class CullingGroupManager
{
public:
    // Made by a start-up hook and freed by its shutdown; null before and after.
    static CullingGroupManager* Instance();
    static void Create();
    static void Destroy();

    // Appends the group (its index becomes its place); removal moves the last group into the gap.
    void Add(CullingGroup& group);
    void Remove(CullingGroup& group);
    size_t Count() const { return m_Groups.size(); }
    CullingGroup* At(size_t index) const { return m_Groups[index]; }
    bool IsReporting() const { return m_Reporting; }

private:
    friend void UpdateCullingGroups(CullingGroupManager&, const SceneCullInput&, InstanceID, const JobGroupHandle&);
    dynamic_array<CullingGroup*> m_Groups;
    bool m_Reporting = false;
};

// A new group registered at the end of the manager's list; its managed object (may be null)
// gets the native pointer.
CullingGroup* CreateCullingGroup(rt::Object* managed);
// What the managed Dispose does: destroys the group (later, when its events are being reported)
// and clears the managed object's native pointer.
void DisposeCullingGroup(rt::Object* managed);
// The per-camera update of every group: sphere jobs after the dependency, then the reports of
// the groups that target this camera.
void UpdateCullingGroups(CullingGroupManager& manager, const SceneCullInput& input, InstanceID camera,
                         const JobGroupHandle& dependency);
// Reports a group's changed spheres in its two passes (see the top of this file).
void ReportCullingGroupChanges(CullingGroup& group);
// Invokes CullingGroup.SendEvents(managed group, records, count).
void SendCullingGroupEvents(CullingGroup& group, const CullingGroupEvent* events, int32_t count);
void RegisterCullingGroupInternalCalls();
