#pragma once
// The shell's own views over the game: the panels the shell puts in the window over the game view
// (the web page, the social screens) drawn onto each presented frame, as rectangles of their
// background colours, their text and their buttons' titles, each view's alpha multiplied into its
// subviews'. Hidden views and their subviews are not drawn; the game view, and the views it holds,
// are the engine's and are left to it. Text is laid out in the engine's dynamic fonts of the
// installed families and rasterised from their atlases.
//
// Main thread only (the present runs there). Failures: no window, no visible view, or a frame of
// no pixels draws nothing and answers false; a character no font has is left out.

#include <cstdint>

class View;
class Window;
struct OlvexDisplaySurfaceGLES;

// Draws the visible views of the window over the game view onto width x height RGBA pixels (top
// row first) that show the window's bounds. Answers whether any pixel was drawn.
bool ComposeShellViews(const Window& window, const View* gameView, uint8_t* rgbaTopRowFirst, int width, int height);

// Whether the window holds a view over the game view that shows anything.
bool HasShellViewsToDraw(const Window& window, const View* gameView);

// Before the surface's frame is presented: when the window shows views over the game view, the
// frame in the presented buffer is read, drawn over and put back. Answers whether it drew.
bool DrawShellViewsOverFrame(OlvexDisplaySurfaceGLES& surface, const Window& window, const View* gameView);
