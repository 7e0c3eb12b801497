/*
 * Keeps one process-wide record of the screen that both the manager object and the shell's entry
 * points read and write. Requests for a resolution or orientation are only stored; the shell polls
 * them, and AppShellUpdateSurfaceSize later settles them against the size and orientation the view
 * reports. The first orientation is taken from the player settings, either when the manager is
 * created or when the settings arrive afterwards.
 */
#include "Classes/Screen/ScreenManager.h"

#include "Classes/Olvex/System/SystemInfo.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <utility>

namespace
{
// As a requested orientation, 5 follows the device; 1 to 4 name a fixed one.
constexpr int kOrientationAutoRotation = 5;
constexpr int kRefreshRate = 60;
constexpr int kIdleTimeoutSeconds = 15;

struct ScreenState
{
    int systemWidth = 0, systemHeight = 0;
    int screenWidth = 0, screenHeight = 0;
    // Zero or less means nothing is requested, and the surface's own size is used.
    int requestedWidth = -1, requestedHeight = -1;
    int currentOrientation = 0;
    int requestedOrientation = 0;
    bool idleTimerDisabled = false;
    // The settings' first orientation was requested (once per start).
    bool firstOrientationTaken = false;
};
ScreenState s_Screen;

bool IsPortrait(int o) { return o == 1 || o == 2; }
bool IsLandscape(int o) { return o == 3 || o == 4; }

// A requested resolution always takes the shape of the orientation it is shown in.
void UpdateRequestedResolutionForOrientation(int orientation)
{
    // References into the shared state, so the swap changes the stored request itself. A request
    // of 480x800 becomes 800x480 for orientation 3; orientation 0 is neither shape and leaves it
    // alone.
    int& w = s_Screen.requestedWidth;
    int& h = s_Screen.requestedHeight;
    if (w <= 0 || h <= 0)
        return;
    if ((IsPortrait(orientation) && h < w) || (IsLandscape(orientation) && w < h))
        std::swap(w, h);
}

// Auto-rotation has no shape of its own, so the orientation now shown stands in for it.
int OrientationToUpdateFor(int requested)
{
    return requested == kOrientationAutoRotation ? s_Screen.currentOrientation : requested;
}
} // namespace

// ================================================================ this platform

void ScreenManagerIPhone::SetRequestedResolution(int width, int height, int fullScreen, int refreshRate)
{
    // Only the request changes here; Width and Height keep their old values until the shell
    // reports a surface or screen size.
    ScreenManager::SetRequestedResolution(width, height, fullScreen, refreshRate);
    s_Screen.requestedWidth = width;
    s_Screen.requestedHeight = height;
    UpdateRequestedResolutionForOrientation(OrientationToUpdateFor(s_Screen.requestedOrientation));
}

ScreenResolution ScreenManagerIPhone::CurrentResolution() const
{
    return ScreenResolution{s_Screen.screenWidth, s_Screen.screenHeight, kRefreshRate};
}

int ScreenManagerIPhone::SleepTimeout() const { return s_Screen.idleTimerDisabled ? -1 : kIdleTimeoutSeconds; }
// Only -1 is told apart. Any other timeout enables the timer and is not kept, so setting 60 reads
// back as 15.
void ScreenManagerIPhone::SetSleepTimeout(int timeout) { s_Screen.idleTimerDisabled = timeout == -1; }
int ScreenManagerIPhone::Width() const { return s_Screen.screenWidth; }
int ScreenManagerIPhone::Height() const { return s_Screen.screenHeight; }
float ScreenManagerIPhone::Dpi() const { return DeviceDpi(); }

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    s_Screen.requestedOrientation = orientation;
    UpdateRequestedResolutionForOrientation(OrientationToUpdateFor(orientation));
}

int ScreenManagerIPhone::Orientation() const { return s_Screen.currentOrientation; }

