/*
 * Keeps one redraw pointer per slot in a fixed array, where null means unregistered, and runs them
 * by ascending index. The panel bridge's refresh runs these redraws first, then passes the call to
 * the bridge behind it.
 */
#include "Game/Screens/Core/ScoreScreens.h"

#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Platform/Ravlet/Exception.h"

namespace
{
ScoreRedraw gRedraws[int32_t(ScoreScreen::Count)] = {};
} // namespace

void RegisterScoreScreen(ScoreScreen slot, ScoreRedraw redraw)
{
    // Count or a value outside the enum is ignored, as it would index outside the array.
    if (slot >= ScoreScreen::LobbyHome && slot < ScoreScreen::Count)
        gRedraws[int32_t(slot)] = redraw;
}

int32_t RedrawScoreScreens()
{
    int32_t drawn = 0;
    for (ScoreRedraw redraw : gRedraws)
    {
        if (redraw == nullptr)
            continue;
        // One screen that fails to draw does not keep the later ones old.
        try
        {
            drawn += redraw() ? 1 : 0;
        }
        catch (rt::ManagedThrow& error)
        {
            rt::Ref<rt::String> message = error.get()->get_Message();
            LogLine("score screen redraw: " + (message ? rt::StringToUtf8(message.get()) : std::string()));
        }
    }
    return drawn;
}

void PanelScreenBridge::RefreshScoreScreens()
{
    RedrawScoreScreens();
    Rest().RefreshScoreScreens();
}
