/*
 * Builds in code the prefabs that the shop's screens are copied from, and opens a shop window from
 * one of them. MakeShopPrefabs runs in ShopWorld::SetUp, before a test opens a page or copies a
 * row. For each prefab it adds the screen's script, creates the child objects and stores them in
 * the script's fields. Tests then work on copies made through Copy, OpenWindow or the screens
 * themselves. The starting texts and active states matter, because tests compare against them to
 * tell what a screen has changed.
 */
#include "Tests/Game/Screens/Shop/ShopWorld.h"

namespace shop_test
{
namespace
{
// Returns the object it hides, so a child can be created, hidden and stored in one expression.
GO Inactive(GO go)
{
    go->SetActive(false);
    return go;
}
} // namespace

void ShopWorld::MakeShopPrefabs()
{
    GO recharge = Prefab(C::kRechargeItemPrefab, "RechargeItem");
    rt::Ref<RechargeItem> rechargeItem = AddScript<RechargeItem>(recharge);
    // The row is its own button; the prop, card and exchange rows below are wired the same way.
    rechargeItem->buyButton = recharge;
    rechargeItem->nameLabel = LabelChild("Name", recharge)->GetComponent<UILabel>();
    rechargeItem->amountLabel = LabelChild("Amount", recharge)->GetComponent<UILabel>();
    // A visible placeholder: a row that is created but never filled can be told from one filled
    // with empty text.
    rechargeItem->nameLabel->SetText(S("-"));
    rechargeItem->amountLabel->SetText(S("-"));

    GO store = Prefab(C::kStorePayPrefab, "StorePay");
    rt::Ref<ShopPanel> storePanel = AddScript<ShopPanel>(store);
    storePanel->buyButton = ButtonChild(C::kStoreBuyButton, store);
    storePanel->switchButton = ButtonChild(C::kShopSwitchButton, store);
    storePanel->closeButton = ButtonChild(C::kBoxCloseButton, store);
    // The mask starts hidden because BoxWatch looks it up by this name whenever a box opens; one
    // left active would be recorded as a payment in progress.
    storePanel->waitMask = Inactive(MakeChild(C::kPayMask, store));
    // As a child of the mask, the cancel button appears and disappears with it.
    storePanel->waitCancelButton = ButtonChild(C::kPayMaskCancelButton, storePanel->waitMask);

    GO webPay = Prefab(C::kWebPayPrefab, "WebPay");
    rt::Ref<WebPayPanel> webPanel = AddScript<WebPayPanel>(webPay);
    webPanel->payButtonA = ButtonChild(C::kWebPayButtons[0], webPay);
    webPanel->payButtonB = ButtonChild(C::kWebPayButtons[1], webPay);
    webPanel->switchButton = ButtonChild(C::kShopSwitchButton, webPay);
    webPanel->closeButton = ButtonChild(C::kBoxCloseButton, webPay);
    // The same name as the store panel's mask, so BoxWatch notices either one without telling them
    // apart.
    webPanel->waitMask = Inactive(MakeChild(C::kPayMask, webPay));
    webPanel->waitCancelButton = ButtonChild(C::kPayMaskCancelButton, webPanel->waitMask);

    GO prop = Prefab(C::kShopPropItemPrefab, "PropItem");
    rt::Ref<PropItem> propItem = AddScript<PropItem>(prop);
    propItem->button = prop;
    // All five icons start hidden, so an icon that is active in a copy was turned on by the item.
    propItem->icons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(5);
    for (int32_t i = 0; i < 5; ++i)
    {
        GO icon = Inactive(MakeChild(("Icon" + std::to_string(i)).c_str(), prop));
        AddScript<UIAtlasSprite>(icon);
        (*propItem->icons)[i] = icon;
    }
    const char* propLabels[3] = {"Caption", "Extra", "Price"};
    // Pointers to the script's own fields, in the order of the names above, so the loop fills
    // captionLabel, extraLabel and priceLabel directly.
    rt::Ref<UILabel>* propFields[3] = {&propItem->captionLabel, &propItem->extraLabel, &propItem->priceLabel};
    for (int32_t i = 0; i < 3; ++i)
    {
        *propFields[i] = LabelChild(propLabels[i], prop)->GetComponent<UILabel>();
        (*propFields[i])->SetText(S("-"));
    }

    GO buy = Prefab(C::kShopPropBuyPrefab, "ShopPropBuy");
    rt::Ref<PropBuyPanel> buyPanel = AddScript<PropBuyPanel>(buy);
    buyPanel->increaseButton = ButtonChild(C::kShopIncreaseButton, buy);
    buyPanel->decreaseButton = ButtonChild(C::kShopDecreaseButton, buy);
    buyPanel->buyButton = ButtonChild(C::kShopBuyButton, buy);
    buyPanel->closeButton = ButtonChild(C::kBoxCloseButton, buy);
    // This field holds the sprite component itself, whereas the card's icon below holds the object
    // that carries one.
    buyPanel->icon = AddScript<UIAtlasSprite>(MakeChild("Icon", buy));
    buyPanel->countLabel = LabelChild("Count", buy)->GetComponent<UILabel>();

    GO card = Prefab(C::kCardItemPrefab, "CardItem");
    rt::Ref<CardItem> cardItem = AddScript<CardItem>(card);
    cardItem->button = card;
    cardItem->icon = MakeChild("Icon", card);
    AddScript<UIAtlasSprite>(cardItem->icon);
    cardItem->nameLabel = LabelChild("Name", card)->GetComponent<UILabel>();
    cardItem->priceLabel = LabelChild("Price", card)->GetComponent<UILabel>();
    cardItem->nameLabel->SetText(S("-"));

    GO exchange = Prefab(C::kExchangeItemPrefab, "ExchangeItem");
    rt::Ref<ExchangeItem> exchangeItem = AddScript<ExchangeItem>(exchange);
    exchangeItem->button = exchange;
    exchangeItem->nameLabel = LabelChild("Name", exchange)->GetComponent<UILabel>();
    exchangeItem->priceLabel = LabelChild("Price", exchange)->GetComponent<UILabel>();

    GO record = Prefab(C::kRecordRowPrefab, "RecordRow");
    rt::Ref<RecordListRow> row = AddScript<RecordListRow>(record);
    row->firstLabel = LabelChild("First", record)->GetComponent<UILabel>();
    row->secondLabel = LabelChild("Second", record)->GetComponent<UILabel>();
    row->sign = MakeChild("Sign", record);
    // The sign starts with a sprite name already set, so a row that leaves it alone keeps
    // record_sign_1.
    AddScript<UIAtlasSprite>(row->sign)->SetSpriteName(S("record_sign_1"));

    GO window = Prefab(C::kShopWindowPrefab, C::kShopWindowName);
    rt::Ref<ShopWindow> shop = AddScript<ShopWindow>(window);
    // One index ties a tab together: button, caption, page and marker. Tests that expect
    // "0010/0010" after a click on thirdTab rely on this order.
    rt::Ref<OlvexEngine::GameObject>* tabs[4] = {&shop->firstTab, &shop->secondTab, &shop->thirdTab, &shop->fourthTab};
    shop->pages = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
    shop->selectedMarkers = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
    for (int32_t tab = 0; tab < 4; ++tab)
    {
        *tabs[tab] = LabelChild(C::kShopTabButtons[tab], window);
        (*tabs[tab])->GetComponent<UILabel>()->SetText(S(C::kShopTabCaptions[tab]));
        (*shop->pages)[tab] = MakeChild(("Page" + std::to_string(tab)).c_str(), window);
        (*shop->selectedMarkers)[tab] = MakeChild(("Marker" + std::to_string(tab)).c_str(), window);
        (*shop->pages)[tab]->SetActive(tab == 0);
        (*shop->selectedMarkers)[tab]->SetActive(tab == 0);
    }
    shop->scoreLabel = LabelChild("Score", window)->GetComponent<UILabel>();
    shop->exchangeRateLabel = LabelChild("ExchangeRate", window)->GetComponent<UILabel>();
}

// The window is fetched through its instance after one frame, so its start has run; the result is
// null if none registered itself. A test that needs the window before its start calls Copy
// directly.
rt::Ref<ShopWindow> ShopWorld::OpenWindow()
{
    Copy(C::kShopWindowPrefab, m_Root);
    Frame();
    return ShopWindow::get_Instance();
}
} // namespace shop_test
