#pragma once
// The shell's Game Center glue: the natives of GameCenterPlatform and GcLeaderboard
// (Runtime/EngineAPI/System/SocialPlatforms.h) over the GameKit stand-in (Platform/Kits/GameKit.h), and
// the answers back to managed code, made by invoking GameCenterPlatform's static methods (and a
// GcLeaderboard's instance methods) by name.
//
// GameKit's completions may run on any thread. Each is handed to the main thread whole and runs
// there at the next frame's delivery (GameCenterDeliverPendingCallback, the player loop's slot):
// its data calls (clear, set, arrays) are made then, and the call that ends the operation goes
// into the pending queue, which delivers one entry per frame, in queue order. Photo and image
// loads are counted per request. Without GameKit (not signed in on this machine) the requests
// answer at once: authentication with 0, the queries false, "" or the default 76 x 76 image.
// Failures: a failed friends load ends in "TriggerFriendsCallbackWrapper" with 0. A progress
// report queues one "ProgressCallbackWrapper" for its pass at once (with a cache) and one after
// the achievements load; a failed load queues none.
// The achievements and leaderboard screens are panels of the shell's own (GameCenterPanel.h)
// over the key window, listing what the service holds, with Close.
// Threads: natives and delivery on the main thread; completions on any.

#include <cstddef>

void RegisterGameCenterInternalCalls();
void GameCenterDeliverPendingCallback();

// The panel the last show request put up, while it is up; null otherwise.
class GameCenterPanel;
GameCenterPanel* GameCenterShownPanel();

// --- Test path ---
// The answers waiting for the main thread, and the finishing calls waiting for their frame.
size_t GameCenterMarshalledCount();
size_t GameCenterPendingCount();
// Forgets the achievement cache, the banner setting, the local image and both queues.
void ResetGameCenterGlue();
