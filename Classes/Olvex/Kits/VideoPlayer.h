#pragma once
// Video in the shell: VideoSampling turns a decoded frame into a GPU texture through the CoreVideo
// texture cache (shared with camera capture); VideoPlayer plays a movie into a view or frame by
// frame into a texture; MPVideoContext shows a full-screen movie over the game while the engine is
// paused, in a MovieHolderView that swallows touches (and ends a cancel-on-touch movie).
//
// Nothing in the client starts a movie; script code and tests do. Media comes from the
// AVFoundation stand-in (Platform/AVFoundation). Failures are printed to standard output as
// "[<category>]Error: <text>\n" and leave the player not ready or without a reader, so that
// curFrameTexture answers 0. A file the decoder cannot open counts as not playable.
// Threads: main thread, with the GL context current on OpenGL ES.

#include "Classes/Olvex/Display/CVTextureCache.h"
#include "Classes/Screen/EngineView.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VideoSampling
{
    CVTextureCache* cvTextureCache = nullptr;
    CVTexture* cvTextureCacheTexture = nullptr;
    CVPixelBuffer* cvImageBuffer = nullptr;
};

void VideoSamplingInit(VideoSampling* sampling);
void VideoSamplingRelease(VideoSampling* sampling);
// The frame's texture handle (0 when the texture could not be made) and its size.
uintptr_t VideoSamplingTakeSample(VideoSampling* sampling, const AVF::SampleBuffer& sample, int* width, int* height);
uintptr_t VideoSamplingLastTexture(const VideoSampling* sampling);

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() {}
    virtual void OnPlayerDidFinishPlayingVideo() {}
};

// A view that shows a player (the platform's player layer; headless nothing is drawn).
class VideoPlayerView : public View
{
public:
    std::shared_ptr<AVF::Player> player;
};

class VideoPlayer
{
public:
    VideoPlayer() = default;
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    static bool CanPlayToTexture(const std::string& url);

    // Starts loading; false when the text makes no asset. Readiness is told to the delegate.
    bool LoadVideo(const std::string& url);
    bool PlayToView(VideoPlayerView* view) { return Play(view); }
    bool PlayToTexture() { return Play(nullptr); }
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind() { SeekToTimestamp(AVF::MediaTime::Zero()); }
    void SeekTo(float seconds) { SeekToTimestamp(AVF::MediaTime{int64_t(seconds), 1, 1, 0}); }
    void SeekToTimestamp(const AVF::MediaTime& time);
    // Once per frame by its user: the texture of the frame at the player's time (0 without one).
    uintptr_t CurFrameTexture();
    // The decoded image of the frame CurFrameTexture last took (BGRA), or null.
    const AVF::ImageBuffer* CurFrameImage() const
    {
        return m_SampleBuffer != nullptr ? m_SampleBuffer->image.get() : nullptr;
    }
    bool SetAudioVolume(float volume);
    void UnloadPlayer();

    bool ReadyToPlay() const { return m_PlayerReady; }
    int VideoWidth() const { return m_VideoWidth; }
    int VideoHeight() const { return m_VideoHeight; }
    AVF::MediaTime Duration() const { return m_Duration; }
    float DurationSeconds() const;
    VideoPlayerDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }

    // What a frame query cost in frames read (tests and statistics).
    int FramesRead() const { return m_VideoOut != nullptr ? m_VideoOut->SamplesCopied() : 0; }
    const std::shared_ptr<AVF::Player>& Player() const { return m_Player; }

    // Set when the audio route changed; a paused texture player resumes at its next frame query.
    static void NoteAudioRouteChanged();

