#include "Game/Screens/Shop/PropCards.h"

#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Time.h"
#include "Platform/Ravlet/Register.h"

#include <algorithm>

using namespace shop_screens;
namespace C = ContentNames;

OLX_REGISTER(PropItem, "", rt::kGameImageName)
{
    c.field("button", &PropItem::button, rt::Public);
    c.field("priceLabel", &PropItem::priceLabel, rt::Public);
    c.field("captionLabel", &PropItem::captionLabel, rt::Public);
    c.field("extraLabel", &PropItem::extraLabel, rt::Public);
    c.field("icons", &PropItem::icons, rt::Public);
    c.field("kind", &PropItem::kind, rt::Private);
    c.field("price", &PropItem::price, rt::Private);
    c.method("Awake", &PropItem::Awake);
    c.method("Start", &PropItem::Start);
}

OLX_REGISTER(PropListPanel, "", rt::kGameImageName)
{
    c.field("grid", &PropListPanel::grid, rt::Public);
    c.method("Start", &PropListPanel::Start);
}

OLX_REGISTER(PropBuyPanel, "", rt::kGameImageName)
{
    c.field("increaseButton", &PropBuyPanel::increaseButton, rt::Public);
    c.field("decreaseButton", &PropBuyPanel::decreaseButton, rt::Public);
    c.field("buyButton", &PropBuyPanel::buyButton, rt::Public);
    c.field("closeButton", &PropBuyPanel::closeButton, rt::Public);
    c.field("icon", &PropBuyPanel::icon, rt::Public);
    c.field("countLabel", &PropBuyPanel::countLabel, rt::Public);
    c.field("count", &PropBuyPanel::count, rt::Private);
    c.field("kind", &PropBuyPanel::kind, rt::Private);
    c.field("unitPrice", &PropBuyPanel::unitPrice, rt::Private);
    c.ctor(&PropBuyPanel::ctor);
    c.method("Awake", &PropBuyPanel::Awake);
    c.method("OnDestroy", &PropBuyPanel::OnDestroy);
    c.method("Start", &PropBuyPanel::Start);
    c.method("Update", &PropBuyPanel::Update);
}

OLX_REGISTER(CardItem, "", rt::kGameImageName)
{
    c.field("button", &CardItem::button, rt::Public);
    c.field("priceLabel", &CardItem::priceLabel, rt::Public);
    c.field("nameLabel", &CardItem::nameLabel, rt::Public);
    c.field("icon", &CardItem::icon, rt::Public);
    c.field("kind", &CardItem::kind, rt::Private);
    c.field("price", &CardItem::price, rt::Private);
    c.field("netCodeListener", &CardItem::netCodeListener, rt::Private);
    c.method("Awake", &CardItem::Awake);
    c.method("Start", &CardItem::Start);
    c.method("OnDestroy", &CardItem::OnDestroy);
    c.method("Update", &CardItem::Update);
}

OLX_REGISTER(CardListPanel, "", rt::kGameImageName)
{
    c.field("grid", &CardListPanel::grid, rt::Public);
    c.method("Start", &CardListPanel::Start);
}

namespace
{
using Entries = rt::Array<rt::Ref<PropListEntry>>;

rt::Ref<rt::String> KindSprite(const char* prefix, int32_t kind)
{
    return web_screens::Text(prefix + std::to_string(kind));
}

// A copy of the own price list's entries and its count, or null without one.
rt::Ref<Entries> PriceListEntries(int32_t* count)
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    rt::Ref<PropListRecord> list = self ? self->PropList : nullptr;
    if (!list || !list->Entries)
        return nullptr;
    rt::Ref<Entries> copy = rt::NewArray<rt::Ref<PropListEntry>>(list->Entries->Length());
    for (int32_t i = 0; i < copy->Length(); ++i)
        (*copy)[i] = (*list->Entries)[i];
    *count = list->Count;
    return copy;
}

void Confirm(const char* text, void (*onOk)(rt::Ref<OlvexEngine::GameObject>))
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->ShowConfirmBox(web_screens::Text(""), web_screens::Text(text),
                                rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(onOk), nullptr);
}

// The not-enough box's OK: the shop turns to its first tab (recharge) and the box closes.
void TurnShopToFirstTab()
{
    if (rt::Ref<ShopWindow> window = ShopWindow::get_Instance())
        window->SelectTabByButton(window->firstTab);
    PanelManager::CloseOverlayB();
}

void SendPurchase(int32_t kind, int32_t count)
{
    rt::Ref<NetManager> net = NetManager::get_Instance();
    if (!net->IsConnected())
        net->ConnectDefault();
    NetProtocol::SendPropUse(kind, count);
}

// The purchase answer, taken: 0 or 1 once (and 255 from then on), or -1 when none is pending.
int32_t TakePurchaseAnswer()
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    if (!self || (self->PropState != 0 && self->PropState != 1))
        return -1;
    const int32_t answer = self->PropState;
    self->PropState = SelfUserInfo::kNoPropAnswer;
    return answer;
}

