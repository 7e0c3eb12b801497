/*
 * Reads, times and writes movies on top of the FFmpeg libraries. A URLAsset resolves its URL to a
 * local path and opens the container when its values are loaded; a PlayerItem then judges that
 * asset, and a Player computes a position from a clock without decoding pictures. An AssetReader
 * opens the file a second time for itself, and its output pulls BGRA pictures from it one by one.
 * WriteMovie goes the other way, encoding drawn frames into an MP4 file. Load an asset before
 * building an item or attaching a reader output, because both depend on the opened container.
 */
#include "Platform/AVFoundation/AVFoundation.h"

#include "Platform/AVFoundation/DecoderLibraries.h"

#include "Platform/UIKit/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>


namespace AVF
{
namespace
{
// Maps a whole URL string to a local file path. The map is built on first use and has no lock, so
// calls that touch it must not overlap across threads.
std::map<std::string, std::string>& ServedURLs()
{
    static std::map<std::string, std::string> served;
    return served;
}

std::string ErrorText(int code)
{
    // Needs the libraries loaded already, so it serves only for codes that came from a decoder
    // call.
    const DecoderLibraries& av = Decoder();
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof(text));
    return text;
}

// Percent-escapes of a file URL's path ("%20" and the like) become their bytes.
std::string UnescapePath(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Gives a digit's value, or -1 for a character that is not hexadecimal. "%4A" becomes 4 *
        // 16 + 10 = 74, the letter J.
        auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
        // An escape that is cut short or malformed, such as "%2" at the end or "%zz", is kept as
        // literal text.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0)
        {
            out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}
} // namespace

MediaTime MediaTime::FromSeconds(double seconds, int32_t timescale)
{
    // Rounds to the nearest tick: 1.5 seconds at a timescale of 600 gives the value 900.
    return MediaTime{int64_t(std::llround(seconds * timescale)), timescale, 1, 0};
}

int CompareTimes(const MediaTime& a, const MediaTime& b)
{
    // Two invalid times count as equal, and an invalid time sorts before a valid one.
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid() ? 0 : (a.IsValid() ? 1 : -1);
    // Cross-multiplying compares the fractions exactly, without rounding: 1/2 against 300/600
    // becomes 600 against 600. The products are 128 bits wide because a 64-bit value times a
    // timescale can overflow 64 bits. The order holds for positive timescales.
    const __int128 left = __int128(a.value) * b.timescale;
    const __int128 right = __int128(b.value) * a.timescale;
    return left < right ? -1 : left > right ? 1 : 0;
}

// The opened container: what the asset knows after loading its keys.
struct MediaContainer
{
    AVFormatContext* format = nullptr;
    int videoStream = -1;
    std::vector<int> audioStreams;
    int width = 0, height = 0;
    MediaTime duration;

