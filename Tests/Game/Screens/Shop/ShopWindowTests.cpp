// The shop window: a tab chosen by its button's caption (also from another panel, also before the
// window started), the current tab shown again, the score label redrawn by the score push only
// while the window lives, the exchange rate and the purchase receiver it sets up, and the lobby's way in.
#include "Game/Net/GameUtil.h"
#include "Tests/Game/Screens/Shop/ShopWorld.h"

namespace shop_test
{
namespace
{
class Window : public ShopWorld
{
protected:
    // Which pages and markers are active, as "0100/0100".
    static std::string Shown(const rt::Ref<ShopWindow>& window)
    {
        std::string pages, markers;
        for (int32_t i = 0; i < 4; ++i)
        {
            pages += (*window->pages)[i]->get_activeSelf() ? '1' : '0';
            markers += (*window->selectedMarkers)[i]->get_activeSelf() ? '1' : '0';
        }
        return pages + "/" + markers;
    }
    static void SetCaption(const GO& button, const char* caption)
    {
        button->GetComponent<UILabel>()->SetText(S(caption));
    }
    static rt::Ref<CMD_GP_UserScore> ScorePush(int64_t score)
    {
        rt::Ref<CMD_GP_UserScore> record = rt::New<CMD_GP_UserScore>();
        record->ValueP0 = score;
        return record;
    }
};

TEST_F(Window, TappingATabShowsItsPageAndTappingTheCurrentOneShowsItAgain)
{
    rt::Ref<ShopWindow> window = OpenWindow();
    ASSERT_TRUE(window);
    Click(window->thirdTab);
    EXPECT_EQ(Shown(window), "0010/0010");
    // A page shown by something else is hidden again: every page goes, then the current one shows.
    (*window->pages)[0]->SetActive(true);
    Click(window->thirdTab);
    EXPECT_EQ(Shown(window), "0010/0010");
    Click(window->firstTab);
    EXPECT_EQ(Shown(window), "1000/1000");
}

TEST_F(Window, AnotherPanelsTabButtonSelectsTheTabByItsCaptionWhateverItsPlace)
{
    // Handed over right after the copy is made, before the window's start.
    Copy(C::kShopWindowPrefab, m_Root);
    rt::Ref<ShopWindow> window = ShopWindow::get_Instance();
    ASSERT_TRUE(window);
    SetCaption(window->thirdTab, C::kShopTabCaptions[3]);
    window->SelectTabByButton(window->thirdTab);
    EXPECT_EQ(Shown(window), "0001/0001");
    Frame();
    SetCaption(window->thirdTab, "Sale");
    Click(window->thirdTab);
    EXPECT_EQ(Shown(window), "0001/0001") << "an unknown caption keeps the tab";
    GO plain = MakeChild("Plain", m_Root);
    window->SelectTabByButton(plain);
    EXPECT_EQ(Logged(ShopWindow::kNoLabelLine), 1);
    EXPECT_EQ(Shown(window), "0001/0001");
}

// The captions as the player's language shows them: each tab's caption key turned into a word of
// its own (the text table's part).
rt::Ref<rt::String> TabWords(rt::Ref<rt::String> key)
{
    for (int32_t tab = 0; tab < C::kShopTabCount; ++tab)
        if (U(key) == C::kShopTabCaptions[tab])
            return S(("\xE9\xA1\xB5" + std::to_string(tab)).c_str());
    return key;
}

TEST_F(Window, ATabShowsItsPageAndItsMarkInThePlayersLanguageToo)
{
    rt::Ref<ShopWindow> window = OpenWindow();
    ASSERT_TRUE(window);
    GameUtil::Localize = &TabWords;
    const GO tabs[4] = {window->firstTab, window->secondTab, window->thirdTab, window->fourthTab};
    for (int32_t tab = 0; tab < 4; ++tab)
        SetCaption(tabs[tab], U(TabWords(S(C::kShopTabCaptions[tab]))).c_str());
    Click(window->thirdTab);
    EXPECT_EQ(Shown(window), "0010/0010") << "the tapped tab's page, and its mark on it";
    Click(window->secondTab);
    EXPECT_EQ(Shown(window), "0100/0100");
    // Opened on a page from another panel, by one of the window's buttons.
    window->SelectTabByButton(window->fourthTab);
    EXPECT_EQ(Shown(window), "0001/0001");
    GameUtil::Localize = nullptr;
}

TEST_F(Window, TooFewPagesHideEverythingAndSaySo)
{
    rt::Ref<ShopWindow> window = OpenWindow();
    rt::Ref<ShopWindow::Objects> all = window->pages;
    window->pages = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(2);
    (*window->pages)[0] = (*all)[0];
    (*window->pages)[1] = (*all)[1];
    Click(window->fourthTab);
    EXPECT_FALSE((*all)[0]->get_activeSelf());
    EXPECT_FALSE((*all)[3]->get_activeSelf());
    EXPECT_EQ(Logged(std::string(ShopWindow::kShortPagesLine) + "3"), 1);
}

TEST_F(Window, ItShowsTheRateAndCarriesThePurchaseReceiver)
{
    GameGlobals::ExchangeRate = 3;
    rt::Ref<ShopWindow> window = OpenWindow();
    EXPECT_EQ(TextOf(window->exchangeRateLabel), "3");
    GO receiver = Child(window->get_gameObject(), C::kPayObject);
    ASSERT_TRUE(receiver) << "a child of the window";
    EXPECT_TRUE(receiver->GetComponent<InAppPurchasePanel>());
}

TEST_F(Window, AScorePushRedrawsTheOpenWindowAndLeavesAClosedOnesLabelAlone)
{
    rt::Ref<ShopWindow> closed = OpenWindow();
    // A label that outlives its window.
    rt::Ref<UILabel> kept = LabelChild("Kept", m_Root)->GetComponent<UILabel>();
    kept->SetText(S("old"));
    closed->scoreLabel = kept;
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(closed->get_gameObject().get()));
    data->OnUserScore(ScorePush(42));
    EXPECT_EQ(TextOf(kept), "old");
    EXPECT_FALSE(ShopWindow::get_Instance());

    rt::Ref<ShopWindow> open = OpenWindow();
    ASSERT_TRUE(open);
    data->OnUserScore(ScorePush(43));
    EXPECT_EQ(TextOf(open->scoreLabel), "43");
    EXPECT_EQ(TextOf(kept), "old");
}

TEST_F(Window, TheLobbysShopButtonOpensTheShopOnItsFirstTab)
{
    GO button = MakeChild("ShopButton", m_Root);
    UIInputHook::GetOrAdd(button)->clickHandler =
        rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(&ShopWindow::OnShopButton);
    Click(button);
    rt::Ref<ShopWindow> window = ShopWindow::get_Instance();
    ASSERT_TRUE(window);
    EXPECT_EQ(Shown(window), "1000/1000");
    EXPECT_EQ(manager->GetLayer(PanelManager::kPopupLayer)->count, 1) << "a popup";
    EXPECT_EQ(ServerSaw(110, 140).size(), 1u) << "shown, the window asks for the server's score";
    Frame();
    EXPECT_EQ(TextOf(window->scoreLabel), "1\xE4\xB8\x87") << "the score known in coins' text, not the prefab's text";
    data->OnUserScore(ScorePush(20000));
    EXPECT_EQ(TextOf(window->scoreLabel), "2\xE4\xB8\x87") << "the answer redraws it";
    window->RequestRefresh();
    EXPECT_EQ(ServerSaw(110, 140, 2).size(), 2u);
}
} // namespace
} // namespace shop_test
