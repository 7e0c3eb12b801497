#pragma once
// iAd stand-in: banner views and full-screen interstitials the shell's ad wrappers drive. There is
// no ad service: a banner that gets a delegate is told at the next turn of the main run loop that it
// failed with "not available" (nothing without a run loop); an interstitial never hears back (its
// wrapper reloads at once on a failure, which would make a reload every turn). Nothing ever loads,
// so no ad is shown and no action begins; tests call the delegate methods as a service would.
// Main thread only. Delegates are not owned; a view or ad drops its pending report when destroyed.

#include "Platform/UIKit/View.h"

#include <memory>
#include <string>

namespace AdKit
{
inline constexpr const char* kNotAvailable = "not available";

enum AdType : int
{
    kAdTypeBanner = 0,
    kAdTypeMediumRectangle = 1,
};

class BannerView;

class BannerViewDelegate
{
public:
    virtual ~BannerViewDelegate() = default;
    virtual bool BannerViewActionShouldBegin(BannerView* banner, bool willLeaveApplication) = 0;
    virtual void BannerViewActionDidFinish(BannerView* banner) = 0;
    virtual void BannerViewDidLoadAd(BannerView* banner) = 0;
    virtual void BannerViewDidFailToReceiveAd(BannerView* banner, const std::string& localizedDescription) = 0;
};

class BannerView : public View, public std::enable_shared_from_this<BannerView>
{
public:
    static std::shared_ptr<BannerView> Make(AdType type);
    AdType Type() const { return m_Type; }
    // A banner is as wide as the space it is given and 50 points high (66 on a pad-sized width of
    // 768 or more); a medium rectangle is 300 x 250.
    Size SizeThatFits(Size size) const;
    BannerViewDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(BannerViewDelegate* delegate);
    bool BannerLoaded() const { return false; }

private:
    explicit BannerView(AdType type) : m_Type(type) {}
    AdType m_Type;
    BannerViewDelegate* m_Delegate = nullptr;
};

class InterstitialAd;

class InterstitialAdDelegate
{
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual bool InterstitialAdActionShouldBegin(InterstitialAd* ad, bool willLeaveApplication) = 0;
    virtual void InterstitialAdDidFail(InterstitialAd* ad, const std::string& localizedDescription) = 0;
    virtual void InterstitialAdDidLoad(InterstitialAd* ad) = 0;
    virtual void InterstitialAdDidUnload(InterstitialAd* ad) = 0;
    virtual void InterstitialAdActionDidFinish(InterstitialAd* ad) = 0;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd>
{
public:
    static std::shared_ptr<InterstitialAd> Make();
    InterstitialAdDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(InterstitialAdDelegate* delegate);
    bool Loaded() const { return false; }
    // Nothing is loaded, so nothing is presented: false.
    bool PresentFromViewController(ViewController* controller);

private:
    InterstitialAd() = default;
    InterstitialAdDelegate* m_Delegate = nullptr;
};

// How many ad objects were made since the last reset (the test path counts reloads).
int InterstitialsMade();
void ResetCounts();
} // namespace AdKit
