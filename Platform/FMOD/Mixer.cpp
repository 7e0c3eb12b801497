// The mixer: one block of the output at a time, on the output's thread (or the caller's, in the
// non-real-time outputs), with the core lock held. Channels render into their group's buffer;
// each group sums its children and channels, runs its DSP chain in add order, applies its volume
// and adds into its parent, up to the master and the output. The 3D and voice pass runs in
// System::update on the main thread and leaves per-channel gains for the mixer.

#include "Platform/FMOD/FMOD_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace softfmod
{
namespace
{
// One frame of a sound's channels as a left/right pair: mono on both sides, stereo as it is, 3
// to 8 channels by the sound's fold (SetStereoFold says the matrix).
inline void FoldToStereo(const DecodedAudio& audio, const float* frame, float& left, float& right)
{
    // Mono goes to both sides at full level, so a centred mono sound comes back unchanged when
    // Emit averages the pair for a one-channel output.
    if (audio.channels == 1)
    {
        left = right = frame[0];
        return;
    }
    if (audio.channels == 2)
    {
        left = frame[0];
        right = frame[1];
        return;
    }
    float l = 0.0f, r = 0.0f;
    for (int c = 0; c < audio.channels; ++c)
    {
        l += audio.foldLeft[c] * frame[c];
        r += audio.foldRight[c] * frame[c];
    }
    left = l;
    right = r;
}

// Reads frame `index` of a decoded sound as a left/right pair.
inline void ReadFrame(const DecodedAudio& audio, uint32_t index, float& left, float& right)
{
    // Frames are interleaved, and the index is widened before the multiply so that a long sound
    // can't overflow 32 bits. Nothing checks the range here: the caller keeps index below
    // audio.frames.
    FoldToStereo(audio, audio.samples.Data() + (size_t)index * audio.channels, left, right);
}

inline void Gains(float pan, float& gainLeft, float& gainRight)
{
    pan = std::clamp(pan, -1.0f, 1.0f);
    gainLeft = pan <= 0.0f ? 1.0f : 1.0f - pan;
    gainRight = pan >= 0.0f ? 1.0f : 1.0f + pan;
}

// Adds to what is already in the frame, so the buffer has to be zeroed before the first voice. An
// output wider than stereo gets sound in its first two channels and nothing from here in the rest.
inline void Emit(float* out, int outputChannels, float left, float right)
{
    if (outputChannels == 1)
        out[0] += 0.5f * (left + right);
    else
    {
        out[0] += left;
        out[1] += right;
    }
}

uint32_t BytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return 1;
    case FMOD_SOUND_FORMAT_PCM16: return 2;
    case FMOD_SOUND_FORMAT_PCM24: return 3;
    default: return 4;
    }
}

// Refills a user sound's channel buffer from its PCM read callback. "Not ready" and failures give
// a buffer of silence; the next refill asks again.
void RefillUserBuffer(ChannelImpl& channel)
{
    SoundImpl& sound = *channel.sound;
    const int channels = sound.audio.channels;
    const uint32_t frames = sound.decodeBufferFrames;
    const uint32_t sampleBytes = BytesPerSample(sound.userFormat);
    // The buffer only ever grows, and its size counts samples, not frames. If it can't grow, zero
    // buffered frames is the sign NextUserFrame takes to hand out silence.
    if (channel.userBuffer.Size() < (size_t)frames * channels && !channel.userBuffer.Resize((size_t)frames * channels))
    {
        channel.userBufferFrames = 0;
        return;
    }
    // The callback fills a whole buffer in the sound's own format, and DecodeRaw then turns it
    // into floats. For example, 1024 stereo frames of PCM16 ask for 4096 bytes.
    std::vector<uint8_t> bytes((size_t)frames * channels * sampleBytes);
    const FMOD_RESULT result = sound.pcmRead((FMOD_SOUND*)sound.handle, bytes.data(), (unsigned int)bytes.size());
    float* dst = channel.userBuffer.Data();
    if (result != FMOD_OK)
        std::memset(dst, 0, (size_t)frames * channels * sizeof(float));
    else
    {
        DecodedAudio converted;
        if (DecodeRaw(bytes.data(), bytes.size(), sound.userFormat, channels, sound.audio.rate, converted) == FMOD_OK)
            std::memcpy(dst, converted.samples.Data(), (size_t)converted.frames * channels * sizeof(float));
        else
            std::memset(dst, 0, (size_t)frames * channels * sizeof(float));
    }
    // A silent buffer counts as full too, so a callback that isn't ready is asked again one buffer
    // later, not on the next frame.
    channel.userBufferFrames = frames;
    channel.userBufferRead = 0;
}

