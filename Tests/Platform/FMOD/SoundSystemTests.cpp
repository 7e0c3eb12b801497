/*
 * Exercises the sound system through its public calls and judges it by rendered samples, returned
 * codes and callbacks. Most tests start a channel paused with Play, configure it, unpause it, then
 * advance time with mixNRT and read the rendered output back. The two ways of moving the system on
 * are kept apart: mixNRT advances the clock and the voices, while update delivers the END of
 * finished or stolen voices, ranks voices as real or virtual and publishes finished loads.
 * Callbacks are plain functions, so they report through file-level counters and records, which a
 * test must reset before it relies on them.
 */
#include "Platform/FMOD/FMOD.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

#include <atomic>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

using namespace audiotest;

namespace
{
// One second of mono 16-bit sine at half scale. At 44.1 kHz it has to be resampled for a 48 kHz
// output.
std::vector<uint8_t> Tone440() { return MakeWav(44100, 1, 16, Sine(44100, 440.0, 1.0, 0.5f)); }

// A 48 kHz float ramp: frame k holds (k + 1) / 4096, so every output frame names its source frame.
std::vector<float> Ramp(size_t frames)
{
    // Starting at 1 rather than 0 keeps the first frame distinct from silence, and dividing by a
    // power of two keeps every value exact in a float, so tests can compare with == instead of a
    // tolerance. The values pass 1.0 after frame 4095; the tests that compare samples stay below
    // that.
    std::vector<float> out(frames);
    for (size_t k = 0; k < frames; ++k)
        out[k] = (float)(k + 1) / 4096.0f;
    return out;
}

// Starts the sound paused, so that delays, callbacks, priority or volume are in place before the
// first frame is mixed; nothing sounds until the caller unpauses the channel. The checks are
// EXPECT because gtest's ASSERT macros need a function returning void. A failed start is recorded
// as a test failure and the channel is returned as it stands.
FMOD::Channel* Play(FMOD::System* system, FMOD::Sound* sound, FMOD::ChannelGroup* group = nullptr)
{
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    if (channel != nullptr && group != nullptr)
        EXPECT_EQ(channel->setChannelGroup(group), FMOD_OK);
    return channel;
}

// An endless looping 48 kHz 16-bit user sound of `channels` fed by `read`.
FMOD::Sound* CreateUserSound(FMOD::System* system, int channels, FMOD_SOUND_PCMREADCALLBACK read,
                             unsigned int decodeBufferFrames = 0)
{
    // The zero-initialised struct leaves every field not set below at 0, and cbsize tells the
    // library which size of the struct the caller was built with. A decodebuffersize of 0
    // expresses no wish for a buffer size.
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.numchannels = channels;
    exinfo.defaultfrequency = 48000;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    exinfo.decodebuffersize = decodeBufferFrames;
    // The largest length the field can hold, together with the loop flag, so the sound does not
    // run out during a test.
    exinfo.length = 0xFFFFFFFFu;
    exinfo.pcmreadcallback = read;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound("user", FMOD_OPENUSER | FMOD_LOOP_NORMAL | FMOD_CREATESTREAM, &exinfo, &sound), FMOD_OK);
    return sound;
}

TEST(SoundSystemMixing, A44kToneResampledTo48kKeepsItsPitchAndLength)
{
    // One second of source at 44100 Hz fills 48000 output frames at the normal rate. Doubling the
    // channel frequency to 88200 Hz halves that to 24000 frames and raises 440 Hz to 880 Hz, so
    // pitch and length are tested as one change.
    struct Case
    {
        float frequencyFactor;
        double expectedPeak;
        size_t expectedFrames;
    };
    for (const Case& c : {Case{1.0f, 440.0, 48000}, Case{2.0f, 880.0, 24000}})
    {
        NrtSystem nrt("mix_tone");
        FMOD::Sound* sound = nrt.Load(Tone440(), "tone440.wav");
        FMOD::Channel* channel = Play(nrt.system, sound);
        // The channel reports the rate of its source, 44100, not the 48000 of the output; the
        // factor is applied to that rate.
        float base = 0.0f;
        ASSERT_EQ(channel->getFrequency(&base), FMOD_OK);
        EXPECT_EQ(base, 44100.0f);
        ASSERT_EQ(channel->setFrequency(base * c.frequencyFactor), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        ASSERT_EQ(nrt.system->mixNRT(60000), FMOD_OK);

        unsigned int hi = 1, lo = 0;
        ASSERT_EQ(nrt.system->getDSPClock(&hi, &lo), FMOD_OK);
        EXPECT_EQ(hi, 0u);
        // Mixing goes in whole blocks of 1024 frames: 60000 frames need 58.6 blocks, so 59 are
        // mixed and the clock stands at 60416.
        EXPECT_EQ(lo, 59u * 1024u) << "the clock counts exactly the frames mixed";

        const WavData out = nrt.Output();
        ASSERT_EQ(out.rate, 48000);
        ASSERT_EQ(out.channels, 2);
        const std::vector<float> left = Channel(out, 0);
        // The rounding of the resampler may move the end of the tone by one frame, no more. The
        // mix runs past 48000 frames, so the tone ends by itself and is not cut off by the end of
        // the output.
        EXPECT_NEAR((double)SoundingFrames(left), (double)c.expectedFrames, 1.0) << "factor " << c.frequencyFactor;
        EXPECT_NEAR(PeakFrequency(left, 0, 48000), c.expectedPeak, 2.0) << "factor " << c.frequencyFactor;
    }
}

// Both delays fall inside a block, so they cannot be met by switching the channel on block
// borders. Frame 96000 is 768 frames into its block (93 x 1024 = 95232) and frame 99000 is 696
// into its own (96 x 1024 = 98304).
TEST(SoundSystemMixing, AStartDelayIsSilentBeforeItsFrameAndSampleAccurateAfter)
{
    NrtSystem nrt("mix_delay");
    // 4000 frames of source against 3000 between the two delays: the silence after frame 99000 can
    // come only from the end delay, not from the sound running out.
    FMOD::Sound* sound = nrt.Load(MakeWav(48000, 1, 32, Ramp(4000)), "ramp.wav");
    FMOD::Channel* channel = Play(nrt.system, sound);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 96000), FMOD_OK);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 96000 + 3000), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(nrt.system->mixNRT(102400), FMOD_OK);

    const std::vector<float> left = Channel(nrt.Output(), 0);
    ASSERT_GE(left.size(), 102400u);
    for (size_t i = 0; i < 96000; ++i)
        ASSERT_EQ(left[i], 0.0f) << "frame " << i << " sounds before the start";
    // Exact equality holds because the source is already at the output rate, is stored as float,
    // and a mono sound reaches the left output at full gain, without the -3 dB of a front centre.
    for (size_t k = 0; k < 3000; ++k)
        ASSERT_EQ(left[96000 + k], (float)(k + 1) / 4096.0f) << "frame " << 96000 + k;
    for (size_t i = 99000; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0.0f) << "frame " << i << " sounds after the end delay";
}

