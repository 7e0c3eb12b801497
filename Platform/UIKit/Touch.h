#pragma once
// Touch: one finger on the screen as views receive it, and TouchInjector, the synthetic
// touch source that tests and the headless client use in place of a touch screen.
// Main thread only.

#include "Platform/UIKit/Screen.h"

#include <cstdint>
#include <memory>
#include <vector>

class View;
class Window;

enum class TouchPhase : int
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4,
};

enum class TouchType : int
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

struct Touch
{
    View* view = nullptr; // the view hit when the touch began; it receives every phase
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
    Point windowLocation;
    Point previousWindowLocation;
    int tapCount = 1;
    double timestamp = 0.0;
    float force = 1.0f;
    float maximumPossibleForce = 1.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;

    // The location in the given view's coordinates (null: the window's).
    Point LocationInView(const View* inView) const;
    Point PreviousLocationInView(const View* inView) const;
};

struct TouchEvent
{
    double timestamp = 0.0;
    std::vector<Touch*> allTouches; // every touch on the screen, the delivered ones included
};

class TouchInjector
{
public:
    explicit TouchInjector(Window& window) : m_Window(window) {}

    // Puts a finger down at the point (window coordinates). Answers the touch id, or -1
    // when no view takes touches there (nothing is delivered).
    int Begin(Point point, double timestamp);
    // False for an id that is not down.
    bool Move(int id, Point point, double timestamp);
    bool End(int id, double timestamp);
    bool Cancel(int id, double timestamp);
    size_t ActiveCount() const { return m_Touches.size(); }

private:
    struct Active
    {
        int id;
        std::unique_ptr<Touch> touch;
    };
    bool Deliver(int id, TouchPhase phase, Point point, double timestamp);

    Window& m_Window;
    std::vector<Active> m_Touches;
    int m_NextId = 0;
};
