// Table chat: the seat bubble's width, phrase codes shown as the receiver's phrase in the sender's
// voice, the three-second hide that a later message does not move, a sender the room does not
// list, the quick-chat panel's typed line and phrase items, and the toggle button.
#include "Game/App/GameData.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"

namespace table_widgets_test
{
namespace
{
namespace C = ContentNames;
constexpr uint32_t kOwnUser = 100;

// Gives each test its own user list, with the own user in chair 0 and gender 1, and an empty send
// queue. Incoming chat is raised as a network event, and outgoing chat is read from the queue, so
// no connection is needed.
class Chat : public TableWidgetWorld
{
protected:
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        NetSendQueue::Clear();
        // The current data is kept aside and put back in TearDown, because GameData::Instance is
        // shared by the whole process.
        m_SavedData = GameData::Instance;
        data = rt::New<GameData>();
        data->SelfUser = rt::New<SelfUserInfo>();
        data->SelfUser->UserId = kOwnUser;
        GameData::Instance = data;
        NetManager::Instance = AddScript<NetManager>(MakeObject("Net"), false);
        // The panel and its phrase list are static too. Cleared here, they cannot carry over from
        // an earlier test, and a test that needs phrases has to build a panel first.
        QuickChatPanel::Instance = nullptr;
        QuickChatPanel::CurrentPhrases = nullptr;
        Player(kOwnUser, 0, 1);
    }
    void TearDown() override
    {
        NetSendQueue::Clear();
        NetManager::Instance = nullptr;
        QuickChatPanel::Instance = nullptr;
        QuickChatPanel::CurrentPhrases = nullptr;
        GameData::Instance = m_SavedData;
        TableWidgetWorld::TearDown();
    }
    // Adds a user to the room's list, where the chat code looks up a sender's chair and gender.
    // For the own user it also records the own chair.
    void Player(uint32_t user, uint16_t chair, int32_t gender)
    {
        rt::Ref<GamePlayer> player = rt::New<GamePlayer>();
        player->UserId = user;
        player->ChairId = chair;
        player->FlagA = gender;
        data->get_RoomUsers()->Add(player);
        if (user == kOwnUser)
            data->get_RoomUsers()->OwnChair = chair;
    }
    // Takes a table position, not a chair; callers convert with Position(). The sprite sits on the
    // bubble's own object because WidthOf() reads the background's width there. The closing frame
    // lets the script start, after which the bubble is hidden.
    rt::Ref<ChatBubble> Bubble(int32_t position)
    {
        GO go = MakeChild(("Bubble" + std::to_string(position)).c_str(), m_Root);
        AddScript<UIAtlasSprite>(go); // the background
        rt::Ref<ChatBubble> bubble = AddScript<ChatBubble>(go);
        bubble->seatPosition = position;
        bubble->textLabel = AddScript<UILabel>(MakeChild("Text", go));
        Frame();
        return bubble;
    }
    // The item prefab is registered before the panel's first frame, since the panel fills its grid
    // from it when it starts. The panel comes back hidden, so a test activates it before use.
    rt::Ref<QuickChatPanel> Panel()
    {
        GO item = Prefab(C::kQuickChatItemPrefab, "PhraseItem");
        AddScript<QuickChatPhraseItem>(item)->label = AddScript<UILabel>(MakeChild("Label", item));
        GO go = MakeChild("QuickChat", m_Root);
        rt::Ref<QuickChatPanel> panel = AddScript<QuickChatPanel>(go);
        panel->sendButton = MakeChild("Send", go);
        panel->textInput = AddScript<UIInput>(MakeChild("Input", go));
        panel->phraseGrid = MakeChild("Grid", go);
        AddScript<UIGridLayout>(panel->phraseGrid);
        Frame();
        return panel;
    }
    // Delivers a line as if it had come from the server. The bytes are copied without a length
    // check, so the text must fit the record's buffer.
    static void Say(uint32_t user, const std::string& text)
    {
        rt::Ref<CMD_GR_UserChat> record = rt::New<CMD_GR_UserChat>();
        record->UserId = user;
        for (size_t i = 0; i < text.size(); ++i)
            (*record->Text)[int32_t(i)] = uint8_t(text[i]);
        NetEvents::RaiseUserChat(record);
    }
    // The texts of the table chats queued for the server.
    static std::vector<std::string> SentChats()
    {
        // Dequeuing empties the queue, so each call returns just the chats sent since the last
        // one.
        std::vector<std::string> texts;
        while (rt::Ref<ByteArray> frame = NetSendQueue::Dequeue())
        {
            const uint8_t* b = frame->Items();
            EXPECT_EQ(b[4] | (b[5] << 8), 401);
            EXPECT_EQ(b[6] | (b[7] << 8), 200);
            // The body starts after 8 header bytes, and its first two bytes hold the text's
            // length, low byte first. The text itself begins 14 bytes into the body, at byte 22 of
            // the frame: "see you" has length 7 and fills bytes 22 to 28.
            const int length = b[8] | (b[9] << 8);
            texts.emplace_back(reinterpret_cast<const char*>(b + 8 + 14), size_t(length));
        }
        return texts;
    }
    // The first argument is the viewer's chair, which is the 0 that SetUp gives the own user.
    static int32_t Position(uint16_t chair) { return CardFace::CurrentRules()->SeatPosition(0, chair); }
    static int32_t WidthOf(const rt::Ref<ChatBubble>& bubble)
    {
        return bubble->get_gameObject()->GetComponent<UIAtlasSprite>()->GetWidth();
    }

