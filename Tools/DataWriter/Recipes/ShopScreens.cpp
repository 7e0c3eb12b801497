/*
 * Builds the prefabs of the shop window, its list rows, its buying and payment panels and the
 * lobby's popups, giving each its behaviour with the behaviour's fields set to the prefab's own
 * children. AddShopPrefabs calls one builder per prefab and pairs the returned root with its path.
 * A builder makes its objects through the kit, tests them for null, and then sets its root's
 * fields, so a null root tells AddShopPrefabs that some part is absent. Roots are made without a
 * parent, and the shared helpers at the top keep rows, grids, buttons and wait masks alike.
 */
#include "Tools/DataWriter/Recipes/ShopScreens.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Shop/Exchange.h"
#include "Game/Screens/Shop/LobbyPopups.h"
#include "Game/Screens/Shop/PropCards.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/Screens/Shop/Recharge.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;
using Objects = rt::Array<rt::Ref<OlvexEngine::GameObject>>;

// Drawing depths, where the higher number lies in front. The window and the popups use 30 to 33,
// list rows 40 and 41, and the payment and purchase panels 60 to 67 with their wait mask. A new
// widget has to stay inside its band, or it would mix with the layer above.
constexpr int32_t kShopDepth = 30;
constexpr int32_t kRowDepth = kShopDepth + 10;
constexpr int32_t kShopPanelDepth = 60;
// The lists: rows of kShopRowWidth, two to a line, from kShopListTop down.
constexpr int32_t kShopRowWidth = 400;
// The y of the first line's centre. With steps of 96 the lines stand at 40, -56 and -152, and the
// third ends at -196, above the shop window's close button, whose top edge is at -210. A fourth
// line would run under that button.
constexpr float kShopListTop = 40.0f;
// Half the distance between the two columns' centres: at -205 and 205 they are 410 apart, which
// leaves 10 units between rows 400 wide. The outer edges reach 405 to either side, inside the 450
// of a frame 900 wide.
constexpr float kShopColumn = 205.0f;

