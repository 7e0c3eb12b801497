#pragma once
// AudioCustomFilter: a script filter. A script behaviour whose class has "OnAudioFilterRead"
// gets a sound-system DSP unit whose read callback hands each block of samples to that method
// (a managed float array and the channel count) and writes back what the script left in the
// array. The unit sits in a listener's chain (on "FX_IgnoreVol"), in a source's wet group, or
// plays as a clip-less source's main voice; it belongs to at most one of them.
//
// The filters live in a table of this area keyed by behaviour (the behaviour's enable, disable
// and release reach it through the scripting hooks that PublishAudioClasses installs).
//
// Threads: everything on the main thread except ReadCallback, which runs on the mixer's thread
// (attached to the managed runtime for the call when it is not already) with the core lock of
// the sound system held, so a unit released on the main thread never runs half-released.
// Failures: failed sound-system calls are reported in the engine's one form; a script that
// raises, is disabled or has no instance leaves its block as the input (never stale or
// partly written), and only as many channels as both sides have are written.

#include "Platform/FMOD/FMOD.h"

#include <cstdint>
#include <vector>

class AudioListener;
class AudioSource;
class GameObject;
class ScriptBehaviour;
namespace rt
{
struct Domain;
}

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(ScriptBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void CreateDSP();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Stops the source that plays it, then releases the unit.
    void ReleaseDSP();
    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                                    int outChannels);

    ScriptBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsInCallback() const { return m_InCallback != 0; }

    rt::Domain* m_Domain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    ScriptBehaviour* m_Behaviour = nullptr;
    volatile uint8_t m_InCallback = 0;
    bool m_SavedBypassState = true;
    // Set when CloseFMOD saved the unit's bypass; a filter first made by a reset takes the
    // behaviour's enabled state instead.
    bool m_HasSavedBypass = false;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;
};

// The warning when a listener and a source of one game object both want its script filter.
extern const char* const kFilterOwnedByListenerWarning;

// --- The table of script filters (main thread) ----------------------------------------------------
// The behaviour's filter unit, made first when its script reads audio and its game object is
// active in the hierarchy; null without a sound system or when those conditions fail.
FMOD::DSP* GetOrCreateScriptFilterDSP(ScriptBehaviour& behaviour);
// The unit of an existing filter, or null.
FMOD::DSP* GetScriptFilterDSP(const ScriptBehaviour& behaviour);
AudioCustomFilter* FindCustomFilter(const ScriptBehaviour& behaviour);
// Deletes the behaviour's filter (its unit released); nothing when it has none.
void DestroyCustomFilter(const ScriptBehaviour& behaviour);
int CustomFilterCount();

// The filter units of a game object's components, in component order (script filters made on
// demand when `create`).
void CollectGameObjectFilterDSPs(GameObject& go, bool create, std::vector<FMOD::DSP*>& out);
// Releases the units of the game object's script filters (the filters stay).
void ReleaseGameObjectFilterDSPs(GameObject& go);

// Sound-system restarts: before a close every filter keeps its unit's bypass and lets the unit go
// (the close frees it anyway; the handle would be stale); after a start every script behaviour
// that reads audio gets its unit back with the bypass it had.
void SaveAndReleaseScriptFilters();
void RestoreScriptFilters();

// Installs the hooks through which script behaviours switch and release their filters.
void InstallScriptFilterHooks();
