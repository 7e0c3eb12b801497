#pragma once
// The engine with its scripting runtime and the audio manager on the non-real-time output, started
// once for the whole managed audio test program (every test file of it shares this start).

#include "Runtime/Audio/AudioInternalCalls.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include <cstdlib>

// The client registers the audio natives on its family list; these tests do it themselves.
inline void PublishAudioWithCalls()
{
    PublishAudioClasses();
    AddInternalCallRegistration(&RegisterAudioInternalCalls);
}

inline void EnsureAudioEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    setenv("OLVEX_AUDIO_OUTPUT", "nrt", 1);
    StartManagedEngineForTests(&PublishAudioWithCalls, [] {
        Object* audio = CreateObjectOfClass(kClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault);
        SetGameManagerAt(AudioManager::kSlot, audio);
        audio->AwakeAfterLoad(0);
    });
}
