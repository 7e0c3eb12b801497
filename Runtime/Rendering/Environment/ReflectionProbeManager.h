#pragma once
// ReflectionProbeManager: the process-wide keeper of reflection probes. So far it holds only the
// default reflection the render settings hand it (the sky's or a custom cube map, with an
// intensity) and the default blend data every drawn object receives when no probe reaches it.
// Probes themselves, their blending and their real-time rendering are not built yet.
//
// Made and freed with the render settings class. Threads: main thread only. Failures: none; a
// default texture that does not resolve is replaced by the built-in black cube.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Services/Math/Vector.h"

#include <cstdint>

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

class ReflectionProbeManager
{
public:
    static void Create();
    static void Destroy();

    // Stores both and rebuilds the default blend data.
    void SetDefaultReflection(InstanceID texture, float intensity);
    // The default texture, or the built-in black cube when it does not resolve.
    InstanceID GetDefaultReflectionTexture() const;
    // Its decode values at the default intensity.
    Vector4f GetDefaultHDRDecode() const;
    ProbeBlendData GetDefaultBlendData() const { return m_DefaultBlendData; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }

private:
    void Rebuild();

    InstanceID m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    ProbeBlendData m_DefaultBlendData = {};
};

// Null before Create and after Destroy.
ReflectionProbeManager* GetReflectionProbeManager();

// Zero-fills the record.
void ClearProbeBlendData(ProbeBlendData& data);
