/*
 * Turns a reverb zone's chosen preset, or its own settings, into a full set of FMOD reverb
 * properties and feeds them with the zone's position and distances to an FMOD reverb object the
 * zone owns. The preset table is expanded once into complete rows that every zone shares. Init
 * creates the FMOD object when it is missing and then runs Update, which pushes the current
 * values; until Init has succeeded, Update does nothing. ReleaseReverb gives the object back and
 * also runs on destruction.
 */
#include "Runtime/Audio/ReverbZone.h"

#include "Runtime/Audio/AudioManagers.h"
#include "Services/Logging/Logging.h"

#include <array>

namespace
{
// The fields a preset sets; the rest of every row comes from the "off" row.
struct PresetValues
{
    // The table fills these fields by position, so moving or inserting one shifts the meaning of
    // every row.
    int room, roomHF;
    float decayTime, decayHFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay, diffusion, density;
    unsigned int flags;
};

// Row 0 is "off" and row 1 "generic"; the other rows are this system's own small rooms to open
// landscapes and effect spaces (nothing reads them at run time: no zone is stored in files).
constexpr PresetValues kPresetValues[ReverbZone::kPresetCount] = {
    {-10000, -10000, 1.0f, 1.0f, -2602, 0.0f, 200, 0.0f, 0.0f, 0.0f, 0x33f},        // off
    {-1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 0x3f}, // generic
    {-1000, -6000, 0.17f, 0.10f, -1200, 0.001f, 200, 0.002f, 100.0f, 100.0f, 0x3f}, // padded cell
    {-1000, -450, 0.40f, 0.83f, -1650, 0.002f, 50, 0.003f, 100.0f, 100.0f, 0x3f},   // room
    {-1000, -1200, 1.50f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f, 0x3f},  // bathroom
    {-1000, -6000, 0.50f, 0.10f, -1380, 0.003f, -1150, 0.004f, 100.0f, 100.0f, 0x3f}, // living room
    {-1000, -300, 2.30f, 0.64f, -710, 0.012f, 80, 0.017f, 100.0f, 100.0f, 0x3f},    // stone room
    {-1000, -480, 4.30f, 0.59f, -1100, 0.020f, -300, 0.030f, 100.0f, 100.0f, 0x3f}, // auditorium
    {-1000, -500, 3.90f, 0.70f, -1230, 0.020f, -200, 0.029f, 100.0f, 100.0f, 0x3f}, // concert hall
    {-1000, 0, 2.90f, 1.30f, -600, 0.015f, -300, 0.022f, 100.0f, 100.0f, 0x1f},     // cave
    {-1000, -700, 7.20f, 0.33f, -1300, 0.020f, -100, 0.030f, 100.0f, 100.0f, 0x3f}, // arena
    {-1000, -1000, 10.0f, 0.23f, -600, 0.020f, 200, 0.030f, 100.0f, 100.0f, 0x3f},  // hangar
    {-1000, -4000, 0.30f, 0.10f, -1830, 0.002f, -1630, 0.030f, 100.0f, 100.0f, 0x3f}, // carpeted hall
    {-1000, -300, 1.50f, 0.59f, -1200, 0.007f, 440, 0.011f, 100.0f, 100.0f, 0x3f},  // hallway
    {-1000, -240, 2.70f, 0.79f, -1210, 0.013f, 180, 0.020f, 100.0f, 100.0f, 0x3f},  // stone corridor
    {-1000, -270, 1.50f, 0.86f, -1200, 0.007f, -300, 0.011f, 30.0f, 100.0f, 0x3f},  // alley
    {-1000, -3300, 1.50f, 0.54f, -2560, 0.160f, -230, 0.090f, 80.0f, 100.0f, 0x3f}, // forest
    {-1000, -800, 1.50f, 0.67f, -2270, 0.007f, -1700, 0.011f, 50.0f, 100.0f, 0x3f}, // city
    {-1000, -2500, 1.50f, 0.21f, -2780, 0.300f, -1430, 0.100f, 27.0f, 100.0f, 0x1f}, // mountains
    {-1000, -1000, 1.50f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f, 0x3f}, // quarry
    {-1000, -2000, 1.50f, 0.50f, -2460, 0.179f, -1700, 0.100f, 21.0f, 100.0f, 0x3f}, // plain
    {-1000, 0, 1.65f, 1.50f, -1360, 0.008f, -1150, 0.012f, 100.0f, 100.0f, 0x1f},   // parking lot
    {-1000, -1000, 2.80f, 0.14f, 430, 0.014f, 650, 0.021f, 80.0f, 60.0f, 0x3f},     // sewer pipe
    {-1000, -4000, 1.50f, 0.10f, -450, 0.007f, 1700, 0.011f, 100.0f, 100.0f, 0x3f}, // underwater
    {-1000, 0, 8.40f, 1.40f, -115, 0.002f, 980, 0.030f, 50.0f, 100.0f, 0x1f},       // drugged
    {-1000, -400, 17.2f, 0.56f, -1710, 0.020f, -500, 0.030f, 60.0f, 100.0f, 0x1f},  // dizzy
    {-1000, -150, 7.60f, 0.91f, -625, 0.020f, 770, 0.030f, 50.0f, 100.0f, 0x1f},    // psychotic
};

FMOD_REVERB_PROPERTIES MakeRow(const PresetValues& values)
{
    // Value-initialization zeroes the fields not assigned below; RoomLF, for one, stays 0 in every
    // preset row.
    FMOD_REVERB_PROPERTIES row{};
    row.Environment = -1;
    row.EnvDiffusion = 1.0f;
    row.Room = values.room;
    row.RoomHF = values.roomHF;
    row.DecayTime = values.decayTime;
    row.DecayHFRatio = values.decayHFRatio;
    row.DecayLFRatio = 1.0f;
    row.Reflections = values.reflections;
    row.ReflectionsDelay = values.reflectionsDelay;
    row.Reverb = values.reverb;
    row.ReverbDelay = values.reverbDelay;
    row.ModulationTime = 0.25f;
    row.HFReference = 5000.0f;
    row.LFReference = 250.0f;
    row.Diffusion = values.diffusion;
    row.Density = values.density;
    row.Flags = values.flags;
    return row;
}

const std::array<FMOD_REVERB_PROPERTIES, ReverbZone::kPresetCount>& Rows()
{
    // Built on the first call and kept until the program ends, so references handed out by
    // PresetRow stay valid.
    static const std::array<FMOD_REVERB_PROPERTIES, ReverbZone::kPresetCount> rows = [] {
        std::array<FMOD_REVERB_PROPERTIES, ReverbZone::kPresetCount> made{};
        for (int i = 0; i < ReverbZone::kPresetCount; ++i)
            made[(size_t)i] = MakeRow(kPresetValues[i]);
        return made;
    }();
    return rows;
}

} // namespace

