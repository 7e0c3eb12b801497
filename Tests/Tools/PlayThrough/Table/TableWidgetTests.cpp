// A play-through of the real client over the writer's data with the table's widgets made from the
// prefabs of its resources table: every table prefab loads with its behaviour and the references
// the writer set; in a table scene on the landscape screen three boards of widgets are drawn in
// both card-face styles, each checked by the kit's layout check and compared with the project's
// reference capture: the table's widgets (a dealt hand in two groups, a discard row of twelve
// cards, a meld stack, a seat's turn clock with its claim announcement, a claim options popup),
// a round result with the winner's hand, and one card of every value side by side (the flagged
// cards and the back after them), every card unlike every other. Then the board is played by
// finger over a connection to the loopback server: a hand card dragged to the other group, a claim
// option and a claim prompt's confirm tapped, a bugle phrase sent; the server's log shows what
// went out.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Screens/Table/VoiceControls.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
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

// The landscape phone screen at its own pixels, two a point.
constexpr int kWidth = 1136, kHeight = 640;
constexpr const char* kBoardName = "WidgetBoard";

// The boards, each drawn in both card styles.
enum Board
{
    kWidgets,
    kResult,
    kValues,
    kBoards
};
constexpr const char* kBoardFiles[kBoards] = {"table_widgets", "table_result_board", "table_card_values"};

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
    Capture boards[kBoards][2]; // by board, then style
    std::vector<std::string> layoutFaults; // the layout check's, by board and style
    std::vector<std::string> alikeCards;   // pairs of the values board whose cards look alike
    std::string faceAtlas[2]; // the atlas the hand's first face drew with, by style
    std::string clockText = "(not read)";
    std::vector<std::pair<std::string, std::string>> pairs; // OnTableObjectPair: (from, to) object names
    std::string droppedParent = "(not read)";
    std::vector<std::pair<int32_t, int32_t>> requests; // OnTableRequest
    bool connected = false;
    std::vector<uint8_t> claimSent, confirmSent; // payloads of 400/3 and 400/2
    bool optionsClosed = false, confirmClosed = false;
    bool bugleSent = false, bugleClosed = false;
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

std::string GroupName(int group)
{
    return "HandGroup" + std::to_string(group);
}

std::string HandCardName(int group, int i)
{
    return "HandCard" + std::to_string(group) + "_" + std::to_string(i);
}

constexpr const char* kOptionPrefix = "ClaimOption";

GO Place(const GO& parent, const char* prefab, float x, float y, float scale = 1.0f)
{
    GO go = UITools::InstantiateUnder(parent, Prefab(prefab));
    go->get_transform()->set_localPosition(Vector3(x, y, 0.0f));
    go->get_transform()->set_localScale(Vector3(scale, scale, 1.0f));
    return go;
}

// The board stands alone in the table scene: the scene's own controller with its buttons, its seats,
// its hand columns and its seat clocks are switched off, so only the board's widgets draw and take
// fingers.
void SetTableAside()
{
    std::vector<std::string> names = {"TableController",          TableController::kSeatsRoot,
                                      TableController::kColumnPrefix, TableController::kNewCardColumn,
                                      TableController::kHandParent};
    for (int p = 1; p <= 8; ++p)
        names.push_back("SeatClock" + std::to_string(p));
    for (const std::string& name : names)
        if (GO go = OlvexEngine::GameObject::Find(T(name)))
            go->SetActive(false);
}

// An empty board under the scene's UI root, at its centre.
GO NewBoard()
{
    GO root = OlvexEngine::GameObject::Find(T(C::kUIRoot));
    GO board = rt::New<OlvexEngine::GameObject>(T(kBoardName));
    board->get_transform()->set_parent(root->get_transform());
    board->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    board->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    UITools::NotifyParentChanged(board);
    return board;
}

