#include "Classes/Screen/ScreenManager.h"

#include "Classes/Olvex/SystemInfo.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <utility>

namespace
{
constexpr int kOrientationAutoRotation = 5;
constexpr int kRefreshRate = 60;
constexpr int kIdleTimeoutSeconds = 15;

struct ScreenState
{
    int systemWidth = 0, systemHeight = 0;
    int screenWidth = 0, screenHeight = 0;
    int requestedWidth = -1, requestedHeight = -1;
    int currentOrientation = 0;
    int requestedOrientation = 0;
    bool idleTimerDisabled = false;
};
ScreenState s_Screen;
ScreenManager* s_Instance = nullptr;

bool IsPortrait(int o) { return o == 1 || o == 2; }
bool IsLandscape(int o) { return o == 3 || o == 4; }

// A requested resolution always takes the shape of the orientation it is shown in.
void UpdateRequestedResolutionForOrientation(int orientation)
{
    int& w = s_Screen.requestedWidth;
    int& h = s_Screen.requestedHeight;
    if (w <= 0 || h <= 0)
        return;
    if ((IsPortrait(orientation) && h < w) || (IsLandscape(orientation) && w < h))
        std::swap(w, h);
}

int OrientationToUpdateFor(int requested)
{
    return requested == kOrientationAutoRotation ? s_Screen.currentOrientation : requested;
}
} // namespace

// ================================================================ base

ScreenManager::ScreenManager()
{
    if (const PlayerSettings* settings = PlayerSettingsInstance())
    {
        const bool allowed[4] = {settings->allowedAutorotateToPortrait, settings->allowedAutorotateToPortraitUpsideDown,
                                 settings->allowedAutorotateToLandscapeLeft, settings->allowedAutorotateToLandscapeRight};
        for (int o = 1; o <= 4; ++o)
            if (allowed[o - 1])
                m_EnabledOrientations |= 1u << (o - 1);
    }
}

void ScreenManager::SetRequestedResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_PendingWidth = width;
    m_PendingHeight = height;
    m_PendingFullScreen = fullScreen ? 1 : 0;
    m_PendingRefreshRate = refreshRate;
}

bool ScreenManager::HasPendingRequest() const
{
    return m_PendingWidth != -1 || m_PendingHeight != -1 || m_PendingFullScreen != -1 || m_PendingRefreshRate != -1;
}

void ScreenManager::ApplyRequestedResolution()
{
    if (!HasPendingRequest())
        return;
    const ScreenResolution current = GetCurrentResolution();
    SetResolutionImmediate(m_PendingWidth != -1 ? m_PendingWidth : current.width,
                           m_PendingHeight != -1 ? m_PendingHeight : current.height,
                           m_PendingFullScreen != -1 ? m_PendingFullScreen != 0 : IsFullScreen(),
                           m_PendingRefreshRate != -1 ? m_PendingRefreshRate : current.refreshRate);
    m_PendingWidth = m_PendingHeight = m_PendingFullScreen = m_PendingRefreshRate = -1;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int) { return false; }
ScreenResolution ScreenManager::GetCurrentResolution() const { return ScreenResolution{}; }
int ScreenManager::GetScreenTimeout() const { return 0; }
void ScreenManager::SetScreenTimeout(int) {}
int ScreenManager::GetWidth() const { return 0; }
int ScreenManager::GetHeight() const { return 0; }
float ScreenManager::GetDPI() const { return 0.0f; }
void ScreenManager::RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
int ScreenManager::GetScreenOrientation() const { return 0; }
void ScreenManager::SetScreenOrientation(int) {}

void ScreenManager::SetOrientationEnabled(uint32_t orientationBits, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= orientationBits;
    else
        m_EnabledOrientations &= ~orientationBits;
    // Re-evaluating the interface orientation belongs to the view controllers; headless there
    // is no user rotation to re-evaluate.
}

// ================================================================ this platform

void ScreenManagerIPhone::SetRequestedResolution(int width, int height, bool fullScreen, int refreshRate)
{
    ScreenManager::SetRequestedResolution(width, height, fullScreen, refreshRate);
    s_Screen.requestedWidth = width;
    s_Screen.requestedHeight = height;
    UpdateRequestedResolutionForOrientation(OrientationToUpdateFor(s_Screen.requestedOrientation));
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return ScreenResolution{s_Screen.screenWidth, s_Screen.screenHeight, kRefreshRate};
}

