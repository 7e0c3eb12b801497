#include "Classes/Olvex/System/AssetCatalogFileSystem.h"
#include "Classes/ProcessEntry.h"
#include "Classes/Screen/SplashDrawing.h"
#include "Classes/Screen/SplashScreen.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Platform/UIKit/Device.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace
{
// A bundle folder of the test's own: its Info.plist and launch images (a 2 x 2 PNG each, its
// colour telling them apart), on a virtual screen the case sets.
class SplashScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mkdir((bundle / "Data").c_str(), 0755);
        mkdir((bundle / (std::string("Data/") + kAssetCatalogFolderName)).c_str(), 0755);
        SetMainBundlePath(bundle.Path());
        ForgetMainBundleInfo();
        m_Version7 = OSVersionAtLeast7_0;
        m_Version8 = OSVersionAtLeast8_0;
        SetSystemVersionFlags("9.1");
        // The landscape phone screen unless a case sets another (earlier tests may leave theirs).
        Screen::Main().Configure(kDefaultScreenPoints, kDefaultScreenScale);
    }
    void TearDown() override
    {
        HideActivityIndicator();
        HideSplashScreen();
        SetMainBundlePath("");
        ForgetMainBundleInfo();
        Screen::Main().Configure(kDefaultScreenPoints, kDefaultScreenScale);
        OSVersionAtLeast7_0 = m_Version7;
        OSVersionAtLeast8_0 = m_Version8;
    }

    void WriteInfo(const std::string& dictBody)
    {
        bundle.Write("Data/Info.plist", "<plist><dict>" + dictBody + "</dict></plist>");
        ForgetMainBundleInfo();
    }
    static std::string Orientations(std::initializer_list<const char*> names)
    {
        std::string body = "<key>UISupportedInterfaceOrientations</key><array>";
        for (const char* name : names)
            body += std::string("<string>") + name + "</string>";
        return body + "</array>";
    }
    void WriteImage(const std::string& relativePath, uint8_t red)
    {
        const uint8_t pixels[16] = {red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255};
        WritePixels(relativePath, pixels, 2, 2);
    }
    // RGBA rows, top row first.
    void WritePixels(const std::string& relativePath, const uint8_t* pixels, int width, int height)
    {
        // The encoder writes the last row in memory first.
        std::vector<uint8_t> bottomFirst(pixels, pixels + width * height * 4);
        for (int y = 0; y < height; ++y)
            std::copy_n(pixels + (height - 1 - y) * width * 4, width * 4, bottomFirst.data() + y * width * 4);
        std::string bytes;
        ASSERT_TRUE(EncodePNG(bottomFirst.data(), width, height, width * 4, kTexFormatRGBA32, &bytes,
                              [](void* out, const void* data, size_t n) {
                                  static_cast<std::string*>(out)->append(static_cast<const char*>(data), n);
                              }));
        bundle.Write("Data/" + relativePath + ".png", bytes);
    }

    FileTestFolder bundle;
    Window window{Rect{Point{}, Size{568, 320}}};
    bool m_Version7 = false;
    bool m_Version8 = false;
};
} // namespace