    ~MediaContainer()
    {
        // The check also keeps Decoder from being called for a container that was never opened.
        if (format != nullptr)
            Decoder().avformat_close_input(&format);
    }
};

namespace
{
// Opens the file and finds its streams; the error says what failed.
std::unique_ptr<MediaContainer> OpenContainer(const std::string& path, std::string* error)
{
    const DecoderLibraries* loaded = LoadDecoderLibraries(error);
    if (loaded == nullptr)
        return nullptr;
    const DecoderLibraries& av = *loaded;
    auto container = std::make_unique<MediaContainer>();
    int code = av.avformat_open_input(&container->format, path.c_str(), nullptr, nullptr);
    if (code < 0)
    {
        // A failed open has already freed the context, so the destructor must find nothing to
        // close.
        container->format = nullptr;
        *error = "The file cannot be opened (" + ErrorText(code) + ")";
        return nullptr;
    }
    code = av.avformat_find_stream_info(container->format, nullptr);
    if (code < 0)
    {
        *error = "The file's streams cannot be read (" + ErrorText(code) + ")";
        return nullptr;
    }
    for (unsigned i = 0; i < container->format->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = container->format->streams[i]->codecpar;
        // The first video stream that has a decoder and a real size wins; later video streams are
        // passed over. StartReading relies on this when it looks up the decoder again.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && container->videoStream < 0 &&
            av.avcodec_find_decoder(parameters->codec_id) != nullptr && parameters->width > 0 && parameters->height > 0)
        {
            container->videoStream = int(i);
            container->width = parameters->width;
            container->height = parameters->height;
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            container->audioStreams.push_back(int(i));
    }
    // The container's duration counts microseconds, so 2,500,000 stands for 2.5 seconds. Without
    // one, the video stream's own duration is used in its time base: 90 ticks of 1/30 become
    // 90/30, or 3 seconds. If neither is known, the duration keeps its default value.
    if (container->format->duration > 0)
        container->duration = MediaTime{container->format->duration, AV_TIME_BASE, 1, 0};
    else if (container->videoStream >= 0)
    {
        const AVStream* stream = container->format->streams[container->videoStream];
        if (stream->duration > 0 && stream->time_base.den > 0)
            container->duration = MediaTime{stream->duration * stream->time_base.num, stream->time_base.den, 1, 0};
    }
    return container;
}
} // namespace

// --- URLAsset ---

std::shared_ptr<URLAsset> URLAsset::Make(const std::string& url)
{
    // A URL needs a scheme of at least one character before the colon; otherwise there is no
    // asset.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return nullptr;
    auto asset = std::shared_ptr<URLAsset>(new URLAsset());
    asset->m_Url = url;
    std::string scheme = url.substr(0, colon);
    // Schemes ignore case, so "FILE:" is treated as "file:". The unsigned char parameter matters
    // because tolower is undefined for negative values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    asset->m_IsFile = scheme == "file";
    if (asset->m_IsFile)
    {
        std::string rest = url.substr(colon + 1);
        if (rest.rfind("//", 0) == 0)
        {
            rest = rest.substr(2);
            const size_t slash = rest.find('/'); // the host part ("localhost" or nothing)
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        asset->m_Path = UnescapePath(rest);
    }
    else if (auto served = ServedURLs().find(url); served != ServedURLs().end())
        asset->m_Path = served->second;
    return asset;
}

// Placed below MediaContainer's definition, so the container's full type is known where the asset
// is destroyed.
URLAsset::~URLAsset() = default;

void URLAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, const std::function<void()>& completion)
{
    // The work is done on the calling thread, and the completion runs before this call returns.
    // The file is tried once: a repeated call keeps the first result, even a failure, and just
    // runs its completion. The keys do not narrow what is loaded.
    if (!m_Loaded)
    {
        m_Loaded = true;
        if (m_Path.empty())
            m_LoadError = m_IsFile ? "The file URL has no path" : "The network is not available";
        else
            m_Container = OpenContainer(m_Path, &m_LoadError);
    }
    (void)keys;
    if (completion)
        completion();
}

KeyValueStatus URLAsset::StatusOfValue(const std::string& key, std::string* error) const
{
    // Both known keys share one outcome, because they come from the same container. "Loaded" means
    // the file could be opened, not that it has video; Playable answers that.
    if (key != "tracks" && key != "playable")
    {
        if (error != nullptr)
            *error = "Unknown key " + key;
        return kKeyValueFailed;
    }
    if (!m_Loaded)
        return kKeyValueUnknown;
    if (!m_LoadError.empty())
    {
        if (error != nullptr)
            *error = m_LoadError;
        return kKeyValueFailed;
    }
    return kKeyValueLoaded;
}

bool URLAsset::Playable() const { return m_Container != nullptr && m_Container->videoStream >= 0; }
bool URLAsset::HasVideoTrack() const { return m_Container != nullptr && m_Container->videoStream >= 0; }
int URLAsset::NaturalWidth() const { return m_Container != nullptr ? m_Container->width : 0; }
int URLAsset::NaturalHeight() const { return m_Container != nullptr ? m_Container->height : 0; }
MediaTime URLAsset::Duration() const { return m_Container != nullptr ? m_Container->duration : MediaTime(); }

std::vector<int> URLAsset::AudioTrackIds() const
{
    std::vector<int> ids;
    if (m_Container != nullptr)
        for (int stream : m_Container->audioStreams)
            ids.push_back(stream + 1);
    return ids;
}

void ServeNetworkURL(const std::string& url, const std::string& path)
{
    // An empty path withdraws the URL; another path replaces the earlier entry.
    if (path.empty())
        ServedURLs().erase(url);
    else
        ServedURLs()[url] = path;
}

void ResetServedURLs() { ServedURLs().clear(); }

// --- PlayerItem and Player ---

PlayerItem::PlayerItem(std::shared_ptr<URLAsset> asset) : m_Asset(std::move(asset))
{
    std::string error;
    if (m_Asset == nullptr || m_Asset->StatusOfValue("playable", &error) != kKeyValueLoaded)
    {
        m_Status = kItemStatusFailed;
        m_Error = m_Asset == nullptr ? "No asset" : error;
    }
    else if (!m_Asset->Playable())
    {
        m_Status = kItemStatusFailed;
        m_Error = "The item has no video track";
    }
    else
        m_Status = kItemStatusReadyToPlay;
}

MediaTime PlayerItem::Duration() const { return m_Asset != nullptr ? m_Asset->Duration() : MediaTime(); }

void PlayerItem::ObserveStatus(std::function<void(PlayerItemStatus)> observer)
{
    m_StatusObserver = std::move(observer);
    // The observer hears the current status at once, before this call returns, so one attached
    // after construction misses nothing. It replaces the previous observer, and an empty function
    // removes it.
    if (m_StatusObserver)
        m_StatusObserver(m_Status);
}

Player::Player(std::shared_ptr<PlayerItem> item) : m_Item(std::move(item)) {}

void Player::ObserveCurrentItem(std::function<void(const std::shared_ptr<PlayerItem>&)> observer)
{
    m_ItemObserver = std::move(observer);
    if (m_ItemObserver)
        m_ItemObserver(m_Item);
}

void Player::ReplaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    m_Item = std::move(item);
    // Playback restarts from zero but the rate is kept, so a running player goes straight on with
    // the new item. Clearing the end mark lets an item that has finished before report its end
    // again.
    m_BaseSeconds = 0.0;
    m_BaseClock = ClockNow();
    if (m_Item != nullptr)
        m_Item->m_ReachedEnd = false;
    if (m_ItemObserver)
        m_ItemObserver(m_Item);
}

