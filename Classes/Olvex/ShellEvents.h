#pragma once
// Pending shell events: things the shell learns between frames (the display list changed,
// ad events, the application pausing or resuming) are remembered as flags and turned into
// script calls at one fixed point of the next frame, never from inside the platform's
// callback. A flag set several times before a frame is delivered once.
//
// Main thread only (set by the shell's callbacks and entry points, read by the player loop).

enum class PendingShellEvent : int
{
    DisplayListChanged,   // static "FireDisplaysUpdated" of OlvexEngine.Display
    BannerActionFinished, // static "FireBannerWasClicked" of OlvexEngine.iOS.ADBannerView
    BannerLoaded,         // "FireBannerWasLoaded" of the same class
    BannerFailed,         // "FireBannerFailedToLoad" of the same class
    InterstitialLoaded,   // static "FireInterstitialWasLoaded" of OlvexEngine.iOS.ADInterstitialAd
    Pausing,              // "OnApplicationPause" with true to every active game object
    Resuming,             // "OnApplicationPause" with false to every active game object
    Count,
};

void NotePendingShellEvent(PendingShellEvent event);
bool IsShellEventPending(PendingShellEvent event);

// Delivers the set flags in the order of the enumeration, clearing each; so a resign and a
// re-activation before one frame reach the scripts as pause true, then pause false.
void DeliverDeferredShellEvents();
