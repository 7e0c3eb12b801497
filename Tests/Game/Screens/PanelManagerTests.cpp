// The panel manager on a scene with a UI root and the test's clock: exclusive panels, popups, main
// views and their levels, the top panel that Escape closes, the boxes (handlers, default cancel,
// the close that takes the panel container, their queue, shrinking at a table), the waiting indicator's timeout, and what happens without a
// root; the screen bridge that the network code reaches it through; the texts in the player's
// language: the boxes' fixed texts and a screen's labels (ScreenTexts), the areas below through
// GameUtil's hook.
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Classes/Olvex/System/DeviceQueries.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <cmath>

namespace screens_test
{
namespace
{
namespace C = ContentNames;

// Reads the UILabel on the object itself, not on a child, so a button's text is read by passing
// its caption child.
std::string LabelOf(const GO& go)
{
    return U(go->GetComponent<UILabel>()->GetText());
}

// An instance's name carries the clone suffix, so callers compare with a name such as
// "OtherPanel(Clone)".
std::string Name(const GO& go)
{
    return U(go->get_name());
}

// Fixture with one started manager under a UI root. Languages derives from it and adds a text
// table. Its journal and the GameGlobals values it resets are static, so they outlive a single
// test.
class Panels : public ScreensWorld
{
protected:
    // The base world is set up first, then the manager is added and given one frame to start.
    // MainViewLevel gets -1, a value that no case of the BackMainView test expects, so a level
    // that was not recorded can't pass for a recorded 0.
    void SetUp() override
    {
        ScreensWorld::SetUp();
        manager = AddManager();
        Frame();
        GameGlobals::DisconnectedOnPurpose = 0;
        GameGlobals::MainViewLevel = -1;
        s_Runs.clear();
    }
    // Copies the layer's list up to its count. The vector's storage is not scanned by the
    // collector, so a wrapper that has to outlive its destroyed object must be held in a local GO,
    // as the tests do with their first panel or popup.
    std::vector<GO> LayerObjects(int32_t layer)
    {
        std::vector<GO> out;
        rt::Ref<PanelManager::Layer> list = manager->GetLayer(layer);
        for (int32_t i = 0; i < list->count; ++i)
            out.push_back((*list->buffer)[i]);
        return out;
    }
    // Looks below the UI root, where the containers stand. The tests pass the result straight to
    // Alive, which also serves to check that a container is gone.
    GO RootChild(const std::string& name) { return Child(m_Root, name.c_str()); }
    // Handlers that journal their runs.
    static rt::Ref<PanelManager::Handler> Journal(const char* tag)
    {
        // The lambda keeps the bare pointer, so the tag must outlive the delegate; the callers
        // pass string literals. Tags end in a space so that the order of several runs can be read
        // from one string, as in "ok cancel ".
        return rt::MakeDelegate<void(GO)>([tag](GO) { s_Runs += tag; });
    }
    // Turns seconds into whole frames of kStep. Rounding to the nearest frame matters for sums
    // such as 3.0 - kStep: the quotient may fall just below a whole number, and truncating it
    // would lose a frame.
    void Seconds(double seconds)
    {
        Frames(static_cast<int>(std::lround(seconds / kStep)));
    }