// The table's widgets, as the table controllers drive them.
void BuildWidgetBoard()
{
    GO board = NewBoard();
    // The dealt hand: two groups, the second card picked.
    const int32_t hand[2][3] = {{0x01, 0x02, 0x12}, {0x25, 0x27, 0}};
    for (int group = 0; group < 2; ++group)
    {
        // A group takes dropped cards where no card of it lies: a tagged drop container whose
        // collider is wider than its cards.
        GO column = rt::New<OlvexEngine::GameObject>(T(GroupName(group)));
        column->get_transform()->set_parent(board->get_transform());
        column->get_transform()->set_localPosition(Vector3(-400.0f + 230.0f * float(group), -230.0f, 0.0f));
        column->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        column->set_tag(T(C::kHandColumnTag));
        rt::Ref<OlvexEngine::BoxCollider> area = column->AddComponent<OlvexEngine::BoxCollider>();
        area->set_size(Vector3(200.0f, 100.0f, 1.0f));
        area->set_isTrigger(true);
        // An empty widget beneath its cards, so a finger on a card presses the card.
        column->AddComponent<UIAtlasSprite>()->SetDepth(0);
        column->AddComponent<UIDropTarget>();
        for (int i = 0; i < 3 && hand[group][i] != 0; ++i)
        {
            GO card = Place(column, C::kHandCardPrefab, 40.0f * float(i), 0.0f);
            card->set_name(T(HandCardName(group, i)));
            rt::Ref<HandCardView> view = card->GetComponent<HandCardView>();
            view->ShowCard(hand[group][i]);
            view->SetDepth(10 + i * 2);
            if (group == 0 && i == 1)
                view->ShowSelectionMarker();
        }
    }
    // A discard row of twelve: ten in the first row, two in the next.
    GO discards = Place(board, C::kDiscardRowPrefab, -440.0f, 30.0f);
    for (int i = 0; i < 12; ++i)
        discards->GetComponent<DiscardPileView>()->AddCard(1 + i % 10);
    // A meld of five with one marked face.
    Place(board, C::kMeldRowPrefab, -60.0f, -200.0f, 0.8f)->GetComponent<MeldRowView>()->ShowMeld(0x04, 0x03, 1);
    // A seat with its clock and its claim announcement.
    Place(board, C::kTurnClockPrefab, -420.0f, 200.0f)->GetComponent<TurnCountdown>()->Begin(
        22, nullptr, 5, T(C::kCountdownWarning), true);
    Place(board, C::kAnnouncementPrefab, -280.0f, 200.0f)->GetComponent<ClaimAnnouncement>()->Show(2);
    // The claim popup for a card held once, with two options.
    rt::Ref<CountMap> counts = rt::New<CountMap>();
    counts->set_Item(CardFace::ValueIndex(0x04), 1);
    GO popup = Place(board, C::kClaimOptionsPrefab, 200.0f, 120.0f);
    rt::Ref<ClaimOptionsPanel> options = popup->GetComponent<ClaimOptionsPanel>();
    options->ShowOptions(0x03, 0x04, counts);
    rt::Ref<OlvexEngine::Transform> entries = options->optionsRoot->get_transform();
    for (int32_t i = 0; i < entries->get_childCount(); ++i)
        entries->GetChild(i)->get_gameObject()->set_name(T(kOptionPrefix + std::to_string(i)));
}

// A round result with the winner's hand: three melds and a pair.
void BuildResultBoard()
{
    GO result = Place(NewBoard(), C::kRoundResultPrefab, 0.0f, 0.0f);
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

// One card of every value of the kind with the wild card (301), in value order: 0..11 in the top
// row, 12..22 in the next, then the flagged cards and the back.
constexpr int32_t kValueCodes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x21, 0x22,
                                   0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x31,
                                   0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0};
constexpr int kValueCount = int(sizeof(kValueCodes) / sizeof(kValueCodes[0]));

std::string ValueCardName(int i)
{
    return "Value" + std::to_string(i);
}

void BuildValuesBoard()
{
    GO board = NewBoard();
    const int32_t kind = GameGlobals::GameKind;
    GameGlobals::GameKind = 301;
    for (int i = 0; i < kValueCount; ++i)
    {
        const int row = i < 12 ? 0 : i < 23 ? 1 : 2;
        const int column = row == 0 ? i : row == 1 ? i - 12 : i - 23;
        GO card = Place(board, C::kCardPrefab, -418.0f + 76.0f * float(column), 190.0f - 110.0f * float(row));
        card->set_name(T(ValueCardName(i)));
        rt::Ref<CardView> view = card->GetComponent<CardView>();
        if (kValueCodes[i] != 0)
            view->ShowCard(kValueCodes[i]);
        else
            for (const GO& face : {view->faceObject, view->secondFaceObject})
                face->GetComponent<UIAtlasSprite>()->SetSpriteName(T(UIAssetNames::kCardBack));
    }
    GameGlobals::GameKind = kind;
}

