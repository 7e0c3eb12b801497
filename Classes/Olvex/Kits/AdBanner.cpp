/*
 * Places a banner in its parent view and runs a full-screen ad, passing what the ad kit reports on
 * to the shell. For the banner, a change of layout code, user point, shown flag or orientation
 * ends in one layout routine that works out size and centre afresh from the current state. A
 * banner that is not shown stays in the view tree, parked below the parent. The full-screen
 * wrapper holds one ad object at a time, replaces it after a failure or a finished showing, and
 * listens to the game view's controller from a show until that view returns, pausing the engine in
 * between.
 */
#include "Classes/Olvex/Kits/AdBanner.h"

#include "Classes/Input/TouchInput.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Platform/UIKit/RunLoop.h"

#include <cstdio>

namespace
{
constexpr int kTouchFilterLocate = 1;
} // namespace

// The view must be in the parent before the layout call, because the layout routine returns at
// once without a superview. With the shown flag false, the first layout parks the banner below the
// parent until ShowBanner(true).
OlvexADBanner::OlvexADBanner(View* parent, int layout, AdKit::AdType type)
{
    m_View = AdKit::BannerView::Make(type);
    m_View->SetContentScaleFactor(Screen::Main().Scale());
    m_View->SetFrame(parent->Bounds());
    m_View->SetDelegate(this);
    m_BannerLayout = layout;
    m_ShowingBanner = false;
    parent->AddSubview(m_View.get());
    LayoutBannerImpl();
    RegisterViewControllerListener(this);
    TouchFilterSetView(m_View.get(), kTouchFilterLocate);
}

// The listener, the touch filter and the delegate are all detached before the members go, so that
// none of them keeps a pointer to this wrapper or its view. The view itself is shared and may
// outlive the wrapper.
OlvexADBanner::~OlvexADBanner()
{
    UnregisterViewControllerListener(this);
    TouchFilterRemoveView(m_View.get());
    m_View->SetDelegate(nullptr);
    m_View->RemoveFromSuperview();
}

void OlvexADBanner::LayoutBanner(int layout)
{
    m_BannerLayout = layout;
    LayoutBannerImpl();
}

void OlvexADBanner::PositionForUserLayout(Point center)
{
    m_UserLayoutCenter = center;
    LayoutBannerImpl();
}

// Hiding does not use the hidden flag: the view is unhidden in both cases and ShowBanner(false)
// moves it below the parent through the layout. This also clears a hidden state left over from a
// turn of the interface.
void OlvexADBanner::ShowBanner(bool show)
{
    m_View->SetHidden(false);
    m_ShowingBanner = show;
    LayoutBannerImpl();
}

float OlvexADBanner::LayoutXImpl(const View& parent) const
{
    const float pw = parent.Bounds().size.width, bw = m_View->Bounds().size.width;
    const bool rectangle = m_View->Type() == AdKit::kAdTypeMediumRectangle;
    if (!rectangle)
        return pw / 2;
    if (m_BannerLayout == -1)
        return m_UserLayoutCenter.x;
    // For a medium rectangle with code 6 (binary 0110), bits 2-3 give 1, the right edge: a parent
    // 320 wide and a rectangle 300 wide put the centre at 320 - 150 = 170.
    switch ((m_BannerLayout >> 2) & 3)
    {
    case 0: return bw / 2;
    case 1: return pw - bw / 2;
    case 2: return pw / 2;
    default: return m_UserLayoutCenter.x;
    }
}

float OlvexADBanner::LayoutYImpl(const View& parent) const
{
    const float ph = parent.Bounds().size.height, bh = m_View->Bounds().size.height;
    if (!m_ShowingBanner)
        return ph + bh; // waits below the visible area
    // Tested before the bits are masked: for a plain banner -1 & 1 would be 1 and would send it to
    // the bottom instead of to the user's y.
    if (m_BannerLayout == -1)
        return m_UserLayoutCenter.y;
    const int field = m_View->Type() == AdKit::kAdTypeMediumRectangle ? (m_BannerLayout & 3) : (m_BannerLayout & 1);
    switch (field)
    {
    case 0: return bh / 2;
    case 1: return ph - bh / 2;
    case 2: return ph / 2;
    default: return m_UserLayoutCenter.y;
    }
}