    rt::Ref<PanelManager> manager;
    // Static so that the journal's handlers need no pointer to the fixture; SetUp has to clear it
    // because it keeps its text from one test to the next.
    static inline std::string s_Runs;
};

TEST_F(Panels, TheFirstManagerToWakeIsTheSingletonAndInstallsTheScreenBridge)
{
    EXPECT_EQ(PanelManager::get_Instance().get(), manager.get());
    // Compares addresses: the bridge that game code gets from Screens() must be the very object
    // that the manager installed.
    EXPECT_EQ(&Screens(), &PanelScreenBridge::Installed());
    rt::Ref<PanelManager> second = AddScript<PanelManager>(MakeObject("Second"));
    Frame();
    ASSERT_NE(second.get(), manager.get());
    EXPECT_EQ(PanelManager::get_Instance().get(), manager.get()) << "a second manager does not replace the first";
    // Destroyed at once, so the next line needs no frame in between. The second manager is still
    // alive here, and it does not move up into the empty place.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(manager->get_gameObject().get()));
    EXPECT_FALSE(PanelManager::get_Instance()) << "a destroyed manager is no singleton";
}

TEST_F(Panels, OpeningAPanelWhileOneIsOpenLeavesOnlyTheNewestInItsContainer)
{
    manager->OpenPanel(S(kTestPanelPrefab));
    Frame();
    GO container = RootChild(C::InstanceName(C::kPanelContainerName));
    ASSERT_TRUE(Alive(container));
    std::vector<GO> opened = LayerObjects(PanelManager::kPanelLayer);
    ASSERT_EQ(opened.size(), 1u);
    // On the stack, which the collector scans (a vector's storage it does not): the wrapper
    // outlives the panel it stood for.
    const GO first = opened[0];

    // Opened while the first panel is still up. The manager must take the first one out of its
    // layer and destroy it, yet keep the container both of them stand in.
    manager->OpenPanel(S(kOtherPanelPrefab));
    Frame();
    std::vector<GO> now = LayerObjects(PanelManager::kPanelLayer);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(Name(now[0]), "OtherPanel(Clone)");
    EXPECT_FALSE(Alive(first)) << "the first panel is destroyed";
    EXPECT_EQ(RootChild(C::InstanceName(C::kPanelContainerName)).get(), container.get()) << "the container stays";
    EXPECT_EQ(now[0]->get_transform()->get_parent()->get_gameObject().get(), container.get());
    // Opening panels must leave no entry in any other layer; a stray one would be counted or
    // closed with the wrong screen.
    for (int32_t layer = 0; layer < PanelManager::kLayerCount; ++layer)
    {
        if (layer != PanelManager::kPanelLayer)
        {
            EXPECT_EQ(LayerObjects(layer).size(), 0u) << layer;
        }
    }
}

TEST_F(Panels, APopupReplacesThePopupAndReusesItsContainer)
{
    manager->OpenPopupPanel(S(kTestPopupPrefab));
    Frame();
    GO container = RootChild(C::InstanceName(C::kPopupContainerName));
    GO first = LayerObjects(PanelManager::kPopupLayer).at(0);
    // LastWoken is how code finds the current popup without the manager, so it has to agree with
    // the popup layer.
    EXPECT_EQ(PopupPanel::LastWoken->get_gameObject().get(), first.get());

    // The same prefab again, so both popups have the same name and can only be told apart by
    // object identity.
    manager->OpenPopupPanel(S(kTestPopupPrefab));
    Frame();
    std::vector<GO> now = LayerObjects(PanelManager::kPopupLayer);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_FALSE(Alive(first));
    EXPECT_EQ(now[0]->get_transform()->get_parent()->get_gameObject().get(), container.get());
    // The replaced popup and the new one overlap for a moment; the static must end up on the new
    // one and not be cleared or kept by the old one.
    EXPECT_EQ(PopupPanel::LastWoken->get_gameObject().get(), now[0].get()) << "the last popup to wake is the one";

    // Its close button closes it with its container.
    Click(Child(now[0], C::kBoxCloseButton));
    // The checks for destroyed objects come after a frame, which gives the click's destruction
    // time to take effect.
    Frame();
    EXPECT_FALSE(Alive(now[0]));
    EXPECT_FALSE(Alive(container));
    EXPECT_EQ(LayerObjects(PanelManager::kPopupLayer).size(), 0u);
}

TEST_F(Panels, ClosingAnInfoBoxThroughItsCloseButtonAlsoDestroysTheOpenPanelsContainer)
{
    // The layer lists are filled during the call itself, so the panel can be read on the next line
    // without a frame.
    manager->OpenPanel(S(kTestPanelPrefab));
    GO panel = LayerObjects(PanelManager::kPanelLayer).at(0);
    GO box = manager->ShowInfoBox(S("one"), S("two"), S("three"), S("four"), Journal("action "));
    Frame();
    ASSERT_TRUE(Alive(box));
    const char* lines[] = {"one", "two", "three", "four"};
    // The label names count from 1 and the array from 0: the label with the suffix 1 must show
    // lines[0], "one".
    for (int line = 1; line <= 4; ++line)
        EXPECT_EQ(LabelOf(Child(box, (C::kInfoLinePrefix + std::to_string(line)).c_str())), lines[line - 1]);
    // The info box differs from the message box here: its action button runs the handler and
    // leaves the box open, so only the close button ends it.
    Click(Child(box, C::kBoxActionButton));
    EXPECT_EQ(s_Runs, "action ");
    EXPECT_TRUE(Alive(box)) << "the action alone does not close the box";

    // The close reaches beyond the box. It destroys the panel container, and the exclusive panel
    // opened earlier goes with it, although nobody asked the manager to close that panel.
    Click(Child(box, C::kBoxCloseButton));
    Frame();
    EXPECT_FALSE(Alive(box));
    EXPECT_FALSE(Alive(panel)) << "the exclusive panel went with its container";
    EXPECT_FALSE(Alive(RootChild(C::InstanceName(C::kPanelContainerName))));
}

TEST_F(Panels, EscapeClosesThePopupOpenedLastThenThePanelButNoBox)
{
    // With nothing open the call reports false instead of failing, so a caller can tell whether
    // Escape was used up.
    EXPECT_FALSE(manager->CloseTopPanel()) << "nothing open";
    manager->OpenPanel(S(kTestPanelPrefab));
    manager->OpenPopupPanel(S(kTestPopupPrefab));
    Frame();
    GO panel = LayerObjects(PanelManager::kPanelLayer).at(0);
    GO popup = LayerObjects(PanelManager::kPopupLayer).at(0);
    // The count covers the panel and the popup together, and the top is the one opened last, here
    // the popup.
    EXPECT_EQ(manager->OpenPanelCount(), 2);
    EXPECT_EQ(manager->TopPanel().get(), popup.get());

    // A box up waits for its answer: Escape leaves everything.
    GO box = manager->ShowConfirmBox(S(""), S("Sure?"), nullptr, nullptr);
    Frame();
    // False although two screens are open: a waiting box blocks the close. Once the box is gone,
    // the same call below returns true and closes the popup.
    EXPECT_FALSE(manager->CloseTopPanel());
    PanelManager::CloseOverlayB();
    Frame();
    ASSERT_FALSE(Alive(box));

    // Each call closes one screen. The panel below the popup was opened before it, so it stays
    // until the second call.
    EXPECT_TRUE(manager->CloseTopPanel());
    Frame();
    EXPECT_FALSE(Alive(popup));
    EXPECT_TRUE(Alive(panel));
    EXPECT_EQ(manager->TopPanel().get(), panel.get());
    EXPECT_TRUE(manager->CloseTopPanel());
    Frame();
    EXPECT_FALSE(Alive(panel));
    EXPECT_FALSE(Alive(RootChild(C::InstanceName(C::kPanelContainerName))));
    EXPECT_EQ(manager->OpenPanelCount(), 0);

    // A panel opened after the popup is the top one.
    manager->OpenPopupPanel(S(kTestPopupPrefab));
    // The reverse order of the first half. The top depends on the order of opening and not on the
    // layer, so now the panel is on top of the popup.
    manager->OpenPanel(S(kTestPanelPrefab));
    Frame();
    EXPECT_EQ(Name(manager->TopPanel()), "TestPanel(Clone)");
}

// A panel opened over an open popup is that popup's (a payment panel the shop opened): closing the
// popup closes it too, with what it shows; a panel that was open before the popup stays, and so does
// one whose popup another replaced (that one did not open it).
TEST_F(Panels, APanelOpenedOverAPopupGoesWithThePopup)
{
    // Each case picks the order of opening and how the popup ends; panelStays is the result. Only
    // the panel opened over a popup that is then closed must go.
    struct Case
    {
        const char* what;
        bool panelFirst;  // the panel opened before the popup
        bool replace;     // the popup replaced by another instead of closed
        bool panelStays;
    };
    const Case cases[] = {
        {"over the popup, the popup closed", false, false, false},
        {"over the popup, the popup replaced", false, true, true},
        {"under the popup, the popup closed", true, false, true},
    };
    for (const Case& c : cases)
    {
        // The cases share one manager, so each has to end with nothing open; the last check of the
        // loop makes sure of it.
        SCOPED_TRACE(c.what);
        if (c.panelFirst)
            manager->OpenPanel(S(kTestPanelPrefab));
        manager->OpenPopupPanel(S(kTestPopupPrefab));
        if (!c.panelFirst)
            manager->OpenPanel(S(kTestPanelPrefab));
        Frame();
        // Both objects are fetched before the popup is closed or replaced, because afterwards the
        // popup layer is empty or holds the replacement.
        GO panel = LayerObjects(PanelManager::kPanelLayer).at(0);
        GO popup = LayerObjects(PanelManager::kPopupLayer).at(0);
        if (c.replace)
            manager->OpenPopupPanel(S(kTestPopupPrefab));
        else
            Click(Child(popup, C::kBoxCloseButton));
        Frame();
        EXPECT_FALSE(Alive(popup));
        EXPECT_EQ(Alive(panel), c.panelStays);
        EXPECT_EQ(Alive(RootChild(C::InstanceName(C::kPanelContainerName))), c.panelStays);
        // The replacement popup counts as well. When the popup is replaced, the panel and the new
        // popup give 1 + 1 = 2; when the popup over the older panel is closed, 1 + 0 = 1 is left.
        EXPECT_EQ(manager->OpenPanelCount(), (c.panelStays ? 1 : 0) + (c.replace ? 1 : 0));
        // Cleanup for the next case. The panel goes first, so that whatever TopPanel still returns
        // is the replacement popup and can be closed as one.
        if (Alive(panel))
            manager->ClosePanel(panel);
        if (GO open = manager->TopPanel())
            manager->ClosePopupPanel(open);
        Frame();
        EXPECT_EQ(manager->OpenPanelCount(), 0);
    }
}

// A screen that opens either as a popup or as the panel closes the way it was opened, whether
// it asks with its own object or one inside it (its close button): the other layer stays.
TEST_F(Panels, CloseOpenedClosesTheLayerThatHoldsTheObject)
{
    // Both layers are tried with the screen's own object and with its close button, since
    // CloseOpened must find the layer from either.
    const struct
    {
        bool asPopup;
        bool byChild;
    } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.asPopup ? "popup" : "panel") + (c.byChild ? " by its button" : ""));
        // The other layer holds a screen too: it must stay.
        if (c.asPopup)
        {
            // The order matters: a panel opened over a popup would be closed along with it.
            // Opening the panel first makes it independent, so it can stay when the popup closes.
            manager->OpenPanel(S(kTestPanelPrefab));
            manager->OpenPopupPanel(S(kTestPopupPrefab));
        }
        else
        {
            // The prefabs are swapped between the layers on purpose. The screen under test is the
            // popup prefab in both branches, because that one has the close button which byChild
            // asks with.
            manager->OpenPopupPanel(S(kTestPanelPrefab));
            manager->OpenPanel(S(kTestPopupPrefab));
        }
        Frame();
        const int32_t layer = c.asPopup ? PanelManager::kPopupLayer : PanelManager::kPanelLayer;
        const int32_t other = c.asPopup ? PanelManager::kPanelLayer : PanelManager::kPopupLayer;
        GO opened = LayerObjects(layer).at(0);
        GO stays = LayerObjects(other).at(0);
        // The child variant passes an object that is in no layer list itself, so the manager has
        // to match it to the opened screen that contains it.
        manager->CloseOpened(c.byChild ? Child(opened, C::kBoxCloseButton) : opened);
        Frame();
        EXPECT_FALSE(Alive(opened));
        EXPECT_FALSE(Alive(RootChild(C::InstanceName(c.asPopup ? C::kPopupContainerName : C::kPanelContainerName))));
        EXPECT_TRUE(Alive(stays));
        EXPECT_EQ(manager->OpenPanelCount(), 1);
        EXPECT_EQ(manager->TopPanel().get(), stays.get());
        // Closing the remaining screen the same way must also take its container, and it leaves
        // the manager empty for the next case.
        manager->CloseOpened(stays);
        Frame();
        EXPECT_EQ(manager->OpenPanelCount(), 0);
        EXPECT_FALSE(Alive(RootChild(C::InstanceName(C::kPopupContainerName))));
        EXPECT_FALSE(Alive(RootChild(C::InstanceName(C::kPanelContainerName))));
    }
}

