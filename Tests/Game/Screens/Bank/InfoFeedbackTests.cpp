// The information panel and the feedback form against the loopback web side: the five texts one
// request at a time and in order, nothing asked once they are there, a text's lines; the tabs; the
// feedback form's checks, its lock while a message is on its way, every answer unlocking it, the
// category and the query's fields as the web side decodes them; the history rows.
#include "Tests/Game/Screens/Bank/BankWorld.h"

namespace bank_test
{
namespace
{
using I = InfoCenterPanel;
using F = FeedbackPanel;

// Builds the information panel straight into the scene. Its pages share the run-long texts in
// GameGlobals::InfoTexts: the text page shows text 0 and the four lists show texts 1 to 4, filled
// as the panel's requests are answered.
class Info : public BankWorld
{
protected:
    // Can be called again in one test once `owner` has been destroyed; the members then point to
    // the new panel's parts.
    rt::Ref<InfoCenterPanel> Open()
    {
        owner = MakeChild("Info", m_Root);
        rt::Ref<InfoCenterPanel> panel = AddScript<InfoCenterPanel>(owner);
        // Page 0 is the home page, 1 the single text and 2 the four lists. Page 3 has no script
        // and only takes part in the switching.
        panel->tabs = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
        panel->pages = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
        for (int i = 0; i < 4; ++i)
        {
            (*panel->tabs)[i] = ButtonChild(C::kInfoTabNames[i], owner);
            // A tab is marked as selected by its sprite name, so each tab needs a sprite to carry
            // it.
            AddScript<UIAtlasSprite>((*panel->tabs)[i]);
            (*panel->pages)[i] = MakeChild(("Page" + std::to_string(i)).c_str(), owner);
            (*panel->pages)[i]->SetActive(false);
        }
        home = AddScript<InfoHomePage>((*panel->pages)[0]);
        home->labelA = LabelOn(LabelChild("A", (*panel->pages)[0]));
        home->labelB = LabelOn(LabelChild("B", (*panel->pages)[0]));
        home->labelC = LabelOn(LabelChild("C", (*panel->pages)[0]));
        home->labelD = LabelOn(LabelChild("D", (*panel->pages)[0]));
        home->labelE = LabelOn(LabelChild("E", (*panel->pages)[0]));
        // A leftover that the home tab has to clear; the tab test expects this label to be blank
        // after the tap.
        home->labelC->SetText(S("stale"));
        textPage = AddScript<InfoTextPage>((*panel->pages)[1]);
        textPage->textList = TextList("Lines", (*panel->pages)[1]);
        listsPage = AddScript<InfoTextListsPage>((*panel->pages)[2]);
        listsPage->textLists = rt::NewArray<rt::Ref<UIScrollingTextList>>(4);
        for (int i = 0; i < 4; ++i)
            (*listsPage->textLists)[i] = TextList(("List" + std::to_string(i)).c_str(), (*panel->pages)[2]);
        // The text pages show (and so fill) from the start.
        (*panel->pages)[1]->SetActive(true);
        (*panel->pages)[2]->SetActive(true);
        panel->closeButton = ButtonChild("Close", owner);
        Frame();
        return panel;
    }
    // The list and the label it writes to sit on the same object.
    rt::Ref<UIScrollingTextList> TextList(const char* name, const GO& parent)
    {
        GO go = LabelChild(name, parent);
        rt::Ref<UIScrollingTextList> list = AddScript<UIScrollingTextList>(go);
        list->textLabel = LabelOn(go);
        return list;
    }
    // Reads the paragraphs held by the list, not the label's drawn text, so wrapping and scrolling
    // don't affect the comparison. It goes by `count`, the number of entries in use.
    static std::vector<std::string> Lines(const rt::Ref<UIScrollingTextList>& list)
    {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < list->paragraphs->count; ++i)
            lines.push_back(U((*list->paragraphs->buffer)[i]->text));
        return lines;
    }
    // Takes all that follows "item=" up to the end of the target, so the comparison also fails if
    // another field came after it.
    static std::string Item(const std::string& target)
    {
        return target.substr(target.find("item=") + 5);
    }

