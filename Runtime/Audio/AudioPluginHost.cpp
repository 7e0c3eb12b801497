/*
 * Runs native audio effects as FMOD DSP units and keeps the table of available effects in step
 * with the registered definitions. A holder turns a definition into one counted FMOD description,
 * and every unit made from it gets an instance that carries the plugin's state. FMOD calls the
 * Forward functions, which find the instance through the unit's user data, call the plugin's
 * optional callback and translate its answer. The holder and each instance hold a reference to the
 * description, so it is freed only after the last of them goes. Registration merely records
 * definitions; a refresh creates and deletes the holders.
 */
#include "Runtime/Audio/AudioPluginHost.h"

#include "Runtime/Audio/AudioManagers.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// The shared, counted description built from one definition.
struct AudioPluginDescription
{
    FMOD_DSP_DESCRIPTION fmod;
    // A copy of the plugin's definition whose parameter pointer and count are rewritten to
    // describe our own array.
    AudioEffectDefinition definition;
    AudioEffectParameterDefinition* parameters; // our copies
    FMOD_DSP_PARAMETERDESC* parameterDescriptions;
    char** descriptionTexts;
    // One for the holder plus one for each instance. A holder with two units counts 3.
    int references;
};

// A plugin's state followed by what only the host sees.
struct AudioEffectInstance
{
    AudioEffectState state;
    // Links in the holder's ring, both null when the holder has no ring or the instance has been
    // unlinked.
    AudioEffectInstance* previous;
    AudioEffectInstance* next;
    AudioPluginDescription* description;
    // Null while FMOD is still creating the unit; set once creation has succeeded.
    FMOD::DSP* dsp;
};
static_assert(offsetof(AudioEffectInstance, state) == 0, "the plugin's pointer is the instance's");

