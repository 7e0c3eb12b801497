/*
 * Wires a set of buttons to the panel manager and registers the account panels' script classes.
 * The buttons share one handler, which finds the panel by the clicked object's place in the array,
 * so the order of the buttons must match the order of the panel names.
 */
#include "Game/Screens/Lobby/BankEntryButtons.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/BankPanel.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/Screens/Lobby/FeedbackPanels.h"
#include "Game/Screens/Lobby/InfoCenter.h"
#include "Game/Screens/Lobby/MailBox.h"
#include "Game/Screens/Lobby/RankingPanel.h"
#include "Game/Screens/Lobby/TaskPanels.h"
#include "Game/Screens/Lobby/WebResultPanels.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(BankEntryButtons, "", rt::kGameImageName)
{
    c.field("buttons", &BankEntryButtons::buttons, rt::Public);
    c.method("Start", &BankEntryButtons::Start);
    c.method("OnButton", &BankEntryButtons::OnButton);
}

void BankEntryButtons::Start()
{
    // An unset array hooks nothing. Hook skips an empty slot, so a gap does not shift the panels
    // of the buttons after it.
    for (int32_t i = 0; buttons && i < buttons->Length(); ++i)
        bank_screens::Hook((*buttons)[i], rt::Bind(this, &BankEntryButtons::OnButton));
}

void BankEntryButtons::OnButton(rt::Ref<GameObject> clicked)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    // The shorter of the two lists ends the search: a button past the last panel name is hooked
    // but opens nothing. Objects are compared by identity, and the first match wins if one stands
    // in the array twice.
    for (int32_t i = 0; manager && buttons && i < buttons->Length() && i < ContentNames::kBankEntryCount; ++i)
        if ((*buttons)[i].get() == clicked.get())
        {
            manager->OpenPanel(web_screens::Text(ContentNames::kBankEntryPanels[i]));
            return;
        }
}

void PublishBankScreenClasses()
{
    rt::ClassOf<BankEntryButtons>();
    rt::ClassOf<BankPanel>();
    rt::ClassOf<MailBoxPanel>();
    rt::ClassOf<MailListItem>();
    rt::ClassOf<RankingPanel>();
    rt::ClassOf<RankingRow>();
    rt::ClassOf<InfoCenterPanel>();
    rt::ClassOf<InfoHomePage>();
    rt::ClassOf<InfoTextPage>();
    rt::ClassOf<InfoTextListsPage>();
    rt::ClassOf<FeedbackPanel>();
    rt::ClassOf<FeedbackHistoryPanel>();
    rt::ClassOf<FeedbackHistoryRow>();
    rt::ClassOf<TaskListPanel>();
    rt::ClassOf<TaskRow>();
    rt::ClassOf<PhoneBindPanel>();
    rt::ClassOf<RedeemCodePanel>();
    rt::ClassOf<ResultQueryPanel>();
    rt::ClassOf<ResultQueryItem>();
    rt::ClassOf<ResultDetailPanel>();
    rt::ClassOf<ResultDetailRow>();
    rt::ClassOf<WebInfoPanel>();
    rt::ClassOf<WebFormPanel>();
}
