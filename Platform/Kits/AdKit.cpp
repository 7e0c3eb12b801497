/*
 * Hands out ad objects that end in failure. A banner given a delegate queues a failure report on
 * the main run loop, while an interstitial just stores its delegate and is counted when made.
 */
#include "Platform/Kits/AdKit.h"

#include "Platform/UIKit/RunLoop.h"

namespace AdKit
{
namespace
{
int g_InterstitialsMade = 0;
} // namespace

std::shared_ptr<BannerView> BannerView::Make(AdType type) { return std::shared_ptr<BannerView>(new BannerView(type)); }

Size BannerView::SizeThatFits(Size size) const
{
    if (m_Type == kAdTypeMediumRectangle)
        return Size{300.0f, 250.0f};
    return Size{size.width, size.width >= 768.0f ? 66.0f : 50.0f};
}

void BannerView::SetDelegate(BannerViewDelegate* delegate)
{
    m_Delegate = delegate;
    RunLoop* loop = RunLoop::Main();
    if (delegate == nullptr || loop == nullptr)
        return;
    // The queued call holds a weak pointer, so it does not extend the banner's life. It reads
    // m_Delegate when it runs: setting A, then B before the loop turns, sends both reports to B.
    std::weak_ptr<BannerView> weak = shared_from_this();
    loop->Perform([weak] {
        if (std::shared_ptr<BannerView> banner = weak.lock(); banner != nullptr && banner->m_Delegate != nullptr)
            banner->m_Delegate->BannerViewDidFailToReceiveAd(banner.get(), kNotAvailable);
    });
}

std::shared_ptr<InterstitialAd> InterstitialAd::Make()
{
    ++g_InterstitialsMade;
    return std::shared_ptr<InterstitialAd>(new InterstitialAd());
}

void InterstitialAd::SetDelegate(InterstitialAdDelegate* delegate) { m_Delegate = delegate; }

bool InterstitialAd::PresentFromViewController(ViewController*) { return false; }

int InterstitialsMade() { return g_InterstitialsMade; }
void ResetCounts() { g_InterstitialsMade = 0; }
} // namespace AdKit
