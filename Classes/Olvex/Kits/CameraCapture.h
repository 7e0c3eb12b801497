#pragma once
// CameraCaptureController: one camera's capture pipeline, with the preset and frame-rate range
// closest to what the engine asked for; each captured frame becomes a texture (VideoSampling)
// handed to the engine's camera-frame callback. This machine has no capture device: the device
// list is empty, a device yields no input, so InitCapture answers false and no frame arrives. The
// pickers work over whatever device and session are set (tests give descriptions).
// Main thread only.

#include "Classes/Olvex/Kits/VideoPlayer.h"
#include "Platform/AVFoundation/AVFoundation.h"

#include <cstdint>
#include <memory>
#include <string>

// The engine's side of a frame: the texture handle and the camera-texture record it feeds.
using CameraFrameCallback = void (*)(uintptr_t texture, void* userData);
void SetCameraFrameCallback(CameraFrameCallback callback);

// The camera authorisation of the video media type: 2 when access is denied or restricted.
using MediaAuthorizationQuery = int (*)();
void SetMediaAuthorizationQuery(MediaAuthorizationQuery query); // null: authorised (0)

class CameraCaptureController
{
public:
    ~CameraCaptureController();

    bool InitCapture(const std::shared_ptr<AVF::CaptureDevice>& device, int width, int height, float fps);
    void Start();
    void Pause();
    void Stop();

    // The preset whose width is strictly closest to width among those the session can use
    // (the high-quality preset, logged, when none).
    std::string PickPresetFromWidth(int width, int height);
    // The first of the active format's ranges closest to fps; none (null) without ranges.
    const AVF::FrameRateRange* PickFrameRateRange(float fps);
    // The platform's frame callback.
    void CaptureOutput(const AVF::SampleBuffer& sample);

    const std::shared_ptr<AVF::CaptureDevice>& CaptureDevice() const { return m_CaptureDevice; }
    void SetCaptureDevice(std::shared_ptr<AVF::CaptureDevice> device) { m_CaptureDevice = std::move(device); }
    const std::shared_ptr<AVF::CaptureSession>& CaptureSession() const { return m_CaptureSession; }
    void SetCaptureSession(std::shared_ptr<AVF::CaptureSession> session) { m_CaptureSession = std::move(session); }
    const std::shared_ptr<AVF::CaptureDeviceInput>& CaptureInput() const { return m_CaptureInput; }
    const std::shared_ptr<AVF::CaptureVideoDataOutput>& CaptureOutputObject() const { return m_CaptureOutput; }
    void SetUserData(void* userData) { m_UserData = userData; }
    uint64_t Width() const { return m_Width; }
    uint64_t Height() const { return m_Height; }

private:
    std::shared_ptr<AVF::CaptureDevice> m_CaptureDevice;
    std::shared_ptr<AVF::CaptureSession> m_CaptureSession;
    std::shared_ptr<AVF::CaptureDeviceInput> m_CaptureInput;
    std::shared_ptr<AVF::CaptureVideoDataOutput> m_CaptureOutput;
    VideoSampling m_VideoSampling;
    bool m_SamplingInited = false;
    void* m_UserData = nullptr;
    uint64_t m_Width = 0, m_Height = 0;
};
