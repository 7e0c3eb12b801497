// The prop shop on the test's clock: the price list shown by kind (prefix, plain value, none,
// skipped, later entry wins, a count beyond the eight entries), a tap opening the buy dialog with
// its price, the quantity kept in 1..255, the purchase request on the wire, and the answer byte
// turning into score, count, a box and a closed dialog.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Table/PropShop.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Game/Screens/TableTestSupport.h"

namespace screens_test
{
namespace
{
namespace C = ContentNames;
using Bytes = std::vector<uint8_t>;

// One row of the server's price list; SetList copies kind into Id, price into ValueL2 and display
// into ValueL4.
struct ShopEntry
{
    uint16_t kind;
    int32_t price;
    int32_t display;
};

// Fixture for the shop panel and its buy dialog. SetUp registers the dialog prefab, MakeShop
// builds a panel, and the helpers set the list, drain the send queue and read the message box.
class Shop : public TableWorld
{
protected:
    void SetUp() override
    {
        TableWorld::SetUp();

        // The prefab has to be registered before a test opens the dialog, with each button, label
        // and icon wired by hand.
        GO dialog = Prefab(PropShopPanel::kBuyDialogPrefab, "PropBuy");
        rt::Ref<PropBuyDialog> buy = AddScript<PropBuyDialog>(dialog);
        buy->increaseButton = ButtonChild("More", dialog);
        buy->decreaseButton = ButtonChild("Less", dialog);
        buy->buyButton = ButtonChild("Buy", dialog);
        buy->quantityLabel = LabelChild("Quantity", dialog)->GetComponent<UILabel>();
        buy->icons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(PropKinds::kCount);
        for (int i = 0; i < PropKinds::kCount; ++i)
        {
            GO icon = MakeChild(("Icon" + std::to_string(i)).c_str(), dialog);
            AddScript<UIAtlasSprite>(icon);
            // Icons start hidden, so an active one after opening shows that the dialog picked it
            // for the kind.
            icon->SetActive(false);
            (*buy->icons)[i] = icon;
        }
    }
    // Count is set apart from the entries, so a test can announce fewer or more than it fills in.
    // Entries are written from index 0 and later ones keep what they held, so a second call
    // replaces only as many as it passes.
    void SetList(uint8_t count, std::initializer_list<ShopEntry> entries)
    {
        rt::Ref<PropListRecord> list = data->SelfUser->PropList;
        list->Count = count;
        int i = 0;
        for (const ShopEntry& e : entries)
        {
            rt::Ref<PropListEntry> entry = rt::New<PropListEntry>();
            entry->Id = e.kind;
            entry->ValueL2 = e.price;
            entry->ValueL4 = e.display;
            (*list->Entries)[i++] = entry;
        }
    }
    rt::Ref<PropShopPanel> MakeShop()
    {
        GO go = MakeChild("Shop", m_Root);
        // Added disabled: a test either calls Refresh itself or enables the panel first.
        rt::Ref<PropShopPanel> shop = AddScript<PropShopPanel>(go, false);
        shop->propButtons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(PropKinds::kCount);
        shop->icons = rt::NewArray<rt::Ref<UIAtlasSprite>>(PropKinds::kCount);
        shop->priceLabels = rt::NewArray<rt::Ref<UILabel>>(PropKinds::kCount);
        shop->valueLabels = rt::NewArray<rt::Ref<UILabel>>(PropKinds::kCount);
        shop->closeButton = ButtonChild("Close", go);
        // Both labels of each slot start as "kept", which tells a label that Refresh left alone
        // from one it set to an empty text.
        for (int i = 0; i < PropKinds::kCount; ++i)
        {
            GO button = ButtonChild(PropShopPanel::kButtonNames[i], go);
            (*shop->propButtons)[i] = button;
            (*shop->icons)[i] = AddScript<UIAtlasSprite>(MakeChild("Icon", button));
            (*shop->priceLabels)[i] = LabelChild("Price", button)->GetComponent<UILabel>();
            (*shop->valueLabels)[i] = LabelChild("Value", button)->GetComponent<UILabel>();
            (*shop->priceLabels)[i]->SetText(S("kept"));
            (*shop->valueLabels)[i]->SetText(S("kept"));
        }
        return shop;
    }
    static std::string Text(const rt::Ref<UILabel>& label) { return U(label->GetText()); }
    // The queued requests as (main, sub, payload), oldest first.
    struct SentFrame
    {
        int main, sub;
        Bytes payload;
    };
    // Empties the send queue, so a second call returns only what was queued since. Main and sub
    // are little endian at bytes 4 and 6, and the payload starts at byte 8: 0x92 0x01 gives 146 +
    // 256 = 402. A frame must hold at least those 8 bytes.
    static std::vector<SentFrame> Queued()
    {
        std::vector<SentFrame> frames;
        while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
        {
            const uint8_t* b = frame->Items();
            frames.push_back({b[4] | b[5] << 8, b[6] | b[7] << 8, Bytes(b + 8, b + frame->Length())});
        }
        return frames;
    }
    // Gives an empty text when no box is up, so comparing it with an expected message also checks
    // that the box exists.
    std::string BoxText()
    {
        GO box = Find(C::InstanceName(C::kMessageBoxName));
        return box ? U(Child(box, C::kBoxText)->GetComponent<UILabel>()->GetText()) : "";
    }
    // Runs one frame after opening, so whatever the caller then sets on the dialog comes after its
    // first frame.
    rt::Ref<PropBuyDialog> OpenDialog(int32_t kind, int32_t price)
    {
        PropShopPanel::OpenBuyDialog(kind, price);
        rt::Ref<PropBuyDialog> dialog = PropBuyDialog::get_Instance();
        Frame();
        return dialog;
    }

};

TEST_F(Shop, PriceListFillsLabelsByKind)
{
    // Kind 1004 is absent, so its slot stays "kept"; 1006 fits none of the slots checked; 1002
    // comes twice and its second row wins. The display value reads "+3" for 1001, plain "9" for
    // 1003, and is blank for 1005 although the row carries 4.
    SetList(6, {{1001, 500, 3}, {1003, 700, 9}, {1005, 20000, 4}, {1006, 1, 1}, {1002, 100, 1}, {1002, 1000, 2}});
    rt::Ref<PropShopPanel> shop = MakeShop();
    shop->Refresh();
    struct Case
    {
        int slot;
        const char* price;
        const char* value;
    } cases[] = {
        {0, "500", "+3"}, {1, "1000", "+2"}, {2, "700", "9"}, {3, "kept", "kept"}, {4, "20000", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(Text((*shop->priceLabels)[c.slot]), c.price);
        EXPECT_EQ(Text((*shop->valueLabels)[c.slot]), c.value);
    }
    EXPECT_EQ(U((*shop->icons)[0]->GetSpriteName()), "prop_1001");
    EXPECT_EQ((*shop->prices)[1], 1000);
}

TEST_F(Shop, EmptyOrOverlongCountReadsOnlyWhatIsThere)
{
    // The entry is filled in but the count is 0, so it must not be read.
    SetList(0, {{1001, 500, 3}});
    rt::Ref<PropShopPanel> shop = MakeShop();
    shop->Refresh();
    EXPECT_EQ(Text((*shop->priceLabels)[0]), "kept");
    // Overwrites the 1001 entry at index 0; kind 1004 lands in slot 3.
    SetList(200, {{1004, 900, 5}});
    shop->Refresh(); // the other seven entries are empty records: kind 0, skipped
    EXPECT_EQ(Text((*shop->priceLabels)[3]), "900");
    EXPECT_EQ(Text((*shop->valueLabels)[3]), "5");
}

TEST_F(Shop, TapOnAKindOpensTheDialogWithItsPrice)
{
    SetList(1, {{1002, 1000, 2}});
    rt::Ref<PropShopPanel> shop = MakeShop();
    // Refresh is not called here, so the price of 1000 expected below has to be picked up by the
    // enabled panel itself.
    shop->set_enabled(true);
    Frame();
    shop->OnPropClick(Find(PropShopPanel::kButtonNames[1]));
    rt::Ref<PropBuyDialog> dialog = PropBuyDialog::get_Instance();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->kind, 1002);
    EXPECT_EQ(dialog->unitPrice, 1000);
    EXPECT_TRUE((*dialog->icons)[1]->get_activeSelf());
    EXPECT_FALSE((*dialog->icons)[0]->get_activeSelf());
    Frame();
    EXPECT_EQ(Text(dialog->quantityLabel), "1");
    EXPECT_TRUE(Alive(dialog->get_gameObject())) << "a fresh dialog is not closed by a stale answer";
}

TEST_F(Shop, QuantityHasNoUpperLimit)
{
    rt::Ref<PropBuyDialog> dialog = OpenDialog(1001, 500);
    // Calls the handler directly, so the floor of 1 is shown to be kept by the handler and not by
    // the button's state.
    dialog->OnDecrease(nullptr);
    EXPECT_EQ(dialog->quantity, 1);
    EXPECT_EQ(Text(dialog->quantityLabel), "1");
    // 1 + 299 clicks gives 300, past what one byte can hold.
    for (int i = 0; i < 299; ++i)
        Click(dialog->increaseButton);
    EXPECT_EQ(dialog->quantity, 300);
    EXPECT_EQ(Text(dialog->quantityLabel), "300");
    Click(dialog->decreaseButton);
    EXPECT_EQ(dialog->quantity, 299);
}

TEST_F(Shop, BuySendsTheRequestEvenWhenTheScoreIsShort)
{
    // At a price of 500, 999 is one short of 2 x 500, 1000 is exactly enough, and 149999 is one
    // short of 300 x 500. The box is expected only for the short ones, the request for all three.
    struct Case
    {
        int64_t score;
        int32_t quantity;
        bool box;
    } cases[] = {{999, 2, true}, {1000, 2, false}, {int64_t(150000) - 1, 300, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.score);
        data->SelfUser->Score = c.score;
        rt::Ref<PropBuyDialog> dialog = OpenDialog(1003, 500);
        GO go = dialog->get_gameObject();
        dialog->quantity = c.quantity;
        Click(dialog->buyButton);
        EXPECT_EQ(BoxText() == PropBuyDialog::kTooLittle, c.box);
        std::vector<SentFrame> sent;
        // Other requests may share the queue, so only main 402 is counted. Draining it here also
        // keeps this request out of the next case's count.
        for (const SentFrame& frame : Queued())
            if (frame.main == 402)
                sent.push_back(frame);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].main, 402);
        EXPECT_EQ(sent[0].sub, 3);
        ASSERT_GE(sent[0].payload.size(), 7u);
        // Kind 1003 as two little endian bytes, then the quantity's low byte (300 becomes 44),
        // then four bytes that are the same in each case whatever the quantity. Anything after
        // these seven is not compared.
        EXPECT_EQ(Bytes(sent[0].payload.begin(), sent[0].payload.begin() + 7),
                  (Bytes{0xEB, 0x03, uint8_t(c.quantity % 256), 0xE8, 0x03, 0x00, 0x00}));
        // A box left open would be read by the next case's BoxText, so it is closed and given a
        // frame to go.
        if (GO box = Find(C::InstanceName(C::kMessageBoxName)))
            manager->ClosePanel(box), Frame();
        if (Alive(go))
            manager->ClosePanel(go);
        Frame();
    }
}

