/*
 * Turns a target frame rate into a display link rate and a refresh interval, with separate rules
 * for creation and for later changes.
 */
#include "Classes/Olvex/ShellEngine.h"

int DisplayLinkFrameRate(int targetFrameRate)
{
    if (targetFrameRate < 1)
        return 30;
    return targetFrameRate > 60 ? 60 : targetFrameRate;
}

int DisplayLinkIntervalAtCreation(int targetFrameRate)
{
    // The rate is already between 1 and 60, so the interval is at least 1; a target of -1 gives
    // rate 30 and interval 2.
    return static_cast<int>(60.0f / static_cast<float>(DisplayLinkFrameRate(targetFrameRate)));
}

int DisplayLinkIntervalOnChange(int targetFrameRate)
{
    if (targetFrameRate <= 0)
        return 1;
    // The cast truncates: 24 gives 2.5 and so 2, while 120 gives 0.5 and so 0, which the next line
    // raises to 1.
    const int interval = static_cast<int>(60.0f / static_cast<float>(targetFrameRate));
    return interval < 1 ? 1 : interval;
}