// The behaviours' fields hold managed references while the kit hands out native objects, so each
// object passes through its wrapper here before it is stored. There is no null test: callers check
// the object first, or go through ObjectArray.
rt::Ref<OlvexEngine::GameObject> ShopManaged(GameObject* go)
{
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// Makes a label object and answers the UILabel on it, since the behaviours keep the label and not
// its object. The answer is null when the object was not made, so callers test the reference
// itself.
rt::Ref<UILabel> ShopLabel(WriterKit& kit, GameObject* parent, const char* name, const std::string& text, float x,
                           float y, int32_t size, int32_t width, int32_t depth)
{
    GameObject* go = kit.LabelObject(parent, name, text, x, y, size, width, depth);
    return go != nullptr ? rt::Ref<UILabel>(kit.ScriptOn<UILabel>(go)) : nullptr;
}

// A null object keeps its place as a null entry instead of being skipped, so the array is as long
// as the list and an index means the same in both.
rt::Ref<Objects> ObjectArray(std::initializer_list<GameObject*> objects)
{
    rt::Ref<Objects> array = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(int32_t(objects.size()));
    int32_t i = 0;
    for (GameObject* go : objects)
        (*array)[i++] = go != nullptr ? ShopManaged(go) : nullptr;
    return array;
}

// The list has one element type, so it takes objects together but not behaviours of different
// classes; the builders test those one by one. An empty list counts as made.
template <class T>
bool AllMade(std::initializer_list<T*> made)
{
    for (T* item : made)
        if (item == nullptr)
            return false;
    return true;
}

// A row of a list: it takes the tap itself.
GameObject* ShopRow(WriterKit& kit, const char* name)
{
    // A row has no parent because it is a prefab of its own, placed in a grid later. Its depth
    // puts it in front of the window's frame and texts.
    return kit.TapFrame(nullptr, name, 0.0f, 0.0f, kShopRowWidth, kRowHeight, kRowDepth);
}

// A list's grid of two columns under `parent`, its first line at `y`.
GameObject* ShopGrid(WriterKit& kit, GameObject* parent, float y)
{
    // The grid's origin is the centre of the first column, at -205, and a cell is 410 wide, so the
    // second column's centre falls at 205. The lists' lines are kRowStep (96) apart for rows 88
    // high, which leaves 8 units between them.
    GameObject* grid = kit.ListGrid(parent, "Grid", -kShopColumn, y, 2.0f * kShopColumn, kRowStep);
    auto* layout = grid != nullptr ? kit.ScriptOn<UIGridLayout>(grid) : nullptr;
    if (layout == nullptr)
        return nullptr;
    // Two rows make a line, so the third row of a list begins the second line, one step below the
    // first.
    layout->lineLength = 2;
    return grid;
}

// Fixes the height and the caption size, so that callers choose just the place, the width and the
// depth. The height equals kTapSide, the smallest span for a finger. A button that needs another
// caption size calls kit.Button itself, as PropBuy does for its signs.
GameObject* ShopButton(WriterKit& kit, GameObject* parent, const char* name, const char* caption, float x, float y,
                       int32_t width, int32_t depth)
{
    return kit.Button(parent, name, caption, x, y, width, kButtonHeight, depth, false, true, kCaptionSize);
}

// The wait mask a payment panel shows while a payment runs: stored inactive, over the whole panel
// and a strip below it (its collider takes the panel's taps), with its own cancel button in that
// strip, clear of the panel's buttons.
GameObject* PayMask(WriterKit& kit, GameObject* panel, int32_t panelWidth, int32_t panelHeight, int32_t depth,
                    GameObject** cancel)
{
    // The mask is centred on the panel, so the extra height is shared by both ends: 2 * (88 + 16)
    // = 208 gives 104 units below the panel and as many above. One end has to hold a button of 88
    // with 8 units to spare on both sides.
    constexpr int32_t kStrip = 2 * (kButtonHeight + 16);
    const int32_t width = panelWidth + 40, height = panelHeight + kStrip;
    // The middle of the part below the panel. For a panel 420 high this is -210 - 52 = -262: the
    // button spans -306 to -218, between the panel's edge at -210 and the mask's at -314. Moving
    // it up would put it over the panel's own buttons.
    const float strip = -float(panelHeight) / 2.0f - float(kStrip) / 4.0f;
    GameObject* mask = kit.Object(C::kPayMask, panel, 0.0f, 0.0f, false);
    GameObject* text = mask ? kit.LabelObject(mask, "Text", "Please wait...", 0.0f, 0.0f, kTitleSize, width - 40, depth + 1)
                            : nullptr;
    *cancel = mask ? ShopButton(kit, mask, C::kPayMaskCancelButton, "Cancel", 0.0f, strip, 240, depth + 2) : nullptr;
    // The mask is answered only when its text, cancel button, sprite and collider were made too. A
    // caller that tests the mask therefore need not test `cancel`.
    return text != nullptr && *cancel != nullptr && kit.Sprite(mask, UIAssetNames::kFrame, width, height, depth) &&
                   kit.Collider(mask, float(width), float(height))
               ? mask
               : nullptr;
}

// ---- [Shop window] ----

// The four tabs along the window's top.
constexpr int32_t kShopTabWidth = 200;
// The centre of a tab: -315, -105, 105 and 315 for tabs 0 to 3. Tabs 200 wide at steps of 210
// leave gaps of 10 and reach 415 to either side, within the frame's 450. The markers use the same
// x, so they stay under their tabs.
float TabX(int32_t tab)
{
    return -315.0f + 210.0f * float(tab);
}

// A tab button: its caption's label sits on the button itself (the window reads it there), over
// a button sprite of its own child.
GameObject* TabButton(WriterKit& kit, GameObject* frame, int32_t tab)
{
    // The caption is 12 narrower than the tab, 6 units a side, and lies one depth in front of the
    // button sprite made below.
    GameObject* button = kit.LabelObject(frame, C::kShopTabButtons[tab], C::kShopTabCaptions[tab], TabX(tab), 250.0f,
                                         kTextSize, kShopTabWidth - 12, kShopDepth + 3);
    GameObject* back = button ? kit.Object("Back", button) : nullptr;
    // The collider goes on the button and not on the sprite's child, because the button is the
    // object the window gets as its tab.
    if (back == nullptr || !kit.Sprite(back, UIAssetNames::kButton, kShopTabWidth, kButtonHeight, kShopDepth + 2) ||
        !kit.Collider(button, kShopTabWidth, kButtonHeight))
        return nullptr;
    return button;
}

// Builds the window in three stages: the tabs with their markers and pages, the common header and
// close button, and then the four list panels on the pages. The fields are set last, when nothing
// can fail any more on a null object.
GameObject* ShopWindowFrame(WriterKit& kit)
{
    GameObject* frame = kit.TapFrame(nullptr, C::kShopWindowName, 0.0f, 0.0f, 900, 620, kShopDepth);
    // The frame carries two behaviours: the window, which gets the tabs and pages, and the popup,
    // which gets the close button.
    auto* window = frame ? kit.Script<ShopWindow>(frame) : nullptr;
    auto* popup = frame ? kit.Script<PopupPanel>(frame) : nullptr;
    if (window == nullptr || popup == nullptr)
        return nullptr;
    GameObject* tabs[C::kShopTabCount];
    GameObject* markers[C::kShopTabCount];
    GameObject* pages[C::kShopTabCount];
    // The order ties tab, marker, page and list panel together by index. The code below puts the
    // recharge list on page 0, cards on 1, props on 2 and the exchange on 3, so reordering the
    // names means moving those panels as well.
    const char* pageNames[C::kShopTabCount] = {"RechargePage", "CardPage", "PropPage", "ExchangePage"};
    for (int32_t tab = 0; tab < C::kShopTabCount; ++tab)
    {
        tabs[tab] = TabButton(kit, frame, tab);
        // Tab 0's marker and page are stored active and the others inactive, so the stored window
        // shows one page. The marker at 196 spans 190 to 202, just below the tabs' lower edge at
        // 206.
        markers[tab] = kit.Object("Marker" + std::to_string(tab), frame, TabX(tab), 196.0f, tab == 0);
        if (tabs[tab] == nullptr || markers[tab] == nullptr ||
            !kit.Sprite(markers[tab], UIAssetNames::kTabSelected, kShopTabWidth, 12, kShopDepth + 3))
            return nullptr;
        pages[tab] = kit.Object(pageNames[tab], frame, 0.0f, 0.0f, tab == 0);
        if (pages[tab] == nullptr)
            return nullptr;
    }
    // The score and the rate, each after a caption of its own.
    rt::Ref<UILabel> score = ShopLabel(kit, frame, "Score", "0", -190.0f, 150.0f, kTextSize, 200, kShopDepth + 1);
    // Each caption's box ends where its number's box begins: the rate's caption spans 60 to 180
    // and its number 180 to 380. A longer caption needs both moved.
    rt::Ref<UILabel> rate = ShopLabel(kit, frame, "ExchangeRate", "0", 280.0f, 150.0f, kTextSize, 200, kShopDepth + 1);
    GameObject* scoreCaption = kit.LabelObject(frame, "ScoreCaption", "Score", -350.0f, 150.0f, kTextSize, 120, kShopDepth + 1);
    GameObject* rateCaption = kit.LabelObject(frame, "RateCaption", "Rate", 120.0f, 150.0f, kTextSize, 120, kShopDepth + 1);
    GameObject* close = ShopButton(kit, frame, C::kBoxCloseButton, "Close", 0.0f, -254.0f, 240, kShopDepth + 2);

    // The list panels live on their pages and not on the frame. The pages were tested in the loop
    // above, so no guards are needed from here on.
    auto* recharge = kit.Script<RechargeListPanel>(pages[0]);
    GameObject* rechargeGrid = ShopGrid(kit, pages[0], kShopListTop);
    rt::Ref<UILabel> balance = ShopLabel(kit, pages[0], "Balance", "0", -190.0f, 104.0f, kTextSize, 200, kShopDepth + 1);
    GameObject* balanceCaption =
        kit.LabelObject(pages[0], "BalanceCaption", "Balance", -350.0f, 104.0f, kTextSize, 120, kShopDepth + 1);
    auto* cards = kit.Script<CardListPanel>(pages[1]);
    GameObject* cardGrid = ShopGrid(kit, pages[1], kShopListTop);
    auto* props = kit.Script<PropListPanel>(pages[2]);
    GameObject* propGrid = ShopGrid(kit, pages[2], kShopListTop);
    auto* exchange = kit.Script<ExchangeListPanel>(pages[3]);
    // The exchange page has a second behaviour beside its list. No field set here refers to it,
    // but the window counts as not made without it.
    auto* request = kit.Script<ExchangeRequest>(pages[3]);
    GameObject* exchangeGrid = ShopGrid(kit, pages[3], kShopListTop);
    if (!score || !rate || !balance || close == nullptr || recharge == nullptr || cards == nullptr ||
        props == nullptr || exchange == nullptr || request == nullptr ||
        !AllMade({rechargeGrid, cardGrid, propGrid, exchangeGrid, scoreCaption, rateCaption, balanceCaption}))
        return nullptr;
    window->firstTab = ShopManaged(tabs[0]);
    window->secondTab = ShopManaged(tabs[1]);
    window->thirdTab = ShopManaged(tabs[2]);
    window->fourthTab = ShopManaged(tabs[3]);
    // Both arrays follow the tab numbers, so an entry belongs to the tab of the same index.
    window->selectedMarkers = ObjectArray({markers[0], markers[1], markers[2], markers[3]});
    window->pages = ObjectArray({pages[0], pages[1], pages[2], pages[3]});
    window->scoreLabel = score;
    window->exchangeRateLabel = rate;
    popup->closeButton = ShopManaged(close);
    recharge->grid = ShopManaged(rechargeGrid);
    recharge->balanceLabel = balance;
    cards->grid = ShopManaged(cardGrid);
    props->grid = ShopManaged(propGrid);
    exchange->grid = ShopManaged(exchangeGrid);
    return frame;
}

// ---- [Rows] ----

GameObject* RechargeRow(WriterKit& kit)
{
    // The row is its own buy button, so a tap anywhere on it counts. The name's box spans -185 to
    // 65 and the amount's 75 to 185, inside the row's 200 to either side.
    GameObject* row = ShopRow(kit, "RechargeItem");
    auto* item = row ? kit.Script<RechargeItem>(row) : nullptr;
    rt::Ref<UILabel> name = row ? ShopLabel(kit, row, "Name", "-", -60.0f, 0.0f, kTextSize, 250, kRowDepth + 1) : nullptr;
    rt::Ref<UILabel> amount = row ? ShopLabel(kit, row, "Amount", "0", 130.0f, 0.0f, kTextSize, 110, kRowDepth + 1) : nullptr;
    if (item == nullptr || !name || !amount)
        return nullptr;
    item->buyButton = ShopManaged(row);
    item->nameLabel = name;
    item->amountLabel = amount;
    return row;
}

GameObject* CardRow(WriterKit& kit)
{
    // Laid out like the recharge row, with an icon at the left: icon from -190 to -130, name from
    // -110 to 90, price from 100 to 190. The stored sprite is the plain frame, and the behaviour
    // gets the icon's object.
    GameObject* row = ShopRow(kit, "CardItem");
    auto* item = row ? kit.Script<CardItem>(row) : nullptr;
    GameObject* icon = row ? kit.Object("Icon", row, -160.0f, 0.0f) : nullptr;
    rt::Ref<UILabel> name = row ? ShopLabel(kit, row, "Name", "-", -10.0f, 0.0f, kTextSize, 200, kRowDepth + 1) : nullptr;
    rt::Ref<UILabel> price = row ? ShopLabel(kit, row, "Price", "0", 145.0f, 0.0f, kTextSize, 90, kRowDepth + 1) : nullptr;
    if (item == nullptr || icon == nullptr || !name || !price ||
        !kit.Sprite(icon, UIAssetNames::kFrame, 60, 60, kRowDepth + 1))
        return nullptr;
    item->button = ShopManaged(row);
    item->icon = ShopManaged(icon);
    item->nameLabel = name;
    item->priceLabel = price;
    return row;
}

GameObject* PropRow(WriterKit& kit)
{
    GameObject* row = ShopRow(kit, "PropItem");
    auto* item = row ? kit.Script<PropItem>(row) : nullptr;
    if (item == nullptr)
        return nullptr;
    // One icon per kind, shown only for the row's own kind.
    item->icons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(5);
    // The five icons lie on the same spot and are stored inactive, so showing two at once would
    // overlap them. Entry i has the sprite of kPropKinds[i]; the kind's number goes into the
    // sprite's name, while the index is the place in the array.
    for (int32_t i = 0; i < 5; ++i)
    {
        GameObject* icon = kit.Object("Icon" + std::to_string(i), row, -160.0f, 0.0f, false);
        if (icon == nullptr ||
            !kit.Sprite(icon, (UIAssetNames::kPropPrefix + std::to_string(UIAssetNames::kPropKinds[i])).c_str(), 60,
                        60, kRowDepth + 1))
            return nullptr;
        (*item->icons)[i] = ShopManaged(icon);
    }
    // Caption and extra text share the middle column, one above the row's centre line and one
    // below, so both are smaller than the other rows' texts.
    rt::Ref<UILabel> caption = ShopLabel(kit, row, "Caption", "-", -10.0f, 16.0f, kSmallTextSize, 200, kRowDepth + 1);
    rt::Ref<UILabel> extra = ShopLabel(kit, row, "Extra", "", -10.0f, -18.0f, 20, 200, kRowDepth + 1);
    rt::Ref<UILabel> price = ShopLabel(kit, row, "Price", "0", 145.0f, 0.0f, kTextSize, 90, kRowDepth + 1);
    if (!caption || !extra || !price)
        return nullptr;
    item->button = ShopManaged(row);
    item->captionLabel = caption;
    item->extraLabel = extra;
    item->priceLabel = price;
    return row;
}

GameObject* ExchangeRow(WriterKit& kit)
{
    // The same measures as the recharge row, with the price where that one has the amount.
    GameObject* row = ShopRow(kit, "ExchangeItem");
    auto* item = row ? kit.Script<ExchangeItem>(row) : nullptr;
    rt::Ref<UILabel> name = row ? ShopLabel(kit, row, "Name", "-", -60.0f, 0.0f, kTextSize, 250, kRowDepth + 1) : nullptr;
    rt::Ref<UILabel> price = row ? ShopLabel(kit, row, "Price", "0", 130.0f, 0.0f, kTextSize, 110, kRowDepth + 1) : nullptr;
    if (item == nullptr || !name || !price)
        return nullptr;
    item->button = ShopManaged(row);
    item->nameLabel = name;
    item->priceLabel = price;
    return row;
}

// ---- [Panels] ----

GameObject* PropBuy(WriterKit& kit)
{
    // The amount stands between the two step buttons: its box spans -100 to 100 and the buttons
    // begin at 150 to either side. The panel has a close button field of its own, so the frame
    // needs no PopupPanel.
    GameObject* frame = kit.TapFrame(nullptr, "ShopPropBuy", 0.0f, 0.0f, 640, 420, kShopPanelDepth);
    auto* panel = frame ? kit.Script<PropBuyPanel>(frame) : nullptr;
    GameObject* icon = frame ? kit.Object("Icon", frame, 0.0f, 120.0f) : nullptr;
    // The panel's icon field takes the sprite itself and not its object as in the shop's rows, so
    // the sprite is kept for the assignment below.
    UIAtlasSprite* sprite = icon ? kit.Sprite(icon, UIAssetNames::kFrame, 88, 88, kShopPanelDepth + 1) : nullptr;
    rt::Ref<UILabel> count = frame ? ShopLabel(kit, frame, "Count", "x 1", 0.0f, 10.0f, 36, 200, kShopPanelDepth + 1)
                                   : nullptr;
    GameObject* less = frame ? kit.Button(frame, C::kShopDecreaseButton, "-", -200.0f, 10.0f, 100, kButtonHeight,
                                          kShopPanelDepth + 2, false, true, 44)
                             : nullptr;
    GameObject* more = frame ? kit.Button(frame, C::kShopIncreaseButton, "+", 200.0f, 10.0f, 100, kButtonHeight,
                                          kShopPanelDepth + 2, false, true, 44)
                             : nullptr;
    GameObject* buy = frame ? ShopButton(kit, frame, C::kShopBuyButton, "Buy", -140.0f, -130.0f, 240, kShopPanelDepth + 2)
                            : nullptr;
    GameObject* close = frame ? ShopButton(kit, frame, C::kBoxCloseButton, "Close", 140.0f, -130.0f, 240, kShopPanelDepth + 2)
                              : nullptr;
    if (panel == nullptr || sprite == nullptr || !count || !AllMade({less, more, buy, close}))
        return nullptr;
    panel->icon = rt::Ref<UIAtlasSprite>(sprite);
    panel->countLabel = count;
    panel->decreaseButton = ShopManaged(less);
    panel->increaseButton = ShopManaged(more);
    panel->buyButton = ShopManaged(buy);
    panel->closeButton = ShopManaged(close);
    return frame;
}

// The guards on `frame` let the whole panel be laid out in one run: without a frame every part
// stays null, and the single test before the assignments catches it.
GameObject* StorePay(WriterKit& kit)
{
    GameObject* frame = kit.TapFrame(nullptr, "StorePay", 0.0f, 0.0f, 700, 420, kShopPanelDepth);
    auto* panel = frame ? kit.Script<ShopPanel>(frame) : nullptr;
    GameObject* title = frame ? kit.LabelObject(frame, C::kTitleLabel, "Pay with the store", 0.0f, 150.0f, kTitleSize,
                                                620, kShopPanelDepth + 1)
                              : nullptr;
    GameObject* buy = frame ? ShopButton(kit, frame, C::kStoreBuyButton, "Buy", 0.0f, 30.0f, 320, kShopPanelDepth + 2)
                            : nullptr;
    GameObject* other = frame ? ShopButton(kit, frame, C::kShopSwitchButton, "Other ways", -150.0f, -120.0f, 260,
                                           kShopPanelDepth + 2)
                              : nullptr;
    GameObject* close = frame ? ShopButton(kit, frame, C::kBoxCloseButton, "Close", 150.0f, -120.0f, 240, kShopPanelDepth + 2)
                              : nullptr;
    GameObject* cancel = nullptr;
    // Depth 65 puts the mask in front of the panel's buttons at 62, with its text at 66 and its
    // cancel button at 67. The size passed must be the frame's own, or the mask would leave part
    // of the panel open to taps.
    GameObject* mask = frame ? PayMask(kit, frame, 700, 420, kShopPanelDepth + 5, &cancel) : nullptr;
    if (panel == nullptr || !AllMade({title, buy, other, close, mask}))
        return nullptr;
    panel->waitCancelButton = ShopManaged(cancel);
    panel->buyButton = ShopManaged(buy);
    panel->switchButton = ShopManaged(other);
    panel->closeButton = ShopManaged(close);
    panel->waitMask = ShopManaged(mask);
    return frame;
}

// The store panel's layout with two pay buttons in place of one. They span -300 to -20 and 20 to
// 300, so they clear each other by 40 and the frame's edges by 50.
GameObject* WebPay(WriterKit& kit)
{
    GameObject* frame = kit.TapFrame(nullptr, "WebPay", 0.0f, 0.0f, 700, 420, kShopPanelDepth);
    auto* panel = frame ? kit.Script<WebPayPanel>(frame) : nullptr;
    GameObject* title = frame ? kit.LabelObject(frame, C::kTitleLabel, "Pay on the web", 0.0f, 150.0f, kTitleSize, 620,
                                                kShopPanelDepth + 1)
                              : nullptr;
    GameObject* payA = frame ? ShopButton(kit, frame, C::kWebPayButtons[0], "Wallet", -160.0f, 30.0f, 280, kShopPanelDepth + 2)
                             : nullptr;
    GameObject* payB = frame ? ShopButton(kit, frame, C::kWebPayButtons[1], "Bank card", 160.0f, 30.0f, 280,
                                          kShopPanelDepth + 2)
                             : nullptr;
    GameObject* other = frame ? ShopButton(kit, frame, C::kShopSwitchButton, "Other ways", -150.0f, -120.0f, 260,
                                           kShopPanelDepth + 2)
                              : nullptr;
    GameObject* close = frame ? ShopButton(kit, frame, C::kBoxCloseButton, "Close", 150.0f, -120.0f, 240, kShopPanelDepth + 2)
                              : nullptr;
    GameObject* cancel = nullptr;
    GameObject* mask = frame ? PayMask(kit, frame, 700, 420, kShopPanelDepth + 5, &cancel) : nullptr;
    if (panel == nullptr || !AllMade({title, payA, payB, other, close, mask}))
        return nullptr;
    panel->waitCancelButton = ShopManaged(cancel);
    panel->payButtonA = ShopManaged(payA);
    panel->payButtonB = ShopManaged(payB);
    panel->switchButton = ShopManaged(other);
    panel->closeButton = ShopManaged(close);
    panel->waitMask = ShopManaged(mask);
    return frame;
}

// ---- [Lobby popups] ----

// A popup frame with its close button in its upper right corner; the popup closes itself through it.
GameObject* LobbyPopup(WriterKit& kit, const char* name, int32_t width, int32_t height)
{
    GameObject* frame = kit.TapFrame(nullptr, name, 0.0f, 0.0f, width, height, kShopDepth);
    auto* popup = frame ? kit.Script<PopupPanel>(frame) : nullptr;
    // The place follows from the popup's size. For 700 by 480 the centre is at (240, 184): the
    // button ends 20 units from the right edge and 12 below the top. A popup's title has to end
    // left of it, here at 150.
    GameObject* close = frame ? ShopButton(kit, frame, C::kBoxCloseButton, "Close", float(width) / 2 - 110.0f,
                                           float(height) / 2 - 56.0f, 180, kShopDepth + 2)
                              : nullptr;
    if (popup == nullptr || close == nullptr)
        return nullptr;
    popup->closeButton = ShopManaged(close);
    return frame;
}

GameObject* PropInfo(WriterKit& kit)
{
    // The popup already has its PopupPanel and close button from LobbyPopup; this adds a second
    // behaviour to the same frame for the contents. The other lobby popups are made the same way.
    GameObject* frame = LobbyPopup(kit, "PropInfo", 700, 480);
    auto* panel = frame ? kit.Script<PropInfoPanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    panel->icons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        // Unlike a prop row's icons these stand side by side and active, at -150, -50, 50 and 150,
        // with the plain frame as their sprite.
        GameObject* icon = kit.Object("Icon" + std::to_string(i), frame, -150.0f + 100.0f * float(i), 70.0f);
        if (icon == nullptr || !kit.Sprite(icon, UIAssetNames::kFrame, 72, 72, kShopDepth + 1))
            return nullptr;
        (*panel->icons)[i] = ShopManaged(icon);
    }
    const char* contentTexts[6] = {"Egg", "Flower", "Bomb", "Brick", "Bugle", "Tier"};
    panel->contents = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(6);
    for (int32_t i = 0; i < 6; ++i)
    {
        // The six texts share one place and are stored inactive, so they are meant to be shown one
        // at a time. Their order is the index order of `contents`.
        GameObject* content = kit.Object("Content" + std::to_string(i), frame, 0.0f, -20.0f, false);
        if (content == nullptr ||
            kit.LabelObject(content, "Text", contentTexts[i], 0.0f, 0.0f, kTextSize, 600, kShopDepth + 1) == nullptr)
            return nullptr;
        (*panel->contents)[i] = ShopManaged(content);
    }
    // The title shares the close button's height, 184, so its box is shifted left: -320 to 100,
    // clear of the button that begins at 150.
    panel->titleLabel = ShopLabel(kit, frame, C::kTitleLabel, "", -110.0f, 184.0f, kTitleSize, 420, kShopDepth + 1);
    panel->countLabel = ShopLabel(kit, frame, "Count", "", 0.0f, -80.0f, kTextSize, 600, kShopDepth + 1);
    GameObject* shop = ShopButton(kit, frame, C::kShopButton, "Shop", 0.0f, -176.0f, 240, kShopDepth + 2);
    if (!panel->titleLabel || !panel->countLabel || shop == nullptr)
        return nullptr;
    panel->shopButton = ShopManaged(shop);
    return frame;
}

