/*
 * Fills the shop list from the own user's price record, turns a button click into a buy dialog for
 * that kind, and turns the server's answer into score and count changes. `Refresh` stores each
 * unit price by slot, `OnPropClick` hands kind and price through `OpenBuyDialog` to the dialog's
 * static `Instance`, and `OnBuy` only sends. The outcome arrives through `PropState` on the shared
 * own-user record, which the dialog's `Update` polls and resets. `OpenBuyDialog` needs the dialog
 * to be awake as soon as `OpenPanel` returns, because `Awake` is what sets `Instance`.
 */
#include "Game/Screens/Table/PropShop.h"

#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"

#include <string>

namespace
{
rt::Ref<rt::String> PropSprite(int32_t kind)
{
    return ScreenText(std::string(UIAssetNames::kPropPrefix) + std::to_string(kind));
}

// Lets callers chain on the result: a dead or null object becomes a NullReferenceException here
// instead of a raw null dereference.
template <class T>
rt::Ref<T> ShopRequired(rt::Ref<T> value)
{
    if (!Alive(value.get()))
        rt::ThrowNullReference();
    return value;
}

// A list shorter than the slot raises the same exception as a missing list, so an incompletely
// filled panel never reads past the array's end.
template <class T>
rt::Ref<T> ShopSlot(const rt::Ref<rt::Array<rt::Ref<T>>>& list, int32_t slot)
{
    if (!list || slot < 0 || slot >= list->Length())
        rt::ThrowNullReference();
    return ShopRequired((*list)[slot]);
}

void ShopBox(const char* text)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowMessageBox(nullptr, ScreenText(text), false, nullptr, nullptr);
}

void ShopClose(OlvexEngine::GameObject* panel)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(rt::Ref<OlvexEngine::GameObject>(panel));
}
} // namespace

// ---- [Shop] ----

OLX_REGISTER(PropShopPanel, "", rt::kGameImageName)
{
    // `prices` is not registered: it is run-time data that the constructor sizes and `Refresh`
    // fills.
    c.field("propButtons", &PropShopPanel::propButtons, rt::Public);
    c.field("closeButton", &PropShopPanel::closeButton, rt::Public);
    c.field("icons", &PropShopPanel::icons, rt::Public);
    c.field("priceLabels", &PropShopPanel::priceLabels, rt::Public);
    c.field("valueLabels", &PropShopPanel::valueLabels, rt::Public);
    c.ctor(&PropShopPanel::ctor);
    c.method("Start", &PropShopPanel::Start);
}

// One price per slot, sized before `Start` so that `OnPropClick` can index it for all five kinds.
// A kind the server's list does not name keeps the array's initial value.
void PropShopPanel::ctor()
{
    prices = rt::NewArray<int32_t>(PropKinds::kCount);
}

void PropShopPanel::Start()
{
    // Prices come first, so no button is live before its price is stored. If the list is missing,
    // the exception leaves here and no handler is hooked.
    Refresh();
    for (int32_t i = 0; i < PropKinds::kCount; ++i)
        UIInputHook::GetOrAdd(ShopSlot(propButtons, i))->clickHandler = rt::Bind(this, &PropShopPanel::OnPropClick);
    UIInputHook::GetOrAdd(ShopRequired(closeButton))->clickHandler = rt::Bind(this, &PropShopPanel::OnClose);
}

void PropShopPanel::Refresh()
{
    rt::Ref<PropListRecord> list = GameState::Self()->PropList;
    if (!list || !list->Entries)
        rt::ThrowNullReference();
    // The count byte comes from the server; only the record's eight entries exist.
    const int32_t count = std::min<int32_t>(list->Count, list->Entries->Length());
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<PropListEntry> entry = (*list->Entries)[i];
        // A null entry becomes kind 0, which `Slot` maps to -1, so it is skipped like an unknown
        // kind.
        const int32_t kind = entry ? entry->Id : 0;
        const int32_t slot = PropKinds::Slot(kind);
        if (slot < 0)
            continue;
        ShopSlot(icons, slot)->SetSpriteName(PropSprite(kind));
        ShopSlot(priceLabels, slot)->SetText(ScreenText(std::to_string(entry->ValueL2)));
        (*prices)[slot] = entry->ValueL2;
        // The slot check above leaves only 1001 to 1005 here. With a `ValueL4` of 50, kinds 1001
        // and 1002 show "+50", 1003 and 1004 show "50", and 1005 gets an empty label.
        std::string second;
        if (kind <= 1002)
            second = kValuePrefix + std::to_string(entry->ValueL4);
        else if (kind <= 1004)
            second = std::to_string(entry->ValueL4);
        ShopSlot(valueLabels, slot)->SetText(ScreenText(second));
    }
}

// The kind is found by the clicked object's name, so the button objects must keep the names in
// `kButtonNames`. "PropBuy1003" matches index 2 and opens kind 1003 at `prices[2]`. A null click
// gives an empty name and opens nothing.
void PropShopPanel::OnPropClick(rt::Ref<OlvexEngine::GameObject> clicked)
{
    const std::string name = clicked ? rt::StringToUtf8(clicked->get_name()) : "";
    GameLog::Log(ScreenText(kClickLine + name));
    for (int32_t i = 0; i < PropKinds::kCount; ++i)
        if (name == kButtonNames[i])
            OpenBuyDialog(PropKinds::kFirst + i, (*prices)[i]);
}

void PropShopPanel::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    ShopClose(get_gameObject().get());
}

