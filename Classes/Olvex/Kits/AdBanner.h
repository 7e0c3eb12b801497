#pragma once
// The shell's ad wrappers for the managed ADBannerView and ADInterstitialAd: OlvexADBanner places
// a banner or medium rectangle in a parent view by a layout code; OlvexInterstitialAd loads and
// presents a full-screen ad. Both pause the engine while the user is inside an ad and note load,
// click and failure events, which the player loop delivers to the managed classes once per frame
// (ShellEvents.h). On this machine the ad kit has no service (Platform/Kits/AdKit.h): banners
// fail with "not available" and stay below their parent, interstitials never load.
//
// Layout code: -1 places the centre at the user's point; otherwise bits 0-1 give the vertical place
// (0 top, 1 bottom, 2 centre, 3 the user's y) and bits 2-3 the horizontal one (0 left, 1 right,
// 2 centre, 3 the user's x). A banner (type 0) reads bit 0 only and is always centred across.
// Main thread only. The owner keeps the parent view alive longer than the wrapper.

#include "Classes/Screen/ViewHandling.h"
#include "Platform/Kits/AdKit.h"

#include <memory>

class OlvexADBanner final : public AdKit::BannerViewDelegate, public ViewControllerListener
{
public:
    OlvexADBanner(View* parent, int layout, AdKit::AdType type = AdKit::kAdTypeBanner);
    ~OlvexADBanner() override;
    OlvexADBanner(const OlvexADBanner&) = delete;
    OlvexADBanner& operator=(const OlvexADBanner&) = delete;

    AdKit::BannerView* GetView() const { return m_View.get(); }
    bool AdVisible() const { return m_ShowingBanner; }
    void LayoutBanner(int layout);
    void PositionForUserLayout(Point center);
    void ShowBanner(bool show);
    float LayoutXImpl(const View& parent) const;
    float LayoutYImpl(const View& parent) const;
    void LayoutBannerImpl();

    // While the interface turns the banner hides; afterwards it is laid out in the turned parent.
    void InterfaceWillChangeOrientation() override;
    void InterfaceDidChangeOrientation() override;

    bool BannerViewActionShouldBegin(AdKit::BannerView* banner, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(AdKit::BannerView* banner) override;
    void BannerViewDidLoadAd(AdKit::BannerView* banner) override;
    void BannerViewDidFailToReceiveAd(AdKit::BannerView* banner, const std::string& localizedDescription) override;

private:
    std::shared_ptr<AdKit::BannerView> m_View;
    Point m_UserLayoutCenter;
    int m_BannerLayout = 0;
    bool m_ShowingBanner = false;
};

class OlvexInterstitialAd final : public AdKit::InterstitialAdDelegate, public ViewControllerListener
{
public:
    OlvexInterstitialAd(ViewController* presentController, bool autoReload);
    ~OlvexInterstitialAd() override;
    OlvexInterstitialAd(const OlvexInterstitialAd&) = delete;
    OlvexInterstitialAd& operator=(const OlvexInterstitialAd&) = delete;

    AdKit::InterstitialAd* Interstitial() const { return m_Interstitial.get(); }
    void Show();
    void ReloadAD();
    // The game view's controller: gone while the ad covers it, back when it closes.
    // Listened to from Show until the game view appears again.
    void ViewDidDisappear() override;
    void ViewWillAppear() override;

    bool InterstitialAdActionShouldBegin(AdKit::InterstitialAd*, bool) override { return true; }
    void InterstitialAdDidFail(AdKit::InterstitialAd* ad, const std::string& localizedDescription) override;
    void InterstitialAdDidLoad(AdKit::InterstitialAd* ad) override;
    void InterstitialAdDidUnload(AdKit::InterstitialAd* ad) override;
    void InterstitialAdActionDidFinish(AdKit::InterstitialAd* ad) override;

private:
    void LoadAD();
    void UnloadAD();
    void HandleReloadAD();

    std::shared_ptr<AdKit::InterstitialAd> m_Interstitial;
    ViewController* m_PresentController;
    bool m_AutoReload;
    bool m_DidShowAd = false;
    // Cleared by the destructor, so that a reload scheduled on the run loop finds the wrapper gone.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
