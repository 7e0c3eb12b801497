#pragma once
// The table controllers: one `TableController` design and four thin classes, `TableControllerA`
// (kinds 333 and 3001 in match mode), `TableControllerB` (kind 10, eight seats), `TableControllerC`
// (kind 301) and `TableControllerD` (kinds 333 and 3001). What differs between them is data, one
// `TablePolicy` each: listener rows, click hooks, clock lengths, the ready threshold and the seat
// rules. The controller of a table scene wakes (its class's `Instance`, the room's users, the rule
// set of the game kind), starts (click hooks, hub listeners, the rule name, the own ready clock and
// the automatic ready request) and removes every hub listener when its object is destroyed.
// It finds seats by name: the seats root, "Seat<view position>" under it, and the seat's parts by
// child name (the names below). Its seat clocks, action marks and counters are the screens' widgets,
// reached through SeatWidgetLink.
//
// Failures: a missing seat object, panel, child or widget raises to the caller (a managed
// exception), except where a seat operation says it drops it. A seat outside the rule set's seat
// table raises IndexOutOfRangeException. A game kind without rule set leaves `rules` null.
// Which handler listens where, and when, is built here; the handlers live in their own files.
// Threads: main thread only.
#include <cstdint>

#include "Game/App/GameData.h"
#include "Game/Net/GameEvents.h"
#include "Game/Net/TableRecords.h"
#include "Game/Table/CardRules.h"
#include "Game/Table/HandGroups.h"
#include "Game/Table/SeatWidgetLink.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

// ---- The hub listeners, in the order they are added (and removed). Columns: hub, the hub's
// Add/Remove name, handler, the controllers that have the row.
#define OLX_TABLE_LISTENERS(X)                                            \
    X(NetEvents, ConnectionStateB, HandleConnectionState, "ABCD")         \
    X(NetEvents, AvatarReady, HandleAvatarReady, "ABCD")                  \
    X(GameEvents, TableUi3, HandleTableUi3, "ABCD")                       \
    X(GameEvents, TableObjectPair, HandleTableObjectPair, "ABCD")         \
    X(GameEvents, TableObject, HandleTableObject, "ABCD")                 \
    X(GameEvents, TableRequest, HandleTableRequest, "ABCD")               \
    X(GameEvents, TableIntPair, HandleTableIntPair, "ABCD")               \
    X(GameEvents, PopupClosed, HandlePopupClosed, "ABCD")                 \
    X(GameEvents, TableUi5, HandleTableUi5, "ABCD")                       \
    X(GameEvents, TableUi6, HandleTableUi6, "B")                          \
    X(GameEvents, TableUi0, HandleTableUi0, "ABCD")                       \
    X(GameEvents, TableUi1, HandleTableUi1, "ABCD")                       \
    X(GameEvents, TableUi4, HandleTableUi4, "ACD")                        \
    X(NetEvents, UserStatusB, HandleUserStatus, "ABCD")                   \
    X(NetEvents, UserStatusA, HandleUserStatus, "ABCD")                   \
    X(NetEvents, ServiceRecord, HandleServiceRecord, "ABCD")              \
    X(NetEvents, Option, HandleOption, "ABCD")                            \
    X(NetEvents, UserInfoPayload, HandleUserInfoPayload, "ABCD")          \
    X(NetEvents, HeartbeatReply, HandleHeartbeatReply, "ABCD")            \
    X(GameEvents, Frame99, HandleFrame99, "ABCD")                         \
    X(GameEvents, Frame98, HandleFrame98, "ABCD")                         \
    X(GameEvents, Frame124, HandleFrame124, "ABCD")                       \
    X(GameEvents, Frame112, HandleFrame112, "ABCD")                       \
    X(GameEvents, Frame102, HandleFrame102, "ABCD")                       \
    X(GameEvents, Frame103, HandleFrame103, "ABCD")                       \
    X(GameEvents, Frame104, HandleFrame104, "ABCD")                       \
    X(GameEvents, Frame101, HandleFrame101, "ABCD")                       \
    X(GameEvents, Frame106, HandleFrame106, "ABCD")                       \
    X(GameEvents, Frame110, HandleFrame110, "B")                          \
    X(GameEvents, Frame105, HandleFrame105, "B")                          \
    X(GameEvents, Frame130, HandleFrame130, "C")                          \
    X(NetEvents, LowProInfo, HandleLowProInfo, "BCD")                     \
    X(GameEvents, Frame160, HandleFrame160, "ABCD")                       \
    X(NetEvents, GiftNotify, HandleGiftNotify, "ABCD")                    \
    X(NetEvents, BugleProperty, HandleBugleProperty, "ABCD")

