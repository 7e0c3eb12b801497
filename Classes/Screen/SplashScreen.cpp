/*
 * Chooses the launch image for the device's shape and orientation, shows it in a splash view, and
 * keeps it right as the device turns. ShowSplashScreen makes the one controller, whose Create
 * reads the bundle's flags, attaches the view to the window, settles a starting orientation and
 * loads the image. A later turn enters through DeviceTurned and comes back through the three
 * handlers registered in the controller's constructor. An orientable splash loads another image
 * and takes the turned size, while any other keeps its image and has its view turned by a
 * transform. The loading indicator lives apart from this, with its own show and hide pair.
 */
#include "Classes/Screen/SplashScreen.h"

#include "Classes/Olvex/System/AssetCatalogFileSystem.h"
#include "Classes/ProcessEntry.h"
#include "Classes/Screen/ViewHandling.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

const char* const kLoadingIndicatorStyleKey = "Olvex_LoadingActivityIndicatorStyle";

namespace
{
constexpr const char* kOrientationsKey = "UISupportedInterfaceOrientations";
// Sole owners of the controller and the indicator. The Instance functions hand out raw pointers
// from them, null before showing and after hiding, so callers must not keep those pointers across
// a hide.
std::unique_ptr<SplashScreenController> s_Controller;
std::unique_ptr<ActivityIndicator> s_Indicator;

// Tests both sides, so a screen matches however it is held: 320 x 568 and 568 x 320 both have the
// side 568. The comparison is exact, so a size that is off by a fraction matches nothing.
bool HasSide(Size points, float side) { return points.width == side || points.height == side; }

// Every failure returns the image still unfilled. The fields are set only after a full decode, so
// a caller never sees a size or name without its pixels.
LaunchImage DecodePng(const std::string& path, const std::string& name)
{
    LaunchImage image;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return image;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    PngDecoder decoder;
    MemoryReadStream(decoder, bytes.data(), bytes.size());
    if (decoder.HasError() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
        return image;
    // The cast comes first so that the product is computed in size_t rather than int. Rows are
    // packed with no padding, which is the stride given to Decode below.
    std::vector<uint8_t> rgba(static_cast<size_t>(decoder.GetWidth()) * decoder.GetHeight() * 4);
    decoder.Decode(rgba.data(), decoder.GetWidth() * 4, false, kTexFormatRGBA32);
    // Checked a second time because a file with a good header can still fail in its pixel data;
    // the partly filled buffer is then dropped.
    if (decoder.HasError())
        return image;
    image.name = name;
    image.width = decoder.GetWidth();
    image.height = decoder.GetHeight();
    image.rgba = std::move(rgba);
    return image;
}

std::string DataFolder() { return MainBundlePath() + "/Data"; }
} // namespace

// The answer is fixed, so Create gets an orientable splash only on a screen with a 736 point side.
int CurrentDeviceIdiom() { return kDeviceIdiomPhone; }

SplashFlags ComputeSplashFlags(int idiom, Size screenPoints)
{
    SplashFlags flags;
    for (const std::string& entry : BundleInfoStringArray(kOrientationsKey))
    {
        if (entry == "UIInterfaceOrientationPortrait")
            flags.portrait = true;
        else if (entry == "UIInterfaceOrientationPortraitUpsideDown")
            flags.portraitUpsideDown = true;
        else if (entry == "UIInterfaceOrientationLandscapeRight")
            flags.landscapeRight = true;
        else if (entry == "UIInterfaceOrientationLandscapeLeft")
            flags.landscapeLeft = true;
        else
            OLVEX_ERROR("%s key %s: \"%s\" is not an interface orientation; ignored", kBundleInfoFileName,
                        kOrientationsKey, entry.c_str());
    }
    // Orientable means that a separate image is used for each orientation. Phones qualify only
    // with a 736 point side, other idioms at any size.
    flags.orientable = idiom != kDeviceIdiomPhone || HasSide(screenPoints, 736.0f);
    const std::string storyboard = BundleInfoString("UILaunchStoryboardName", "");
    flags.usesLaunchStoryboard =
        OSVersionAtLeast8_0 && storyboard == (idiom == kDeviceIdiomTablet ? "LaunchScreen-iPad" : "LaunchScreen-iPhone");
    // Tests for the absence of portrait entries, not the presence of landscape ones, so an empty
    // orientation list counts too.
    flags.landscapeOnlyStoryboard = flags.usesLaunchStoryboard && !flags.portrait && !flags.portraitUpsideDown;
    return flags;
}

int SplashOrientationMask(const SplashFlags& flags)
{
    // Bit n stands for orientation n, which lets callers test mask & (1 << n). Portrait (1) with
    // landscape left (4) gives 2 | 16 = 18.
    return (flags.portrait ? 2 : 0) | (flags.portraitUpsideDown ? 4 : 0) | (flags.landscapeRight ? 8 : 0) |
           (flags.landscapeLeft ? 16 : 0);
}

std::string LaunchImageCatalogName(const LaunchImageQuery& q)
{
    // An empty name tells UpdateOrientation to skip the catalog and go straight to the bundle
    // file.
    if (!q.atLeast7)
        return std::string();
    if (q.idiom == kDeviceIdiomTablet)
        return "LaunchImage~iPad";
    if (HasSide(q.points, 568.0f))
        return "LaunchImage~568h";
    if (HasSide(q.points, 667.0f))
        return "LaunchImage~667h";
    if (HasSide(q.points, 736.0f))
        return "LaunchImage~736h";
    return "LaunchImage";
}

std::string LaunchImageFileName(const LaunchImageQuery& q)
{
    // The parts are joined in a fixed order: version, orientation, height, scale. A 375 x 667
    // phone at scale 2 that is not orientable gives LaunchImage-800-667h@2x; a 414 x 736 one at
    // scale 3, held in an allowed landscape, gives LaunchImage-800-Landscape-736h@3x.
    const SplashFlags& f = q.flags;
    const bool anyPortrait = f.portrait || f.portraitUpsideDown;
    const bool anyLandscape = f.landscapeRight || f.landscapeLeft;
    std::string orientation;
    if (f.orientable)
    {
        // The current orientation counts only if the flags allow its kind. Otherwise the name
        // falls back to portrait when any portrait is allowed, and to landscape when none is.
        if ((q.orientation == 1 || q.orientation == 2) && anyPortrait)
            orientation = "-Portrait";
        else if ((q.orientation == 3 || q.orientation == 4) && anyLandscape)
            orientation = "-Landscape";
        else
            orientation = anyPortrait ? "-Portrait" : "-Landscape";
    }
    std::string version = q.atLeast7 ? "-700" : "";
    if (q.idiom == kDeviceIdiomTablet)
    {
        const float s = std::min(q.scale, 2.0f);
        return "LaunchImage" + version + orientation + (s <= 1.0f ? "" : "@2x") + "~ipad";
    }
    const float s = std::min(q.scale, 3.0f);
    std::string scale = s <= 1.0f ? "" : s <= 2.0f ? "@2x" : "@3x";
    std::string height;
    if (HasSide(q.points, 568.0f))
        height = "-568h";
    else if (HasSide(q.points, 667.0f))
    {
        height = "-667h";
        // Replaces the -700 chosen above, and does so even when atLeast7 is false.
        version = "-800";
        // This height never asks for @3x: a 667 point screen reporting scale 3 still looks for the
        // @2x file.
        if (q.scale > 2.0f)
            scale = "@2x";
    }
    else if (HasSide(q.points, 736.0f))
    {
        height = "-736h";
        version = "-800";
    }
    return "LaunchImage" + version + orientation + height + scale;
}

LaunchImage LoadCatalogImage(const std::string& name)
{
    return DecodePng(DataFolder() + "/" + kAssetCatalogFolderName + "/" + name + ".png", name);
}

LaunchImage LoadBundleImage(const std::string& name) { return DecodePng(DataFolder() + "/" + name + ".png", name); }

// ---------------------------------------------------------------------------------------------
// The splash view

SplashScreen::~SplashScreen() { FreeSubviews(); }

// Goes through the controller, so it answers null as soon as the controller is gone.
SplashScreen* SplashScreen::Instance() { return s_Controller ? s_Controller->Splash() : nullptr; }

void SplashScreen::UpdateOrientation(int orientation)
{
    // Nibs do not exist here: a launch storyboard shows nothing over the splash.
    if (m_Flags.usesLaunchStoryboard)
        return;
    LaunchImageQuery query;
    query.idiom = CurrentDeviceIdiom();
    query.points = Screen::Main().Bounds().size;
    query.scale = Screen::Main().Scale();
    query.atLeast7 = OSVersionAtLeast7_0;
    query.orientation = orientation;
    query.flags = m_Flags;
    LaunchImage image;
    const std::string catalogName = LaunchImageCatalogName(query);
    if (!catalogName.empty())
        image = LoadCatalogImage(catalogName);
    // The catalog is tried first and the bundle file second. If both fail, the empty image is
    // still handed on below, replacing whatever was shown before.
    if (image.Empty())
        image = LoadBundleImage(LaunchImageFileName(query));
    if (m_ImageView)
        m_ImageView->SetImage(std::move(image));
    else
    {
        // The splash owns the image view through this pointer and the view tree gets only the raw
        // one. Later calls swap the image inside the same view, so it is added as a subview once.
        m_ImageView = std::make_unique<SplashImageView>(std::move(image));
        AddSubview(m_ImageView.get());
    }
    LayoutSubviews();
}

void SplashScreen::LayoutSubviews()
{
    // Uses the splash's bounds, not its frame: the image is laid out in the splash's own
    // coordinates and turns with its transform.
    if (m_ImageView)
        m_ImageView->SetFrame(Bounds());
}

// Runs from both HideSplashScreen and the destructor; the second call finds the pointer already
// null.
void SplashScreen::FreeSubviews() { m_ImageView.reset(); }

// ---------------------------------------------------------------------------------------------
// The controller

bool SplashScreenController::PrefersStatusBarHidden() const { return ShellPrefersStatusBarHidden(); }
int SplashScreenController::PreferredStatusBarStyle() const { return ShellPreferredStatusBarStyle(); }

ControllerClass& SplashScreenControllerClass()
{
    // One record serves every instance. It is built on first use, with the view controller's class
    // as its parent.
    static ControllerClass record("SplashScreenController", &ViewControllerClass());
    return record;
}

SplashScreenController::SplashScreenController()
{
    AddRotationHandling(SplashScreenControllerClass(), &SplashScreenController::WillRotate,
                        &SplashScreenController::DidRotate, &SplashScreenController::WillTransitionToSize);
}

SplashScreenController::~SplashScreenController()
{
    // The observer's callback captures this, so it must be removed before the controller is gone.
    // Zero means none was registered.
    if (m_DeviceObserver != 0)
        NotificationCenter::Default().RemoveObserver(m_DeviceObserver);
}

void SplashScreenController::DeviceTurned()
{
    const int to = static_cast<int>(CurrentDeviceOrientation());
    // Face up, face down and unknown say nothing about how the screen is held; the system turns
    // only the window's root controller, and only into an orientation it allows.
    if (to < 1 || to > 4 || to == m_Orientation || m_Window == nullptr || m_Window->RootViewController() != this)
        return;
    if ((SupportedInterfaceOrientations() & (1 << to)) == 0)
        return;
    const int from = ClampToOrientation(m_Orientation);
    const Size screen = Screen::Main().Bounds().size;
    // Width and height trade places only between portrait and landscape. From 1 to 3, 320 x 568
    // becomes 568 x 320; from 3 to 4 the size stays as it is.
    const bool swap = (from == 3 || from == 4) != (to == 3 || to == 4);
    const Size size = swap ? Size{screen.height, screen.width} : screen;
    // m_Orientation changes only inside this callback. Until it runs, handlers still read the old
    // value, which WillTransitionToSize relies on when it adds the turn's transform to the current
    // orientation.
    SendInterfaceTurn(*this, TransformBetweenOrientations(from, to), from, to, size, [this, to, size] {
        m_Orientation = to;
        // An orientable splash fills the turned window.
        if (m_Flags.orientable && m_Splash)
        {
            m_Splash->SetFrame(Rect{Point{}, size});
            m_Splash->LayoutSubviews();
        }
    });
}

void SplashScreenController::WillRotate(ViewController& self, const InstanceMethodArguments& arguments)
{
    auto& controller = static_cast<SplashScreenController&>(self);
    // Takes the orientation from the arguments, since the controller's own may still be the old
    // one.
    if (controller.m_Flags.orientable && controller.m_Splash)
        controller.m_Splash->UpdateOrientation(ClampToOrientation(arguments.orientation));
    SendInstanceMethodOf(ViewControllerClass(), self, kWillRotateSelector, arguments);
}

void SplashScreenController::DidRotate(ViewController& self, const InstanceMethodArguments& arguments)
{
    auto& controller = static_cast<SplashScreenController&>(self);
    // The counterpart of WillRotate for a splash with a single image: the view is turned instead,
    // measured from landscape (3) for a landscape-only storyboard and from portrait (1) otherwise.
    if (!controller.m_Flags.orientable && controller.m_Splash)
        OrientView(ClampToOrientation(controller.m_Orientation), *controller.m_Splash, controller.m_Splash->Transform(),
                   controller.m_Flags.landscapeOnlyStoryboard ? 3 : 1);
    SendInstanceMethodOf(ViewControllerClass(), self, kDidRotateSelector, arguments);
}

void SplashScreenController::WillTransitionToSize(ViewController& self, const InstanceMethodArguments& arguments)
{
    auto& controller = static_cast<SplashScreenController&>(self);
    TransitionCoordinator* coordinator = arguments.coordinator;
    // No coordinator: an all-zero transform, which turns nothing.
    const AffineTransform target =
        coordinator != nullptr ? coordinator->TargetTransform() : AffineTransform{0, 0, 0, 0, 0, 0};
    // This message carries no orientation, so the next one is worked out from the current one and
    // the turn.
    const int next = OrientationAfterTransform(ClampToOrientation(controller.m_Orientation), target);
    if (controller.m_Flags.orientable && controller.m_Splash)
        controller.m_Splash->UpdateOrientation(next);
    if (coordinator != nullptr)
        coordinator->AnimateAlongside(nullptr, [&controller] {
            // m_Orientation is read when this callback runs, not when it is handed over, so it
            // sees a turn completed in between. The controller is captured by reference and must
            // still exist then.
            if (!controller.m_Flags.orientable && controller.m_Splash)
                OrientView(ClampToOrientation(controller.m_Orientation), *controller.m_Splash,
                           controller.m_Splash->Transform(), 1);
        });
    SendInstanceMethodOf(ViewControllerClass(), self, kWillTransitionToSizeSelector, arguments);
}

SplashScreenController* SplashScreenController::Instance() { return s_Controller.get(); }

void SplashScreenController::Create(Window& window)
{
    m_Flags = ComputeSplashFlags(CurrentDeviceIdiom(), Screen::Main().Bounds().size);
    m_Splash = std::make_unique<SplashScreen>(Screen::Main().Bounds(), m_Flags);
    m_Splash->SetContentScaleFactor(Screen::Main().Scale());
    if (!m_Flags.orientable)
    {
        // A splash that is not orientable has one image, so it keeps to one kind of orientation.
        // Portrait wins: a list with portrait and both landscapes loses both landscapes here.
        if (m_Flags.portrait || m_Flags.portraitUpsideDown)
            m_Flags.landscapeRight = m_Flags.landscapeLeft = false;
        if (m_Flags.landscapeRight && m_Flags.usesLaunchStoryboard)
            m_Flags.landscapeLeft = false;
    }
    // The controller keeps ownership; the window and the base class get raw pointers, which
    // HideSplashScreen has to detach before the view is destroyed.
    SetView(m_Splash.get());
    m_Window = &window;
    // The guard keeps a repeated Create from registering a second observer and handling each turn
    // twice.
    if (m_DeviceObserver == 0)
        m_DeviceObserver = NotificationCenter::Default().AddObserver(kDeviceOrientationDidChangeNotification, nullptr,
                                                                     [this](const Notification&) { DeviceTurned(); });
    window.AddSubview(m_Splash.get());
    window.SetRootViewController(this);

    // The interface starts in the screen's own shape when the splash allows it, else in the
    // first orientation it allows.
    const int mask = SupportedInterfaceOrientations();
    // A square screen counts as portrait, because only a strictly greater width selects 3.
    const int preferred = Screen::Main().Bounds().size.width > Screen::Main().Bounds().size.height ? 3 : 1;
    m_Orientation = preferred;
    // With a mask of 24 (both landscapes) on a portrait screen, 24 & 2 is 0, so the loop runs and
    // stops at 3. If no bit from 1 to 4 is set, the preferred orientation stays.
    if ((mask & (1 << preferred)) == 0)
        for (int o = 1; o <= 4; ++o)
            if ((mask & (1 << o)) != 0)
            {
                m_Orientation = o;
                break;
            }
    const int o = ClampToOrientation(m_Orientation);
    m_Splash->UpdateOrientation(o);
    if (!m_Flags.orientable)
        OrientView(o, *m_Splash, m_Splash->Transform(), m_Flags.landscapeOnlyStoryboard ? 3 : 1);
    m_Splash->LayoutSubviews();
}

// ---------------------------------------------------------------------------------------------
// The indicator

double SplashClockNow()
{
    // Prefers the main run loop's clock and falls back to the steady clock when there is no loop.
    // Use readings only as differences, as their starting points need not agree.
    if (RunLoop* loop = RunLoop::Main())
        return loop->Clock().Now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ActivityIndicator* ActivityIndicator::Instance() { return s_Indicator.get(); }

void ActivityIndicator::Show(View* parent)
{
    m_Parent = parent;
    if (parent != nullptr)
        parent->AddSubview(this);
    m_Animating = true;
    // The zero point of the spin: TurnSplashIndicator derives the angle from the time passed since
    // this reading.
    m_ShownAt = SplashClockNow();
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    // The platform's large style is 37 points across, the small ones 20.
    const float side = m_Style == 0 ? 37.0f : 20.0f;
    const Rect parent = m_Parent != nullptr ? m_Parent->Bounds() : Rect{};
    // Centres the square in the parent: a small indicator in a 320 x 568 parent starts at 160 - 10
    // = 150 and 284 - 10 = 274.
    SetFrame(Rect{Point{parent.size.width / 2 - side / 2, parent.size.height / 2 - side / 2}, Size{side, side}});
}

// ---------------------------------------------------------------------------------------------
// Entry points

void ShowSplashScreen(Window& window)
{
    // Takes down any earlier splash first, so the window lets go of the old controller and view
    // before new ones are attached.
    HideSplashScreen();
    s_Controller = std::make_unique<SplashScreenController>();
    s_Controller->Create(window);
}

void HideSplashScreen()
{
    if (!s_Controller)
        return;
    if (SplashScreen* splash = s_Controller->Splash())
    {
        // The cast gives null when the splash has no superview or sits in something other than a
        // window. The root controller is cleared only if it is still this one, so a controller
        // installed since then stays in place.
        if (auto* window = dynamic_cast<Window*>(splash->Superview());
            window != nullptr && window->RootViewController() == s_Controller.get())
            window->SetRootViewController(nullptr);
        // Must come before the reset below, which destroys the view that the superview's list
        // points to.
        splash->RemoveFromSuperview();
        splash->FreeSubviews();
    }
    s_Controller.reset();
}

void ShowActivityIndicator(View* view, int style)
{
    // The first indicator wins until it is hidden; a second call changes neither style nor parent.
    // A negative style means no indicator.
    if (s_Indicator || style < 0)
        return;
    s_Indicator = std::make_unique<ActivityIndicator>(style);
    s_Indicator->SetContentScaleFactor(Screen::Main().Scale());
    s_Indicator->Show(view);
}

void HideActivityIndicator()
{
    if (!s_Indicator)
        return;
    s_Indicator->StopAnimating();
    // Detached while still alive, as the parent holds only a raw pointer to it.
    s_Indicator->RemoveFromSuperview();
    s_Indicator.reset();
}

// A missing key gives -1, which ShowActivityIndicator takes as a request to show nothing.
int LoadingIndicatorStyle() { return static_cast<int>(BundleInfoInteger(kLoadingIndicatorStyleKey, -1)); }