TEST(SoundSystemMixing, APauseDelayHoldsTheChannelAtItsFrame)
{
    NrtSystem nrt("mix_pause");
    FMOD::Sound* sound = nrt.Load(MakeWav(48000, 1, 32, Ramp(8000)), "ramp_pause.wav");
    FMOD::Channel* channel = Play(nrt.system, sound);
    // Frame 1500 lies 476 frames into the second block, so the channel has to stop in the middle
    // of a block. The 8000-frame ramp is longer than all that is mixed here, so it cannot end
    // instead of pausing.
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, 1500), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(nrt.system->mixNRT(4096), FMOD_OK);
    // The delay shows up as an ordinary pause: getPaused reports it, and setPaused(false) ends it.
    bool paused = false;
    ASSERT_EQ(channel->getPaused(&paused), FMOD_OK);
    EXPECT_TRUE(paused);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(nrt.system->mixNRT(1024), FMOD_OK);
    const std::vector<float> left = Channel(nrt.Output(), 0);
    // Frame 1499 is the last one heard, with value 1500/4096. The first mix covers 4096 frames, so
    // the second begins at output frame 4096 and must go on with source frame 1500, whose value is
    // 1501/4096: the held time consumes no source.
    EXPECT_EQ(left[1499], 1500.0f / 4096.0f);
    EXPECT_EQ(left[1500], 0.0f);
    EXPECT_EQ(left[4096], 1501.0f / 4096.0f) << "resumes where it paused";
}

// Speakers as the bits of a WAV channel mask; None is a channel the mask gives no speaker.
enum Speaker : uint32_t
{
    None = 0,
    FL = 0x1, FR = 0x2, FC = 0x4, LFE = 0x8, BL = 0x10, BR = 0x20, FLC = 0x40, FRC = 0x80, BC = 0x100, SL = 0x200, SR = 0x400,
};

// What a speaker's channel gives the left and the right output: the fronts whole on their side,
// the front centre at -3 dB on both, the surrounds (back and side) at -3 dB on their side, the
// back centre -3 dB and split over both (-6 dB each), the LFE nothing; a channel of no speaker
// plays as a centre.
void StereoGains(uint32_t speaker, double& left, double& right)
{
    // -3 dB as an amplitude factor, about 0.707. The back centre gets that factor twice, once as a
    // surround and once for the split over two sides: 0.707 x 0.707 = 0.5.
    const double k = std::sqrt(0.5);
    switch (speaker)
    {
    case FL: case FLC: left = 1.0, right = 0.0; break;
    case FR: case FRC: left = 0.0, right = 1.0; break;
    case BL: case SL: left = k, right = 0.0; break;
    case BR: case SR: left = 0.0, right = k; break;
    case BC: left = right = 0.5; break;
    case LFE: left = right = 0.0; break;
    default: left = right = k; break;
    }
}

TEST(SoundSystemMixing, ThreeToEightChannelsFoldToStereoByTheSpeakerOfEachChannel)
{
    // Channel c carries a 0.1 tone of 300 + 200 c Hz; each tone's amplitude on either side of the
    // output is that channel's gain there. A plain WAV (and oggenc's input) gives 3 to 8 channels
    // the speakers of the usual layouts; an Ogg file holds them in the Vorbis order, into which
    // oggenc moves them.
    const std::vector<std::vector<uint32_t>> usual = {
        {FL, FR, FC},
        {FL, FR, BL, BR},
        {FL, FR, FC, BL, BR},
        {FL, FR, FC, LFE, BL, BR},
        {FL, FR, FC, LFE, BC, SL, SR},
        {FL, FR, FC, LFE, BL, BR, SL, SR},
    };
    enum Form { kPlainWav, kExtensibleWav, kOgg };
    // The mask reaches the file only in the extensible form; the other two forms leave it at 0 and
    // the speakers must follow from the channel count alone.
    struct Case
    {
        Form form;
        std::vector<uint32_t> speakers; // the speakers of the channels in the WAV written
        uint32_t mask;                  // of the extensible form
    };
    std::vector<Case> cases;
    for (const std::vector<uint32_t>& layout : usual)
        cases.push_back(Case{kPlainWav, layout, 0});
    for (const std::vector<uint32_t>& layout : usual)
        cases.push_back(Case{kOgg, layout, 0});
    // 0x60F is FL, FR, FC, LFE, SL and SR: six channels whose surrounds are at the sides, where
    // the usual six-channel layout has them at the back.
    cases.push_back(Case{kExtensibleWav, {FL, FR, FC, LFE, SL, SR}, 0x60F});
    cases.push_back(Case{kExtensibleWav, {FL, FR, FC, BC}, 0x107});
    cases.push_back(Case{kExtensibleWav, {FL, FR, BL, BR, FLC, FRC, SL, SR}, 0x6F3}); // in the order of the bits
    // Three channels but only two bits in the mask: the third channel has no speaker and is
    // expected at 0.707 on both sides.
    cases.push_back(Case{kExtensibleWav, {FL, FR, None}, 0x3});
    cases.push_back(Case{kExtensibleWav, {FL, FR, FC, LFE, BL, BR}, 0}); // no mask: the usual layout

    const int rate = 48000;
    // The tones lie 200 Hz apart and 9600 frames are 0.2 s, so 300 Hz makes 60 cycles in the
    // window and each next tone 40 more. With whole cycles the tones do not leak into each other's
    // measurement. Starting at frame 4800 leaves out the first 0.1 s. Changing the rate, the
    // window or the tones has to keep the cycles whole.
    const size_t frames = 24000, from = 4800, window = 9600; // whole cycles of every tone
    for (const Case& c : cases)
    {
        const int channels = (int)c.speakers.size();
        SCOPED_TRACE(testing::Message() << (c.form == kOgg ? "Ogg" : c.form == kPlainWav ? "plain WAV" : "extensible WAV")
                                        << ", " << channels << " channels, mask 0x" << std::hex << c.mask);
        // Interleaved samples. At 0.1 per tone even eight channels fold to at most about 0.31 on
        // one side (1 + 3 x 0.707 tenths), so the sum does not clip and each gain can be measured
        // on its own.
        std::vector<float> samples(frames * channels);
        for (size_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < channels; ++ch)
                samples[i * channels + ch] = 0.1f * (float)std::sin(2.0 * M_PI * (300 + 200 * ch) * (double)i / rate);
        const WavExtension extension{c.mask, WavSubFormat(1)};
        std::vector<uint8_t> file = MakeWav(rate, channels, 16, samples, c.form == kExtensibleWav ? &extension : nullptr);
        // The Ogg file is encoded from the WAV just built, so speakers[ch] still describes the
        // channels in WAV order; the reordering on encoding and back must cancel out for the tones
        // to match.
        if (c.form == kOgg)
            file = EncodeOgg(file, "fold");
        // Playing at the rate of the file keeps resampling out of the measurement.
        const PlayedSound played = PlayWhole(file, "fold", rate);
        ASSERT_EQ(played.result, FMOD_OK);
        // The sound must report its own channel count; the fold to two happens only in the mix.
        ASSERT_EQ(played.channels, channels);
        const std::vector<float> left = Channel(played.out, 0), right = Channel(played.out, 1);
        const double tolerance = c.form == kOgg ? 0.03 : 0.002; // oggenc's default quality: a few percent
        for (int ch = 0; ch < channels; ++ch)
        {
            double wantLeft, wantRight;
            StereoGains(c.speakers[ch], wantLeft, wantRight);
            const double hz = 300 + 200 * ch;
            // Dividing by the 0.1 the tone was written with turns the measured amplitude into the
            // gain of that channel on this side.
            EXPECT_NEAR(ToneAmplitude(left, from, window, rate, hz) / 0.1, wantLeft, tolerance) << "channel " << ch << " on the left";
            EXPECT_NEAR(ToneAmplitude(right, from, window, rate, hz) / 0.1, wantRight, tolerance) << "channel " << ch << " on the right";
        }
    }
}

