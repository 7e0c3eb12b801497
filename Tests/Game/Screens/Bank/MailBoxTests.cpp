// The mail box over the mails the loopback world sends after the logon: unread mails only, in
// order, a mail's parts in the row and the detail, the read operation a tap sends, the confirmation
// that keeps the mail away the next time, confirmations that change nothing, and the back button.
#include "Tests/Game/Screens/Bank/BankWorld.h"

namespace bank_test
{
namespace
{
class MailBox : public BankWorld
{
protected:
    void SetUp() override
    {
        BankWorld::SetUp();
        GO box = Prefab(C::kMailBoxPrefab, "MailBox");
        rt::Ref<MailBoxPanel> panel = AddScript<MailBoxPanel>(box);
        panel->listView = MakeChild("List", box);
        panel->rows = MakeChild("Rows", panel->listView);
        AddScript<UIGridLayout>(panel->rows);
        panel->detailView = MakeChild("Detail", box);
        panel->detailView->SetActive(false);
        panel->detailTitle = LabelChild(C::kMailDetailTitle, panel->detailView);
        panel->detailContent = LabelChild(C::kMailDetailContent, panel->detailView);
        panel->backButton = ButtonChild(C::kMailBackButton, box);
    }
    bool LogOnWithMails()
    {
        return LogOn([](gs::ScriptConfig& c) {
            c.users[0].mails = {{7, 3, 0, "T|S|C|X"}, {8, 3, 1, "Read|Already|Gone"}, {9, 4, 0, "Short|Two"}};
        });
    }
    rt::Ref<MailBoxPanel> Open(bool asPopup = false)
    {
        if (asPopup)
            manager->OpenPopupPanel(S(C::kMailBoxPrefab));
        else
            manager->OpenPanel(S(C::kMailBoxPrefab));
        Frame();
        Frame();
        return MailBoxPanel::get_Instance();
    }
    std::vector<rt::Ref<MailListItem>> Rows(const rt::Ref<MailBoxPanel>& panel)
    {
        return ItemsUnder<MailListItem>(panel->rows);
    }
    static std::string Row(const rt::Ref<MailListItem>& item)
    {
        return U(item->titleLabel->GetText()) + "|" + U(item->secondLabel->GetText());
    }
    std::string Detail(const rt::Ref<MailBoxPanel>& panel)
    {
        return U(LabelOn(panel->detailTitle)->GetText()) + "|" + U(LabelOn(panel->detailContent)->GetText());
    }
    static void Confirm(int32_t mailId, int32_t operation)
    {
        rt::Ref<CMD_Mail_Operate_result> result = rt::New<CMD_Mail_Operate_result>();
        const uint8_t bytes[8] = {uint8_t(mailId), uint8_t(mailId >> 8), 0, 0, uint8_t(operation), 0, 0, 0};
        result->Deserialize(toolkit_test::Bytes(std::string_view(reinterpret_cast<const char*>(bytes), 8)));
        NetEvents::RaiseMailOperate(result);
    }
    std::vector<int32_t> ReadFlags()
    {
        std::vector<int32_t> flags;
        rt::Ref<sys::List<rt::Ref<PlazaListEntry>>> mails = data->get_Mails()->get_Items();
        for (int32_t i = 0; i < mails->get_Count(); ++i)
            flags.push_back(mails->get_Item(i)->ValueE2);
        return flags;
    }
};

TEST_F(MailBox, UnreadMailsAreListedInOrderWithTheirFirstTwoParts)
{
    ASSERT_TRUE(LogOnWithMails());
    ASSERT_EQ(ReadFlags(), (std::vector<int32_t>{0, 1, 0}));
    rt::Ref<MailBoxPanel> panel = Open();
    ASSERT_TRUE(panel);
    std::vector<rt::Ref<MailListItem>> rows = Rows(panel);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Row(rows[0]), "T|S");
    EXPECT_EQ(Row(rows[1]), "Short|Two");
    EXPECT_EQ(Detail(panel), "|");
    EXPECT_TRUE(panel->listView->get_activeSelf());
    EXPECT_FALSE(panel->detailView->get_activeSelf());
}

TEST_F(MailBox, ATapSendsTheReadOperationAndShowsTheDetailAndTheConfirmationKeepsItAway)
{
    ASSERT_TRUE(LogOnWithMails());
    rt::Ref<MailBoxPanel> panel = Open();
    std::vector<rt::Ref<MailListItem>> rows = Rows(panel);
    ASSERT_EQ(rows.size(), 2u);
    Click(rows[0]->rowButton);
    EXPECT_EQ(Detail(panel), "T|C") << "the fourth part is ignored";
    EXPECT_FALSE(panel->listView->get_activeSelf());
    EXPECT_TRUE(panel->detailView->get_activeSelf());
    std::vector<gs::ReceivedFrame> sent = ServerSaw(101, 115);
    ASSERT_EQ(sent.size(), 1u);
    // Mail id, own user id, the mail's kind as received, operation 1.
    EXPECT_EQ(PayloadOf(sent[0]), (std::vector<uint8_t>{7, 0, 0, 0, 0xE8, 3, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}));
    Settled();
    EXPECT_EQ(ReadFlags(), (std::vector<int32_t>{1, 1, 0})) << "the world's confirmation marks it read";
    EXPECT_EQ(Rows(panel).size(), 2u) << "rows stay as built while the box is open";

    // Back: the list with empty detail labels; back again closes the box.
    Click(panel->backButton);
    EXPECT_TRUE(panel->listView->get_activeSelf());
    EXPECT_FALSE(panel->detailView->get_activeSelf());
    EXPECT_EQ(Detail(panel), "|");
    Click(panel->backButton);
    Frame();
    EXPECT_FALSE(MailBoxPanel::get_Instance());

    panel = Open();
    rows = Rows(panel);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Row(rows[0]), "Short|Two");
    // A mail of two parts: a row with an empty detail.
    Click(rows[0]->rowButton);
    EXPECT_EQ(Detail(panel), "Short|");
}