GameObject* PropBox(WriterKit& kit)
{
    GameObject* frame = LobbyPopup(kit, "PropBox", 800, 420);
    auto* panel = frame ? kit.Script<PropBoxPanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    panel->countLabels = rt::NewArray<rt::Ref<UILabel>>(5);
    for (int32_t i = 0; i < 5; ++i)
    {
        // Each count under its prop's picture and name, so that a player knows whose count it is.
        const float x = -300.0f + 150.0f * float(i);
        // The column's slot picks both the picture and the name, while the count label is stored
        // under the column's own number. So countLabels[i] belongs to slot kColumnSlots[i];
        // changing the columns' order in that table moves picture and name together.
        const int32_t slot = PropBoxPanel::kColumnSlots[i];
        GameObject* icon = kit.Object("Icon" + std::to_string(i), frame, x, 50.0f);
        const std::string sprite = UIAssetNames::kPropPrefix + std::to_string(UIAssetNames::kPropKinds[slot]);
        if (icon == nullptr || !kit.Sprite(icon, sprite.c_str(), 64, 64, kShopDepth + 1) ||
            !ShopLabel(kit, frame, ("Name" + std::to_string(i)).c_str(), PropItem::kNames[slot], x, -10.0f,
                       kSmallTextSize, 140, kShopDepth + 1))
            return nullptr;
        // Columns are 150 apart and the labels 140 wide, so neighbouring texts keep 10 units
        // between them.
        rt::Ref<UILabel> label = ShopLabel(kit, frame, ("Count" + std::to_string(i)).c_str(), "x 0", x, -50.0f,
                                           kTextSize, 140, kShopDepth + 1);
        if (!label)
            return nullptr;
        (*panel->countLabels)[i] = label;
    }
    GameObject* shop = ShopButton(kit, frame, C::kShopButton, "Shop", 0.0f, -130.0f, 240, kShopDepth + 2);
    if (shop == nullptr)
        return nullptr;
    panel->shopButton = ShopManaged(shop);
    return frame;
}

