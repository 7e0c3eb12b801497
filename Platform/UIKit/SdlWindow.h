#pragma once
// SdlWindow: the desktop window the client can run in instead of headless. SDL2 opens it on the
// X display; the OpenGL ES context draws into it through EGL (GlesPlatformAttachWindow), and its
// events go to an SdlTouchSource, which turns them into touches on the stand-in's window, and to
// a handler of the keys; a message the player must read goes into the system's message box. The
// window takes the stand-in window's size whenever that changes (a turned interface swaps it).
// Threads: main thread only.

#include "Platform/UIKit/Screen.h"

#include <cstdint>

class SdlTouchSource;
class Window;
struct SDL_Window;
union SDL_Event;

// The X11 window behind an SDL window, 0 for another kind (kept in its own file: the X headers
// clash with the stand-in's names).
uintptr_t SdlX11WindowOf(SDL_Window* window);

class SdlWindow
{
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // A window of the given pixel size; false with a report when SDL has no video (no display).
    bool Open(const char* title, uint32_t width, uint32_t height);
    // The native (X11) window, 0 before Open.
    uintptr_t NativeWindow() const { return m_Native; }
    // The window's size in pixels (zero before Open).
    Size PixelSize() const;
    // When the stand-in window's bounds at `scale` differ from this window's pixel size, this
    // window takes that size, keeping its centre, and the touch source (may be null) maps its
    // pixels onto the new bounds; true when it resized.
    bool FollowWindow(const Window& window, float scale, SdlTouchSource* touches);
    // Hands every pending event to the touch source (may be null), and what it did not take to
    // `keys` (may be null); false once the user closed the window.
    bool Pump(SdlTouchSource* touches, bool (*keys)(const SDL_Event&) = nullptr);
    // The system's error message box over the window (before Open: over the desktop), with one OK
    // button; returns once the user dismissed it (its OK, Return or Escape). False with a report
    // when the system shows none (on X11 the box needs the X server's core fonts, package
    // xfonts-base).
    bool ShowMessage(const char* title, const char* text);

private:
    SDL_Window* m_Window = nullptr;
    uintptr_t m_Native = 0;
    bool m_VideoStarted = false;
};