    rt::Ref<GameData> data;
    rt::Ref<GameData> m_SavedData;
};

TEST_F(Chat, ABubbleShowsItsSeatsLineWithAWidthByLength)
{
    Player(201, 1, 0);
    rt::Ref<ChatBubble> bubble = Bubble(Position(1));
    rt::Ref<ChatBubble> other = Bubble(Position(2));
    EXPECT_FALSE(bubble->get_gameObject()->get_activeSelf()) << "hidden until someone speaks";
    // The widths fit 100 plus 30 for each character: ten give 400, two give 160 and none gives
    // 100. An empty line still opens the bubble. With the longest text first, the later cases also
    // show that the width shrinks again.
    const struct
    {
        std::string text;
        int32_t width;
    } cases[] = {{"0123456789", 400}, {"", 100}, {"hi", 160}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Say(201, c.text);
        EXPECT_TRUE(bubble->get_gameObject()->get_activeSelf());
        EXPECT_EQ(U(bubble->textLabel->GetText()), c.text);
        EXPECT_EQ(WidthOf(bubble), c.width);
    }
    EXPECT_FALSE(other->get_gameObject()->get_activeSelf()) << "another seat's bubble stays hidden";
}

// Two genders are at work: the receiver's, 1, picks the phrase list, while the sender's, 0, picks
// the voice clip.
TEST_F(Chat, APhraseCodeShowsTheReceiversPhraseInTheSendersVoice)
{
    SoundPlayerWith("phrase_f_5");
    Player(201, 1, 0);
    // Built for its effect on the shared phrase list, which SetUp left null; the returned panel is
    // not needed.
    Panel(); // the own gender is 1: list B
    rt::Ref<ChatBubble> bubble = Bubble(Position(1));
    Say(201, QuickChatPanel::PhraseCode(5));
    EXPECT_EQ(U(bubble->textLabel->GetText()), QuickChatPanel::kPhrasesB[5]);
    EXPECT_EQ(PlayedEffects(), (std::vector<std::string>{"phrase_f_5"}));

    // Forgets the first clip, so the last check sees only what code 6 plays.
    PlayedEffects().clear();
    // The list has six phrases, 0 to 5, so 6 is the first index past its end.
    Say(201, QuickChatPanel::PhraseCode(6));
    EXPECT_EQ(U(bubble->textLabel->GetText()), "[phrase:6]") << "beyond the list: the text as it came";
    EXPECT_TRUE(PlayedEffects().empty());
}

TEST_F(Chat, ASecondLineTwoSecondsLaterHidesOneSecondAfterItShows)
{
    Player(201, 1, 0);
    rt::Ref<ChatBubble> bubble = Bubble(Position(1));
    Say(201, "first");
    // The first line sets the hide for frame 96 and the second arrives at frame 64. The bubble is
    // still shown at 64 + 30 = 94 and hidden at 97, so the second line does not restart the three
    // seconds.
    Frames(2 * 32);
    Say(201, "second");
    Frames(32 - 2);
    EXPECT_TRUE(bubble->get_gameObject()->get_activeSelf());
    Frames(3);
    EXPECT_FALSE(bubble->get_gameObject()->get_activeSelf()) << "the first line's hide";
}

TEST_F(Chat, ALineFromSomeoneTheRoomDoesNotListShowsNothing)
{
    rt::Ref<ChatBubble> bubble = Bubble(Position(1));
    // The failed lookup raises out of the event itself, and it happens before the bubble is
    // touched, which therefore stays hidden.
    EXPECT_EQ(RaisedBy([] { Say(999, "who?"); }).type, "System.Collections.Generic.KeyNotFoundException");
    EXPECT_FALSE(bubble->get_gameObject()->get_activeSelf());
}

TEST_F(Chat, TheQuickChatPanelSendsTypedLinesAndPhrases)
{
    EXPECT_EQ(QuickChatPanel::OwnGender(), 1);
    rt::Ref<QuickChatPanel> panel = Panel();
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf()) << "built hidden";
    rt::Ref<OlvexEngine::Transform> grid = panel->phraseGrid->get_transform();
    // One item for each phrase, in list order, so a child's index is also its phrase index.
    ASSERT_EQ(grid->get_childCount(), 6);
    EXPECT_EQ(U(grid->GetChild(5)->get_gameObject()->GetComponent<QuickChatPhraseItem>()->label->GetText()),
              QuickChatPanel::kPhrasesB[5]);