void RefreshAfterPurchase()
{
    GameData::RefreshUserInfo();
    GameData::QueryPropBox();
}
} // namespace

// ---- [PropItem, PropListPanel] ----

void PropItem::Start()
{
    HookClick(button, rt::Bind(this, &PropItem::OnClick));
}

void PropItem::Setup(int32_t propKind, int32_t unitPrice, int32_t extra)
{
    if (!ShopKinds::IsProp(propKind))
        return;
    kind = propKind;
    price = unitPrice;
    SetLabel(priceLabel, std::to_string(price));
    // The row names its prop; the second line says what it does, and the server's extra value
    // follows only where it is one to show.
    SetLabel(captionLabel, kNames[kind - ShopKinds::kFirstProp]);
    std::string second = rt::StringToUtf8(Localized(kind < ShopKinds::kLastProp ? kCaptionA : kCaptionB).get());
    if (extra > 0)
        second += kExtraPrefix + std::to_string(extra);
    SetLabel(extraLabel, second);
    const int32_t slot = kind - ShopKinds::kFirstProp;
    if (!icons || slot >= icons->Length() || !Alive((*icons)[slot].get()))
        return;
    rt::Ref<OlvexEngine::GameObject> shown = (*icons)[slot];
    shown->SetActive(true);
    if (rt::Ref<UIAtlasSprite> sprite = shown->GetComponent<UIAtlasSprite>())
        sprite->SetSpriteName(KindSprite(UIAssetNames::kPropPrefix, kind));
}

void PropItem::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    LogLine(kClickLine + std::to_string(kind));
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        return;
    manager->OpenPanel(web_screens::Text(C::kShopPropBuyPrefab));
    if (rt::Ref<PropBuyPanel> panel = PropBuyPanel::get_Instance())
        panel->Setup(kind, price);
}

void PropListPanel::Start()
{
    int32_t count = 0;
    rt::Ref<Entries> entries = PriceListEntries(&count);
    if (!entries || !Alive(grid.get()))
        return;
    // Entries 0 .. count - 4 are props; the count byte is the server's, the entries only eight.
    const int32_t rows = std::min(count - ShopKinds::kPropRowsBelowCount, entries->Length());
    for (int32_t j = 0; j < rows; ++j)
    {
        rt::Ref<OlvexEngine::GameObject> row = web_screens::AddUnderGrid(grid, C::kShopPropItemPrefab);
        rt::Ref<PropListEntry> entry = (*entries)[j];
        if (entry && entry->ValueL1 == 1)
            row->GetComponent<PropItem>()->Setup(entry->Id, entry->ValueL2, entry->ValueL4);
    }
}

// ---- [PropBuyPanel] ----

void PropBuyPanel::ctor()
{
    count = 1;
    kind = 1;
}

rt::Ref<PropBuyPanel> PropBuyPanel::get_Instance()
{
    return LiveInstance(Instance);
}

void PropBuyPanel::OnDestroy()
{
    ReleaseInstance(Instance, this);
}

void PropBuyPanel::Start()
{
    HookClick(increaseButton, rt::Bind(this, &PropBuyPanel::OnIncrease));
    HookClick(decreaseButton, rt::Bind(this, &PropBuyPanel::OnDecrease));
    HookClick(buyButton, rt::Bind(this, &PropBuyPanel::OnBuy));
    HookClick(closeButton, rt::Bind(this, &PropBuyPanel::OnClose));
    ShowCount();
}

void PropBuyPanel::Setup(int32_t propKind, int32_t price)
{
    if (!ShopKinds::IsProp(propKind))
        return;
    if (Alive(icon.get()))
        icon->SetSpriteName(KindSprite(UIAssetNames::kPropPrefix, propKind));
    kind = uint16_t(propKind);
    unitPrice = price;
}

void PropBuyPanel::ShowCount()
{
    SetLabel(countLabel, kCountPrefix + std::to_string(count));
}

void PropBuyPanel::OnIncrease(rt::Ref<OlvexEngine::GameObject>)
{
    ++count;
    ShowCount();
}

void PropBuyPanel::OnDecrease(rt::Ref<OlvexEngine::GameObject>)
{
    if (count < 2)
        return;
    --count;
    ShowCount();
}

void PropBuyPanel::OnBuy(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    if (!self || self->Score < int64_t(count) * unitPrice)
    {
        Confirm(kTooLittleScore, &PropBuyPanel::OnNotEnough);
        return;
    }
    SendPurchase(kind, count);
}

void PropBuyPanel::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->ClosePanel(get_gameObject());
}

void PropBuyPanel::OnNotEnough(rt::Ref<OlvexEngine::GameObject>)
{
    TurnShopToFirstTab();
}

