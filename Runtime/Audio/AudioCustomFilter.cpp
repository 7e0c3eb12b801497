/*
 * Runs a script's audio method as a DSP unit of the sound system, with one filter object per
 * behaviour in a process-wide table. The functions around the table find or make a filter and hand
 * out its unit, while the mixer enters through ReadCallback and gets back to the filter by the
 * unit's user data. A filter can outlive its unit: releasing the unit leaves the table entry, and
 * a later get-or-create call makes a new unit for it. Across a restart the bypass state travels in
 * the filter object, so saving must come before the close and restoring after the start.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Platform/Ravlet/Array.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptCallbackBuffers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/WorkerThreadAttachment.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace
{
#define OLVEX_FILTER_CHECK(call) CheckFMODCall((call), "Runtime/Audio/AudioCustomFilter", __LINE__, #call)

// Behaviours are engine objects (not managed), so a native table may key on them.
std::unordered_map<const ScriptBehaviour*, AudioCustomFilter*>& Filters()
{
    // Built on first use, so callers do not depend on the order in which statics are initialised.
    static std::unordered_map<const ScriptBehaviour*, AudioCustomFilter*> filters;
    return filters;
}

// Asked only when a filter is about to be made. A filter already in the table is still found after
// its game object goes inactive.
bool ReadsAudio(ScriptBehaviour& behaviour)
{
    GameObject* go = behaviour.GetGameObjectPtr();
    return !behaviour.Slot(kSlotAudioFilterRead).IsNull() && go != nullptr && go->IsActiveInHierarchy();
}

AudioCustomFilter* FindOrCreate(ScriptBehaviour& behaviour)
{
    if (AudioCustomFilter* filter = FindCustomFilter(behaviour))
        return filter;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr || !ReadsAudio(behaviour))
        return nullptr;
    // The constructor already tries to make the unit. If that fails the filter is stored all the
    // same, and GetOrCreateDSP tries again on a later call.
    AudioCustomFilter* filter = OLVEX_NEW(AudioCustomFilter, kMemAudio)(&behaviour);
    Filters()[&behaviour] = filter;
    return filter;
}

// The block as the script left it, or the input where the script gave nothing: written for the
// channels both sides have, the output's extra channels silent.
void WriteBlock(const float* from, int fromChannels, float* out, int outChannels, unsigned int length)
{
    // Samples are interleaved, so frame 3 of a stereo block starts at index 6. From mono to
    // stereo, shared is 1: target[0] gets the sample and target[1] gets 0. From six channels to
    // two, the first two are copied and the rest dropped.
    const int shared = std::min(fromChannels, outChannels);
    for (unsigned int frame = 0; frame < length; ++frame)
    {
        float* target = out + (size_t)frame * outChannels;
        const float* source = from + (size_t)frame * fromChannels;
        for (int c = 0; c < shared; ++c)
            target[c] = source[c];
        for (int c = shared; c < outChannels; ++c)
            target[c] = 0.0f;
    }
}

void SetFilterBypass(ScriptBehaviour& behaviour, bool bypass)
{
    // Bypassing looks only for an existing unit, so disabling a behaviour never makes one.
    // Clearing the bypass makes the unit on demand.
    FMOD::DSP* dsp = bypass ? GetScriptFilterDSP(behaviour) : GetOrCreateScriptFilterDSP(behaviour);
    if (dsp != nullptr)
        dsp->setBypass(bypass);
}

void ReleaseFilter(ScriptBehaviour& behaviour) { DestroyCustomFilter(behaviour); }

// Lives in static storage because InstallScriptFilterHooks hands out its address.
const ScriptAudioFilterHooks kFilterHooks{&SetFilterBypass, &ReleaseFilter};
} // namespace

const char* const kFilterOwnedByListenerWarning =
    "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
    "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or "
    "AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to "
    "this.";

AudioCustomFilter::AudioCustomFilter(ScriptBehaviour* behaviour) : m_Behaviour(behaviour)
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter() { ReleaseDSP(); }

void AudioCustomFilter::CreateDSP()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        // The buffers are made here, on the main thread, so the mixer's thread only reads them.
        manager->GetScriptCallbackBuffers();
        FMOD_DSP_DESCRIPTION dspdesc{};
        dspdesc.read = &AudioCustomFilter::ReadCallback;
        // A raw pointer to this object, which ReadCallback casts back. The filter therefore has to
        // stay at its address for as long as the unit runs.
        dspdesc.userdata = this;
        if (!OLVEX_FILTER_CHECK(GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)))
        {
            // Null marks the unit as not made, which is what lets the next GetOrCreateDSP try
            // again.
            m_DSP = nullptr;
            return;
        }
        // A new unit starts bypassed, and the code that wants the script heard has to clear this,
        // as SetFilterBypass and RestoreScriptFilters do.
        m_DSP->setBypass(true);
    }
    // Kept for ReadCallback, which attaches the mixer's thread to this domain before it calls the
    // script.
    m_Domain = ScriptApi::CurrentDomain();
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    // The source is stopped while the unit still exists, so it is not left playing a released one.
    // A second ReleaseDSP returns above, as m_DSP is null by then.
    if (m_PlayingSource != nullptr)
        m_PlayingSource->Stop(true);
    m_PlayingSource = nullptr;
    OLVEX_FILTER_CHECK(m_DSP->release());
    m_DSP = nullptr;
}

// Answers FMOD_OK on every path, so trouble in a script never reaches the mixer as an error.
FMOD_RESULT AudioCustomFilter::ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length,
                                            int inChannels, int outChannels)
{
    if (state == nullptr || in == nullptr || out == nullptr || inChannels <= 0 || outChannels <= 0)
        return FMOD_OK;
    // Until the script writes the block, the block is the input.
    WriteBlock(in, inChannels, out, outChannels, length);
    void* user = nullptr;
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state->instance);
    if (dsp == nullptr || dsp->getUserData(&user) != FMOD_OK || user == nullptr)
        return FMOD_OK;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(user);
    ScriptBehaviour* behaviour = filter->m_Behaviour;
    AudioManager* manager = GetAudioManagerPtr();
    if (behaviour == nullptr || !behaviour->GetEnabled() || manager == nullptr)
        return FMOD_OK;
    ScriptCallbackBuffers* buffers = manager->GetScriptCallbackBuffers();
    if (buffers == nullptr)
        return FMOD_OK;

    ScopedWorkerAttach attach(filter->m_Domain);
    if (!attach.MayCallScripts())
        return FMOD_OK; // no slot for this thread: the block passes unfiltered
    filter->m_InCallback = 1;
    {
        // Held from filling the array until the copy back, because the array comes from the
        // manager's buffers, which all filters use. Another filter could otherwise overwrite the
        // samples in between.
        ScopedMutexLock lock(buffers->FilterMutex());
        // Counts floats, not frames: 1024 frames of 2 channels need an array of 2048.
        const int n = (int)length * inChannels;
        rt::ArrayBase* array = buffers->GetFilterArray(n);
        rt::Object* instance = behaviour->Instance();
        const ScriptMethod method = behaviour->Slot(kSlotAudioFilterRead);
        if (array != nullptr && instance != nullptr && !method.IsNull())
        {
            float* samples = static_cast<float*>(array->Data());
            // The script works on a copy, so the mixer's input block stays as it was.
            std::memcpy(samples, in, (size_t)n * sizeof(float));
            ScriptingInvocation invocation(method);
            invocation.target = instance;
            invocation.contextInstanceId = behaviour->GetInstanceID();
            invocation.arguments.AddArray(array);
            invocation.arguments.AddInt32(inChannels);
            invocation.Invoke();
            // After an exception the array may be half changed, so it is ignored and the output
            // keeps the input written at the top.
            if (invocation.exception == nullptr)
                WriteBlock(samples, inChannels, out, outChannels, length);
        }
    }
    filter->m_InCallback = 0;
    return FMOD_OK;
}

// [Table] ----------------------------------------------------------------------------------------
AudioCustomFilter* FindCustomFilter(const ScriptBehaviour& behaviour)
{
    auto found = Filters().find(&behaviour);
    return found != Filters().end() ? found->second : nullptr;
}

// Null can also mean that the filter exists but its unit could not be made.
FMOD::DSP* GetOrCreateScriptFilterDSP(ScriptBehaviour& behaviour)
{
    AudioCustomFilter* filter = FindOrCreate(behaviour);
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

FMOD::DSP* GetScriptFilterDSP(const ScriptBehaviour& behaviour)
{
    AudioCustomFilter* filter = FindCustomFilter(behaviour);
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

void DestroyCustomFilter(const ScriptBehaviour& behaviour)
{
    auto found = Filters().find(&behaviour);
    if (found == Filters().end())
        return;
    // The pointer is taken before erase makes the iterator invalid. The entry goes before the
    // delete, so a lookup made while the destructor stops the source cannot find a dying filter.
    AudioCustomFilter* filter = found->second;
    Filters().erase(found);
    OLVEX_DELETE(filter, kMemAudio);
}

int CustomFilterCount() { return (int)Filters().size(); }

// Compares the exact class id, which is what makes the static_cast valid. The count is read again
// on each turn.
template <class Fn>
void ForEachScriptBehaviour(GameObject& go, Fn fn)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentAtIndex(i);
        if (component != nullptr && component->ClassIDOfInstance() == kClassID_ScriptBehaviour)
            fn(*static_cast<ScriptBehaviour*>(component));
    }
}

// Appends to the list without clearing it. Behaviours without a unit are left out, so positions in
// the list do not match component indices.
void CollectGameObjectFilterDSPs(GameObject& go, bool create, std::vector<FMOD::DSP*>& out)
{
    ForEachScriptBehaviour(go, [&](ScriptBehaviour& behaviour) {
        FMOD::DSP* dsp = create ? GetOrCreateScriptFilterDSP(behaviour) : GetScriptFilterDSP(behaviour);
        if (dsp != nullptr)
            out.push_back(dsp);
    });
}

void ReleaseGameObjectFilterDSPs(GameObject& go)
{
    ForEachScriptBehaviour(go, [](ScriptBehaviour& behaviour) {
        if (AudioCustomFilter* filter = FindCustomFilter(behaviour))
            filter->ReleaseDSP();
    });
}

void SaveAndReleaseScriptFilters()
{
    // Only units are released here and no entry is erased by this loop, so the filters remain to
    // carry the saved state.
    for (auto& [behaviour, filter] : Filters())
    {
        if (filter->m_DSP == nullptr)
            continue;
        bool bypass = true;
        // Has to be read before the release below. If the call fails, the values saved earlier
        // stay as they are.
        if (OLVEX_FILTER_CHECK(filter->m_DSP->getBypass(&bypass)))
        {
            filter->m_SavedBypassState = bypass;
            filter->m_HasSavedBypass = true;
        }
        filter->m_Listener = nullptr;
        filter->ReleaseDSP();
    }
}

// Walks the script behaviours, not the table, so a behaviour that had no filter before the restart
// can gain one here.
void RestoreScriptFilters()
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    FindObjectsOfClass(kClassID_ScriptBehaviour, behaviours, false);
    for (Object* object : behaviours)
    {
        ScriptBehaviour& behaviour = *static_cast<ScriptBehaviour*>(object);
        FMOD::DSP* dsp = GetOrCreateScriptFilterDSP(behaviour);
        if (dsp == nullptr)
            continue;
        // The user data set in CreateDSP leads from the unit back to its filter.
        AudioCustomFilter* customFilter = nullptr;
        // A saved state wins over the enabled flag: a unit saved as bypassed comes back bypassed
        // even if its behaviour is enabled. Without a saved state, an enabled behaviour gets
        // setBypass(false).
        if (OLVEX_FILTER_CHECK(dsp->getUserData((void**)&customFilter)) && customFilter != nullptr &&
            customFilter->m_HasSavedBypass)
            OLVEX_FILTER_CHECK(dsp->setBypass(customFilter->m_SavedBypassState));
        else
            OLVEX_FILTER_CHECK(dsp->setBypass(!behaviour.GetEnabled()));
    }
}

void InstallScriptFilterHooks() { SetScriptAudioFilterHooks(&kFilterHooks); }
