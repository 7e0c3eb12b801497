#pragma once
// This platform's screen manager: the screen size, orientation, refresh rate and sleep timeout
// the engine sees, and the resolution and orientation scripts request. This platform never
// changes a display mode: the shell rebuilds its rendering surface at the requested size.
//
// Owns: one process-wide screen state (sizes reported by the view, the request, the
// orientations), shared by the screen manager object and the shell's entry points.
// Threads: main thread only.
// Failures: none; mode changes are accepted and reported as done without changing anything.

#include "Runtime/Rendering/Cameras/ScreenManager.h"

// Reads its answers from, and writes requests to, the process-wide screen state.
class ScreenManagerIPhone : public ScreenManager
{
public:
    void SetRequestedResolution(int width, int height, int fullScreen, int refreshRate) override;
    bool SetResolutionImmediate(int, int, bool, int) override { return true; }
    ScreenResolution CurrentResolution() const override;
    int SleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    int Width() const override;
    int Height() const override;
    float Dpi() const override;
    void RequestOrientation(int orientation) override;
    int Orientation() const override;
    void SetOrientation(int orientation) override;
};

// The start-up hook: makes this platform's manager, takes the allowed orientations from the
// player settings and publishes it in the engine's slot; creating twice keeps the first.
// DestroyScreenManager (Runtime/Rendering/Cameras/ScreenManager.h) is the shutdown hook.
void CreateScreenManager();
// The manager takes the player settings' allowed orientations and, the first time there are
// settings, their first orientation (the start-up calls it once it has loaded them: the manager
// is made before). Nothing without a manager or settings.
void ApplyPlayerSettingsToScreenManager();

// The shell's entry points over the screen state.
int AppShellUpdateSurfaceSize(int width, int height, int contentOrientation);
void AppShellSetScreenSize(int width, int height);
void AppShellRequestedRenderSize(int* outWidth, int* outHeight);
void AppShellRequestResolution(unsigned width, unsigned height);
int AppShellRequestedOrientation();
bool AppShellIsAutoRotation();
bool AppShellIsOrientationEnabled(int orientation);
// Ctrl+R in the desktop window turns the device: the other shape is requested as a script would
// request it (portrait while the interface shows landscape, else landscape left), and the next
// frame carries it out. Nothing without a manager.
void AppShellTurnDevice(bool showsLandscape);
// Waits until the current graphics device is idle (nothing without a device).
void AppShellWaitForGpu();

// Back to the state at process start (tests, and a restarted engine).
void ResetScreenState();
// The platform's idle timer: disabled means the screen never sleeps.
bool ScreenIdleTimerDisabled();