// The recharge catalogue on its own, as the offer's top-up opens it: a title, the balance after
// its caption and the catalogue's rows as the shop window's recharge page lays them out.
GameObject* RechargePopup(WriterKit& kit)
{
    // Uses the same list behaviour as the shop window's first page, so the two have the same
    // fields to fill: a grid and a balance label. A field added to RechargeListPanel has to be set
    // in both places.
    GameObject* frame = LobbyPopup(kit, C::kRechargePopupName, 900, 560);
    auto* panel = frame ? kit.Script<RechargeListPanel>(frame) : nullptr;
    GameObject* grid = frame ? ShopGrid(kit, frame, kShopListTop) : nullptr;
    if (panel == nullptr || grid == nullptr ||
        !ShopLabel(kit, frame, C::kTitleLabel, "Recharge", -150.0f, 224.0f, kTitleSize, 400, kShopDepth + 1) ||
        kit.LabelObject(frame, "BalanceCaption", "Balance", -350.0f, 124.0f, kTextSize, 120, kShopDepth + 1) == nullptr)
        return nullptr;
    // The balance line is at 124 here and at 104 in the window, as no tabs or score take up space
    // above it. The grid keeps the same top, so three lines of rows fit here too: a fourth would
    // end at -292, below the frame's edge at -280.
    panel->balanceLabel = ShopLabel(kit, frame, "Balance", "0", -190.0f, 124.0f, kTextSize, 200, kShopDepth + 1);
    if (!panel->balanceLabel)
        return nullptr;
    panel->grid = ShopManaged(grid);
    return frame;
}

