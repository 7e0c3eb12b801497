/*
 * Draws a test clip whose pixels follow from the frame number alone, so a decoded frame can be
 * checked against a fresh drawing. WriteVideoClip hands the drawing function to the movie writer
 * as a callback.
 */
#include "Tools/DataWriter/VideoClip.h"

#include "Platform/AVFoundation/AVFoundation.h"

namespace
{
// Far apart in every channel, so that a frame moved by one step differs clearly from its neighbour.
constexpr uint8_t kBarColours[4][3] = {{40, 40, 220}, {40, 200, 40}, {220, 60, 40}, {230, 230, 230}}; // B, G, R
constexpr int kBarWidth = 40;
constexpr int kStep = 4;
constexpr int kBandHeight = 24;
} // namespace

void DrawVideoClipFrame(int frame, uint8_t* bgra, size_t rowBytes)
{
    for (int y = 0; y < kVideoClipHeight; ++y)
    {
        uint8_t* row = bgra + size_t(y) * rowBytes;
        for (int x = 0; x < kVideoClipWidth; ++x)
        {
            uint8_t* pixel = row + size_t(x) * 4;
            if (y < kBandHeight)
            {
                // Frame 49 gives 212; a clip of more than 60 frames would wrap this byte.
                const uint8_t grey = uint8_t(16 + frame * 4);
                pixel[0] = pixel[1] = pixel[2] = grey;
            }
            else
            {
                // The second modulo is needed because C++ remainders keep the sign: at x 0 in
                // frame 1, -4 becomes 156, which is bar 3.
                const int bar = ((x - frame * kStep) % kVideoClipWidth + kVideoClipWidth) % kVideoClipWidth / kBarWidth;
                pixel[0] = kBarColours[bar][0];
                pixel[1] = kBarColours[bar][1];
                pixel[2] = kBarColours[bar][2];
            }
            pixel[3] = 255;
        }
    }
}

bool WriteVideoClip(const std::string& path, std::string* error)
{
    return AVF::WriteMovie(path, kVideoClipWidth, kVideoClipHeight, kVideoClipFramesPerSecond, kVideoClipFrameCount,
                           &DrawVideoClipFrame, error);
}
