#include "Runtime/Audio/AudioManagers.h"

void PublishAudioClasses()
{
    PublishClassCallbacks(kClassID_AudioManager, &ProduceObject<AudioManager>, sizeof(AudioManager),
                          nullptr, nullptr, nullptr);
}