private:
    void PrepareAsset();
    bool PrepareReader();
    bool Play(VideoPlayerView* view);
    void BecomeReadyWhenBoth();
    void CleanupCVTextureCache();
    void CleanupAssetReader();
    void CleanupPlayer();
    static void ReportError(const std::string& text, const char* category);

    VideoPlayerDelegate* m_Delegate = nullptr;
    std::shared_ptr<AVF::URLAsset> m_Asset;
    std::shared_ptr<AVF::PlayerItem> m_PlayerItem;
    std::shared_ptr<AVF::Player> m_Player;
    std::shared_ptr<AVF::AssetReader> m_Reader;
    std::shared_ptr<AVF::AssetReaderTrackOutput> m_VideoOut;
    std::shared_ptr<AVF::SampleBuffer> m_SampleBuffer;
    VideoSampling m_VideoSampling;
    AVF::MediaTime m_Duration, m_CurTime, m_CurFrameTimestamp, m_LastFrameTimestamp;
    int m_VideoWidth = 0, m_VideoHeight = 0;
    bool m_PlayerReady = false, m_AssetReady = false, m_ItemReady = false;
    ObserverToken m_RouteObserver = 0; // the audio route's change, observed while a player exists
};

// --- Full-screen movie ---

class MovieHolderView : public View, public GameViewLayoutFollower
{
public:
    MovieHolderView(View* movieView, bool cancelOnTouch);
    void TouchesBegan(const std::vector<Touch*>&, const TouchEvent&) override {}
    void TouchesMoved(const std::vector<Touch*>&, const TouchEvent&) override {}
    void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event) override;
    void TouchesCancelled(const std::vector<Touch*>&, const TouchEvent&) override {}
    // After the game view's surface was rebuilt: both frames follow its superview's bounds (the
    // game view it is shown over).
    void OnOlvexUpdateViewLayout() override;

private:
    View* m_MovieView;
    bool m_CancelOnTouch;
};

// The movie player's control styles and scaling modes are kept and passed on as given.
class MPVideoContext : public VideoPlayerDelegate
{
public:
    // Pauses the engine and starts the movie at the next turn of the main run loop (at once
    // without one). The previous context, if any, is finished first.
    static MPVideoContext* InitAndPlay(const std::string& url, uint32_t bgColor, int64_t controlMode, int64_t scalingMode,
                                       bool cancelOnTouch);
    static MPVideoContext* Current();
    ~MPVideoContext() override;

    void Finish();
    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override { Finish(); }
    void AudioRouteChanged();
    // Its frame at the player's time on the main display, presented (ShellDrawFullScreenMovieFrame).
    bool DrawFrame();

    MovieHolderView* HolderView() const { return m_HolderView.get(); }
    VideoPlayer* MoviePlayer() const { return m_MoviePlayer.get(); }
    uint32_t BackgroundColor() const { return m_BgColor; }
    int64_t ControlMode() const { return m_ControlMode; }
    int64_t ScalingMode() const { return m_ScalingMode; }

private:
    MPVideoContext() = default;
    void ActuallyStartTheMovie(const std::string& url);
    void PlayFullScreen();

    std::unique_ptr<VideoPlayer> m_MoviePlayer;
    std::unique_ptr<VideoPlayerView> m_MovieView;
    std::unique_ptr<MovieHolderView> m_HolderView;
    int64_t m_ControlMode = 0, m_ScalingMode = 0;
    uint32_t m_BgColor = 0;
    bool m_CancelOnTouch = false;
    ObserverToken m_RouteObserver = 0; // the audio route's change, observed while the movie plays
};

// Finishes the current full-screen movie (the application resigning active); nothing without one.
void ShellFinishFullScreenMovie();

// The current full-screen movie's frame at its player's time, drawn over the main display in its
// background colour and presented (the controller's repaint while the movie keeps the engine
// paused). The frame is scaled by the movie's scaling mode: 0 its own size, 1 fit inside the
// screen, 2 fill the screen keeping its shape, 3 stretched to the screen. False without a movie,
// a decoded frame, a display surface or a graphics device.
bool ShellDrawFullScreenMovieFrame();
// width x height RGBA pixels, top row first: the BGRA image placed in the background colour
// (0xAARRGGBB) by the scaling mode above, each pixel the image's pixel under its centre.
std::vector<uint8_t> ComposeMovieFrame(const AVF::ImageBuffer& image, int width, int height, uint32_t backgroundColor,
                                       int64_t scalingMode);