// A 5.1 user sound in the usual WAV order: channel c a 0.1 tone of 300 + 200 c Hz, at 48 kHz.
std::atomic<uint64_t> s_SurroundFrames{0};
FMOD_RESULT SurroundTones(FMOD_SOUND*, void* data, unsigned int bytes)
{
    int16_t* samples = static_cast<int16_t*>(data);
    // A frame is six 16-bit samples, 12 bytes. The count moves on once per frame, after all six
    // channels have used it.
    for (unsigned int i = 0; i < bytes / 12; ++i, ++s_SurroundFrames)
        for (int c = 0; c < 6; ++c)
            samples[i * 6 + c] = (int16_t)std::lrint(3276.7 * std::sin(2.0 * M_PI * (300 + 200 * c) * (double)s_SurroundFrames / 48000));
    return FMOD_OK;
}

TEST(SoundSystemMixing, AUserSoundOfSixChannelsFoldsAsAWavOfThem)
{
    NrtSystem nrt("user_surround");
    // Starts the phase from zero; it has to happen before the sound is created, because opening a
    // stream may already read from the callback.
    s_SurroundFrames = 0;
    FMOD::Sound* sound = CreateUserSound(nrt.system, 6, &SurroundTones);
    ASSERT_NE(sound, nullptr);
    FMOD::Channel* channel = Play(nrt.system, sound);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(nrt.system->mixNRT(24000), FMOD_OK);
    const WavData out = nrt.Output();
    const std::vector<float> left = Channel(out, 0), right = Channel(out, 1);
    const uint32_t speakers[] = {FL, FR, FC, LFE, BL, BR};
    for (int ch = 0; ch < 6; ++ch)
    {
        double wantLeft, wantRight;
        StereoGains(speakers[ch], wantLeft, wantRight);
        // The window of 4800 and 9600 frames again covers whole cycles of all six tones.
        EXPECT_NEAR(ToneAmplitude(left, 4800, 9600, 48000, 300 + 200 * ch) / 0.1, wantLeft, 0.002) << "channel " << ch;
        EXPECT_NEAR(ToneAmplitude(right, 4800, 9600, 48000, 300 + 200 * ch) / 0.1, wantRight, 0.002) << "channel " << ch;
    }
}

// What the last END callback saw, with the number of them. Tests assign a fresh EndRecord before
// they play, since the record outlives each test.
struct EndRecord
{
    int calls = 0;
    std::thread::id thread;
    void* userData = nullptr;
};
EndRecord s_End;

FMOD_RESULT RecordEnd(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    // The same callback receives every kind of channel event; only END may count, or the call
    // totals would depend on the others.
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    ++s_End.calls;
    s_End.thread = std::this_thread::get_id();
    ((FMOD::Channel*)channel)->getUserData(&s_End.userData);
    return FMOD_OK;
}

TEST(SoundSystemChannels, EndArrivesInsideUpdateOnTheCallingThreadAndKillsTheHandle)
{
    s_End = EndRecord{};
    NrtSystem nrt("end_update");
    // 0.05 s is 2400 frames, well inside the 8192 mixed below, so the voice has ended before the
    // first update.
    FMOD::Sound* sound = nrt.Load(MakeWav(48000, 1, 16, Sine(48000, 1000.0, 0.05, 0.5f)), "short.wav");
    FMOD::Channel* channel = Play(nrt.system, sound);
    // The address of tag is what travels through the user data; its value 7 plays no part.
    int tag = 7;
    ASSERT_EQ(channel->setUserData(&tag), FMOD_OK);
    ASSERT_EQ(channel->setCallback(&RecordEnd), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(nrt.system->mixNRT(8192), FMOD_OK);
    EXPECT_EQ(s_End.calls, 0) << "END waits for the update";
    // Between the end in the mixer and the next update the handle is still valid but no longer
    // playing. Starting from true shows that the call wrote the answer.
    bool playing = true;
    ASSERT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing) << "ended in the mixer";

    ASSERT_EQ(nrt.system->update(), FMOD_OK);
    EXPECT_EQ(s_End.calls, 1);
    EXPECT_EQ(s_End.thread, std::this_thread::get_id());
    EXPECT_EQ(s_End.userData, &tag) << "the handle still answers inside its END";
    // After END was delivered the handle is dead: calls on it answer an error, even though the
    // caller still holds the pointer.
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
    ASSERT_EQ(nrt.system->update(), FMOD_OK);
    EXPECT_EQ(s_End.calls, 1) << "END is delivered once";
}