// The buttons a controller hooks, by the field that holds each.
enum class TableButton : int32_t
{
    AutoPlay,
    AutoPlayCancel,
    MenuOpen,
    MenuPanel,
    Ready,
    Info,
    ChangeTableA,
    ChangeTableB,
    Play,
    Leave,
    OwnAvatar,
    AvatarA,
    AvatarB,
};

// Where `ResetSeat` hides `changeTableButtonB`.
enum class ChangeButtonStep : int32_t
{
    Never,
    First,
    Last
};

// One controller's own hand and offers, as data.
struct HandPolicy
{
    int32_t columnFill;         // BuildHand: a column takes groups until more than this many cards
    float lowestCardY;          // the bottom card of a hand column
    bool countsWildCards;       // cards of value index 22 are counted and complete groups of 2, 4, 6
    bool fiveByteAnswers;       // the answers' records are the five-byte forms
    bool emptyAnswersCounted;   // an empty answer counts as a time-out
    int32_t combinations[6][3]; // BuildHand: three value indices that form one column together
};

// One controller's game start and card play, as data. Step numbers name the game start's steps:
// 2 reset, 4 seats noted, 5 round label, 6 ready button hidden, 9 status set (0: never).
struct PlayPolicy
{
    bool startClearsTable;     // the game start wipes the table, the clocks and the start list first
    int32_t seatResetAfter[2]; // after which step seats 0 to 2 are reset (frame 98, frame 99)
    int32_t changeHideAfter[2]; // after which step `changeTableButtonB` is hidden (frame 98, frame 99)
    bool wallByPlayers;        // the wall loses four cards per starting player and one, not 76
    int32_t playColumns;       // an own play searches the hand columns from this one down to 1
    bool lastMatchInColumn;    // the column's last matching card is played, not its first
    bool ownPlayNeedsCard;     // an own play the hand does not hold neither flies nor speaks
};

// One controller's rebuild from the table snapshot and its mid-game frames, as data.
struct TurnPolicy
{
    int32_t snapshotRows;       // seat rows of discards and melds the play snapshot rebuilds
    bool snapshotHidesChange;   // the snapshot hides `changeTableButtonB` right after the ready button
    bool finishedMarks;         // the play snapshot shows the seats' finished marks
    bool restoresChoices;       // the opening snapshot restores the wild cards' chosen values
    bool autoPlayMarks;         // the snapshot shows the auto-play panel by the own seat's mark
    bool resultClocksNeedFlags; // the operation result starts a seat's clock only for an operation
    bool resultAlwaysUnloads;   // the operation result unloads assets even with no centre card
    bool turnPassStartFlag;     // the turn pass starts play by its own flag, for the banker, with its claim
};

// One controller's end of a round, room notifications and relief offers, as data.
struct ResultPolicy
{
    bool idleAfterResult;     // the result frame leaves the table idle: status 0, table changes
                              // allowed again, the other seats' ready clocks, the label's idle text
    bool resultVoice;         // the result frame plays the result voice
    bool noWinnerEmptiesWall; // a round without a winner shows no cards left
    bool leaveAtOnce;         // statuses 0 and 1 clear the seat at once (else five seconds later)
    bool readyStatusSits;     // the ready status for an empty chair first seats the player
    bool ownLeaveThroughLoading; // the own departure reaches the room through the loading scene
    int32_t reliefKind;       // the relief panel's table kind; 0: relief offers are not handled here
    bool reliefThroughPanels; // the relief panel opens through the panel manager, else under the UI root
    bool reliefLogs;          // a log line before the relief panel opens
};

// One controller's differences, as data.
struct TablePolicy
{
    char letter;                    // 'A'..'D': the listener rows that name it
    int32_t seats;                  // chairs at the table, and view positions
    int32_t clockSeconds;           // every clock the controller starts, the ready clock too
    bool ringClock;                 // the seat views carry the draining ring instead of the second clock
    int32_t readyThreshold;         // ready players that make Start send the ready request; 0: never
    bool readyCountSkippedInMatch;  // no ready count in game-flow modes 4 and 16
    bool readyClockLoadsLeaveScene; // the ready clock's expiry stands up and leaves the scene
    bool bankerHidesAll;            // SetBankerMark first hides every view position's banker mark
    bool actionMarks;               // ShowSeatActionMark does something
    bool readyMarkStopsOwnClock;    // ShowReadyMark for the own seat stops its clock
    ChangeButtonStep resetSeatHidesChange;
    bool resetSeatDropsFailures;
    bool autoPlaySwitch;            // TryEnableAutoPlay / CancelAutoPlay exist
    int32_t hookCount;
    TableButton hooks[12];          // click hooks in installation order
    HandPolicy hand;
    PlayPolicy play;
    TurnPolicy turns;
    ResultPolicy result;
};

