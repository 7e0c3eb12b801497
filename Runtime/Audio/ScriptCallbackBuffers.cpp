/*
 * Keeps two preallocated float arrays for script callbacks and hands them out by length.
 * Reinitialize swaps in new ones through Replace, holding both mutexes. The getters go through
 * Cached, which lends the kept array on an exact length match and otherwise allocates.
 */
#include "Runtime/Audio/ScriptCallbackBuffers.h"

#include "Platform/FMOD/FMOD.h"
#include "Platform/Ravlet/Array.h"

#include <algorithm>

ScriptCallbackBuffers::ScriptCallbackBuffers(FMOD::System* system)
{
    Reinitialize(system);
}

ScriptCallbackBuffers::~ScriptCallbackBuffers()
{
    // A length of 0 means that no handle was made, as when the constructor got no system.
    if (m_PCMLength != 0)
        ScriptApi::FreeHandle(m_PCMHandle);
    if (m_FilterLength != 0)
        ScriptApi::FreeHandle(m_FilterHandle);
}

void ScriptCallbackBuffers::Replace(ScriptObjectHandle& handle, int& cachedLength, int length)
{
    rt::ArrayBase* array = rt::NewArray<float>(length);
    const ScriptObjectHandle fresh = ScriptApi::NewHandle(array);
    // The new array already has its handle before the old one is freed, and length 0 marks a slot
    // without a handle.
    if (cachedLength != 0)
        ScriptApi::FreeHandle(handle);
    handle = fresh;
    cachedLength = length;
}

void ScriptCallbackBuffers::Reinitialize(FMOD::System* system)
{
    if (system == nullptr)
        return;
    ScopedMutexLock filterLock(m_FilterMutex);
    ScopedMutexLock pcmLock(m_PCMMutex);
    unsigned int blockLength = 0;
    int buffers = 0, outputChannels = 0, maxInputChannels = 0;
    system->getDSPBufferSize(&blockLength, &buffers);
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    Replace(m_PCMHandle, m_PCMLength, kPCMLength);
    Replace(m_FilterHandle, m_FilterLength, (int)blockLength * std::max(outputChannels, maxInputChannels));
}

rt::ArrayBase* ScriptCallbackBuffers::Cached(ScriptObjectHandle handle, int cachedLength, int length)
{
    // A kept array is shared between callers, so its samples last just until the next use.
    if (cachedLength != 0 && cachedLength == length)
        return static_cast<rt::ArrayBase*>(ScriptApi::HandleTarget(handle));
    return rt::NewArray<float>(length);
}

rt::ArrayBase* ScriptCallbackBuffers::GetPCMArray(int length)
{
    return Cached(m_PCMHandle, m_PCMLength, length);
}

rt::ArrayBase* ScriptCallbackBuffers::GetFilterArray(int length)
{
    return Cached(m_FilterHandle, m_FilterLength, length);
}
