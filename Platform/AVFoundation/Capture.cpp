/*
 * Models a capture API on a machine that offers no camera: the device list comes back empty and
 * making an input fails with a reason, so a caller reaches its no-camera path through the ordinary
 * calls. A session still keeps lists of inputs and outputs and answers preset questions from them.
 * Starting it leaves it stopped with a runtime error set.
 */
#include "Platform/AVFoundation/AVFoundation.h"

#include <algorithm>

namespace AVF
{
const char* const kCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
const char* const kCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const kCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const char* const kCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
const char* const kCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

bool CaptureDevice::LockForConfiguration()
{
    // A second lock is refused, not counted, so the holder has to clear the flag before another
    // caller can succeed. The flag is tested and set in two plain steps, with no waiting.
    if (locked)
        return false;
    locked = true;
    return true;
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevicesWithMediaTypeVideo() { return {}; }

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::Make(const std::shared_ptr<CaptureDevice>& device, std::string* error)
{
    // Both outcomes return null; the text alone tells a missing device from one that cannot be
    // opened.
    if (error != nullptr)
        *error = device == nullptr ? "No device" : "The capture device is not available";
    return nullptr;
}

bool CaptureSession::CanSetSessionPreset(const std::string& preset) const
{
    // With inputs attached, each one's device must list the preset; with none, the session's own
    // list decides.
    if (!m_Inputs.empty())
    {
        return std::all_of(m_Inputs.begin(), m_Inputs.end(), [&](const std::shared_ptr<CaptureDeviceInput>& input) {
            const auto& presets = input->Device()->supportedPresets;
            return std::find(presets.begin(), presets.end(), preset) != presets.end();
        });
    }
    return std::find(m_UsablePresets.begin(), m_UsablePresets.end(), preset) != m_UsablePresets.end();
}

void CaptureSession::AddInput(std::shared_ptr<CaptureDeviceInput> input)
{
    if (input != nullptr)
        m_Inputs.push_back(std::move(input));
}

void CaptureSession::AddOutput(std::shared_ptr<CaptureVideoDataOutput> output)
{
    if (output != nullptr)
        m_Outputs.push_back(std::move(output));
}

void CaptureSession::RemoveInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    // Compares pointers, so an input added twice loses both entries and an unknown one changes
    // nothing.
    m_Inputs.erase(std::remove(m_Inputs.begin(), m_Inputs.end(), input), m_Inputs.end());
}

void CaptureSession::RemoveOutput(const std::shared_ptr<CaptureVideoDataOutput>& output)
{
    m_Outputs.erase(std::remove(m_Outputs.begin(), m_Outputs.end(), output), m_Outputs.end());
}

void CaptureSession::StartRunning()
{
    m_Running = false;
    m_RuntimeError = "No capture hardware on this machine";
}
} // namespace AVF