TEST_F(Shop, AnswerByteSettlesTheDialog)
{
    struct Case
    {
        uint8_t answer;
        int32_t kind;
        int32_t quantity;
        int64_t score;
        int32_t count;
        const char* box;
    } cases[] = {
        {1, 1005, 2, 100000 - 40000, 2, PropBuyDialog::kBought},
        {1, 1002, 2, 100000 - 2000, 2, PropBuyDialog::kBought},
        // The whole quantity is paid for; the one byte that went out is what arrives.
        {1, 1001, 300, 100000 - 300 * 500, 44, PropBuyDialog::kBought},
        {0, 1005, 2, 100000, 0, PropBuyDialog::kNotBought},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // The counts are global and outlive a case: without this, the refused 1005 at the end
        // would still see the 2 bought in the first case.
        for (int32_t& count : GameGlobals::PropCounts)
            count = 0;
        data->SelfUser->Score = 100000;
        // Each kind opens with 20000, yet the expected scores use 1000 for 1002 and 500 for 1001,
        // so the charge follows the kind and not the price passed in. For 1001 that is 100000 -
        // 150000 = -50000, with no stop at zero.
        rt::Ref<PropBuyDialog> dialog = OpenDialog(c.kind, 20000);
        GO go = dialog->get_gameObject();
        Click(dialog->increaseButton);
        // Replaces the quantity the click just raised. Buy is not clicked: the answer byte alone
        // settles the dialog.
        dialog->quantity = c.quantity;
        Frames(3);
        EXPECT_TRUE(Alive(go)) << "waits while no answer came";
        data->SelfUser->PropState = c.answer;
        Frames(2);
        EXPECT_FALSE(Alive(go));
        // Back at 255 once handled, so the next case's waiting frames do not meet an old answer.
        EXPECT_EQ(data->SelfUser->PropState, 255);
        EXPECT_EQ(data->SelfUser->Score, c.score);
        EXPECT_EQ(GameGlobals::PropCounts[PropKinds::Slot(c.kind)], c.count);
        EXPECT_EQ(BoxText(), c.box);
        if (GO box = Find(C::InstanceName(C::kMessageBoxName)))
            manager->ClosePanel(box), Frame();
    }
}
} // namespace
} // namespace screens_test
