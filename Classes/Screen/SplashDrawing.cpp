#include "Classes/Screen/SplashDrawing.h"

#include "Classes/Olvex/DisplayBuffers.h"
#include "Classes/Olvex/DisplayManager.h"
#include "Classes/Olvex/GlesHelper/DisplaySurface.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Classes/Screen/SplashScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The indicator's ring, in points: radius and stroke of the small styles (the large one scales).
constexpr float kRingRadius = 8.0f;
constexpr float kRingStroke = 2.5f;
constexpr float kArcTurns = 0.75f;
constexpr uint8_t kIndicatorGray[3] = {128, 128, 128};

void Blend(uint8_t* pixel, const uint8_t colour[3], float coverage)
{
    for (int i = 0; i < 3; ++i)
        pixel[i] = static_cast<uint8_t>(std::lround(pixel[i] + (colour[i] - pixel[i]) * coverage));
}
} // namespace

std::vector<uint8_t> ComposeSplashPixels(int width, int height, float indicatorTurns)
{
    SplashScreen* splash = SplashScreen::Instance();
    if (splash == nullptr || width <= 0 || height <= 0)
        return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    const Size window = Screen::Main().Bounds().size;
    const Size bounds = splash->Bounds().size;
    const AffineTransform& t = splash->Transform();
    const LaunchImage* image = splash->ImageView() != nullptr ? &splash->ImageView()->Image() : nullptr;
    if (image != nullptr && image->Empty())
        image = nullptr;
    const ActivityIndicator* indicator = ActivityIndicator::Instance();
    if (indicator != nullptr && indicator->Superview() != splash)
        indicator = nullptr;
    const float ringScale = indicator != nullptr && indicator->Style() == 0 ? 37.0f / 20.0f : 1.0f;
    const float radius = kRingRadius * ringScale, stroke = kRingStroke * ringScale;
    const float pointsPerPixel = window.width / static_cast<float>(width);
    double centreX = 0.0, centreY = 0.0, reach = 0.0;
    if (indicator != nullptr)
    {
        const Rect frame = indicator->Frame();
        centreX = frame.origin.x + frame.size.width / 2.0;
        centreY = frame.origin.y + frame.size.height / 2.0;
        // Farther than this along either axis, a pixel's distance from the ring's centre is past
        // the ring's outer edge and its smoothing: such a pixel is never touched by the ring, so
        // most pixels skip the distance and angle (with a pixel of margin over the exact bound).
        reach = radius + stroke / 2.0 + 2.0 * pointsPerPixel;
    }
    // The pixel centres' window coordinates, the same for every row.
    std::vector<double> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<size_t>(x)] = (x + 0.5) * pointsPerPixel - window.width / 2.0;
    for (int y = 0; y < height; ++y)
    {
        // The pixel's centre in window points, then in the splash's own coordinates (the view is
        // centred in the window and turned by its transform: the inverse of a turn is its
        // transpose).
        const double py = (y + 0.5) * pointsPerPixel - window.height / 2.0;
        const double rowX = t.b * py, rowY = t.d * py;
        uint8_t* out = &pixels[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, out += 4)
        {
            out[3] = 255;
            const double px = columns[static_cast<size_t>(x)];
            const double qx = t.a * px + rowX + bounds.width / 2.0;
            const double qy = t.c * px + rowY + bounds.height / 2.0;
            if (image != nullptr && qx >= 0 && qy >= 0 && qx < bounds.width && qy < bounds.height)
            {
                const int ix = std::min(image->width - 1, static_cast<int>(qx / bounds.width * image->width));
                const int iy = std::min(image->height - 1, static_cast<int>(qy / bounds.height * image->height));
                std::copy_n(&image->rgba[(static_cast<size_t>(iy) * image->width + ix) * 4], 3, out);
            }
            if (indicator == nullptr)
                continue;
            const double dx = qx - centreX;
            const double dy = qy - centreY;
            if (std::fabs(dx) > reach || std::fabs(dy) > reach)
                continue;
            const double distance = std::hypot(dx, dy);
            const double edge = stroke / 2.0 - std::fabs(distance - radius);
            if (edge <= -pointsPerPixel)
                continue;
            // Clockwise from the top in the splash's coordinates, starting at the indicator's angle.
            double turn = std::atan2(dx, -dy) / (2 * std::numbers::pi) - indicatorTurns;
            turn -= std::floor(turn);
            if (turn > kArcTurns)
                continue;
            Blend(out, kIndicatorGray, static_cast<float>(std::clamp(edge / pointsPerPixel + 0.5, 0.0, 1.0)));
        }
    }
    return pixels;
}

bool DrawSplashOnMainDisplay(float indicatorTurns)
{
    OlvexDisplaySurfaceBase* main = ShellMainDisplaySurface();
    if (main == nullptr || main->engineColorBuffer == nullptr || SplashScreen::Instance() == nullptr)
        return false;
    const std::vector<uint8_t> pixels =
        ComposeSplashPixels(static_cast<int>(main->systemWidth), static_cast<int>(main->systemHeight), indicatorTurns);
    if (pixels.empty())
        return false;
    ShellDeviceContextScope device;
    GLContextScope scope(main);
    AppShellSetRenderTarget(main->engineColorBuffer, main->engineDepthBuffer);
    if (!AppShellBlitPixels(pixels.data(), static_cast<int>(main->systemWidth), static_cast<int>(main->systemHeight),
                            main->engineColorBuffer, main->engineDepthBuffer))
        return false;
    EndFrameOnDisplays();
    ShellPresentDisplays();
    return true;
}