// A popup whose screen closes it by its own buttons has no close button of its own: it starts
// without one, and its screen's close takes it and its container away.
TEST_F(Panels, APopupWithoutACloseButtonStartsAndClosesByItsScreen)
{
    // A prefab made for this test, with the popup script but no close button below it.
    GO bare = Prefab("test/bare_popup", "BarePopup");
    AddScript<PopupPanel>(bare);
    manager->OpenPopupPanel(S("test/bare_popup"));
    {
        // An exception in a behaviour's start is reported to the log and does not reach the test,
        // so the log is the place to look. The block limits the recording to the frame in which
        // the popup starts.
        EntryLog exceptions; // what the engine reports of a behaviour's messages
        Frame();
        for (const LoggedEntry& entry : exceptions.entries)
            ADD_FAILURE() << "its start found something missing: " << entry.message;
    }
    GO opened = LayerObjects(PanelManager::kPopupLayer).at(0);
    EXPECT_EQ(PopupPanel::LastWoken->get_gameObject().get(), opened.get());
    manager->CloseOpened(opened);
    Frame();
    EXPECT_FALSE(Alive(opened));
    EXPECT_FALSE(Alive(RootChild(C::InstanceName(C::kPopupContainerName))));
    EXPECT_EQ(manager->OpenPanelCount(), 0);
}

TEST_F(Panels, APanelsOwnCloseButtonLeavesTheManagerNothingOpen)
{
    // A popup prefab opened as the exclusive panel: its close takes the panel container with it.
    manager->OpenPanel(S(kTestPopupPrefab));
    Frame();
    // The popup prefab sits in the panel layer here, so its close button must work by where the
    // screen was opened and not by which script it carries.
    GO popup = LayerObjects(PanelManager::kPanelLayer).at(0);
    Click(Child(popup, C::kBoxCloseButton));
    Frame();
    EXPECT_FALSE(Alive(popup));
    EXPECT_FALSE(Alive(RootChild(C::InstanceName(C::kPanelContainerName))));
    EXPECT_EQ(manager->OpenPanelCount(), 0);
    EXPECT_FALSE(manager->TopPanel());
}