TEST(SoundSystemChannels, StopAndSoundReleaseDeliverEndBeforeReturning)
{
    s_End = EndRecord{};
    NrtSystem nrt("end_stop");
    FMOD::Sound* sound = nrt.Load(Tone440(), "stop.wav");
    // Both channels stay paused, so neither can end by itself and every END counted here comes
    // from stop or release.
    FMOD::Channel* first = Play(nrt.system, sound);
    FMOD::Channel* second = Play(nrt.system, sound);
    ASSERT_EQ(first->setCallback(&RecordEnd), FMOD_OK);
    ASSERT_EQ(second->setCallback(&RecordEnd), FMOD_OK);
    ASSERT_EQ(first->stop(), FMOD_OK);
    // No update is called in this test; stop delivers the callback itself. Code that handles END
    // must therefore expect it on the stack of its own stop call.
    EXPECT_EQ(s_End.calls, 1);
    EXPECT_EQ(first->stop(), FMOD_ERR_INVALID_HANDLE);
    // Releasing a sound ends the channels still playing it, each with its END, before the sound is
    // gone.
    ASSERT_EQ(sound->release(), FMOD_OK);
    EXPECT_EQ(s_End.calls, 2);
    EXPECT_EQ(second->setPaused(false), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(sound->release(), FMOD_ERR_INVALID_HANDLE);
}

// Calls made the way engine code may make them, on objects that were never created. The call
// itself is what is tested, so the sanitizer's null-member-call check is off for this helper.
__attribute__((no_sanitize("null"))) void CallOnNullObjects(std::vector<FMOD_RESULT>& results)
{
    FMOD::ChannelGroup* group = nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD::Sound* sound = nullptr;
    FMOD::DSP* dsp = nullptr;
    FMOD::System* system = nullptr;
    results.push_back(group->setVolume(0.5f));
    results.push_back(channel->setPaused(false));
    results.push_back(sound->release());
    results.push_back(dsp->setBypass(true));
    unsigned int hi, lo;
    results.push_back(system->getDSPClock(&hi, &lo));
}

TEST(SoundSystemChannels, CallsOnNullOrForeignObjectsAnswerAnError)
{
    std::vector<FMOD_RESULT> results;
    CallOnNullObjects(results);
    for (FMOD_RESULT result : results)
        EXPECT_EQ(result, FMOD_ERR_INVALID_HANDLE);
    NrtSystem nrt("foreign");
    // An address at which nothing was created. The error has to be given without reading through
    // the pointer, since a read there would normally fault.
    EXPECT_EQ(((FMOD::ChannelGroup*)(uintptr_t)0x12345678)->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(nrt.system->getMasterChannelGroup(&master), FMOD_OK);
    // A live object of another type: being a known handle is not enough, its kind has to match the
    // call as well.
    EXPECT_EQ(((FMOD::Sound*)master)->release(), FMOD_ERR_INVALID_HANDLE) << "a group is not a sound";
    EXPECT_STREQ(FMOD_ErrorString((FMOD_RESULT)96), "Unknown error.");
}

// Buffers are interleaved, so the loop covers length x outch samples. Equal channel counts are
// checked because in and out share one index.
FMOD_RESULT Double(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inch, int outch)
{
    EXPECT_EQ(inch, outch);
    for (unsigned int i = 0; i < length * (unsigned int)outch; ++i)
        out[i] = in[i] * 2.0f;
    return FMOD_OK;
}
FMOD_RESULT AddTenth(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int outch)
{
    // An addition does not commute with the doubling in Double, which is what makes the order of
    // the two units audible.
    for (unsigned int i = 0; i < length * (unsigned int)outch; ++i)
        out[i] = in[i] + 0.1f;
    return FMOD_OK;
}
std::atomic<int> s_NeverCalls{0};
FMOD_RESULT Never(FMOD_DSP_STATE*, float*, float*, unsigned int, int, int)
{
    ++s_NeverCalls;
    return FMOD_OK;
}
// Writes nothing and fails: the output keeps the copy of the input it started with.
FMOD_RESULT FailsSilently(FMOD_DSP_STATE*, float*, float*, unsigned int, int, int) { return FMOD_ERR_UNSUPPORTED; }

FMOD::DSP* MakeUnit(FMOD::System* system, const char* name, FMOD_DSP_READCALLBACK read)
{
    // The zeroed description leaves every callback but read null, and snprintf cuts a name too
    // long for the fixed field and still ends it.
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "%s", name);
    description.read = read;
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
    return dsp;
}

// Builds a chain of groups, master over ignoreVol over useVol, and a looping constant signal. With
// a constant source one output sample is enough to read off the product of all gains and units on
// the way.
class SoundSystemGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nrt.emplace("graph");
        system = nrt->system;
        ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
        ASSERT_EQ(system->createChannelGroup("FX_IgnoreVol", &ignoreVol), FMOD_OK);
        ASSERT_EQ(system->createChannelGroup("FX_UseVol", &useVol), FMOD_OK);
        // createChannelGroup alone does not give the nesting the tests need; these two calls fix
        // it, from the top down.
        ASSERT_EQ(master->addGroup(ignoreVol), FMOD_OK);
        ASSERT_EQ(ignoreVol->addGroup(useVol), FMOD_OK);
        // A constant 0.25 on both output channels.
        dc = nrt->Load(MakeWav(48000, 1, 32, std::vector<float>(48000, 0.25f)), "dc.wav", FMOD_LOOP_NORMAL | FMOD_2D);
    }
    // Starts one more voice on every call and leaves it playing, so a second call measures both
    // voices together. It returns the last frame on the left, the state after the newest block.
    float PlayAndMeasure(FMOD::ChannelGroup* group)
    {
        FMOD::Channel* channel = Play(system, dc, group);
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
        EXPECT_EQ(system->mixNRT(1024), FMOD_OK);
        const std::vector<float> left = Channel(nrt->Output(), 0);
        // -1 cannot be mistaken for a level these tests expect, so an empty output fails the
        // comparison.
        return left.empty() ? -1.0f : left.back();
    }
    std::optional<NrtSystem> nrt;
    FMOD::System* system = nullptr;
    FMOD::ChannelGroup *master = nullptr, *ignoreVol = nullptr, *useVol = nullptr;
    FMOD::Sound* dc = nullptr;
};

TEST_F(SoundSystemGraph, GroupVolumesMultiplyDownTheTree)
{
    ASSERT_EQ(useVol->setVolume(0.5f), FMOD_OK);
    // 0.25 x 0.5 = 0.125; the other two groups are still at volume 1.
    EXPECT_FLOAT_EQ(PlayAndMeasure(useVol), 0.125f);
    ASSERT_EQ(master->setVolume(0.5f), FMOD_OK);
    // Each voice is now at 0.25 x 0.5 x 0.5 = 0.0625. The voice from the first measurement still
    // loops and follows the new master volume too.
    EXPECT_FLOAT_EQ(PlayAndMeasure(useVol), 0.0625f + 0.0625f) << "two channels now play";
}