GameObject* RecordList(WriterKit& kit)
{
    GameObject* frame = LobbyPopup(kit, "RecordList", 900, 620);
    auto* panel = frame ? kit.Script<RecordListPanel>(frame) : nullptr;
    // The list starts at 60 and the frame ends at -310, so four lines fit: 60, -36, -132 and -228,
    // the last ending at -272. That is eight records before the list runs over the edge.
    GameObject* grid = frame ? ShopGrid(kit, frame, 60.0f) : nullptr;
    if (panel == nullptr || grid == nullptr)
        return nullptr;
    // A title, and over each of the three header numbers what it counts.
    if (!ShopLabel(kit, frame, C::kTitleLabel, "Results", -150.0f, 250.0f, kTitleSize, 400, kShopDepth + 1))
        return nullptr;
    const char* const headerCaptions[3] = {"Records", "Won", "Lost"};
    panel->headerLabels = rt::NewArray<rt::Ref<UILabel>>(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        if (!ShopLabel(kit, frame, ("HeaderCaption" + std::to_string(i)).c_str(), headerCaptions[i],
                       -300.0f + 220.0f * float(i), 195.0f, kSmallTextSize, 200, kShopDepth + 1))
            return nullptr;
        // The number sits 45 units below its caption and at the same x: -300, -80 and 140 for the
        // three columns. The array's order is that of headerCaptions.
        rt::Ref<UILabel> label = ShopLabel(kit, frame, ("Header" + std::to_string(i)).c_str(), "0",
                                           -300.0f + 220.0f * float(i), 150.0f, kTextSize, 200, kShopDepth + 1);
        if (!label)
            return nullptr;
        (*panel->headerLabels)[i] = label;
    }
    panel->rowContainer = ShopManaged(grid);
    return frame;
}