double Player::ClockNow() const
{
    // Follows the main run loop's clock when there is one, and the system's steady clock
    // otherwise. The readings are used only as differences, so where the clock starts does not
    // matter.
    if (RunLoop* loop = RunLoop::Main())
        return loop->Clock().Now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The position is derived, not advanced by a timer: from a base of 2 seconds at rate 1.5, a
// reading 4 seconds later gives 2 + 1.5 * 4 = 8. It is not clamped here; CurrentTime does that.
double Player::PositionSeconds() const { return m_BaseSeconds + double(m_Rate) * (ClockNow() - m_BaseClock); }

void Player::SetRate(float rate)
{
    // The time played so far must be banked under the old rate before the new one is stored.
    // Otherwise the new rate would apply to the past as well, and the position would jump.
    m_BaseSeconds = PositionSeconds();
    m_BaseClock = ClockNow();
    m_Rate = rate;
}

// Asking for the time is also what detects the end, so the end observer fires only when somebody
// calls this. An item without a valid duration does not end.
MediaTime Player::CurrentTime()
{
    constexpr int32_t kTimescale = 600;
    double seconds = std::max(0.0, PositionSeconds());
    if (m_Item != nullptr && m_Item->Duration().IsValid() && seconds >= m_Item->Duration().Seconds())
    {
        // Held at the end, as a finished item stays on its last frame.
        seconds = m_Item->Duration().Seconds();
        // The player is stopped and the end marked before the observer runs. An observer that
        // seeks back and sets a rate therefore keeps its changes, though this call still returns
        // the end time. The mark stops repeated calls at the end from notifying again.
        m_BaseSeconds = seconds;
        m_BaseClock = ClockNow();
        m_Rate = 0.0f;
        if (!m_Item->m_ReachedEnd)
        {
            m_Item->m_ReachedEnd = true;
            if (m_Item->m_EndObserver)
                m_Item->m_EndObserver();
        }
    }
    return MediaTime::FromSeconds(seconds, kTimescale);
}

void Player::SeekTo(const MediaTime& time)
{
    // An invalid time seeks to the start. The rate is untouched, and a target past the end is
    // pulled back by the next CurrentTime call.
    m_BaseSeconds = time.IsValid() ? time.Seconds() : 0.0;
    m_BaseClock = ClockNow();
    if (m_Item != nullptr)
        m_Item->m_ReachedEnd = false;
}

// --- AssetReader ---

struct MediaDecoder
{
    std::unique_ptr<MediaContainer> container;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scale = nullptr;
    bool drained = false, flushSent = false;

    ~MediaDecoder()
    {
        const DecoderLibraries& av = Decoder();
        // These calls accept null, so a decoder that was only partly set up is released the same
        // way. The container is a member and closes after this body, once the codec is gone.
        av.sws_freeContext(scale);
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&codec);
    }

    // The next decoded picture in frame, false at the end or on an error.
    bool Decode(std::string* error)
    {
        const DecoderLibraries& av = Decoder();
        const int stream = container->videoStream;
        for (;;)
        {
            // Finished pictures are taken out before more data goes in, because one packet may
            // yield none or several. EAGAIN is the codec's request for another packet.
            const int received = av.avcodec_receive_frame(codec, frame);
            if (received == 0)
                return true;
            if (received == AVERROR_EOF)
                return false;
            if (received != AVERROR(EAGAIN))
            {
                *error = "The video cannot be decoded (" + ErrorText(received) + ")";
                return false;
            }
            // After the flush there is nothing more to feed, so a request for input also counts as
            // the end.
            if (flushSent)
                return false;
            const int read = av.av_read_frame(container->format, packet);
            // A failed read is treated as the end of the file. The null packet makes the codec
            // release pictures it still holds back, and the loop then collects them.
            if (read < 0)
            {
                flushSent = true;
                av.avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
            {
                const int sent = av.avcodec_send_packet(codec, packet);
                // The codec keeps its own reference to the data, so the packet is released whether
                // or not it was accepted.
                av.av_packet_unref(packet);
                if (sent < 0 && sent != AVERROR(EAGAIN))
                {
                    *error = "The video cannot be decoded (" + ErrorText(sent) + ")";
                    return false;
                }
            }
            else
                av.av_packet_unref(packet);
        }
    }
};

std::shared_ptr<AssetReader> AssetReader::Make(const std::shared_ptr<URLAsset>& asset, std::string* error)
{
    std::string local;
    std::string& text = error != nullptr ? *error : local;
    if (asset == nullptr || asset->FilePath().empty())
    {
        text = "The asset has no local file to read";
        return nullptr;
    }
    auto reader = std::shared_ptr<AssetReader>(new AssetReader());
    reader->m_Asset = asset;
    // The range starts out as the whole asset, using the duration known at this moment.
    reader->m_RangeStart = MediaTime::Zero();
    reader->m_RangeDuration = asset->Duration();
    return reader;
}

AssetReader::~AssetReader() = default;

void AssetReader::SetTimeRange(const MediaTime& start, const MediaTime& duration)
{
    // Set the range before StartReading, which seeks by the start; Next then tests both values on
    // each picture.
    m_RangeStart = start;
    m_RangeDuration = duration;
}

bool AssetReader::CanAddOutput(const AssetReaderTrackOutput& output) const
{
    // A reader takes one output, before it starts, and only in BGRA, the format Next converts to.
    // An asset that has not been loaded reports no video track and is refused too.
    return m_Status == kReaderUnknown && m_Output == nullptr && output.m_PixelFormat == kPixelFormatBGRA &&
           m_Asset->HasVideoTrack();
}

void AssetReader::AddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output)
{
    // A refused output is dropped silently; StartReading then fails because it finds none.
    if (output == nullptr || !CanAddOutput(*output))
        return;
    m_Output = output;
    // The reader shares ownership of the output, but the output just points back. The reader must
    // therefore outlive any further pulls from the output.
    output->m_Reader = this;
}

