#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float kUnset = -std::numeric_limits<float>::infinity();

void ReportMixerCall(FMOD_RESULT result, int line)
{
    if (result != FMOD_OK)
        ConsolePrintf("FMOD error in %s line %d: code=%s (%d)\n", "Runtime/Audio/mixer/audiomixerruntime", line,
                      FMOD_ErrorString(result), (int)result);
}
#define OLVEX_MIXER_CHECK(call) ReportMixerCall((call), __LINE__)
} // namespace

float MixerPow2(float x)
{
    x = std::max(x, -127.0f);
    const float i = std::floor(x);
    const float f = x - i;
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, (int)i);
}

float MixerLog2(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    const int exponent = (int)((bits >> 23) & 0xFF) - 127;
    const uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float m = 0.0f;
    std::memcpy(&m, &mantissaBits, sizeof(m));
    m -= 1.0f;
    return (float)exponent + m * 1.4379071f + m * m * (0.19438113f * m - 0.6322882f);
}

float MixerDecibelsToAmplitude(float decibels)
{
    if (decibels <= -80.0f)
        return 0.0f;
    return MixerPow2(3.322996f * 0.05f * decibels);
}

float MixerSmoothingCoefficient(float a, float b)
{
    if (b <= 0.0f)
        return 1.0f;
    return 1.0f - MixerPow2(MixerLog2(1.0f - a) / b);
}

std::unique_ptr<AudioMixerRuntime> AudioMixerRuntime::Create(const AudioMixerConstant& constant, FMOD::System* system,
                                                             int startSnapshot, bool suspendEnabled)
{
    if (system == nullptr || constant.groups.empty() || constant.snapshots.empty())
        return nullptr;
    std::unique_ptr<AudioMixerRuntime> runtime(new AudioMixerRuntime(constant, system));
    AudioMixerRuntime& r = *runtime;
    const size_t groupCount = constant.groups.size();
    r.m_Groups.assign(groupCount, nullptr);
    r.m_Muted.assign(groupCount, false);
    if (system->createChannelGroup("MuteGroup", &r.m_MuteGroup) != FMOD_OK)
        return nullptr;
    OLVEX_MIXER_CHECK(r.m_MuteGroup->setMute(true));
    for (size_t g = 0; g < groupCount; ++g)
    {
        const FMOD_RESULT result = system->createChannelGroup(constant.groups[g].name.c_str(), &r.m_Groups[g]);
        OLVEX_MIXER_CHECK(result);
        if (result != FMOD_OK)
        {
            r.Release();
            return nullptr;
        }
    }
    OLVEX_MIXER_CHECK(r.m_MuteGroup->addGroup(r.m_Groups[0]));
    for (size_t g = 1; g < groupCount; ++g)
    {
        const int parent = constant.groups[g].parent;
        // Tree order puts every parent before its children; anything else hangs under the master.
        const int adopter = (parent >= 0 && (size_t)parent < g) ? parent : 0;
        OLVEX_MIXER_CHECK(r.m_Groups[adopter]->addGroup(r.m_Groups[g]));
    }
    const size_t parameters = (size_t)constant.parameterCount;
    r.m_Start.assign(parameters, 0.0f);
    const std::vector<float>& first = constant.snapshots[0].values;
    std::copy_n(first.begin(), std::min(first.size(), parameters), r.m_Start.begin());
    r.m_Current = r.m_Start;
    r.m_Previous.assign(parameters, kUnset);
    r.m_Changed.assign(parameters, false);
    r.m_Exposed.assign(constant.exposedParameters.size(), kUnset);
    r.m_Progress = 1.0f;
    r.m_Duration = 0.0f;
    r.m_CurrentSnapshot = std::clamp(startSnapshot, 0, (int)constant.snapshots.size() - 1);
    r.m_SuspendEnabled = suspendEnabled;
    r.Update(0.0f);
    return runtime;
}

AudioMixerRuntime::~AudioMixerRuntime()
{
    Release();
}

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

