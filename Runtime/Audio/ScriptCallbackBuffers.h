#pragma once
// ScriptCallbackBuffers: the two managed float arrays that carry samples to script callbacks, kept
// alive by collector handles: the PCM array (4096 floats) for script-generated clips and the filter
// array (DSP buffer length x max(output channels, maximum input channels) floats) for script
// filters. A request for another length gets a new array for that call.
//
// Threads: Reinitialize on the main thread; the arrays are used by the sound system's threads
// under their own mutex each (filter first, then PCM, when both are taken), and those threads
// attach to the managed runtime before they ask.

#include "Runtime/Scripting/ScriptApi.h"
#include "Services/Threads/Threads.h"

namespace FMOD
{
class System;
}

class ScriptCallbackBuffers
{
public:
    static constexpr int kPCMLength = 4096;
    explicit ScriptCallbackBuffers(FMOD::System* system);
    ~ScriptCallbackBuffers();
    ScriptCallbackBuffers(const ScriptCallbackBuffers&) = delete;
    ScriptCallbackBuffers& operator=(const ScriptCallbackBuffers&) = delete;

    // New arrays for the sound system's current block length and channel counts.
    void Reinitialize(FMOD::System* system);
    rt::ArrayBase* GetPCMArray(int length);
    rt::ArrayBase* GetFilterArray(int length);
    int GetFilterLength() const { return m_FilterLength; }

    Mutex& FilterMutex() { return m_FilterMutex; }
    Mutex& PCMMutex() { return m_PCMMutex; }

private:
    static rt::ArrayBase* Cached(ScriptObjectHandle handle, int cachedLength, int length);
    void Replace(ScriptObjectHandle& handle, int& cachedLength, int length);

    ScriptObjectHandle m_PCMHandle{};
    int m_PCMLength = 0;
    ScriptObjectHandle m_FilterHandle{};
    int m_FilterLength = 0;
    Mutex m_FilterMutex;
    Mutex m_PCMMutex;
};