bool AssetReader::StartReading()
{
    // A reader works once. Starting it again, even while it is reading, turns it to failed.
    if (m_Status != kReaderUnknown || m_Output == nullptr)
    {
        m_Status = kReaderFailed;
        m_Error = "The reader has no output or was started before";
        return false;
    }
    const DecoderLibraries* loaded = LoadDecoderLibraries(&m_Error);
    if (loaded == nullptr)
    {
        m_Status = kReaderFailed;
        return false;
    }
    const DecoderLibraries& av = *loaded;
    auto decoder = std::make_unique<MediaDecoder>();
    // A separate container gives this reader its own file position, independent of the asset and
    // of other readers.
    decoder->container = OpenContainer(m_Asset->FilePath(), &m_Error);
    if (decoder->container == nullptr || decoder->container->videoStream < 0)
    {
        if (m_Error.empty())
            m_Error = "The file has no video track";
        m_Status = kReaderFailed;
        return false;
    }
    const AVStream* stream = decoder->container->format->streams[decoder->container->videoStream];
    const AVCodec* codec = av.avcodec_find_decoder(stream->codecpar->codec_id);
    decoder->codec = av.avcodec_alloc_context3(codec);
    decoder->packet = av.av_packet_alloc();
    decoder->frame = av.av_frame_alloc();
    if (decoder->codec == nullptr || decoder->packet == nullptr || decoder->frame == nullptr ||
        av.avcodec_parameters_to_context(decoder->codec, stream->codecpar) < 0 || av.avcodec_open2(decoder->codec, codec, nullptr) < 0)
    {
        m_Error = "The video decoder cannot be opened";
        m_Status = kReaderFailed;
        return false;
    }
    if (m_RangeStart.IsValid() && m_RangeStart.value > 0)
    {
        // Converts the start to the stream's ticks: 1200/600 is 2 seconds, or 30,720 ticks of
        // 1/15360. Seeking backward lands on a key frame at or before that point, since decoding
        // cannot begin between key frames. Next discards the pictures before the start.
        const int64_t target = av.av_rescale_q(m_RangeStart.value, AVRational{1, m_RangeStart.timescale}, stream->time_base);
        av.av_seek_frame(decoder->container->format, decoder->container->videoStream, target, AVSEEK_FLAG_BACKWARD);
    }
    // Handed over last, so a failure above leaves the reader without a decoder.
    m_Decoder = std::move(decoder);
    m_Status = kReaderReading;
    return true;
}