// The box closes the way it was opened, from the detail view too (back, back): a popup takes the
// popup container with it, the panel the panel container, and neither leaves a container behind.
TEST_F(MailBox, BackClosesTheBoxTheWayItWasOpened)
{
    ASSERT_TRUE(LogOnWithMails());
    for (const bool asPopup : {true, false})
    {
        SCOPED_TRACE(asPopup ? "popup" : "panel");
        rt::Ref<MailBoxPanel> panel = Open(asPopup);
        ASSERT_TRUE(panel);
        std::vector<rt::Ref<MailListItem>> rows = Rows(panel);
        ASSERT_FALSE(rows.empty());
        Click(rows[0]->rowButton);
        Click(panel->backButton);
        EXPECT_TRUE(panel->listView->get_activeSelf()) << "the first back shows the list";
        Click(panel->backButton);
        Frame();
        EXPECT_FALSE(MailBoxPanel::get_Instance());
        EXPECT_EQ(manager->OpenPanelCount(), 0);
        EXPECT_FALSE(Find(C::InstanceName(C::kPopupContainerName)));
        EXPECT_FALSE(Find(C::InstanceName(C::kPanelContainerName)));
    }
}

TEST_F(MailBox, ConfirmationsOfOtherMailsOrOperationsChangeNothingAndOneListenerHearsThem)
{
    ASSERT_TRUE(LogOnWithMails());
    rt::Ref<MailBoxPanel> panel = Open();
    ASSERT_EQ(Rows(panel).size(), 2u);
    Confirm(99, 1);
    Confirm(9, 2);
    Confirm(9, 0);
    EXPECT_EQ(ReadFlags(), (std::vector<int32_t>{0, 1, 0}));
    Confirm(9, 1);
    EXPECT_EQ(ReadFlags(), (std::vector<int32_t>{0, 1, 1}));

    // Two rows and a second opening: still one listener in the slot.
    Click(panel->backButton);
    Frame();
    Open();
    ASSERT_TRUE(NetEvents::OnMailOperate);
    NetEvents::RemoveMailOperate(
        rt::MakeDelegate<void(rt::Ref<CMD_Mail_Operate_result>)>(&MailListItem::OnMailOperate));
    EXPECT_FALSE(NetEvents::OnMailOperate) << "taking it away once leaves none";
}
} // namespace
} // namespace bank_test