TEST_F(SoundSystemGraph, UnitsRunInAddOrderAndABypassedUnitIsNotCalled)
{
    FMOD::DSP* twice = MakeUnit(system, "Twice", &Double);
    FMOD::DSP* tenth = MakeUnit(system, "Tenth", &AddTenth);
    FMOD::DSP* never = MakeUnit(system, "Never", &Never);
    FMOD::DSP* fails = MakeUnit(system, "Fails", &FailsSilently);
    ASSERT_EQ(never->setBypass(true), FMOD_OK);
    for (FMOD::DSP* unit : {twice, never, tenth, fails})
        ASSERT_EQ(useVol->addDSP(unit, nullptr), FMOD_OK);
    s_NeverCalls = 0;
    // 0.25 doubled, then raised by a tenth, is 0.6; in the opposite order it would be 0.7. The
    // failing unit comes last and must pass the 0.6 on.
    EXPECT_FLOAT_EQ(PlayAndMeasure(useVol), 0.25f * 2.0f + 0.1f);
    EXPECT_EQ(s_NeverCalls.load(), 0);

    // The head's neighbours follow the add order.
    FMOD::DSP *head = nullptr, *next = nullptr, *previous = nullptr;
    // Signal runs from the head through the units in the order they were added: head, twice,
    // never, tenth, fails. An output is the next unit along that path, an input the one before.
    ASSERT_EQ(useVol->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(head->getOutput(0, &next, nullptr), FMOD_OK);
    EXPECT_EQ(next, twice);
    ASSERT_EQ(tenth->getInput(0, &previous, nullptr), FMOD_OK);
    // A bypassed unit is skipped when mixing but keeps its place in the chain.
    EXPECT_EQ(previous, never);
    // A unit in a chain has a single input, so index 1 is out of range.
    EXPECT_EQ(tenth->getInput(1, &previous, nullptr), FMOD_ERR_INVALID_PARAM);

    // Removal closes the gap: the head's next unit becomes the one after the removed unit.
    // Removing does not release the unit, which is why the second call still finds it.
    ASSERT_EQ(twice->remove(), FMOD_OK);
    ASSERT_EQ(twice->remove(), FMOD_OK) << "removing a unit in no chain is fine";
    ASSERT_EQ(head->getOutput(0, &next, nullptr), FMOD_OK);
    EXPECT_EQ(next, never);
}

TEST_F(SoundSystemGraph, AnInactiveHeadSilencesItsSubtree)
{
    FMOD::DSP* head = nullptr;
    // The head belongs to ignoreVol while the voice plays in useVol below it, so the silence has
    // to reach voices of child groups too.
    ASSERT_EQ(ignoreVol->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(head->setActive(false), FMOD_OK);
    EXPECT_EQ(PlayAndMeasure(useVol), 0.0f);
    ASSERT_EQ(head->setActive(true), FMOD_OK);
    // 0.5 is two voices of 0.25: the one started while the head was inactive was only silenced,
    // and sounds again once the head is active.
    EXPECT_FLOAT_EQ(PlayAndMeasure(useVol), 0.5f);
}

TEST_F(SoundSystemGraph, TheMasterHeadReachesTheOutputAndTwoGroupsDown)
{
    FMOD::DSP *head = nullptr, *card = nullptr, *first = nullptr, *second = nullptr, *useVolHead = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), FMOD_OK);
    // Past the master head on the output side comes one more unit, the end of the graph; on the
    // input side lie the heads of the child groups. With no units added, two input steps lead from
    // the master to the head of useVol.
    ASSERT_EQ(head->getOutput(0, &card, nullptr), FMOD_OK);
    ASSERT_EQ(head->getInput(0, &first, nullptr), FMOD_OK);
    ASSERT_EQ(first->getInput(0, &second, nullptr), FMOD_OK);
    ASSERT_EQ(useVol->getDSPHead(&useVolHead), FMOD_OK);
    EXPECT_EQ(second, useVolHead);
    int inputs = 0;
    ASSERT_EQ(card->getNumInputs(&inputs), FMOD_OK);
    ASSERT_EQ(inputs, 1);
    char name[32];
    ASSERT_EQ(card->getInfo(name, nullptr, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_STRNE(name, "SFX Reverb");
}

TEST_F(SoundSystemGraph, ReleasingAGroupMovesItsChannelsAndChildrenToTheMaster)
{
    // The channel sits in useVol, the child of the released group. So useVol moves up to the
    // master, while the channel keeps its own group.
    FMOD::Channel* channel = Play(system, dc, useVol);
    ASSERT_EQ(ignoreVol->release(), FMOD_OK);
    FMOD::ChannelGroup *parent = nullptr, *owner = nullptr;
    ASSERT_EQ(useVol->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, master);
    ASSERT_EQ(channel->getChannelGroup(&owner), FMOD_OK);
    EXPECT_EQ(owner, useVol);
    EXPECT_EQ(ignoreVol->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
    // The master group cannot be released, and it cannot go below useVol, which is already its
    // descendant.
    EXPECT_EQ(master->release(), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(useVol->addGroup(master), FMOD_ERR_INVALID_PARAM) << "no cycles";
}

TEST(SoundSystemVoices, OnlyTheSoftwareChannelsMostImportantVoicesSound)
{
    NrtSystem nrt("voices", 48000, 1024, 2);
    FMOD::System* system = nrt.system;
    FMOD::Sound* dc = nrt.Load(MakeWav(48000, 1, 32, std::vector<float>(48000, 0.25f)), "dc_voices.wav", FMOD_LOOP_NORMAL | FMOD_2D);
    FMOD::Channel* important = Play(system, dc);
    FMOD::Channel* minor = Play(system, dc);
    // A lower number is more important: the voice at 200 ranks below a default-priority request
    // and can be stolen, the one at 10 ranks above it.
    ASSERT_EQ(minor->setPriority(200), FMOD_OK);
    ASSERT_EQ(important->setPriority(10), FMOD_OK);
    FMOD::Channel* third = nullptr;

    // The pool of two is full: a default-priority request steals the less important voice.
    s_End = EndRecord{};
    ASSERT_EQ(minor->setCallback(&RecordEnd), FMOD_OK);
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, dc, true, &third), FMOD_OK);
    EXPECT_EQ(s_End.calls, 0) << "a stolen voice ends in the next update";
    // END is not delivered from inside playSound, which protects callers from callbacks while they
    // start a sound; it waits for this update.
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(s_End.calls, 1);
    FMOD::Channel* fourth = nullptr;
    // The two voices left have priority 10 and the default. A request of default priority does not
    // displace a voice of equal rank, so it is refused.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, dc, true, &fourth), FMOD_ERR_CHANNEL_ALLOC);

    nrt.system->release();
    // Cleared so that nrt does not keep a pointer to the system released above.
    nrt.system = nullptr;
}

TEST(SoundSystemVoices, AVirtualVoiceIsSilentButKeepsTime)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT), FMOD_OK);
    // One real voice against the eight channels allowed by init: two channels can both play, but
    // only one of them is mixed.
    ASSERT_EQ(system->setSoftwareChannels(1), FMOD_OK);
    ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    const std::string file = WriteTemp("virtual.wav", MakeWav(48000, 1, 32, Ramp(48000)));
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(file.c_str(), FMOD_LOOP_OFF | FMOD_2D | FMOD_CREATESAMPLE, nullptr, &sound), FMOD_OK);
    FMOD::Channel *loud = Play(system, sound), *quiet = Play(system, sound);
    // At 0.1 against 1.0 the second channel is the less audible one and has to be the virtual one.
    // The update after it does the ranking, with both channels still paused.
    ASSERT_EQ(quiet->setVolume(0.1f), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    // Each flag starts at the opposite of the expected answer, so a call that succeeds without
    // writing cannot pass.
    bool loudVirtual = true, quietVirtual = false;
    ASSERT_EQ(loud->isVirtual(&loudVirtual), FMOD_OK);
    ASSERT_EQ(quiet->isVirtual(&quietVirtual), FMOD_OK);
    EXPECT_FALSE(loudVirtual);
    EXPECT_TRUE(quietVirtual);
    for (FMOD::Channel* channel : {loud, quiet})
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(system->mixNRT(2048), FMOD_OK);
    unsigned int position = 0;
    ASSERT_EQ(quiet->getPosition(&position, FMOD_TIMEUNIT_PCM), FMOD_OK);
    // Two blocks were mixed and the position moved by as many frames, though the voice gave no
    // sound. A voice that becomes real later can thus go on at the right place.
    EXPECT_EQ(position, 2048u);
    EXPECT_EQ(system->release(), FMOD_OK);
    std::remove(file.c_str());
}

