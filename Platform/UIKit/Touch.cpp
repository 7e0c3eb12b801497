/*
 * Keeps the list of active touches and delivers each phase to the view a touch began on. Begin
 * hit-tests once and stores the view, so later phases go to it even when the point has left its
 * bounds. All phases pass through Deliver, which updates the touch, calls the view and drops the
 * touch once it has ended or been cancelled.
 */
#include "Platform/UIKit/Touch.h"

#include "Platform/UIKit/View.h"

#include <algorithm>

Point Touch::LocationInView(const View* inView) const
{
    if (inView == nullptr)
        return windowLocation;
    // The view's own origin in window coordinates. With the origin at (100, 50), a touch at (130,
    // 70) lies at (30, 20) in the view.
    const Point origin = inView->ConvertPoint(Point{}, nullptr);
    return Point{windowLocation.x - origin.x, windowLocation.y - origin.y};
}

Point Touch::PreviousLocationInView(const View* inView) const
{
    if (inView == nullptr)
        return previousWindowLocation;
    const Point origin = inView->ConvertPoint(Point{}, nullptr);
    return Point{previousWindowLocation.x - origin.x, previousWindowLocation.y - origin.y};
}

int TouchInjector::Begin(Point point, double timestamp)
{
    View* view = m_Window.HitTest(point);
    if (view == nullptr)
        return -1;
    const int id = m_NextId++;
    auto touch = std::make_unique<Touch>();
    touch->view = view;
    touch->windowLocation = point;
    // Equal to the current location, so a new touch starts with no movement.
    touch->previousWindowLocation = point;
    // Listed before the delivery, because Deliver looks the touch up by its id.
    m_Touches.push_back(Active{id, std::move(touch)});
    Deliver(id, TouchPhase::Began, point, timestamp);
    return id;
}

bool TouchInjector::Move(int id, Point point, double timestamp)
{
    return Deliver(id, TouchPhase::Moved, point, timestamp);
}

bool TouchInjector::End(int id, double timestamp)
{
    // The empty point is not used: only a move changes the location, so an ended touch keeps its
    // last one.
    return Deliver(id, TouchPhase::Ended, Point{}, timestamp);
}

bool TouchInjector::Cancel(int id, double timestamp)
{
    return Deliver(id, TouchPhase::Cancelled, Point{}, timestamp);
}

bool TouchInjector::Deliver(int id, TouchPhase phase, Point point, double timestamp)
{
    auto found = std::find_if(m_Touches.begin(), m_Touches.end(), [id](const Active& a) { return a.id == id; });
    if (found == m_Touches.end())
        return false;
    // The touch has its own allocation, so this pointer survives the list reallocating if a
    // handler begins another touch.
    Touch* touch = found->touch.get();
    touch->phase = phase;
    touch->timestamp = timestamp;
    if (phase == TouchPhase::Moved)
    {
        // Saved before the overwrite, so a view can work out the step from the two locations.
        touch->previousWindowLocation = touch->windowLocation;
        touch->windowLocation = point;
    }
    TouchEvent event;
    event.timestamp = timestamp;
    for (Active& active : m_Touches)
    {
        // Only one touch changes per event; the others are still listed in it, marked as not
        // moving.
        if (active.id != id)
            active.touch->phase = TouchPhase::Stationary;
        event.allTouches.push_back(active.touch.get());
    }
    const std::vector<Touch*> touches{touch};
    View* view = touch->view;
    switch (phase)
    {
    case TouchPhase::Began: view->TouchesBegan(touches, event); break;
    case TouchPhase::Moved: view->TouchesMoved(touches, event); break;
    case TouchPhase::Ended: view->TouchesEnded(touches, event); break;
    case TouchPhase::Cancelled: view->TouchesCancelled(touches, event); break;
    case TouchPhase::Stationary: break;
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
    {
        // The delivery may have touched the list; find the touch again.
        found = std::find_if(m_Touches.begin(), m_Touches.end(), [id](const Active& a) { return a.id == id; });
        if (found != m_Touches.end())
            m_Touches.erase(found);
    }
    return true;
}