TEST_F(Panels, BoxesAskedForWhileOneWaitsForItsAnswerComeOneAfterTheOther)
{
    // The three boxes with an answer are asked for in one go. Each call returns its box at once,
    // even if it has to wait, and a waiting box exists but is inactive.
    GO first = manager->ShowMessageBox(S(""), S("First."), true, S("OK"), Journal("first "));
    GO second = manager->ShowConfirmBox(S(""), S("Second?"), Journal("second "), nullptr);
    GO third = manager->ShowMessageBox(S(""), S("Third."), true, S("OK"), nullptr);
    // A box without its button tells a state and waits for no answer: it shows at once.
    GO status = manager->ShowMessageBox(S(""), S("Loading."), false, S(""), nullptr);
    Frame();
    EXPECT_TRUE(first->get_activeSelf());
    EXPECT_FALSE(second->get_activeSelf());
    EXPECT_FALSE(third->get_activeSelf());
    EXPECT_TRUE(status->get_activeSelf());

    // Answering runs the handler and closes the box, which lets the next one in the queue become
    // active.
    Click(Child(first, C::kBoxActionButton));
    Frame();
    EXPECT_FALSE(Alive(first));
    EXPECT_TRUE(second->get_activeSelf()) << "the second shows once the first is answered";
    EXPECT_FALSE(third->get_activeSelf());
    // Cancel without a handler closes the box by default. It counts as an answer for the queue,
    // but the OK handler must not run, so the journal still reads "first " below.
    Click(Child(second, C::kBoxCancelButton));
    Frame();
    EXPECT_FALSE(Alive(second));
    EXPECT_TRUE(third->get_activeSelf());
    EXPECT_EQ(s_Runs, "first ");

    // Closing the confirm box the caller means takes it also from the queue.
    GO question = manager->ShowConfirmBox(S(""), S("Queued?"), nullptr, nullptr);
    Frame();
    ASSERT_FALSE(question->get_activeSelf());
    // The third message is on screen and the question is still hidden behind it. The call must
    // pick the confirm box and not simply the visible one, and a closed box must not come up later
    // when the message is answered.
    PanelManager::CloseOverlayB();
    Frame();
    EXPECT_FALSE(Alive(question));
    EXPECT_TRUE(Alive(third)) << "the message on screen stays";
    Click(Child(third, C::kBoxActionButton));
    Frame();
    EXPECT_FALSE(Alive(third));
    // The status box was outside the queue from the start, so none of the answers above may close
    // it.
    EXPECT_TRUE(Alive(status));
}

TEST_F(Panels, BackMainViewStepsBackOneLevelAndRecordsIt)
{
    // The view shown and the level recorded are separate results. They agree for the first three
    // rows, but going back from 4 shows view 2 and records level 3.
    const struct
    {
        int32_t from;
        int32_t shows;
        int32_t level;
    } cases[] = {{1, 0, 0}, {2, 1, 1}, {3, 1, 1}, {4, 2, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from);
        // Each case starts from what the last one left; showing a main view replaces the earlier
        // one, so the layer's first entry is the view just shown.
        manager->ShowMainView(c.from);
        GO before = LayerObjects(PanelManager::kMainViewLayer).at(0);
        EXPECT_EQ(Name(before), "View" + std::to_string(c.from) + C::kCloneSuffix);
        manager->BackMainView();
        Frame();
        std::vector<GO> now = LayerObjects(PanelManager::kMainViewLayer);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(Name(now[0]), "View" + std::to_string(c.shows) + C::kCloneSuffix);
        // Main views stand directly under the UI root, unlike panels and popups, which have a
        // container of their own.
        EXPECT_EQ(now[0]->get_transform()->get_parent()->get_gameObject().get(), m_Root.get());
        EXPECT_EQ(manager->currentMainView, c.shows);
        EXPECT_EQ(GameGlobals::MainViewLevel, c.level);
        EXPECT_FALSE(Alive(before));
    }
}

TEST_F(Panels, AConfirmBoxWithoutHandlersClosesOnCancelAndIgnoresOk)
{
    GO box = manager->ShowConfirmBox(S("title"), S("Sure?"), nullptr, nullptr);
    Frame();
    ASSERT_TRUE(Alive(box));
    EXPECT_EQ(LabelOf(Child(box, C::kBoxText)), "Sure?");
    // Either outcome is accepted for OK: no hook at all, or a hook without a handler. With a hook
    // present, OnClick must cope with the empty handler.
    rt::Ref<UIInputHook> okHook = Child(box, C::kBoxOkButton)->GetComponent<UIInputHook>();
    if (OlvexEngine::Object::op_Implicit(okHook.get()))
    {
        EXPECT_FALSE(okHook->clickHandler) << "OK has no handler";
        okHook->OnClick();
    }
    Frame();
    EXPECT_TRUE(Alive(box)) << "OK without a handler does nothing";

    Click(Child(box, C::kBoxCancelButton));
    Frame();
    EXPECT_FALSE(Alive(box));
}

TEST_F(Panels, AConfirmBoxRunsItsOwnHandlersInsteadOfClosing)
{
    GO box = manager->ShowConfirmBox(S(""), S("Claim?"), Journal("ok "), Journal("cancel "));
    Frame();
    Click(Child(box, C::kBoxOkButton));
    // Clicked without a frame after OK: the OK handler does not close the box, so its cancel
    // button still works and both tags are journalled in order.
    Click(Child(box, C::kBoxCancelButton));
    Frame();
    EXPECT_EQ(s_Runs, "ok cancel ");
    EXPECT_TRUE(Alive(box)) << "a given cancel handler replaces the default close";
    // With its own cancel handler the box has no default close left, so the caller must close it,
    // here through CloseOverlayB.
    PanelManager::CloseOverlayB();
    Frame();
    EXPECT_FALSE(Alive(box));
}