TEST(SoundSystemVoices, GroupGainsMultiplyDownTheTreeIntoEachVoicesAudibility)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT), FMOD_OK);
    ASSERT_EQ(system->setSoftwareChannels(1), FMOD_OK);
    ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    const std::string file = WriteTemp("dc_gain.wav", MakeWav(48000, 1, 32, std::vector<float>(48000, 0.25f)));
    FMOD::Sound* dc = nullptr;
    ASSERT_EQ(system->createSound(file.c_str(), FMOD_LOOP_NORMAL | FMOD_2D | FMOD_CREATESAMPLE, nullptr, &dc), FMOD_OK);
    // The voice under test is two groups deep and its rival sits in a separate group, so gains set
    // on one branch do not touch the other.
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr, *other = nullptr;
    ASSERT_EQ(system->createChannelGroup("outer", &outer), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("inner", &inner), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("other", &other), FMOD_OK);
    ASSERT_EQ(outer->addGroup(inner), FMOD_OK);
    FMOD::Channel* weighed = Play(system, dc);
    FMOD::Channel* plain = Play(system, dc);
    ASSERT_EQ(weighed->setChannelGroup(inner), FMOD_OK);
    ASSERT_EQ(plain->setChannelGroup(other), FMOD_OK);
    ASSERT_EQ(plain->setVolume(0.5f), FMOD_OK);
    // 0.6 x 0.6 down the tree: the inner voice counts as 0.36 against the plain one's 0.5.
    ASSERT_EQ(outer->setGroupGain(0.6f), FMOD_OK);
    // Both levels are needed for the result: with only one gain counted the voice would stand at
    // 0.6, above the rival's 0.5, and would stay real.
    ASSERT_EQ(inner->setGroupGain(0.6f), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    bool weighedVirtual = false, plainVirtual = true;
    ASSERT_EQ(weighed->isVirtual(&weighedVirtual), FMOD_OK);
    ASSERT_EQ(plain->isVirtual(&plainVirtual), FMOD_OK);
    EXPECT_TRUE(weighedVirtual);
    EXPECT_FALSE(plainVirtual);
    // Gains back to 1 and the plain voice at 0.2 x its group's 0.5: the inner voice is real again.
    ASSERT_EQ(outer->setGroupGain(1.0f), FMOD_OK);
    ASSERT_EQ(inner->setGroupGain(1.0f), FMOD_OK);
    ASSERT_EQ(plain->setVolume(0.2f), FMOD_OK);
    ASSERT_EQ(other->setGroupGain(0.5f), FMOD_OK);
    // Ranking is redone only by an update. Now 1.0 stands against 0.2 x 0.5 = 0.1, and the two
    // voices swap roles.
    ASSERT_EQ(system->update(), FMOD_OK);
    ASSERT_EQ(weighed->isVirtual(&weighedVirtual), FMOD_OK);
    EXPECT_FALSE(weighedVirtual);
    float gain = 0.0f;
    ASSERT_EQ(other->getGroupGain(&gain), FMOD_OK);
    EXPECT_EQ(gain, 0.5f);
    // NaN compares false with everything, so a gain of NaN would leave the ranking of voices
    // without an order; it is refused at the setter.
    EXPECT_EQ(other->setGroupGain(std::numeric_limits<float>::quiet_NaN()), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system->release(), FMOD_OK);
    std::remove(file.c_str());
}

// --- Opening ----------------------------------------------------------------------------------------

struct WindowFile
{
    FILE* file;
};
// Counts calls of WindowOpen, the proof that the sound system went through the callbacks and did
// not open the path itself.
int s_Opens = 0;
// Reports the size of the whole file and leaves it rewound. Nothing here knows about the window:
// offset and length come from the sound's open parameters and have to be applied by the caller of
// these functions.
FMOD_RESULT WindowOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    ++s_Opens;
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    std::fseek(file, 0, SEEK_END);
    *size = (unsigned int)std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    *handle = file;
    return FMOD_OK;
}
FMOD_RESULT WindowClose(void* handle, void*) { return std::fclose((FILE*)handle) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD; }
// A short read still reports the bytes it got along with the end-of-file code, so the caller must
// use the count and not drop the data on that result.
FMOD_RESULT WindowRead(void* handle, void* buffer, unsigned int bytes, unsigned int* read, void*)
{
    *read = (unsigned int)std::fread(buffer, 1, bytes, (FILE*)handle);
    return *read < bytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
// Positions are absolute in the whole file, so a position inside the window must already include
// its offset.
FMOD_RESULT WindowSeek(void* handle, unsigned int position, void*)
{
    return std::fseek((FILE*)handle, (long)position, SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

TEST(SoundSystemOpening, FileCallbacksReadTheResourceWindowAndTheFormatHintIsHonoured)
{
    NrtSystem nrt("open_window");
    ASSERT_EQ(nrt.system->setFileSystem(&WindowOpen, &WindowClose, &WindowRead, &WindowSeek, nullptr, nullptr, -1), FMOD_OK);
    // A bundle: 100 bytes of padding, the WAV, then 50 bytes of something else.
    const std::vector<uint8_t> wav = MakeWav(22050, 2, 16, std::vector<float>(2 * 2205, 0.5f));
    std::vector<uint8_t> bundle(100, 0xAB);
    bundle.insert(bundle.end(), wav.begin(), wav.end());
    bundle.insert(bundle.end(), 50, 0xCD);
    const std::string path = WriteTemp("bundle.bin", bundle);

    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.fileoffset = 100;
    exinfo.length = (unsigned int)wav.size();
    // The data in the window is a valid WAV, so the refusal comes from the hint: a named type is
    // binding, and only UNKNOWN lets the format be detected.
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    s_Opens = 0;
    EXPECT_EQ(nrt.system->createSound(path.c_str(), FMOD_CREATESAMPLE, &exinfo, &sound), FMOD_ERR_FORMAT)
        << "not a bank of ours";
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
    ASSERT_EQ(nrt.system->createSound(path.c_str(), FMOD_CREATESAMPLE, &exinfo, &sound), FMOD_OK);
    EXPECT_GE(s_Opens, 1);
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, 2205u);
    FMOD_SOUND_TYPE type;
    int channels = 0;
    ASSERT_EQ(sound->getFormat(&type, nullptr, &channels, nullptr), FMOD_OK);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_WAV);
    EXPECT_EQ(channels, 2);

    EXPECT_EQ(nrt.system->createSound("/nonexistent/x.wav", FMOD_CREATESAMPLE, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
    exinfo.fileoffset = 0; // the padding is no audio
    EXPECT_EQ(nrt.system->createSound(path.c_str(), FMOD_CREATESAMPLE, &exinfo, &sound), FMOD_ERR_FORMAT);
    std::remove(path.c_str());
}

// Each case changes a good file in one place and states the result and the length expected. Damage
// to the header refuses the file, while missing sample data only shortens the sound.
TEST(SoundSystemOpening, DamagedWavFilesAreRefusedOrCutNeverOverread)
{
    const std::vector<uint8_t> good = MakeWav(8000, 1, 16, std::vector<float>(800, 0.25f));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        FMOD_RESULT result;
        unsigned int frames;
    };
    // The header takes 44 bytes and a mono 16-bit frame two, so 200 bytes of data hold 100 frames,
    // although the header still announces 800.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 44 + 200); // 100 of 800 frames
    std::vector<uint8_t> hugeFmt = good;
    // The size is little-endian, giving 0x7FFFFFFF: a value still positive as a signed int, so
    // only a comparison with the real file size catches it.
    hugeFmt[16] = 0xFF, hugeFmt[17] = 0xFF, hugeFmt[18] = 0xFF, hugeFmt[19] = 0x7F; // fmt size past the end
    std::vector<uint8_t> badBits = good;
    badBits[34] = 12;
    // The channel count is two bytes, but the upper one is already 0 for a mono file, so clearing
    // the lower is enough.
    std::vector<uint8_t> noChannels = good;
    noChannels[22] = 0;
    const std::vector<Case> cases = {
        {"whole", good, FMOD_OK, 800},
        {"data cut short", truncated, FMOD_OK, 100},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20), FMOD_ERR_FORMAT, 0},
        {"fmt chunk larger than the file", hugeFmt, FMOD_ERR_FORMAT, 0},
        {"12-bit samples", badBits, FMOD_ERR_FORMAT, 0},
        {"zero channels", noChannels, FMOD_ERR_FORMAT, 0},
    };
    NrtSystem nrt("damaged");
    for (const Case& c : cases)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        // For an open from memory the pointer carries no size; length is the only bound on what
        // may be read.
        exinfo.length = (unsigned int)c.bytes.size();
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(nrt.system->createSound((const char*)c.bytes.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &exinfo, &sound), c.result)
            << c.what;
        if (c.result == FMOD_OK && sound != nullptr)
        {
            unsigned int frames = 0;
            EXPECT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
            EXPECT_EQ(frames, c.frames) << c.what;
        }
    }
}