// Changes nothing in the state; an orientation change goes through RequestOrientation.
void ScreenManagerIPhone::SetOrientation(int)
{
    ConsolePrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

namespace
{
// The first orientation comes from the settings, once: their value 4 starts with auto-rotation.
void TakeFirstOrientation(ScreenManager& manager)
{
    const PlayerSettings* settings = PlayerSettingsInstance();
    // Without settings the flag stays clear, so a later call can still take the orientation. Once
    // taken, applying settings again cannot override what scripts have requested since.
    if (settings == nullptr || s_Screen.firstOrientationTaken)
        return;
    s_Screen.firstOrientationTaken = true;
    // The settings number orientations differently: 4 there means auto-rotation, while 4 in the
    // screen state is a landscape orientation.
    if (settings->defaultScreenOrientation == 4)
        manager.RequestOrientation(kOrientationAutoRotation);
    else
        manager.RequestOrientationFromSetting(settings->defaultScreenOrientation);
}
} // namespace

void CreateScreenManager()
{
    if (ScreenManagerInstanceOrNull() != nullptr)
        return;
    ScreenManagerIPhone* manager = new ScreenManagerIPhone();
    manager->InitAllowedOrientations();
    TakeFirstOrientation(*manager);
    PublishScreenManager(manager);
}

void ApplyPlayerSettingsToScreenManager()
{
    if (ScreenManager* manager = ScreenManagerInstanceOrNull())
    {
        manager->InitAllowedOrientations();
        TakeFirstOrientation(*manager);
    }
}

// ================================================================ entry points

int AppShellUpdateSurfaceSize(int width, int height, int contentOrientation)
{
    s_Screen.systemWidth = width;
    s_Screen.systemHeight = height;
    s_Screen.currentOrientation = contentOrientation;
    // With orientation 0 the screen size and the requests stay as they were; only the reported
    // values are stored.
    if (contentOrientation == 0)
        return 0;
    // The surface's shape wins over a reported orientation that contradicts it: a 1136x640 surface
    // reported as 1 counts as 3, and a 640x1136 one reported as 3 counts as 2. A square surface
    // contradicts neither.
    if (height < width && IsPortrait(contentOrientation))
        s_Screen.currentOrientation = contentOrientation == 1 ? 3 : 4;
    else if (width < height && IsLandscape(contentOrientation))
        s_Screen.currentOrientation = contentOrientation == 3 ? 2 : 1;
    // Must follow the correction above and come before the screen size is taken, so that a
    // requested size is turned to the shape really shown.
    UpdateRequestedResolutionForOrientation(s_Screen.currentOrientation);
    // A fixed request gives way to what the view shows; auto-rotation survives, as overwriting it
    // would end it.
    if (s_Screen.requestedOrientation != kOrientationAutoRotation)
        s_Screen.requestedOrientation = s_Screen.currentOrientation;
    s_Screen.screenWidth = s_Screen.requestedWidth > 0 ? s_Screen.requestedWidth : width;
    s_Screen.screenHeight = s_Screen.requestedHeight > 0 ? s_Screen.requestedHeight : height;
    return s_Screen.currentOrientation;
}

void AppShellSetScreenSize(int width, int height)
{
    // Stored before the cameras are told, so the new size is already in place when they react.
    s_Screen.screenWidth = width;
    s_Screen.screenHeight = height;
    // Cameras with an automatic aspect follow the new shape.
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->ScreenSizeChanged();
}

void AppShellRequestedRenderSize(int* outWidth, int* outHeight)
{
    // Either pointer may be null when the caller wants one dimension only. A pending request is
    // reported at once, before any surface has been built for it.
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
    // A request of 0x0 is stored as such and, not being positive, makes later size updates fall
    // back to the surface's size. Without a manager the request is logged and dropped.
    if (ScreenManager* manager = ScreenManagerInstanceOrNull())
        manager->SetRequestedResolution(static_cast<int>(width), static_cast<int>(height), 1, -1);
}

// Gives a concrete orientation even under auto-rotation, so callers needing to tell the two apart
// use AppShellIsAutoRotation.
int AppShellRequestedOrientation()
{
    return s_Screen.requestedOrientation == kOrientationAutoRotation ? s_Screen.currentOrientation
                                                                     : s_Screen.requestedOrientation;
}

bool AppShellIsAutoRotation() { return s_Screen.requestedOrientation == kOrientationAutoRotation; }

bool AppShellIsOrientationEnabled(int orientation)
{
    const ScreenManager* manager = ScreenManagerInstanceOrNull();
    // The range check also keeps the shift count within 0..3.
    if (manager == nullptr || orientation < 1 || orientation > 4)
        return false;
    // Bit 0 stands for orientation 1, so orientation 3 tests the mask value 4.
    return (manager->AllowedOrientations() & (1u << (orientation - 1))) != 0;
}

void AppShellTurnDevice(bool showsLandscape)
{
    // The request names a fixed orientation, so it replaces auto-rotation if that was active.
    if (ScreenManager* manager = ScreenManagerInstanceOrNull())
        manager->RequestOrientation(showsLandscape ? 1 : 3);
}

void AppShellWaitForGpu()
{
    if (HasGfxDevice())
        CurrentGfxDevice().WaitForGpuIdle();
}

// Also clears firstOrientationTaken, so the settings' orientation is taken again at the next
// start. The manager object itself is untouched.
void ResetScreenState() { s_Screen = ScreenState{}; }
bool ScreenIdleTimerDisabled() { return s_Screen.idleTimerDisabled; }
