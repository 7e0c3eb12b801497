/*
 * Plays a video either through a view or as frames decoded into a texture, and builds the shell's
 * full-screen movie on the second way. LoadVideo leads to PrepareAsset, whose observers report
 * ready once both the item and its asset are; Play then starts the clock, and each CurFrameTexture
 * call reads frames until it has caught up with that clock. MPVideoContext pauses the engine, owns
 * a player and its views, and composes each decoded image in memory for the main display. Finish
 * undoes this and lets the engine run again. The current movie and the audio route flag are
 * file-wide state.
 */
#include "Classes/Olvex/Kits/VideoPlayer.h"

#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/GlesHelper/DisplaySurface.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"
#include "Classes/OlvexAppController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Startup/RenderingApiSelection.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// --- VideoSampling ---

void VideoSamplingInit(VideoSampling* sampling)
{
    *sampling = VideoSampling{};
    sampling->cvTextureCache = CreateCoreVideoTextureCache();
}

// Each handle is set to null once released, so a second call finds nothing to free. VideoPlayer
// counts on this, since several of its paths clean up the same sampling.
void VideoSamplingRelease(VideoSampling* sampling)
{
    // The texture reads its pixel buffer, so the buffer goes last of the two.
    if (sampling->cvTextureCacheTexture != nullptr)
        ReleaseCoreVideoTexture(sampling->cvTextureCacheTexture);
    sampling->cvTextureCacheTexture = nullptr;
    if (sampling->cvImageBuffer != nullptr)
        ReleaseCoreVideoPixelBuffer(sampling->cvImageBuffer);
    sampling->cvImageBuffer = nullptr;
    if (sampling->cvTextureCache != nullptr)
        ReleaseCoreVideoTextureCache(sampling->cvTextureCache);
    sampling->cvTextureCache = nullptr;
}

uintptr_t VideoSamplingTakeSample(VideoSampling* sampling, const AVF::SampleBuffer& sample, int* width, int* height)
{
    const AVF::ImageBuffer& image = *sample.image;
    *width = image.width;
    *height = image.height;
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseCoreVideoTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        // The old texture has to be released before the flush, so that the cache can let go of it
        // before the next one is made.
        FlushCoreVideoTextureCache(sampling->cvTextureCache);
    }
    if (sampling->cvImageBuffer != nullptr)
        ReleaseCoreVideoPixelBuffer(sampling->cvImageBuffer);
    sampling->cvImageBuffer = CreateCoreVideoPixelBuffer(image.width, image.height);
    // The sample's own row stride replaces the one the new buffer came with, since decoded rows
    // may be padded. Both fields must be set before the texture is created from the buffer.
    sampling->cvImageBuffer->rowBytes = image.rowBytes;
    sampling->cvImageBuffer->bytes = image.bytes;
    sampling->cvTextureCacheTexture =
        CreateTextureFromCoreVideoImage(sampling->cvTextureCache, sampling->cvImageBuffer, image.width, image.height);
    // On failure the pixel buffer stays in the sampling; the next sample or VideoSamplingRelease
    // frees it.
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    const int api = AppShellRenderingApi();
    if (api == kRenderingApiOpenGLES2 || api == kRenderingApiOpenGLES3)
    {
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, GetGLTextureFromCVTextureCache(sampling->cvTextureCacheTexture)));
        // GL's default minifying filter expects mipmaps, which this texture is not given, and
        // OpenGL ES 2 samples sizes that are not powers of two only with clamped edges.
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLES_CHK(glBindTexture(GL_TEXTURE_2D, 0));
    }
    return GetTextureFromCoreVideoTexture(sampling->cvTextureCacheTexture);
}

uintptr_t VideoSamplingLastTexture(const VideoSampling* sampling)
{
    return sampling->cvTextureCacheTexture != nullptr ? GetTextureFromCoreVideoTexture(sampling->cvTextureCacheTexture) : 0;
}

// --- VideoPlayer ---

namespace
{
// Shared by all players: the first one to reach the check in CurFrameTexture clears it, whether or
// not it was paused.
bool g_AudioRouteChanged = false;
} // namespace

void VideoPlayer::NoteAudioRouteChanged() { g_AudioRouteChanged = true; }

VideoPlayer::~VideoPlayer() { UnloadPlayer(); }