class TableController : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TableController, OlvexEngine::ScriptBehaviour)

public:
    using GameObject = OlvexEngine::GameObject;
    using ClickHandler = rt::Delegate<void(rt::Ref<GameObject>)>;

    // ---- Fields (the scene sets the references).
    bool playPhaseFlag;
    int32_t gameStatus;
    bool allowLookon;
    bool turnHintWaiting;
    bool resultShown;
    bool ownTurn;
    rt::Ref<GameObject> extraButton;
    rt::Ref<GameObject> overlayRoot;
    rt::Ref<GameObject> turnHintObject;
    rt::Ref<GameObject> readyButton;
    rt::Ref<GameObject> menuOpenButton;
    rt::Ref<GameObject> menuPanel;
    rt::Ref<GameObject> infoButton;
    rt::Ref<GameObject> ownAvatarButton;
    rt::Ref<GameObject> avatarButtonA;
    rt::Ref<GameObject> avatarButtonB;
    // The players C's two other avatar buttons show (set by whoever shows them; null: none).
    // The players avatar buttons A and B stand for (table C): whoever sits on view 2 and view 3.
    rt::Ref<GamePlayer> playerInfoA;
    rt::Ref<GamePlayer> playerInfoB;
    rt::Ref<GameObject> autoPlayButton;
    rt::Ref<GameObject> autoPlayPanel;
    rt::Ref<GameObject> autoPlayCancelButton;
    rt::Ref<GameObject> changeTableButtonA;
    rt::Ref<GameObject> changeTableButtonB;
    rt::Ref<GameObject> leaveButton;
    rt::Ref<GameObject> playButton;
    rt::Ref<UILabel> ruleNameLabel;
    rt::Ref<UILabel> remainingCardsLabel;
    rt::Ref<GameObject> playedCardRoot;
    rt::Ref<GameObject> tableCardRootA;
    rt::Ref<GameObject> tableCardRootB;
    rt::Ref<GameObject> roundLabelObject;
    rt::Ref<rt::Array<rt::Ref<GameObject>>> seatViews;
    rt::Ref<GameObject> matchInfoObject;
    int32_t remainingCards;
    rt::Ref<RoomUserList> roomUsers;
    uint32_t bankerSeat;
    uint32_t secondSeat;
    int32_t timeoutCount;
    bool autoPlay;
    rt::Ref<CardRuleSet> rules;

    // ---- The own hand, its melds and the offers (TableHand, TableSounds, TableMelds, TableOffers,
    // TableGroups).
    using CardList = sys::List<rt::Ref<GameObject>>;
    using IntList = sys::List<int32_t>;
    using MeldMap = sys::Dictionary<int32_t, rt::Ref<GameObject>>;
    using Roll = rt::Delegate<int32_t(int32_t, int32_t)>;
    rt::Ref<CardList> handCards;
    rt::Ref<GameObject> selectedCard;
    rt::Ref<CountMap> faceCounts;
    rt::Ref<IntList> intListA;
    rt::Ref<IntList> intListB;
    // The own seat's melds by value index: each a meld stack object (the first of a value stays).
    rt::Ref<MeldMap> ownMelds;
    int32_t extraCardCount;
    // The sound cues' rolls (1 to 100); null rolls the engine's random numbers.
    static inline rt::Ref<Roll> RollSource;

    // The hand columns: "Column1".. under the columns root "Column", tagged; new cards go to the
    // new-card column, dealt cards are made under the hand parent first. B's new-card column is its
    // third numbered one: its four dealt cards fill two at most, and the own clock's play and the
    // own played card's search walk columns 3 down to 1 there, so both reach the drawn card first.
    static inline const char* kColumnPrefix = "Column";
    static constexpr int32_t kHandColumns = 8; // the numbered columns every table's scene holds
    static inline const char* kNewCardColumn = "NewCards";
    static inline const char* kNewCardColumnB = "Column3";
    static inline const char* kHandParent = "HandCards";
    static inline const char* kGatherLogPrefix = "gather column ";
    // A seat's meld row, under its seat object: a grid of meld stacks.
    static inline const char* kMeldRowChild = "Melds";
    // The names the popups' copies carry, by which they are closed.
    static inline const char* kUpgradePopupName = "UpgradePopup";
    static inline const char* kClaimPopupName = "ClaimPopup";
    static inline const char* kClaimPopupNameB = "ClaimPopupB";
    static inline const char* kChoicePanelName = "ChoicePanel";
    static constexpr float kMeldScale = 0.4f;

    void LayoutHandColumn(rt::Ref<GameObject> column, bool wide);
    void LayoutTaggedColumns();
    void AddHandCard(int32_t code);
    void SelectHandCard(rt::Ref<GameObject> card);
    void RemoveHandCard(rt::Ref<GameObject> card);
    void GatherValueColumn(int32_t code);
    void BuildHand(rt::Ref<ByteArray> cards);

    void PlayCardVoice(int32_t valueIndex, int32_t seat);
    void PlayOperationVoice(rt::Ref<rt::String> soundName, int32_t seat);
    static void PlayTableEffect(rt::Ref<rt::String> soundName);
    static int32_t RollPercent();

    void PlaceMeld(int32_t seat, int32_t kind, int32_t card, int32_t flaggedCount);

    void OpenUpgradePopup(int32_t actionFlags, int32_t card);
    void CloseOfferPopups();
    void OpenClaimPopup(rt::Ref<TableFrameRecord> handState, int32_t card);
    void CloseClaimPopup();
    void OpenChoicePanel(rt::Ref<CountMap> four, rt::Ref<CountMap> five);
    void OpenChoicePanelC(rt::Ref<GroupCandidateList> four, rt::Ref<GroupCandidateList> five);
    void CloseChoicePanel();
    // The answers the offers send (main 400): empty in the opening phase (sub 2) and in the play
    // phase (sub 3), and a chosen answer (sub 3).
    void SendEmptyOpeningAnswer();
    void SendEmptyPlayAnswer();
    void SendPlayAnswer(int32_t kind, int32_t card);

    rt::Ref<CountMap> CountHandValues();
    void FindFiveGroups(rt::Ref<CountMap> counts, rt::Ref<CountMap> five);
    static void FindFourGroups(rt::Ref<CountMap> counts, rt::Ref<CountMap> four);
    void FindFiveGroupsC(rt::Ref<CountMap> counts, rt::Ref<GroupCandidateList> five);
    void FindFourGroupsC(rt::Ref<CountMap> counts, rt::Ref<GroupCandidateList> four);
    void OfferGroupChoices();
    void RemoveHandCards(int32_t code, int32_t n);
    // Table C: wild cards (value index 22) in the own hand.
    int32_t WildCardsHeld();

