#include "Game/Screens/Core/ScreenBridgeChain.h"

#include "Game/Screens/Core/PanelManager.h"

void InstallScreenBridgeLink(ChainedScreenBridge& link)
{
    PanelScreenBridge& panels = PanelScreenBridge::Installed();
    ScreenBridge* head = &panels.Rest();
    // Only the live chain is walked: a link a test's new rest left behind is not in it.
    for (ScreenBridge* at = head; at != nullptr;)
    {
        if (at == &link)
            return;
        auto* chained = dynamic_cast<ChainedScreenBridge*>(at);
        at = chained != nullptr ? chained->next : nullptr;
    }
    link.next = head;
    panels.SetRest(&link);
}
