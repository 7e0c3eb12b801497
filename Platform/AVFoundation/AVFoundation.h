#pragma once
// AVFoundation stand-in: the media assets, player items, players and asset readers the shell's
// video player uses, a movie writer for the data writer and tests, and the capture classes of the
// camera controller.
//
// Media is real: a file URL is opened and decoded by Debian's libavformat/libavcodec, frames come
// out as BGRA through libswscale (none of them is reachable through this header). Nothing reaches a
// network: a network URL loads only when the test path serves it from a local file, otherwise its
// keys fail with "The network is not available". A player has no sound output; its time is the
// main run loop's clock (the real monotonic clock without a run loop) times its rate.
// The decoder's libraries are loaded when a movie is first opened, read or written, not at the
// program's start; when one cannot be loaded, every open, read and write fails with a text that
// says so ("The video decoder cannot be loaded (...)").
// Capture: this machine has no capture device. The device list is empty and a session never runs
// or delivers a frame; device descriptions made by a test serve the preset and frame-rate choices.
//
// Main thread only. Failures answer null or false with a text through the error out-parameter.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace AVF
{
// Posted on the default notification centre when the audio output's route changes (a headset in
// or out). The stand-in keeps no audio route: the shell's desktop window posts it when SDL reports
// an audio output added or removed.
inline constexpr const char* kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

// A media time (value / timescale seconds); flags bit 0 marks it valid.
struct MediaTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    static MediaTime Zero() { return MediaTime{0, 1, 1, 0}; }
    static MediaTime FromSeconds(double seconds, int32_t timescale);
    bool IsValid() const { return (flags & 1) != 0; }
    double Seconds() const { return timescale != 0 ? double(value) / double(timescale) : 0.0; }
};
// -1, 0 or 1; an invalid time is earlier than every valid one.
int CompareTimes(const MediaTime& a, const MediaTime& b);
inline bool operator==(const MediaTime& a, const MediaTime& b) { return CompareTimes(a, b) == 0; }

inline constexpr uint32_t kPixelFormatBGRA = 1111970369; // 'BGRA'

struct ImageBuffer
{
    int width = 0, height = 0;
    size_t rowBytes = 0;
    std::vector<uint8_t> bytes; // BGRA, top row first
};

struct SampleBuffer
{
    MediaTime presentationTime;
    std::shared_ptr<ImageBuffer> image;
};

enum KeyValueStatus : int
{
    kKeyValueUnknown = 0,
    kKeyValueLoading = 1,
    kKeyValueLoaded = 2,
    kKeyValueFailed = 3,
    kKeyValueCancelled = 4,
};

struct MediaContainer; // the opened file, private to the stand-in

class URLAsset
{
public:
    // Null for a text that is not a URL ("scheme:..." missing).
    static std::shared_ptr<URLAsset> Make(const std::string& url);
    ~URLAsset();

    const std::string& Url() const { return m_Url; }
    bool IsFileURL() const { return m_IsFile; }
    // Loads "tracks" and "playable" (the only keys known; others fail). The stand-in reads the
    // container at once and calls the completion before returning.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, const std::function<void()>& completion);
    KeyValueStatus StatusOfValue(const std::string& key, std::string* error) const;
    bool Playable() const;
    bool HasVideoTrack() const;
    int NaturalWidth() const;
    int NaturalHeight() const;
    MediaTime Duration() const;
    std::vector<int> AudioTrackIds() const;
    // The local file behind the asset (a served network URL's file too); empty when none.
    const std::string& FilePath() const { return m_Path; }

private:
    std::string m_Url, m_Path, m_LoadError;
    bool m_IsFile = false, m_Loaded = false;
    std::unique_ptr<MediaContainer> m_Container;
};

// The volume a track plays with from a time on (an audio mix's input parameters).
struct AudioMixInput
{
    int trackId = 0;
    float volume = 1.0f;
    MediaTime from;
};

enum PlayerItemStatus : int
{
    kItemStatusUnknown = 0,
    kItemStatusReadyToPlay = 1,
    kItemStatusFailed = 2,
};

class PlayerItem
{
public:
    explicit PlayerItem(std::shared_ptr<URLAsset> asset);