private:
    // A copy of the popup prefab under `overlayRoot`, named and placed.
    rt::Ref<GameObject> OpenOverlay(const char* path, const char* name, OlvexEngine::Vector3 position);
    rt::Ref<GameObject> OpenChoicePanelObject();
    // The own seat's clock with the answer as its expiry.
    void StartOwnOfferClock(void (TableController::*answer)());
    // The hand-choice panel's answer by the table status: at once under auto-play, else on expiry.
    void ArmChoiceAnswer();
    // The answer record of the controller's form (two bytes, C five) on main 400.
    void SendOfferAnswer(uint16_t sub, int32_t kind, int32_t card);

public:
    // ---- The table's life between games: its requests, seat panels, reset and coroutines
    // (TableRequests.cpp, TableSeatPanels.cpp, TableReset.cpp, TableCoroutines.cpp).
    rt::Ref<sys::Dictionary<int32_t, rt::Ref<rt::String>>> playersAtStart;  // seat -> name
    int32_t pendingActionFlags;
    uint32_t pendingActionCard;
    bool changeTableAllowed;

    // Names the table's life finds in its scene: the seat's card holder and B's finished mark
    // under the panel, the round label's suffix, the four overlays a reset closes (choice panel,
    // upgrade popup, claim popup, result panel), the hand columns' name prefix.
    static inline const char* kCardHolderChild = "Cards";
    static inline const char* kFinishedMarkChild = "Finished";
    static inline const char* kRoundSuffix = "";
    static inline const char* kResultPanelName = "ResultPanel";
    static inline const char* kGameStartMessage = "OnGameStart";
    static inline const char* kSeatPanelLogPrefix = "seat panel ";
    static inline const char* kAvatarLogPrefix = "avatar at position ";
    // What a game started with two players or fewer at table A refreshes five seconds later.
    static inline const char* kFewPlayersMethod = "UpdateMatchInfo";
    static inline const char* kNoSwitchServerText = "The room cannot be reached now.";
    static inline const char* kBoxCaption = "OK";
    static inline const char* kBusyText = "Not while a game is running.";
    static inline const char* kChangeRefusedText = "This table cannot be changed.";
    static inline const char* kChangeLimitText = "You have changed tables too often; play a game first.";
    static constexpr int32_t kSwitchKind = 3001;
    static constexpr int32_t kWildCode = 0x31;
    static constexpr int32_t kChangeLimit = 5;

    // Requests (every one queued, but A's connection probe).
    void SendPlayCard(int32_t code);
    void SendAutoPlay(bool on);
    void SendActionAck();
    void SendGameInfo();
    void ConfirmLeave();
    // The own play clock ran out: plays a card from the highest filled hand column.
    void OnOwnCountdownExpired();
    void RecordPlayersAtStart();
    void CountFlaggedCard(int32_t code);
    void UncountCard(int32_t code);

    // Seat panels and status widgets.
    void ShowSeatPlayer(int32_t seat);
    void SetRoundLabel(int32_t value);
    void HideReadyButton();
    void ShowIdleControls();
    void UpdateMatchInfo();
    void LoadSeatAvatar(uint32_t userId, rt::Ref<rt::String> path);
    void RebuildSeats();
    // Keeps the player of the avatar button on that view (null: the seat emptied).
    void NoteAvatarPlayer(int32_t position, rt::Ref<GamePlayer> player);
    static constexpr int32_t kAvatarAView = 2;
    static constexpr int32_t kAvatarBView = 3;

    // Reset.
    void ResetTable();
    void ClearTable();

    // Coroutines and the actions that start them.
    rt::Enumerator DelayedSeatRelease(rt::Ref<CMD_GR_UserStatus> status);
    rt::Enumerator ChangeTableRoutine();
    rt::Enumerator RoomSwitchRoutine();
    void StartRoomSwitch();
    // The relief panel's way back to the table (B, C and D; A has no relief panel): the panel
    // closes, and when its claim took the connection to the plaza the table's server is logged on
    // to again, which seats the returning player and sends the table as it stands.
    rt::Enumerator ResumeRoutine();
    void StartResume();
    void OnChangeTableClick(rt::Ref<GameObject>);
    // A's info button: the busy message during a game, else the match-mode text in game-flow
    // mode 4, else nothing.
    void OnInfoClick(rt::Ref<GameObject>);
    static inline const char* kMatchModeInfoText = "Match table: play your games to climb the ranking.";

    // ---- Game start, the offers to the own seat and played cards (TableGameStart, TableActionOffer,
    // TableCardPlay).
    // The played card's object name, and the method its flight ends in.
    static inline const char* kTableCardName = "TableCard";
    static inline const char* kCardArrivedMethod = "OnPlayedCardArrived";
    static constexpr int32_t kDealtFromWall = 76;
    static constexpr float kFlightSeconds = 0.5f;
    static constexpr float kFlightDelay = 0.1f;

    // A game begins in the opening phase (98) or in the play phase (99).
    void HandleFrame98(rt::Ref<ByteArray> payload);
    void HandleFrame99(rt::Ref<ByteArray> payload);
    // The operations offered to the own seat on a card.
    void HandleFrame103(rt::Ref<ByteArray> payload);
    // A seat played a card.
    void HandleFrame101(rt::Ref<ByteArray> payload);

    // The card flies from the seat's anchor to the current-card area; cards already there go to
    // the discard row first.
    void FlyPlayedCard(int32_t seat, int32_t code);
    // The flight's end: the card joins the current-card area (nothing for a destroyed card).
    void OnPlayedCardArrived(rt::Ref<rt::Object> card);
    // The child of the second configured name below the scene object of the first; null when
    // either is missing. Scripts reach it by name; the table's own steps do not use it.
    rt::Ref<GameObject> FindConfiguredChild();