TEST_F(Panels, AMessageBoxButtonRunsTheHandlerOnceAndThenClosesTheBox)
{
    GO box = manager->ShowMessageBox(S("ignored"), S("Saved."), true, S("Fine"),
                                     rt::MakeDelegate<void(GO)>([](GO) {
                                         // The box still stands under the root while the handler runs.
                                         GO open = Find(C::InstanceName(C::kMessageBoxName));
                                         // Records whether the box could still be found with a
                                         // parent during the handler. The test expects exactly
                                         // "handler(open) ", which shows both that the handler ran
                                         // before the close and that it ran once.
                                         s_Runs += open && open->get_transform()->get_parent() ? "handler(open) "
                                                                                              : "handler(closed) ";
                                     }));
    Frame();
    GO button = Child(box, C::kBoxActionButton);
    EXPECT_EQ(LabelOf(Child(box, C::kBoxText)), "Saved.");
    EXPECT_EQ(LabelOf(Child(button, C::kCaptionChild)), "Fine");
    Click(button);
    Frame();
    EXPECT_EQ(s_Runs, "handler(open) ");
    EXPECT_FALSE(Alive(box));
}

TEST_F(Panels, AMessageBoxWithItsButtonHiddenHasNoCodedClose)
{
    GO box = manager->ShowMessageBox(S(""), S("Wait."), false, S("unused"), Journal("handler "));
    Frame();
    GO button = Child(box, C::kBoxActionButton);
    EXPECT_FALSE(button->get_activeSelf());
    // The caption passed in is dropped when the button is hidden, so the label keeps the prefab's
    // empty text.
    EXPECT_EQ(LabelOf(Child(button, C::kCaptionChild)), "") << "the caption is not set";
    // A few more frames show that nothing closes the box by itself and that the handler is not run
    // on its behalf.
    Frames(3);
    EXPECT_TRUE(Alive(box));
    EXPECT_EQ(s_Runs, "");
}

TEST_F(Panels, BoxesShrinkUnderTheMarkerAndAtATable)
{
    // The expected scales by axis. The marker and the table multiply: 0.6 * 0.7 = 0.42 for the
    // message and 0.6 * 0.6 = 0.36 for the confirm box. In depth the marker shrinks the message to
    // 0.6, while the confirm box stays at 1.
    const struct
    {
        const char* name;
        bool marker;
        bool table;
        OlvexEngine::Vector3 message;
        OlvexEngine::Vector3 confirm;
    } cases[] = {
        {"plain", false, false, {1, 1, 1}, {1, 1, 1}},
        {"marker", true, false, {0.6f, 0.6f, 0.6f}, {0.6f, 0.6f, 1}},
        {"table", false, true, {0.7f, 0.7f, 1}, {0.6f, 0.6f, 1}},
        {"marker at a table", true, true, {0.42f, 0.42f, 0.6f}, {0.36f, 0.36f, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GO marker = c.marker ? MakeObject(C::kDialogShrinkMarker) : nullptr;
        // Set in every case, the plain ones included, so a table from one case does not carry over
        // into the next.
        m_Controllers.alive = c.table ? SceneController::TableC : SceneController::Lobby;
        // One after the other: a confirm box asked for while the message waits would wait too.
        GO message = manager->ShowMessageBox(S(""), S("m"), true, S("OK"), nullptr);
        Frame();
        const OlvexEngine::Vector3 m = message->get_transform()->get_localScale();
        // Destroyed before the confirm box is asked for, without being answered; the queue must
        // not treat the destroyed box as still waiting.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(message.get()));
        GO confirm = manager->ShowConfirmBox(S(""), S("c"), nullptr, nullptr);
        Frame();
        const OlvexEngine::Vector3 k = confirm->get_transform()->get_localScale();
        // Compared with a tolerance because a product such as 0.6f * 0.7f need not equal the
        // literal 0.42f exactly.
        EXPECT_NEAR(m.x, c.message.x, 1e-5f);
        EXPECT_NEAR(m.y, c.message.y, 1e-5f);
        EXPECT_NEAR(m.z, c.message.z, 1e-5f);
        EXPECT_NEAR(k.x, c.confirm.x, 1e-5f);
        EXPECT_NEAR(k.y, c.confirm.y, 1e-5f);
        EXPECT_NEAR(k.z, c.confirm.z, 1e-5f);
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(confirm.get()));
        // The marker works by merely existing in the scene, so it must be gone before the next
        // case shows its boxes.
        if (marker)
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(marker.get()));
    }
}