// The name rules alone, with the cases of every screen family.
TEST(LaunchImageNames, FollowTheScreenScaleVersionAndOrientation)
{
    SplashFlags portraitOnly;
    portraitOnly.portrait = true;
    SplashFlags orientablePortrait = portraitOnly;
    orientablePortrait.orientable = true;
    SplashFlags orientableLandscape;
    orientableLandscape.landscapeLeft = true;
    orientableLandscape.orientable = true;
    struct Case
    {
        int idiom;
        Size points;
        float scale;
        bool atLeast7;
        int orientation;
        SplashFlags flags;
        const char* catalog;
        const char* file;
    };
    const Case cases[] = {
        {kDeviceIdiomPhone, {320, 568}, 2, true, 1, portraitOnly, "LaunchImage~568h", "LaunchImage-700-568h@2x"},
        {kDeviceIdiomPhone, {568, 320}, 2, true, 3, portraitOnly, "LaunchImage~568h", "LaunchImage-700-568h@2x"},
        {kDeviceIdiomPhone, {375, 667}, 2, true, 1, portraitOnly, "LaunchImage~667h", "LaunchImage-800-667h@2x"},
        {kDeviceIdiomPhone, {375, 667}, 3, true, 1, portraitOnly, "LaunchImage~667h", "LaunchImage-800-667h@2x"},
        {kDeviceIdiomPhone, {414, 736}, 3, true, 1, orientablePortrait, "LaunchImage~736h",
         "LaunchImage-800-Portrait-736h@3x"},
        {kDeviceIdiomPhone, {320, 480}, 2, true, 1, portraitOnly, "LaunchImage", "LaunchImage-700@2x"},
        {kDeviceIdiomPhone, {320, 480}, 1, false, 1, portraitOnly, "", "LaunchImage"},
        {kDeviceIdiomTablet, {1024, 768}, 2, true, 3, orientableLandscape, "LaunchImage~iPad",
         "LaunchImage-700-Landscape@2x~ipad"},
        // Only portrait listed: a landscape tablet still uses the portrait image.
        {kDeviceIdiomTablet, {1024, 768}, 2, true, 3, orientablePortrait, "LaunchImage~iPad",
         "LaunchImage-700-Portrait@2x~ipad"},
        {kDeviceIdiomTablet, {1024, 768}, 1, false, 1, orientablePortrait, "", "LaunchImage-Portrait~ipad"},
    };
    for (const Case& c : cases)
    {
        LaunchImageQuery query;
        query.idiom = c.idiom;
        query.points = c.points;
        query.scale = c.scale;
        query.atLeast7 = c.atLeast7;
        query.orientation = c.orientation;
        query.flags = c.flags;
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.catalog, LaunchImageCatalogName(query));
        EXPECT_EQ(c.file, LaunchImageFileName(query));
    }
}

// The splash over the virtual screen reads the image the rules name, from the bundle's files or
// the catalog folder.
TEST_F(SplashScreenTest, ShowsTheImageTheScreenNames)
{
    WriteInfo(Orientations({"UIInterfaceOrientationPortrait"}));
    WriteImage("LaunchImage-700-568h@2x", 10);
    WriteImage("LaunchImage-800-667h@2x", 20);
    WriteImage("LaunchImage-700@2x", 30);
    struct Case
    {
        Size points;
        float scale;
        const char* catalogImage; // written into the catalog folder first, or null
        const char* shown;        // null: an empty image
    };
    const Case cases[] = {
        {{320, 568}, 2, nullptr, "LaunchImage-700-568h@2x"},
        {{375, 667}, 3, nullptr, "LaunchImage-800-667h@2x"},
        {{320, 480}, 2, nullptr, "LaunchImage-700@2x"},
        {{320, 568}, 2, "LaunchImage~568h", "LaunchImage~568h"},
        {{414, 896}, 3, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown != nullptr ? c.shown : "none");
        ASSERT_TRUE(Screen::Main().Configure(c.points, c.scale));
        if (c.catalogImage != nullptr)
            WriteImage(std::string(kAssetCatalogFolderName) + "/" + c.catalogImage, 99);
        LogCapture log;
        ShowSplashScreen(window);
        SplashScreen* splash = SplashScreen::Instance();
        ASSERT_NE(nullptr, splash);
        ASSERT_NE(nullptr, splash->ImageView());
        const LaunchImage& image = splash->ImageView()->Image();
        if (c.shown == nullptr)
            EXPECT_TRUE(image.Empty());
        else
        {
            EXPECT_EQ(c.shown, image.name);
            ASSERT_EQ(16u, image.rgba.size());
            EXPECT_EQ(c.catalogImage != nullptr ? 99 : c.points.height == 667 ? 20 : c.points.height == 480 ? 30 : 10,
                      image.rgba[0]);
        }
        EXPECT_EQ("", log.All()) << "a missing image is no error";
        EXPECT_EQ(splash, window.Subviews().back()) << "the splash is in front";
        EXPECT_EQ(SplashScreenController::Instance(), window.RootViewController());
        // The image view fills the splash.
        EXPECT_EQ(splash->Bounds().size.width, splash->ImageView()->Frame().size.width);
        EXPECT_EQ(splash->Bounds().size.height, splash->ImageView()->Frame().size.height);
    }
}