// The largest difference of a colour channel between the regions of two cards of the values board.
int CardDifference(const ClientRun& run, const Capture& capture, int a, int b)
{
    Point pa, pb;
    if (!run.ProjectedPoint(ValueCardName(a), &pa) || !run.ProjectedPoint(ValueCardName(b), &pb))
        return -1;
    // A card is 30 x 42 points on screen; its inner 26 x 38, two pixels a point.
    constexpr int kScale = 2;
    int worst = 0;
    for (int dy = -19 * kScale; dy < 19 * kScale; ++dy)
        for (int dx = -13 * kScale; dx < 13 * kScale; ++dx)
        {
            const int ya = capture.height - 1 - (int(pa.y) * kScale + dy), yb = capture.height - 1 - (int(pb.y) * kScale + dy);
            const size_t ia = (size_t(ya) * capture.width + size_t(int(pa.x) * kScale + dx)) * 4;
            const size_t ib = (size_t(yb) * capture.width + size_t(int(pb.x) * kScale + dx)) * 4;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(capture.frame[ia + k]) - int(capture.frame[ib + k])));
        }
    return worst;
}

std::string FaceAtlas()
{
    GO board = OlvexEngine::GameObject::Find(T(kBoardName));
    rt::Ref<HandCardView> view;
    if (GO card = Child(board, GroupName(0) + "/" + HandCardName(0, 0)))
        view = card->GetComponent<HandCardView>();
    rt::Ref<UIAtlasSprite> sprite = view ? view->faceObject->GetComponent<UIAtlasSprite>() : nullptr;
    rt::Ref<UISpriteAtlas> atlas = sprite ? sprite->GetAtlas() : nullptr;
    return atlas ? rt::StringToUtf8(atlas->get_name().get()) : "(none)";
}

std::string NameOf(const TableSceneObject& object)
{
    auto* go = rt::As<OlvexEngine::GameObject>(object.get());
    return go != nullptr ? rt::StringToUtf8(go->get_name().get()) : "(none)";
}

// The payload of the first frame of that command the loopback server logged, once it is there.
bool ServerFrame(ClientRun& run, uint16_t sub, std::vector<uint8_t>* payload)
{
    for (const auto& frame : run.Server()->Frames())
        if (frame.main == 400 && frame.sub == sub)
        {
            payload->assign(frame.payload.begin(), frame.payload.end());
            return true;
        }
    return false;
}