GameObject* RecordRow(WriterKit& kit)
{
    // A plain frame and not a tap frame as in ShopRow: a record is just read, and its behaviour
    // gets no button. The size is the shop rows', so the same two-column grid holds it.
    GameObject* row = kit.Frame(nullptr, "RecordRow", 0.0f, 0.0f, kShopRowWidth, kRowHeight, kRowDepth);
    auto* item = row ? kit.Script<RecordListRow>(row) : nullptr;
    GameObject* sign = row ? kit.Object("Sign", row, 160.0f, 0.0f) : nullptr;
    rt::Ref<UILabel> first = row ? ShopLabel(kit, row, "First", "", -70.0f, 0.0f, kSmallTextSize, 240, kRowDepth + 1) : nullptr;
    rt::Ref<UILabel> second = row ? ShopLabel(kit, row, "Second", "", 90.0f, 0.0f, kSmallTextSize, 90, kRowDepth + 1) : nullptr;
    const std::string neutral = UIAssetNames::kRecordSignPrefix + std::to_string(1);
    if (item == nullptr || sign == nullptr || !first || !second ||
        !kit.Sprite(sign, neutral.c_str(), 48, 48, kRowDepth + 1))
        return nullptr;
    item->firstLabel = first;
    item->secondLabel = second;
    item->sign = ShopManaged(sign);
    return row;
}