    // Kept so that a test can destroy the whole panel or hang another button under it.
    GO owner;
    rt::Ref<InfoHomePage> home;
    rt::Ref<InfoTextPage> textPage;
    rt::Ref<InfoTextListsPage> listsPage;
};

TEST_F(Info, TheFiveTextsComeOneAtATimeInOrderAndAreKeptForTheRun)
{
    rt::Ref<InfoCenterPanel> panel = Open();
    std::vector<std::string> items;
    // Each time a request arrives it is the only one without an answer: the next waits for it.
    for (size_t n = 1; n <= 5; ++n)
    {
        // First waits until request n is there, then demands that there are exactly n. Were the
        // five sent together, the count would already be higher at an early n.
        ASSERT_TRUE(Until([&] { return web.Targets().size() >= n; })) << n;
        ASSERT_EQ(web.Targets().size(), n) << "text " << n + 1 << " was asked before text " << n << " arrived";
        items.push_back(Item(web.Targets().back()));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"rules", "help", "about", "service", "notice"}));
    // The loop ends when the fifth request arrives. Its answer has to be in as well before the
    // texts can be compared.
    ASSERT_TRUE(Answered(5));
    EXPECT_EQ(U(GameGlobals::InfoTexts[4]), "Tables close at midnight");
    // Each line is followed by an empty one, so two lines make four entries and a text of a single
    // line makes two.
    EXPECT_EQ(Lines(textPage->textList),
              (std::vector<std::string>{"Three of a kind", "", "beats a pair", ""}));
    EXPECT_EQ(Lines((*listsPage->textLists)[0]),
              (std::vector<std::string>{"Tap a card to pick it", "", "Drag it to play", ""}));
    // List i shows text i + 1: list 0 has the help text and list 3 the notice, which is text 4.
    EXPECT_EQ(Lines((*listsPage->textLists)[3]), (std::vector<std::string>{"Tables close at midnight", ""}));

    // A later panel finds every text there and asks nothing.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(owner.get()));
    // A text the web side never sends, so seeing it proves that the page used the kept copy. It
    // also shows the splitting: "#" parts the lines, and "a#b" gives a and b with an empty line
    // after each.
    GameGlobals::InfoTexts[0] = S("a#b");
    panel = Open();
    // A few frames in which a needless request could start; the count of answers must still be
    // five.
    Frames(3);
    EXPECT_TRUE(Answered(5));
    EXPECT_EQ(Lines(textPage->textList), (std::vector<std::string>{"a", "", "b", ""}));
}

TEST_F(Info, ARefusedOrUnreadableTextEndsTheChainForThisPanelOnly)
{
    struct Case
    {
        const char* name;
        gs::WebAnswer answer;
        const char* box;
    };
    // A refusal shows the server's own message. An answer without an entry in "data" counts as
    // unreadable, and an HTTP error as an unreachable server.
    const Case cases[] = {
        {"status 2", {200, R"({"status":2,"message":"Later"})"}, "Later"},
        {"no content", {200, R"({"status":0,"message":"ok","data":[]})"}, web_screens::kUnreadableText},
        {"HTTP 500", {500, "x"}, web_screens::kUnreachableText},
        {"empty content", {200, R"({"status":0,"message":"ok","data":[{"content":""}]})"}, ""},
    };
    size_t asked = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        web.SetFailure(I::kPath, c.answer);
        Open();
        // The count rises by one for each case: a panel gives up after its first failure, and the
        // next panel starts again with text 0.
        ASSERT_TRUE(Answered(++asked));
        Frames(5);
        EXPECT_TRUE(Answered(asked)) << "no second request from this panel";
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        // Nothing may be kept from a failed answer. If something were, the next case's panel would
        // skip this text and ask for another.
        EXPECT_TRUE(bank_screens::IsEmpty(GameGlobals::InfoTexts[0]));
        EXPECT_EQ(Lines(textPage->textList), (std::vector<std::string>{"", ""})) << "empty lines until it arrives";
        CloseBoxes();
        // Removes this case's panel, so that the requests and lines of the next case belong to its
        // own.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(owner.get()));
    }
}

TEST_F(Info, TabsSelectByNameAndTheHomeTabRefillsItsDefaults)
{
    GameGlobals::InfoTexts[0] = S("kept");
    rt::Ref<InfoCenterPanel> panel = Open();
    Click((*panel->tabs)[0]);
    EXPECT_TRUE((*panel->pages)[0]->get_activeSelf());
    EXPECT_EQ(U(home->labelA->GetText()), InfoHomePage::kDefaultA);
    // The second label is filled from the shared home text, while the first and fourth have fixed
    // defaults.
    EXPECT_EQ(U(home->labelB->GetText()), GameGlobals::InfoHomeText);
    EXPECT_EQ(U(home->labelC->GetText()), "");
    EXPECT_EQ(U(home->labelD->GetText()), InfoHomePage::kDefaultD);
    Click((*panel->tabs)[2]);
    EXPECT_FALSE((*panel->pages)[0]->get_activeSelf());
    EXPECT_TRUE((*panel->pages)[2]->get_activeSelf());
    // The mark moves with the choice: the new tab gets the selected sprite and the earlier one
    // loses it.
    EXPECT_EQ(U((*panel->tabs)[2]->GetComponent<UIAtlasSprite>()->GetSpriteName()), I::kSelectedSprite);
    EXPECT_EQ(U((*panel->tabs)[0]->GetComponent<UIAtlasSprite>()->GetSpriteName()), I::kUnselectedSprite);
    // Another name: the tapped object is marked, every page is down.
    GO stray = ButtonChild("Stray", owner);
    AddScript<UIAtlasSprite>(stray);
    // Called directly with an object whose name is not among the tab names, to reach the case
    // where no page matches.
    panel->OnTab(stray);
    EXPECT_EQ(U(stray->GetComponent<UIAtlasSprite>()->GetSpriteName()), I::kSelectedSprite);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE((*panel->pages)[i]->get_activeSelf()) << i;
}