// The board as a player uses it: a hand card dragged by finger to the other group, a tap on a claim
// option of the popup and on the confirm of a prompt set to mode 101, over a connection to the
// loopback server.
void AddPlay(ClientRun& run)
{
    run.Then("listen to the table's events and connect", [](ClientRun&) {
        GameEvents::AddTableObjectPair(rt::MakeDelegate<void(TableSceneObject, TableSceneObject)>(
            [](TableSceneObject from, TableSceneObject to) { s_Seen.pairs.emplace_back(NameOf(from), NameOf(to)); }));
        GameEvents::AddTableRequest(rt::MakeDelegate<void(int32_t, int32_t)>(
            [](int32_t kind, int32_t card) { s_Seen.requests.emplace_back(kind, card); }));
        NetManager::get_Instance()->ConnectDefault();
        return true;
    });
    run.Then("connected", [](ClientRun&) { return s_Seen.connected = NetManager::get_Instance()->IsConnected(); }, 5.0);
    // Past the second group's cards, inside its area (window points are two design units).
    run.ThenDrag(HandCardName(0, 0), GroupName(1), Point{45.0f, 0.0f});
    run.Then("the card lies in the other group", [](ClientRun&) {
        GO card = OlvexEngine::GameObject::Find(T(HandCardName(0, 0)));
        rt::Ref<OlvexEngine::Transform> parent = card ? card->get_transform()->get_parent() : nullptr;
        s_Seen.droppedParent = parent ? rt::StringToUtf8(parent->get_gameObject()->get_name().get()) : "(none)";
        return !s_Seen.pairs.empty();
    }, 3.0);
    run.ThenTap(kOptionPrefix + std::string("0"));
    run.Then("the server has the claim", [](ClientRun& r) { return ServerFrame(r, 3, &s_Seen.claimSent); }, 5.0);
    run.Then("the options popup closed", [](ClientRun&) {
        return s_Seen.optionsClosed = !Alive(OlvexEngine::Object::FindObjectOfType<ClaimOptionsPanel>());
    }, 3.0);
    run.Then("a confirm prompt at mode 101", [](ClientRun&) {
        GO board = OlvexEngine::GameObject::Find(T(kBoardName));
        Place(board, C::kClaimConfirmPrefab, 0.0f, 60.0f)->GetComponent<ClaimConfirmPrompt>()->requestMode = 101;
        return true;
    });
    run.ThenWaitForObject(TablePrefabNames::kConfirmButton);
    run.Then("the prompt started", [](ClientRun&) { return true; });
    run.ThenTap(TablePrefabNames::kConfirmButton);
    run.Then("the server has the confirm", [](ClientRun& r) { return ServerFrame(r, 2, &s_Seen.confirmSent); }, 5.0);
    run.Then("the prompt closed", [](ClientRun&) {
        return s_Seen.confirmClosed = !Alive(OlvexEngine::Object::FindObjectOfType<ClaimConfirmPrompt>());
    }, 3.0);
    // The bugle panel from its prefab: a phrase button sends the broadcast and the panel goes.
    run.Then("open the bugle panel", [](ClientRun&) {
        // The broadcast carries the own account, which the logon would have stored.
        if (!GameData::get_Instance())
        {
            GameData::Instance = rt::New<GameData>();
            GameData::Instance->Start();
        }
        GameState::Self()->Account = T("player01");
        Place(OlvexEngine::GameObject::Find(T(kBoardName)), C::kBuglePrefab, 0.0f, 60.0f);
        return true;
    });
    run.ThenWaitForObject(BuglePanel::kPhraseButtonNames[1]);
    run.Then("the panel started", [](ClientRun&) { return true; });
    run.ThenTap(BuglePanel::kPhraseButtonNames[1]);
    run.Then("the server has the broadcast", [](ClientRun& r) {
        for (const auto& frame : r.Server()->Frames())
            s_Seen.bugleSent = s_Seen.bugleSent || (frame.main == 402 && frame.sub == 2);
        return s_Seen.bugleSent;
    }, 5.0);
    run.Then("the bugle panel closed", [](ClientRun&) {
        return s_Seen.bugleClosed = !Alive(OlvexEngine::Object::FindObjectOfType<BuglePanel>());
    }, 3.0);
}

void AddBoard(ClientRun& run, Board which, int style, bool clear)
{
    const std::string named = std::string(" ") + kBoardFiles[which] + " in card style " + std::to_string(style);
    run.Then("build" + named, [which, style](ClientRun&) {
        GameGlobals::CardFaceStyle = style;
        (which == kWidgets ? BuildWidgetBoard : which == kResult ? BuildResultBoard : BuildValuesBoard)();
        return true;
    });
    // A few frames on: every widget has started and drawn; the clock still shows its first second.
    auto frames = std::make_shared<int>(0);
    run.Then("settle" + named, [frames](ClientRun&) { return ++*frames >= 4; });
    run.Then("read the frame" + named, [which, style, named](ClientRun& r) {
        Capture& capture = s_Seen.boards[which][style];
        if (!ReadCapture(r, &capture))
            return false;
        for (const std::string& fault : LayoutFaults())
            s_Seen.layoutFaults.push_back(named + ": " + fault);
        if (which == kWidgets)
        {
            s_Seen.faceAtlas[style] = FaceAtlas();
            if (style == 0)
                s_Seen.clockText = LabelText(TablePrefabNames::kSeconds);
        }
        if (which == kValues)
            for (int a = 0; a < kValueCount; ++a)
                for (int b = a + 1; b < kValueCount; ++b)
                    if (const int d = CardDifference(r, capture, a, b); d < 64)
                        s_Seen.alikeCards.push_back(named + ": cards " + std::to_string(a) + " and " +
                                                    std::to_string(b) + " differ by " + std::to_string(d));
        return true;
    });
    if (!clear)
        return;
    run.Then("clear" + named, [](ClientRun&) {
        UITools::DestroyObjectSafe(OlvexEngine::GameObject::Find(T(kBoardName)));
        return true;
    });
    run.Then("gone:" + named, [](ClientRun&) { return !Alive(OlvexEngine::GameObject::Find(T(kBoardName))); });
}