    panel->get_gameObject()->SetActive(true);
    Click(panel->sendButton);
    EXPECT_TRUE(SentChats().empty()) << "an empty line sends nothing";
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf());

    panel->textInput->set_value(S("see\nyou"));
    Click(panel->sendButton);
    // The line break typed in the middle goes out as a space. After the send the input is emptied
    // and the panel is hidden, ready to be opened again.
    EXPECT_EQ(SentChats(), (std::vector<std::string>{"see you"}));
    EXPECT_EQ(U(panel->textInput->get_value()), "");
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());

    panel->get_gameObject()->SetActive(true);
    Frame(); // the items start once the panel is shown
    Click(grid->GetChild(3)->get_gameObject());
    // An item sends the code and not its words, so that each receiver can show the phrase from
    // their own list.
    EXPECT_EQ(SentChats(), (std::vector<std::string>{"[phrase:3]"}));
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
}

// A code counts only with its brackets and at least one digit, and -1 means none was found. The
// index is not checked against the list: 12 is returned although there are six phrases, and the
// bubble deals with the range when it shows the text.
TEST_F(Chat, PhraseCodesAreFoundInsideTextsAndOnlyThere)
{
    const struct
    {
        const char* text;
        int32_t index;
    } cases[] = {{"[phrase:0]", 0}, {"say [phrase:12] now", 12}, {"phrase 3", -1}, {"[phrase:]", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(QuickChatPanel::PhraseIndexOf(c.text), c.index) << c.text;
}

TEST_F(Chat, AToggleButtonFlipsItsTarget)
{
    GO button = MakeChild("Toggle", m_Root);
    rt::Ref<ObjectToggleButton> toggle = AddScript<ObjectToggleButton>(button);
    toggle->target = MakeChild("Target", m_Root);
    toggle->target->SetActive(false);
    Frame();
    Click(button);
    EXPECT_TRUE(toggle->target->get_activeSelf());
    Click(button);
    EXPECT_FALSE(toggle->target->get_activeSelf());
}
} // namespace
} // namespace table_widgets_test