TEST_F(SplashScreenTest, OrientationMaskFollowsTheInfoPlistAndPhonesWithoutA736SideDropLandscape)
{
    struct Case
    {
        std::string info;
        Size points;
        int mask;
    };
    const Case cases[] = {
        {Orientations({"UIInterfaceOrientationPortrait"}), {320, 568}, 2},
        {Orientations({"UIInterfaceOrientationPortraitUpsideDown", "UIInterfaceOrientationLandscapeRight"}), {320, 568}, 4},
        {Orientations({"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"}), {568, 320}, 24},
        {Orientations({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}), {414, 736}, 18},
        {Orientations({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
                       "UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"}),
         {414, 736}, 30},
        {"", {568, 320}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.info);
        WriteInfo(c.info);
        ASSERT_TRUE(Screen::Main().Configure(c.points, 2));
        ShowSplashScreen(window);
        ASSERT_NE(nullptr, SplashScreenController::Instance());
        EXPECT_TRUE(SplashScreenController::Instance()->ShouldAutorotate());
        EXPECT_EQ(c.mask, SplashScreenController::Instance()->SupportedInterfaceOrientations());
    }
}

TEST_F(SplashScreenTest, ANotPortraitPhoneSplashIsTurnedToPortrait)
{
    // A landscape phone screen whose splash is not orientable shows the image upright in a portrait
    // view turned into the landscape window.
    WriteInfo(Orientations({"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"}));
    ShowSplashScreen(window);
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(3, SplashScreenController::Instance()->InterfaceOrientation());
    EXPECT_EQ(320.0f, splash->Bounds().size.width);
    EXPECT_EQ(568.0f, splash->Bounds().size.height);
    EXPECT_EQ("LaunchImage-700-568h@2x", LaunchImageFileName(LaunchImageQuery{
                                             kDeviceIdiomPhone, {568, 320}, 2, true, 3, SplashFlags{}}));
}

// The splash answers a turn of the device with its own handlers: an orientable splash takes the
// launch image of the new orientation; one that is not keeps its image upright, turned into the
// new interface orientation; a turn to an orientation it does not allow changes nothing.
TEST_F(SplashScreenTest, TheSplashAnswersADeviceTurnWithItsOwnHandlers)
{
    const std::string landscapeOnly = Orientations({"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"});
    const std::string everyOne = Orientations({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeRight",
                                               "UIInterfaceOrientationLandscapeLeft"});
    WriteImage("LaunchImage-700-568h@2x", 10);
    WriteImage("LaunchImage-800-Portrait-736h@3x", 20);
    WriteImage("LaunchImage-800-Landscape-736h@3x", 30);
    struct Case
    {
        std::string info;
        Size points;
        float scale;
        int startOrientation;
        DeviceOrientation device;
        int orientation;         // the splash's interface orientation after the turn
        AffineTransform turned;  // the splash view's transform after it
        const char* image;
    };
    const AffineTransform none;
    const Case cases[] = {
        // Not orientable: the portrait image stays upright in the other landscape.
        {landscapeOnly, {568, 320}, 2, 3, DeviceOrientation::LandscapeRight, 4, TransformBetweenOrientations(4, 1),
         "LaunchImage-700-568h@2x"},
        // Not allowed: nothing changes.
        {landscapeOnly, {568, 320}, 2, 3, DeviceOrientation::Portrait, 3, TransformBetweenOrientations(3, 1),
         "LaunchImage-700-568h@2x"},
        // Orientable (a 736-point side): the landscape image.
        {everyOne, {414, 736}, 3, 1, DeviceOrientation::LandscapeLeft, 3, none, "LaunchImage-800-Landscape-736h@3x"},
    };
    // As the application controller does at launch.
    const bool generating = GeneratingDeviceOrientationNotifications();
    if (!generating)
        BeginGeneratingDeviceOrientationNotifications();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.image);
        WriteInfo(c.info);
        ASSERT_TRUE(Screen::Main().Configure(c.points, c.scale));
        SetDeviceOrientation(DeviceOrientation::Unknown);
        ShowSplashScreen(window);
        SplashScreenController* controller = SplashScreenController::Instance();
        ASSERT_NE(nullptr, controller);
        ASSERT_EQ(c.startOrientation, controller->InterfaceOrientation());
        EXPECT_EQ(controller->Class().Name(), "SplashScreenController");
        SetDeviceOrientation(c.device);
        EXPECT_EQ(c.orientation, controller->InterfaceOrientation());
        const AffineTransform& t = SplashScreen::Instance()->Transform();
        EXPECT_NEAR(c.turned.a, t.a, 1e-9);
        EXPECT_NEAR(c.turned.b, t.b, 1e-9);
        EXPECT_EQ(c.image, SplashScreen::Instance()->ImageView()->Image().name);
        HideSplashScreen();
    }
    SetDeviceOrientation(DeviceOrientation::Unknown);
    if (!generating)
        EndGeneratingDeviceOrientationNotifications();
}

