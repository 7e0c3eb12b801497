/*
 * Shows the exchange offers of the shop and carries out the one the player confirms.
 * `ExchangeListPanel` takes the list from a reply kept in `GameGlobals`, or requests it, and
 * builds one `ExchangeItem` row per entry. A tap on a row stores the choice in `GameGlobals`,
 * compares the price with the balance and asks for confirmation. `ExchangeRequest` then reads the
 * stored key, sends it and, on success, refreshes the user's data. The globals carry the choice
 * because the box callbacks are not bound to a row.
 */
#include "Game/Screens/Shop/Exchange.h"

#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"

#include <algorithm>
#include <limits>

using namespace shop_screens;
namespace C = ContentNames;

OLX_REGISTER(ExchangeItem, "", rt::kGameImageName)
{
    c.field("button", &ExchangeItem::button, rt::Public);
    c.field("nameLabel", &ExchangeItem::nameLabel, rt::Public);
    c.field("priceLabel", &ExchangeItem::priceLabel, rt::Public);
    c.field("keyText", &ExchangeItem::keyText, rt::Private);
    c.field("nameText", &ExchangeItem::nameText, rt::Private);
    c.field("price", &ExchangeItem::price, rt::Private);
    c.method("Start", &ExchangeItem::Start);
}

OLX_REGISTER(ExchangeListPanel, "", rt::kGameImageName)
{
    c.field("grid", &ExchangeListPanel::grid, rt::Public);
    c.field("names", &ExchangeListPanel::names, rt::Private);
    c.field("prices", &ExchangeListPanel::prices, rt::Private);
    c.field("amounts", &ExchangeListPanel::amounts, rt::Private);
    c.field("keys", &ExchangeListPanel::keys, rt::Private);
    c.field("listener", &ExchangeListPanel::listener, rt::Private);
    c.method("Start", &ExchangeListPanel::Start);
    c.method("OnDestroy", &ExchangeListPanel::OnDestroy);
}

OLX_REGISTER(ExchangeRequest, "", rt::kGameImageName)
{
    c.field("listener", &ExchangeRequest::listener, rt::Private);
    c.method("Awake", &ExchangeRequest::Awake);
    c.method("OnDestroy", &ExchangeRequest::OnDestroy);
}

// ---- [ExchangeItem] ----

void ExchangeItem::Start()
{
    HookClick(button, rt::Bind(this, &ExchangeItem::OnClick));
}

// The texts are shown as received, while the parsed price is kept for the balance check. The rate
// is the amount per unit of price, cut to a whole number: amount 10 at price 4 gives 2, and a
// price of 0 gives 0 instead of a division by zero.
void ExchangeItem::Setup(rt::Ref<rt::String> name, rt::Ref<rt::String> priceText, rt::Ref<rt::String> key,
                         rt::Ref<rt::String> amountText)
{
    SetLabel(nameLabel, name);
    SetLabel(priceLabel, priceText);
    keyText = key;
    const int32_t amount = ParseInt32(amountText);
    const int32_t value = ParseInt32(priceText);
    // In 64 bits: the one 32-bit quotient that does not fit (the minimum over -1) is no fault here.
    const int64_t rate = value == 0 ? 0 : int64_t(amount) / value;
    // Only the upper end needs a limit: -2147483648 over -1 is 2147483648, which becomes
    // 2147483647. The lowest possible quotient, -2147483648, fits. The rate is one value shared by
    // all rows, so the last row set up decides it.
    GameGlobals::ExchangeRate = int32_t(std::min<int64_t>(rate, std::numeric_limits<int32_t>::max()));
    nameText = name;
    price = value;
}

void ExchangeItem::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    // Stored before any box opens, because `OnConfirmed` and `ExchangeRequest::Send` have no row
    // to ask. The choice also stays stored when the balance is too low or the player declines.
    GameGlobals::SelectedExchangeKey = keyText;
    GameGlobals::SelectedExchangeName = nameText;
    GameGlobals::SelectedExchangePrice = web_screens::Text(std::to_string(price));
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        return;
    rt::Ref<SelfUserInfo> self = OwnUser();
    // A missing own user counts as too little. An equal balance is enough: at price 100, a balance
    // of 99 stops here and 100 goes on to the question.
    if (!self || int64_t(self->Balance) < int64_t(price))
    {
        manager->ShowInfoBox(web_screens::Text(kTooLittleLines[0]), web_screens::Text(kTooLittleLines[1]),
                             web_screens::Text(kTooLittleLines[2]), web_screens::Text(kTooLittleLines[3]),
                             rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(&ExchangeItem::OnTooLittleClosed));
        return;
    }
    const std::string question = std::string(kConfirmTexts[0]) + std::to_string(price) + kConfirmTexts[1] +
                                 web_screens::Utf8(nameText) + kConfirmTexts[2];
    manager->ShowConfirmBox(web_screens::Text(""), web_screens::Text(question),
                            rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(&ExchangeItem::OnConfirmed),
                            nullptr);
}

