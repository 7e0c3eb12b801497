// The launch images of the phone screens the game fits, "LaunchImage-700@2x.png" (480 x 320
// points) and "LaunchImage-700-568h@2x.png" (568 x 320): the game's title on the scenes'
// background as it shows, in the upper half (the loading indicator turns at the centre). The game
// shows landscape only, and a phone's launch image is portrait-shaped, shown turned into the
// landscape screen with its top at the screen's left; so the title is drawn on the landscape
// picture and the picture is turned a quarter clockwise into the portrait image.
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/Recipes/BundleInfo.h"
#include "Tools/DataWriter/Recipes/Scenes.h"
#include "Tools/DataWriter/ToolkitAssets.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t kTitleColour[4] = {255, 255, 255, 255};

bool WriteLaunchImage(int32_t landscapeWidth, int32_t landscapeHeight, std::vector<uint8_t>* out, std::string* error)
{
    // The scenes' background as it shows: the frame sprite's fill under the background's tint.
    uint8_t background[4];
    ToolkitSpriteFill(UIAssetNames::kFrame, background);
    for (int i = 0; i < 4; ++i)
        background[i] = static_cast<uint8_t>(std::lround(background[i] * kSceneBackgroundColour[i]));
    const int32_t margin = landscapeHeight / 8;
    const int32_t titleBox[4] = {margin, margin, landscapeWidth - 2 * margin, landscapeHeight / 2 - 2 * margin};
    const std::vector<uint8_t> landscape =
        DrawTextPicture(landscapeWidth, landscapeHeight, background, {kGameTitle}, 96, titleBox, kTitleColour);
    if (landscape.empty())
    {
        *error = "the title's font could not be read";
        return false;
    }
    // Portrait (X, Y) of width W = the landscape height shows landscape (Y, W - 1 - X).
    const int32_t width = landscapeHeight, height = landscapeWidth;
    std::vector<uint8_t> portrait(landscape.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            std::copy_n(&landscape[(static_cast<size_t>(width - 1 - x) * landscapeWidth + y) * 4], 4,
                        &portrait[(static_cast<size_t>(y) * width + x) * 4]);
    // The encoder writes the last row in memory first.
    std::vector<uint8_t> bottomFirst(portrait.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(&portrait[row * (height - 1 - y)], row, &bottomFirst[row * y]);
    out->clear();
    if (!EncodePNG(bottomFirst.data(), width, height, static_cast<int>(row), kTexFormatRGBA32, out,
                   [](void* user, const void* bytes, size_t count) {
                       auto* file = static_cast<std::vector<uint8_t>*>(user);
                       file->insert(file->end(), static_cast<const uint8_t*>(bytes),
                                    static_cast<const uint8_t*>(bytes) + count);
                   }))
    {
        *error = "the launch image could not be encoded";
        return false;
    }
    return true;
}

bool LaunchImage480(std::vector<uint8_t>* out, std::string* error) { return WriteLaunchImage(960, 640, out, error); }
bool LaunchImage568(std::vector<uint8_t>* out, std::string* error) { return WriteLaunchImage(1136, 640, out, error); }

const DataFileRecipeRegistration s_LaunchImage480({"LaunchImage-700@2x.png", 15, false, false, nullptr, &LaunchImage480});
const DataFileRecipeRegistration s_LaunchImage568(
    {"LaunchImage-700-568h@2x.png", 15, false, false, nullptr, &LaunchImage568});
} // namespace