TEST_F(SplashScreenTest, BadInfoPlistInputIsIgnoredAndTheSplashStillShows)
{
    WriteImage("LaunchImage-700-568h@2x", 10);
    struct Case
    {
        const char* info; // the whole file
        const char* report;
        int mask;
    };
    const Case cases[] = {
        {"this is not a property list", "The bundle's Info.plist is ignored: it is not a property list", 0},
        {"<plist><dict><key>UISupportedInterfaceOrientations</key><array><string>Sideways</string>"
         "<string>UIInterfaceOrientationLandscapeLeft</string></array></dict></plist>",
         "Info.plist key UISupportedInterfaceOrientations: \"Sideways\" is not an interface orientation; ignored", 16},
        {"<plist><dict><key>UISupportedInterfaceOrientations</key><string>UIInterfaceOrientationPortrait</string>"
         "</dict></plist>",
         "Info.plist key UISupportedInterfaceOrientations is not an array", 0},
        {"<plist><dict><key>Olvex_LoadingActivityIndicatorStyle</key><string>gray</string></dict></plist>",
         "Info.plist key Olvex_LoadingActivityIndicatorStyle is not a number", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.info);
        bundle.Write("Data/Info.plist", c.info);
        ForgetMainBundleInfo();
        LogCapture log;
        ShowSplashScreen(window);
        ShowActivityIndicator(SplashScreen::Instance(), LoadingIndicatorStyle());
        ASSERT_NE(nullptr, SplashScreen::Instance());
        EXPECT_EQ("LaunchImage-700-568h@2x", SplashScreen::Instance()->ImageView()->Image().name);
        EXPECT_EQ(c.mask, SplashScreenController::Instance()->SupportedInterfaceOrientations());
        EXPECT_EQ(nullptr, ActivityIndicator::Instance());
        EXPECT_NE(std::string::npos, log.All().find(c.report)) << log.All();
        HideSplashScreen();
    }
}

TEST_F(SplashScreenTest, IndicatorFollowsTheStyleKeyAndHidingTwiceDoesNothing)
{
    WriteInfo("");
    ShowSplashScreen(window);
    ShowActivityIndicator(SplashScreen::Instance(), LoadingIndicatorStyle());
    EXPECT_EQ(nullptr, ActivityIndicator::Instance()) << "no key, no indicator";

    WriteInfo("<key>Olvex_LoadingActivityIndicatorStyle</key><integer>2</integer>");
    ShowSplashScreen(window);
    SplashScreen* splash = SplashScreen::Instance();
    ShowActivityIndicator(splash, LoadingIndicatorStyle());
    ActivityIndicator* indicator = ActivityIndicator::Instance();
    ASSERT_NE(nullptr, indicator);
    EXPECT_EQ(kActivityIndicatorStyleGray, indicator->Style());
    EXPECT_TRUE(indicator->Animating());
    EXPECT_EQ(splash, indicator->Superview());
    EXPECT_EQ(2.0f, indicator->ContentScaleFactor());
    const Rect frame = indicator->Frame();
    EXPECT_FLOAT_EQ(splash->Bounds().size.width / 2, frame.origin.x + frame.size.width / 2);
    EXPECT_FLOAT_EQ(splash->Bounds().size.height / 2, frame.origin.y + frame.size.height / 2);
    // A second request while one shows makes none; a negative style shows none.
    ShowActivityIndicator(splash, 0);
    EXPECT_EQ(indicator, ActivityIndicator::Instance());
    HideActivityIndicator();
    EXPECT_EQ(nullptr, ActivityIndicator::Instance());
    ShowActivityIndicator(splash, -1);
    EXPECT_EQ(nullptr, ActivityIndicator::Instance());

    HideSplashScreen();
    EXPECT_EQ(nullptr, SplashScreen::Instance());
    EXPECT_EQ(nullptr, SplashScreenController::Instance());
    EXPECT_TRUE(window.Subviews().empty());
    EXPECT_EQ(nullptr, window.RootViewController());
    HideSplashScreen();
    HideActivityIndicator();
    EXPECT_EQ(nullptr, SplashScreen::Instance());
    EXPECT_TRUE(window.Subviews().empty());
}