// One timeout is pending at a time: a newer start replaces the callback (the older wait then runs
// nothing) and a cancel stops whatever waits.
TEST_F(Panels, OnlyThePendingUncancelledTimeoutRuns)
{
    // The callbacks count through references to these locals, so no wait may still be pending when
    // the test ends.
    int ranA = 0, ranB = 0;
    auto a = [&] { return rt::MakeDelegate<void()>([&ranA] { ++ranA; }); };
    auto b = [&] { return rt::MakeDelegate<void()>([&ranB] { ++ranB; }); };
    // StartTimeout returns a coroutine; the wait runs on the manager, frame by frame, and not
    // inside this call.
    auto start = [&](rt::Ref<GameCallback> callback, float seconds) {
        manager->StartCoroutine(GameUtil::StartTimeout(callback, seconds));
    };
    // Each run plays its starts, cancels and waits, with checks in between where the moment
    // matters; a and b are the totals at the end. In the replacement case 1.25 s is past the first
    // wait and must run nothing, and b runs by 2.25 s, after its own 2 s.
    struct Case
    {
        const char* name;
        std::function<void()> run;
        int a, b;
    } cases[] = {
        {"one timeout runs once when due", [&] { start(a(), 1.0f); Seconds(0.75); EXPECT_EQ(ranA, 0); Seconds(0.5); }, 1, 0},
        {"a cancel before it is due", [&] { start(a(), 1.0f); Seconds(0.5); GameUtil::CancelTimeout(); Seconds(1.0); }, 0, 0},
        {"a newer start replaces the callback",
         [&] { start(a(), 1.0f); start(b(), 2.0f); Seconds(1.25); EXPECT_EQ(ranB, 0) << "not before its own wait"; Seconds(1.0); }, 0, 1},
        {"a start after a cancel waits its own time",
         [&] { start(a(), 1.0f); GameUtil::CancelTimeout(); start(b(), 2.0f); Seconds(1.25); EXPECT_EQ(ranB, 0); Seconds(1.0); }, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ranA = ranB = 0;
        c.run();
        // Longer than the longest wait of 2 s, so an older coroutine that should have been
        // silenced would show in the counters.
        Seconds(3.0);
        EXPECT_EQ(ranA, c.a);
        EXPECT_EQ(ranB, c.b);
        EXPECT_FALSE(GameUtil::PendingTimeoutCallback) << "nothing left pending";
        // Cancelling with nothing pending still sets the flag. The next case therefore starts with
        // it set, and its first start has to clear it or its callback would not run.
        GameUtil::CancelTimeout();
        EXPECT_TRUE(GameUtil::TimeoutCancelled);
    }
}

TEST_F(Panels, ASecondIndicatorNeverGetsTheFirstOnesTimeout)
{
    // The timeout disconnects through the network manager, so one must be in the scene for the
    // last check.
    AddScript<NetManager>(MakeObject("Net"), false);
    Frame();
    manager->ShowWaitingIndicator(10);
    GO indicator = manager->waitingIndicator;
    manager->ShowWaitingIndicator(10);
    Frame();
    EXPECT_EQ(manager->waitingIndicator.get(), indicator.get()) << "a second show makes no second indicator";
    // Both calls write the log line, although the second makes no new indicator.
    EXPECT_EQ(Logged(PanelManager::kWaitingLogLine), 2);
    // The manager's field can hold just one indicator, so a duplicate would go unseen there; the
    // root's children are counted by name instead.
    int indicators = 0;
    for (int32_t i = 0; i < m_Root->get_transform()->get_childCount(); ++i)
        indicators += Name(m_Root->get_transform()->GetChild(i)->get_gameObject()) ==
                      C::InstanceName(C::kWaitingIndicatorName);
    EXPECT_EQ(indicators, 1);

    // One frame has already passed since the indicator was shown, so this brings the clock to 3 s.
    Seconds(3.0 - kStep);
    manager->HideWaitingIndicator();
    Frame();
    EXPECT_FALSE(Alive(indicator));
    // Started a frame after 3 s, so its 10 s end just after 13 s. The first wait, had it not been
    // cancelled, would end at 10 s and hit this indicator after only 7 s.
    manager->ShowWaitingIndicator(10);
    Seconds(7.5); // past the first wait's end at 10 s
    EXPECT_TRUE(Alive(manager->waitingIndicator)) << "the first wait was cancelled";
    EXPECT_FALSE(Find(C::InstanceName(C::kMessageBoxName)));
    EXPECT_EQ(GameGlobals::DisconnectedOnPurpose, 0);

    // The clock stood at 10.5 s and a frame. These 2.5 s and one more frame take it just past the
    // end of the second wait.
    Seconds(2.5 + kStep); // 13 s: the second wait ends
    EXPECT_FALSE(Alive(manager->waitingIndicator));
    GO box = Find(C::InstanceName(C::kMessageBoxName));
    ASSERT_TRUE(box);
    EXPECT_EQ(LabelOf(Child(box, C::kBoxText)), PanelManager::kTimeoutText);
    EXPECT_EQ(GameGlobals::DisconnectedOnPurpose, 1) << "the network manager disconnected";
}

TEST_F(Panels, TheTimeoutShowsNoBoxWhileAMarkerIsUp)
{
    // Either marker suppresses the box on its own, so they are tried one at a time and each is
    // destroyed before the next.
    for (const char* marker : {C::kBusyDialogMarker, C::kDialogShrinkMarker})
    {
        SCOPED_TRACE(marker);
        GO up = MakeObject(marker);
        manager->ShowWaitingIndicator(1);
        // Past the wait of 1 s, so the timeout has run; the missing box is due to the marker and
        // not to the wait still going on.
        Seconds(1.25);
        EXPECT_FALSE(Alive(manager->waitingIndicator)) << "the indicator goes in any case";
        EXPECT_FALSE(Find(C::InstanceName(C::kMessageBoxName)));
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(up.get()));
    }
}

TEST_F(Panels, WithoutAUiRootConfirmAndInfoBoxesAreNotShownAndOpenPanelStopsAfterItsDestroyStep)
{
    manager->OpenPanel(S(kTestPanelPrefab));
    GO panel = LayerObjects(PanelManager::kPanelLayer).at(0);
    // Takes the first manager along with the panel and the containers, since they stand under the
    // root.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(m_Root.get()));
    // The manager lived under the root: a root-less scene keeps its manager elsewhere.
    manager = AddScript<PanelManager>(MakeObject(ContentNames::kPanelManagerObject));
    Frame();

    // Without a root these two return null and create nothing, so a caller must not use the result
    // unchecked.
    EXPECT_FALSE(manager->ShowConfirmBox(S(""), S("c"), nullptr, nullptr));
    EXPECT_FALSE(manager->ShowInfoBox(S("1"), S("2"), S("3"), S("4"), nullptr));
    EXPECT_FALSE(Find(C::InstanceName(C::kConfirmBoxName)));
    GO message = manager->ShowMessageBox(S(""), S("still shown"), true, S("OK"), nullptr);
    EXPECT_TRUE(Alive(message)) << "a message box stands at the top of the scene";
    EXPECT_FALSE(message->get_transform()->get_parent());

    // The new manager's layer is empty, so the dead panel is put in to give the destroy step
    // something to clear. The count of 0 after the exception shows that the list was emptied
    // before the missing root was reached.
    PanelManager::Instance->GetLayer(PanelManager::kPanelLayer)->Add(panel);
    EXPECT_EQ(RaisedBy([&] { manager->OpenPanel(S(kTestPanelPrefab)); }).type, "System.NullReferenceException");
    EXPECT_EQ(manager->GetLayer(PanelManager::kPanelLayer)->count, 0) << "the destroy step ran first";

    // Through the bridge, the error is logged and the caller goes on.
    Screens().OpenPanel(kTestPanelPrefab);
    Screens().ShowConfirmBox("", "c", [] {}, {});
    // The bridge catches the exception that a direct call raises and writes one log entry, so the
    // network code is not interrupted.
    EXPECT_EQ(Logged("open panel"), 1);
    EXPECT_FALSE(Find(C::InstanceName(C::kConfirmBoxName)));
}
TEST_F(Panels, TheNetworkManagersNoInternetReportIsARealBoxThatItsButtonCloses)
{
    // Replaces the system's interface list with an empty one that reports success, so the device
    // looks as if it had no network. Nothing is allocated, hence the free function that does
    // nothing.
    SetInterfaceListSource([](ifaddrs** list) { *list = nullptr; return 0; }, [](ifaddrs*) {});
    rt::Ref<NetManager> net = AddScript<NetManager>(MakeObject("Net"), false);
    net->Connect(S("127.0.0.1"), 9);
    // The replaced list covers just the Connect call, so other checks of the network are not
    // affected.
    SetInterfaceListSource(nullptr, nullptr);
    Frame();
    GO box = Find(C::InstanceName(C::kMessageBoxName));
    ASSERT_TRUE(box);
    // With a UI root in the scene the message box stands under it, not at the top of the scene as
    // in the test without a root.
    EXPECT_EQ(box->get_transform()->get_parent()->get_gameObject().get(), m_Root.get());
    EXPECT_EQ(LabelOf(Child(box, C::kBoxText)), NetManager::kNoInternetText);
    GO button = Child(box, C::kBoxActionButton);
    EXPECT_EQ(LabelOf(Child(button, C::kCaptionChild)), NetManager::kButtonCaption);
    Click(button);
    Frame();
    EXPECT_FALSE(Alive(box));
}

