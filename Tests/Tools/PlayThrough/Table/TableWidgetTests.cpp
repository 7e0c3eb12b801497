// A play-through of the real client over the writer's data with the table's widgets made from the
// prefabs of its resources table: every table prefab loads with its behaviour and the references
// the writer set; in a table scene, a board of widgets (a dealt hand in two groups, a discard row
// of twelve cards, a meld stack, a seat's turn clock with its claim announcement, a claim options
// popup and a round result with the winner's hand) is drawn in both card-face styles and each
// frame is compared with the project's reference capture.
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Screens/Table/VoiceControls.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/EngineAPI/WebRequests.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
using GO = rt::Ref<OlvexEngine::GameObject>;
using OlvexEngine::Vector3;

constexpr int kWidth = 320, kHeight = 480;
constexpr const char* kBoardName = "WidgetBoard";

struct Capture
{
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
};

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    std::map<std::string, std::string> wrongPrefabs; // path -> what was wrong
    bool atlasesLoaded = false;
    bool atlasesDiffer = false;
    std::string scene;
    Capture styles[2];
    std::string faceAtlas[2]; // the atlas the hand's first face drew with, by style
    std::string clockText = "(not read)";
};
Observed s_Seen;

rt::Ref<rt::String> T(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

GO Prefab(const char* path)
{
    return GO(rt::As<OlvexEngine::GameObject>(
        OlvexEngine::Resources::Load(T(path), OlvexEngine::TypeOf<OlvexEngine::GameObject>()).get()));
}

bool Alive(const rt::Ref<OlvexEngine::Object>& object)
{
    return OlvexEngine::Object::op_Implicit(object.get());
}

// The object at `path` under `root`, or null.
GO Child(const GO& root, const std::string& path)
{
    rt::Ref<OlvexEngine::Transform> found = root->get_transform()->Find(T(path));
    return found ? found->get_gameObject() : nullptr;
}

// Every table prefab loads, with its behaviour and the references its view needs.
void CheckPrefabs()
{
    auto wrong = [](const char* path, const char* what) { s_Seen.wrongPrefabs[path] = what; };
    for (const char* path : C::kTablePrefabs)
        if (!Prefab(path))
            wrong(path, "no game object");
    auto faces = [](const GO& go, auto view) { return view && Alive(view->faceObject) && Alive(view->secondFaceObject); };
    if (GO card = Prefab(C::kCardPrefab); !card || !faces(card, card->GetComponent<CardView>()))
        wrong(C::kCardPrefab, "no card view with both faces");
    if (GO hand = Prefab(C::kHandCardPrefab); !hand || !faces(hand, hand->GetComponent<HandCardView>()))
        wrong(C::kHandCardPrefab, "no hand card view with both faces");
    if (GO mark = Prefab(C::kSelectionMarkPrefab); !mark || !mark->GetComponent<UIAtlasSprite>())
        wrong(C::kSelectionMarkPrefab, "no mark sprite");
    if (GO popup = Prefab(C::kClaimOptionsPrefab))
    {
        rt::Ref<ClaimOptionsPanel> panel = popup->GetComponent<ClaimOptionsPanel>();
        if (!panel || !Alive(panel->passButton) || !Alive(panel->optionsRoot) || !Alive(panel->headerObject) ||
            !Child(panel->headerObject, C::kClaimHeaderSprites[0]) || !Child(panel->headerObject, C::kClaimHeaderSprites[1]))
            wrong(C::kClaimOptionsPrefab, "no options panel with its header sprites, entries' root and pass button");
    }
    if (GO entry = Prefab(C::kClaimOptionPrefab); !entry || !entry->GetComponent<ClaimOptionButton>() ||
                                                   !Child(entry, C::kClaimOptionLabel))
        wrong(C::kClaimOptionPrefab, "no option button with its label sprite");
    if (GO confirm = Prefab(C::kClaimConfirmPrefab))
    {
        rt::Ref<ClaimConfirmPrompt> prompt = confirm->GetComponent<ClaimConfirmPrompt>();
        if (!prompt || !Alive(prompt->confirmButton) || !Alive(prompt->declineButton) || prompt->requestMode != 102)
            wrong(C::kClaimConfirmPrefab, "no confirm prompt with both buttons at mode 102");
    }
    if (GO result = Prefab(C::kRoundResultPrefab))
    {
        rt::Ref<RoundResultPanel> panel = result->GetComponent<RoundResultPanel>();
        bool rows = true;
        for (int row = 0; row < kResultRowCount; ++row)
            for (const char* label : C::kResultRowLabels)
                rows = rows && Child(result, C::kResultRowPrefix + std::to_string(row) + "/" + label);
        if (!panel || !rows || !panel->countLabel || !panel->totalLabel || !Alive(panel->handArea) ||
            !Alive(panel->cardImage1) || !Alive(panel->button3))
            wrong(C::kRoundResultPrefab, "no round result with its rows, labels, hand area and buttons");
    }
    if (GO list = Prefab(C::kSettlementPrefab))
    {
        rt::Ref<SettlementListPopup> popup = list->GetComponent<SettlementListPopup>();
        if (!popup || !Alive(popup->listRoot) || !popup->labelFont || !popup->totalLabel || !popup->rows)
            wrong(C::kSettlementPrefab, "no settlement list with its root, font, total and rows");
    }
    if (GO bubble = Prefab(C::kChatBubblePrefab); !bubble || !bubble->GetComponent<ChatBubble>() ||
                                                    !bubble->GetComponent<ChatBubble>()->textLabel)
        wrong(C::kChatBubblePrefab, "no chat bubble with its text");
    if (GO chat = Prefab(C::kQuickChatPrefab))
    {
        rt::Ref<QuickChatPanel> panel = chat->GetComponent<QuickChatPanel>();
        if (!panel || !panel->textInput || !Alive(panel->sendButton) || !Alive(panel->phraseGrid))
            wrong(C::kQuickChatPrefab, "no quick-chat panel with its input, send button and grid");
    }
    if (GO item = Prefab(C::kQuickChatItemPrefab); !item || !item->GetComponent<QuickChatPhraseItem>() ||
                                                     !item->GetComponent<QuickChatPhraseItem>()->label)
        wrong(C::kQuickChatItemPrefab, "no phrase item with its label");
    if (GO bugle = Prefab(C::kBuglePrefab))
    {
        rt::Ref<BuglePanel> panel = bugle->GetComponent<BuglePanel>();
        bool named = panel && panel->phraseButtons && panel->phraseButtons->Length() == 4;
        for (int i = 0; named && i < 4; ++i)
            named = rt::StringToUtf8((*panel->phraseButtons)[i]->get_name().get()) == BuglePanel::kPhraseButtonNames[i];
        if (!named || !panel->textInput || rt::StringToUtf8(bugle->get_name().get()) != BuglePanel::kObjectName)
            wrong(C::kBuglePrefab, "no bugle panel under its name with its four named phrase buttons");
    }
    if (GO voice = Prefab(C::kVoicePanelPrefab))
    {
        rt::Ref<VoiceTalkPanel> panel = voice->GetComponent<VoiceTalkPanel>();
        if (!panel || !Alive(panel->talkButton) || !Alive(panel->muteButton) || !panel->muteButtonLabel ||
            !panel->statusLabel)
            wrong(C::kVoicePanelPrefab, "no talk panel with its buttons and labels");
    }
    if (GO mark = Prefab(C::kVoiceMarkPrefab); !mark || !mark->GetComponent<VoiceMuteIndicator>() ||
                                                 !Alive(mark->GetComponent<VoiceMuteIndicator>()->mutedMark))
        wrong(C::kVoiceMarkPrefab, "no voice mark with its muted mark");
    if (GO clock = Prefab(C::kTurnClockPrefab))
    {
        rt::Ref<TurnCountdown> turn = clock->GetComponent<TurnCountdown>();
        if (!turn || !Alive(turn->labelObject) || turn->warnAt != 5 || !turn->hideWhenDone ||
            rt::StringToUtf8(turn->warningSound.get()) != C::kCountdownWarning || clock->get_activeSelf())
            wrong(C::kTurnClockPrefab, "no hidden turn clock with its label and warning");
    }
    if (GO ready = Prefab(C::kReadyCountdownPrefab); !ready || !ready->GetComponent<ReadyCountdown>() ||
                                                       ready->GetComponent<ReadyCountdown>()->startCount != 5)
        wrong(C::kReadyCountdownPrefab, "no ready countdown from 5");
    if (GO row = Prefab(C::kDiscardRowPrefab); !row || !row->GetComponent<DiscardPileView>() ||
                                                 row->GetComponent<DiscardPileView>()->nextX != DiscardPileView::kFirstX)
        wrong(C::kDiscardRowPrefab, "no discard row starting at its first x");
    if (GO meld = Prefab(C::kMeldRowPrefab); !meld || !meld->GetComponent<MeldRowView>())
        wrong(C::kMeldRowPrefab, "no meld row");
    if (GO mark = Prefab(C::kAnnouncementPrefab); !mark || !mark->GetComponent<ClaimAnnouncement>() ||
                                                    !mark->GetComponent<ClaimAnnouncement>()->sprite || mark->get_activeSelf())
        wrong(C::kAnnouncementPrefab, "no hidden announcement with its sprite");
    if (GO counter = Prefab(C::kSeatCounterPrefab); !counter || !counter->GetComponent<SeatCounterLabel>() ||
                                                      !Child(counter, SeatCounterLabel::kLabelChild))
        wrong(C::kSeatCounterPrefab, "no seat counter with its label child");
    if (GO bar = Prefab(C::kRoomBarPrefab); !bar || !bar->GetComponent<RoomInfoBar>() ||
                                              !bar->GetComponent<RoomInfoBar>()->countersLabel)
        wrong(C::kRoomBarPrefab, "no room bar with its counters");
    if (GO dots = Prefab(C::kWaitingDotsPrefab); !dots || !dots->GetComponent<WaitingDotsLabel>() ||
                                                   !dots->GetComponent<WaitingDotsLabel>()->label)
        wrong(C::kWaitingDotsPrefab, "no waiting dots with their label");
}

GO Place(const GO& parent, const char* prefab, float x, float y, float scale = 1.0f)
{
    GO go = UITools::InstantiateUnder(parent, Prefab(prefab));
    go->get_transform()->set_localPosition(Vector3(x, y, 0.0f));
    go->get_transform()->set_localScale(Vector3(scale, scale, 1.0f));
    return go;
}

// The board of widgets, as the table controllers drive them, under the scene's UI root.
void BuildBoard()
{
    GO root = OlvexEngine::GameObject::Find(T(C::kUIRoot));
    GO board = rt::New<OlvexEngine::GameObject>(T(kBoardName));
    board->get_transform()->set_parent(root->get_transform());
    board->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    board->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    UITools::NotifyParentChanged(board);

    // The dealt hand: two groups, the second card picked.
    const int32_t hand[2][3] = {{0x01, 0x02, 0x12}, {0x25, 0x27, 0}};
    for (int group = 0; group < 2; ++group)
    {
        GO column = rt::New<OlvexEngine::GameObject>(T("HandGroup" + std::to_string(group)));
        column->get_transform()->set_parent(board->get_transform());
        column->get_transform()->set_localPosition(Vector3(-130.0f + 150.0f * float(group), -180.0f, 0.0f));
        column->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        for (int i = 0; i < 3 && hand[group][i] != 0; ++i)
        {
            GO card = Place(column, C::kHandCardPrefab, 40.0f * float(i), 0.0f);
            rt::Ref<HandCardView> view = card->GetComponent<HandCardView>();
            view->ShowCard(hand[group][i]);
            view->SetDepth(10 + i * 2);
            if (group == 0 && i == 1)
                view->ShowSelectionMarker();
        }
    }
    // A discard row of twelve: ten in the first row, two in the next.
    GO discards = Place(board, C::kDiscardRowPrefab, -160.0f, 60.0f, 0.5f);
    for (int i = 0; i < 12; ++i)
        discards->GetComponent<DiscardPileView>()->AddCard(1 + i % 10);
    // A meld of five with one marked face.
    Place(board, C::kMeldRowPrefab, -130.0f, -95.0f, 0.5f)->GetComponent<MeldRowView>()->ShowMeld(0x04, 0x03, 1);
    // A seat with its clock and its claim announcement.
    Place(board, C::kTurnClockPrefab, -130.0f, 150.0f)->GetComponent<TurnCountdown>()->Begin(
        22, nullptr, 5, T(C::kCountdownWarning), true);
    Place(board, C::kAnnouncementPrefab, -60.0f, 150.0f, 0.8f)->GetComponent<ClaimAnnouncement>()->Show(2);
    // The claim popup for a card held once, with two options.
    rt::Ref<CountMap> counts = rt::New<CountMap>();
    counts->set_Item(CardFace::ValueIndex(0x04), 1);
    Place(board, C::kClaimOptionsPrefab, 85.0f, 125.0f, 0.5f)
        ->GetComponent<ClaimOptionsPanel>()
        ->ShowOptions(0x03, 0x04, counts);
    // A round result with the winner's hand: three melds and a pair.
    GO result = Place(board, C::kRoundResultPrefab, 85.0f, -60.0f, 0.5f);
    rt::Ref<RoundResultPanel> panel = result->GetComponent<RoundResultPanel>();
    rt::Ref<SeatNames> names = rt::New<SeatNames>();
    names->set_Item(0, T("Ann"));
    names->set_Item(1, T("Bo"));
    names->set_Item(2, T("Cy"));
    rt::Ref<Int64Array> scores = rt::NewArray<int64_t>(3);
    (*scores)[0] = 120;
    (*scores)[1] = -60;
    (*scores)[2] = -60;
    panel->FillSummary(names, 0x05, 2, scores, 0x06, 120, false, 0, 22, 0);
    const int32_t melds[3][3] = {{0x01, 0x02, 0x03}, {0x14, 0x14, 0x14}, {0x27, 0x28, 0x29}};
    for (int column = 0; column < 3; ++column)
        for (int j = 0; j < 3; ++j)
            panel->AddHandCard(melds[column][j], RoundResultPanel::kColumnStep * float(column),
                               -RoundResultPanel::kCardStep * float(j));
    for (int j = 0; j < 2; ++j)
        panel->AddHandCard(0x0A, RoundResultPanel::kColumnStep * 3.0f, -RoundResultPanel::kCardStep * float(j));
}

std::string FaceAtlas()
{
    GO board = OlvexEngine::GameObject::Find(T(kBoardName));
    rt::Ref<HandCardView> view;
    if (rt::Ref<OlvexEngine::Transform> group = board->get_transform()->Find(T("HandGroup0")))
        view = group->GetChild(0)->get_gameObject()->GetComponent<HandCardView>();
    rt::Ref<UIAtlasSprite> sprite = view ? view->faceObject->GetComponent<UIAtlasSprite>() : nullptr;
    rt::Ref<UISpriteAtlas> atlas = sprite ? sprite->GetAtlas() : nullptr;
    return atlas ? rt::StringToUtf8(atlas->get_name().get()) : "(none)";
}

void AddBoard(ClientRun& run, int style)
{
    const std::string named = " in card style " + std::to_string(style);
    run.Then("build the board" + named, [style](ClientRun&) {
        GameGlobals::CardFaceStyle = style;
        BuildBoard();
        return true;
    });
    // A few frames on: every widget has started and drawn; the clock still shows its first second.
    auto frames = std::make_shared<int>(0);
    run.Then("settle" + named, [frames](ClientRun&) { return ++*frames >= 4; });
    run.Then("read the frame" + named, [style](ClientRun& r) {
        Capture& capture = s_Seen.styles[style];
        capture.frame = r.LastFrame(&capture.width, &capture.height);
        s_Seen.faceAtlas[style] = FaceAtlas();
        if (style == 0)
            s_Seen.clockText = LabelText(TablePrefabNames::kSeconds);
        return !capture.frame.empty();
    });
    run.Then("clear the board" + named, [](ClientRun&) {
        UITools::DestroyObjectSafe(OlvexEngine::GameObject::Find(T(kBoardName)));
        return true;
    });
    run.Then("the board is gone" + named,
             [](ClientRun&) { return !Alive(OlvexEngine::GameObject::Find(T(kBoardName))); });
}

class TableWidgets : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("ask for the table scene", [](ClientRun&) {
                Engine().LoadLevel(C::kTableSceneC);
                return true;
            });
            run.Then("load the table scene", [](ClientRun&) { return Engine().LoadedLevelName() == C::kTableSceneC; });
            run.Then("load every table prefab", [](ClientRun&) {
                s_Seen.scene = Engine().LoadedLevelName();
                GameGlobals::GameKind = 333;
                CheckPrefabs();
                rt::Ref<UISpriteAtlas> first = HandCardView::CurrentCardAtlas();
                GameGlobals::CardFaceStyle = 1;
                rt::Ref<UISpriteAtlas> second = HandCardView::CurrentCardAtlas();
                GameGlobals::CardFaceStyle = 0;
                s_Seen.atlasesLoaded = Alive(first) && Alive(second);
                s_Seen.atlasesDiffer = first.get() != second.get();
                return true;
            });
            AddBoard(run, 0);
            AddBoard(run, 1);
        }, 60.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(TableWidgets, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
    EXPECT_EQ(s_Seen.scene, C::kTableSceneC);
}

