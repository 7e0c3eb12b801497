#include "Runtime/Startup/Screenshot.h"

namespace
{
const ScreenshotRequest s_Request = {nullptr, 0};
} // namespace

const ScreenshotRequest& GetScreenshotRequest() { return s_Request; }

bool ScreenshotPending() { return s_Request.path != nullptr; }

void CapturePendingScreenshot()
{
    // No capture path exists in this system: nothing can make a request pending.
    if (s_Request.path == nullptr)
        return;
}
