/*
 * Fills the recharge page from the web service's catalogue and remembers which offer the player
 * tapped. RechargeListPanel::Start takes the answer kept in GameGlobals or requests it; both ways
 * lead to OnCatalogue, which splits the entries into five parallel arrays and has BuildRows make
 * the RechargeItem rows. A tap copies the row's values into static fields before a payment starts,
 * because the payment panels read the choice from there. The balance label is refreshed
 * separately, at Start and through the registered score screen.
 */
#include "Game/Screens/Shop/Recharge.h"

#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScoreScreens.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"

#include <algorithm>

using namespace shop_screens;
namespace C = ContentNames;

OLX_REGISTER(RechargeItem, "", rt::kGameImageName)
{
    c.field("buyButton", &RechargeItem::buyButton, rt::Public);
    c.field("amountLabel", &RechargeItem::amountLabel, rt::Public);
    c.field("nameLabel", &RechargeItem::nameLabel, rt::Public);
    c.field("amount", &RechargeItem::amount, rt::Private);
    c.field("keyText", &RechargeItem::keyText, rt::Private);
    c.field("amountText", &RechargeItem::amountText, rt::Private);
    c.field("nameText", &RechargeItem::nameText, rt::Private);
    c.ctor(&RechargeItem::ctor);
    c.method("Awake", &RechargeItem::Awake);
    c.method("OnDestroy", &RechargeItem::OnDestroy);
    c.method("Start", &RechargeItem::Start);
}

OLX_REGISTER(RechargeListPanel, "", rt::kGameImageName)
{
    c.field("grid", &RechargeListPanel::grid, rt::Public);
    c.field("balanceLabel", &RechargeListPanel::balanceLabel, rt::Public);
    c.field("firstExtras", &RechargeListPanel::firstExtras, rt::Private);
    c.field("amounts", &RechargeListPanel::amounts, rt::Private);
    c.field("names", &RechargeListPanel::names, rt::Private);
    c.field("keys", &RechargeListPanel::keys, rt::Private);
    c.field("secondExtras", &RechargeListPanel::secondExtras, rt::Private);
    c.field("listener", &RechargeListPanel::listener, rt::Private);
    c.method("Awake", &RechargeListPanel::Awake);
    c.method("OnDestroy", &RechargeListPanel::OnDestroy);
    c.method("Start", &RechargeListPanel::Start);
}

// ---- [RechargeItem] ----

void RechargeItem::ctor()
{
    keyText = web_screens::Text(kDefaultKey);
}

void RechargeItem::Awake()
{
    ClaimInstance(Instance, this);
}

void RechargeItem::OnDestroy()
{
    ReleaseInstance(Instance, this);
}

void RechargeItem::Start()
{
    HookClick(buyButton, rt::Bind(this, &RechargeItem::OnBuyClick));
}

void RechargeItem::Setup(rt::Ref<rt::String> name, rt::Ref<rt::String> amountValue, rt::Ref<rt::String> key)
{
    // The amount is parsed once here; the label, the coins remembered on a tap and amountText are
    // all derived from the number, not from the server's text.
    amount = ParseInt32(amountValue);
    SetLabel(nameLabel, name);
    // Shown in the player's coins, ten per unit; wide enough for any 32-bit amount.
    SetLabel(amountLabel, std::to_string(int64_t(amount) * 10));
    keyText = key;
    nameText = name;
    // Rebuilt from the number, so it holds the plain decimal form of what was parsed. An amount of
    // 30 is kept as "30", while the label above shows 300.
    amountText = web_screens::Text(std::to_string(amount));
}

rt::Ref<rt::String> RechargeItem::ProductIdFor(rt::Ref<rt::String> key)
{
    int64_t value = 0;
    const std::string text = web_screens::Utf8(key);
    // Empty text skips the parse and leaves the value at 0; other text must be a decimal number,
    // or there is no product.
    if (!text.empty() && !web_screens::ParseDecimal(text, &value))
    {
        LogLine(kBadKeyLine + text);
        return nullptr;
    }
    // Product numbers run one below the catalogue keys: key "7" gives the prefix followed by 6.
    return web_screens::Text(std::string(ShopWeb::kProductPrefix) + std::to_string(value - 1));
}