// The next frame of a user sound; false at its end.
bool NextUserFrame(ChannelImpl& channel, float* frame)
{
    SoundImpl& sound = *channel.sound;
    // A length of 0xFFFFFFFF skips this check, so such a sound never ends by itself.
    if (sound.userLengthFrames != 0xFFFFFFFFu && channel.userFramesDelivered >= sound.userLengthFrames)
    {
        if (!(channel.mode & FMOD_LOOP_NORMAL))
            return false;
        // What is left in the buffer lies past the end and has to go. With a length of 1000 and
        // buffers of 400 frames, the third refill holds 200 frames too many. The seek must also
        // come before the refill below, which then reads from the start.
        channel.userFramesDelivered = 0;
        channel.userBufferFrames = channel.userBufferRead = 0;
        if (sound.pcmSetPos != nullptr)
            sound.pcmSetPos((FMOD_SOUND*)sound.handle, 0, 0, FMOD_TIMEUNIT_PCM);
    }
    if (channel.userBufferRead >= channel.userBufferFrames)
        RefillUserBuffer(channel);
    const int channels = sound.audio.channels;
    // With no buffer the channel plays silence and stays alive; the frame isn't counted as
    // delivered.
    if (channel.userBufferFrames == 0)
    {
        std::fill(frame, frame + channels, 0.0f);
        return true;
    }
    std::memcpy(frame, channel.userBuffer.Data() + (size_t)channel.userBufferRead * channels, channels * sizeof(float));
    ++channel.userBufferRead;
    ++channel.userFramesDelivered;
    return true;
}

// The frames to play, counted from the start of the block, with end excluded. The two flags are
// acted on after the window has been rendered.
struct BlockWindow
{
    int begin;
    int end;
    bool pauseAfter;
    bool endAfter;
};

// Which part of this block the channel plays, from its clock delays; false when none.
bool ChannelWindow(ChannelImpl& channel, uint64_t clock, int length, BlockWindow& window)
{
    window = BlockWindow{0, length, false, false};
    if (channel.hasStart)
    {
        // The start lies in a later block. RenderChannel returns before it clears hasStart, so the
        // delay is tested again next time. With a clock of 4096, a length of 1024 and a start at
        // 4608, begin is 512.
        if (channel.startClock >= clock + (uint64_t)length)
            return false;
        if (channel.startClock > clock)
            window.begin = (int)(channel.startClock - clock);
    }
    if (channel.hasPause && channel.pauseClock < clock + (uint64_t)length)
    {
        // The subtraction is signed because a pause clock already behind the block would wrap
        // round as unsigned. The outer max keeps end from falling below begin, which leaves an
        // empty window at worst.
        window.end = std::max(window.begin, (int)std::max<int64_t>(0, (int64_t)channel.pauseClock - (int64_t)clock));
        window.pauseAfter = true;
    }
    if (channel.hasEnd && channel.endClock < clock + (uint64_t)length)
    {
        const int at = std::max(window.begin, (int)std::max<int64_t>(0, (int64_t)channel.endClock - (int64_t)clock));
        // When end and pause fall in the same block, the earlier one wins, and a tie goes to the
        // end. An end that comes after the pause stays set and is looked at again in a later
        // block.
        if (at <= window.end)
        {
            window.end = at;
            window.endAfter = true;
            window.pauseAfter = false;
        }
    }
    return true;
}

