#pragma once
// The launch splash: from the moment the window is shown until the engine's first frame, the
// launch image fills the window, with a loading indicator over it when the bundle's Info.plist
// asks for one ("Olvex_LoadingActivityIndicatorStyle"). The application controller shows both
// while it builds its interface and hides the indicator, then the splash, when the game's
// interface is shown.
//
// The image is chosen by device family, screen size, scale, system version and orientation: an
// asset-catalog image ("res:" catalog folder, "<name>.png") first, else the bundle's file
// "<name>.png" in the data folder; a missing image leaves an empty image view, with no report.
// An orientation entry of the Info.plist that names no orientation is ignored and reported.
// There are no launch storyboards (nibs) on this platform: a storyboard the Info.plist names
// shows no view.
//
// Owns: one splash view, its controller and one indicator at a time (process-wide). Main thread
// only. The views draw nothing themselves: the shell draws the splash on the display once the
// graphics device is up (SplashDrawing.h), in the desktop window and headless alike.

#include "Classes/Screen/Orientation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The device family as the splash rules tell them apart.
enum DeviceIdiom
{
    kDeviceIdiomPhone = 0,
    kDeviceIdiomTablet = 1,
};
// This platform's device answers as a phone.
int CurrentDeviceIdiom();

// What create: computes once: the orientations the Info.plist lists, and how the splash turns.
struct SplashFlags
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false; // "UIInterfaceOrientationLandscapeRight"
    bool landscapeLeft = false;  // "UIInterfaceOrientationLandscapeLeft"
    bool orientable = false;
    bool usesLaunchStoryboard = false;
    bool landscapeOnlyStoryboard = false;
};
// From the bundle's Info.plist, the idiom and the main screen's bounds (points).
SplashFlags ComputeSplashFlags(int idiom, Size screenPoints);
// The orientation mask of the flags: portrait 2, upside down 4, landscape right 8, left 16.
int SplashOrientationMask(const SplashFlags& flags);

// The names the launch image is looked up by, for one screen and orientation.
struct LaunchImageQuery
{
    int idiom = kDeviceIdiomPhone;
    Size points;
    float scale = 1.0f;
    bool atLeast7 = true; // system version 7.0 or later
    int orientation = 1;
    SplashFlags flags;
};
// The asset-catalog name tried first (system 7 and later; empty before).
std::string LaunchImageCatalogName(const LaunchImageQuery& query);
// The bundle file's name (without ".png").
std::string LaunchImageFileName(const LaunchImageQuery& query);

// Decoded pixels: RGBA, top row first; empty when no image was found.
struct LaunchImage
{
    std::string name; // the name it was found under
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool Empty() const { return rgba.empty(); }
};
// The image of the catalog name (from the "res:" catalog folder) or of the bundle file name.
LaunchImage LoadCatalogImage(const std::string& name);
LaunchImage LoadBundleImage(const std::string& name);

class SplashImageView : public View
{
public:
    explicit SplashImageView(LaunchImage image) : m_Image(std::move(image)) {}
    const LaunchImage& Image() const { return m_Image; }
    void SetImage(LaunchImage image) { m_Image = std::move(image); }

private:
    LaunchImage m_Image;
};

class SplashScreen : public View
{
public:
    explicit SplashScreen(Rect frame, const SplashFlags& flags) : View(frame), m_Flags(flags) {}
    ~SplashScreen() override;
    static SplashScreen* Instance();

    // Picks and shows the launch image for the orientation.
    void UpdateOrientation(int orientation);
    // The image view fills the splash.
    void LayoutSubviews();
    void FreeSubviews();

    SplashImageView* ImageView() const { return m_ImageView.get(); }
    AffineTransform& Transform() { return m_Transform; }

private:
    SplashFlags m_Flags;
    std::unique_ptr<SplashImageView> m_ImageView;
    AffineTransform m_Transform;
};

// The record of the splash's controller class ("SplashScreenController"), on which each controller
// made installs the splash's turn handlers (AddRotationHandling): an orientable splash takes the
// launch image of the orientation it turns to; one that is not is turned upright again once the
// interface has turned.
ControllerClass& SplashScreenControllerClass();

class SplashScreenController : public ViewController
{
public:
    SplashScreenController();
    ~SplashScreenController() override;
    static SplashScreenController* Instance();

    // Shows the splash over the window; while it is the window's root, a turn of the device into
    // an orientation it allows sends it the size transition (the handlers its class answers).
    void Create(Window& window);
    bool ShouldAutorotate() const { return true; }
    bool PrefersStatusBarHidden() const override;
    int PreferredStatusBarStyle() const override;
    int SupportedInterfaceOrientations() const override { return SplashOrientationMask(m_Flags); }
    ControllerClass& Class() const override { return SplashScreenControllerClass(); }
    // The interface orientation the splash shows in.
    int InterfaceOrientation() const { return m_Orientation; }
    const SplashFlags& Flags() const { return m_Flags; }
    SplashScreen* Splash() const { return m_Splash.get(); }

private:
    void DeviceTurned();
    static void WillRotate(ViewController& self, const InstanceMethodArguments& arguments);
    static void DidRotate(ViewController& self, const InstanceMethodArguments& arguments);
    static void WillTransitionToSize(ViewController& self, const InstanceMethodArguments& arguments);

    SplashFlags m_Flags;
    std::unique_ptr<SplashScreen> m_Splash;
    int m_Orientation = 1;
    Window* m_Window = nullptr;
    ObserverToken m_DeviceObserver = 0;
};

// The platform's gray indicator style.
inline constexpr int kActivityIndicatorStyleGray = 2;

class ActivityIndicator : public View
{
public:
    explicit ActivityIndicator(int style) : m_Style(style) {}
    static ActivityIndicator* Instance();

    void Show(View* parent);
    // Centred on the parent.
    void LayoutSubviews();
    void StopAnimating() { m_Animating = false; }
    int Style() const { return m_Style; }
    bool Animating() const { return m_Animating; }
    // How far it has turned since it showed, in turns (the drawing's angle), and when it showed
    // (the main run loop's clock, seconds).
    double Turns() const { return m_Turns; }
    void SetTurns(double turns) { m_Turns = turns; }
    double ShownAt() const { return m_ShownAt; }
    View* Parent() const { return m_Parent; }

private:
    int m_Style;
    bool m_Animating = false;
    double m_Turns = 0.0;
    double m_ShownAt = 0.0;
    View* m_Parent = nullptr;
};

// The clock the indicator turns by: the main run loop's (a test's own clock), else the monotonic one.
double SplashClockNow();

// A new controller (replacing any earlier one) creates the splash over the window.
void ShowSplashScreen(Window& window);
// Removes the splash from its superview and releases it and its controller; nothing when none.
void HideSplashScreen();
// An indicator of the style over the view, unless one exists or the style is negative.
void ShowActivityIndicator(View* view, int style);
void HideActivityIndicator();

// The Info.plist key of the indicator's style, and its value (-1 when absent).
extern const char* const kLoadingIndicatorStyleKey;
int LoadingIndicatorStyle();
