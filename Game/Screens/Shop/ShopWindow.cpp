/*
 * Drives the shop popup: which of the four pages is visible, and what the score and exchange rate
 * labels say. Choosing a tab stores it in currentTab, and ShowTab works from that field alone;
 * Open takes the same caption path as a click. The score is drawn in RefreshScore, reached from
 * Start, from the language message and from the score push through RedrawShopWindow. Open finds
 * the new window through the static Instance, so Awake must have claimed it by the time
 * OpenPopupPanel returns.
 */
#include "Game/Screens/Shop/ShopWindow.h"

#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScoreScreens.h"
#include "Game/Screens/Shop/Purchase.h"
#include "Game/Screens/Shop/Recharge.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

namespace C = ContentNames;

OLX_REGISTER(ShopWindow, "", rt::kGameImageName)
{
    c.field("firstTab", &ShopWindow::firstTab, rt::Public);
    c.field("secondTab", &ShopWindow::secondTab, rt::Public);
    c.field("thirdTab", &ShopWindow::thirdTab, rt::Public);
    c.field("fourthTab", &ShopWindow::fourthTab, rt::Public);
    c.field("selectedMarkers", &ShopWindow::selectedMarkers, rt::Public);
    c.field("pages", &ShopWindow::pages, rt::Public);
    c.field("scoreLabel", &ShopWindow::scoreLabel, rt::Public);
    c.field("exchangeRateLabel", &ShopWindow::exchangeRateLabel, rt::Public);
    c.field("currentTab", &ShopWindow::currentTab, rt::Private);
    c.method("Awake", &ShopWindow::Awake);
    c.method("OnDestroy", &ShopWindow::OnDestroy);
    c.method("Start", &ShopWindow::Start);
    // The language message goes straight to RefreshScore, so a change of language redraws the
    // score but not the exchange rate.
    c.method("OnLanguageChanged", &ShopWindow::RefreshScore);
    c.method("SelectTabByButton", &ShopWindow::SelectTabByButton);
    c.method("RefreshScore", &ShopWindow::RefreshScore);
}

namespace
{
using CaptionMap = sys::Dictionary<rt::Ref<rt::String>, int32_t>;

// Built on first use and kept for the run: a window asked to select a tab before it started finds
// it too.
rt::Ref<CaptionMap>& Captions()
{
    static rt::Ref<CaptionMap> map;
    if (!map)
    {
        map = rt::New<CaptionMap>();
        // set_Item overwrites, so two equal captions would leave the later tab in the map instead
        // of raising as Add does.
        for (int32_t tab = 0; tab < C::kShopTabCount; ++tab)
            map->set_Item(web_screens::Text(C::kShopTabCaptions[tab]), tab);
    }
    return map;
}

void ShowObjects(const rt::Ref<ShopWindow::Objects>& objects, bool active)
{
    // A null array or a destroyed entry is skipped, so the remaining objects are still switched.
    if (!objects)
        return;
    for (int32_t i = 0; i < objects->Length(); ++i)
        if (Alive((*objects)[i].get()))
            (*objects)[i]->SetActive(active);
}

// Answers whether a live window was there. The registration made in Awake is not taken back in
// OnDestroy; once the window is gone get_Instance answers null and this does nothing.
bool RedrawShopWindow()
{
    rt::Ref<ShopWindow> window = ShopWindow::get_Instance();
    if (window)
        window->RefreshScore();
    return static_cast<bool>(window);
}
} // namespace

rt::Ref<ShopWindow> ShopWindow::get_Instance()
{
    return shop_screens::LiveInstance(Instance);
}

void ShopWindow::Awake()
{
    shop_screens::ClaimInstance(Instance, this);
    RegisterScoreScreen(ScoreScreen::ShopWindow, &RedrawShopWindow);
}

void ShopWindow::OnDestroy()
{
    shop_screens::ReleaseInstance(Instance, this);
}