// Builds the feedback form with its history pane. The submit button's sprite and the panel's
// `ready` flag both tell whether the form is locked while a message is on its way.
class Feedback : public BankWorld
{
protected:
    // The two texts are typed in before the first frame. The owner isn't kept, so a second call
    // leaves the earlier panel in the scene beside the new one.
    rt::Ref<FeedbackPanel> Open(const char* message, const char* contact)
    {
        GO owner = MakeChild("Feedback", m_Root);
        rt::Ref<FeedbackPanel> panel = AddScript<FeedbackPanel>(owner);
        panel->submitButton = ButtonChild("Submit", owner);
        AddScript<UIAtlasSprite>(panel->submitButton);
        panel->formPaneButton = ButtonChild("FormPane", owner);
        panel->historyPaneButton = ButtonChild("HistoryPane", owner);
        panel->formPane = MakeChild("Form", owner);
        panel->historyPane = MakeChild("History", owner);
        // Hidden from the start because the pane sends its request when it is first shown;
        // otherwise the request counts of the form's tests would include it.
        panel->historyPane->SetActive(false);
        history = AddScript<FeedbackHistoryPanel>(panel->historyPane);
        history->rows = MakeChild("Rows", panel->historyPane);
        AddScript<UIGridLayout>(history->rows);
        panel->messageInput = InputChild("Message", panel->formPane, message);
        panel->contactInput = InputChild("Contact", panel->formPane, contact);
        panel->categoryButtons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
        for (int i = 0; i < 4; ++i)
            (*panel->categoryButtons)[i] = ButtonChild(C::kFeedbackCategoryNames[i], panel->formPane);
        Frame();
        return panel;
    }
    static std::string SubmitSprite(const rt::Ref<FeedbackPanel>& panel)
    {
        return U(panel->submitButton->GetComponent<UIAtlasSprite>()->GetSpriteName());
    }

    // Belongs to the panel opened last.
    rt::Ref<FeedbackHistoryPanel> history;
};

TEST_F(Feedback, TheFieldsArriveAsTypedAndTheContactInItsCodePage)
{
    // There is no logon here, so the id and key that go into the request are set by hand.
    data->SelfUser->UserId = 1000;
    data->SelfUser->WebKey = S("key-1");
    rt::Ref<FeedbackPanel> panel = Open("a&b=c#d 1+1", "\xE5\xBC\xA0\xE4\xB8\x89");
    Click(panel->submitButton);
    ASSERT_TRUE(Answered(1));
    // The message is escaped as UTF-8, with the space as %20 and the plus as %2B, so that neither
    // can be taken for the other. The contact goes out in another encoding: its six UTF-8 bytes
    // become four, each one escaped.
    EXPECT_EQ(LastTarget(), "/api/feedback?uid=1000&msg=a%26b%3Dc%23d%201%2B1&category=0&contact=%d5%c5%c8%fd&key=key-1")
        << "no category chosen sends 0";
    // Read back as the web side decoded them, which shows that both encodings survive the trip and
    // that the & and = inside the message didn't split it into further fields.
    std::vector<gs::WebFeedback> got = web.Feedbacks();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, "a&b=c#d 1+1");
    EXPECT_EQ(got[0].contact, "\xE5\xBC\xA0\xE4\xB8\x89");
    EXPECT_EQ(got[0].category, "0");
    EXPECT_EQ(BoxText(C::kMessageBoxName), "Thank you, we will answer soon");
    CloseBoxes();

    // A category button by name, and a contact holding a tab.
    Click((*panel->categoryButtons)[2]);
    // The submit button's name is no category, so this call must leave the earlier choice in
    // place.
    panel->OnCategory(panel->submitButton);
    panel->contactInput->GetComponent<UIInput>()->set_value(S("a\tb"));
    Click(panel->submitButton);
    ASSERT_TRUE(Answered(2));
    // The third button sends 3, so the category is the button's index plus one and 0 is left for
    // no choice. In the contact even plain letters are escaped, a as %61. The & on both sides make
    // sure that whole fields are compared.
    EXPECT_NE(LastTarget().find("&category=3&contact=%61%09%62&"), std::string::npos) << LastTarget();
    EXPECT_EQ(web.Feedbacks().at(1).contact, "a\tb");
    // Nothing of the message or contact is written to the log.
    EXPECT_EQ(Logged("a&b"), 0);
    // The contact is looked for in its escaped form, as it would appear if the request's address
    // were logged.
    EXPECT_EQ(Logged("%d5%c5"), 0);
    EXPECT_EQ(Logged(F::kSentLine), 2);
}

