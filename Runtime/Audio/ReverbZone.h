#pragma once
// ReverbZone: a sphere of reverb placed in the scene, a 3D reverb object of the sound system with
// its position, its inner (minimum) and outer (maximum) distances and the properties of a preset
// (0 off, 1 generic, ... 26) or, for any other preset number, the zone's own values over the
// "off" row. The audio manager keeps the zones in a list: it updates them every frame, releases
// their reverbs when the sound system closes and makes them again when it restarts.
//
// No component class of reverb zones is registered in this system (none is stored in files), so
// a zone is a plain object its owner places (SetPosition) and adds to the manager.
// Threads: main thread only. Failures: failed sound-system calls are reported and the zone goes
// on without a reverb.

#include "Platform/FMOD/FMOD.h"
#include "Services/Math/Vector.h"

class ReverbZone
{
public:
    static constexpr int kPresetCount = 27;
    ReverbZone() = default;
    ~ReverbZone();
    ReverbZone(const ReverbZone&) = delete;
    ReverbZone& operator=(const ReverbZone&) = delete;

    void Init();
    void Update();
    void ReleaseReverb();
    FMOD_REVERB_PROPERTIES GetReverbProperties(int preset) const;
    // The rows of presets 0 to 26.
    static const FMOD_REVERB_PROPERTIES& PresetRow(int preset);

    void SetPosition(const Vector3f& position) { m_Position = position; }
    FMOD::Reverb* GetReverb() const { return m_FMODReverb; }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    // The zone's own values, used when the preset is not one of the 27.
    int m_Room = -1000;
    int m_RoomHF = -100;
    int m_RoomLF = 0;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_LFReference = 250.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;

private:
    Vector3f m_Position{0.0f, 0.0f, 0.0f};
    FMOD::Reverb* m_FMODReverb = nullptr;
};
