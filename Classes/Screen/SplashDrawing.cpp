#include "Classes/Screen/SplashDrawing.h"

#include "Classes/Olvex/DisplayBuffers.h"
#include "Classes/Olvex/DisplayManager.h"
#include "Classes/Olvex/GlesHelper/DisplaySurface.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Classes/Screen/SplashScreen.h"
#include "Runtime/Persistence/PreloadManager.h"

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
    // The image column (row) a splash coordinate samples, -1 outside the splash.
    auto sample = [](double q, double extent, int count) {
        return q >= 0 && q < extent ? std::min(count - 1, static_cast<int>(q / extent * count)) : -1;
    };
    // A turn by quarters leaves each splash coordinate depending on the row alone or the column
    // alone, so its image index is found once per row or column. Its factors are zero up to the
    // rounding of the turn's cosine (6e-17): leaving that out moves a coordinate by under 1e-13
    // points, which changes an index only for a pixel centre that close to a texel's edge.
    auto nil = [](double factor) { return std::fabs(factor) < 1e-12; };
    const int imageWidth = image != nullptr ? image->width : 1, imageHeight = image != nullptr ? image->height : 1;
    std::vector<int> columnX, columnY;
    if (image != nullptr && nil(t.b))
        for (double px : columns)
            columnX.push_back(sample(t.a * px + bounds.width / 2.0, bounds.width, imageWidth));
    if (image != nullptr && nil(t.d))
        for (double px : columns)
            columnY.push_back(sample(t.c * px + bounds.height / 2.0, bounds.height, imageHeight));
    for (int y = 0; y < height; ++y)
    {
        // The pixel's centre in window points, then in the splash's own coordinates (the view is
        // centred in the window and turned by its transform: the inverse of a turn is its
        // transpose).
        const double py = (y + 0.5) * pointsPerPixel - window.height / 2.0;
        const double rowX = t.b * py, rowY = t.d * py;
        const int rowSampleX = nil(t.a) ? sample(rowX + bounds.width / 2.0, bounds.width, imageWidth) : -1;
        const int rowSampleY = nil(t.c) ? sample(rowY + bounds.height / 2.0, bounds.height, imageHeight) : -1;
        uint8_t* out = &pixels[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, out += 4)
        {
            out[3] = 255;
            const double px = columns[static_cast<size_t>(x)];
            const double qx = t.a * px + rowX + bounds.width / 2.0;
            const double qy = t.c * px + rowY + bounds.height / 2.0;
            if (image != nullptr)
            {
                const int ix = !columnX.empty() ? columnX[static_cast<size_t>(x)]
                               : nil(t.a)       ? rowSampleX
                                                : sample(qx, bounds.width, imageWidth);
                const int iy = !columnY.empty() ? columnY[static_cast<size_t>(x)]
                               : nil(t.c)       ? rowSampleY
                                                : sample(qy, bounds.height, imageHeight);
                if (ix >= 0 && iy >= 0)
                {
                    const uint8_t* from = &image->rgba[(static_cast<size_t>(iy) * image->width + ix) * 4];
                    out[0] = from[0];
                    out[1] = from[1];
                    out[2] = from[2];
                }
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

namespace
{
constexpr double kIndicatorTurnsPerSecond = 1.0;
constexpr double kRedrawInterval = 1.0 / 30.0;
double s_LastRedraw = 0.0;
bool s_Redrawn = false;

void TurnSplashIndicator()
{
    ActivityIndicator* indicator = ActivityIndicator::Instance();
    if (indicator == nullptr || !indicator->Animating())
        return;
    const double now = SplashClockNow();
    if (s_Redrawn && now - s_LastRedraw < kRedrawInterval)
        return;
    s_Redrawn = true;
    s_LastRedraw = now;
    indicator->SetTurns((now - indicator->ShownAt()) * kIndicatorTurnsPerSecond);
    DrawSplashOnMainDisplay(static_cast<float>(indicator->Turns()));
}
} // namespace

void StartSplashTurnsWhileLoading()
{
    s_Redrawn = false;
    GetLoadingServiceHooks().waitingForLoad = &TurnSplashIndicator;
}

void StopSplashTurnsWhileLoading() { GetLoadingServiceHooks().waitingForLoad = nullptr; }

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