void AssetReader::CancelReading()
{
    // A completed or failed reader keeps that status. Dropping the decoder is fine for later
    // pulls, because Next checks the status before touching it.
    if (m_Status == kReaderReading || m_Status == kReaderUnknown)
        m_Status = kReaderCancelled;
    m_Decoder.reset();
}

std::shared_ptr<SampleBuffer> AssetReader::Next()
{
    if (m_Status != kReaderReading)
        return nullptr;
    MediaDecoder& decoder = *m_Decoder;
    const DecoderLibraries& av = Decoder();
    const AVStream* stream = decoder.container->format->streams[decoder.container->videoStream];
    for (;;)
    {
        if (!decoder.Decode(&m_Error))
        {
            // Decode returns false for both the end and an error, and the error text tells them
            // apart. This works because a successful start leaves the text empty.
            m_Status = m_Error.empty() ? kReaderCompleted : kReaderFailed;
            return nullptr;
        }
        const int64_t pts = decoder.frame->best_effort_timestamp != AV_NOPTS_VALUE ? decoder.frame->best_effort_timestamp : decoder.frame->pts;
        // Folds the time base into a fraction: a timestamp of 45 in ticks of 1/30 becomes 45/30,
        // or 1.5 seconds.
        MediaTime time{pts * stream->time_base.num, stream->time_base.den, 1, 0};
        if (m_RangeStart.IsValid() && CompareTimes(time, m_RangeStart) < 0)
        {
            av.av_frame_unref(decoder.frame);
            continue; // before the range (after a seek to its key frame)
        }
        // The end is exclusive: with a start of 1 and a duration of 2 seconds, a picture at
        // exactly 3 seconds completes the reading and is not delivered.
        if (m_RangeDuration.IsValid() && m_RangeStart.IsValid() &&
            time.Seconds() >= m_RangeStart.Seconds() + m_RangeDuration.Seconds())
        {
            av.av_frame_unref(decoder.frame);
            m_Status = kReaderCompleted;
            return nullptr;
        }
        const int width = decoder.frame->width, height = decoder.frame->height;
        // Reuses the converter while size and format stay the same, and replaces it when they
        // change in mid-stream. The old one may be freed by the call, so the result must be stored
        // back.
        decoder.scale = av.sws_getCachedContext(decoder.scale, width, height, AVPixelFormat(decoder.frame->format), width, height,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        auto image = std::make_shared<ImageBuffer>();
        image->width = width;
        image->height = height;
        // Rows are packed without padding at four bytes a pixel: 640 by 480 takes 2,560 bytes a
        // row and 1,228,800 in total.
        image->rowBytes = size_t(width) * 4;
        image->bytes.resize(image->rowBytes * size_t(height));
        uint8_t* planes[4] = {image->bytes.data(), nullptr, nullptr, nullptr};
        int strides[4] = {int(image->rowBytes), 0, 0, 0};
        // The scaler returns the number of rows it wrote, so anything but the full height is a
        // failure.
        if (decoder.scale == nullptr ||
            av.sws_scale(decoder.scale, decoder.frame->data, decoder.frame->linesize, 0, height, planes, strides) != height)
        {
            av.av_frame_unref(decoder.frame);
            m_Error = "The frame cannot be converted to BGRA";
            m_Status = kReaderFailed;
            return nullptr;
        }
        av.av_frame_unref(decoder.frame);
        auto sample = std::make_shared<SampleBuffer>();
        sample->presentationTime = time;
        sample->image = std::move(image);
        return sample;
    }
}

AssetReaderTrackOutput::AssetReaderTrackOutput(uint32_t pixelFormat, bool) : m_PixelFormat(pixelFormat) {}
AssetReaderTrackOutput::~AssetReaderTrackOutput() = default;

std::shared_ptr<SampleBuffer> AssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (m_Reader == nullptr)
        return nullptr;
    // Null can mean the end, a cancel or a failure; the reader's status says which. Only delivered
    // samples are counted.
    std::shared_ptr<SampleBuffer> sample = m_Reader->Next();
    if (sample != nullptr)
        ++m_Copied;
    return sample;
}

