#pragma once
// The internal calls behind OlvexEngine.Advertisements.OlvexAdsInternal (AdsBridge.cpp): one row
// each, with the wrapper's signature text and the native's type. AdsBridge.cpp makes its slots from
// the rows; the natives (MathInternalCalls.cpp: this platform has no ad service) register against
// the row's key (namespace ads_calls).
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_ADS_CALLS(X)                                                                                     \
    X(RegisterNative, "OlvexEngine.Advertisements.OlvexAdsInternal::RegisterNative()", void())                 \
    X(Init, "OlvexEngine.Advertisements.OlvexAdsInternal::Init(System.String,System.Boolean,System.Boolean,System.String)", \
      void(rt::String*, int32_t, int32_t, rt::String*))                                                        \
    X(Show, "OlvexEngine.Advertisements.OlvexAdsInternal::Show(System.String,System.String,System.String)",    \
      int32_t(rt::String*, rt::String*, rt::String*))                                                          \
    X(CanShowAds, "OlvexEngine.Advertisements.OlvexAdsInternal::CanShowAds(System.String)", int32_t(rt::String*)) \
    X(SetLogLevel, "OlvexEngine.Advertisements.OlvexAdsInternal::SetLogLevel(System.Int32)", void(int32_t))    \
    X(SetCampaignDataURL, "OlvexEngine.Advertisements.OlvexAdsInternal::SetCampaignDataURL(System.String)", void(rt::String*))

namespace ads_calls
{
OLVEX_ADS_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
