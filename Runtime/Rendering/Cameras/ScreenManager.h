#pragma once
// ScreenManager: the engine's one answer to what the screen is (size, density, orientation,
// sleep timeout, cursor and focus flags) and the holder of resolution and orientation requests,
// which the player loop applies once per frame after rendering. This is the base with its
// defaults; the platform subclass (Classes/Screen) answers with the display's values.
//
// Owns: the pending request and the orientation state. The process-wide slot below holds the one
// instance from engine start-up (the shell's create hook) to shutdown.
// Threads: main thread only.
// Failures: none; the base refuses an immediate resolution change by answering false.

#include <cstdint>

class LowerResBlitTexture;

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

struct ScreenResolutionList
{
    const ScreenResolution* items = nullptr;
    int count = 0;
};

// Allowed-orientation bits.
enum : uint32_t
{
    kAllowPortrait = 1,
    kAllowPortraitUpsideDown = 2,
    kAllowLandscapeLeft = 4,
    kAllowLandscapeRight = 8,
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // fullScreen: -1 not requested, 1 full screen, any other value windowed.
    virtual void SetRequestedResolution(int width, int height, int fullScreen, int refreshRate);
    // False when nothing is requested; otherwise the unrequested values come from the current
    // state, the change is made and the request cleared.
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual ScreenResolutionList Resolutions() const { return {}; }
    virtual ScreenResolution CurrentResolutionEntry() const { return CurrentResolution(); }
    virtual ScreenResolution CurrentResolution() const;
    virtual bool CursorVisible() const { return true; }
    virtual void SetCursorVisible(bool) {}
    virtual bool CursorLocked() const { return false; }
    virtual void SetCursorLocked(bool) {}
    virtual bool FirstFlag() const { return true; }
    virtual void SetFirstFlag(bool) {}
    // Seconds before the screen dims; -1 never.
    virtual int SleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool SecondFlag() const { return true; }
    virtual void SetSecondFlag(bool) {}
    virtual bool PointerInside() const { return m_PointerInside; }
    virtual void SetPointerInside(bool inside);
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual float Dpi() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual int FurtherQuery() const { return 0; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    // 1 portrait, 2 upside down, 3 landscape left, 4 landscape right.
    virtual int Orientation() const { return m_Orientation; }
    virtual void SetOrientation(int orientation) { m_Orientation = orientation; }
    virtual void SetAllowedOrientation(uint32_t bit, bool allowed);

    // The player settings' four auto-rotation switches.
    void InitAllowedOrientations();
    // "defaultScreenOrientation" 0, 1, 2, 3 requests 1, 2, 4, 3; anything else nothing.
    void RequestOrientationFromSetting(int value);
    // Losing focus unlocks the cursor.
    void SetFocus(bool focus);

    bool HasFocus() const { return m_Focus; }
    int RequestedOrientation() const { return m_RequestedOrientation; }
    uint32_t AllowedOrientations() const { return m_AllowedOrientations; }
    bool HasPendingRequest() const;
    // The texture the shell's present path samples a lower-resolution frame through: made on
    // first use (hidden, hide flags 61) and kept; null without an object system.
    class LowerResBlitTexture* LowerResBlitTexture();

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    int m_Reserved = 0;
    bool m_First = true;
    bool m_Focus = true;
    bool m_PointerInside = false;
    bool m_FullScreen = false;
    uint32_t m_AllowedOrientations = 0;
    int m_Orientation = 1;
    int m_RequestedOrientation = 0;
    int32_t m_LowerResBlitTexture = 0; // instance id
};

// The view controllers' reaction to a change of the allowed set; the shell installs it.
void SetAllowedOrientationsChangedHook(void (*hook)());

// The process-wide slot. The shell's create hook constructs its subclass and publishes it here
// once construction has finished; DestroyScreenManager deletes it (a second call does nothing).
void PublishScreenManager(ScreenManager* manager);
void DestroyScreenManager();
// For code that runs only while the engine is initialised (never null there).
ScreenManager* ScreenManagerInstance();
// For the frame's render step, which checks for none first.
ScreenManager* ScreenManagerInstanceOrNull();

// The screen's cursor steps of the frame and of the player's stop: every frame the pointer is
// inside the window while the input manager's mouse position lies within the screen (edges
// included); a full pause puts it outside and resets the cursor state (shown, unlocked), as the
// player's stop does. Installed into the player loop's and start-up's services with the
// rendering classes.
void InstallScreenCursorServices();