// --- Writing ---

bool WriteMovie(const std::string& path, int width, int height, int framesPerSecond, int frameCount, const DrawMovieFrame& draw,
                std::string* error)
{
    std::string local;
    std::string& text = error != nullptr ? *error : local;
    // The sides must be even because YUV420P stores colour at half size in both directions: 640 by
    // 480 carries colour planes of 320 by 240.
    if (width <= 0 || height <= 0 || (width & 1) != 0 || (height & 1) != 0 || framesPerSecond <= 0 || frameCount <= 0)
    {
        text = "The movie's size, rate or length is not usable";
        return false;
    }
    const DecoderLibraries* loaded = LoadDecoderLibraries(&text);
    if (loaded == nullptr)
        return false;
    const DecoderLibraries& av = *loaded;
    AVFormatContext* format = nullptr;
    if (av.avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0 || format == nullptr)
    {
        text = "No MP4 writer";
        return false;
    }
    const AVCodec* codec = av.avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = av.avformat_new_stream(format, nullptr);
    AVCodecContext* context = codec != nullptr ? av.avcodec_alloc_context3(codec) : nullptr;
    AVFrame* yuv = av.av_frame_alloc();
    AVPacket* packet = av.av_packet_alloc();
    SwsContext* scale = av.sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The allocations are tested together, and the cleanup at the end copes with whichever came
    // back null.
    bool ok = codec != nullptr && stream != nullptr && context != nullptr && yuv != nullptr && packet != nullptr && scale != nullptr;
    if (!ok)
        text = "The MPEG-4 encoder is not available";
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    // Sends one picture, or null to flush, then writes the packets that are ready. EAGAIN means
    // the encoder wants another picture, and EOF that the flush is complete; both are success
    // here.
    auto drain = [&](bool flushing) {
        if (av.avcodec_send_frame(context, flushing ? nullptr : yuv) < 0)
            return false;
        for (;;)
        {
            const int got = av.avcodec_receive_packet(context, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            // Writing the header may change the stream's time base, so timestamps are converted
            // from the encoder's: frame 45 at 1/30 becomes 23,040 at 1/15360.
            av.av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The writer takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            if (av.av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    };
    if (ok)
    {
        context->width = width;
        context->height = height;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame, so a frame's index serves as its timestamp: frame 45 at 30 frames
        // a second is shown at 1.5 seconds.
        context->time_base = AVRational{1, framesPerSecond};
        context->framerate = AVRational{framesPerSecond, 1};
        // A key frame comes at least every 12 frames, which bounds how much a seek must decode.
        // Without B-frames, packets leave in display order.
        context->gop_size = 12;
        context->max_b_frames = 0;
        // A fixed fine quantiser keeps flat colours close to what was drawn.
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * 2;
        // MP4 keeps the codec's headers once in the container instead of in the stream. The flag
        // must be set before the encoder is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        stream->time_base = context->time_base;
        yuv->format = AV_PIX_FMT_YUV420P;
        yuv->width = width;
        yuv->height = height;
        // The order matters: opening the encoder produces the parameters that the stream copies,
        // and the header needs those parameters and an open file. The first failure skips the
        // remaining steps.
        ok = av.avcodec_open2(context, codec, nullptr) >= 0 && av.avcodec_parameters_from_context(stream->codecpar, context) >= 0 &&
             av.av_frame_get_buffer(yuv, 0) >= 0 && av.avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             av.avformat_write_header(format, nullptr) >= 0;
        if (!ok)
            text = "The movie cannot be written to " + path;
    }
    for (int i = 0; ok && i < frameCount; ++i)
    {
        // One buffer serves all frames, so the callback finds the previous picture in it and must
        // paint over what should change.
        draw(i, bgra.data(), size_t(width) * 4);
        const uint8_t* source[4] = {bgra.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width * 4, 0, 0, 0};
        // The encoder may still hold the last picture's buffer. Making the frame writable gives it
        // a fresh copy in that case, so scaling does not overwrite a picture in use.
        ok = av.av_frame_make_writable(yuv) >= 0 && av.sws_scale(scale, source, strides, 0, height, yuv->data, yuv->linesize) == height;
        yuv->pts = i;
        ok = ok && drain(false);
        if (!ok)
            text = "Frame " + std::to_string(i) + " cannot be encoded";
    }
    if (ok)
    {
        // The flush must come before the trailer, as it can still yield packets. The trailer
        // completes the MP4's index, without which players cannot read the file.
        ok = drain(true) && av.av_write_trailer(format) >= 0;
        if (!ok)
            text = "The movie cannot be finished";
    }
    // Freeing the format context does not close the file, so that happens first; pb is null if the
    // file was never opened. After a failure, what was already written stays at the path.
    if (format->pb != nullptr)
        av.avio_closep(&format->pb);
    av.sws_freeContext(scale);
    av.av_packet_free(&packet);
    av.av_frame_free(&yuv);
    av.avcodec_free_context(&context);
    av.avformat_free_context(format);
    return ok;
}
} // namespace AVF