namespace table_widgets_test
{
namespace
{
// Reuses the chat fixture's user data and queue, but its Panel() hides the base class's and builds
// the other kind of panel.
class Bugle : public Chat
{
protected:
    rt::Ref<BuglePanel> Panel(const std::string& name = BuglePanel::kObjectName)
    {
        // Some tests build several panels in a row, so the static reference to the previous one is
        // dropped first.
        BuglePanel::Instance = nullptr;
        GO go = MakeChild(name.c_str(), m_Root);
        rt::Ref<BuglePanel> panel = AddScript<BuglePanel>(go);
        panel->sendButton = MakeChild("Send", go);
        panel->textInput = AddScript<UIInput>(MakeChild("Input", go));
        // Two buttons that differ in name: the first bears one of the known phrase names, the
        // second does not. Both have a label, so the name alone decides whether a click counts.
        panel->phraseButtons = rt::NewArray<GO>(2);
        (*panel->phraseButtons)[0] = MakeChild(BuglePanel::kPhraseButtonNames[2], go);
        AddScript<UILabel>((*panel->phraseButtons)[0])->SetText(S("Anyone for a game?"));
        (*panel->phraseButtons)[1] = MakeChild("NotAPhrase", go);
        AddScript<UILabel>((*panel->phraseButtons)[1])->SetText(S("ignored"));
        Frame();
        return panel;
    }
};

TEST_F(Bugle, AnEmptyLineKeepsThePanelAndAnySendClosesItEvenOffline)
{
    rt::Ref<BuglePanel> panel = Panel();
    GO go = panel->get_gameObject();
    Click(panel->sendButton);
    // The frame gives a destroy time to take effect; without it, a panel that closed wrongly could
    // still pass as alive.
    Frame();
    EXPECT_TRUE(screens_test::Alive(go)) << "nothing typed: nothing happens";

    panel->textInput->set_value(S("hello all"));
    Click(panel->sendButton);
    Frame();
    EXPECT_EQ(NetSendQueue::get_Count(), 0) << "offline: nothing is sent";
    // Unlike the quick-chat panel, which is hidden after a send, this one is destroyed.
    EXPECT_FALSE(screens_test::Alive(go));
}

// A panel opened from its prefab is a copy whose name has the copy suffix; a send closes it too.
TEST_F(Bugle, ACopyOfThePrefabClosesAfterASend)
{
    rt::Ref<BuglePanel> panel = Panel(std::string(BuglePanel::kObjectName) + "(Clone)");
    GO go = panel->get_gameObject();
    // The input is left empty, so the phrase button is enough to send and close without a typed
    // line.
    Click((*panel->phraseButtons)[0]);
    Frame();
    EXPECT_FALSE(screens_test::Alive(go));
}

// The panel halves at every table, its phrase items only at table C.
TEST_F(Bugle, AtACardTableThePanelShowsAtHalfScaleAndItsItemsOnlyAtTableC)
{
    const struct
    {
        SceneController alive;
        float panel, item;
    } cases[] = {
        {SceneController::Lobby, 2.0f, 2.0f},
        {SceneController::TableA, 1.0f, 2.0f},
        {SceneController::TableB, 1.0f, 2.0f},
        {SceneController::TableC, 1.0f, 1.0f},
        {SceneController::TableD, 1.0f, 2.0f},
    };
    AddManager(); // the scene's panel manager answers which controllers live
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.alive));
        m_Controllers.alive = c.alive;
        BuglePanel::Instance = nullptr;
        GO go = MakeChild(BuglePanel::kObjectName, m_Root);
        // Panel and item both start at 2, so a halved one reads 1 and an untouched one still reads
        // 2.
        go->get_transform()->set_localScale(OlvexEngine::Vector3(2.0f, 2.0f, 1.0f));
        rt::Ref<BuglePanel> panel = AddScript<BuglePanel>(go);
        panel->sendButton = MakeChild("Send", go);
        // The item hangs from the root and not from the panel, and the two local scales are
        // compared separately.
        GO itemObject = MakeChild("Item", m_Root);
        itemObject->get_transform()->set_localScale(OlvexEngine::Vector3(2.0f, 2.0f, 1.0f));
        AddScript<BuglePhraseItem>(itemObject);
        Frame();
        const OlvexEngine::Vector3 panelScale = go->get_transform()->get_localScale();
        const OlvexEngine::Vector3 itemScale = itemObject->get_transform()->get_localScale();
        EXPECT_EQ(panelScale.x, c.panel);
        EXPECT_EQ(panelScale.y, c.panel);
        // Halving covers x and y; z does not go to 0.5 but to 0, while an unscaled object keeps
        // its 1.
        EXPECT_EQ(panelScale.z, c.panel == 2.0f ? 1.0f : 0.0f);
        EXPECT_EQ(itemScale.x, c.item);
        EXPECT_EQ(itemScale.y, c.item);
        EXPECT_EQ(itemScale.z, c.item == 2.0f ? 1.0f : 0.0f);
        Frame();
    }
}

TEST_F(Bugle, APhraseButtonOfAKnownNameBecomesTheLastPhrase)
{
    const struct
    {
        int button;
        const char* last;
    } cases[] = {{0, "Anyone for a game?"}, {1, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        // A new panel for each case, since a click on a phrase button sends and destroys the
        // panel.
        rt::Ref<BuglePanel> panel = Panel();
        Click((*panel->phraseButtons)[c.button]);
        // Read before the next frame, while the clicked panel's fields can still be looked at. The
        // button with the unknown name leaves the phrase empty although its label has text.
        EXPECT_EQ(U(panel->lastPhrase), c.last);
        Frame();
    }
}
} // namespace
} // namespace table_widgets_test
