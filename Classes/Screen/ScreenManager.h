#pragma once
// The engine's screen manager: the screen size, orientation, refresh rate and sleep timeout
// the engine sees, and the resolution and orientation scripts request. This platform never
// changes a display mode: the shell rebuilds its rendering surface at the requested size.
//
// Owns: one process-wide screen state (sizes reported by the view, the request, the
// orientations), shared by the screen manager object and the shell's entry points.
// Threads: main thread only.
// Failures: none; mode changes are accepted and reported as done without changing anything.

#include <cstdint>

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The engine-side base: the pending request, the requested orientation and the orientations
// enabled for auto-rotation (bit 1 << (o - 1) for orientation o).
class ScreenManager
{
public:
    ScreenManager();
    virtual ~ScreenManager() = default;

    virtual void SetRequestedResolution(int width, int height, bool fullScreen, int refreshRate);
    // Applies and clears the pending request, unset values taken from the current state.
    void ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual ScreenResolution GetCurrentResolution() const;

    virtual int GetScreenTimeout() const;
    virtual void SetScreenTimeout(int timeout);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual float GetDPI() const;
    virtual bool IsFullScreen() const { return true; }

    virtual void RequestOrientation(int orientation);
    virtual int GetScreenOrientation() const;
    virtual void SetScreenOrientation(int orientation);
    virtual void SetOrientationEnabled(uint32_t orientationBits, bool enabled);

    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    uint32_t GetEnabledOrientations() const { return m_EnabledOrientations; }
    bool HasPendingRequest() const;

protected:
    int m_PendingWidth = -1;
    int m_PendingHeight = -1;
    int m_PendingFullScreen = -1;
    int m_PendingRefreshRate = -1;
    int m_RequestedOrientation = 0;
    uint32_t m_EnabledOrientations = 0;
};

// Reads its answers from, and writes requests to, the process-wide screen state.
class ScreenManagerIPhone : public ScreenManager
{
public:
    void SetRequestedResolution(int width, int height, bool fullScreen, int refreshRate) override;
    bool SetResolutionImmediate(int, int, bool, int) override { return true; }
    ScreenResolution GetCurrentResolution() const override;
    int GetScreenTimeout() const override;
    void SetScreenTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    void SetScreenOrientation(int orientation) override;
};

// Null before start-up made it and after shutdown.
ScreenManager* ScreenManagerInstance();
// The start-up and shutdown hooks; creating twice keeps the first.
void CreateScreenManager();
void DestroyScreenManager();

// The shell's entry points over the screen state.
int AppShellUpdateSurfaceSize(int width, int height, int contentOrientation);
void AppShellSetScreenSize(int width, int height);
void AppShellRequestedRenderSize(int* outWidth, int* outHeight);
void AppShellRequestResolution(unsigned width, unsigned height);
int AppShellRequestedOrientation();
bool AppShellIsAutoRotation();
bool AppShellIsOrientationEnabled(int orientation);

// Back to the state at process start (tests, and a restarted engine).
void ResetScreenState();
// The platform's idle timer: disabled means the screen never sleeps.
bool ScreenIdleTimerDisabled();
