/*
 * Builds and runs the sound-system side of a mixer: a tree of channel groups, the effect and fader
 * units in them, and the parameter values that drive both. Create assembles everything and ends
 * with a first Update. Each Update blends a snapshot into the current values, lays exposed values
 * on top and sends on what changed. The unit callbacks reach their state through pointers into the
 * runtime's vectors, so these must keep their size while units exist. Release takes the units down
 * before the groups.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Audio/AudioPluginHost.h"
#include "Services/Logging/Logging.h"
#include "Services/Math/PowerApproximations.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// Stands for "no value". In m_Exposed it means that the snapshot decides; in m_Previous it differs
// from every finite value, so the first Update sends all parameters.
constexpr float kUnset = -std::numeric_limits<float>::infinity();

// A failed call is logged and the caller goes on; code that must stop tests the result itself.
void ReportMixerCall(FMOD_RESULT result, int line)
{
    if (result != FMOD_OK)
        ConsolePrintf("FMOD error in %s line %d: code=%s (%d)\n", "Runtime/Audio/mixer/audiomixerruntime", line,
                      FMOD_ErrorString(result), (int)result);
}
// A macro, so that __LINE__ gives the line of the failing call and not one inside the function.
#define OLVEX_MIXER_CHECK(call) ReportMixerCall((call), __LINE__)
} // namespace

// From -80 dB down the result is exactly 0, which WantsBypass compares against to switch an effect
// off. Above that it is 10^(dB/20) by approximation: -20 gives about 0.1.
float MixerDecibelsToAmplitude(float decibels)
{
    if (decibels <= -80.0f)
        return 0.0f;
    return Pow2Approx(3.322996f * 0.05f * decibels);
}

// Gives the per-step factor with which a one-pole follower covers the fraction a of a jump in b
// steps. With a = 0.99 and b = 14400 that is 1 - 0.01^(1/14400), about 0.00032. A b of 0 or less
// makes the follower jump at once.
float MixerSmoothingCoefficient(float a, float b)
{
    if (b <= 0.0f)
        return 1.0f;
    return 1.0f - Pow2Approx(Log2Approx(1.0f - a) / b);
}

// [Effects] ----------------------------------------------------------------------------------------
int MixerFaderProcess(AudioMixerFader& fader, const float* in, float* out, unsigned int length, int channels)
{
    const size_t count = (size_t)length * (size_t)channels;
    if ((fader.flags & AudioMixerFader::kApplyVolume) && std::fabs(fader.targetVolume - 1.0f) >= 0.001f)
    {
        // The volume moves in equal steps and reaches the target on the last frame, which avoids a
        // jump between blocks. From 1 to 0.5 over 4 frames the factors are 0.875, 0.75, 0.625 and
        // 0.5. The max keeps an empty block from dividing by zero.
        const float from = fader.currentVolume, step = (fader.targetVolume - from) / (float)std::max(1u, length);
        for (unsigned int f = 0; f < length; ++f)
        {
            const float volume = from + step * (float)(f + 1);
            for (int c = 0; c < channels; ++c)
                out[(size_t)f * channels + c] = in[(size_t)f * channels + c] * volume;
        }
    }
    else
        std::copy(in, in + count, out);
    // The next block's ramp starts from here, so this is also set when the samples were merely
    // copied.
    fader.currentVolume = fader.targetVolume;
    if (fader.flags & AudioMixerFader::kMeter)
    {
        fader.meterMax = fader.peakMax = 0.0f;
        // Channels from kMaxChannels on are still played but not metered. The meters read out, so
        // they show the level after the volume.
        for (int c = 0; c < channels && c < AudioMixerFader::kMaxChannels; ++c)
        {
            for (unsigned int f = 0; f < length; ++f)
            {
                const float x = out[(size_t)f * channels + c];
                // The meter follows the squared sample, a power and not an amplitude. The peak
                // jumps up at once and shrinks by peakDecay on each frame.
                fader.meter[c] += (x * x - fader.meter[c]) * fader.smoothing;
                fader.peak[c] = std::max(std::fabs(x), fader.peak[c] * fader.peakDecay);
            }
            fader.meterMax = std::max(fader.meterMax, fader.meter[c]);
            fader.peakMax = std::max(fader.peakMax, fader.peak[c]);
        }
    }
    if (fader.flags & AudioMixerFader::kTrackSuspend)
    {
        for (unsigned int f = 0; f < length; ++f)
        {
            // One level serves all channels: the loudest sample of the frame, squared and
            // smoothed. Update compares it with a threshold that is a power too.
            float loudest = 0.0f;
            for (int c = 0; c < channels; ++c)
                loudest = std::max(loudest, std::fabs(out[(size_t)f * channels + c]));
            fader.suspendLevel += (loudest * loudest - fader.suspendLevel) * fader.smoothing;
        }
        // The hold counts down in frames and stops at 0, the value at which Update may suspend. A
        // hold of -1, set when the mixer was suspended, is left alone.
        if (fader.suspendHold > 0)
            fader.suspendHold = std::max(0, fader.suspendHold - (int32_t)length);
    }
    return 0;
}

// A compressor with a soft knee: a detector mixes input and side chain, an envelope follows the
// power of that mix, and the envelope's distance from the threshold sets the gain applied to the
// input alone. The block's envelope carries over from call to call.
void MixerDuckProcess(AudioMixerDuckBlock& block, const float* sidechain, const float* in, float* out,
                      unsigned int length, int channels, int sampleRate)
{
    // The envelope takes one step per interleaved sample, so the channel count belongs in the step
    // count. An attack of 0.1 s at 48000 Hz in stereo is 9600 steps, a factor of about 0.00048,
    // and covers about 99% of a jump in that time. A time of 0 follows at once.
    auto coefficient = [&](float seconds) {
        const float product = seconds * (float)sampleRate * (float)channels;
        return product <= 0.0f ? 1.0f : 1.0f - std::pow(0.00999999f, 1.0f / product);
    };
    const float attack = coefficient(block.attack), release = coefficient(block.release);
    const float makeUp = std::pow(10.0f, block.makeUp / 20.0f);
    // Scales the envelope so that 1 means "at the threshold": a threshold of -10 dB gives 10, and
    // a power of 0.1 becomes r = 1.
    const float thresholdScale = std::pow(10.0f, -block.threshold / 10.0f);
    // The knee reaches this far to both sides of the threshold: 10 dB gives 0.1, so it spans r
    // from 0.1 to 10.
    const float kneeFactor = std::pow(10.0f, -block.knee / 10.0f);
    // With a knee of 0 the knee branch cannot be entered, as its bounds are both 1; the 1 here
    // just keeps the divisor from being zero.
    const float kneeDivisor = block.knee > 0.0f ? block.knee : 1.0f;
    // The half is there because r is a power and the gain an amplitude. A ratio of 2 gives q =
    // -0.25, so at 20 dB over the threshold r is 100 and the gain 100^-0.25, about 0.316 or -10
    // dB: half of the excess remains.
    const float q = (1.0f / block.ratio - 1.0f) * 0.5f;
    const size_t count = (size_t)length * (size_t)channels;
    for (size_t i = 0; i < count; ++i)
    {
        const float x = in[i];
        // Without a side chain the detector takes silence for it, so at a full side-chain mix the
        // input's own level has no influence.
        const float side = sidechain != nullptr ? sidechain[i] : 0.0f;
        const float u = x + (side - x) * block.sidechainMix;
        // The small addend keeps the power above zero for silent input.
        const float power = u * u + 0.00000000001f;
        block.envelope += (power - block.envelope) * (power > block.envelope ? attack : release);
        const float r = block.envelope * thresholdScale;
        float gain = makeUp;
        if (r >= kneeFactor)
        {
            if (r < 1.0f / kneeFactor)
            {
                // w runs from 0 at the lower edge to twice the knee at the upper one, and the
                // curve meets its neighbours at both ends. For a knee of 10, w = 0 leaves the
                // make-up gain alone, and w = 20 gives the exponent 400 * q * 0.025 / 10 = q, the
                // same 10^q as the branch for higher levels at r = 10.
                const float w = 10.0f * std::log10(r) + block.knee;
                gain = makeUp * std::pow(10.0f, w * w * q * 0.025f / kneeDivisor);
            }
            else
                gain = makeUp * std::pow(r, q);
        }
        out[i] = x * gain;
    }
}

namespace
{
// Valid for send, receive, duck and plugin units, which are created with their
// AudioMixerEffectRuntime as effectData.
AudioMixerEffectRuntime* EffectOf(AudioEffectState* state)
{
    return static_cast<AudioMixerEffectRuntime*>(state->effectData);
}

// Fader units carry an AudioMixerFader as effectData instead, so EffectOf must not be used on
// them.
int FaderCallback(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    return MixerFaderProcess(*static_cast<AudioMixerFader*>(state->effectData), in, out, length, inChannels);
}

// Passes the signal through unchanged and adds a scaled copy to the buffer of its target. Adding,
// not storing, lets several sends feed the same target.
int SendCallback(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    AudioMixerEffectRuntime& effect = *EffectOf(state);
    const size_t count = (size_t)length * (size_t)inChannels;
    std::copy(in, in + count, out);
    float* buffer = state->sideChainBuffer;
    // The shared buffer holds bufferLength floats. A larger block is left out of the send as a
    // whole, so nothing is written past the slice.
    if (buffer != nullptr && length > 0 && count <= effect.bufferLength)
    {
        // The same ramp as in the fader, from the level of the previous block to the present one,
        // so a level change does not click.
        const float from = effect.previousLevel, step = (effect.level - from) / (float)length;
        for (unsigned int f = 0; f < length; ++f)
            for (int c = 0; c < inChannels; ++c)
                buffer[(size_t)f * inChannels + c] += in[(size_t)f * inChannels + c] * (from + step * (float)(f + 1));
    }
    effect.previousLevel = effect.level;
    return 0;
}

// Mixes what the sends have put into its buffer into the passing signal. A block larger than the
// buffer passes through without it.
int ReceiveCallback(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    const size_t count = (size_t)length * (size_t)inChannels;
    const float* buffer = count <= EffectOf(state)->bufferLength ? state->sideChainBuffer : nullptr;
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] + (buffer != nullptr ? buffer[i] : 0.0f);
    return 0;
}

int DuckCreate(AudioEffectState* state)
{
    void* memory = OLVEX_MALLOC(kMemAudio, 64);
    // The block is built in a fixed 64 bytes, so the build stops if the structure outgrows them.
    static_assert(sizeof(AudioMixerDuckBlock) <= 64);
    EffectOf(state)->block = new (memory) AudioMixerDuckBlock();
    return 0;
}

int DuckRelease(AudioEffectState* state)
{
    OLVEX_FREE(kMemAudio, EffectOf(state)->block);
    // The cleared pointer sends DuckCallback to its plain copy and makes DuckSetParameter refuse.
    EffectOf(state)->block = nullptr;
    return 0;
}

// Returns 1, and changes nothing, without a block or for an index outside 0 to 6.
int DuckSetParameter(AudioEffectState* state, int index, float value)
{
    auto* block = static_cast<AudioMixerDuckBlock*>(EffectOf(state)->block);
    if (block == nullptr || index < 0 || index >= 7)
        return 1;
    // The order here must match DuckParameters, since the index is the position in both: 1 is the
    // ratio, 5 the knee.
    float* values[] = {&block->threshold, &block->ratio,  &block->attack,      &block->release,
                       &block->makeUp,    &block->knee,   &block->sidechainMix};
    *values[index] = value;
    return 0;
}

int DuckCallback(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    auto* block = static_cast<AudioMixerDuckBlock*>(EffectOf(state)->block);
    if (block == nullptr)
    {
        std::copy(in, in + (size_t)length * (size_t)inChannels, out);
        return 0;
    }
    // A block that is larger than the slice is processed as if there were no side chain, so the
    // read stays within the buffer.
    const bool fits = (size_t)length * (size_t)inChannels <= EffectOf(state)->bufferLength;
    MixerDuckProcess(*block, fits ? state->sideChainBuffer : nullptr, in, out, length, inChannels,
                     state->sampleRate != 0 ? (int)state->sampleRate : 48000);
    return 0;
}

AudioEffectParameterDefinition DuckParameter(const char* name, const char* unit, float minimum, float maximum,
                                             float defaultValue, const char* description)
{
    AudioEffectParameterDefinition parameter{};
    // snprintf cuts a text that is too long and still ends it with a zero.
    std::snprintf(parameter.name, sizeof(parameter.name), "%s", name);
    std::snprintf(parameter.unit, sizeof(parameter.unit), "%s", unit);
    parameter.minimum = minimum;
    parameter.maximum = maximum;
    parameter.defaultValue = defaultValue;
    parameter.description = description;
    return parameter;
}

AudioEffectParameterDefinition* DuckParameters()
{
    // Built once, on first use, and kept until the program ends, so the definitions can point to
    // it after InternalDefinition has returned.
    static AudioEffectParameterDefinition parameters[7] = {
        DuckParameter("Threshold", "dB", -80.0f, 0.0f, -10.0f, "Sidechain threshold above which ducking is applied"),
        DuckParameter("Ratio", "%", 0.2f, 10.0f, 2.0f, "Ducking ratio"),
        DuckParameter("Attack Time", "s", 0.0f, 10.0f, 0.1f, "Attack time for sidechain level detector"),
        DuckParameter("Release Time", "s", 0.0f, 10.0f, 0.3f, "Release time for sidechain level detector"),
        DuckParameter("Make-up Gain", "dB", -80.0f, 40.0f, 0.0f, "Make-up gain"),
        DuckParameter("Knee", "dB", 0.0f, 50.0f, 10.0f, "Sharpness of compression curve knee"),
        DuckParameter("Sidechain Mix", "%", 0.0f, 1.0f, 1.0f,
                      "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal."),
    };
    return parameters;
}

// The mixer's own definitions, made into a temporary holder per unit.
AudioEffectDefinition InternalDefinition(int type)
{
    // Everything starts out zeroed, so the types below that set no create, release or parameter
    // callback leave it null.
    AudioEffectDefinition definition{};
    definition.structSize = 136;
    definition.parameterStructSize = 64;
    switch (type)
    {
    case AudioMixerConstant::kDuckVolume:
        std::snprintf(definition.name, sizeof(definition.name), "Duck Volume");
        definition.flags = kAudioEffectSideChainTarget;
        definition.parameterCount = 7;
        definition.parameters = DuckParameters();
        definition.create = &DuckCreate;
        definition.release = &DuckRelease;
        definition.setFloatParameter = &DuckSetParameter;
        definition.process = &DuckCallback;
        break;
    case AudioMixerConstant::kReceive:
        std::snprintf(definition.name, sizeof(definition.name), "Receive");
        definition.flags = kAudioEffectSideChainTarget;
        definition.process = &ReceiveCallback;
        break;
    case AudioMixerConstant::kSend:
        std::snprintf(definition.name, sizeof(definition.name), "Send");
        definition.process = &SendCallback;
        break;
    case AudioMixerConstant::kEmbeddedFader:
        std::snprintf(definition.name, sizeof(definition.name), "EmbeddedFader");
        definition.process = &FaderCallback;
        break;
    default:
        std::snprintf(definition.name, sizeof(definition.name), "VUFader");
        definition.process = &FaderCallback;
        break;
    }
    return definition;
}

constexpr int kVUFaderDefinition = 0;

// Tests a range, so any type number added between these two counts as the mixer's own and needs a
// case in InternalDefinition; without one it becomes a VUFader.
bool IsInternal(int type) { return type >= AudioMixerConstant::kDuckVolume && type <= AudioMixerConstant::kEmbeddedFader; }

// The unit keeps effectData and buffer for its callbacks, so both must outlive it.
FMOD::DSP* CreateInternalUnit(FMOD::System* system, int type, void* effectData, float* buffer)
{
    AudioPluginHolder holder(InternalDefinition(type), false);
    return holder.CreateDSP(system, effectData, buffer, nullptr);
}

void SetFaderCoefficients(AudioMixerFader& fader, int rate)
{
    // At 48000 Hz the meters cover 99% of a jump in 0.3 s (14400 frames), and a peak falls to a
    // tenth in 1.7 s (81600 frames).
    fader.smoothing = MixerSmoothingCoefficient(0.99f, 0.3f * (float)rate);
    fader.peakDecay = 1.0f - MixerSmoothingCoefficient(0.9f, 1.7f * (float)rate);
    fader.levelDecay = Pow2Approx(3.322996f * (-0.5f / (float)rate));
    fader.holdLength = 2 * rate;
}
} // namespace

// Makes the unit of one effect and adds it to its group. When that fails, state.dsp stays null,
// the other steps pass over the effect, and the mixer runs without it. Receive buffers must have
// been handed out before the first call, because a send looks up its target's buffer here.
void AudioMixerRuntime::CreateEffect(size_t e, int outputChannels, int sampleRate)
{
    const AudioMixerConstant::Effect& effect = m_Constant.effects[e];
    AudioMixerEffectRuntime& state = m_Effects[e];
    // A group index out of range lands on the nearest valid group. Create guarantees at least one,
    // so the upper bound is not negative.
    const size_t group = (size_t)std::clamp(effect.group, 0, (int)m_Groups.size() - 1);
    // The number for the failure message: 1 for the mixer's own units, 0 for plugins, and the type
    // itself for those built into the sound system.
    int reportedType = 1;
    bool report = true;
    if (effect.type == AudioMixerConstant::kSend)
    {
        const bool usable = effect.sendTarget >= 0 && (size_t)effect.sendTarget < m_Effects.size() &&
                            m_Effects[(size_t)effect.sendTarget].buffer != nullptr;
        if (!usable)
            return; // no unit and no report
        // A send owns no slice. It writes straight into its target's, and takes over the length
        // for its own bounds check.
        state.buffer = m_Effects[(size_t)effect.sendTarget].buffer;
        state.bufferLength = m_Effects[(size_t)effect.sendTarget].bufferLength;
        state.dsp = CreateInternalUnit(m_System, effect.type, &state, state.buffer);
    }
    else if (effect.type == AudioMixerConstant::kEmbeddedFader)
    {
        AudioMixerFader& fader = m_EmbeddedFaders[group];
        SetFaderCoefficients(fader, sampleRate);
        // The embedded fader takes the volume over from the group's VU fader, whose flag is
        // cleared so that the volume is not applied twice.
        fader.flags |= AudioMixerFader::kApplyVolume;
        m_VUFaders[group].flags &= ~AudioMixerFader::kApplyVolume;
        state.dsp = CreateInternalUnit(m_System, effect.type, &fader, nullptr);
    }
    else if (IsInternal(effect.type))
        state.dsp = CreateInternalUnit(m_System, effect.type, &state, state.buffer);
    else if (effect.type >= AudioMixerConstant::kFirstPluginType)
    {
        reportedType = 0;
        const size_t index = (size_t)(effect.type - AudioMixerConstant::kFirstPluginType);
        const std::string name = index < m_Constant.pluginNames.size() ? m_Constant.pluginNames[index] : std::string();
        int count = 0;
        // The definitions are fetched anew for each effect; the first one whose name matches is
        // used.
        AudioPluginHolder** holders = RefreshAudioPluginDefinitions(&count);
        AudioPluginHolder* found = nullptr;
        for (int i = 0; i < count && found == nullptr; ++i)
            if (std::strncmp(holders[i]->GetDefinition().name, name.c_str(), sizeof(holders[i]->GetDefinition().name)) == 0 &&
                name.size() < sizeof(holders[i]->GetDefinition().name))
                found = holders[i];
        static const char* const kMissing = "Audio effect %s could not be found. Check that the project contains the "
                                            "correct native audio plugin libraries and that the importer settings are "
                                            "set up correctly.";
        if (found == nullptr)
        {
            OLVEX_ERROR(kMissing, name.c_str());
            return;
        }
        state.dsp = found->CreateDSP(m_System, &state, state.buffer, nullptr);
        if (state.dsp == nullptr)
        {
            // The extra byte ends the text with a zero even if the name fills its whole field.
            char definitionName[33] = {};
            std::memcpy(definitionName, found->GetDefinition().name, 32);
            OLVEX_ERROR(kMissing, definitionName);
        }
    }
    else
    {
        // Types that are not positive fall back to 1 before the number reaches the sound system.
        const int type = effect.type > 0 ? effect.type : 1;
        reportedType = type;
        if (m_System->createDSPByType((FMOD_DSP_TYPE)type, &state.dsp) != FMOD_OK)
        {
            state.dsp = nullptr;
            OLVEX_ERROR("Could not initialise internal audio effect");
        }
    }
    if (state.dsp == nullptr)
    {
        if (report)
            OLVEX_ERROR("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to "
                        "support it.\n",
                        reportedType);
        return;
    }
    // The mixer's own units stay bypassed while the chains are being built; Create switches them
    // on once all parameter state is set up.
    if (IsInternal(effect.type))
        OLVEX_MIXER_CHECK(state.dsp->setBypass(true));
    OLVEX_MIXER_CHECK(m_Groups[group]->addDSP(state.dsp, nullptr));
    (void)outputChannels;
}

// Works in a fixed order: query the format, hand out receive buffers, create the effects, create
// the VU faders, and last lay the dry paths, which need the finished chains.
void AudioMixerRuntime::CreateEffects()
{
    // These values, and the 48000 and 1024 below, stand in if the queries fail.
    int outputChannels = 8;
    m_SampleRate = 48000;
    unsigned int blockLength = 1024;
    int buffers = 0;
    OLVEX_MIXER_CHECK(m_System->getSoftwareFormat(&m_SampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr));
    OLVEX_MIXER_CHECK(m_System->getDSPBufferSize(&blockLength, &buffers));
    // Floats in one interleaved block: 8 channels of 1024 frames make 8192.
    const size_t slice = (size_t)std::max(outputChannels, 1) * blockLength;
    // Sized here once. The units get the addresses of these elements, so the vector must not grow
    // afterwards.
    m_Effects.assign(m_Constant.effects.size(), AudioMixerEffectRuntime{});

    // Receive buffers: one slice per side-chain target (duck volume, receive, side-chain plugins).
    std::vector<size_t> takers;
    for (size_t e = 0; e < m_Constant.effects.size(); ++e)
    {
        const int type = m_Constant.effects[e].type;
        // Plugins become targets through the side-chain flag of their definition, found by name
        // below.
        bool target = type == AudioMixerConstant::kDuckVolume || type == AudioMixerConstant::kReceive;
        if (type >= AudioMixerConstant::kFirstPluginType)
        {
            const size_t index = (size_t)(type - AudioMixerConstant::kFirstPluginType);
            int count = 0;
            AudioPluginHolder** holders = RefreshAudioPluginDefinitions(&count);
            for (int i = 0; i < count; ++i)
                if (index < m_Constant.pluginNames.size() &&
                    m_Constant.pluginNames[index] == std::string(holders[i]->GetDefinition().name,
                                                                 strnlen(holders[i]->GetDefinition().name, 32)))
                    target = target || (holders[i]->GetDefinition().flags & kAudioEffectSideChainTarget) != 0;
        }
        if (target)
            takers.push_back(e);
    }
    const size_t slices = std::min(takers.size(), (size_t)std::max(m_Constant.receiveBufferCount, (int)takers.size()));
    // One allocation for all slices. Effects and sends keep raw pointers into it, so it must not
    // be resized while their units exist.
    m_ReceiveBuffers.assign(slices * slice, 0.0f);
    for (size_t i = 0; i < slices; ++i)
    {
        m_Effects[takers[i]].buffer = m_ReceiveBuffers.data() + i * slice;
        m_Effects[takers[i]].bufferLength = slice;
    }

    for (size_t e = 0; e < m_Constant.effects.size(); ++e)
        CreateEffect(e, outputChannels, m_SampleRate);
    for (size_t g = 0; g < m_Groups.size(); ++g)
    {
        // This test has to run after the effects are created, since an embedded fader clears the
        // volume flag. A group whose fader then neither applies volume nor meters needs no VU
        // unit.
        if (!(m_VUFaders[g].flags & (AudioMixerFader::kApplyVolume | AudioMixerFader::kMeter)))
            continue;
        SetFaderCoefficients(m_VUFaders[g], m_SampleRate);
        m_VUFaderDSPs[g] = CreateInternalUnit(m_System, kVUFaderDefinition, &m_VUFaders[g], nullptr);
        if (m_VUFaderDSPs[g] == nullptr)
            continue;
        OLVEX_MIXER_CHECK(m_VUFaderDSPs[g]->setBypass(true));
        OLVEX_MIXER_CHECK(m_Groups[g]->addDSP(m_VUFaderDSPs[g], nullptr));
    }
    // Dry paths around effects with a level: the unit after each gets the one before as an input.
    for (size_t e = 0; e < m_Constant.effects.size(); ++e)
    {
        const AudioMixerConstant::Effect& effect = m_Constant.effects[e];
        AudioMixerEffectRuntime& state = m_Effects[e];
        if (state.dsp == nullptr)
        {
            state.level = 0.0f;
            continue;
        }
        // Effects without a level parameter need no wet and dry mix; these three types get no dry
        // path either.
        if (effect.levelParameter < 0 || effect.type == AudioMixerConstant::kDuckVolume ||
            effect.type == AudioMixerConstant::kReceive || effect.type == AudioMixerConstant::kSend)
            continue;
        FMOD::DSP* input = nullptr;
        FMOD::DSP* output = nullptr;
        // The neighbours are asked for now because they are not final until every unit of the
        // chain has been added.
        OLVEX_MIXER_CHECK(state.dsp->getInput(0, &input, nullptr));
        OLVEX_MIXER_CHECK(state.dsp->getOutput(0, &output, &state.wet));
        // A second connection leads from the unit before this one straight to the unit after it.
        // Update sets its mix against the wet one: a level of 0.25 gives 0.25 wet and, without a
        // partner, 0.75 dry.
        if (input != nullptr && output != nullptr)
            OLVEX_MIXER_CHECK(output->addInput(input, &state.dry));
    }
}

// Effects with a type of 0 or more are bypassed at level 0, by their group's flag or by their own.
// A send is bypassed just at level 0, so the group's flag does not silence it.
bool AudioMixerRuntime::WantsBypass(size_t e) const
{
    const AudioMixerConstant::Effect& effect = m_Constant.effects[e];
    const float level = m_Effects[e].level;
    const bool group = m_Constant.groups[(size_t)std::clamp(effect.group, 0, (int)m_Groups.size() - 1)].bypassEffects;
    return (effect.type >= 0 || (effect.type == AudioMixerConstant::kSend && level == 0.0f)) &&
           (level == 0.0f || group || effect.bypass);
}

void AudioMixerRuntime::ApplyEffectBypass()
{
    for (size_t e = 0; e < m_Effects.size(); ++e)
    {
        FMOD::DSP* dsp = m_Effects[e].dsp;
        bool bypass = false;
        // The present state is compared first, so units that are already right are not touched.
        if (dsp != nullptr && dsp->getBypass(&bypass) == FMOD_OK && bypass != WantsBypass(e))
            OLVEX_MIXER_CHECK(dsp->setBypass(WantsBypass(e)));
    }
}

// Builds a runtime, or returns null if there is no system, group or snapshot or if a channel group
// cannot be made. A failed effect unit does not stop it. State is set up before the units leave
// bypass, and the closing Update sends every value once.
std::unique_ptr<AudioMixerRuntime> AudioMixerRuntime::Create(const AudioMixerConstant& constant, FMOD::System* system,
                                                             int startSnapshot, bool suspendEnabled)
{
    // Later code relies on this: group 0 is the master, snapshot 0 gives the start values, and the
    // clamps use the size minus 1.
    if (system == nullptr || constant.groups.empty() || constant.snapshots.empty())
        return nullptr;
    std::unique_ptr<AudioMixerRuntime> runtime(new AudioMixerRuntime(constant, system));
    AudioMixerRuntime& r = *runtime;
    const size_t groupCount = constant.groups.size();
    r.m_Groups.assign(groupCount, nullptr);
    r.m_VUFaderDSPs.assign(groupCount, nullptr);
    // The fader vectors get their final size before any unit receives the address of an element.
    r.m_EmbeddedFaders.assign(groupCount, AudioMixerFader{});
    r.m_VUFaders.assign(groupCount, AudioMixerFader{});
    for (AudioMixerFader& fader : r.m_VUFaders)
        fader.flags |= AudioMixerFader::kApplyVolume;
    r.m_Muted.assign(groupCount, false);
    if (system->createChannelGroup("MuteGroup", &r.m_MuteGroup) != FMOD_OK)
        return nullptr;
    // Sources of muted groups are routed into this group, so they keep running without being
    // heard.
    OLVEX_MIXER_CHECK(r.m_MuteGroup->setMute(true));
    for (size_t g = 0; g < groupCount; ++g)
    {
        const FMOD_RESULT result = system->createChannelGroup(constant.groups[g].name.c_str(), &r.m_Groups[g]);
        OLVEX_MIXER_CHECK(result);
        if (result != FMOD_OK)
        {
            // Groups made so far are released at once; entries still null are passed over.
            r.Release();
            return nullptr;
        }
    }
    // The master hangs under the mute group until ConnectOutput moves it, so the mixer is silent
    // while it has no output.
    OLVEX_MIXER_CHECK(r.m_MuteGroup->addGroup(r.m_Groups[0]));
    for (size_t g = 1; g < groupCount; ++g)
    {
        const int parent = constant.groups[g].parent;
        // Tree order puts every parent before its children; anything else hangs under the master.
        const int adopter = (parent >= 0 && (size_t)parent < g) ? parent : 0;
        OLVEX_MIXER_CHECK(r.m_Groups[adopter]->addGroup(r.m_Groups[g]));
    }
    r.CreateEffects();
    const size_t parameters = (size_t)constant.parameterCount;
    r.m_Start.assign(parameters, 0.0f);
    const std::vector<float>& first = constant.snapshots[0].values;
    // A snapshot with fewer values than parameters leaves the rest at 0, and surplus values are
    // dropped.
    std::copy_n(first.begin(), std::min(first.size(), parameters), r.m_Start.begin());
    r.m_Current = r.m_Start;
    r.m_Previous.assign(parameters, kUnset);
    r.m_Changed.assign(parameters, false);
    r.m_Exposed.assign(constant.exposedParameters.size(), kUnset);
    // Progress 1 with duration 0 means no transition is running, so the first Update goes straight
    // to the values of the start snapshot.
    r.m_Progress = 1.0f;
    r.m_Duration = 0.0f;
    r.m_CurrentSnapshot = std::clamp(startSnapshot, 0, (int)constant.snapshots.size() - 1);
    r.m_SuspendEnabled = suspendEnabled;
    for (const AudioMixerEffectRuntime& effect : r.m_Effects)
        if (effect.dsp != nullptr)
            OLVEX_MIXER_CHECK(effect.dsp->setBypass(false));
    for (FMOD::DSP* fader : r.m_VUFaderDSPs)
        if (fader != nullptr)
            OLVEX_MIXER_CHECK(fader->setBypass(false));
    if (suspendEnabled)
        r.m_VUFaders[0].flags |= AudioMixerFader::kTrackSuspend;
    // The huge threshold exceeds the master's level, so with suspension enabled, the hold at 0 and
    // nothing playing, the mixer begins suspended and wakes when a source needs it.
    r.Update(0.0f, 10000.0f);
    r.ApplyEffectBypass();
    return runtime;
}

AudioMixerRuntime::~AudioMixerRuntime()
{
    Release();
}

// h is the progress from 0 to 1, and at 1 each known kind yields the target. From -80 to 0 at h =
// 0.25, linear gives -60, smooth -67.5 (factor 0.15625), squared -75 and square root -40. An
// unknown kind gives 0.
float AudioMixerRuntime::Blend(int kind, float start, float target, float h)
{
    switch (kind)
    {
    case AudioMixerConstant::kLinear: return start + h * (target - start);
    case AudioMixerConstant::kSmooth: return start + (3.0f * h * h - 2.0f * h * h * h) * (target - start);
    case AudioMixerConstant::kSquared: return start + h * h * (target - start);
    case AudioMixerConstant::kSquareRoot: return start + std::sqrt(h) * (target - start);
    case AudioMixerConstant::kJumpAtStart: return h > 0.000000001f ? target : start;
    case AudioMixerConstant::kJumpAtEnd: return h < 1.0f ? start : target;
    default: return 0.0f;
    }
}

// Values are built in layers, and the later one wins: the snapshot's blend, its curves for single
// parameters, then the exposed values. What differs from the last call goes to groups and effects,
// and the suspend decision comes last.
void AudioMixerRuntime::Update(float deltaTime, float threshold)
{
    if (m_Groups.empty())
        return;
    // A duration of 0 completes the transition at once and avoids the division. With 2 s and a
    // frame of 0.5 s, progress grows by 0.25 up to the limit of 1.
    m_Progress = m_Duration <= 0.0f ? 1.0f : std::min(m_Progress + deltaTime / m_Duration, 1.0f);
    const AudioMixerConstant::Snapshot& snapshot = m_Constant.snapshots[(size_t)m_CurrentSnapshot];
    // A parameter that the snapshot holds no value for has the target 0.
    auto targetOf = [&](size_t p) { return p < snapshot.values.size() ? snapshot.values[p] : 0.0f; };
    // A parameter whose start equals its target skips the blend, so rounding cannot make it look
    // changed on each frame.
    for (size_t p = 0; p < m_Current.size(); ++p)
        if (m_Start[p] != targetOf(p))
            m_Current[p] = Blend(snapshot.transitionKind, m_Start[p], targetOf(p), m_Progress);
        else
            m_Current[p] = targetOf(p);
    // These parameters get their own curve: the value from the loop above is replaced, with the
    // same start and target.
    for (const auto& [parameter, kind] : snapshot.overrides)
        if (parameter >= 0 && (size_t)parameter < m_Current.size())
            m_Current[(size_t)parameter] = Blend(kind, m_Start[(size_t)parameter], targetOf((size_t)parameter), m_Progress);
    for (size_t e = 0; e < m_Exposed.size(); ++e)
    {
        const int parameter = m_Constant.exposedParameters[e];
        // An exposed value that has been set hides the snapshot's value on every frame, also
        // during a transition.
        if (m_Exposed[e] != kUnset && parameter >= 0 && (size_t)parameter < m_Current.size())
            m_Current[(size_t)parameter] = m_Exposed[e];
    }
    // An exact comparison is enough, since a value at rest is computed the same way each time.
    for (size_t p = 0; p < m_Current.size(); ++p)
        m_Changed[p] = m_Current[p] != m_Previous[p];
    // An index of -1 counts as unchanged, so groups and effects without that parameter need no
    // test of their own before indexing m_Current.
    auto changed = [&](int p) { return p >= 0 && (size_t)p < m_Changed.size() && m_Changed[(size_t)p]; };
    for (size_t g = 0; g < m_Groups.size(); ++g)
    {
        const AudioMixerConstant::Group& group = m_Constant.groups[g];
        if (changed(group.volumeParameter))
        {
            const float volume = MixerDecibelsToAmplitude(m_Current[(size_t)group.volumeParameter]);
            for (AudioMixerFader* fader : {&m_EmbeddedFaders[g], &m_VUFaders[g]})
                if (fader->flags & AudioMixerFader::kApplyVolume)
                {
                    // The fader unit ramps to this target over its next block; the fader without
                    // the flag keeps its old one.
                    fader->targetVolume = volume;
                    OLVEX_MIXER_CHECK(m_Groups[g]->setGroupGain(volume));
                }
        }
        if (changed(group.pitchParameter))
            OLVEX_MIXER_CHECK(m_Groups[g]->setPitch(m_Current[(size_t)group.pitchParameter]));
    }
    for (size_t e = 0; e < m_Effects.size(); ++e)
    {
        const AudioMixerConstant::Effect& effect = m_Constant.effects[e];
        AudioMixerEffectRuntime& state = m_Effects[e];
        if (state.dsp == nullptr)
            continue;
        if (changed(effect.levelParameter))
        {
            state.level = MixerDecibelsToAmplitude(m_Current[(size_t)effect.levelParameter]);
            if (state.wet != nullptr)
                OLVEX_MIXER_CHECK(state.wet->setMix(state.level));
            if (state.dry != nullptr)
            {
                // A partner effect's level scales this one's dry path (ours to choose: by that level).
                float g = 1.0f;
                if (effect.partner >= 0 && (size_t)effect.partner < m_Effects.size() &&
                    m_Effects[(size_t)effect.partner].dry != nullptr)
                    g = m_Effects[(size_t)effect.partner].level;
                // With a level of 0.75 and a partner level of 0.5 the dry path gets 0.25 * 0.5 =
                // 0.125.
                OLVEX_MIXER_CHECK(state.dry->setMix((1.0f - state.level) * g));
            }
        }
        // Comes after the level, because WantsBypass reads state.level.
        bool bypass = false;
        if (state.dsp->getBypass(&bypass) == FMOD_OK && bypass != WantsBypass(e))
            OLVEX_MIXER_CHECK(state.dsp->setBypass(WantsBypass(e)));
        // The position in the list is the unit's own parameter index, and the entry is the index
        // among the mixer's values.
        for (size_t i = 0; i < effect.parameters.size(); ++i)
            if (changed(effect.parameters[i]))
                OLVEX_MIXER_CHECK(state.dsp->setParameter((int)i, m_Current[(size_t)effect.parameters[i]]));
    }
    // Must follow all the calls above, which depend on the comparison with the old values.
    m_Previous = m_Current;
    AudioMixerFader& master = m_VUFaders[0];
    // A playing channel keeps the mixer awake however quiet it is. Otherwise it is suspended once
    // the smoothed level is under the threshold and the hold has run out, which leaves time for
    // echoes and reverb to fade.
    if (IsAnyChannelPlaying(m_Groups[0]))
        SetSuspended(false);
    else if (m_SuspendEnabled && threshold > master.suspendLevel && master.suspendHold == 0)
    {
        // With -1 the test for 0 fails, so the suspension is not repeated on later frames.
        master.suspendHold = -1;
        SetSuspended(true);
    }
}

// Searches in description order, so the first of two groups with the same GUID wins; -1 means
// none.
int AudioMixerRuntime::FindGroup(const AudioMixerGUID& guid) const
{
    for (size_t g = 0; g < m_Constant.groups.size(); ++g)
        if (m_Constant.groups[g].guid == guid)
            return (int)g;
    return -1;
}

FMOD::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const AudioMixerGUID& guid) const
{
    const int g = FindGroup(guid);
    if (g < 0 || (size_t)g >= m_Groups.size())
        return nullptr;
    // Muting works through routing: sources already playing stay where they are until they are
    // routed again.
    return m_Muted[(size_t)g] ? m_MuteGroup : m_Groups[(size_t)g];
}

// Adding the master to the target takes it away from its former parent, the mute group or an
// earlier output.
void AudioMixerRuntime::ConnectOutput(FMOD::ChannelGroup* target)
{
    if (target != nullptr && !m_Groups.empty())
        OLVEX_MIXER_CHECK(target->addGroup(m_Groups[0]));
}

// As soon as one group is soloed, the mute flags no longer count: a group is heard if it or an
// ancestor is soloed. Without a solo, a group is muted if it or an ancestor is. In a chain of
// master, music and drums with music soloed, music and drums are heard. The master counts as
// muted, which affects sources routed directly to it and not music, whose signal still passes
// through it.
void AudioMixerRuntime::ApplyMuteSolo()
{
    const std::vector<AudioMixerConstant::Group>& groups = m_Constant.groups;
    const bool soloInForce = std::any_of(groups.begin(), groups.end(), [](const auto& group) { return group.solo; });
    for (size_t g = 0; g < m_Groups.size(); ++g)
    {
        bool flagged = false;
        // The walk is bounded by the group count, so a cycle in damaged data ends.
        int at = (int)g;
        for (size_t steps = 0; at >= 0 && (size_t)at < groups.size() && steps <= groups.size(); ++steps)
        {
            if (soloInForce ? groups[(size_t)at].solo : groups[(size_t)at].mute)
            {
                flagged = true;
                break;
            }
            at = groups[(size_t)at].parent;
        }
        m_Muted[g] = soloInForce ? !flagged : flagged;
    }
}

// Switches the head unit of the master group, through which the whole tree's signal passes.
void AudioMixerRuntime::SetSuspended(bool suspended)
{
    if (m_Groups.empty())
        return;
    FMOD::DSP* head = nullptr;
    OLVEX_MIXER_CHECK(m_Groups[0]->getDSPHead(&head));
    if (head == nullptr)
        return;
    bool active = false;
    // A wake call on a master that is already active refills the hold to one second of frames.
    // Update makes this call while anything plays, so the second starts after the last sound.
    if (head->getActive(&active) == FMOD_OK && active && !suspended)
        m_VUFaders[0].suspendHold = m_SampleRate;
    OLVEX_MIXER_CHECK(head->setActive(!suspended));
}

// If the state cannot be read, the mixer counts as awake.
bool AudioMixerRuntime::IsSuspended() const
{
    FMOD::DSP* head = nullptr;
    bool active = true;
    if (!m_Groups.empty() && m_Groups[0]->getDSPHead(&head) == FMOD_OK && head != nullptr)
        head->getActive(&active);
    return !active;
}

// Searches the root and all groups below it, and stops at the first playing channel.
bool AudioMixerRuntime::IsAnyChannelPlaying(FMOD::ChannelGroup* root)
{
    // An explicit stack: the group tree is the sound system's, but its depth is not ours to trust.
    std::vector<FMOD::ChannelGroup*> pending{root};
    while (!pending.empty())
    {
        FMOD::ChannelGroup* group = pending.back();
        pending.pop_back();
        int channels = 0, groups = 0;
        // Groups that are null or do not answer are skipped, so the search goes on with the
        // others.
        if (group == nullptr || group->getNumChannels(&channels) != FMOD_OK)
            continue;
        for (int c = 0; c < channels; ++c)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(c, &channel) == FMOD_OK && channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
        // A failed call leaves the count at 0, and the group is treated as having no children.
        group->getNumGroups(&groups);
        for (int i = 0; i < groups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK)
                pending.push_back(child);
        }
    }
    return false;
}

// The transition begins at the values now in force, so one that interrupts another continues
// without a jump. Those values include exposed ones. Nothing is sent before the next Update, where
// a duration of 0 completes the change at once.
void AudioMixerRuntime::TransitionToSnapshot(int snapshot, float duration)
{
    m_Start = m_Current;
    m_CurrentSnapshot = std::clamp(snapshot, 0, (int)m_Constant.snapshots.size() - 1);
    m_Progress = 0.0f;
    m_Duration = duration;
}

// The value is stored and takes effect in the next Update; an unknown index is ignored.
void AudioMixerRuntime::SetExposedParameter(int exposed, float value)
{
    if (exposed >= 0 && (size_t)exposed < m_Exposed.size())
        m_Exposed[(size_t)exposed] = value;
}

// Can run more than once, as the destructor calls it again after an explicit release: each pointer
// is cleared once its object is released. Units go first, while the vectors that their callbacks
// read still exist.
void AudioMixerRuntime::Release()
{
    for (AudioMixerEffectRuntime& effect : m_Effects)
        if (effect.dsp != nullptr)
        {
            OLVEX_MIXER_CHECK(effect.dsp->release());
            effect.dsp = nullptr;
        }
    for (FMOD::DSP*& fader : m_VUFaderDSPs)
        if (fader != nullptr)
        {
            OLVEX_MIXER_CHECK(fader->release());
            fader = nullptr;
        }
    for (FMOD::ChannelGroup*& group : m_Groups)
        if (group != nullptr)
        {
            OLVEX_MIXER_CHECK(group->release());
            group = nullptr;
        }
    // An empty list marks the runtime as released: Update, SetSuspended and ConnectOutput then do
    // nothing, and GetGroupChannelGroup returns null.
    m_Groups.clear();
    if (m_MuteGroup != nullptr)
        OLVEX_MIXER_CHECK(m_MuteGroup->release());
    m_MuteGroup = nullptr;
    if (m_System != nullptr)
        OLVEX_MIXER_CHECK(m_System->update());
    m_System = nullptr;
}
