#pragma once
// The audio effect plugin host: native effect definitions (a fixed binary layout) become custom
// DSP units of the sound system. A holder per definition builds one shared description and
// creates instances of it on demand; the forwarding callbacks keep each instance's state record in
// step with the host record and call the plugin. The audio manager's own "MasterDSP" is one of
// these.
//
// Owns: holders own their description reference and their ring of live instances.
// Threads: holders, the definitions table and instance creation are main-thread only; the
// forwarding read callback runs on the mixer thread and reads the host record without a lock.
// Failures: a failed instance creation answers null; forwarding callbacks answer 36 without a
// state and 80 when the plugin callback answers non-zero.
//
// The plugin registry is empty in this system (no plugin library exists): the refresh keeps the
// holders that carry a DSP type and those of definitions tests registered.

#include "Platform/FMOD/FMOD.h"

#include <cstddef>
#include <cstdint>

struct AudioEffectState;
typedef int (*AudioEffectCallback)(AudioEffectState* state);
typedef int (*AudioEffectProcessCallback)(AudioEffectState* state, float* in, float* out, unsigned int length,
                                          int inChannels, int outChannels);
typedef int (*AudioEffectPositionCallback)(AudioEffectState* state, unsigned int position);
typedef int (*AudioEffectSetFloatCallback)(AudioEffectState* state, int index, float value);
typedef int (*AudioEffectGetFloatCallback)(AudioEffectState* state, int index, float* value, char* valueText);

// 64 bytes per parameter.
struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float minimum;
    float maximum;
    float defaultValue;
    uint8_t unread[12];
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64);
static_assert(offsetof(AudioEffectParameterDefinition, minimum) == 40);
static_assert(offsetof(AudioEffectParameterDefinition, defaultValue) == 48);

enum AudioEffectDefinitionFlags : uint64_t
{
    kAudioEffectSideChainTarget = 1,
    kAudioEffectSpatializer = 2,
};

// Owned by the plugin library; bytes 8-19 and 128-135 are never read.
struct AudioEffectDefinition
{
    uint32_t structSize;
    uint32_t parameterStructSize;
    uint8_t unreadA[12];
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatCallback setFloatParameter;
    AudioEffectGetFloatCallback getFloatParameter;
    uint8_t unreadB[8];
};
static_assert(sizeof(AudioEffectDefinition) == 136);
static_assert(offsetof(AudioEffectDefinition, parameterCount) == 20);
static_assert(offsetof(AudioEffectDefinition, name) == 32);
static_assert(offsetof(AudioEffectDefinition, create) == 64);
static_assert(offsetof(AudioEffectDefinition, process) == 88);
static_assert(offsetof(AudioEffectDefinition, getFloatParameter) == 120);

// One per process: written by the audio manager, the tick advanced by "MasterDSP".
struct AudioHostRecord
{
    uint64_t dspTick;
    uint32_t flags; // bit 0 set by every audio update, bit 1 the player is paused
    uint32_t sampleRate;
    uint32_t dspBufferSize;
};
AudioHostRecord& GetAudioHostRecord();

// A spatializer's own distance law: 0 with *result written makes *result the attenuation.
typedef int (*AudioDistanceAttenuationCallback)(AudioEffectState* state, float* result, float distance,
                                                float attenuation);

struct AudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    void* distanceAttenuationCallback;
};
static_assert(sizeof(AudioSpatializerData) == 152);

enum : uint32_t
{
    kAudioEffectHostVersion = 0x010300,
    kAudioEffectStateSideChainTarget = 8,
};

// The 80 bytes a plugin sees.
struct AudioEffectState
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t unused;
    AudioHostRecord* hostRecord;
    AudioSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostVersion;
    uint8_t reserved[8];
};
static_assert(sizeof(AudioEffectState) == 80);
static_assert(offsetof(AudioEffectState, effectData) == 32);
static_assert(offsetof(AudioEffectState, hostRecord) == 48);
static_assert(offsetof(AudioEffectState, dspBufferSize) == 64);

struct AudioPluginDescription;
struct AudioEffectInstance;

class AudioPluginHolder
{
public:
    AudioPluginHolder(const AudioEffectDefinition& definition, bool withInstanceRing);
    ~AudioPluginHolder();
    AudioPluginHolder(const AudioPluginHolder&) = delete;
    AudioPluginHolder& operator=(const AudioPluginHolder&) = delete;

    // A new DSP instance, or null. spatializerOut (optional) receives the instance's spatializer data.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                         AudioSpatializerData** spatializerOut);

    const AudioEffectDefinition& GetDefinition() const;
    const FMOD_DSP_DESCRIPTION& GetDescription() const;
    int GetInstanceCount() const;
    bool seen = false;
    FMOD_DSP_TYPE dspType = FMOD_DSP_TYPE_UNKNOWN;

private:
    AudioPluginDescription* m_Description;
    AudioEffectInstance* m_Ring; // list head; null without a ring
};

// The plugin registry: no plugin library exists in this system, so it holds only what tests
// register (the definition must outlive its registration). Main thread.
void RegisterAudioPluginDefinition(const AudioEffectDefinition* definition);
void UnregisterAudioPluginDefinition(const AudioEffectDefinition* definition);

// The definitions table, kept in step with the plugin registry. Count 0 and null with
// audio disabled or an empty table.
AudioPluginHolder** RefreshAudioPluginDefinitions(int* count);