// Asks for the same kind of URL that PrepareReader insists on, so a caller can find out before
// loading.
bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    std::shared_ptr<AVF::URLAsset> asset = AVF::URLAsset::Make(url);
    return asset != nullptr && asset->IsFileURL();
}

void VideoPlayer::ReportError(const std::string& text, const char* category)
{
    std::printf("[%s]Error: %s\n", category, text.c_str());
    std::fflush(stdout);
}

// True means only that loading began. Later failures go to ReportError, and success arrives
// through the delegate's OnPlayerReady, which may come before this call returns.
bool VideoPlayer::LoadVideo(const std::string& url)
{
    std::shared_ptr<AVF::URLAsset> asset = AVF::URLAsset::Make(url);
    if (asset == nullptr)
        return false;
    m_Asset = asset;
    // The stand-in completes on the calling (main) thread, so there is no queue to hop to.
    asset->LoadValuesAsynchronously({"tracks", "playable"}, [this, asset] {
        // A load that was overtaken by another LoadVideo or by UnloadPlayer no longer matches
        // m_Asset and is ignored. That is why m_Asset is set before the load starts.
        if (m_Asset == asset)
            PrepareAsset();
    });
    return true;
}

// Turns the loaded asset into the player's current item. Readiness is not decided here but by the
// two observers, which each set a flag and call BecomeReadyWhenBoth.
void VideoPlayer::PrepareAsset()
{
    for (const char* key : {"tracks", "playable"})
    {
        std::string error;
        if (m_Asset->StatusOfValue(key, &error) == AVF::kKeyValueFailed)
        {
            // A file the decoder cannot open is an item that cannot be played; a decoder that cannot
            // be loaded is said as such.
            if ((m_Asset->IsFileURL() || !m_Asset->FilePath().empty()) && AVF::DecoderAvailable(nullptr))
                break;
            ReportError(error, "prepareAsset");
            return;
        }
    }
    if (!m_Asset->Playable())
    {
        ReportError("Item cannot be played", "prepareAsset");
        return;
    }
    // The old item's handlers capture this player, so they are taken off before the item is
    // replaced; otherwise its end could be reported as the new video's.
    if (m_PlayerItem != nullptr)
    {
        m_PlayerItem->RemoveStatusObserver();
        m_PlayerItem->RemoveDidPlayToEndObserver();
    }
    m_PlayerItem = std::make_shared<AVF::PlayerItem>(m_Asset);
    std::shared_ptr<AVF::PlayerItem> item = m_PlayerItem;
    item->ObserveDidPlayToEnd([this] {
        if (m_Delegate != nullptr)
            m_Delegate->OnPlayerDidFinishPlayingVideo();
    });
    // The player is made once and reused for later items, so the route and current-item observers
    // are added only here. CleanupPlayer removes them together with the player.
    if (m_Player == nullptr)
    {
        m_Player = std::make_shared<AVF::Player>(item);
        // A route change resumes a paused texture player at its next frame query.
        m_RouteObserver = NotificationCenter::Default().AddObserver(
            AVF::kAudioSessionRouteChangeNotification, nullptr, [](const Notification&) { NoteAudioRouteChanged(); });
        m_Player->SetAllowsExternalPlayback(false);
        m_Player->ObserveCurrentItem([this](const std::shared_ptr<AVF::PlayerItem>& current) {
            if (current != nullptr)
            {
                m_ItemReady = true;
                BecomeReadyWhenBoth();
            }
        });
    }
    item->ObserveStatus([this, item](AVF::PlayerItemStatus status) {
        if (status == AVF::kItemStatusReadyToPlay)
        {
            // An asset without a video track leaves the size as it was. The duration is needed in
            // either case, as PrepareReader uses it for the reading range.
            if (item->Asset()->HasVideoTrack())
            {
                m_VideoWidth = item->Asset()->NaturalWidth();
                m_VideoHeight = item->Asset()->NaturalHeight();
            }
            m_Duration = item->Duration();
            m_AssetReady = true;
            BecomeReadyWhenBoth();
        }
        else if (status == AVF::kItemStatusFailed)
            ReportError(item->Error(), "prepareAsset");
    });
    // A player just created already holds this item and only has to be at its start; a reused one
    // still holds the previous item.
    if (m_Player->CurrentItem() != item)
        m_Player->ReplaceCurrentItem(item);
    else
        m_Player->SeekTo(AVF::MediaTime::Zero());
}