void RenderChannel(SystemImpl& system, ChannelImpl& channel, float* out, float groupPitch)
{
    // A paused channel leaves before its window is worked out, so its position and its pending
    // delays stay as they are.
    if (channel.paused || channel.ended)
        return;
    const int length = (int)system.blockLength;
    const int oc = system.outputChannels;
    BlockWindow window;
    if (!ChannelWindow(channel, system.clock, length, window))
        return;
    channel.hasStart = false;

    const float level = std::clamp(channel.panLevel, 0.0f, 1.0f);
    // Level blends between the flat and the positioned sound: an attenuation of 0.4 at level 0.5
    // gives a factor of 0.7. A muted or virtual channel gets gain 0 but is still rendered, so its
    // position moves on and it comes back at the right place.
    const float gain = (channel.mute || channel.isVirtual ? 0.0f : channel.volume) *
                       (1.0f + (channel.attenuation - 1.0f) * level);
    float gainLeft, gainRight;
    Gains(channel.pan + (channel.pan3D - channel.pan) * level, gainLeft, gainRight);
    gainLeft *= gain;
    gainRight *= gain;

    if (channel.dspSource != nullptr)
    {
        DSPImpl& unit = *channel.dspSource;
        // One allocation holds two blocks: silent input first, then the unit's output. Both are
        // cleared, so a unit that is inactive, bypassed or without a read callback gives silence.
        if (!unit.scratch.Resize((size_t)length * oc * 2))
            return;
        float* input = unit.scratch.Data();
        float* output = input + (size_t)length * oc;
        std::memset(input, 0, (size_t)length * oc * 2 * sizeof(float));
        // The unit runs for the full block even when the window covers part of it; frames outside
        // the window are dropped.
        if (unit.active && !unit.bypass && unit.description.read != nullptr)
            unit.description.read(&unit.state, input, output, (unsigned int)length, oc, oc);
        for (int i = window.begin; i < window.end; ++i)
        {
            const float left = output[(size_t)i * oc];
            const float right = oc > 1 ? output[(size_t)i * oc + 1] : left;
            Emit(out + (size_t)i * oc, oc, left * gainLeft, right * gainRight);
        }
    }
    else if (channel.sound != nullptr && channel.sound->user)
    {
        SoundImpl& sound = *channel.sound;
        // Source frames per output frame: a 22050 Hz sound on a 44100 Hz output steps by 0.5. It
        // can't go below zero, since the read callback delivers frames forwards only.
        const double step = std::max(0.0, (double)channel.frequency * groupPitch * channel.dopplerPitch / system.rate);
        // Interpolation needs two frames in hand before the first output frame. A sound too short
        // to give the second one fades towards silence.
        if (!channel.userPrimed)
        {
            channel.userPrimed = true;
            if (!NextUserFrame(channel, channel.userPrevious) || !NextUserFrame(channel, channel.userNext))
                std::fill(channel.userNext, channel.userNext + 8, 0.0f);
        }
        for (int i = window.begin; i < window.end; ++i)
        {
            float l0, r0, l1, r1;
            FoldToStereo(sound.audio, channel.userPrevious, l0, r0);
            FoldToStereo(sound.audio, channel.userNext, l1, r1);
            const float t = (float)channel.userFraction;
            Emit(out + (size_t)i * oc, oc, (l0 + (l1 - l0) * t) * gainLeft, (r0 + (r1 - r0) * t) * gainRight);
            channel.userFraction += step;
            // A step above 1 takes several source frames per output frame, and each must be pulled
            // from the stream in order. The old next frame is saved as previous before it is
            // overwritten.
            while (channel.userFraction >= 1.0)
            {
                channel.userFraction -= 1.0;
                std::memcpy(channel.userPrevious, channel.userNext, sizeof(channel.userNext));
                if (!NextUserFrame(channel, channel.userNext))
                {
                    channel.ended = true;
                    // This leaves the inner loop; the test of ended below leaves the outer one.
                    break;
                }
            }
            if (channel.ended)
                break;
        }
    }
    else if (channel.sound != nullptr)
    {
        const DecodedAudio& audio = channel.sound->audio;
        // An empty sound must leave here, because frames - 1 below would wrap round to a huge
        // index.
        if (audio.frames == 0)
        {
            channel.ended = true;
            return;
        }
        const bool loop = (channel.mode & FMOD_LOOP_NORMAL) != 0;
        const uint32_t loopStart = std::min(channel.sound->loopStart, audio.frames - 1);
        // The loop end is inclusive, and 0 or a value past the sound means its last frame. It is
        // never below loopStart, so the loop is at least one frame long and the wrapping below
        // always makes progress.
        const uint32_t loopEnd = channel.sound->loopEnd == 0 || channel.sound->loopEnd >= audio.frames
                                     ? audio.frames - 1
                                     : std::max(channel.sound->loopEnd, loopStart);
        const double loopLength = (double)(loopEnd - loopStart + 1);
        const double step = (double)channel.frequency * groupPitch * channel.dopplerPitch / system.rate;
        double position = channel.position;
        for (int i = window.begin; i < window.end; ++i)
        {
            if (loop)
            {
                // With a loop from 100 to 199 the length is 100, so position 200.5 becomes 100.5.
                // The fraction is kept, which avoids a jump in timing at the seam.
                while (position >= loopEnd + 1.0)
                    position -= loopLength;
                // Wrapping at the loop start is for backward playback. Going forwards, a position
                // before loopStart is left alone, so the part ahead of the loop is heard once.
                while (position < loopStart && step < 0.0)
                    position += loopLength;
            }
            else if (position >= audio.frames || position < 0.0)
            {
                channel.ended = true;
                break;
            }
            const uint32_t i0 = (uint32_t)position;
            const float t = (float)(position - i0);
            uint32_t i1 = i0 + 1;
            // The last frame of a loop blends into its first one. Without a loop, the sound's last
            // frame blends with itself, so nothing is read past the end.
            if (loop && i1 > loopEnd)
                i1 = loopStart;
            else if (i1 >= audio.frames)
                i1 = i0;
            float l0, r0, l1, r1;
            ReadFrame(audio, i0, l0, r0);
            ReadFrame(audio, i1, l1, r1);
            Emit(out + (size_t)i * oc, oc, (l0 + (l1 - l0) * t) * gainLeft, (r0 + (r1 - r0) * t) * gainRight);
            position += step;
        }
        // Marks the channel ended in the block where it ran out, even if the window closed on that
        // very frame.
        if (!loop && (position >= audio.frames || position < 0.0))
            channel.ended = true;
        channel.position = position;
    }
    // The pause is used up here; left set, it would stop the channel again as soon as it was
    // resumed.
    if (window.pauseAfter)
    {
        channel.paused = true;
        channel.hasPause = false;
    }
    if (window.endAfter)
        channel.ended = true;
}