// Leads the player from the refusal to the shop's first tab; without a live shop window it only
// closes the box.
void ExchangeItem::OnTooLittleClosed(rt::Ref<OlvexEngine::GameObject>)
{
    PanelManager::CloseNamedOverlay();
    if (rt::Ref<ShopWindow> window = ShopWindow::get_Instance())
        window->ShowFirstTab();
}

// Does nothing unless an `ExchangeRequest` is alive, since this code does not create one.
void ExchangeItem::OnConfirmed(rt::Ref<OlvexEngine::GameObject>)
{
    if (rt::Ref<ExchangeRequest> request = ExchangeRequest::get_Instance())
        request->Send();
}

// ---- [ExchangeListPanel] ----

void ExchangeListPanel::Start()
{
    // A kept reply is handled at once and no request is made; `listener` then stays null, and
    // `StopListening` receives that null in `OnList` and `OnDestroy`.
    if (GameGlobals::ExchangeAnswer)
        OnList(GameGlobals::ExchangeAnswer);
    else
    {
        // Kept in a field because `StopListening` has to be given the same delegate that the
        // request was started with.
        listener = rt::Bind(this, &ExchangeListPanel::OnList);
        web_screens::StartWebGet(listener, ShopWeb::kExchangePath, ShopQuery(ShopWeb::kListAction));
    }
    if (rt::Ref<ShopWindow> window = ShopWindow::get_Instance())
        window->RefreshScore();
    else
        LogLine("exchange page without a shop window");
}

// Ends the listening so that a late reply does not reach a destroyed panel.
void ExchangeListPanel::OnDestroy()
{
    web_screens::StopListening(listener);
    listener = nullptr;
}

void ExchangeListPanel::OnList(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    GameLog::Log(reply);
    GameGlobals::ExchangeAnswer = reply;
    try
    {
        rt::Ref<LitJson::JsonData> json = SuccessAnswer(reply);
        if (!json)
            return;
        // A negative count becomes 0, which gives empty arrays and no rows.
        const int32_t count = std::max(web_screens::Member(json, ShopWeb::kCountMember)->GetInt(), 0);
        rt::Ref<LitJson::JsonData> data = web_screens::Member(json, ShopWeb::kDataMember);
        // The order has to match `ShopWeb::kExchangeMembers`: its entry 2, for example, fills
        // `amounts`. The pointers refer to the panel's own fields, so the loops replace and fill
        // those directly.
        rt::Ref<Texts>* columns[4] = {&names, &prices, &amounts, &keys};
        for (rt::Ref<Texts>* column : columns)
            *column = rt::NewArray<rt::Ref<rt::String>>(count);
        // All entries are read before the first row is built, so an entry that throws while being
        // read leaves the grid without new rows.
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<LitJson::JsonData> entry = data->get_Item(i);
            for (int k = 0; k < 4; ++k)
                (**columns[k])[i] = web_screens::TextMember(entry, ShopWeb::kExchangeMembers[k]);
        }
        // With the grid gone the four arrays are still filled; only the rows are left out.
        if (!Alive(grid.get()))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> row = web_screens::AddUnderGrid(grid, C::kExchangeItemPrefab);
            // `Setup` takes the key before the amount, the reverse of the column order above. All
            // four are strings, so swapping them would still compile.
            row->GetComponent<ExchangeItem>()->Setup((*names)[i], (*prices)[i], (*keys)[i], (*amounts)[i]);
        }
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogUnreadable("exchange list", thrown);
    }
}

// ---- [ExchangeRequest] ----

rt::Ref<ExchangeRequest> ExchangeRequest::get_Instance()
{
    return LiveInstance(Instance);
}

void ExchangeRequest::OnDestroy()
{
    web_screens::StopListening(listener);
    listener = nullptr;
    ReleaseInstance(Instance, this);
}

void ExchangeRequest::Send()
{
    // Bound once and used again for later sends; `OnReply` stops the listening but keeps the
    // delegate.
    if (!listener)
        listener = rt::Bind(this, &ExchangeRequest::OnReply);
    // With nothing selected yet, the query gets an empty key instead of null.
    rt::Ref<rt::String> key = GameGlobals::SelectedExchangeKey ? GameGlobals::SelectedExchangeKey : web_screens::Text("");
    web_screens::StartWebGet(listener, ShopWeb::kExchangePath, ShopQuery(ShopWeb::kPayActionA, key));
}

// The listening ends first, whatever the answer says. A refused or unreadable answer returns
// before the refresh, so no success box appears and the overlay is not closed from here.
void ExchangeRequest::OnReply(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    try
    {
        if (!SuccessAnswer(reply))
            return;
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogUnreadable("exchange answer", thrown);
        return;
    }
    // Reached only after a successful answer; the user's data is requested anew because the
    // exchange may have changed the balance that `OnClick` checks.
    GameData::RefreshUserInfo();
    ShowBox(kSucceededText);
    PanelManager::CloseOverlayB();
}