    const std::shared_ptr<URLAsset>& Asset() const { return m_Asset; }
    PlayerItemStatus Status() const { return m_Status; }
    const std::string& Error() const { return m_Error; }
    MediaTime Duration() const;
    // The status observer is told the current status at once, then each change.
    void ObserveStatus(std::function<void(PlayerItemStatus)> observer);
    void RemoveStatusObserver() { m_StatusObserver = nullptr; }
    // Told once when the player's time reaches the end of this item.
    void ObserveDidPlayToEnd(std::function<void()> observer) { m_EndObserver = std::move(observer); }
    void RemoveDidPlayToEndObserver() { m_EndObserver = nullptr; }
    void SetAudioMix(std::vector<AudioMixInput> mix) { m_AudioMix = std::move(mix); }
    const std::vector<AudioMixInput>& AudioMix() const { return m_AudioMix; }

private:
    friend class Player;
    std::shared_ptr<URLAsset> m_Asset;
    PlayerItemStatus m_Status = kItemStatusUnknown;
    std::string m_Error;
    std::function<void(PlayerItemStatus)> m_StatusObserver;
    std::function<void()> m_EndObserver;
    std::vector<AudioMixInput> m_AudioMix;
    bool m_ReachedEnd = false;
};

class Player
{
public:
    explicit Player(std::shared_ptr<PlayerItem> item);

    const std::shared_ptr<PlayerItem>& CurrentItem() const { return m_Item; }
    // Told the current item at once (null when none), then on each replacement.
    void ObserveCurrentItem(std::function<void(const std::shared_ptr<PlayerItem>&)> observer);
    void RemoveCurrentItemObserver() { m_ItemObserver = nullptr; }
    void ReplaceCurrentItem(std::shared_ptr<PlayerItem> item);
    void SetAllowsExternalPlayback(bool allowed) { m_AllowsExternalPlayback = allowed; }
    bool AllowsExternalPlayback() const { return m_AllowsExternalPlayback; }

    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    float Rate() const { return m_Rate; }
    void SetRate(float rate);
    // The playing position, held at the item's end (which tells the item's end observer once).
    MediaTime CurrentTime();
    void SeekTo(const MediaTime& time);

private:
    double ClockNow() const;
    double PositionSeconds() const;
    std::shared_ptr<PlayerItem> m_Item;
    std::function<void(const std::shared_ptr<PlayerItem>&)> m_ItemObserver;
    float m_Rate = 0.0f;
    double m_BaseSeconds = 0.0, m_BaseClock = 0.0;
    bool m_AllowsExternalPlayback = true;
};

// --- Test-controlled path ---
// A network URL (exactly this text) that loads as the local file; an empty path withdraws it.
void ServeNetworkURL(const std::string& url, const std::string& path);
void ResetServedURLs();

class AssetReaderTrackOutput
{
public:
    // For the asset's first video track; the pixel format must be kPixelFormatBGRA.
    AssetReaderTrackOutput(uint32_t pixelFormat, bool alwaysCopiesSampleData);
    ~AssetReaderTrackOutput();
    // The next decoded frame, or null when the reader is not reading or the track has no more
    // (the reader then completes).
    std::shared_ptr<SampleBuffer> CopyNextSampleBuffer();
    // How many frames this output handed out: what a caller's frame reads cost.
    int SamplesCopied() const { return m_Copied; }

private:
    friend class AssetReader;
    class AssetReader* m_Reader = nullptr;
    uint32_t m_PixelFormat;
    int m_Copied = 0;
};

enum AssetReaderStatus : int
{
    kReaderUnknown = 0,
    kReaderReading = 1,
    kReaderCompleted = 2,
    kReaderFailed = 3,
    kReaderCancelled = 4,
};

struct MediaDecoder; // private to the stand-in

class AssetReader
{
public:
    // Null (with the error) when the asset has no readable local file.
    static std::shared_ptr<AssetReader> Make(const std::shared_ptr<URLAsset>& asset, std::string* error);
    ~AssetReader();

    void SetTimeRange(const MediaTime& start, const MediaTime& duration);
    bool CanAddOutput(const AssetReaderTrackOutput& output) const;
    void AddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output);
    bool StartReading();
    void CancelReading();
    AssetReaderStatus Status() const { return m_Status; }
    const std::string& Error() const { return m_Error; }

private:
    friend class AssetReaderTrackOutput;
    AssetReader() = default;
    std::shared_ptr<SampleBuffer> Next();
    std::shared_ptr<URLAsset> m_Asset;
    std::shared_ptr<AssetReaderTrackOutput> m_Output;
    std::unique_ptr<MediaDecoder> m_Decoder;
    AssetReaderStatus m_Status = kReaderUnknown;
    std::string m_Error;
    MediaTime m_RangeStart, m_RangeDuration;
};

