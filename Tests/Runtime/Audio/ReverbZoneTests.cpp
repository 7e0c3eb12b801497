// Reverb zones: the preset rows and the zone's own values, and a zone's reverb through the sound
// system's life: made when added, kept up to date each frame, released by a close and made again
// by a restart.

#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/ReverbZone.h"
#include "Services/Threads/Threads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
TEST(ReverbZoneProperties, PresetsGiveTheirRowsAndAnyOtherNumberTheZonesOwnValuesOverTheOffRow)
{
    ReverbZone zone;
    // Room and DecayTime are set away from the off row's -10000 and 1.0, so a later result shows
    // plainly whether it came from the zone or from a row.
    zone.m_Room = -300;
    zone.m_DecayTime = 2.5f;
    zone.m_Density = 40.0f;
    const FMOD_REVERB_PROPERTIES off = zone.GetReverbProperties(0);
    EXPECT_EQ(off.Room, -10000);
    EXPECT_EQ(off.RoomHF, -10000);
    EXPECT_EQ(off.DecayTime, 1.0f);
    EXPECT_EQ(off.Reflections, -2602);
    EXPECT_EQ(off.Reverb, 200);
    EXPECT_EQ(off.Flags, 0x33fu);
    const FMOD_REVERB_PROPERTIES generic = zone.GetReverbProperties(1);
    EXPECT_EQ(generic.Room, -1000);
    EXPECT_EQ(generic.RoomHF, -100);
    EXPECT_EQ(generic.DecayTime, 1.49f);
    EXPECT_EQ(generic.DecayHFRatio, 0.83f);
    EXPECT_EQ(generic.Diffusion, 100.0f);
    EXPECT_EQ(generic.Density, 100.0f);
    EXPECT_EQ(generic.Flags, 0x3fu);
    EXPECT_EQ(zone.GetReverbProperties(26).DecayTime, ReverbZone::PresetRow(26).DecayTime);
    EXPECT_NE(ReverbZone::PresetRow(26).DecayTime, ReverbZone::PresetRow(25).DecayTime) << "rows of their own";

    // 27 is the first number past row 26, the last one read above, while -1 and 1000 lie well
    // outside on either side. Flags tells which row lies underneath: 0x33f is row 0's, where row 1
    // has 0x3f.
    for (int preset : {27, -1, 1000})
    {
        const FMOD_REVERB_PROPERTIES custom = zone.GetReverbProperties(preset);
        EXPECT_EQ(custom.Room, -300) << preset;
        EXPECT_EQ(custom.DecayTime, 2.5f) << preset;
        EXPECT_EQ(custom.Density, 40.0f) << preset;
        EXPECT_EQ(custom.RoomHF, zone.m_RoomHF) << preset;
        EXPECT_EQ(custom.Flags, off.Flags) << "the off row under the zone's values";
    }
}

TEST(ReverbZoneLife, TheZonesReverbFollowsTheSoundSystem)
{
    SetMainThreadId();
    setenv("OLVEX_AUDIO_OUTPUT", "nrt", 1);
    std::optional<AudioManager> audio(std::in_place, kMemAudio, kCreateObjectDefault);
    SetGameManagerAt(AudioManager::kSlot, &*audio);
    {
        // The inner scope destroys this zone while the manager still lives, so the count after it
        // depends on the zone's destructor taking it out of the list.
        ReverbZone early;
        audio->AddReverbZone(&early);
        EXPECT_EQ(early.GetReverb(), nullptr) << "no sound system yet";
    }
    EXPECT_EQ(audio->GetReverbZoneCount(), 0) << "a destroyed zone leaves the list";
    audio->AwakeAfterLoad(0);

    ReverbZone zone;
    zone.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    zone.m_MinDistance = 4.0f;
    zone.m_MaxDistance = 9.0f;
    zone.m_ReverbPreset = 1;
    audio->AddReverbZone(&zone);
    ASSERT_NE(zone.GetReverb(), nullptr);
    bool active = false;
    ASSERT_EQ(zone.GetReverb()->getActive(&active), FMOD_OK);
    EXPECT_TRUE(active);
    FMOD_REVERB_PROPERTIES properties{};
    ASSERT_EQ(zone.GetReverb()->getProperties(&properties), FMOD_OK);
    EXPECT_EQ(properties.Room, -1000);

    // The frame's update passes changed settings on.
    zone.m_ReverbPreset = 99;
    // 99 names no row, so Room now comes from the zone itself; with preset 1 left in place the
    // result would stay at -1000.
    zone.m_Room = -42;
    audio->Update();
    ASSERT_EQ(zone.GetReverb()->getProperties(&properties), FMOD_OK);
    EXPECT_EQ(properties.Room, -42);

    // A restart releases the old reverb and makes a new one with the same values.
    FMOD::Reverb* before = zone.GetReverb();
    audio->ResetSoundSystem();
    ASSERT_NE(zone.GetReverb(), nullptr);
    // FMOD answers calls through a released object's pointer with an invalid-handle error, which
    // tells a real release from a reverb that was merely replaced.
    EXPECT_EQ(before->getActive(&active), FMOD_ERR_INVALID_HANDLE);
    ASSERT_EQ(zone.GetReverb()->getProperties(&properties), FMOD_OK);
    EXPECT_EQ(properties.Room, -42);

    // The zone is destroyed only at the end of the function, after audio.reset(), so the close
    // must leave it with no pointer into the sound system.
    audio->CloseFMOD();
    EXPECT_EQ(zone.GetReverb(), nullptr);
    audio->ReleaseOnMainThread();
    audio.reset();
    unsetenv("OLVEX_AUDIO_OUTPUT");
}
} // namespace