int ScreenManagerIPhone::GetScreenTimeout() const { return s_Screen.idleTimerDisabled ? -1 : kIdleTimeoutSeconds; }
void ScreenManagerIPhone::SetScreenTimeout(int timeout) { s_Screen.idleTimerDisabled = timeout == -1; }
int ScreenManagerIPhone::GetWidth() const { return s_Screen.screenWidth; }
int ScreenManagerIPhone::GetHeight() const { return s_Screen.screenHeight; }
float ScreenManagerIPhone::GetDPI() const { return DeviceDpi(); }

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    s_Screen.requestedOrientation = orientation;
    UpdateRequestedResolutionForOrientation(OrientationToUpdateFor(orientation));
}

int ScreenManagerIPhone::GetScreenOrientation() const { return s_Screen.currentOrientation; }

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    ConsolePrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

ScreenManager* ScreenManagerInstance() { return s_Instance; }

void CreateScreenManager()
{
    if (s_Instance == nullptr)
        s_Instance = new ScreenManagerIPhone();
}

void DestroyScreenManager()
{
    delete s_Instance;
    s_Instance = nullptr;
}

// ================================================================ entry points

int AppShellUpdateSurfaceSize(int width, int height, int contentOrientation)
{
    s_Screen.systemWidth = width;
    s_Screen.systemHeight = height;
    s_Screen.currentOrientation = contentOrientation;
    if (contentOrientation == 0)
        return 0;
    if (height < width && IsPortrait(contentOrientation))
        s_Screen.currentOrientation = contentOrientation == 1 ? 3 : 4;
    else if (width < height && IsLandscape(contentOrientation))
        s_Screen.currentOrientation = contentOrientation == 3 ? 2 : 1;
    UpdateRequestedResolutionForOrientation(s_Screen.currentOrientation);
    if (s_Screen.requestedOrientation != kOrientationAutoRotation)
        s_Screen.requestedOrientation = s_Screen.currentOrientation;
    s_Screen.screenWidth = s_Screen.requestedWidth > 0 ? s_Screen.requestedWidth : width;
    s_Screen.screenHeight = s_Screen.requestedHeight > 0 ? s_Screen.requestedHeight : height;
    return s_Screen.currentOrientation;
}

void AppShellSetScreenSize(int width, int height)
{
    // Cameras with automatic aspect follow the size once the camera registry exists.
    s_Screen.screenWidth = width;
    s_Screen.screenHeight = height;
}

void AppShellRequestedRenderSize(int* outWidth, int* outHeight)
{
    if (outWidth != nullptr)
        *outWidth = s_Screen.requestedWidth > 0 ? s_Screen.requestedWidth : s_Screen.screenWidth;
    if (outHeight != nullptr)
        *outHeight = s_Screen.requestedHeight > 0 ? s_Screen.requestedHeight : s_Screen.screenHeight;
}

void AppShellRequestResolution(unsigned width, unsigned height)
{
    if (width != 0 && height != 0)
        ConsolePrintf("Requesting Resolution: %ux%u\n", width, height);
    else
        ConsolePrintf("Requesting Native Resolution\n");
    if (s_Instance != nullptr)
        s_Instance->SetRequestedResolution(static_cast<int>(width), static_cast<int>(height), true, -1);
}

int AppShellRequestedOrientation()
{
    return s_Screen.requestedOrientation == kOrientationAutoRotation ? s_Screen.currentOrientation
                                                                     : s_Screen.requestedOrientation;
}

bool AppShellIsAutoRotation() { return s_Screen.requestedOrientation == kOrientationAutoRotation; }

bool AppShellIsOrientationEnabled(int orientation)
{
    if (s_Instance == nullptr || orientation < 1 || orientation > 4)
        return false;
    return (s_Instance->GetEnabledOrientations() & (1u << (orientation - 1))) != 0;
}

void ResetScreenState() { s_Screen = ScreenState{}; }
bool ScreenIdleTimerDisabled() { return s_Screen.idleTimerDisabled; }