void OlvexADBanner::LayoutBannerImpl()
{
    View* parent = m_View->Superview();
    if (parent == nullptr)
        return;
    // The size first, so that the centre is computed from the banner's own size in this parent.
    const Size size = m_View->SizeThatFits(parent->Bounds().size);
    m_View->SetFrame(Rect{m_View->Frame().origin, size});
    const Point center{LayoutXImpl(*parent), LayoutYImpl(*parent)};
    // The frame wants the top left corner, hence half the size off the centre. A 320 by 50 banner
    // at the bottom of a parent 480 high has its centre at 455 and its origin at 430.
    m_View->SetFrame(Rect{Point{center.x - size.width / 2, center.y - size.height / 2}, size});
}

void OlvexADBanner::InterfaceWillChangeOrientation() { m_View->SetHidden(true); }

void OlvexADBanner::InterfaceDidChangeOrientation()
{
    // A banner that is not shown stays hidden after the turn, until the next ShowBanner, but it is
    // still laid out for the new parent size.
    if (m_ShowingBanner)
        m_View->SetHidden(false);
    LayoutBannerImpl();
}

bool OlvexADBanner::BannerViewActionShouldBegin(AdKit::BannerView*, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        AppShellSetPaused(true);
    return true;
}

void OlvexADBanner::BannerViewActionDidFinish(AdKit::BannerView*)
{
    AppShellSetPaused(false);
    AppShellAdBannerActionFinished();
}

void OlvexADBanner::BannerViewDidLoadAd(AdKit::BannerView*) { AppShellAdBannerLoaded(); }

void OlvexADBanner::BannerViewDidFailToReceiveAd(AdKit::BannerView*, const std::string& localizedDescription)
{
    std::printf("ADBannerView error: %s\n", localizedDescription.c_str());
    std::fflush(stdout);
    // Cleared before the layout below, which reads it and so moves the failed banner out of sight.
    m_ShowingBanner = false;
    AppShellAdBannerFailed();
    LayoutBannerImpl();
}

OlvexInterstitialAd::OlvexInterstitialAd(ViewController* presentController, bool autoReload)
    : m_PresentController(presentController), m_AutoReload(autoReload)
{
    LoadAD();
}

OlvexInterstitialAd::~OlvexInterstitialAd()
{
    UnregisterViewControllerListener(this);
    *m_Alive = false;
    UnloadAD();
}

void OlvexInterstitialAd::LoadAD()
{
    m_Interstitial = AdKit::InterstitialAd::Make();
    m_Interstitial->SetDelegate(this);
}

void OlvexInterstitialAd::UnloadAD()
{
    if (m_Interstitial != nullptr)
        m_Interstitial->SetDelegate(nullptr);
    m_Interstitial.reset();
}

// Without automatic reload the wrapper is left with no ad object, and only ReloadAD makes a new
// one.
void OlvexInterstitialAd::HandleReloadAD()
{
    UnloadAD();
    if (m_AutoReload)
        LoadAD();
}

void OlvexInterstitialAd::ReloadAD()
{
    UnloadAD();
    LoadAD();
}

void OlvexInterstitialAd::Show()
{
    RegisterViewControllerListener(this);
    m_DidShowAd = true;
    if (m_Interstitial != nullptr)
        m_Interstitial->PresentFromViewController(m_PresentController);
}

void OlvexInterstitialAd::ViewDidDisappear() { AppShellSetPaused(true); }
void OlvexInterstitialAd::ViewWillAppear()
{
    AppShellSetPaused(false);
    // Ends the listening that Show began, so that later disappearances of the game view for other
    // reasons do not pause the engine.
    UnregisterViewControllerListener(this);
}

void OlvexInterstitialAd::InterstitialAdDidFail(AdKit::InterstitialAd*, const std::string& localizedDescription)
{
    std::printf("ADInterstitialAd error: %s\n", localizedDescription.c_str());
    std::fflush(stdout);
    // A failure makes a new ad whatever m_AutoReload says; the flag governs only the reload after
    // an unload or a finished action.
    ReloadAD();
}

void OlvexInterstitialAd::InterstitialAdDidLoad(AdKit::InterstitialAd*) { AppShellInterstitialLoaded(); }
void OlvexInterstitialAd::InterstitialAdDidUnload(AdKit::InterstitialAd*) { HandleReloadAD(); }

void OlvexInterstitialAd::InterstitialAdActionDidFinish(AdKit::InterstitialAd*)
{
    // The flag lets one Show lead to one reload here; a further notice for the same showing is
    // ignored.
    if (!m_DidShowAd)
        return;
    m_DidShowAd = false;
    std::weak_ptr<bool> alive = m_Alive;
    if (RunLoop* loop = RunLoop::Main())
        loop->Perform([this, alive] {
            if (std::shared_ptr<bool> still = alive.lock(); still != nullptr && *still)
                HandleReloadAD();
        });
    else
        HandleReloadAD();
}