// Works in place on one block. A bypassed unit, or one without a callback, passes its input on,
// while an inactive one silences everything that reached it. The mix of the output connection
// applies to bypassed units as well.
void RunUnit(SystemImpl& system, DSPImpl& unit, float* buffer)
{
    const size_t count = (size_t)system.blockLength * system.outputChannels;
    if (!unit.active)
    {
        std::memset(buffer, 0, count * sizeof(float));
        return;
    }
    if (!unit.bypass && unit.description.read != nullptr)
    {
        if (unit.scratch.Size() < count && !unit.scratch.Resize(count))
            return;
        // The output starts as a copy of the input: a callback that writes nothing passes it on.
        std::memcpy(unit.scratch.Data(), buffer, count * sizeof(float));
        unit.description.read(&unit.state, buffer, unit.scratch.Data(), system.blockLength, system.outputChannels,
                              system.outputChannels);
        std::memcpy(buffer, unit.scratch.Data(), count * sizeof(float));
    }
    const float mix = unit.outputConnection != nullptr ? unit.outputConnection->mix : 1.0f;
    if (mix != 1.0f)
        for (size_t i = 0; i < count; ++i)
            buffer[i] *= mix;
}

// The block a unit gave, for the units it feeds through an extra input.
void KeepOutput(SystemImpl& system, DSPImpl* unit, const float* buffer)
{
    // Copies are kept just for units marked as feeding an extra input. If the copy can't be
    // allocated, its size stays short, and readers test the size before they add it.
    if (unit == nullptr || !unit->feedsExtraInput)
        return;
    const size_t count = (size_t)system.blockLength * system.outputChannels;
    if (unit->lastOutput.Size() < count && !unit->lastOutput.Resize(count))
        return;
    std::memcpy(unit->lastOutput.Data(), buffer, count * sizeof(float));
}