// Loads the decoder's libraries if no movie has yet (once per process); false with the reason in
// error (which may be null) when one of them cannot be loaded.
bool DecoderAvailable(std::string* error);

// Writes a movie of frameCount frames (MPEG-4 video in an MP4 file, no sound); draw fills each
// BGRA frame. False with the error when the file cannot be written.
using DrawMovieFrame = std::function<void(int frame, uint8_t* bgra, size_t rowBytes)>;
bool WriteMovie(const std::string& path, int width, int height, int framesPerSecond, int frameCount,
                const DrawMovieFrame& draw, std::string* error);

// --- Capture ---
struct FrameRateRange
{
    double minFrameRate = 0.0, maxFrameRate = 0.0;
    MediaTime minFrameDuration, maxFrameDuration;
};

struct CaptureDeviceFormat
{
    std::vector<FrameRateRange> videoSupportedFrameRateRanges;
};

// A capture device as the platform describes it. This machine lists none; tests make
// descriptions to drive the choices made over a device.
struct CaptureDevice
{
    std::string uniqueID;
    std::string localizedName;
    bool frontFacing = false;
    std::shared_ptr<CaptureDeviceFormat> activeFormat; // null when the device reports none
    std::vector<std::string> supportedPresets;
    bool answersFrameDurations = true;
    MediaTime activeVideoMinFrameDuration, activeVideoMaxFrameDuration;
    bool locked = false;

    bool LockForConfiguration();
    void UnlockForConfiguration() { locked = false; }
};
// The connected video devices: none on this machine.
std::vector<std::shared_ptr<CaptureDevice>> CaptureDevicesWithMediaTypeVideo();

// The session presets the camera controller picks from.
extern const char* const kCaptureSessionPreset352x288;
extern const char* const kCaptureSessionPreset640x480;
extern const char* const kCaptureSessionPreset1280x720;
extern const char* const kCaptureSessionPreset1920x1080;
extern const char* const kCaptureSessionPresetHigh;

class CaptureDeviceInput
{
public:
    // Null: no input can be made without capture hardware.
    static std::shared_ptr<CaptureDeviceInput> Make(const std::shared_ptr<CaptureDevice>& device, std::string* error);
    const std::shared_ptr<CaptureDevice>& Device() const { return m_Device; }

private:
    std::shared_ptr<CaptureDevice> m_Device;
};

class CaptureVideoDataOutput
{
public:
    using SampleHandler = std::function<void(const std::shared_ptr<SampleBuffer>&)>;
    bool alwaysDiscardsLateVideoFrames = false;
    uint32_t pixelFormat = 0;
    MediaTime minFrameDuration;
    void SetSampleBufferDelegate(SampleHandler handler) { m_Handler = std::move(handler); }
    bool HasDelegate() const { return m_Handler != nullptr; }

private:
    SampleHandler m_Handler;
};

class CaptureSession
{
public:
    // A session answers for the presets its inputs' devices support; the test path may name the
    // usable ones itself (a session without inputs then answers from that list).
    bool CanSetSessionPreset(const std::string& preset) const;
    void SetSessionPreset(const std::string& preset) { m_Preset = preset; }
    const std::string& SessionPreset() const { return m_Preset; }
    void AddInput(std::shared_ptr<CaptureDeviceInput> input);
    void AddOutput(std::shared_ptr<CaptureVideoDataOutput> output);
    void RemoveInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void RemoveOutput(const std::shared_ptr<CaptureVideoDataOutput>& output);
    // Without capture hardware the session does not run; the runtime error says why.
    void StartRunning();
    void StopRunning() { m_Running = false; }
    bool IsRunning() const { return m_Running; }
    const std::string& RuntimeError() const { return m_RuntimeError; }
    size_t InputCount() const { return m_Inputs.size(); }

    // --- Test-controlled path ---
    void SetUsablePresets(std::vector<std::string> presets) { m_UsablePresets = std::move(presets); }

private:
    std::vector<std::shared_ptr<CaptureDeviceInput>> m_Inputs;
    std::vector<std::shared_ptr<CaptureVideoDataOutput>> m_Outputs;
    std::vector<std::string> m_UsablePresets;
    std::string m_Preset, m_RuntimeError;
    bool m_Running = false;
};
} // namespace AVF