void VideoPlayer::BecomeReadyWhenBoth()
{
    // The two events may come in either order, and the second one gets through. m_PlayerReady then
    // blocks repeats, so the delegate hears this once until UnloadPlayer clears the flags.
    if (!m_ItemReady || !m_AssetReady || m_PlayerReady)
        return;
    m_PlayerReady = true;
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerReady();
}

// With a view, the view shows the player itself. With null, a reader is prepared and the caller
// fetches frames through CurFrameTexture, while the player supplies the time.
bool VideoPlayer::Play(VideoPlayerView* view)
{
    if (!m_PlayerReady)
        return false;
    if (view != nullptr)
        view->player = m_Player;
    else
        PrepareReader();
    m_LastFrameTimestamp = m_CurFrameTimestamp = AVF::MediaTime::Zero();
    m_Player->Play();
    return true;
}

// m_PlayerReady is tested first because it is set only after m_Player exists, which makes the
// dereference valid. Resume uses the same order.
bool VideoPlayer::IsPlaying() const { return m_PlayerReady && m_Player->Rate() != 0.0f; }

void VideoPlayer::Pause()
{
    if (IsPlaying())
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && m_Player->Rate() == 0.0f)
        m_Player->Play();
}

void VideoPlayer::SeekToTimestamp(const AVF::MediaTime& time)
{
    if (m_Player != nullptr)
        m_Player->SeekTo(time);
    // With both stamps equal, no frame counts as new until CurFrameTexture has read one later than
    // this time.
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

// Builds a fresh mix with one entry per audio track, effective from time zero, and replaces the
// item's previous mix. Without audio tracks the mix is empty and the result is still true.
bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    std::vector<AVF::AudioMixInput> mix;
    for (int track : m_PlayerItem->Asset()->AudioTrackIds())
        mix.push_back(AVF::AudioMixInput{track, volume, AVF::MediaTime::Zero()});
    m_PlayerItem->SetAudioMix(std::move(mix));
    return true;
}