private:
    template <class Family>
    void StartGame(rt::Ref<ByteArray> payload, bool opening);
    template <class Family>
    void OfferAction(rt::Ref<ByteArray> payload);
    rt::Ref<GameObject> FindPlayedHandCard(int32_t code);

public:
    // ---- The player's buttons, the table's UI events and leaving the table (TableButtons.cpp).
    // A leave confirmed in the box waits for the probe's reply or the return, whichever comes first.
    bool leavePending;
    static inline const char* kLeaveQuestion = "Leave the table? The running game is lost.";
    static inline const char* kProbeReplyLog = "probe answered: leaving the seat";
    static inline const char* kReturnMethod = "ReturnToRoomList";
    // What A runs once its leave request is out: its own room, without the loading scene.
    static inline const char* kBeginLeaveMethod = "OpenMatchRoom";
    static constexpr float kReturnDelay = 3.0f;
    static constexpr float kBeginLeaveDelay = 1.5f;

    void OnPlayClick(rt::Ref<GameObject>);
    void OnReadyClick(rt::Ref<GameObject>);
    void OnLeaveClick(rt::Ref<GameObject>);
    // C's avatar buttons, only during play: the clicked avatar becomes the gift target and the
    // player-info panel opens (once) for the own player, `playerInfoA` or `playerInfoB`; an avatar
    // without its player opens nothing.
    void OnAvatarClick(rt::Ref<GameObject> clicked);
    static inline const char* kPlayerInfoName = "PlayerInfo";
    void ReturnToRoomList();
    void LeaveSeat();
    void BeginLeave();
    void OpenMatchRoom();

