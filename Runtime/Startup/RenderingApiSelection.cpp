/*
 * Turns the build's ordered graphics preferences into the shell's own API numbers in one pass,
 * keeping their order and duplicates.
 */
#include "Runtime/Startup/RenderingApiSelection.h"

#include <algorithm>

int SelectRenderingApis(const int* buildApis, int apiCount, int capacity, int* out)
{
    if (capacity < 1)
        return 0;
    // The limit counts entries read, not written: with capacity 2, {21, 16, 11} yields Metal
    // alone.
    const int considered = std::min(capacity, std::max(apiCount, 0));
    int written = 0;
    for (int i = 0; i < considered; ++i)
    {
        switch (buildApis[i])
        {
        case kBuildGraphicsMetal: out[written++] = kRenderingApiMetal; break;
        case kBuildGraphicsOpenGLES3: out[written++] = kRenderingApiOpenGLES3; break;
        case kBuildGraphicsOpenGLES2: out[written++] = kRenderingApiOpenGLES2; break;
        default: break;
        }
    }
    if (written == 0)
        out[written++] = kRenderingApiOpenGLES2;
    return written;
}