// Groups nest as the engine builds them; the depth bound keeps a cycle from recursing forever.
void MixGroup(SystemImpl& system, GroupImpl& group, float* parent, float parentPitch, int depth)
{
    if (depth > 64)
        return;
    // An inactive head cuts off the whole subtree: children and channels aren't rendered, so their
    // positions stand still, unlike those under a muted group.
    if (group.head != nullptr && !group.head->active)
        return;
    const size_t count = (size_t)system.blockLength * system.outputChannels;
    if (group.buffer.Size() < count && !group.buffer.Resize(count))
        return;
    group.buffer.Zero();
    float* buffer = group.buffer.Data();
    // Pitch multiplies down the tree: 0.5 on the parent and 1.5 here gives 0.75 for the channels
    // and child groups below. Volume is instead applied on the way up.
    const float pitch = parentPitch * group.pitch;
    // Children come first because the extra inputs below may read what their chains kept.
    for (GroupImpl* child : group.children)
        MixGroup(system, *child, buffer, pitch, depth + 1);
    for (ChannelImpl* channel : group.mixList)
        RenderChannel(system, *channel, buffer, pitch);
    if (group.head != nullptr)
    {
        for (ConnectionImpl* connection : group.head->extraInputs)
        {
            DSPImpl& input = *connection->input;
            // Units of this group's own chain are skipped here; they join in the chain loop, once
            // they have run.
            if (input.isSoundCard || input.group == &group)
                continue;
            if (input.group != nullptr)
            {
                // A unit of a child's chain (a dry path around that chain's last unit): its output
                // of this block, kept when the child was mixed.
                if (input.lastOutput.Size() >= count)
                    for (size_t i = 0; i < count; ++i)
                        buffer[i] += input.lastOutput.Data()[i] * connection->mix;
                continue;
            }
            // A unit with no group is run here as a source of its own. RunUnit writes to the first
            // half of scratch, so the second half serves as its buffer. Sizing for both halves now
            // also keeps RunUnit from reallocating, which would leave the silence pointer
            // dangling.
            if (input.scratch.Size() < count * 2 && !input.scratch.Resize(count * 2))
                continue;
            float* silence = input.scratch.Data() + count;
            std::memset(silence, 0, count * sizeof(float));
            RunUnit(system, input, silence);
            for (size_t i = 0; i < count; ++i)
                buffer[i] += silence[i] * connection->mix;
        }
        const float mix = group.head->outputConnection != nullptr ? group.head->outputConnection->mix : 1.0f;
        if (mix != 1.0f)
            for (size_t i = 0; i < count; ++i)
                buffer[i] *= mix;
    }
    KeepOutput(system, group.head, buffer);
    for (DSPImpl* unit : group.chain)
    {
        // Extra inputs from earlier units of this chain (a dry path around a unit) join here.
        for (ConnectionImpl* connection : unit->extraInputs)
        {
            DSPImpl& input = *connection->input;
            // A unit's kept block is from the current mix only if it ran earlier in this chain, so
            // the add order matters. The join comes before RunUnit, so the extra signal passes
            // through this unit too.
            if (input.group == &group && input.lastOutput.Size() >= count)
                for (size_t i = 0; i < count; ++i)
                    buffer[i] += input.lastOutput.Data()[i] * connection->mix;
        }
        RunUnit(system, *unit, buffer);
        KeepOutput(system, unit, buffer);
    }
    // Mute and volume act last, after the chain has run, so kept outputs don't include them. A
    // muted group is still fully mixed, and its voices keep advancing.
    const float gain = group.mute ? 0.0f : group.volume;
    for (size_t i = 0; i < count; ++i)
        parent[i] += buffer[i] * gain;
}