class TableWidgets : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("ask for the table scene", [](ClientRun&) {
                Engine().LoadLevel(C::kTableSceneC);
                return true;
            });
            run.Then("load the table scene", [](ClientRun&) { return Engine().LoadedLevelName() == C::kTableSceneC; });
            run.Then("load every table prefab", [](ClientRun&) {
                s_Seen.scene = Engine().LoadedLevelName();
                SetTableAside();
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
            for (int style = 0; style < 2; ++style)
                for (Board which : {kValues, kResult, kWidgets})
                    AddBoard(run, which, style, style == 0 || which != kWidgets);
            AddPlay(run);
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

// A finger carries a hand card to the other group: the group takes it and the table hears of the
// move once, from the group it was lifted from to the one it lies in.
TEST_F(TableWidgets, AHandCardDraggedToTheOtherGroupMovesThereAndRaisesThePairOnce)
{
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(s_Seen.pairs, (std::vector<Pair>{{GroupName(0), GroupName(1)}}));
    EXPECT_EQ(s_Seen.droppedParent, GroupName(1));
}

// A tap on an option of the popup sends the short claim (kind, card) as 400/3 and closes the popup;
// the prompt's confirm at mode 101 sends {128, 0} as 400/2; both tell the table what was answered.
TEST_F(TableWidgets, TappedClaimsReachTheServer)
{
    EXPECT_TRUE(s_Seen.connected);
    EXPECT_EQ(s_Seen.claimSent, (std::vector<uint8_t>{1, 0x04}));
    EXPECT_TRUE(s_Seen.optionsClosed);
    EXPECT_EQ(s_Seen.confirmSent, (std::vector<uint8_t>{128, 0}));
    EXPECT_TRUE(s_Seen.confirmClosed);
    EXPECT_EQ(s_Seen.requests, (std::vector<std::pair<int32_t, int32_t>>{{1, 0x04}, {128, 0}}));
}

// The panel is a copy of its prefab; a phrase sends the broadcast and the copy closes.
TEST_F(TableWidgets, TheBuglePanelFromItsPrefabSendsAPhraseAndCloses)
{
    EXPECT_TRUE(s_Seen.bugleSent);
    EXPECT_TRUE(s_Seen.bugleClosed);
}

TEST_F(TableWidgets, TheSeatClockShowsItsFirstSecond)
{
    EXPECT_EQ(s_Seen.clockText, "21");
}

// Each board in each card style: cards, marks, labels and frames in their atlases and fonts, as a
// person reads them (the layout check finds nothing). A widget drawn without its sprite, in the
// other style's atlas, or at another place differs from the reference by far more than the device's
// rounding; the two styles draw different cards.
TEST_F(TableWidgets, TheBoardsReadWellAndMatchTheirReferenceCapturesInBothCardStyles)
{
    for (const std::string& fault : s_Seen.layoutFaults)
        ADD_FAILURE() << fault;
    // OLVEX_WRITE_TABLE_CAPTURE names a folder the captures are written to first.
    const char* rewrite = std::getenv("OLVEX_WRITE_TABLE_CAPTURE");
    for (int which = 0; which < kBoards; ++which)
    {
        for (int style = 0; style < 2; ++style)
        {
            const std::string name = std::string(kBoardFiles[which]) + "_style" + std::to_string(style) + ".png";
            const Capture& capture = s_Seen.boards[which][style];
            if (rewrite != nullptr && !capture.frame.empty())
                toolkit_test::WriteScreenImage((std::string(rewrite) + "/" + name).c_str(), capture.frame, kWidth, kHeight);
            ExpectLikeReference(capture, name, "OLVEX_WRITE_NO_TABLE_CAPTURE", kWidth, kHeight);
        }
        EXPECT_GT(toolkit_test::WorstDifference(s_Seen.boards[which][0].frame, s_Seen.boards[which][1].frame), 8)
            << kBoardFiles[which];
    }
}

// Every card value, every flagged card and the back: no two of them look alike.
TEST_F(TableWidgets, EveryCardOfTheValuesBoardLooksUnlikeEveryOther)
{
    ASSERT_FALSE(s_Seen.boards[kValues][0].frame.empty());
    for (const std::string& alike : s_Seen.alikeCards)
        ADD_FAILURE() << alike;
}
} // namespace
} // namespace playthrough
