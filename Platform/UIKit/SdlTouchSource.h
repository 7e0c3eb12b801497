#pragma once
// SdlTouchSource: the desktop window's input as touches. The window's event loop hands every
// SDL event to HandleEvent; the left mouse button is one finger, and touch-screen fingers are
// fingers of their own. Each becomes a TouchInjector touch on the stand-in's window, so views
// receive them exactly as synthetic touches.
//
// Threads: main thread only (SDL delivers events there).
// Mouse events SDL made from touch-screen fingers, and finger events it made from the mouse,
// are ignored: each physical contact becomes exactly one touch.

#include "Platform/UIKit/Touch.h"

#include <cstdint>
#include <vector>

union SDL_Event;

class SdlTouchSource
{
public:
    // windowPixels: the SDL window's size in pixels; the stand-in window's bounds are points.
    SdlTouchSource(Window& window, Size windowPixels);

    // True when the event was input this source turned into a touch.
    bool HandleEvent(const SDL_Event& event);
    void SetWindowPixels(Size pixels) { m_Pixels = pixels; }
    size_t ActiveCount() const { return m_Injector.ActiveCount(); }

private:
    Point PixelsToPoint(float x, float y) const;
    Point NormalizedToPoint(float x, float y) const;
    void Press(int64_t key, Point point, double timestamp);
    void MoveTo(int64_t key, Point point, double timestamp);
    void Release(int64_t key, double timestamp, bool cancelled);

    struct Contact
    {
        int64_t key; // the mouse, or an SDL touch device and finger
        int touchId; // TouchInjector id
    };
    Window& m_Window;
    TouchInjector m_Injector;
    Size m_Pixels;
    std::vector<Contact> m_Contacts;
};