TEST_F(Panels, TheBridgeRunsTheGameCodesHandlersAndLetsThemGoWithTheirBoxes)
{
    // The number of handlers kept before the test is the baseline, so the checks hold even if it
    // is not zero.
    const size_t kept = BridgeActions::Count();
    static int seconds, oks;
    // Set here and not at the declaration, because a static's initializer runs once while the test
    // may be repeated in the same process.
    seconds = oks = 0;
    Screens().ShowMessageBox("title", "lost", true, "Reload", [] { ++seconds; });
    Screens().ShowConfirmBox("title", "claim?", [] { ++oks; Screens().ClosePopup(); }, {});
    Frame();
    // One handler for the message and one for OK; the empty cancel handler is not kept.
    EXPECT_EQ(BridgeActions::Count(), kept + 2);
    GO message = Find(C::InstanceName(C::kMessageBoxName));
    ASSERT_TRUE(message);
    // A waiting box is inactive and Find skips inactive objects, so it is not found until the
    // message is answered.
    EXPECT_FALSE(Find(C::InstanceName(C::kConfirmBoxName))) << "the question waits for the message's answer";
    Click(Child(message, C::kBoxActionButton));
    Frame();
    GO confirm = Find(C::InstanceName(C::kConfirmBoxName));
    ASSERT_TRUE(confirm);
    Click(Child(confirm, C::kBoxOkButton));
    Frame();
    EXPECT_EQ(seconds, 1);
    EXPECT_EQ(oks, 1);
    EXPECT_FALSE(Alive(message));
    EXPECT_FALSE(Alive(confirm)) << "the handler closed its box through the bridge";
    // Each kept handler must be released with its box, whether the box closed by its button or
    // through the bridge, or the store would grow with every box shown.
    EXPECT_EQ(BridgeActions::Count(), kept);

    // Panels by path, named objects and the waiting indicator go to the manager too.
    Screens().OpenPanel(kTestPanelPrefab);
    EXPECT_EQ(manager->GetLayer(PanelManager::kPanelLayer)->count, 1);
    MakeObject("RoomList");
    Screens().DestroyNamedObject("RoomList");
    Frame();
    EXPECT_FALSE(Find("RoomList"));
    Screens().ShowWaiting(10.0f);
    Frame();
    EXPECT_TRUE(Alive(manager->waitingIndicator));
    Screens().HideWaiting();
    Frame();
    EXPECT_FALSE(Alive(manager->waitingIndicator));
    FakeDeviceFacts();
    // Cleared so that an id left by an earlier test can't satisfy the check below.
    DeviceInfo::DeviceId = nullptr;
    Screens().CollectDeviceInfo();
    EXPECT_EQ(U(DeviceInfo::GetDeviceId()), "device-0042") << "the device facts are collected through the bridge";
}
// A small text table of the game's shape: Chinese first, then English; keys are the texts the code
// carries (our wording, the server's fixed texts).
class Languages : public Panels
{
protected:
    // The old table is unloaded before the loader is set, so the next lookup has to load this one.
    // The static state changed here is put back in TearDown.
    void SetUp() override
    {
        Panels::SetUp();
        Localization::Unload();
        Localization::loader = rt::MakeDelegate<rt::Ref<Localization::Bytes>(rt::Ref<rt::String>)>(
            [](rt::Ref<rt::String> name) -> rt::Ref<Localization::Bytes> {
                // Only this one name has data; any other gets null, as if the file did not exist.
                // In the last row the key and the Chinese column are the same text, so it changes
                // only in English.
                return U(name) == "Localization" ? toolkit_test::Bytes("key,Chinese,English\n"
                                                                       "Saved.,\xE5\xB7\xB2\xE4\xBF\x9D\xE5\xAD\x98,Saved.\n"
                                                                       "OK,\xE7\xA1\xAE\xE5\xAE\x9A,OK\n"
                                                                       "\xE5\xAF\x86\xE7\xA0\x81\xE9\x94\x99\xE8\xAF\xAF,"
                                                                       "\xE5\xAF\x86\xE7\xA0\x81\xE9\x94\x99\xE8\xAF\xAF,Wrong password.\n")
                                                : nullptr;
            });
    }
    // The loader and the hook are static and would reach into later tests. They are cleared before
    // the base world is taken down.
    void TearDown() override
    {
        Localization::Unload();
        Localization::loader = nullptr;
        GameUtil::Localize = nullptr;
        Panels::TearDown();
    }
    static void Choose(const char* language) { Localization::set_CurrentLanguage(S(language)); }
    static inline const std::string kSaved = "\xE5\xB7\xB2\xE4\xBF\x9D\xE5\xAD\x98";
    static inline const std::string kOk = "\xE7\xA1\xAE\xE5\xAE\x9A";
    // Serves as a key and as its own Chinese text, so the tests use it both as input and as the
    // expected result.
    static inline const std::string kWrongPassword = "\xE5\xAF\x86\xE7\xA0\x81\xE9\x94\x99\xE8\xAF\xAF";
};