void PropBuyPanel::Update()
{
    switch (TakePurchaseAnswer())
    {
    case 0: ShowBox(kFailedText); break;
    case 1:
        OnClose(nullptr);
        RefreshAfterPurchase();
        ShowBox(kBoughtText);
        break;
    default: break;
    }
}

// ---- [CardItem, CardListPanel] ----

void CardItem::Start()
{
    HookClick(button, rt::Bind(this, &CardItem::OnBuy));
    netCodeListener = rt::Bind(this, &CardItem::OnNetCode);
    NetEvents::AddNetCode(netCodeListener.get());
}

void CardItem::OnDestroy()
{
    if (netCodeListener)
        NetEvents::RemoveNetCode(netCodeListener.get());
    netCodeListener = nullptr;
}

void CardItem::Setup(int32_t cardKind, int32_t cardPrice)
{
    if (!ShopKinds::IsCard(cardKind))
        return;
    kind = cardKind;
    price = cardPrice;
    SetLabel(priceLabel, std::to_string(price));
    SetLabel(nameLabel, kCardNames[kind - ShopKinds::kWeekCard]);
    if (Alive(icon.get()))
        if (rt::Ref<UIAtlasSprite> sprite = icon->GetComponent<UIAtlasSprite>())
            sprite->SetSpriteName(KindSprite(UIAssetNames::kCardKindPrefix, kind));
}

void CardItem::OnBuy(rt::Ref<OlvexEngine::GameObject>)
{
    GameGlobals::LastCardKind = kind;
    rt::Ref<SelfUserInfo> self = OwnUser();
    if (!self || int64_t(self->Balance) < int64_t(price))
    {
        Confirm(kTooLittleBalance, &CardItem::OnNotEnough);
        return;
    }
    SendPurchase(kind, 1);
}

void CardItem::OnNotEnough(rt::Ref<OlvexEngine::GameObject>)
{
    TurnShopToFirstTab();
}

void CardItem::OnNetCode(uint8_t code)
{
    if (code == 1)
    {
        GameData::RefreshUserInfo();
        ShowBox(kBoughtText);
    }
    else
        ShowBox(kNetFailedText);
}

void CardItem::Update()
{
    switch (TakePurchaseAnswer())
    {
    case 0: ShowBox(PropBuyPanel::kFailedText); break;
    case 1:
        RefreshAfterPurchase();
        GameGlobals::MemberFlag = true;
        AdvanceMemberDate(GameGlobals::LastCardKind);
        ShowBox(kBoughtText);
        Screens().ShowMemberBadge();
        break;
    default: break;
    }
}

void CardItem::AdvanceMemberDate(int32_t cardKind)
{
    AdvanceMemberDate(cardKind, sys::DateTime::get_Now());
}

void CardItem::AdvanceMemberDate(int32_t cardKind, const sys::DateTime& today)
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    if (!self)
        return;
    int32_t year = self->Kind13A, month = self->Kind13B, day = self->Kind13D;
    if (year < today.get_Year())
    {
        year = today.get_Year();
        month = today.get_Month();
        day = today.get_Day();
    }
    switch (cardKind)
    {
    case ShopKinds::kYearCard:
        ++year;
        LogLine(kYearLine + std::to_string(year));
        break;
    case ShopKinds::kMonthCard:
        if (month > 11)
        {
            ++year;
            month = 1;
        }
        else
        {
            ++month;
            LogLine(kMonthLine + std::to_string(month));
        }
        break;
    case ShopKinds::kWeekCard:
    {
        // Seven days on the calendar; a day past its month's end (a month card keeps the day)
        // counts on into the next month.
        const sys::DateTime end =
            sys::DateTime::Make(year, std::clamp(month, 1, 12), 1).AddDays(double(std::max(day, 1) - 1 + 7));
        year = end.get_Year();
        month = end.get_Month();
        day = end.get_Day();
        LogLine(kDayLine + std::to_string(day));
        break;
    }
    default: break;
    }
    self->Kind13A = uint16_t(year);
    self->Kind13B = uint16_t(month);
    self->Kind13D = uint16_t(day);
}

void CardListPanel::Start()
{
    int32_t count = 0;
    rt::Ref<Entries> entries = PriceListEntries(&count);
    if (!entries || !Alive(grid.get()))
        return;
    LogLine(CardItem::kCountLine + std::to_string(count));
    for (int32_t j = 0; j < ShopKinds::kCardEntries; ++j)
    {
        const int32_t at = ShopKinds::kFirstCardEntry + j;
        rt::Ref<OlvexEngine::GameObject> row = web_screens::AddUnderGrid(grid, C::kCardItemPrefab);
        rt::Ref<PropListEntry> entry = at < entries->Length() ? (*entries)[at] : nullptr;
        if (entry && entry->ValueL1 == 0)
            row->GetComponent<CardItem>()->Setup(entry->Id, entry->ValueL3);
    }
}