void ShopWindow::Start()
{
    shop_screens::SetLabel(exchangeRateLabel, std::to_string(GameGlobals::ExchangeRate));
    // The score known now, not the prefab's text, until the server's answer redraws it.
    RefreshScore();
    for (int32_t tab = 0; tab < C::kShopTabCount; ++tab)
        shop_screens::HookClick(TabButton(tab), rt::Bind(this, &ShopWindow::SelectTabByButton));
    // The store purchase's receiver lives as long as the window.
    rt::Ref<OlvexEngine::GameObject> receiver = UITools::CreateChildObject(get_gameObject());
    receiver->AddComponent<InAppPurchasePanel>();
}

rt::Ref<OlvexEngine::GameObject> ShopWindow::TabButton(int32_t tab)
{
    switch (tab)
    {
    case 0: return firstTab;
    case 1: return secondTab;
    case 2: return thirdTab;
    case 3: return fourthTab;
    default: return nullptr;
    }
}

void ShopWindow::SelectTabByButton(rt::Ref<OlvexEngine::GameObject> clicked)
{
    // The label is looked for on the clicked object itself; its children are not searched.
    rt::Ref<UILabel> label = Alive(clicked.get()) ? clicked->GetComponent<UILabel>() : nullptr;
    if (!Alive(label.get()))
    {
        LogLine(kNoLabelLine);
        return;
    }
    int32_t tab = 0;
    rt::Ref<rt::String> caption = label->GetText();
    // The raw caption is tried first, then the translated ones. currentTab is written only on a
    // match, so a null or unknown caption keeps the old tab. Should two translations be equal, the
    // lower tab wins.
    if (caption && Captions()->TryGetValue(caption, tab))
        currentTab = tab;
    else if (caption)
        // The caption as the player's language shows it (the screens' text table turned it).
        for (tab = 0; tab < C::kShopTabCount; ++tab)
            if (sys::Str::Equals(caption, GameUtil::LocalText(C::kShopTabCaptions[tab])))
            {
                currentTab = tab;
                break;
            }
    ShowTab();
}

void ShopWindow::ShowFirstTab()
{
    currentTab = 0;
    ShowTab();
}

void ShopWindow::ShowTab()
{
    // Everything is hidden first, so the tab that was open before need not be known.
    ShowObjects(pages, false);
    ShowObjects(selectedMarkers, false);
    if (currentTab < 0 || currentTab >= C::kShopTabCount)
        return;
    // Both arrays are checked before either is read: with three pages and currentTab 3 the line is
    // logged and the pages stay hidden.
    if (!pages || !selectedMarkers || currentTab >= pages->Length() || currentTab >= selectedMarkers->Length())
    {
        LogLine(kShortPagesLine + std::to_string(currentTab));
        return;
    }
    if (Alive((*pages)[currentTab].get()))
        (*pages)[currentTab]->SetActive(true);
    if (Alive((*selectedMarkers)[currentTab].get()))
        (*selectedMarkers)[currentTab]->SetActive(true);
}

void ShopWindow::RefreshScore()
{
    rt::Ref<SelfUserInfo> self = shop_screens::OwnUser();
    shop_screens::SetLabel(scoreLabel, rt::StringToUtf8(GameUtil::MoneyText(self ? self->Score : 0).get()));
}

void ShopWindow::RequestRefresh()
{
    if (GameData::get_Instance().get() != nullptr)
        GameData::RefreshUserInfo();
}

rt::Ref<ShopWindow> ShopWindow::Open(int32_t tab)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        return nullptr;
    manager->OpenPopupPanel(web_screens::Text(C::kShopWindowPrefab));
    rt::Ref<ShopWindow> window = get_Instance();
    if (window)
    {
        // Selecting goes through the button's caption: Open(2) hands over thirdTab. For a tab
        // outside 0..3 TabButton answers null, which is logged as a tab without a caption; the
        // page stays as it was and the window is still returned.
        window->SelectTabByButton(window->TabButton(tab));
        // Shown: the server's score answer (a score push) redraws the window's score.
        RequestRefresh();
    }
    return window;
}

void ShopWindow::OnShopButton(rt::Ref<OlvexEngine::GameObject>)
{
    Open(0);
}