TEST_F(Languages, BoxesShowTheirFixedTextsInThePlayersLanguageAndOtherTextsAsTheyCame)
{
    struct Case
    {
        const char* language;
        std::string text, caption, shownText, shownCaption;
    };
    // A text is looked up as a key and shown as it came if the table has no such key, which is how
    // "Player 7" passes through in both languages. Text and caption are looked up separately.
    const Case cases[] = {
        {"Chinese", "Saved.", "OK", kSaved, kOk},
        {"English", "Saved.", "OK", "Saved.", "OK"},
        // The server's fixed answer is a key too; a name is no key and stays.
        {"English", kWrongPassword, "Player 7", "Wrong password.", "Player 7"},
        {"Chinese", kWrongPassword, "Player 7", kWrongPassword, "Player 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.language) + " " + c.text);
        Choose(c.language);
        GO box = manager->ShowMessageBox(S(""), S(c.text.c_str()), true, S(c.caption.c_str()), nullptr);
        Frame();
        EXPECT_EQ(LabelOf(Child(box, C::kBoxText)), c.shownText);
        EXPECT_EQ(LabelOf(Child(Child(box, C::kBoxActionButton), C::kCaptionChild)), c.shownCaption);
        // The box must be answered before the next case, or the next box would wait in the queue
        // behind it.
        Click(Child(box, C::kBoxActionButton));
        Frame();
    }
    Choose("English");
    GO confirm = manager->ShowConfirmBox(S(""), S(kWrongPassword.c_str()), nullptr, nullptr);
    Frame();
    EXPECT_EQ(LabelOf(Child(confirm, C::kBoxText)), "Wrong password.");
}

// What the shop's and the lobby's panels set from their fixed names or the web side's texts shows
// in the player's language; a name or a number as it came.
TEST_F(Languages, TheScreensLabelHelpersShowFixedTextsInThePlayersLanguage)
{
    GO panel = MakeObject("Screen");
    rt::Ref<UILabel> label = LabelChild("Label", panel)->GetComponent<UILabel>();
    struct Case
    {
        const char* language;
        std::string text, shown;
    };
    const Case cases[] = {{"Chinese", "Saved.", kSaved}, {"English", "Saved.", "Saved."},
                          {"English", kWrongPassword, "Wrong password."}, {"Chinese", "Player 7", "Player 7"},
                          {"Chinese", "122400", "122400"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.language) + " " + c.text);
        Choose(c.language);
        shop_screens::SetLabel(label, c.text);
        EXPECT_EQ(LabelOf(Child(panel, "Label")), c.shown) << "the shop's";
        // Emptied so that the second helper has to set the text itself and can't pass on what the
        // first one left.
        label->SetText(S(""));
        bank_screens::SetLabel(label, S(c.text.c_str()));
        EXPECT_EQ(LabelOf(Child(panel, "Label")), c.shown) << "the lobby's panels'";
    }
}

// A text with marks gets its values in turn, in one pass: a value holding a mark, a mark without
// a value and a brace that is no mark stay as they are.
TEST_F(Languages, ATextsMarksTakeTheirValuesInOnePass)
{
    Choose("English");
    struct Case
    {
        const char* key;
        std::initializer_list<std::string> values;
        const char* shown;
    };
    // The third row shows why one pass matters: the first value is "{1}", and replacing mark after
    // mark would turn "{1} then b" into "b then b". None of these keys is in the table, so the key
    // itself is the pattern.
    const Case cases[] = {
        {"{0} and {1}", {"a", "b"}, "a and b"},
        {"{1} before {0}", {"a", "b"}, "b before a"},
        {"{0} then {1}", {"{1}", "b"}, "{1} then b"},
        {"{0} and {2}", {"a"}, "a and {2}"},
        {"{x} {0} {", {"a"}, "{x} a {"},
        {"no marks", {"a"}, "no marks"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalizedWith(c.key, c.values), c.shown) << c.key;
    // Takes a single string instead of a list. A surplus value is ignored.
    EXPECT_EQ(LocalizedWith("Saved.", std::string("x")), "Saved.") << "a table key without marks";
}

TEST_F(Languages, AScreensFixedLabelsFollowTheLanguageButNotWhatTheScreenSetSince)
{
    // Chosen before the screen wakes, because ScreenTexts translates the labels at that moment.
    Choose("Chinese");
    GO panel = MakeObject("Screen");
    GO fixedLabel = LabelChild("Fixed", panel);
    GO filledLabel = LabelChild("Filled", panel);
    GO numberLabel = LabelChild("Number", panel);
    fixedLabel->GetComponent<UILabel>()->SetText(S("Saved."));
    filledLabel->GetComponent<UILabel>()->SetText(S("OK"));
    numberLabel->GetComponent<UILabel>()->SetText(S("122400"));
    // The labels must have their texts by now: the script takes them as keys when it wakes, and
    // the checks follow without a frame.
    AddScript<ScreenTexts>(panel);
    EXPECT_EQ(LabelOf(fixedLabel), kSaved) << "turned when the screen wakes";
    EXPECT_EQ(LabelOf(filledLabel), kOk);
    EXPECT_EQ(LabelOf(numberLabel), "122400") << "no key";
    // Overwrites a label that was already translated, as a screen does when it fills in a player's
    // name.
    filledLabel->GetComponent<UILabel>()->SetText(S("Player 7"));
    Choose("English");
    // The fixed label now shows Chinese text that is no key in the table, so the script has to go
    // back to the key it remembered. It must also notice that the filled label no longer shows
    // what it wrote there, and leave it alone.
    panel->GetComponent<ScreenTexts>()->OnLanguageChanged();
    EXPECT_EQ(LabelOf(fixedLabel), "Saved.");
    EXPECT_EQ(LabelOf(filledLabel), "Player 7") << "the screen's own text since is kept";
    // The areas below the toolkit reach the table through the hook the screens install.
    EXPECT_EQ(U(GameUtil::LocalText(kWrongPassword.c_str())), "Wrong password.");
    // The hook looks up the language at each call, so the change shows without installing it
    // again, and a text that is no key comes back unchanged.
    Choose("Chinese");
    EXPECT_EQ(U(GameUtil::LocalText("Saved.")), kSaved);
    EXPECT_EQ(U(GameUtil::LocalText("Player 7")), "Player 7");
}
} // namespace
} // namespace screens_test
