#pragma once
// The writer's movie clip: two seconds of moving colour bars at 160 x 120, 25 frames a second,
// MPEG-4 video in an MP4 file (Platform/AVFoundation's movie writer). No scene plays it; tests
// and script code play it through the shell's video player, and compare frames with the drawing.

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kVideoClipWidth = 160;
inline constexpr int kVideoClipHeight = 120;
inline constexpr int kVideoClipFramesPerSecond = 25;
inline constexpr int kVideoClipFrameCount = 50;

// Frame i of the clip, BGRA top row first: four flat vertical bars that move 4 pixels right per
// frame over a band whose grey level counts the frame.
void DrawVideoClipFrame(int frame, uint8_t* bgra, size_t rowBytes);
// False with the error when the file cannot be written.
bool WriteVideoClip(const std::string& path, std::string* error);