namespace
{
// Every instance's state points at this one record, so values written through GetAudioHostRecord
// reach all effects at their next refresh.
AudioHostRecord s_HostRecord{};

void Release(AudioPluginDescription* description)
{
    if (description == nullptr || --description->references > 0)
        return;
    // Uses the count stored by BuildDescription, which is 0 when the definition had no parameter
    // array, so only texts that were really allocated are freed.
    const uint32_t count = description->definition.parameterCount;
    for (uint32_t i = 0; i < count; ++i)
        OLVEX_FREE(kMemAudio, description->descriptionTexts[i]);
    OLVEX_FREE(kMemAudio, description->descriptionTexts);
    OLVEX_FREE(kMemAudio, description->parameterDescriptions);
    OLVEX_FREE(kMemAudio, description->parameters);
    OLVEX_FREE(kMemAudio, description);
}

// The instance behind a DSP state, through the DSP's user data.
FMOD_RESULT InstanceOf(FMOD_DSP_STATE* dspState, AudioEffectInstance*& instance)
{
    void* userData = nullptr;
    instance = nullptr;
    const FMOD_RESULT result = ((FMOD::DSP*)dspState->instance)->getUserData(&userData);
    if (result != FMOD_OK)
        return result;
    instance = static_cast<AudioEffectInstance*>(userData);
    // Null user data means the instance is gone, since ForwardRelease clears it; such a callback
    // fails here before any state is touched.
    return instance != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Answer(int pluginResult) { return pluginResult == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED; }

void RefreshFromHost(AudioEffectState& state)
{
    const AudioHostRecord& host = *state.hostRecord;
    // Only the two lowest bits follow the host; the rest belong to the instance, such as bits set
    // at creation. With state bits 0111 and host bits 01 the result is 0101.
    state.flags = (state.flags & ~3u) | (host.flags & 3u);
    state.currentDSPTick = host.dspTick;
    state.sampleRate = host.sampleRate;
    state.dspBufferSize = host.dspBufferSize;
}

void Unlink(AudioEffectInstance* instance)
{
    // The ring closes on its head, so a linked instance has non-null neighbours on both sides.
    // Clearing the links afterwards makes a second call harmless.
    if (instance->previous != nullptr)
    {
        instance->previous->next = instance->next;
        instance->next->previous = instance->previous;
    }
    instance->previous = instance->next = nullptr;
}

// Runs inside the createDSP call of CreateDSP, which has already filled in the state and passed
// the instance as user data. The state is refreshed first so that the plugin's create sees the
// current sample rate and buffer size.
FMOD_RESULT ForwardCreate(FMOD_DSP_STATE* dspState)
{
    AudioEffectInstance* instance;
    FMOD_RESULT result = InstanceOf(dspState, instance);
    if (result != FMOD_OK)
        return result;
    RefreshFromHost(instance->state);
    const AudioEffectDefinition& definition = instance->description->definition;
    if (definition.flags & kAudioEffectSpatializer)
    {
        AudioSpatializerData* data = static_cast<AudioSpatializerData*>(OLVEX_MALLOC(kMemAudio, sizeof(AudioSpatializerData)));
        std::memset(data, 0, sizeof(*data));
        // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so both matrices start as
        // identity.
        for (int i = 0; i < 4; ++i)
            data->listenerMatrix[i * 5] = data->sourceMatrix[i * 5] = 1.0f;
        instance->state.spatializerData = data;
    }
    result = definition.create != nullptr ? Answer(definition.create(&instance->state)) : FMOD_OK;
    dspState->plugindata = instance;
    return result;
}

FMOD_RESULT ForwardRelease(FMOD_DSP_STATE* dspState)
{
    AudioEffectInstance* instance;
    FMOD_RESULT result = InstanceOf(dspState, instance);
    if (result != FMOD_OK)
        return result;
    ((FMOD::DSP*)dspState->instance)->setUserData(nullptr);
    // Kept in a local because the instance that holds this pointer is freed before the
    // description's reference is dropped.
    AudioPluginDescription* description = instance->description;
    // The plugin's release comes before the frees because it may still read its state and
    // spatializer data. A failure it reports is passed on, but the host's memory is freed all the
    // same.
    result = description->definition.release != nullptr ? Answer(description->definition.release(&instance->state)) : FMOD_OK;
    OLVEX_FREE(kMemAudio, instance->state.spatializerData);
    Unlink(instance);
    OLVEX_FREE(kMemAudio, instance);
    Release(description);
    return result;
}

FMOD_RESULT ForwardReset(FMOD_DSP_STATE* dspState)
{
    AudioEffectInstance* instance;
    FMOD_RESULT result = InstanceOf(dspState, instance);
    if (result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = instance->description->definition;
    return definition.reset != nullptr ? Answer(definition.reset(&instance->state)) : FMOD_OK;
}

FMOD_RESULT ForwardSetPosition(FMOD_DSP_STATE* dspState, unsigned int position)
{
    AudioEffectInstance* instance;
    FMOD_RESULT result = InstanceOf(dspState, instance);
    if (result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = instance->description->definition;
    return definition.setPosition != nullptr ? Answer(definition.setPosition(&instance->state, position)) : FMOD_OK;
}

FMOD_RESULT ForwardSetParameter(FMOD_DSP_STATE* dspState, int index, float value)
{
    AudioEffectInstance* instance;
    FMOD_RESULT result = InstanceOf(dspState, instance);
    if (result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = instance->description->definition;
    return definition.setFloatParameter != nullptr ? Answer(definition.setFloatParameter(&instance->state, index, value))
                                                   : FMOD_OK;
}

FMOD_RESULT ForwardGetParameter(FMOD_DSP_STATE* dspState, int index, float* value, char* valueText)
{
    AudioEffectInstance* instance;
    FMOD_RESULT result = InstanceOf(dspState, instance);
    if (result != FMOD_OK)
        return result;
    const AudioEffectDefinition& definition = instance->description->definition;
    return definition.getFloatParameter != nullptr
               ? Answer(definition.getFloatParameter(&instance->state, index, value, valueText))
               : FMOD_OK;
}

// Processes one block. The host values are refreshed on every call so that the plugin sees the
// current tick, and the previous tick is advanced only after processing, so during the call the
// plugin can compare the two. The side-chain buffer must hold at least length times inChannels
// floats.
FMOD_RESULT ForwardRead(FMOD_DSP_STATE* dspState, float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    AudioEffectInstance* instance;
    FMOD_RESULT result = InstanceOf(dspState, instance);
    if (result != FMOD_OK)
        return result;
    AudioEffectState& state = instance->state;
    RefreshFromHost(state);
    const bool sideChain = state.sideChainBuffer != nullptr && (state.flags & kAudioEffectStateSideChainTarget);
    // A side-chain buffer filled for this very block is used, then cleared; any other is stale.
    const bool fresh = state.currentDSPTick - state.previousDSPTick == length;
    // With 1024-sample blocks and a previous tick of 4096, a current tick of 5120 is fresh and
    // leaves the buffer alone. A current tick of 6144 means a block was skipped, so the old
    // contents are silenced before the plugin reads them.
    if (sideChain && !fresh)
        std::memset(state.sideChainBuffer, 0, sizeof(float) * length * (size_t)inChannels);
    const AudioEffectDefinition& definition = instance->description->definition;
    result = definition.process != nullptr ? Answer(definition.process(&state, in, out, length, inChannels, outChannels)) : FMOD_OK;
    if (sideChain && fresh)
        std::memset(state.sideChainBuffer, 0, sizeof(float) * length * (size_t)inChannels);
    state.previousDSPTick = state.currentDSPTick;
    return result;
}

AudioPluginDescription* BuildDescription(const AudioEffectDefinition& definition)
{
    AudioPluginDescription* description =
        static_cast<AudioPluginDescription*>(OLVEX_MALLOC(kMemAudio, sizeof(AudioPluginDescription)));
    std::memset(description, 0, sizeof(*description));
    description->definition = definition;
    // A count without an array is treated as no parameters; the corrected count is stored because
    // Release loops over it.
    const uint32_t count = definition.parameters != nullptr ? definition.parameterCount : 0;
    description->definition.parameterCount = count;
    // At least one element is allocated, which avoids zero-sized requests when there are no
    // parameters.
    const size_t blocks = count == 0 ? 1 : count;
    description->parameters = static_cast<AudioEffectParameterDefinition*>(
        OLVEX_MALLOC(kMemAudio, sizeof(AudioEffectParameterDefinition) * blocks));
    description->parameterDescriptions =
        static_cast<FMOD_DSP_PARAMETERDESC*>(OLVEX_MALLOC(kMemAudio, sizeof(FMOD_DSP_PARAMETERDESC) * blocks));
    description->descriptionTexts = static_cast<char**>(OLVEX_MALLOC(kMemAudio, sizeof(char*) * blocks));
    for (uint32_t i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& source = definition.parameters[i];
        description->parameters[i] = source;
        description->parameters[i].defaultValue = source.defaultValue;
        FMOD_DSP_PARAMETERDESC& entry = description->parameterDescriptions[i];
        std::memset(&entry, 0, sizeof(entry));
        entry.min = source.minimum;
        entry.max = source.maximum;
        entry.defaultval = source.defaultValue;
        // Copies the destination's full width whatever the text length, so the source fields must
        // be at least that wide.
        std::memcpy(entry.name, source.name, sizeof(entry.name));
        std::memcpy(entry.label, source.unit, sizeof(entry.label));
        // A missing description becomes an empty string, so each entry has its own allocated text
        // for FMOD to read and Release to free.
        const char* text = source.description != nullptr ? source.description : "";
        const size_t length = std::strlen(text) + 1;
        description->descriptionTexts[i] = static_cast<char*>(OLVEX_MALLOC(kMemAudio, length));
        std::memcpy(description->descriptionTexts[i], text, length);
        entry.description = description->descriptionTexts[i];
    }
    // From here on the definition refers to our array, not to the one the plugin supplied.
    description->definition.parameters = description->parameters;
    FMOD_DSP_DESCRIPTION& fmod = description->fmod;
    std::memcpy(fmod.name, definition.name, sizeof(fmod.name));
    fmod.numparameters = (int)count;
    fmod.paramdesc = description->parameterDescriptions;
    fmod.create = &ForwardCreate;
    fmod.release = &ForwardRelease;
    fmod.reset = &ForwardReset;
    fmod.read = &ForwardRead;
    fmod.setposition = &ForwardSetPosition;
    fmod.setparameter = &ForwardSetParameter;
    fmod.getparameter = &ForwardGetParameter;
    // Starts unowned; the holder's constructor takes the first reference.
    description->references = 0;
    return description;
}
} // namespace

AudioHostRecord& GetAudioHostRecord() { return s_HostRecord; }

AudioPluginHolder::AudioPluginHolder(const AudioEffectDefinition& definition, bool withInstanceRing)
    : m_Description(BuildDescription(definition)), m_Ring(nullptr)
{
    if (withInstanceRing)
    {
        m_Ring = static_cast<AudioEffectInstance*>(OLVEX_MALLOC(kMemAudio, sizeof(AudioEffectInstance)));
        std::memset(m_Ring, 0, sizeof(*m_Ring));
        // This element is only the ring's head, never a real effect. Linked to itself it means an
        // empty ring, and it spares the link code any null checks.
        m_Ring->previous = m_Ring->next = m_Ring;
    }
    ++m_Description->references;
    seen = true;
}

AudioPluginHolder::~AudioPluginHolder()
{
    if (m_Ring != nullptr)
    {
        // Each release unlinks its instance from the ring.
        while (m_Ring->next != m_Ring)
        {
            // A successful release runs ForwardRelease, which unlinks and frees the instance, so
            // it must not be touched afterwards. Otherwise it is unlinked here; each pass has to
            // shorten the ring or the loop would not end.
            AudioEffectInstance* instance = m_Ring->next;
            if (instance->dsp == nullptr || instance->dsp->release() != FMOD_OK)
                Unlink(instance); // the sound system already let it go
        }
        OLVEX_FREE(kMemAudio, m_Ring);
    }
    Release(m_Description);
}

// Makes one unit, or returns null without a system or when FMOD refuses. A holder with a built-in
// type asks FMOD for that type directly, with no instance, and ignores the other arguments. For a
// plugin the instance has to be complete before createDSP, because that call already runs
// ForwardCreate on it.
FMOD::DSP* AudioPluginHolder::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                        AudioSpatializerData** spatializerOut)
{
    if (system == nullptr)
        return nullptr;
    FMOD::DSP* dsp = nullptr;
    if (dspType != FMOD_DSP_TYPE_UNKNOWN)
        return system->createDSPByType(dspType, &dsp) == FMOD_OK ? dsp : nullptr;

    AudioEffectInstance* instance = static_cast<AudioEffectInstance*>(OLVEX_MALLOC(kMemAudio, sizeof(AudioEffectInstance)));
    std::memset(instance, 0, sizeof(*instance));
    instance->state.structSize = sizeof(AudioEffectState);
    instance->state.effectData = effectData;
    instance->state.sideChainBuffer = sideChainBuffer;
    // RefreshFromHost reads through this pointer without a check, so it must be set before FMOD
    // can call back.
    instance->state.hostRecord = &s_HostRecord;
    instance->state.hostVersion = kAudioEffectHostVersion;
    if (m_Description->definition.flags & kAudioEffectSideChainTarget)
        instance->state.flags |= kAudioEffectStateSideChainTarget;
    if (m_Ring != nullptr)
    {
        // Inserts right after the head, so the newest instance comes first, both when counting and
        // when the holder is destroyed.
        instance->next = m_Ring->next;
        instance->previous = m_Ring;
        m_Ring->next->previous = instance;
        m_Ring->next = instance;
    }
    instance->description = m_Description;
    ++m_Description->references;
    // The description is shared by all units of this holder, so this slot is overwritten for each
    // one and must be set just before the create call that consumes it.
    m_Description->fmod.userdata = instance;
    if (system->createDSP(&m_Description->fmod, &dsp) != FMOD_OK || dsp == nullptr)
    {
        // A failed create may have run the plugin's create: its spatializer data goes too.
        OLVEX_FREE(kMemAudio, instance->state.spatializerData);
        // Undoes the steps above. For a holder without other units the references went from 1 to 2
        // and now return to 1, leaving the description usable for another attempt.
        Unlink(instance);
        Release(m_Description);
        OLVEX_FREE(kMemAudio, instance);
        return nullptr;
    }
    instance->dsp = dsp;
    // The caller's pointer is left untouched when the effect is not a spatializer, so it should be
    // initialized beforehand.
    if (spatializerOut != nullptr && instance->state.spatializerData != nullptr)
        *spatializerOut = instance->state.spatializerData;
    return dsp;
}

const AudioEffectDefinition& AudioPluginHolder::GetDefinition() const { return m_Description->definition; }
const FMOD_DSP_DESCRIPTION& AudioPluginHolder::GetDescription() const { return m_Description->fmod; }

// Walks the ring without its head. A holder made without a ring answers 0 even when units made
// from it exist.
int AudioPluginHolder::GetInstanceCount() const
{
    int count = 0;
    if (m_Ring != nullptr)
        for (AudioEffectInstance* at = m_Ring->next; at != m_Ring; at = at->next)
            ++count;
    return count;
}

namespace
{
std::vector<const AudioEffectDefinition*>& Registry()
{
    // Built on first use, so definitions can be registered from static initializers in any order.
    // It stores bare pointers, so a definition must stay alive until it is unregistered.
    static std::vector<const AudioEffectDefinition*> registry;
    return registry;
}

bool SameName(const AudioEffectDefinition& a, const AudioEffectDefinition& b)
{
    // Bounded by the field's size, so a name that fills it without a terminator is still compared
    // within bounds.
    return std::strncmp(a.name, b.name, sizeof(a.name)) == 0;
}
} // namespace

void RegisterAudioPluginDefinition(const AudioEffectDefinition* definition)
{
    // Only the same pointer counts as a duplicate. Two definitions with equal names are both
    // recorded but end up sharing one holder at the next refresh.
    if (definition != nullptr && std::find(Registry().begin(), Registry().end(), definition) == Registry().end())
        Registry().push_back(definition);
}

void UnregisterAudioPluginDefinition(const AudioEffectDefinition* definition)
{
    // Does nothing for an unknown pointer. The holder built from the definition stays until the
    // next refresh removes it.
    std::erase(Registry(), definition);
}

// Brings the manager's table in line with the registry by marking and sweeping. The result points
// into the table itself, so it is valid only until the table next changes. It is null, with a
// count of 0, without a manager, with audio disabled or when the table is empty.
AudioPluginHolder** RefreshAudioPluginDefinitions(int* count)
{
    *count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    AudioManager::PluginTable& table = manager->GetPluginDefinitions();
    // Holders of built-in types have no registered definition, so they are marked in advance and
    // survive the sweep.
    for (AudioPluginHolder* holder : table)
        holder->seen = holder->dspType != FMOD_DSP_TYPE_UNKNOWN;
    // Every registered definition keeps its holder (or gets a new one); the rest go.
    for (const AudioEffectDefinition* definition : Registry())
    {
        auto found = std::find_if(table.begin(), table.end(), [&](AudioPluginHolder* holder) {
            return holder->dspType == FMOD_DSP_TYPE_UNKNOWN && SameName(holder->GetDefinition(), *definition);
        });
        // A match goes by name alone: the holder keeps the description it was built with, even if
        // the registered definition now differs.
        if (found != table.end())
            (*found)->seen = true;
        else
        {
            AudioPluginHolder* holder = OLVEX_NEW(AudioPluginHolder, kMemAudio)(*definition, true);
            holder->seen = true;
            table.push_back(holder);
        }
    }
    for (size_t i = 0; i < table.size();)
    {
        if (table[i]->seen)
        {
            ++i;
            continue;
        }
        // The last entry fills the gap and the index stays put, so the moved entry is tested too.
        // With A, B, C and B unmarked, C moves to index 1 and is checked next; the table's order
        // is therefore not stable.
        OLVEX_DELETE(table[i], kMemAudio);
        table[i] = table.back();
        table.pop_back();
    }
    *count = (int)table.size();
    return table.empty() ? nullptr : table.data();
}
