#pragma once
// The audio area's global manager. Their fields and work arrive with the area; until then
// they keep their base's stored form, so that start-up can load or create every global slot.

#include "Runtime/Objects/GameManager.h"

class AudioManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_AudioManager;
    AudioManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "AudioManager"; }
};

// Publishes the area's class factories; start-up calls it before the class registration list.
void PublishAudioClasses();