// The product of the group gains from a voice's group up to the master (bounded like the mix).
float GroupGainOf(const GroupImpl* group)
{
    // Used for ranking voices. It multiplies groupGain, not the volume that MixGroup applies, and
    // a voice without a group gets 1.
    float gain = 1.0f;
    for (int depth = 0; group != nullptr && depth <= 64; ++depth, group = group->parent)
        gain *= group->groupGain;
    return gain;
}

inline FMOD_VECTOR Sub(FMOD_VECTOR a, FMOD_VECTOR b) { return FMOD_VECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float Dot(FMOD_VECTOR a, FMOD_VECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline FMOD_VECTOR Cross(FMOD_VECTOR a, FMOD_VECTOR b)
{
    return FMOD_VECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

// Leaves the finished block in system.mixBuffer. If that buffer can't be allocated, it returns
// before the clock moves.
void MixBlock(SystemImpl& system)
{
    Core& core = GetCore();
    const size_t count = (size_t)system.blockLength * system.outputChannels;
    if (system.mixBuffer.Size() < count && !system.mixBuffer.Resize(count))
        return;
    system.mixBuffer.Zero();
    // The lists are rebuilt for each block, so a channel that ended or changed group since the
    // last one needs no separate removal. A channel with no group is not rendered.
    core.groups.ForEach([](GroupImpl* group) { group->mixList.clear(); });
    core.channels.ForEach([](ChannelImpl* channel) {
        if (channel->live && !channel->ended && channel->group != nullptr)
            channel->group->mixList.push_back(channel);
    });
    if (system.master != nullptr)
        MixGroup(system, *system.master, system.mixBuffer.Data(), 1.0f, 0);
    // The clock counts output frames and moves after the mix, so start, pause and end delays in
    // one block are measured from the same time. It moves on without a master too.
    system.clock += system.blockLength;
}

void Update3DAndVoices(SystemImpl& system)
{
    Core& core = GetCore();
    const float speedOfSound = 340.0f;
    // With up (0,1,0) and forward (0,0,1) this gives (1,0,0). If the two are parallel the length
    // is zero, and pan stays centred below.
    FMOD_VECTOR right = Cross(system.listenerUp, system.listenerForward);
    const float rightLength = std::sqrt(Dot(right, right));
    if (rightLength > 0.0f)
        right = FMOD_VECTOR{right.x / rightLength, right.y / rightLength, right.z / rightLength};

    // Handles are gathered instead of pointers, because the callback can make a channel go away
    // during the loop.
    std::vector<void*> handles;
    core.channels.ForEach([&](ChannelImpl* channel) {
        if (channel->live && !channel->ended)
            handles.push_back(channel->handle);
    });
    for (void* handle : handles)
    {
        // The rolloff callback may touch channels; look each one up again.
        ChannelImpl* channel = core.channels.Find(handle);
        if (channel == nullptr || !(channel->mode & FMOD_3D))
            continue;
        const FMOD_VECTOR offset = Sub(channel->pos, system.listenerPos);
        const float distance = std::sqrt(Dot(offset, offset));
        float attenuation;
        if (system.rolloffCallback != nullptr)
            attenuation = system.rolloffCallback((FMOD_CHANNEL*)handle, distance);
        else
        {
            // The floor keeps the division below from being 0 / 0, and the inner max keeps the
            // upper bound of the clamp from falling under the lower one, which std::clamp
            // requires.
            const float minDistance = std::max(channel->minDistance, 1e-6f);
            const float clamped = std::clamp(distance, minDistance, std::max(minDistance, channel->maxDistance));
            // Inverse rolloff: with a minimum of 1, a scale of 1 and a distance of 4, the gain is
            // 1 / (1 + 3) = 0.25. Inside the minimum it is 1, and past the maximum it stops
            // falling.
            attenuation = minDistance / (minDistance + system.rolloffScale * (clamped - minDistance));
        }
        // The pointer from before the callback may be stale by now, so it is fetched again before
        // anything is written.
        channel = core.channels.Find(handle);
        if (channel == nullptr)
            continue;
        channel->attenuation = std::clamp(attenuation, 0.0f, 1.0f);
        float pan = 0.0f;
        // The cosine of the angle to the listener's right: 1 fully right, -1 fully left, 0
        // straight ahead or behind. A source at the listener's own position stays centred.
        if (distance > 1e-6f && rightLength > 0.0f)
            pan = Dot(offset, right) / distance;
        // Spread narrows the pan: 0 degrees keeps it whole, 180 halves it and 360 centres the
        // sound.
        channel->pan3D = pan * (1.0f - std::clamp(channel->spread, 0.0f, 360.0f) / 360.0f);
        float doppler = 1.0f;
        const float scale = channel->dopplerLevel * system.dopplerScale;
        if (distance > 1e-6f && scale > 0.0f)
        {
            const FMOD_VECTOR direction{offset.x / distance, offset.y / distance, offset.z / distance};
            const float towardSource = Dot(system.listenerVel, direction) * scale;
            const float awayFromListener = Dot(channel->vel, direction) * scale;
            // The floor of a tenth of the speed of sound keeps a source racing towards the
            // listener from making this zero or negative. A listener closing at 34 on a still
            // source gets 374 / 340 = 1.1; a source leaving at 85 gives 340 / 425 = 0.8.
            const float denominator = std::max(speedOfSound + awayFromListener, speedOfSound * 0.1f);
            doppler = std::clamp((speedOfSound + towardSource) / denominator, 0.1f, 10.0f);
        }
        channel->dopplerPitch = doppler;
    }

    // The most important voices are mixed: by priority (0 first), then by audibility.
    std::vector<ChannelImpl*> voices;
    core.channels.ForEach([&](ChannelImpl* channel) {
        if (channel->live && !channel->ended)
            voices.push_back(channel);
    });
    // The stable sort leaves equal voices in the order they were gathered. Audibility uses the
    // attenuations just computed: volume 1, attenuation 0.25, pan level 1 and a group gain of 0.5
    // rank as 0.125.
    std::stable_sort(voices.begin(), voices.end(), [](const ChannelImpl* a, const ChannelImpl* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        const float la = a->volume * (1.0f + (a->attenuation - 1.0f) * a->panLevel) * GroupGainOf(a->group);
        const float lb = b->volume * (1.0f + (b->attenuation - 1.0f) * b->panLevel) * GroupGainOf(b->group);
        return la > lb;
    });
    // The flag is written for every gathered voice on each pass, so a virtual voice becomes real
    // again once it ranks high enough. With softwareChannels at 32, indices 0 to 31 are heard.
    for (size_t i = 0; i < voices.size(); ++i)
        voices[i]->isVirtual = (int)i >= system.softwareChannels;
}
} // namespace softfmod