void AudioMixerRuntime::Update(float deltaTime)
{
    if (m_Groups.empty())
        return;
    m_Progress = m_Duration <= 0.0f ? 1.0f : std::min(m_Progress + deltaTime / m_Duration, 1.0f);
    const AudioMixerConstant::Snapshot& snapshot = m_Constant.snapshots[(size_t)m_CurrentSnapshot];
    auto targetOf = [&](size_t p) { return p < snapshot.values.size() ? snapshot.values[p] : 0.0f; };
    for (size_t p = 0; p < m_Current.size(); ++p)
        if (m_Start[p] != targetOf(p))
            m_Current[p] = Blend(snapshot.transitionKind, m_Start[p], targetOf(p), m_Progress);
        else
            m_Current[p] = targetOf(p);
    for (const auto& [parameter, kind] : snapshot.overrides)
        if (parameter >= 0 && (size_t)parameter < m_Current.size())
            m_Current[(size_t)parameter] = Blend(kind, m_Start[(size_t)parameter], targetOf((size_t)parameter), m_Progress);
    for (size_t e = 0; e < m_Exposed.size(); ++e)
    {
        const int parameter = m_Constant.exposedParameters[e];
        if (m_Exposed[e] != kUnset && parameter >= 0 && (size_t)parameter < m_Current.size())
            m_Current[(size_t)parameter] = m_Exposed[e];
    }
    for (size_t p = 0; p < m_Current.size(); ++p)
        m_Changed[p] = m_Current[p] != m_Previous[p];
    auto changed = [&](int p) { return p >= 0 && (size_t)p < m_Changed.size() && m_Changed[(size_t)p]; };
    for (size_t g = 0; g < m_Groups.size(); ++g)
    {
        const AudioMixerConstant::Group& group = m_Constant.groups[g];
        if (changed(group.volumeParameter))
            OLVEX_MIXER_CHECK(m_Groups[g]->setVolume(MixerDecibelsToAmplitude(m_Current[(size_t)group.volumeParameter])));
        if (changed(group.pitchParameter))
            OLVEX_MIXER_CHECK(m_Groups[g]->setPitch(m_Current[(size_t)group.pitchParameter]));
    }
    m_Previous = m_Current;
    if (IsAnyChannelPlaying(m_Groups[0]))
        SetSuspended(false);
}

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
    return m_Muted[(size_t)g] ? m_MuteGroup : m_Groups[(size_t)g];
}

void AudioMixerRuntime::ConnectOutput(FMOD::ChannelGroup* target)
{
    if (target != nullptr && !m_Groups.empty())
        OLVEX_MIXER_CHECK(target->addGroup(m_Groups[0]));
}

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

void AudioMixerRuntime::SetSuspended(bool suspended)
{
    if (m_Groups.empty())
        return;
    FMOD::DSP* head = nullptr;
    OLVEX_MIXER_CHECK(m_Groups[0]->getDSPHead(&head));
    if (head != nullptr)
        OLVEX_MIXER_CHECK(head->setActive(!suspended));
}

bool AudioMixerRuntime::IsAnyChannelPlaying(FMOD::ChannelGroup* root)
{
    // An explicit stack: the group tree is the sound system's, but its depth is not ours to trust.
    std::vector<FMOD::ChannelGroup*> pending{root};
    while (!pending.empty())
    {
        FMOD::ChannelGroup* group = pending.back();
        pending.pop_back();
        int channels = 0, groups = 0;
        if (group == nullptr || group->getNumChannels(&channels) != FMOD_OK)
            continue;
        for (int c = 0; c < channels; ++c)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(c, &channel) == FMOD_OK && channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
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

void AudioMixerRuntime::TransitionToSnapshot(int snapshot, float duration)
{
    m_Start = m_Current;
    m_CurrentSnapshot = std::clamp(snapshot, 0, (int)m_Constant.snapshots.size() - 1);
    m_Progress = 0.0f;
    m_Duration = duration;
}

void AudioMixerRuntime::SetExposedParameter(int exposed, float value)
{
    if (exposed >= 0 && (size_t)exposed < m_Exposed.size())
        m_Exposed[(size_t)exposed] = value;
}

void AudioMixerRuntime::Release()
{
    for (FMOD::ChannelGroup*& group : m_Groups)
        if (group != nullptr)
        {
            OLVEX_MIXER_CHECK(group->release());
            group = nullptr;
        }
    m_Groups.clear();
    if (m_MuteGroup != nullptr)
        OLVEX_MIXER_CHECK(m_MuteGroup->release());
    m_MuteGroup = nullptr;
    if (m_System != nullptr)
        OLVEX_MIXER_CHECK(m_System->update());
    m_System = nullptr;
}
