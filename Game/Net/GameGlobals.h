#pragma once
// Process-wide state of the logged-in game: values handed from scene to scene, the server
// endpoints and the client kind codes. Every field keeps its value for the life of the process.
// Main thread only.
#include <cstdint>
#include <string>

#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"

struct GameGlobals
{
    static inline int32_t DisconnectedOnPurpose = 0;
    static inline rt::Ref<rt::String> NextSceneName;
    static inline rt::Ref<rt::String> ReturnSceneName;
    // The scene the loading scene falls back to when loading takes too long.
    static inline rt::Ref<rt::String> FallbackSceneName;
    // The client's version as the version check sends it, and the review number the web service
    // answered with.
    static inline int32_t ClientVersionNumber = 9;
    static inline const char* ClientVersionText = "1";
    static inline rt::Ref<rt::String> ReviewNumberText;
    static inline bool SubTypeOneRoom = false;
    static inline int64_t ReliefThreshold = 0;
    // The room mode, the type of the game server in use: 2 ordinary, 4 match, 16 quick match.
    static inline int32_t ServerType = 2;
    static inline int32_t CardRuleSetting = 0;
    static inline int32_t GameKind = 0;
    static inline bool ServerClosedRoom = false;
    // Set when the player confirmed an account switch to a launch link's account: the login scene
    // then logs on with UrlAccount and UrlPasswordDigest (set with the confirmation, never the
    // link's password itself) and clears both the flag and the digest.
    static inline bool SwitchingAccount = false;
    static inline float PropTargetPosition[3] = {0, 0, 0};
    static inline rt::Ref<rt::String> UrlAccount;
    static inline rt::Ref<rt::String> UrlPasswordDigest;
    // Set by a logon through the messaging app, cleared by any other logon.
    static inline bool MessagingAppLogin = false;
    static inline rt::Ref<rt::String> LinkedProfileValue;
    static inline rt::Ref<rt::String> PlazaNoticeText;
    // The last system message: room and table messages, and the end-of-game text.
    static inline rt::Ref<rt::String> LastSystemMessage;
    static inline bool LoginPending = false;
    static inline bool KeepPlayersOnEntry = false;
    static inline rt::Ref<rt::String> ReconnectHost;
    static inline int32_t ReconnectPort = 0;
    static inline int32_t PropCounts[5] = {0, 0, 0, 0, 0};
    static inline int32_t LobbyPage = 0;
    // The level of the main view the player went back to (0, 1 or 3).
    static inline int32_t MainViewLevel = 0;
    static inline int32_t OptionBits = 0;
    // The table's side: a room joined with a fixed table refuses table changes; room modes 4 and 16
    // (ServerType) hide the second change-table button; a change is allowed while fewer than 5 were
    // made since the last game's end. Gifts 1001..1004 are counted in PropCounts[0..3].
    static inline bool FixedTable = false;
    static inline bool SwitchingServer = false;
    static inline bool LeftTable = false;
    // The own ready countdown ran out and put the player out of the table: the room screen says so.
    static inline bool ReadyClockRanOut = false;
    static inline bool ChangingTable = false;
    static inline int32_t TableChangeCount = 0;
    static inline bool TableChangeReady = false;
    static inline int64_t ScoreFloor = 0;
    static inline int32_t PlayerInfoSlot = 0;
    static inline int32_t BugleCount = 0;
    // 1 shows cards from the second card atlas, anything else from the first.
    static inline int32_t CardFaceStyle = 0;
    // Set once the first table entry of this run has shown its ready countdown.
    static inline bool ReadyCountdownShown = false;
    // The room kind that picks the table's voice room (1 until a room says otherwise).
    static inline int32_t VoiceRoomKind = 1;
    // Player numbers by user id, kept fresh from user-info payloads (made on first use).
    static inline rt::Ref<sys::Dictionary<uint32_t, int32_t>> UserNumbers;
    // Set to 1 when the web check says the player may not get props.
    static inline uint8_t GetPropsHidden = 0;
    // The games the lobby's enter button stands for, in its order (null: none chosen yet).
    static inline rt::Ref<rt::Array<int32_t>> SelectedGameIds;
    // 1 once a room list entry opened the table list.
    static inline uint8_t TableListOpen = 0;
    // The sign-up fee of the match room last announced.
    static inline int32_t MatchFee = 0;
    // The web offers: the offer picked last (id, cost text, sixth field, name) and the offer list's
    // last answer with code 0; the web list's last answer with status 0.
    static inline rt::Ref<rt::String> SelectedOfferId, SelectedOfferCost, SelectedOfferExtra, SelectedOfferName;
    static inline rt::Ref<rt::String> OfferListAnswer;
    static inline rt::Ref<rt::String> WebListAnswer;
    // The shop: the first answers of the recharge catalogue and of the exchange list (kept for the
    // run, whatever they held), the amount text of the recharge row tapped last, the exchange rate
    // of the exchange row set up last (amount per unit of price), the exchange row tapped last
    // (key, name, price text), the membership card kind bought last and whether one was bought.
    static inline rt::Ref<rt::String> CatalogueAnswer;
    static inline rt::Ref<rt::String> ExchangeAnswer;
    static inline rt::Ref<rt::String> SelectedRechargeAmount;
    static constexpr int32_t kInitialExchangeRate = 5000;
    static inline int32_t ExchangeRate = kInitialExchangeRate;
    static inline rt::Ref<rt::String> SelectedExchangeKey, SelectedExchangeName, SelectedExchangePrice;
    static inline int32_t LastCardKind = 0;
    static inline bool MemberFlag = false;
    // The global member flag beside it: the user information panel shows the member block for
    // either. A logout clears the membership flag.
    static inline uint8_t GlobalMemberFlag = 0;