TEST_F(TableWidgets, EveryTablePrefabLoadsWithItsViewAndReferences)
{
    for (const auto& [path, what] : s_Seen.wrongPrefabs)
        ADD_FAILURE() << path << ": " << what;
}

TEST_F(TableWidgets, BothCardAtlasesLoadFromTheResourcesTableByStyle)
{
    EXPECT_TRUE(s_Seen.atlasesLoaded);
    EXPECT_TRUE(s_Seen.atlasesDiffer);
    EXPECT_EQ(s_Seen.faceAtlas[0], UIAssetNames::kCardAtlasStyle0);
    EXPECT_EQ(s_Seen.faceAtlas[1], UIAssetNames::kCardAtlasStyle1);
}

TEST_F(TableWidgets, TheSeatClockShowsItsFirstSecond)
{
    EXPECT_EQ(s_Seen.clockText, "21");
}

// The board in each card style: cards, marks, labels and frames in their atlases and fonts. A widget
// drawn without its sprite, in the other style's atlas, or at another place differs from the
// reference by far more than the device's rounding.
TEST_F(TableWidgets, TheBoardMatchesItsReferenceCaptureInBothCardStyles)
{
    const char* references[2] = {OLVEX_TEST_FIXTURES "/PlayThrough/table_widgets_style0.png",
                                 OLVEX_TEST_FIXTURES "/PlayThrough/table_widgets_style1.png"};
    const char* rewrite = std::getenv("OLVEX_WRITE_TABLE_CAPTURE"); // a folder
    for (int style = 0; style < 2; ++style)
    {
        const Capture& capture = s_Seen.styles[style];
        ASSERT_EQ(capture.width, kWidth);
        ASSERT_EQ(capture.height, kHeight);
        if (rewrite != nullptr)
            toolkit_test::WriteScreenImage(
                (std::string(rewrite) + "/table_widgets_style" + std::to_string(style) + ".png").c_str(),
                capture.frame, kWidth, kHeight);
    }
    for (int style = 0; style < 2; ++style)
    {
        const Capture& capture = s_Seen.styles[style];
        std::vector<uint8_t> reference;
        ASSERT_TRUE(toolkit_test::ReadScreenImage(references[style], reference, kWidth, kHeight))
            << "no reference image for style " << style;
        EXPECT_LE(toolkit_test::WorstDifference(capture.frame, reference), 8) << "card style " << style;
    }
    // The two styles draw different cards.
    EXPECT_GT(toolkit_test::WorstDifference(s_Seen.styles[0].frame, s_Seen.styles[1].frame), 8);
}
} // namespace
} // namespace playthrough