// The window's pixels of the splash: the portrait launch image turned with the splash view into
// the landscape window (its top at the window's left), the gray arc over its centre turning with
// the indicator's angle.
TEST_F(SplashScreenTest, TheWindowShowsTheImageTurnedWithTheSplashAndTheArcOverIt)
{
    WriteInfo(Orientations({"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"}) +
              "<key>Olvex_LoadingActivityIndicatorStyle</key><integer>2</integer>");
    // 2 x 4, top half red (left) and green (right), bottom half blue (left) and white (right).
    std::vector<uint8_t> image;
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, blue[4] = {0, 0, 255, 255},
                  white[4] = {255, 255, 255, 255};
    for (int y = 0; y < 4; ++y)
        for (const uint8_t* c : {y < 2 ? red : blue, y < 2 ? green : white})
            image.insert(image.end(), c, c + 4);
    WritePixels("LaunchImage-700-568h@2x", image.data(), 2, 4);
    EXPECT_TRUE(ComposeSplashPixels(568, 320, 0.0f).empty()) << "no splash, nothing to draw";

    ShowSplashScreen(window);
    ShowActivityIndicator(SplashScreen::Instance(), LoadingIndicatorStyle());
    ASSERT_NE(nullptr, ActivityIndicator::Instance());
    // One pixel a point: the window is 568 x 320 points.
    const std::vector<uint8_t> shown = ComposeSplashPixels(568, 320, 0.0f);
    ASSERT_EQ(568u * 320u * 4u, shown.size());
    auto at = [](const std::vector<uint8_t>& pixels, int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * 568 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    struct Corner
    {
        int x, y;
        const uint8_t* colour;
    };
    for (const Corner& c : {Corner{2, 317, red}, Corner{2, 2, green}, Corner{565, 317, blue}, Corner{565, 2, white}})
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ((std::vector<int>{c.colour[0], c.colour[1], c.colour[2], 255}), at(shown, c.x, c.y));
    }
    // On the ring to the splash's right (the window's top of centre): gray. In the arc's gap (the
    // splash's upper left, the window's lower left of centre): the image, until the arc turns on.
    EXPECT_EQ((std::vector<int>{128, 128, 128, 255}), at(shown, 283, 151));
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), at(shown, 278, 165));
    EXPECT_EQ((std::vector<int>{128, 128, 128, 255}), at(ComposeSplashPixels(568, 320, 0.5f), 278, 165));
    // Away from the ring the image shows through.
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), at(shown, 280, 162));

    // The ring's smoothed outer edge, a pixel past its stroke (about 9.5 points from its centre):
    // partly gray over the green image, neither the image nor the full gray.
    const std::vector<int> edge = at(shown, 283, 150);
    EXPECT_GT(edge[0], 0);
    EXPECT_LT(edge[0], 128);
    EXPECT_GT(edge[1], 128);
    EXPECT_LT(edge[1], 255);

    HideActivityIndicator();
    EXPECT_EQ((std::vector<int>{255, 0, 0, 255}), at(ComposeSplashPixels(568, 320, 0.0f), 278, 165));
    EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), at(ComposeSplashPixels(568, 320, 0.0f), 283, 151));
    EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), at(ComposeSplashPixels(568, 320, 0.0f), 283, 150));
}
