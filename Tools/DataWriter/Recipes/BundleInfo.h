#pragma once
// The bundle's information dictionary ("Info.plist" in the data folder) and what it shares with
// mainData's player settings: the orientations the game allows. The game is laid out for a
// landscape phone screen, so the device turns between its two landscape orientations only.

struct GameOrientations
{
    bool portrait;
    bool portraitUpsideDown;
    bool landscapeRight; // the engine's landscape right (the interface's "LandscapeLeft")
    bool landscapeLeft;  // the engine's landscape left (the interface's "LandscapeRight")
};
inline constexpr GameOrientations kGameOrientations{false, false, true, true};

// The title the launch images show.
inline constexpr const char* kGameTitle = "Olvex Cards";

// The loading indicator's style the splash shows: 2, the gray one.
inline constexpr int kLoadingIndicatorStyle = 2;