    // The lobby. The table scenes set the returned-from-table flag and its companion when the
    // player comes back from a table (the lobby then skips its first-entry requests and clears
    // both), and the return-to-game-list flag when the next home view is to open the game list.
    static inline bool ReturnedFromTable = false;
    static inline bool ReturnedFromTableCompanion = false;
    static inline bool ReturnToGameList = false;
    // Set after a successful daily sign-in of this run (a logout clears it).
    static inline bool SignedThisRun = false;
    // The picture address a messaging-app login's profile named.
    static inline rt::Ref<rt::String> RemotePictureAddress;
    // The nickname a personal-data change asked for, applied when the server confirms it.
    static inline rt::Ref<rt::String> PendingNickname;
    // Cleared by the lobby's quick join; the game-flow controller reads it when the room's users
    // arrive.
    static inline bool RoomEntryFlag = false;

    // Review mode: the review number text read as an integer (a missing text reads 0) is below
    // the client's build number (ClientVersionNumber). A text that is no number is logged and
    // counts as no review mode.
    static bool InReview();

    // The ranking panel's two lists: each list's first answer with status 0, kept for the run
    // (null: not fetched yet, so the next opening asks again).
    static inline rt::Ref<rt::String> RankingAnswers[2];
    // The information panel's five downloaded texts (null or empty: not present yet), and the fixed
    // text its home page shows.
    static constexpr int32_t kInfoTextCount = 5;
    static inline rt::Ref<rt::String> InfoTexts[kInfoTextCount];
    static inline const char* InfoHomeText = "Welcome to the card rooms. Good luck at the tables!";

    static int32_t get_LobbyPage() { return LobbyPage; }
    static void set_LobbyPage(int32_t page) { LobbyPage = page; }
    static void SetMainViewLevel(int32_t level) { MainViewLevel = level; }
    // Review mode: the review number text (the version check's answer; before it, the default)
    // read as an integer is below the client's version number. It hides payments other than the
    // store's and the account menu's phone entries; a text that is not a number reads as 0.
    static inline const char* kDefaultReviewNumber = "0";
    static bool InReviewMode();
    // Flips the option bits of (group, key); unknown pairs change nothing.
    static void ToggleOption(int32_t group, char16_t key);
    // Keeps the smallest server minimum score above 1 as the relief threshold.
    static void NoteServerMinimumScore(int64_t minimumScore);
};

// Where the game connects: the game server's host and port and the web service's base address
// (every web request is that base followed by a fixed path). Each comes from the run's settings
// (OlvexEngine.ClientSettings: environment over the settings file), else the loopback default; the
// first read keeps the answer for the process. A field set by code wins (tests), and null or 0
// reads the settings again. A port setting that is not a number from 1 to 65535 is logged and the
// default port is used; an empty host setting is logged and kept (no server can be reached). A web
// base of plain http (which would carry the accounts in clear) is logged and the default is used,
// unless its host is the loopback address (the tests' web side).
struct ServerConfig
{
    static inline bool Enabled = true;
    static inline rt::Ref<rt::String> GameHost;  // null: not read yet
    static inline int32_t GamePort = 0;          // 0: not read yet
    static inline rt::Ref<rt::String> WebBase;   // null: not read yet

    static constexpr const char* kGameHostSetting = "game_host";
    static constexpr const char* kGamePortSetting = "game_port";
    static constexpr const char* kWebBaseSetting = "web_base";
    static constexpr const char* kDefaultGameHost = "127.0.0.1";
    static constexpr int32_t kDefaultGamePort = 32200;
    static constexpr const char* kDefaultWebBase = "https://127.0.0.1:32280";
    static constexpr const char* kPlainLoopbackHost = "127.0.0.1";

    static rt::Ref<rt::String> get_GameHost();
    static int32_t get_GamePort();
    static rt::Ref<rt::String> get_WebBase();
    // A plain "http://" base whose host and port are not 127.0.0.1[:digits].
    static bool IsRefusedWebBase(const std::string& base);
};

struct ClientKindCodes
{
    static constexpr int32_t kCodes[5] = {1, 2, 4, 8, 16};
    // The code every logon sends.
    static constexpr int32_t kLogon = kCodes[2];
};
