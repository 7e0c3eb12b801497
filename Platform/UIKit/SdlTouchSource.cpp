/*
 * Turns SDL mouse and finger events into touches through a TouchInjector. HandleEvent picks a
 * contact key and a position in the window's points; Press, MoveTo and Release then use m_Contacts
 * to get from that key to the injector's touch id. A contact is listed from a press that hit a
 * view until its release, so moves and releases of unlisted keys do nothing.
 */
#include "Platform/UIKit/SdlTouchSource.h"

#include "Platform/UIKit/View.h"

#include <SDL.h>

#include <algorithm>

namespace
{
// The mouse's contact key; finger keys mix the SDL touch device with the finger id.
constexpr int64_t kMouseKey = -1;

int64_t FingerKey(const SDL_TouchFingerEvent& finger)
{
    // The unsigned arithmetic wraps on overflow, and the mask clears the sign bit, so a finger key
    // is never negative and cannot equal kMouseKey. Device 2 with finger 5 gives 2 * 1000003 + 5 =
    // 2000011.
    return static_cast<int64_t>(static_cast<uint64_t>(finger.touchId) * 1000003u + static_cast<uint64_t>(finger.fingerId)) &
           INT64_MAX;
}

double Seconds(uint32_t milliseconds) { return static_cast<double>(milliseconds) / 1000.0; }
} // namespace

SdlTouchSource::SdlTouchSource(Window& window, Size windowPixels)
    : m_Window(window), m_Injector(window), m_Pixels(windowPixels)
{
}

Point SdlTouchSource::PixelsToPoint(float x, float y) const
{
    const Size points = m_Window.Bounds().size;
    // With bounds 568 points wide and a window of 1136 pixels the factor is 0.5, so a mouse x of
    // 300 becomes 150. A zero pixel size falls back to 1 instead of dividing by zero.
    const float sx = m_Pixels.width > 0.0f ? points.width / m_Pixels.width : 1.0f;
    const float sy = m_Pixels.height > 0.0f ? points.height / m_Pixels.height : 1.0f;
    return Point{x * sx, y * sy};
}

Point SdlTouchSource::NormalizedToPoint(float x, float y) const
{
    // SDL reports finger positions as fractions of the window, so the pixel size plays no part
    // here.
    const Size points = m_Window.Bounds().size;
    return Point{x * points.width, y * points.height};
}

void SdlTouchSource::Press(int64_t key, Point point, double timestamp)
{
    // A second press of a contact still down (a lost release) ends the old touch first.
    Release(key, timestamp, true);
    // The injector answers -1 when the point hits no view; that contact is not listed, and its
    // later events find nothing.
    const int id = m_Injector.Begin(point, timestamp);
    if (id >= 0)
        m_Contacts.push_back(Contact{key, id});
}

void SdlTouchSource::MoveTo(int64_t key, Point point, double timestamp)
{
    // Press releases a key before listing it again, so at most one contact matches.
    for (const Contact& contact : m_Contacts)
        if (contact.key == key)
            m_Injector.Move(contact.touchId, point, timestamp);
}

void SdlTouchSource::Release(int64_t key, double timestamp, bool cancelled)
{
    auto found = std::find_if(m_Contacts.begin(), m_Contacts.end(), [key](const Contact& c) { return c.key == key; });
    if (found == m_Contacts.end())
        return;
    // Copied first because the erase invalidates the iterator; the contact is already gone when
    // the injector calls the view.
    const int id = found->touchId;
    m_Contacts.erase(found);
    if (cancelled)
        m_Injector.Cancel(id, timestamp);
    else
        m_Injector.End(id, timestamp);
}

bool SdlTouchSource::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return false;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            Press(kMouseKey, PixelsToPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y)),
                  Seconds(event.button.timestamp));
        else
            Release(kMouseKey, Seconds(event.button.timestamp), false);
        return true;
    case SDL_MOUSEMOTION:
        // Motion without the left button held is mere hovering, which has no touch to move.
        if (event.motion.which == SDL_TOUCH_MOUSEID || (event.motion.state & SDL_BUTTON_LMASK) == 0)
            return false;
        MoveTo(kMouseKey, PixelsToPoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)),
               Seconds(event.motion.timestamp));
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID)
            return false;
        const int64_t key = FingerKey(event.tfinger);
        const Point point = NormalizedToPoint(event.tfinger.x, event.tfinger.y);
        const double timestamp = Seconds(event.tfinger.timestamp);
        if (event.type == SDL_FINGERDOWN)
            Press(key, point, timestamp);
        else if (event.type == SDL_FINGERMOTION)
            MoveTo(key, point, timestamp);
        else
            Release(key, timestamp, false);
        return true;
    }
    case SDL_WINDOWEVENT:
        // Leaving the window with the button held would leave a finger down for good.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            while (!m_Contacts.empty())
                Release(m_Contacts.back().key, Seconds(event.window.timestamp), true);
        // Left unclaimed, so the caller can still pass window events to another handler.
        return false;
    default: return false;
    }
}
