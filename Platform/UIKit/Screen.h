#pragma once
// Screen: the display the application draws on. Headless there is one virtual screen whose
// size (in points), scale (pixels per point) and refresh rate are set by the caller; the
// defaults are the landscape phone screen the game is laid out for (kDefaultScreenPoints at
// kDefaultScreenScale: 1136 x 640 pixels) refreshing 60 times a second.
// Main thread only.

struct Size
{
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const Size&) const = default;
};

struct Point
{
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

struct Rect
{
    Point origin;
    Size size;
    bool Contains(Point p) const
    {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width && p.y < origin.y + size.height;
    }
    bool operator==(const Rect&) const = default;
};

inline constexpr Size kDefaultScreenPoints{568.0f, 320.0f};
inline constexpr float kDefaultScreenScale = 2.0f;

class Screen
{
public:
    static Screen& Main();

    // Points and scale of the virtual screen; a size or scale not above 0 is refused (false).
    bool Configure(Size points, float scale, int refreshRate = 60);

    Rect Bounds() const { return Rect{Point{}, m_Points}; }
    float Scale() const { return m_Scale; }
    // The bounds in pixels.
    Rect NativeBounds() const { return Rect{Point{}, Size{m_Points.width * m_Scale, m_Points.height * m_Scale}}; }
    int MaximumFramesPerSecond() const { return m_RefreshRate; }

private:
    Size m_Points = kDefaultScreenPoints;
    float m_Scale = kDefaultScreenScale;
    int m_RefreshRate = 60;
};