public:
    // ---- The table snapshot and the frames of a running game: draws, operation results, turn
    // passes and seat counters (TableSnapshot, TableDraws, TableOperationResult, TableTurnPass).
    static inline const char* kSeatCounterLogPrefix = "seat counter ";
    static constexpr int32_t kDiscardRowLength = 34;
    static constexpr int32_t kMeldSlots = 8;
    static constexpr int32_t kUpgradedMark = 288;

    // The game option: the status the next snapshot is read in.
    void HandleOption(rt::Ref<CMD_GF_Option> option);
    // The snapshot rebuilds the table in the stored status (0, 101, 102; any other is ignored).
    void HandleServiceRecord(rt::Ref<ByteArray> payload);
    // A draw that offers the drawing seat operations and gives it the turn (102), a plain one (112).
    void HandleFrame102(rt::Ref<ByteArray> payload);
    void HandleFrame112(rt::Ref<ByteArray> payload);
    // A seat's operations on a card: melds, gathered groups, an upgrade.
    void HandleFrame104(rt::Ref<ByteArray> payload);
    // A seat gathered a group and the turn passes to the next seat.
    void HandleFrame124(rt::Ref<ByteArray> payload);
    // One counter value per seat.
    void HandleFrame160(rt::Ref<ByteArray> payload);

    // The own seat keeps a four-card meld of this value index.
    bool HoldsFourCardMeld(int32_t value);
    // The first meld on the seat's row that a fifth card of this value index upgrades, or null.
    rt::Ref<GameObject> UpgradableMeld(int32_t seat, int32_t value);
    // The counter of the seat at a view position.
    void SetSeatCounter(int32_t position, int32_t value);

private:
    template <class Family>
    void RebuildFromSnapshot(rt::Ref<ByteArray> payload);
    template <class Record>
    void RebuildOpening(rt::Ref<Record> snapshot);
    template <class Record>
    void RebuildPlay(rt::Ref<Record> snapshot);
    template <class Record>
    void RebuildCommon(const rt::Ref<Record>& snapshot);
    template <class Family>
    void TakeDraw(rt::Ref<ByteArray> payload, bool offers);
    template <class Family>
    void ShowOperationResult(rt::Ref<ByteArray> payload);
    template <class Family>
    void PassTurn(rt::Ref<ByteArray> payload);
    rt::Ref<GameObject> MeldRow(int32_t seat);

private:
    void ShowLeaveBox();
    void RunTableUiStep(int32_t event);
    void StopOwnClockQuietly();

public:
    // ---- The end of a round, the room's notices at the table, gifts, bugles and relief offers,
    // and B's and C's own frames (TableResult.cpp, TableRoomNotices.cpp, TableGifts.cpp,
    // TableScorePops.cpp).
    // B's settlement list carries its own name: the table's reset leaves it to its buttons.
    static inline const char* kResultListName = "ResultList";
    static inline const char* kResultIdleText = "Round over";
    static inline const char* kConnectionLostText = "The connection to the game server was lost.";
    static inline const char* kGiftFailedText = "The gift could not be given.";
    static inline const char* kBugleLogPrefix = "bugle: ";
    static inline const char* kReliefLogText = "relief offered at the table";
    static inline const char* kReliefPanelName = "ReliefPanel";
    static inline const char* kScorePopupName = "ScorePopup";
    static inline const char* kScoreGainName = "ScoreGain";
    static constexpr float kWinColumnStep = 40.0f;
    static constexpr float kWinCardStep = 20.0f;
    static constexpr float kWinCardScale = 0.5f;
    static constexpr float kScorePopupScale = 3.0f;
    // A winning meld's cards before the rules write them: entries left negative are not drawn.
    static constexpr int32_t kWinMeldStart[5] = {-1, -1, -1, -1, -1};
    static constexpr int32_t kFixedTripleKind = 64;
    static constexpr int32_t kFirstGift = 1001;
    static constexpr int32_t kGiftKinds = 4;

    void OpenResultPanel(rt::Ref<TableFrameRecord> record);
    void CloseResultPanel();
    // Table A's spare overlay, which nothing in the game opens: the configured prefab under the
    // overlay root (returned); its close takes the result panel away first, then the overlay.
    rt::Ref<GameObject> OpenSpareOverlay();
    void CloseSpareOverlay();
    // Table B's summary, which nothing in the game opens: the own seat's clock that leaves the
    // table, then the result panel of the other tables (at the width that fits B's oval) with only
    // the own seat's row and the winner's hand.
    void OpenSummaryPanel(rt::Ref<TableRecordB12> record);
    static constexpr float kSummaryRaise = 24.0f;
    // The winning hand of table B's seat win laid out in columns under `area`; `counts` (value
    // index -> held cards) is used up as cards are marked.
    void LayOutWinningHand(rt::Ref<GameObject> area, rt::Ref<TableBlock29> hand, rt::Ref<CountMap> counts);

