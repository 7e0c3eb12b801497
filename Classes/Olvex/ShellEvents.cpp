/*
 * Keeps one flag per event and, when the player loop asks, turns each set flag into a static
 * method call or a broadcast through the current ScriptReceivers.
 */
#include "Classes/Olvex/ShellEvents.h"

#include "Classes/Olvex/ScriptReceivers.h"
#include "Platform/Ravlet/Ravlet.h"

namespace
{
constexpr int kEventCount = static_cast<int>(PendingShellEvent::Count);
bool g_Pending[kEventCount];

// Clears the flag before the caller runs any script, so an event noted again by its own receiver
// is kept for the next delivery instead of being wiped.
bool Take(PendingShellEvent event)
{
    bool& flag = g_Pending[static_cast<int>(event)];
    const bool set = flag;
    flag = false;
    return set;
}
} // namespace

void NotePendingShellEvent(PendingShellEvent event)
{
    // Count is the array's size, so using it as an index would write one past the end.
    if (event != PendingShellEvent::Count)
        g_Pending[static_cast<int>(event)] = true;
}

bool IsShellEventPending(PendingShellEvent event)
{
    return event != PendingShellEvent::Count && g_Pending[static_cast<int>(event)];
}

// Each flag is tested when its turn comes: a banner receiver that notes Pausing has it delivered
// in this same call, while a pause receiver that notes BannerLoaded waits for the next one. The
// results of the static calls are ignored, so an event whose class or method is missing is
// dropped.
void DeliverDeferredShellEvents()
{
    ScriptReceivers& scripts = CurrentScriptReceivers();
    if (Take(PendingShellEvent::DisplayListChanged))
        scripts.InvokeStaticMethod("OlvexEngine", "Display", "FireDisplaysUpdated");
    if (Take(PendingShellEvent::BannerActionFinished))
        scripts.InvokeStaticMethod("OlvexEngine.iOS", "ADBannerView", "FireBannerWasClicked");
    if (Take(PendingShellEvent::BannerLoaded))
        scripts.InvokeStaticMethod("OlvexEngine.iOS", "ADBannerView", "FireBannerWasLoaded");
    if (Take(PendingShellEvent::BannerFailed))
        scripts.InvokeStaticMethod("OlvexEngine.iOS", "ADBannerView", "FireBannerFailedToLoad");
    if (Take(PendingShellEvent::InterstitialLoaded))
        scripts.InvokeStaticMethod("OlvexEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded");
    if (Take(PendingShellEvent::Pausing))
        scripts.BroadcastToActiveGameObjects("OnApplicationPause", rt::BoxValue<bool>(true));
    if (Take(PendingShellEvent::Resuming))
        scripts.BroadcastToActiveGameObjects("OnApplicationPause", rt::BoxValue<bool>(false));
}