TEST_F(Feedback, ASubmitWhileOneIsOnItsWayOnlyShowsTheWaitTextAndEveryAnswerUnlocks)
{
    rt::Ref<FeedbackPanel> panel = Open("hello", "me");
    Click(panel->submitButton);
    // The lock is set during the click itself, with no frame in between, so a second press in the
    // same frame already meets it.
    EXPECT_EQ(SubmitSprite(panel), F::kUnavailableSprite);
    Click(panel->submitButton);
    EXPECT_EQ(BoxText(C::kMessageBoxName), F::kWaitText);
    CloseBoxes();
    ASSERT_TRUE(Answered(1)) << "the second press sent nothing";
    EXPECT_EQ(SubmitSprite(panel), F::kAvailableSprite);
    // The first message's thanks, answered before the next: boxes come one at a time.
    CloseBoxes();

    struct Case
    {
        const char* name;
        gs::WebAnswer answer;
        std::string box;
    };
    // The HTTP 500 case has a body that parses as JSON and still gives the unreachable text, so
    // the HTTP status decides before the body is read. Status 0 without a message counts as
    // unreadable, not as a success.
    const Case cases[] = {
        {"status 4", {200, R"({"status":4,"message":"Too many messages"})"}, "Too many messages"},
        {"not JSON", {200, "oops"}, web_screens::kUnreadableText},
        {"HTTP 500", {500, "{}"}, web_screens::kUnreachableText},
        {"no message", {200, R"({"status":0})"}, web_screens::kUnreadableText},
    };
    // Starts at 1 for the message already answered above.
    size_t asked = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        web.SetFailure(F::kPath, c.answer);
        Click(panel->submitButton);
        ASSERT_TRUE(Answered(++asked));
        // Checked for each kind of answer: one that left the form locked would make the next
        // case's press show the wait text and send nothing.
        EXPECT_TRUE(panel->ready);
        EXPECT_EQ(SubmitSprite(panel), F::kAvailableSprite);
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        EXPECT_EQ(U(panel->messageInput->GetComponent<UIInput>()->get_value()), "hello") << "the inputs keep their texts";
        CloseBoxes();
    }
}

TEST_F(Feedback, EmptyTextsAreRefusedBeforeAnyRequestAndTheHistoryListsTwoKinds)
{
    struct Case
    {
        const char* message;
        const char* contact;
        const char* box;
    };
    for (const Case& c : {Case{"", "me", F::kNoMessageText}, Case{"hi", "", F::kNoContactText}})
    {
        SCOPED_TRACE(c.box);
        rt::Ref<FeedbackPanel> panel = Open(c.message, c.contact);
        Click(panel->submitButton);
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        // A refused form never locks, so the user can fill in the missing text and press again at
        // once.
        EXPECT_TRUE(panel->ready);
        CloseBoxes();
    }
    // Gives a request sent by mistake time to arrive before the list of targets is checked.
    Settled();
    EXPECT_TRUE(web.Targets().empty());

    // The history pane: its request goes when it first shows; kinds 1 and 2 get rows, 3 none.
    rt::Ref<FeedbackPanel> panel = Open("hi", "me");
    Click(panel->historyPaneButton);
    // The pane became active with the click; this frame lets it start and send its request.
    Frame();
    ASSERT_TRUE(Answered(1));
    // Only the path is compared; the query behind the "?" is cut off.
    EXPECT_EQ(LastTarget().substr(0, LastTarget().find('?')), FeedbackHistoryPanel::kPath);
    EXPECT_EQ(ChildTexts(history->rows, "First"), (std::vector<std::string>{"The table froze", "Fixed, thank you"}));
    EXPECT_EQ(ChildTexts(history->rows, "Second"), (std::vector<std::string>{"2026-12-01", "2026-12-02"}));
    rt::Ref<OlvexEngine::Transform> rows = history->rows->get_transform();
    // Stops the test here if a row is missing, since the lines below reach for both children by
    // index.
    ASSERT_EQ(rows->get_childCount(), 2);
    // Each kind has its own prefab: kind 1 becomes a question row and kind 2 an answer row, in the
    // order of the answer's list.
    EXPECT_EQ(U(rows->GetChild(0)->get_gameObject()->get_name()), C::InstanceName("Question"));
    EXPECT_EQ(U(rows->GetChild(1)->get_gameObject()->get_name()), C::InstanceName("Answer"));
    Click(panel->formPaneButton);
    EXPECT_TRUE(panel->formPane->get_activeSelf());
    EXPECT_FALSE(panel->historyPane->get_activeSelf());
}
} // namespace
} // namespace bank_test
