#pragma once
// The screenshot request that the rendering surfaces poll once per frame, after rendering and
// before presenting. Nothing in this system places a request (the scripts have no screenshot
// call), so the poll answers false and the capture returns at once.
//
// Owns: the one request (its path text, null when nothing is pending).
// Threads: main thread (or the thread presenting the frame); no lock, the request never changes.

#include <cstdint>

struct ScreenshotRequest
{
    char* path;       // null when nothing is pending
    int32_t superSize;
};

const ScreenshotRequest& GetScreenshotRequest();
bool ScreenshotPending();
// Reads the finished frame when a request is pending; with none it touches nothing.
void CapturePendingScreenshot();
