/*
 * Carries ads calls from managed code into the engine and events back out. Outgoing calls unwrap
 * their string references to raw pointers and go through the internal-call slots. Events live in
 * six static delegate fields: the header's add and remove methods rebuild a chain, the raisers
 * invoke it, and RemoveAllCallbacks empties all six. The class record at the end publishes methods
 * and fields by name.
 */
#include "Runtime/EngineAPI/System/AdsBridge.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/AdsCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace Advertisements
{
namespace
{
// Applies the slot macro to the call list, which gives the s_ callables that the methods below go
// through.
OLVEX_ADS_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

rt::Ref<AdsCallback> OlvexAdsInternal::s_Callback0, OlvexAdsInternal::s_Callback1, OlvexAdsInternal::s_Callback2,
    OlvexAdsInternal::s_Callback3, OlvexAdsInternal::s_Callback5;
// Kept apart because its handlers take a text and a flag, unlike those of the other five.
rt::Ref<AdsMessageCallback> OlvexAdsInternal::s_Callback4;

void OlvexAdsInternal::RegisterNative() { s_RegisterNative(); }

void OlvexAdsInternal::Init(rt::Ref<rt::String> gameId, bool testMode, bool debugMode, rt::Ref<rt::String> placements)
{
    s_Init(gameId.get(), testMode, debugMode, placements.get());
}

bool OlvexAdsInternal::Show(rt::Ref<rt::String> zoneId, rt::Ref<rt::String> rewardItemKey, rt::Ref<rt::String> options)
{
    // The native answers with an integer, so any non-zero value counts as true.
    return s_Show(zoneId.get(), rewardItemKey.get(), options.get()) != 0;
}

bool OlvexAdsInternal::CanShowAds(rt::Ref<rt::String> zoneId) { return s_CanShowAds(zoneId.get()) != 0; }
void OlvexAdsInternal::SetLogLevel(int32_t level) { s_SetLogLevel(level); }
void OlvexAdsInternal::SetCampaignDataURL(rt::Ref<rt::String> url) { s_SetCampaignDataURL(url.get()); }

void OlvexAdsInternal::RemoveAllCallbacks()
{
    // Five fields share one type and can be cleared in one chained assignment; the message
    // callback has another type and needs its own line.
    s_Callback0 = s_Callback1 = s_Callback2 = s_Callback3 = s_Callback5 = nullptr;
    s_Callback4 = nullptr;
}

// Does its own null test because Raise accepts only the argument-less delegate type. With no
// handler added, nothing happens.
void OlvexAdsInternal::RaiseCallback4(rt::Ref<rt::String> text, bool flag)
{
    if (!s_Callback4.is_null_ref())
        s_Callback4->Invoke(text, flag);
}
} // namespace Advertisements
} // namespace OlvexEngine

using OlvexEngine::Advertisements::OlvexAdsInternal;

OLX_REGISTER_NAMED(OlvexAdsInternal, "OlvexAdsInternal", "OlvexEngine.Advertisements", rt::kEngineImageName)
{
    c.sealed();
    // Registered as private, so scripts subscribe through the add_ and remove_ methods below,
    // which follow the naming of .NET event accessors.
    c.static_field("s_Callback0", &OlvexAdsInternal::s_Callback0, rt::Private);
    c.static_field("s_Callback1", &OlvexAdsInternal::s_Callback1, rt::Private);
    c.static_field("s_Callback2", &OlvexAdsInternal::s_Callback2, rt::Private);
    c.static_field("s_Callback3", &OlvexAdsInternal::s_Callback3, rt::Private);
    c.static_field("s_Callback4", &OlvexAdsInternal::s_Callback4, rt::Private);
    c.static_field("s_Callback5", &OlvexAdsInternal::s_Callback5, rt::Private);
    c.method("add_onCallback0", &OlvexAdsInternal::add_onCallback0).method("remove_onCallback0", &OlvexAdsInternal::remove_onCallback0);
    c.method("add_onCallback1", &OlvexAdsInternal::add_onCallback1).method("remove_onCallback1", &OlvexAdsInternal::remove_onCallback1);
    c.method("add_onCallback2", &OlvexAdsInternal::add_onCallback2).method("remove_onCallback2", &OlvexAdsInternal::remove_onCallback2);
    c.method("add_onCallback3", &OlvexAdsInternal::add_onCallback3).method("remove_onCallback3", &OlvexAdsInternal::remove_onCallback3);
    c.method("add_onCallback4", &OlvexAdsInternal::add_onCallback4).method("remove_onCallback4", &OlvexAdsInternal::remove_onCallback4);
    c.method("add_onCallback5", &OlvexAdsInternal::add_onCallback5).method("remove_onCallback5", &OlvexAdsInternal::remove_onCallback5);
    c.method("RegisterNative", &OlvexAdsInternal::RegisterNative).method("Init", &OlvexAdsInternal::Init);
    c.method("Show", &OlvexAdsInternal::Show).method("CanShowAds", &OlvexAdsInternal::CanShowAds);
    c.method("SetLogLevel", &OlvexAdsInternal::SetLogLevel).method("SetCampaignDataURL", &OlvexAdsInternal::SetCampaignDataURL);
    c.method("RemoveAllCallbacks", &OlvexAdsInternal::RemoveAllCallbacks);
    // The raisers are registered so that native code can reach them by name.
    c.method("RaiseCallback0", &OlvexAdsInternal::RaiseCallback0).method("RaiseCallback1", &OlvexAdsInternal::RaiseCallback1);
    c.method("RaiseCallback2", &OlvexAdsInternal::RaiseCallback2).method("RaiseCallback3", &OlvexAdsInternal::RaiseCallback3);
    c.method("RaiseCallback4", &OlvexAdsInternal::RaiseCallback4).method("RaiseCallback5", &OlvexAdsInternal::RaiseCallback5);
}
