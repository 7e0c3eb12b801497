/*
 * Holds one process-wide screen, built on first use, whose settings change together or not at all.
 */
#include "Platform/UIKit/Screen.h"

Screen& Screen::Main()
{
    static Screen screen;
    return screen;
}

bool Screen::Configure(Size points, float scale, int refreshRate)
{
    // The negated comparisons also refuse NaN.
    if (!(points.width > 0.0f) || !(points.height > 0.0f) || !(scale > 0.0f) || refreshRate <= 0)
        return false;
    m_Points = points;
    m_Scale = scale;
    m_RefreshRate = refreshRate;
    return true;
}
