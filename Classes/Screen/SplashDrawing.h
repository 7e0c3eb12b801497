#pragma once
// What the window shows of the splash before the engine's first frame: the launch image as the
// splash view lays it out (turned with the view into the window's orientation, scaled to fill it)
// and the loading indicator over it, a gray arc of three quarters of a turn at the given angle
// (our drawing of the platform's spinner). Black where no image is. The shell puts the pixels on
// the main display with the display blit (DrawSplashOnMainDisplay). Main thread.

#include <cstdint>
#include <vector>

// width x height RGBA pixels of the window, top row first; empty when no splash is shown.
std::vector<uint8_t> ComposeSplashPixels(int width, int height, float indicatorTurns);

// Draws the composed splash into the main display's buffers and presents it (nothing without a
// splash, a display surface or a graphics device). Answers whether a frame was presented.
bool DrawSplashOnMainDisplay(float indicatorTurns);

// While the first scene loads nothing else presents: between these two, every wait of the main
// thread for the loading thread (the preload manager's) turns the animating indicator, a turn a
// second since it showed, and draws the splash again, at most 30 times a second.
void StartSplashTurnsWhileLoading();
void StopSplashTurnsWhileLoading();
