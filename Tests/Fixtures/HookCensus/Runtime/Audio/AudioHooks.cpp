/*
 * Installs load hooks made of a null first entry and a scene-change function that does nothing.
 */
#include "Runtime/Loading/LoadHooks.h"

namespace
{
void AudioSceneChange() {}
} // namespace

void InstallAudioLoadHooks() { GetLoadHooks() = LoadHooks{nullptr, &AudioSceneChange}; }