TEST(SoundSystemOpening, AWavOfAnotherEncodingThanPcmOrFloatIsRefusedWithALogLine)
{
    // The format tag (bytes 20-21) and bits per sample (34-35) of a plain WAV; the extensible form
    // names its encoding in the sub-format GUID instead.
    const std::vector<float> samples(800, 0.25f);
    // Patches a good 16-bit file, leaving its sample data as it is. The refusals therefore have to
    // come from the two header fields, not from damaged data.
    const auto plain = [&](uint16_t tag, uint16_t bits) {
        std::vector<uint8_t> file = MakeWav(8000, 1, 16, samples);
        file[20] = (uint8_t)tag, file[21] = (uint8_t)(tag >> 8);
        file[34] = (uint8_t)bits, file[35] = (uint8_t)(bits >> 8);
        return file;
    };
    // The sub-format is chosen apart from the bit depth. The extensible A-law case keeps 16 bits,
    // which PCM would allow, so only the GUID gives it away.
    const auto extensible = [&](const std::array<uint8_t, 16>& subFormat, int bits) {
        const WavExtension extension{0x4, subFormat};
        return MakeWav(8000, 1, bits, std::vector<float>(800, 0.25f), &extension);
    };
    // Ambisonic B-format: PCM samples, but of a sound field, not of speakers.
    const std::array<uint8_t, 16> ambisonic = {1, 0, 0, 0, 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        bool plays;
    };
    // The 64-bit float case has a tag that is accepted with 32 bits; tag and bit depth must be
    // judged as a pair.
    const Case cases[] = {
        {"16-bit PCM", plain(1, 16), true},
        {"32-bit float", MakeWav(8000, 1, 32, samples), true},
        {"extensible 16-bit PCM", extensible(WavSubFormat(1), 16), true},
        {"extensible 32-bit float", extensible(WavSubFormat(3), 32), true},
        {"Microsoft ADPCM", plain(2, 4), false},
        {"A-law", plain(6, 8), false},
        {"mu-law", plain(7, 8), false},
        {"IMA ADPCM", plain(0x11, 4), false},
        {"MPEG layer 3", plain(0x55, 0), false},
        {"64-bit float", plain(3, 64), false},
        {"extensible A-law", extensible(WavSubFormat(6), 16), false},
        {"extensible ambisonic B-format", extensible(ambisonic, 16), false},
    };
    NrtSystem nrt("wav_encodings");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the lines it holds belong to that case alone.
        LogCapture capture;
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = (unsigned int)c.file.size();
        FMOD::Sound* sound = nullptr;
        const FMOD_RESULT result =
            nrt.system->createSound((const char*)c.file.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &exinfo, &sound);
        if (c.plays)
        {
            EXPECT_EQ(result, FMOD_OK);
            // A file that plays must not log anything, or the line of a refusal would lose its
            // meaning.
            EXPECT_EQ(capture.All(), "");
            unsigned int frames = 0;
            if (sound != nullptr)
            {
                EXPECT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
            }
            EXPECT_EQ(frames, 800u);
        }
        else
        {
            EXPECT_EQ(result, FMOD_ERR_FORMAT);
            const std::vector<CapturedLine> lines = capture.Lines();
            // Exactly one line: a refusal that is silent fails here, and so does one reported
            // twice.
            ASSERT_EQ(lines.size(), 1u) << capture.All();
            EXPECT_NE(lines[0].text.find("encoding"), std::string::npos) << lines[0].text;
        }
    }
}