void PropShopPanel::OpenBuyDialog(int32_t kind, int32_t unitPrice)
{
    rt::Ref<PanelManager> panels = ShopRequired(PanelManager::get_Instance());
    panels->OpenPanel(ScreenText(kBuyDialogPrefab));
    // `Instance` is read straight after the panel opens; if no live dialog has registered itself
    // by then, this raises instead of losing the purchase silently.
    ShopRequired(PropBuyDialog::get_Instance())->Setup(kind, unitPrice);
}

// ---- [Buy dialog] ----

OLX_REGISTER(PropBuyDialog, "", rt::kGameImageName)
{
    c.field("increaseButton", &PropBuyDialog::increaseButton, rt::Public);
    c.field("decreaseButton", &PropBuyDialog::decreaseButton, rt::Public);
    c.field("buyButton", &PropBuyDialog::buyButton, rt::Public);
    c.field("icons", &PropBuyDialog::icons, rt::Public);
    c.field("quantityLabel", &PropBuyDialog::quantityLabel, rt::Public);
    c.ctor(&PropBuyDialog::ctor);
    c.method("Awake", &PropBuyDialog::Awake);
    c.method("Start", &PropBuyDialog::Start);
    c.method("Update", &PropBuyDialog::Update);
    c.method("OnDestroy", &PropBuyDialog::OnDestroy);
}

// Hides a reference to a destroyed dialog, so callers see null instead of a dead object.
rt::Ref<PropBuyDialog> PropBuyDialog::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

// Clears the static only if it still points here: a newer dialog may have replaced it in `Awake`
// before this one is destroyed.
void PropBuyDialog::OnDestroy()
{
    if (Instance.get() == this)
        Instance = nullptr;
}

// Turns on the one icon for this kind and hides no other, so it expects a freshly opened dialog.
// An unknown kind is still stored, but shows no icon.
void PropBuyDialog::Setup(int32_t propKind, int32_t price)
{
    kind = propKind;
    unitPrice = price;
    const int32_t slot = PropKinds::Slot(kind);
    if (slot < 0)
        return;
    rt::Ref<OlvexEngine::GameObject> icon = ShopSlot(icons, slot);
    icon->SetActive(true);
    if (rt::Ref<UIAtlasSprite> sprite = icon->GetComponent<UIAtlasSprite>())
        sprite->SetSpriteName(PropSprite(kind));
}

void PropBuyDialog::Start()
{
    UIInputHook::GetOrAdd(ShopRequired(increaseButton))->clickHandler = rt::Bind(this, &PropBuyDialog::OnIncrease);
    UIInputHook::GetOrAdd(ShopRequired(decreaseButton))->clickHandler = rt::Bind(this, &PropBuyDialog::OnDecrease);
    UIInputHook::GetOrAdd(ShopRequired(buyButton))->clickHandler = rt::Bind(this, &PropBuyDialog::OnBuy);
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &PropBuyDialog::OnClose);
    // The text must agree with the starting `quantity` set in the constructor, as the label is
    // next written only when the quantity changes.
    ShopRequired(quantityLabel)->SetText(ScreenText(kInitialQuantity));
}

void PropBuyDialog::ShowQuantity()
{
    ShopRequired(quantityLabel)->SetText(ScreenText(std::to_string(quantity)));
    GameLog::Log(ScreenText(kQuantityLine + std::to_string(quantity)));
}

void PropBuyDialog::OnIncrease(rt::Ref<OlvexEngine::GameObject>)
{
    ++quantity;
    ShowQuantity();
}

void PropBuyDialog::OnDecrease(rt::Ref<OlvexEngine::GameObject>)
{
    // Keeps the quantity at 1 or more: 2 goes down to 1, and 1 stays without a redraw.
    if (quantity < 2)
        return;
    --quantity;
    ShowQuantity();
}

void PropBuyDialog::OnBuy(rt::Ref<OlvexEngine::GameObject>)
{
    // Widened before multiplying: 2,000,000 times 2,000 is 4,000,000,000, which does not fit in 32
    // bits.
    if (GameState::Self()->Score < int64_t(unitPrice) * quantity)
        ShopBox(kTooLittle);
    NetProtocol::SendPropertyAction(kind, quantity);
    GameLog::Log(ScreenText(kBuyLine + std::to_string(quantity)));
}

void PropBuyDialog::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    ShopClose(get_gameObject().get());
}

void PropBuyDialog::Update()
{
    rt::Ref<SelfUserInfo> self = GameState::Self();
    const uint8_t answer = self->PropState;
    // Any other value, `kNoPropAnswer` included, means there is nothing to handle this frame.
    if (answer != 0 && answer != 1)
        return;
    if (answer == 1)
    {
        const int32_t slot = PropKinds::Slot(kind);
        if (slot >= 0)
        {
            // Uses the fixed local cost, not `unitPrice`: three pieces of kind 1002 take 3 * 1000
            // = 3000.
            self->Score -= int64_t(quantity) * PropKinds::kLocalCost[slot];
            // The quantity went out as one byte: that byte is what the server granted.
            GameGlobals::PropCounts[slot] += uint8_t(quantity);
        }
    }
    ShopClose(get_gameObject().get());
    // Without this reset the same answer would be handled again, by this dialog on a later frame
    // or by the next one opened.
    self->PropState = SelfUserInfo::kNoPropAnswer;
    ShopBox(answer == 1 ? kBought : kNotBought);
}
