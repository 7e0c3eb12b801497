/*
 * Builds a capture session from a device, picks the preset and frame-rate range nearest to the
 * request, and turns each arriving sample into a texture for the engine's callback. InitCapture
 * must succeed before Start has a session to run; Pause only halts that session, while Stop
 * dismantles it, so that a new InitCapture is needed afterwards. The frame callback and the
 * authorisation query are shared by the whole process, whereas the user data handed along with
 * each texture belongs to one controller.
 */
#include "Classes/Olvex/Kits/CameraCapture.h"

#include "Services/Logging/Logging.h"

#include <cmath>
#include <cstdlib>

namespace
{
CameraFrameCallback g_CameraFrameCallback = nullptr;
MediaAuthorizationQuery g_CameraAuthorization = nullptr;
constexpr int kCameraAccessDenied = 2;

struct CapturePresetRow
{
    int width;
    // Holds the address of the preset constant, which is read only when a row is tried.
    const char* const* preset;
};
// Looked up once for the process, in width order.
const CapturePresetRow kCapturePresets[] = {
    {352, &AVF::kCaptureSessionPreset352x288},
    {640, &AVF::kCaptureSessionPreset640x480},
    {1280, &AVF::kCaptureSessionPreset1280x720},
    {1920, &AVF::kCaptureSessionPreset1920x1080},
};
} // namespace

void SetCameraFrameCallback(CameraFrameCallback callback) { g_CameraFrameCallback = callback; }
void SetMediaAuthorizationQuery(MediaAuthorizationQuery query) { g_CameraAuthorization = query; }

CameraCaptureController::~CameraCaptureController() { Stop(); }

bool CameraCaptureController::InitCapture(const std::shared_ptr<AVF::CaptureDevice>& device, int width, int height, float fps)
{
    if (g_CameraAuthorization != nullptr && g_CameraAuthorization() == kCameraAccessDenied)
        return false;
    // Set before the frame rate is chosen, since PickFrameRateRange reads the active format from
    // this member and not from the argument.
    m_CaptureDevice = device;
    m_CaptureInput = AVF::CaptureDeviceInput::Make(device, nullptr);
    m_CaptureOutput = std::make_shared<AVF::CaptureVideoDataOutput>();
    if (m_CaptureInput == nullptr || m_CaptureOutput == nullptr)
        return false;
    m_CaptureOutput->alwaysDiscardsLateVideoFrames = true;
    if (device->LockForConfiguration())
    {
        if (const AVF::FrameRateRange* range = PickFrameRateRange(fps))
        {
            // When a range is found but the device does not answer frame durations, the rate is
            // left alone; the output's own limit below is used only when there is no range.
            if (device->answersFrameDurations)
            {
                device->activeVideoMinFrameDuration = range->minFrameDuration;
                device->activeVideoMaxFrameDuration = range->maxFrameDuration;
            }
        }
        else
            m_CaptureOutput->minFrameDuration = AVF::MediaTime{1, int32_t(fps), 1, 0};
        device->UnlockForConfiguration();
    }
    m_CaptureOutput->SetSampleBufferDelegate([this](const std::shared_ptr<AVF::SampleBuffer>& sample) {
        if (sample != nullptr)
            CaptureOutput(*sample);
    });
    m_CaptureOutput->pixelFormat = AVF::kPixelFormatBGRA;
    m_CaptureSession = std::make_shared<AVF::CaptureSession>();
    m_CaptureSession->AddInput(m_CaptureInput);
    m_CaptureSession->AddOutput(m_CaptureOutput);
    // The picker asks m_CaptureSession which presets it can use, so the session has to exist, with
    // its input and output attached, before this line.
    m_CaptureSession->SetSessionPreset(PickPresetFromWidth(width, height));
    VideoSamplingInit(&m_VideoSampling);
    m_SamplingInited = true;
    m_Width = m_Height = 0;
    return true;
}

void CameraCaptureController::Start()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->StartRunning();
}

void CameraCaptureController::Pause()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->StopRunning();
}

// Can be called repeatedly, and after an InitCapture that returned early: each part is checked or
// simply reset, and the sampler is released only if it was set up. The destructor relies on this.
void CameraCaptureController::Stop()
{
    if (m_CaptureSession != nullptr)
    {
        m_CaptureSession->StopRunning();
        m_CaptureSession->RemoveInput(m_CaptureInput);
        m_CaptureSession->RemoveOutput(m_CaptureOutput);
    }
    m_CaptureDevice.reset();
    m_CaptureInput.reset();
    m_CaptureOutput.reset();
    m_CaptureSession.reset();
    if (m_SamplingInited)
        VideoSamplingRelease(&m_VideoSampling);
    m_SamplingInited = false;
}

std::string CameraCaptureController::PickPresetFromWidth(int width, int)
{
    // Far enough from real widths that the first usable row wins. For width 800 the distances are
    // 448, 160, 480 and 1120, so 640x480 is chosen. For 960 both 640 and 1280 are 320 away, and
    // the strict comparison keeps the earlier 640.
    int best = -10000;
    const char* preset = nullptr;
    for (const CapturePresetRow& row : kCapturePresets)
    {
        if (std::abs(width - row.width) < std::abs(width - best) && m_CaptureSession != nullptr &&
            m_CaptureSession->CanSetSessionPreset(*row.preset))
        {
            best = row.width;
            preset = *row.preset;
        }
    }
    if (preset != nullptr)
        return preset;
    OLVEX_LOG("Cannot pick capture preset");
    return AVF::kCaptureSessionPresetHigh;
}

const AVF::FrameRateRange* CameraCaptureController::PickFrameRateRange(float fps)
{
    if (m_CaptureDevice == nullptr || m_CaptureDevice->activeFormat == nullptr)
        return nullptr;
    const auto& ranges = m_CaptureDevice->activeFormat->videoSupportedFrameRateRanges;
    const AVF::FrameRateRange* kept = nullptr;
    double keptDistance = 0.0;
    for (const AVF::FrameRateRange& range : ranges)
    {
        // The distance is measured to the nearest rate inside the range, so it is 0 when fps lies
        // within it. For 60 fps, ranges 1-30 and 2-50 are 30 and 10 away and the second is kept;
        // for 24 fps both give 0 and the first stays.
        const double clamped = fps > range.maxFrameRate ? range.maxFrameRate : fps > range.minFrameRate ? fps : range.minFrameRate;
        const double distance = std::fabs(fps - clamped);
        if (kept == nullptr || distance < keptDistance)
        {
            // Points into the active format's own list, so the result is good only as long as that
            // format and its list stay unchanged.
            kept = &range;
            keptDistance = distance;
        }
    }
    if (kept == nullptr)
        OLVEX_LOG("Cannot pick frame rate range");
    return kept;
}

void CameraCaptureController::CaptureOutput(const AVF::SampleBuffer& sample)
{
    int width = 0, height = 0;
    const uintptr_t texture = VideoSamplingTakeSample(&m_VideoSampling, sample, &width, &height);
    // The size is stored before the callback runs, so that code reading Width and Height from
    // inside it sees the size of this frame.
    m_Width = uint64_t(width);
    m_Height = uint64_t(height);
    if (g_CameraFrameCallback != nullptr)
        g_CameraFrameCallback(texture, m_UserData);
}