void RechargeItem::OnBuyClick(rt::Ref<OlvexEngine::GameObject>)
{
    // The selection is stored before the branch, since the panel opened below and the direct
    // purchase both work from it. Name and coins are kept for the order box of the web payment.
    GameGlobals::SelectedRechargeAmount = amountText;
    SelectedKey = keyText;
    SelectedName = nameText;
    SelectedCoins = int64_t(amount) * 10;
    if (!GameGlobals::InReviewMode())
    {
        if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
            manager->OpenPanel(web_screens::Text(C::kStorePayPrefab));
        return;
    }
    // In review mode the store purchase starts straight from the row, with no payment panel in
    // between and so no wait mask shown here.
    if (rt::Ref<rt::String> product = ProductIdFor(SelectedKey))
        InAppPurchasePanel::Buy(product);
}

// ---- [RechargeListPanel] ----

rt::Ref<RechargeListPanel> RechargeListPanel::get_Instance()
{
    return LiveInstance(Instance);
}

void RechargeListPanel::Awake()
{
    ClaimInstance(Instance, this);
    // The lambda captures nothing and looks the list up when it is called, so the registration may
    // outlive this panel. It returns false when no live list exists, which tells the caller that
    // nothing was refreshed.
    RegisterScoreScreen(ScoreScreen::RechargeList, [] {
        rt::Ref<RechargeListPanel> list = RechargeListPanel::get_Instance();
        if (list)
            list->RefreshBalance();
        return static_cast<bool>(list);
    });
}

void RechargeListPanel::OnDestroy()
{
    web_screens::StopListening(listener);
    listener = nullptr;
    ReleaseInstance(Instance, this);
}

void RechargeListPanel::Start()
{
    // A kept answer is replayed without a request, and listener then stays null. A null answer
    // counts as none, so the next opening asks the server again.
    if (GameGlobals::CatalogueAnswer)
        OnCatalogue(GameGlobals::CatalogueAnswer);
    else
    {
        listener = rt::Bind(this, &RechargeListPanel::OnCatalogue);
        web_screens::StartWebGet(listener, ShopWeb::kRechargePath, ShopQuery(ShopWeb::kListAction));
    }
    // Does not wait for the catalogue: the balance comes from the own user, so it is shown even if
    // the request fails.
    RefreshBalance();
}

void RechargeListPanel::OnCatalogue(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    WebRequestRunner::LogReply(kAnswerLine, reply);
    // Kept whatever it holds: every later opening in this run shows the same.
    GameGlobals::CatalogueAnswer = reply;
    try
    {
        rt::Ref<LitJson::JsonData> json = SuccessAnswer(reply);
        if (!json)
            return;
        // A negative count becomes 0, so the array allocations below get a valid length.
        const int32_t count = std::max(web_screens::Member(json, ShopWeb::kCountMember)->GetInt(), 0);
        rt::Ref<LitJson::JsonData> data = web_screens::Member(json, ShopWeb::kDataMember);
        // The position in this list selects the member name in kCatalogueMembers, so the two
        // orders must be changed together.
        rt::Ref<Texts>* columns[5] = {&firstExtras, &amounts, &names, &keys, &secondExtras};
        for (rt::Ref<Texts>* column : columns)
            *column = rt::NewArray<rt::Ref<rt::String>>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<LitJson::JsonData> entry = data->get_Item(i);
            for (int k = 0; k < 5; ++k)
                (**columns[k])[i] = web_screens::TextMember(entry, ShopWeb::kCatalogueMembers[k]);
        }
        // Reached only after every entry was read; a missing or unreadable member throws first,
        // and no partial list of rows appears.
        BuildRows(count);
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogUnreadable("recharge catalogue", thrown);
    }
}

void RechargeListPanel::BuildRows(int32_t count)
{
    // With entry 0 left out, a count of 4 gives three rows (1, 2 and 3), and a count of 1 gives
    // none.
    if (!Alive(grid.get()) || count < 2)
        return;
    // Entry 0 never gets a row.
    for (int32_t i = 1; i < count; ++i)
    {
        rt::Ref<OlvexEngine::GameObject> row = web_screens::AddUnderGrid(grid, C::kRechargeItemPrefab);
        row->GetComponent<RechargeItem>()->Setup((*names)[i], (*amounts)[i], (*keys)[i]);
    }
}

void RechargeListPanel::RefreshBalance()
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    // Shows 0 while there is no own user.
    SetLabel(balanceLabel, std::to_string(self ? self->Balance : 0));
}
