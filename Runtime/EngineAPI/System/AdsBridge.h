#pragma once
// OlvexEngine.Advertisements.OlvexAdsInternal: the managed end of the ads service bridge. Static
// calls into the engine (initialise, show, ask whether ads can show, log level, campaign data URL)
// and six static callback events that native code raises through the raisers. This platform has
// no ad service: Show and CanShowAds answer false and nothing raises a callback by itself.
// Main thread only (native code raises the callbacks there). A handler's exception passes out of
// the raiser to its caller.

#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"

namespace OlvexEngine
{
namespace Advertisements
{
using AdsCallback = rt::Delegate<void()>;
using AdsMessageCallback = rt::Delegate<void(rt::Ref<rt::String>, bool)>;

class OlvexAdsInternal : public rt::Object
{
    OLX_CLASS(OlvexAdsInternal, rt::Object)
public:
    static rt::Ref<AdsCallback> s_Callback0, s_Callback1, s_Callback2, s_Callback3, s_Callback5;
    static rt::Ref<AdsMessageCallback> s_Callback4;

    static void add_onCallback0(rt::Ref<AdsCallback> handler) { s_Callback0 = rt::Combine(s_Callback0.get(), handler.get()); }
    static void remove_onCallback0(rt::Ref<AdsCallback> handler) { s_Callback0 = rt::Remove(s_Callback0.get(), handler.get()); }
    static void add_onCallback1(rt::Ref<AdsCallback> handler) { s_Callback1 = rt::Combine(s_Callback1.get(), handler.get()); }
    static void remove_onCallback1(rt::Ref<AdsCallback> handler) { s_Callback1 = rt::Remove(s_Callback1.get(), handler.get()); }
    static void add_onCallback2(rt::Ref<AdsCallback> handler) { s_Callback2 = rt::Combine(s_Callback2.get(), handler.get()); }
    static void remove_onCallback2(rt::Ref<AdsCallback> handler) { s_Callback2 = rt::Remove(s_Callback2.get(), handler.get()); }
    static void add_onCallback3(rt::Ref<AdsCallback> handler) { s_Callback3 = rt::Combine(s_Callback3.get(), handler.get()); }
    static void remove_onCallback3(rt::Ref<AdsCallback> handler) { s_Callback3 = rt::Remove(s_Callback3.get(), handler.get()); }
    static void add_onCallback4(rt::Ref<AdsMessageCallback> handler) { s_Callback4 = rt::Combine(s_Callback4.get(), handler.get()); }
    static void remove_onCallback4(rt::Ref<AdsMessageCallback> handler) { s_Callback4 = rt::Remove(s_Callback4.get(), handler.get()); }
    static void add_onCallback5(rt::Ref<AdsCallback> handler) { s_Callback5 = rt::Combine(s_Callback5.get(), handler.get()); }
    static void remove_onCallback5(rt::Ref<AdsCallback> handler) { s_Callback5 = rt::Remove(s_Callback5.get(), handler.get()); }

    static void RegisterNative();
    static void Init(rt::Ref<rt::String> gameId, bool testMode, bool debugMode, rt::Ref<rt::String> placements);
    static bool Show(rt::Ref<rt::String> zoneId, rt::Ref<rt::String> rewardItemKey, rt::Ref<rt::String> options);
    static bool CanShowAds(rt::Ref<rt::String> zoneId);
    static void SetLogLevel(int32_t level);
    static void SetCampaignDataURL(rt::Ref<rt::String> url);
    static void RemoveAllCallbacks();

    static void RaiseCallback0() { Raise(s_Callback0); }
    static void RaiseCallback1() { Raise(s_Callback1); }
    static void RaiseCallback2() { Raise(s_Callback2); }
    static void RaiseCallback3() { Raise(s_Callback3); }
    static void RaiseCallback4(rt::Ref<rt::String> text, bool flag);
    static void RaiseCallback5() { Raise(s_Callback5); }

private:
    static void Raise(rt::Ref<AdsCallback> callback)
    {
        if (!callback.is_null_ref())
            callback->Invoke();
    }
};
} // namespace Advertisements
} // namespace OlvexEngine
