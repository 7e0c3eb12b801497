#pragma once
// The screens that show the own user's amounts and are redrawn, in a fixed order, after a score
// push or a web refresh of the own user (the screens' bridge's RefreshScoreScreens). Each screen's
// owner registers one redraw for its slot when its screen wakes; the redraw itself checks whether
// its screen is open (a destroyed screen counts as closed) and answers whether it drew. A slot
// nobody registered, or whose screen is closed, changes nothing.
// Threads: main thread only.

#include <cstdint>

enum class ScoreScreen : int32_t
{
    LobbyHome,    // the lobby home panel's own user block
    UserInfo,     // the user information panel
    RechargeList, // the recharge list's balance
    ShopWindow,   // the shop window's score
    LevelLabel,   // the lobby scenes' level label
    Count
};

// Answers true when its screen was open and redrawn.
using ScoreRedraw = bool (*)();

// Registers (or replaces) the redraw of a slot; null clears it.
void RegisterScoreScreen(ScoreScreen slot, ScoreRedraw redraw);
// Runs every registered redraw in slot order; answers how many screens drew.
int32_t RedrawScoreScreens();