GameObject* TabPages(WriterKit& kit)
{
    GameObject* frame = LobbyPopup(kit, "TabPages", 900, 560);
    auto* panel = frame ? kit.Script<TabPagesPanel>(frame) : nullptr;
    if (panel == nullptr)
        return nullptr;
    GameObject* tabs[C::kTabPageCount];
    GameObject* pages[C::kTabPageCount];
    // Starts as nulls because some tabs get no highlight, and the test after the loop's choice
    // relies on that.
    GameObject* highlights[C::kTabPageCount] = {};
    for (int32_t i = 0; i < C::kTabPageCount; ++i)
    {
        // Six tabs at steps of 140, from -350 to 350. At 120 wide they keep 20 units apart and
        // reach 410 to either side.
        const float x = -350.0f + 140.0f * float(i);
        tabs[i] = ShopButton(kit, frame, C::kTabPageButtons[i], std::to_string(i + 1).c_str(), x, 60.0f, 120, kShopDepth + 2);
        pages[i] = kit.Object("Page" + std::to_string(i), frame, 0.0f, 0.0f, i == 0);
        if (tabs[i] == nullptr || pages[i] == nullptr ||
            kit.LabelObject(pages[i], "Text", "Page " + std::to_string(i + 1), 0.0f, -130.0f, kTextSize, 600,
                            kShopDepth + 1) == nullptr)
            return nullptr;
        // Tabs 0, 3 and 4 light a highlight of the panel found by name, tab 5 one of its own button.
        if (C::kTabHighlights[i][0] != '\0')
            highlights[i] = kit.Object(C::kTabHighlights[i], frame, x, 4.0f);
        else if (i == 5)
            highlights[i] = kit.Object(C::kTabButtonHighlight, tabs[i], 0.0f, -56.0f);
        // Both kinds of highlight end up at the same height: one on the frame stands at 4, and one
        // on a button at 60 - 56 = 4. A tab without a highlight is passed over here and is no
        // failure.
        if (highlights[i] != nullptr && !kit.Sprite(highlights[i], UIAssetNames::kTabSelected, 120, 10, kShopDepth + 3))
            return nullptr;
    }
    // The behaviour has a separate field for each tab and page, so these lines count on six of
    // them; another tab page needs new fields and entries here as well as a higher kTabPageCount.
    panel->tab0 = ShopManaged(tabs[0]), panel->tab1 = ShopManaged(tabs[1]), panel->tab2 = ShopManaged(tabs[2]);
    panel->tab3 = ShopManaged(tabs[3]), panel->tab4 = ShopManaged(tabs[4]), panel->tab5 = ShopManaged(tabs[5]);
    panel->page0 = ShopManaged(pages[0]), panel->page1 = ShopManaged(pages[1]), panel->page2 = ShopManaged(pages[2]);
    panel->page3 = ShopManaged(pages[3]), panel->page4 = ShopManaged(pages[4]), panel->page5 = ShopManaged(pages[5]);
    // The array is packed: entries 0 to 3 belong to tabs 0, 3, 4 and 5, so a tab's number is not
    // its index here.
    panel->highlights = ObjectArray({highlights[0], highlights[3], highlights[4], highlights[5]});
    // The same pages as page0 to page5, in the same order, for access by index.
    panel->pageList = ObjectArray({pages[0], pages[1], pages[2], pages[3], pages[4], pages[5]});
    return frame;
}
} // namespace