private:
    // The result voice in the own player's voice: no winner, a winner on the source seat, another.
    void PlayResultVoice(uint32_t winner, uint32_t source);
    // Shows the idle table after a result or an own seat win: table changes allowed again and the
    // second change-table button unless the room fixes the table.
    void AllowTableChanges();
    void SeatFromDirectory(rt::Ref<CMD_GR_UserStatus> record, bool draw);
    void LeaveSteps(rt::Ref<CMD_GR_UserStatus> record);
    // The avatar of a room user's seat, or null when the user or a part of the seat is missing.
    rt::Ref<GameObject> SeatAvatarOf(uint32_t userId, rt::Ref<GameObject>* seatObject);
    rt::Ref<GameObject> PlaceCard(rt::Ref<GameObject> area, int32_t code, float x, float y);

public:

    // ---- Configuration texts.
    static inline const char* kSeatsRoot = "Seats";
    static inline const char* kSeatPrefix = "Seat";
    static inline const char* kPanelChild = "Panel";
    static inline const char* kActionMarkChild = "ActionMark";
    static inline const char* kNameLabelChild = "Name";
    static inline const char* kBankerMarkChild = "Banker";
    static inline const char* kBadgeMarkChild = "Badge";
    static inline const char* kReadyMarkChild = "Ready";
    static inline const char* kCounterChild = "Counter";
    // The panel's avatar (a seat avatar button over its face picture) and score label, which the
    // seat's player fills in.
    static inline const char* kAvatarChild = "Avatar";
    static inline const char* kFaceChild = "Face";
    static inline const char* kScoreLabelChild = "Score";
    // Under `playedCardRoot`: one anchor per view position, this prefix and the position.
    static inline const char* kSeatAnchorPrefix = "Anchor";
    static inline const char* kRemainingPrefix = "Cards left: ";
    static inline const char* kRemainingSuffix = "";
    static inline const char* kHintWaiting = "Waiting for the others";
    static inline const char* kHintOwnTurn = "Your turn";
    static inline const char* kReadyCountLine = "ready seat ";
    static inline const char* kExtraButtonText = "hello";
    static constexpr int32_t kBankerDepth = 5;
    static constexpr int32_t kWarnAt = 5;
    static constexpr uint32_t kNoSeat = 0xFFFF;
    static constexpr uint8_t kStatusReady = 3;
    static constexpr uint8_t kStatusPlaying = 5;

    void ctor();
    virtual const TablePolicy& Policy() const = 0;

    // ---- Engine messages.
    void Awake();
    void Start();
    void OnDestroy();

    // ---- Wiring.
    void SubscribeEvents();
    void UnsubscribeEvents();

    // ---- Properties with side effects.
    void set_remainingCards(int32_t value);
    void set_bankerSeat(uint32_t seat);
    void set_timeoutCount(int32_t value);
    void SetTurnHint(bool waiting);

    // ---- Seats and marks.
    int32_t OwnSeat();
    int32_t ViewPosition(int32_t seat);
    rt::Ref<GameObject> FindSeatObject(int32_t seat);
    void ShowSeatActionMark(int32_t seat, int32_t kind);
    void SetBankerMark(int32_t seat, bool shown);
    void ClearBankerMarks();
    void ShowReadyMark(int32_t seat);
    void ResetSeat(int32_t seat);
    void ClearSeat(int32_t seat);
    void ResetSeatCounters();
    void RefreshRemainingLabel(int32_t count);
    void TryEnableAutoPlay();
    void CancelAutoPlay();

    // ---- Seat clocks.
    void StartSeatCountdown(int32_t seat, int32_t seconds, rt::Ref<SeatClockExpiry> onExpire);
    void StopSeatCountdown(int32_t seat);
    // What the own ready clock does when it runs out.
    void OnReadyClockExpired();

    // ---- Requests.
    void SendReady();
    void SendStandUp();
    void SendLeaveTable();

    // ---- Click actions.
    void OnAutoPlayClick(rt::Ref<GameObject>);
    void OnAutoPlayCancelClick(rt::Ref<GameObject>);
    void OnMenuOpenClick(rt::Ref<GameObject>);
    void OnMenuPanelClick(rt::Ref<GameObject>);
    void OnExtraButtonClick(rt::Ref<GameObject>);
    // Buttons whose actions are not built yet.
    void OnUnbuiltClick(rt::Ref<GameObject>) {}

    // ---- Hub handlers (bodies come with the table's frames and notifications).
    void HandleConnectionState(int32_t code);
    void HandleAvatarReady(uint32_t userId, rt::Ref<rt::String> path);
    void HandleTableUi3();
    // A card dropped from one hand column onto another lays both out again.
    void HandleTableObjectPair(TableSceneObject from, TableSceneObject to);
    // A touched hand card is raised (or lowered again).
    void HandleTableObject(TableSceneObject card);
    void HandleTableRequest(int32_t kind, int32_t card);
    void HandleTableIntPair(int32_t, int32_t);
    void HandlePopupClosed();
    void HandleTableUi5();
    void HandleTableUi6();
    void HandleTableUi0();
    void HandleTableUi1(int32_t code);
    void HandleTableUi4();
    void HandleUserStatus(rt::Ref<CMD_GR_UserStatus> record);
    void HandleUserInfoPayload(rt::Ref<ByteArray> payload);
    void HandleHeartbeatReply();
    // The round's result (106), B's seat win (110) and seat scores (105), C's auto-play mark (130).
    void HandleFrame106(rt::Ref<ByteArray> payload);
    void HandleFrame110(rt::Ref<ByteArray> payload);
    void HandleFrame105(rt::Ref<ByteArray> payload);
    void HandleFrame130(rt::Ref<ByteArray> payload);
    void HandleLowProInfo(rt::Ref<CMD_GP_LowPro_Info> info);
    void HandleGiftNotify(rt::Ref<CMD_GF_GiftNotify> notice);
    void HandleBugleProperty(rt::Ref<CMD_GF_BugleProperty> notice);

    // The rule set of a game kind, or null for a kind without one.
    static rt::Ref<CardRuleSet> RulesForKind(int32_t kind);
    // Whether the listener row naming `controllers` belongs to a controller.
    static constexpr bool HasRow(const char* controllers, char letter)
    {
        for (const char* c = controllers; *c != 0; ++c)
            if (*c == letter)
                return true;
        return false;
    }

    // ---- Diagnostics.
    // "<code>,<value index>,<name>;" - the empty text for code 0 or any failure on the way.
    static rt::Ref<rt::String> CardDebugText(int32_t code);
    static rt::Ref<rt::String> IndexDebugText(int32_t index);
    // One labelled line each for the meld values, the claimed card, the meld variants, the two
    // numbers, the meld kinds and the loose cards. A null record raises NullReferenceException.
    static rt::Ref<rt::String> HandStateDebugText(rt::Ref<TableBlock29> record);

    static constexpr const char* kFieldSeparator = ",";
    static constexpr const char* kItemEnd = ";";
    static constexpr const char* kLineEnd = "\n";
    static constexpr const char* kHandStateLabels[7] = {"meld values: ", "claimed card: ", "meld variants: ",
                                                        "number A: ",    "number B: ",     "meld kinds: ",
                                                        "loose cards: "};

