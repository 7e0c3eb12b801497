#pragma once
// The frame of the shop, a popup: four tab buttons over four pages (recharge, membership cards,
// props, exchange), the player's score and the exchange rate. A tab is chosen by the caption of the
// clicked tab button (the label on the button itself), so other panels open the shop on a page by
// handing one of the window's tab buttons to `SelectTabByButton`; a caption that is not one of the
// four keeps the current tab and shows it again. The window publishes itself when it wakes, and
// puts the store purchase's receiver (`InAppPurchasePanel`, Purchase.h) on a child of its own when
// it starts.
//
// `OnShopButton` is the lobby's way in: a click handler that opens the shop on its first tab.
// After a score push or a web refresh of the own user, the open shop window and recharge list
// redraw their labels (a closed one is not touched): the shop's link of the screen bridge
// (Core/ScreenBridgeChain.h), installed by the first of them that wakes.
//
// Failures: a clicked object without a label is logged and the tab stays; pages or markers shorter
// than the current tab end the showing after all were hidden (logged).
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;

class ShopWindow : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ShopWindow, OlvexEngine::ScriptBehaviour)
public:
    using Objects = rt::Array<rt::Ref<OlvexEngine::GameObject>>;
    static inline const char* kNoLabelLine = "shop tab without a caption";
    static inline const char* kShortPagesLine = "shop tab without a page: ";

    rt::Ref<OlvexEngine::GameObject> firstTab, secondTab, thirdTab, fourthTab;
    rt::Ref<Objects> selectedMarkers;
    rt::Ref<Objects> pages;
    rt::Ref<UILabel> scoreLabel;
    rt::Ref<UILabel> exchangeRateLabel;
    int32_t currentTab;

    static inline rt::Ref<ShopWindow> Instance;
    static rt::Ref<ShopWindow> get_Instance();

    void Awake();
    void OnDestroy();
    void Start();
    void SelectTabByButton(rt::Ref<OlvexEngine::GameObject> clicked);
    void ShowFirstTab();
    void ShowTab();
    // The own score, again on a language change (its number format).
    void RefreshScore();
    static void RequestRefresh();
    // The window's tab buttons by tab (0..3; null outside).
    rt::Ref<OlvexEngine::GameObject> TabButton(int32_t tab);

    // Opens the shop window as a popup and selects the tab whose button is `tab` (0..3); answers
    // the window (null when it did not open).
    static rt::Ref<ShopWindow> Open(int32_t tab);
    // The lobby's shop button: opens the shop on its first tab.
    static void OnShopButton(rt::Ref<OlvexEngine::GameObject>);
};