ReverbZone::~ReverbZone()
{
    // The manager can already be gone at this point; the reverb object is released either way.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(this);
    ReleaseReverb();
}

// Does no range check: the caller must pass 0 to kPresetCount - 1, as GetReverbProperties ensures
// before its first call.
const FMOD_REVERB_PROPERTIES& ReverbZone::PresetRow(int preset) { return Rows()[(size_t)preset]; }

// An index outside the table, negative or too large, selects the zone's own settings. Preset 1
// returns the generic row with Room -1000 and DecayTime 1.49; preset -1 returns row 0 overwritten
// with the member values.
FMOD_REVERB_PROPERTIES ReverbZone::GetReverbProperties(int preset) const
{
    if (preset >= 0 && preset < kPresetCount)
        return PresetRow(preset);
    // A copy, so the shared row stays untouched. What is not overwritten keeps row 0's value, such
    // as DecayLFRatio 1.0, ModulationTime 0.25 and Flags 0x33f.
    FMOD_REVERB_PROPERTIES custom = PresetRow(0);
    custom.Room = m_Room;
    custom.RoomHF = m_RoomHF;
    custom.RoomLF = m_RoomLF;
    custom.DecayTime = m_DecayTime;
    custom.DecayHFRatio = m_DecayHFRatio;
    custom.Reflections = m_Reflections;
    custom.ReflectionsDelay = m_ReflectionsDelay;
    custom.Reverb = m_Reverb;
    custom.ReverbDelay = m_ReverbDelay;
    custom.HFReference = m_HFReference;
    custom.LFReference = m_LFReference;
    custom.Diffusion = m_Diffusion;
    custom.Density = m_Density;
    return custom;
}

// Returns quietly when there is no usable sound system. It may be called again: an existing reverb
// object is kept, reactivated and refreshed.
void ReverbZone::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    FMOD::System* system = manager->GetFMODSystem();
    if (m_FMODReverb == nullptr)
    {
        const FMOD_RESULT result = system->createReverb(&m_FMODReverb);
        if (result != FMOD_OK)
        {
            OLVEX_ERROR("%s", FMOD_ErrorString(result));
            // Null marks the object as not created, so Update and ReleaseReverb skip it and a
            // later Init tries again.
            m_FMODReverb = nullptr;
            return;
        }
    }
    m_FMODReverb->setActive(true);
    manager->RerouteSFXReverb();
    // The zone's values must be set before the system update below, which then processes them at
    // once instead of at the next regular update.
    Update();
    system->update();
}

void ReverbZone::Update()
{
    if (m_FMODReverb == nullptr)
        return;
    const FMOD_VECTOR position = ToFMOD(m_Position);
    m_FMODReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    // The preset is resolved anew on each call, so a changed preset or setting reaches FMOD only
    // with the next Update.
    const FMOD_REVERB_PROPERTIES properties = GetReverbProperties(m_ReverbPreset);
    m_FMODReverb->setProperties(&properties);
}

void ReverbZone::ReleaseReverb()
{
    if (m_FMODReverb == nullptr)
        return;
    m_FMODReverb->release();
    // Clearing the pointer makes a second release harmless and lets Init create a new object.
    m_FMODReverb = nullptr;
}
