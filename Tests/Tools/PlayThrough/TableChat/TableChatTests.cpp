// A play-through of the real client chatting at table D: the player logs on and enters the
// kind-333 room, whose server seats it at the table. A finger opens the table's menu, its chat
// button opens the quick-chat panel with the six phrases of the own gender's list, a line typed through the
// shell's keyboard goes out by the send button as one table chat (401/200), and the server's echo
// shows the line in the bubble above the own seat, the panel hidden again. Once that bubble has
// hidden itself, a finger on a phrase sends its phrase code and the bubble shows the phrase.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Handle.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

constexpr const char* kTyped = "hello table";
constexpr int32_t kPhrase = 2;
const std::string kPhraseObject = "Phrase" + std::to_string(kPhrase);
// The own seat's view position: the bubble above it.
const std::string kOwnBubble = std::string(C::kChatBubblePrefix) + "1";

struct BubbleSeen
{
    std::string text = "(not shown)";
    int32_t width = -1;
    int32_t printedWidth = -1; // the text label's, once laid out: it takes the width of its text
};

struct Seen
{
    RunResult result;
    std::vector<std::string> phrases;   // the panel's items' texts, by index
    std::vector<std::string> chats;     // the texts of the 401/200 the server received, in order
    BubbleSeen typed, phrase;
    bool panelHiddenAfterSend = false;
    std::string inputAfterSend = "(not read)";
    int otherBubblesShown = -1;
};
Seen s_Seen;
rt::Handle<TableControllerD> s_Table;