protected:
    // Makes this controller its class's instance when that has none (or a destroyed one).
    virtual void ClaimInstance() = 0;
    // Clears its class's instance when it is this controller.
    virtual void ReleaseInstance() = 0;

private:
    rt::Ref<GameObject>& ButtonField(TableButton button);
    rt::Ref<ClickHandler> ClickAction(TableButton button);
    rt::Ref<GameObject> SeatPanel(int32_t seat, bool underRoot);
    rt::Ref<GameObject> SeatObjectAt(int32_t position, bool underRoot);
    rt::Ref<GameObject> ViewOf(int32_t seat);
};

// The four controllers: each its own `Instance` and policy.
#define OLX_DECLARE_TABLE_CONTROLLER(Name)                                            \
    class Name final : public TableController                                         \
    {                                                                                 \
        OLX_CLASS(Name, TableController)                                              \
                                                                                      \
    public:                                                                           \
        static const TablePolicy kPolicy;                                             \
        static inline rt::Ref<Name> Instance;                                         \
        /* The live controller, or null (also once it is destroyed). */              \
        static rt::Ref<Name> get_Instance();                                          \
        const TablePolicy& Policy() const override { return kPolicy; }                \
                                                                                      \
    protected:                                                                        \
        void ClaimInstance() override;                                                \
        void ReleaseInstance() override;                                              \
    };

OLX_DECLARE_TABLE_CONTROLLER(TableControllerA)
OLX_DECLARE_TABLE_CONTROLLER(TableControllerB)
OLX_DECLARE_TABLE_CONTROLLER(TableControllerC)
OLX_DECLARE_TABLE_CONTROLLER(TableControllerD)
#undef OLX_DECLARE_TABLE_CONTROLLER

// Installs the controllers' answer to "does table X exist" (HostBridges' TableControllerExists).
void InstallTableControllers();