TEST(SoundSystemOpening, ANonBlockingOpenReportsLoadingThenReady)
{
    NrtSystem nrt("nonblocking");
    const std::string file = WriteTemp("nonblocking.wav", Tone440());
    FMOD::Sound* sound = nullptr;
    // Success here means only that the load was accepted. The sound exists at once but cannot be
    // played until it is ready.
    ASSERT_EQ(nrt.system->createSound(file.c_str(), FMOD_NONBLOCKING | FMOD_CREATESAMPLE, nullptr, &sound), FMOD_OK);
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    // No race with the loader: however fast the file is read, the state changes only in an update,
    // and none has run yet.
    EXPECT_EQ(state, FMOD_OPENSTATE_LOADING) << "ready only after an update sees the load finish";
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(nrt.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_ERR_NOTREADY);
    // At most 2000 waits of 5 ms, about ten seconds, so a load that hangs fails the check below
    // instead of blocking the run.
    for (int i = 0; i < 2000 && state == FMOD_OPENSTATE_LOADING; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(nrt.system->update(), FMOD_OK);
        ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    }
    EXPECT_EQ(state, FMOD_OPENSTATE_READY);
    EXPECT_EQ(nrt.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);

    FMOD::Sound* missing = nullptr;
    // With a non-blocking open even a missing file returns FMOD_OK; the failure appears later as
    // the open state, so callers have to look there.
    ASSERT_EQ(nrt.system->createSound("/nonexistent.wav", FMOD_NONBLOCKING, nullptr, &missing), FMOD_OK);
    // The state comes in as READY from the first sound, hence a loop that waits for ERROR and not
    // for the end of LOADING.
    for (int i = 0; i < 2000 && state != FMOD_OPENSTATE_ERROR; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(nrt.system->update(), FMOD_OK);
        missing->getOpenState(&state, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(state, FMOD_OPENSTATE_ERROR);
    std::remove(file.c_str());
}

TEST(SoundSystemOpening, AnOggFileDecodesToTheLengthTheReferenceDecoderGives)
{
    const std::string ogg = "/usr/share/sounds/freedesktop/stereo/bell.oga";
    // A missing file or tool fails the test rather than skipping it, so an incomplete setup does
    // not pass unnoticed.
    ASSERT_TRUE(std::filesystem::exists(ogg)) << "sound-theme-freedesktop is installed by scripts/setup";
    const std::string reference = TempPath("bell_reference.wav");
    const std::string command = "oggdec --quiet --bits 16 -o '" + reference + "' '" + ogg + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "vorbis-tools is installed by scripts/setup";
    const WavData decodedByReference = ReadOutputWav(reference);
    std::remove(reference.c_str());

    NrtSystem nrt("ogg");
    FMOD::Sound* sound = nullptr;
    // Opened as a compressed sample, yet the length must be the full decoded frame count, exact to
    // the frame.
    ASSERT_EQ(nrt.system->createSound(ogg.c_str(), FMOD_CREATECOMPRESSEDSAMPLE, nullptr, &sound), FMOD_OK);
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, decodedByReference.Frames());
    FMOD_SOUND_TYPE type;
    ASSERT_EQ(sound->getFormat(&type, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_OGGVORBIS);
}

// A user sound whose data is not there for its first read.
std::atomic<int> s_UserReads{0};
FMOD_RESULT LateData(FMOD_SOUND*, void* data, unsigned int bytes)
{
    // The counter is read before it is raised, so only the first call after a reset sees 0 and
    // reports that the data is not ready; later calls fill the buffer.
    if (s_UserReads++ == 0)
        return FMOD_ERR_NOTREADY;
    int16_t* samples = static_cast<int16_t*>(data);
    for (unsigned int i = 0; i < bytes / 2; ++i)
        samples[i] = 16384;
    return FMOD_OK;
}

TEST(SoundSystemOpening, AUserSoundStarvesWithSilenceUntilItsDataArrives)
{
    NrtSystem nrt("user");
    s_UserReads = 0;
    // Buffers of 1000 frames make the starved stretch predictable: frame 500 falls into the first
    // buffer, whose read failed, and frame 3000 lies well past it.
    FMOD::Sound* sound = CreateUserSound(nrt.system, 1, &LateData, 1000);
    ASSERT_NE(sound, nullptr);
    FMOD::Channel* channel = Play(nrt.system, sound);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    ASSERT_EQ(nrt.system->mixNRT(4096), FMOD_OK);
    const std::vector<float> left = Channel(nrt.Output(), 0);
    EXPECT_EQ(left[500], 0.0f) << "the first buffer was not ready";
    EXPECT_NEAR(left[3000], 0.5f, 1e-3f);
    // The failed read must not end the sound: the callback is asked again, and 4096 mixed frames
    // take several buffers.
    EXPECT_GE(s_UserReads.load(), 3);
}

TEST(SoundSystemSetup, ConfigurationCallsAcceptWhatTheyCanServeAndRefuseTheRest)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    FMOD::System* second = nullptr;
    EXPECT_EQ(FMOD::System_Create(&second), FMOD_ERR_INITIALIZED) << "one system per process";
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    int drivers = -1;
    ASSERT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 0);
    // A refused speaker mode leaves the system usable, and the mono mode set next decides the
    // single output channel reported below.
    EXPECT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE_MONO), FMOD_OK);
    EXPECT_EQ(system->setSoftwareFormat(4000, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR), FMOD_ERR_INVALID_PARAM);
    // A rate of 0 asks for the default, which comes back as 48000, whereas 4000 is a real request
    // below what is accepted.
    EXPECT_EQ(system->setSoftwareFormat(0, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR), FMOD_OK);
    int rate = 0, outputs = 0, inputs = 0;
    ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &outputs, &inputs, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(outputs, 1);
    EXPECT_EQ(inputs, 8);
    ASSERT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    // The null output runs the clock in real time.
    unsigned int hi = 0, lo = 0;
    // Waits for the clock to move by itself, for up to 400 x 5 ms = 2 s. No update or mix call is
    // made, so only the output can be driving it.
    for (int i = 0; i < 400 && lo == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
    }
    EXPECT_GT(lo, 0u);
    // The buffer size is fixed once the system runs, and mixNRT belongs to the non-real-time
    // outputs: here the output drives the mixing itself.
    EXPECT_EQ(system->setDSPBufferSize(512, 4), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(system->mixNRT(1024), FMOD_ERR_UNSUPPORTED);
    ASSERT_EQ(system->close(), FMOD_OK);
    ASSERT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK) << "a closed system starts again";
    ASSERT_EQ(system->release(), FMOD_OK);
}

// SDL's audio start installs its own SIGINT and SIGTERM handlers unless told not to, and those
// only queue an event a headless client never reads: a SIGTERM then left it running to its time
// limit. The SDL output leaves both signals as it found them, for the program's own quit.
TEST(SoundSystemSetup, TheSdlOutputLeavesSigtermAndSigintToTheProgram)
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // A copy, because setenv may invalidate the text getenv returned. The pointer itself is later
    // used only to tell an unset variable from an empty one.
    const std::string driverBefore = driver != nullptr ? driver : "";
    // SDL's dummy driver needs no audio device, so the test also runs on a machine without one.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    struct sigaction before[2] = {};
    const int signals[] = {SIGTERM, SIGINT};
    // Puts both signals into a known state before the start, whatever the test runner had
    // installed, and keeps the old handlers in before for the end of the test.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(sigaction(signals[i], &byDefault, &before[i]), 0);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_SDL), FMOD_OK);
    ASSERT_EQ(system->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(signals[i] == SIGTERM ? "SIGTERM" : "SIGINT");
        struct sigaction now = {};
        // A null new action only queries the handler now in place.
        ASSERT_EQ(sigaction(signals[i], nullptr, &now), 0);
        EXPECT_TRUE(now.sa_handler == SIG_DFL) << "the sound system's start installed a handler";
    }
    ASSERT_EQ(system->release(), FMOD_OK);
    // Signal handlers and the environment belong to the whole process, so both are put back for
    // the tests that run after this one.
    for (int i = 0; i < 2; ++i)
        sigaction(signals[i], &before[i], nullptr);
    if (driver != nullptr)
        setenv("SDL_AUDIODRIVER", driverBefore.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
} // namespace