rt::Ref<rt::String> T(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

std::string Text(const rt::Ref<UILabel>& label)
{
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : std::string("(none)");
}

// The texts of the table chats the server received (text length at 0, the text from 14 on).
std::vector<std::string> ChatTexts(ClientRun& r)
{
    std::vector<std::string> texts;
    for (const gs::ReceivedFrame& f : r.Server()->Frames())
        if (f.main == 401 && f.sub == 200 && f.payload.size() >= 14)
        {
            const size_t length = size_t(f.payload[0]) | size_t(f.payload[1]) << 8;
            texts.emplace_back(f.payload.begin() + 14, f.payload.begin() + 14 + std::min(length, f.payload.size() - 14));
        }
    return texts;
}

// The own seat's bubble as it shows, once it shows `text`.
bool ReadOwnBubble(const std::string& text, BubbleSeen* seen)
{
    rt::Ref<OlvexEngine::GameObject> bubble = NamedObject(kOwnBubble);
    rt::Ref<ChatBubble> chat = bubble ? bubble->GetComponent<ChatBubble>() : nullptr;
    if (!chat || Text(chat->textLabel) != text)
        return false;
    seen->text = Text(chat->textLabel);
    seen->width = bubble->GetComponent<UIWidgetBase>()->GetWidth();
    int shown = 0;
    for (int32_t p = 2; p <= 3; ++p)
        shown += NamedObject(std::string(C::kChatBubblePrefix) + std::to_string(p)) ? 1 : 0;
    s_Seen.otherBubblesShown = shown;
    return true;
}

class TableChat : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreenAtOnePixel; // it compares no capture
            ThenLogOnToLobby(run);
            ThenEnterRoom(run, 333);
            run.Then("table D", [](ClientRun& r) {
                rt::Ref<TableControllerD> table = TableControllerD::get_Instance();
                if (Engine().LoadedLevelName() != C::kTableSceneD || !table || r.RoomConnection() == 0)
                    return false;
                s_Table = table;
                return true;
            }, 20.0);
            run.ThenTap("MenuButton");
            run.ThenWaitForObject(C::kTableChatButton);
            run.ThenTap(C::kTableChatButton);
            run.Then("the quick-chat panel with its phrases", [](ClientRun&) {
                rt::Ref<QuickChatPanel> panel = QuickChatPanel::get_Instance();
                if (!panel || !panel->get_gameObject()->get_activeInHierarchy())
                    return false;
                rt::Ref<OlvexEngine::Transform> grid = panel->phraseGrid->get_transform();
                s_Seen.phrases.assign(size_t(grid->get_childCount()), "(no item)");
                for (int32_t i = 0; i < grid->get_childCount(); ++i)
                {
                    rt::Ref<OlvexEngine::GameObject> item = grid->GetChild(i)->get_gameObject();
                    rt::Ref<QuickChatPhraseItem> phrase = item->GetComponent<QuickChatPhraseItem>();
                    if (!phrase || phrase->index < 0 || phrase->index >= int32_t(s_Seen.phrases.size()))
                        continue;
                    s_Seen.phrases[size_t(phrase->index)] = Text(phrase->label);
                    // Named for the finger that taps it later.
                    if (phrase->index == kPhrase)
                        item->set_name(T(kPhraseObject));
                }
                return true;
            });
            run.ThenType(TablePrefabNames::kTextInput, kTyped);
            run.ThenTap(TablePrefabNames::kSendButton);
            run.Then("the server hears the line", [](ClientRun& r) {
                if (r.ServerReceived(401, 200) < 1)
                    return false;
                rt::Ref<QuickChatPanel> panel = QuickChatPanel::get_Instance();
                s_Seen.panelHiddenAfterSend = !panel->get_gameObject()->get_activeSelf();
                s_Seen.inputAfterSend = rt::StringToUtf8(panel->TypedText().get());
                return true;
            }, 5.0);
            run.Then("the own bubble shows the line", [](ClientRun&) { return ReadOwnBubble(kTyped, &s_Seen.typed); }, 5.0);
            run.Then("the line is laid out in the bubble", [](ClientRun&) {
                rt::Ref<OlvexEngine::GameObject> bubble = NamedObject(kOwnBubble);
                rt::Ref<ChatBubble> chat = bubble ? bubble->GetComponent<ChatBubble>() : nullptr;
                s_Seen.typed.printedWidth = chat ? chat->textLabel->GetWidth() : -1;
                return s_Seen.typed.printedWidth > 0;
            }, 2.0);
            // The bubble hides itself three of the game's seconds after it showed.
            run.Then("the own bubble hides", [](ClientRun&) { return !NamedObject(kOwnBubble); }, 30.0);
            run.ThenTap(C::kTableChatButton);
            run.ThenWaitForObject(kPhraseObject);
            run.ThenTap(kPhraseObject);
            run.Then("the server hears the phrase", [](ClientRun& r) {
                if (r.ServerReceived(401, 200) < 2)
                    return false;
                s_Seen.chats = ChatTexts(r);
                return true;
            }, 5.0);
            run.Then("the own bubble shows the phrase", [](ClientRun&) {
                return ReadOwnBubble(QuickChatPanel::kPhrasesB[kPhrase], &s_Seen.phrase);
            }, 5.0);
            ThenLeaveTable(run, [] { s_Table = nullptr; });
        }, 120.0);
    }
    void SetUp() override
    {
        ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log;
    }
};

TEST_F(TableChat, TheMenusChatButtonOpensThePanelWithTheOwnListsPhrases)
{
    std::vector<std::string> expected(QuickChatPanel::kPhrasesB, QuickChatPanel::kPhrasesB + QuickChatPanel::kPhraseCount);
    EXPECT_EQ(s_Seen.phrases, expected) << "the loopback player's gender is 1: list B";
}

TEST_F(TableChat, ATypedLineAndAPhraseGoOutAsTableChatsAndShowAboveTheOwnSeat)
{
    EXPECT_EQ(s_Seen.chats, (std::vector<std::string>{kTyped, QuickChatPanel::PhraseCode(kPhrase)}));
    EXPECT_TRUE(s_Seen.panelHiddenAfterSend);
    EXPECT_EQ(s_Seen.inputAfterSend, "") << "the typed line is cleared once sent";
    EXPECT_EQ(s_Seen.typed.text, kTyped);
    EXPECT_EQ(s_Seen.typed.width, ChatBubble::WidthFor(int32_t(std::string(kTyped).size())));
    EXPECT_GT(s_Seen.typed.printedWidth, 0) << "the line is printed, not laid out into no room";
    EXPECT_EQ(s_Seen.phrase.text, QuickChatPanel::kPhrasesB[kPhrase]);
    EXPECT_EQ(s_Seen.otherBubblesShown, 0) << "only the sender's bubble shows";
}
} // namespace
} // namespace playthrough
