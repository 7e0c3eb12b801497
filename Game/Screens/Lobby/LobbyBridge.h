#pragma once
// The lobby's part of the screen bridge (Game/Net/HostBridges.h): the lobby counts as present
// while its home panel lives, a lobby page is the panel manager's main view of that number, the
// web refresh after a long absence is the home panel's version check, the score screens' redraw
// starts with the home panel's, and the transfer bar is the avatar download bar. Every other call
// (and each of these where the lobby has nothing to show) goes on to the part installed before.
// Installed by the home panel, the download bar and the home view's link panel when they wake.
// Threads: main thread only.

void InstallLobbyBridge();
