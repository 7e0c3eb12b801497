#include "Classes/Screen/SplashDrawing.h"

#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/Display/DisplayManager.h"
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

// A texel's colour into a pixel, its alpha left (the pixel stays opaque); written out, since a
// library copy of three bytes is a call per pixel.
inline void CopyColour(const uint8_t* from, uint8_t* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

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
    // Every pixel opaque black first, then the image. The pixel centres' rows in window points,
    // and the image column (row) a row samples where the turn leaves it the row's alone.
    std::vector<double> rows(static_cast<size_t>(height));
    std::vector<int> rowSampleX(static_cast<size_t>(height), -1), rowSampleY(static_cast<size_t>(height), -1);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* out = &pixels[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x)
            out[x * 4 + 3] = 255;
        // The pixel's centre in window points, then in the splash's own coordinates (the view is
        // centred in the window and turned by its transform: the inverse of a turn is its
        // transpose).
        const double py = (y + 0.5) * pointsPerPixel - window.height / 2.0;
        rows[static_cast<size_t>(y)] = py;
        if (nil(t.a))
            rowSampleX[static_cast<size_t>(y)] = sample(t.b * py + bounds.width / 2.0, bounds.width, imageWidth);
        if (nil(t.c))
            rowSampleY[static_cast<size_t>(y)] = sample(t.d * py + bounds.height / 2.0, bounds.height, imageHeight);
    }
    const size_t imageRow = image != nullptr ? static_cast<size_t>(image->width) * 4 : 0;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (image != nullptr && !columnX.empty() && columnY.empty() && nil(t.c))
    {
        // Unturned or half turned (the splash's turns are quarters): a row samples one image row,
        // each column its own image column.
        for (int y = 0; y < height; ++y)
        {
            const int iy = rowSampleY[static_cast<size_t>(y)];
            if (iy < 0)
                continue;
            const uint8_t* texels = &image->rgba[static_cast<size_t>(iy) * imageRow];
            uint8_t* out = &pixels[static_cast<size_t>(y) * rowBytes];
            for (int x = 0; x < width; ++x, out += 4)
                if (const int ix = columnX[static_cast<size_t>(x)]; ix >= 0)
                    CopyColour(texels + static_cast<size_t>(ix) * 4, out);
        }
    }
    else if (image != nullptr && !columnY.empty() && columnX.empty() && nil(t.a))
    {
        // A quarter turn either way: a row samples one image column, each column its own image
        // row. Square tiles keep the image lines a tile reads, and its own lines, in the cache,
        // where a whole row would walk down an image column a line per pixel.
        constexpr int kTile = 32;
        for (int tileY = 0; tileY < height; tileY += kTile)
            for (int tileX = 0; tileX < width; tileX += kTile)
                for (int y = tileY; y < std::min(height, tileY + kTile); ++y)
                {
                    const int ix = rowSampleX[static_cast<size_t>(y)];
                    if (ix < 0)
                        continue;
                    const uint8_t* texels = &image->rgba[static_cast<size_t>(ix) * 4];
                    uint8_t* out = &pixels[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(tileX) * 4];
                    for (int x = tileX; x < std::min(width, tileX + kTile); ++x, out += 4)
                        if (const int iy = columnY[static_cast<size_t>(x)]; iy >= 0)
                            CopyColour(texels + static_cast<size_t>(iy) * imageRow, out);
                }
    }
    else if (image != nullptr)
    {
        for (int y = 0; y < height; ++y)
        {
            const double py = rows[static_cast<size_t>(y)];
            const double rowX = t.b * py, rowY = t.d * py;
            uint8_t* out = &pixels[static_cast<size_t>(y) * rowBytes];
            for (int x = 0; x < width; ++x, out += 4)
            {
                const double px = columns[static_cast<size_t>(x)];
                const int ix = !columnX.empty() ? columnX[static_cast<size_t>(x)]
                               : nil(t.a)       ? rowSampleX[static_cast<size_t>(y)]
                                                : sample(t.a * px + rowX + bounds.width / 2.0, bounds.width, imageWidth);
                const int iy = !columnY.empty() ? columnY[static_cast<size_t>(x)]
                               : nil(t.c)       ? rowSampleY[static_cast<size_t>(y)]
                                                : sample(t.c * px + rowY + bounds.height / 2.0, bounds.height, imageHeight);
                if (ix >= 0 && iy >= 0)
                    CopyColour(&image->rgba[(static_cast<size_t>(iy) * image->width + ix) * 4], out);
            }
        }
    }
    if (indicator == nullptr)
        return pixels;
    // Then the ring over the image, only on rows that can reach it: a row is passed over when
    // its distance from the centre along a splash axis, less the most the column can add to it,
    // is past the ring's reach (with a margin over the rounding), which leaves every pixel the
    // test below would touch.
    double widest = 0.0;
    for (double px : columns)
        widest = std::max(widest, std::fabs(px));
    const double slack = 1e-6;
    for (int y = 0; y < height; ++y)
    {
        const double py = rows[static_cast<size_t>(y)];
        const double rowX = t.b * py, rowY = t.d * py;
        if (std::fabs(rowX + bounds.width / 2.0 - centreX) - std::fabs(t.a) * widest > reach + slack ||
            std::fabs(rowY + bounds.height / 2.0 - centreY) - std::fabs(t.c) * widest > reach + slack)
            continue;
        uint8_t* out = &pixels[static_cast<size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, out += 4)
        {
            const double px = columns[static_cast<size_t>(x)];
            const double qx = t.a * px + rowX + bounds.width / 2.0;
            const double qy = t.c * px + rowY + bounds.height / 2.0;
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