// Makes the prefabs and appends a path and root for each to `paths`, in the order of the list.
// What `paths` held before stays in front. On failure `error` names the prefab's path, so it must
// point to a string.
bool AddShopPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    // The builders run while this list is filled, in its order, before any result is looked at.
    // After a failure the later prefabs are thus still built, and the first null in the list is
    // the one reported.
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kShopWindowPrefab, ShopWindowFrame(kit)}, {C::kRechargeItemPrefab, RechargeRow(kit)},
        {C::kShopPropItemPrefab, PropRow(kit)},      {C::kShopPropBuyPrefab, PropBuy(kit)},
        {C::kCardItemPrefab, CardRow(kit)},          {C::kExchangeItemPrefab, ExchangeRow(kit)},
        {C::kStorePayPrefab, StorePay(kit)},         {C::kWebPayPrefab, WebPay(kit)},
        {C::kPropInfoPrefab, PropInfo(kit)},         {C::kPropBoxPrefab, PropBox(kit)},
        {C::kRecordListPrefab, RecordList(kit)},     {C::kRecordRowPrefab, RecordRow(kit)},
        {C::kTabPagesPrefab, TabPages(kit)},         {C::kRechargePopupPrefab, RechargePopup(kit)},
    };
    // Compares the number of prefabs with kShopPrefabs, so an entry added to just one of them
    // stops the build. It does not compare the paths themselves, so a path listed twice in place
    // of another would pass.
    static_assert(sizeof(prefabs) / sizeof(prefabs[0]) == sizeof(C::kShopPrefabs) / sizeof(C::kShopPrefabs[0]));
    for (const auto& [path, root] : prefabs)
    {
        if (root == nullptr)
        {
            *error = std::string("the prefab ") + path + " was not made";
            return false;
        }
        // Pairs ahead of a failed prefab have already been added when false is returned, so
        // `paths` is complete only after true.
        paths.emplace_back(path, root);
    }
    return true;
}