bool VideoPlayer::PrepareReader()
{
    if (!m_PlayerReady)
        return false;
    // A reader runs through its range once, so each texture playback starts with a new one.
    CleanupAssetReader();
    if (!m_Asset->IsFileURL())
    {
        ReportError("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::string error;
    m_Reader = AVF::AssetReader::Make(m_Asset, &error);
    if (m_Reader == nullptr)
    {
        ReportError(error, "prepareReader");
        return false;
    }
    // The range and the output have to be in place before StartReading, as a reader accepts
    // neither afterwards.
    m_Reader->SetTimeRange(AVF::MediaTime::Zero(), m_Duration);
    m_VideoOut = std::make_shared<AVF::AssetReaderTrackOutput>(AVF::kPixelFormatBGRA, false);
    if (m_Reader->CanAddOutput(*m_VideoOut))
    {
        m_Reader->AddOutput(m_VideoOut);
        if (m_Reader->StartReading())
        {
            // VideoSamplingInit overwrites the struct without freeing anything, so the old handles
            // must be released first.
            CleanupCVTextureCache();
            VideoSamplingInit(&m_VideoSampling);
        }
        else
            ReportError(m_Reader->Error(), "prepareReader");
    }
    else
        ReportError("canAddOutput returned false", "prepareReader");
    return false;
}

// Advances decoding to the player's time and returns the texture to show, or 0 when there is none.
// Call it once per drawn frame; a repeat at the same player time returns the same texture without
// decoding.
uintptr_t VideoPlayer::CurFrameTexture()
{
    if (m_Reader == nullptr)
        return 0;
    const uintptr_t last = VideoSamplingLastTexture(&m_VideoSampling);
    const AVF::MediaTime now = m_Player != nullptr ? m_Player->CurrentTime() : AVF::MediaTime::Zero();
    if (g_AudioRouteChanged)
    {
        g_AudioRouteChanged = false;
        if (m_Player != nullptr && m_Player->Rate() == 0.0f)
            m_Player->SetRate(1.0f);
    }
    if (now == m_CurTime || m_Reader->Status() != AVF::kReaderReading)
        return last;
    m_CurTime = now;
    // Reads until a frame lies beyond the clock. With frames at 0, 0.033 and 0.067 s and the clock
    // at 0.05, all three are read and the last is shown. At 0.06 nothing is read, and at 0.07
    // reading goes on.
    while (m_Reader->Status() == AVF::kReaderReading && AVF::CompareTimes(m_CurFrameTimestamp, m_CurTime) <= 0)
    {
        m_SampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        if (m_SampleBuffer == nullptr)
        {
            // No more samples. The texture fetched into last is released here, so 0 is returned
            // instead of it.
            CleanupCVTextureCache();
            return 0;
        }
        m_CurFrameTimestamp = m_SampleBuffer->presentationTime;
    }
    // No newer frame was read since the last upload, so the existing texture is still the right
    // one.
    if (AVF::CompareTimes(m_LastFrameTimestamp, m_CurFrameTimestamp) >= 0)
        return last;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    int width = 0, height = 0;
    const uintptr_t texture = VideoSamplingTakeSample(&m_VideoSampling, *m_SampleBuffer, &width, &height);
    // The decoded frame's size takes over from the track's natural size set when the item became
    // ready.
    m_VideoWidth = width;
    m_VideoHeight = height;
    return texture;
}

float VideoPlayer::DurationSeconds() const { return m_Duration.IsValid() ? float(m_Duration.Seconds()) : 0.0f; }

void VideoPlayer::CleanupCVTextureCache()
{
    m_SampleBuffer.reset();
    VideoSamplingRelease(&m_VideoSampling);
}

void VideoPlayer::CleanupAssetReader()
{
    if (m_Reader != nullptr)
        m_Reader->CancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
}

// Observers go before the objects they watch, because their handlers capture this player. The
// current item is handled apart from m_PlayerItem, since the two can differ.
void VideoPlayer::CleanupPlayer()
{
    if (m_RouteObserver != 0)
        NotificationCenter::Default().RemoveObserver(m_RouteObserver);
    m_RouteObserver = 0;
    if (m_Player != nullptr)
    {
        if (m_Player->CurrentItem() != nullptr)
            m_Player->CurrentItem()->RemoveStatusObserver();
        m_Player->RemoveCurrentItemObserver();
        m_Player->Pause();
        m_Player.reset();
    }
    if (m_PlayerItem != nullptr)
    {
        m_PlayerItem->RemoveStatusObserver();
        m_PlayerItem->RemoveDidPlayToEndObserver();
    }
    m_PlayerItem.reset();
}

// Returns the player to its unloaded state, working from the textures back to the asset they came
// from. Clearing the three flags lets a later LoadVideo report ready again.
void VideoPlayer::UnloadPlayer()
{
    CleanupCVTextureCache();
    CleanupAssetReader();
    CleanupPlayer();
    m_Asset.reset();
    m_VideoWidth = m_VideoHeight = 0;
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = AVF::MediaTime();
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

// --- Full-screen movie ---

namespace
{
// Does not own the context; g_NewestMovie does. Null means no movie is running, even while the
// finished context still exists.
MPVideoContext* g_CurrentMovie = nullptr;
// The newest context stays alive after it finished, until the next one replaces it.
std::unique_ptr<MPVideoContext> g_NewestMovie;

View* MovieRootView()
{
    ViewController* root = ShellRootViewController();
    return root != nullptr ? root->GetView() : nullptr;
}
} // namespace

MovieHolderView::MovieHolderView(View* movieView, bool cancelOnTouch)
    : View(MovieRootView() != nullptr ? MovieRootView()->Bounds() : Rect{}), m_MovieView(movieView), m_CancelOnTouch(cancelOnTouch)
{
    m_MovieView->SetFrame(Frame());
    AddSubview(m_MovieView);
}

void MovieHolderView::TouchesEnded(const std::vector<Touch*>&, const TouchEvent&)
{
    // Finish deletes this view later, through the main run loop, so the touch call can still
    // return into it.
    if (m_CancelOnTouch && g_CurrentMovie != nullptr)
        g_CurrentMovie->Finish();
}

void MovieHolderView::OnOlvexUpdateViewLayout()
{
    const Rect bounds = Superview() != nullptr ? Superview()->Bounds() : Rect{};
    m_MovieView->SetFrame(bounds);
    SetFrame(bounds);
}

// Ends any running movie, pauses the engine and leaves the actual start to the main run loop, or
// starts at once when there is none. The returned context belongs to g_NewestMovie and is valid
// until the next call replaces it.
MPVideoContext* MPVideoContext::InitAndPlay(const std::string& url, uint32_t bgColor, int64_t controlMode, int64_t scalingMode,
                                            bool cancelOnTouch)
{
    if (g_CurrentMovie != nullptr)
        g_CurrentMovie->Finish(); // resumes the engine, so the pause comes after it
    g_NewestMovie.reset(new MPVideoContext());
    MPVideoContext* context = g_NewestMovie.get();
    g_CurrentMovie = context;
    AppShellSetPaused(true);
    context->m_ControlMode = controlMode;
    context->m_ScalingMode = scalingMode;
    context->m_BgColor = bgColor;
    context->m_CancelOnTouch = cancelOnTouch;
    if (RunLoop* loop = RunLoop::Main())
        loop->Perform([context, url] {
            // The movie may be finished or replaced before the loop gets here. Comparing the
            // pointers reads nothing from the context, which may be gone by then.
            if (g_CurrentMovie == context)
                context->ActuallyStartTheMovie(url);
        });
    else
        context->ActuallyStartTheMovie(url);
    return context;
}

MPVideoContext* MPVideoContext::Current() { return g_CurrentMovie; }

void MPVideoContext::ActuallyStartTheMovie(const std::string& url)
{
    auto player = std::make_unique<VideoPlayer>();
    // The delegate is set before LoadVideo, as the player may become ready during that call.
    player->SetDelegate(this);
    m_MoviePlayer = std::move(player);
    if (!m_MoviePlayer->LoadVideo(url))
    {
        // A URL the player rejects ends the set-up quietly; the engine stays paused.
        m_MoviePlayer.reset();
        return;
    }
    // Playback goes on after the audio route changed.
    m_RouteObserver = NotificationCenter::Default().AddObserver(AVF::kAudioSessionRouteChangeNotification, nullptr,
                                                                [this](const Notification&) { AudioRouteChanged(); });
    m_MovieView = std::make_unique<VideoPlayerView>();
    m_HolderView = std::make_unique<MovieHolderView>(m_MovieView.get(), m_CancelOnTouch);
    if (View* root = MovieRootView())
        root->AddSubview(m_HolderView.get());
    // If the player became ready inside LoadVideo, OnPlayerReady found no view and did nothing, so
    // playback starts here. Otherwise OnPlayerReady starts it later.
    if (m_MoviePlayer->ReadyToPlay())
        PlayFullScreen();
}

void MPVideoContext::PlayFullScreen()
{
    // The view holds the player; its frames are decoded for the display to draw.
    m_MovieView->player = m_MoviePlayer->Player();
    m_MoviePlayer->PlayToTexture();
}

void MPVideoContext::OnPlayerReady()
{
    if (m_MovieView != nullptr)
        PlayFullScreen();
}

// Returns true only when a frame was drawn and presented. CurFrameTexture is called to move
// decoding on; what gets drawn is the decoded image, composed in memory at the display's size.
bool MPVideoContext::DrawFrame()
{
    if (m_MoviePlayer == nullptr || m_MoviePlayer->CurFrameTexture() == 0)
        return false;
    const AVF::ImageBuffer* image = m_MoviePlayer->CurFrameImage();
    OlvexDisplaySurfaceBase* main = ShellMainDisplaySurface();
    if (image == nullptr || main == nullptr || main->engineColorBuffer == nullptr)
        return false;
    const int width = static_cast<int>(main->systemWidth), height = static_cast<int>(main->systemHeight);
    const std::vector<uint8_t> pixels = ComposeMovieFrame(*image, width, height, m_BgColor, m_ScalingMode);
    ShellDeviceContextScope device;
    GLContextScope scope(main);
    AppShellSetRenderTarget(main->engineColorBuffer, main->engineDepthBuffer);
    if (!AppShellBlitPixels(pixels.data(), width, height, main->engineColorBuffer, main->engineDepthBuffer))
        return false;
    EndFrameOnDisplays();
    ShellPresentDisplays();
    return true;
}

// Returns width x height RGBA pixels, four bytes each, with the scaled image over the background.
// The colour is packed as ARGB: 0xFF102030 becomes the bytes 10 20 30 FF.
std::vector<uint8_t> ComposeMovieFrame(const AVF::ImageBuffer& image, int width, int height, uint32_t backgroundColor,
                                       int64_t scalingMode)
{
    std::vector<uint8_t> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
    const uint8_t background[4] = {uint8_t(backgroundColor >> 16), uint8_t(backgroundColor >> 8), uint8_t(backgroundColor),
                                   uint8_t(backgroundColor >> 24)};
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::memcpy(&pixels[i], background, 4);
    // An image with no size, or with fewer bytes than its rows need, gives plain background
    // instead of a read past its end.
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0 ||
        image.bytes.size() < image.rowBytes * size_t(image.height))
        return pixels;
    // The image's size on the screen, centred.
    double shownWidth = image.width, shownHeight = image.height;
    // For a 1920 x 1080 image on 1024 x 768, fit is 0.533 and shows 1024 x 576 between bars of 96
    // rows. Fill is 0.711 and shows 1365 x 768, cutting about 171 columns from each side. Mode 3
    // stretches, and other values keep the image's own size.
    const double fit = std::min(double(width) / image.width, double(height) / image.height);
    const double fill = std::max(double(width) / image.width, double(height) / image.height);
    if (scalingMode == 1 || scalingMode == 2)
    {
        shownWidth = image.width * (scalingMode == 1 ? fit : fill);
        shownHeight = image.height * (scalingMode == 1 ? fit : fill);
    }
    else if (scalingMode == 3)
    {
        shownWidth = width;
        shownHeight = height;
    }
    const double left = (width - shownWidth) / 2, top = (height - shownHeight) / 2;
    for (int y = 0; y < height; ++y)
    {
        // The half samples at the pixel's centre. In the fit example, row 95 gives a v below 0 and
        // stays background, while row 96 is the first to show the image.
        const double v = (y + 0.5 - top) / shownHeight;
        if (v < 0 || v >= 1)
            continue;
        // Takes the nearest source row without blending; the min guards against rounding up to one
        // row past the last.
        const uint8_t* row = image.bytes.data() + image.rowBytes * size_t(std::min(int(v * image.height), image.height - 1));
        for (int x = 0; x < width; ++x)
        {
            const double u = (x + 0.5 - left) / shownWidth;
            if (u < 0 || u >= 1)
                continue;
            const uint8_t* bgra = row + size_t(std::min(int(u * image.width), image.width - 1)) * 4;
            uint8_t* out = &pixels[(size_t(y) * width + x) * 4];
            // The reader delivers BGRA and the output is RGBA, so red and blue change places.
            // Image pixels are made opaque whatever their own alpha.
            out[0] = bgra[2];
            out[1] = bgra[1];
            out[2] = bgra[0];
            out[3] = 255;
        }
    }
    return pixels;
}

bool ShellDrawFullScreenMovieFrame()
{
    MPVideoContext* movie = MPVideoContext::Current();
    return movie != nullptr && movie->DrawFrame();
}

void MPVideoContext::AudioRouteChanged()
{
    // Resume acts only on a player whose rate is 0, so a movie that kept playing is left alone.
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->Resume();
}

// Stops the movie, takes its view away and resumes the engine. The context itself survives, but
// its player and views are handed over for deletion.
void MPVideoContext::Finish()
{
    if (m_RouteObserver != 0)
        NotificationCenter::Default().RemoveObserver(m_RouteObserver);
    m_RouteObserver = 0;
    if (m_HolderView != nullptr)
        m_HolderView->RemoveFromSuperview();
    if (m_MoviePlayer != nullptr)
    {
        // Cleared first, so that nothing the player does from here on calls back into this
        // context.
        m_MoviePlayer->SetDelegate(nullptr);
        m_MoviePlayer->Pause();
    }
    // Dropped after the call returns: Finish may run inside the player's or the view's own call.
    if (RunLoop* loop = RunLoop::Main())
    {
        VideoPlayer* player = m_MoviePlayer.release();
        VideoPlayerView* view = m_MovieView.release();
        MovieHolderView* holder = m_HolderView.release();
        loop->Perform([player, view, holder] {
            // The holder refers to the movie view and the view to the player, so they are deleted
            // in that order.
            delete holder;
            delete view;
            delete player;
        });
    }
    if (g_CurrentMovie == this)
        g_CurrentMovie = nullptr;
    if (AppShellIsPaused())
        AppShellSetPaused(false);
}

MPVideoContext::~MPVideoContext()
{
    // Only a context that is still current needs finishing. One that has already finished must not
    // resume the engine again, as a newer movie may have paused it.
    if (g_CurrentMovie == this)
        Finish();
    m_HolderView.reset();
    m_MovieView.reset();
    m_MoviePlayer.reset();
}

void ShellFinishFullScreenMovie()
{
    if (MPVideoContext* movie = g_CurrentMovie)
        movie->Finish();
}
