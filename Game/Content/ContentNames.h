#pragma once
// The fixed names the game's data and its script code share: scenes in build order, the paths of
// prefabs, textures and sounds under the resources table, preference keys, tags and the names of
// the objects every scene carries. The data writer builds the data from these names and the
// screens find what it built by them, so a name is changed here or nowhere. Atlases, sprites and
// toolkit fonts are named beside it in Game/UIToolkit/Widgets/UIAssetNames.h.
//
// Paths under the resources table are lower case: the engine lowers the path a script asks for.

#include <cstdint>
#include <string>
#include <vector>

namespace ContentNames
{
// ---- Scenes, in build order: scene 0 (the start-up scene) is in mainData, scene n in the file
// "level<n-1>" with its assets in "sharedassets<n>.assets".
inline constexpr const char* kStartScene = "Start";     // start-up checks, the services object, login
inline constexpr const char* kLoginScene = "Login";     // the login frame again after an account change
inline constexpr const char* kLoadingScene = "Loading"; // loads the next scene, falls back on timeout
inline constexpr const char* kLobbyScene = "Lobby";
inline constexpr const char* kRoomScene = "Room";       // tables B, C and D return here
inline constexpr const char* kMatchRoomScene = "MatchRoom"; // table A's own room
inline constexpr const char* kTableSceneA = "TableA";   // kinds 333 and 3001 in match mode
inline constexpr const char* kTableSceneB = "TableB";   // kind 10
inline constexpr const char* kTableSceneC = "TableC";   // kind 301
inline constexpr const char* kTableSceneD = "TableD";   // every other kind
inline constexpr const char* kScenes[] = {kStartScene, kLoginScene,  kLoadingScene, kLobbyScene,  kRoomScene,
                                          kMatchRoomScene, kTableSceneA, kTableSceneB, kTableSceneC, kTableSceneD};
inline constexpr int32_t kSceneCount = static_cast<int32_t>(sizeof(kScenes) / sizeof(kScenes[0]));
// Where the login sends the player on success and when the loading scene times out.
inline constexpr const char* kNextSceneAfterLogin = kLobbyScene;
inline constexpr const char* kFallbackScene = kLoginScene;
// While an object of this name exists the login does not log the saved account on by itself; the
// loading screen removes it on the way to any scene but the login.
inline constexpr const char* kAutoLogonMarker = "NoAutoLogon";
// The scenes in which the heartbeat waits for the lobby or the second screen.
inline constexpr const char* kLobbyLikeScenes[4] = {kLobbyScene, kLoadingScene, kLoginScene, kStartScene};

// The scene path build settings store for a scene name; the engine matches scenes by the stem.
inline std::string SceneAssetPath(const char* scene)
{
    return std::string("Assets/Scenes/") + scene + ".scene";
}

// ---- Objects every scene carries.
inline constexpr const char* kUIRoot = "UI Root";
inline constexpr const char* kUICamera = "UI Camera";
inline constexpr const char* kPanelManagerObject = "PanelManager";
inline constexpr const char* kNoticeStrip = "NoticeStrip";
inline constexpr const char* kNoticeSprite = "Display";
inline constexpr const char* kNoticeIcon = "Icon";
inline constexpr const char* kNoticeLabel = "Text";
// The start-up scene's object carrying the start-up services; kept across scene loads.
inline constexpr const char* kServicesObject = "Services";

// The start-up scene's screen: background, frame, progress bar with its status label, and the
// login frame with the account and password boxes and the login button.
inline constexpr const char* kBackground = "Background";
inline constexpr const char* kStartupFrame = "StartupFrame";
inline constexpr const char* kProgressBar = "ProgressBar";
inline constexpr const char* kProgressFill = "Fill";
inline constexpr const char* kStatusLabel = "Status";
inline constexpr const char* kLoginFrame = "LoginFrame";
inline constexpr const char* kAccountInput = "AccountInput";
inline constexpr const char* kPasswordInput = "PasswordInput";
inline constexpr const char* kLoginButton = "LoginButton";
inline constexpr const char* kTitleLabel = "Title";
// The login frame's further controls and the start-up screen's pieces.
inline constexpr const char* kConnectingIndicator = "Connecting";
inline constexpr const char* kQuickStartButton = "QuickStartButton";
inline constexpr const char* kShowPasswordToggle = "ShowPassword";
inline constexpr const char* kRegisterButton = "RegisterButton";
inline constexpr const char* kResetButton = "ResetButton";
inline constexpr const char* kWechatButton = "WechatButton";
inline constexpr const char* kStartupScreen = "StartupScreen";
// The loading scene's screen and its bar.
inline constexpr const char* kLoadingScreen = "LoadingScreen";
inline constexpr const char* kLoadingBar = "LoadingBar";
// The start-up failure panel's step label and quit button.
inline constexpr const char* kStartupFailureStep = "Step";
inline constexpr const char* kStartupFailureQuit = "QuitButton";

// ---- Prefabs of the writer kit, under the resources table.
inline constexpr const char* kPrefabFolder = "prefabs/";
inline constexpr const char* kFramePrefab = "prefabs/kit/frame";
inline constexpr const char* kButtonPrefab = "prefabs/kit/button";
inline constexpr const char* kLabelPrefab = "prefabs/kit/label";
inline constexpr const char* kInputBoxPrefab = "prefabs/kit/inputbox";
inline constexpr const char* kGridRowPrefab = "prefabs/kit/gridrow";
inline constexpr const char* kKitPrefabs[] = {kFramePrefab, kButtonPrefab, kLabelPrefab, kInputBoxPrefab,
                                              kGridRowPrefab};
// ---- Prefabs of the game's services, under the resources table.
inline constexpr const char* kRoomButtonPrefab = "prefabs/lobby/roombutton";
inline constexpr const char* kReliefPanelPrefab = "prefabs/table/reliefpanel";
inline constexpr const char* kStartupFailurePrefab = "prefabs/login/startupfailure";
// The update prompt: the service's prompt selector picks the first (it may insist) or the second.
inline constexpr const char* kUpdatePromptPrefab = "prefabs/login/updateprompt";
inline constexpr const char* kUpdatePromptOptionalPrefab = "prefabs/login/updatepromptoptional";
// The login's forms: registration (plain and with the identity inputs), the password reset by a
// verified code, the phone-code reset; and the account menu and the two-input form.
inline constexpr const char* kRegisterPrefab = "prefabs/login/register";
inline constexpr const char* kIdentityRegisterPrefab = "prefabs/login/registeridentity";
inline constexpr const char* kPasswordResetPrefab = "prefabs/login/passwordreset";
inline constexpr const char* kPhoneResetPrefab = "prefabs/login/phonereset";
inline constexpr const char* kAccountMenuPrefab = "prefabs/login/accountmenu";
inline constexpr const char* kTwoInputFormPrefab = "prefabs/login/twoinputform";
// Their children: inputs, buttons, the reset's two step groups, the menu's verified mark.
inline constexpr const char* kFormAccountInput = "AccountInput";
inline constexpr const char* kFormPasswordInput = "PasswordInput";
inline constexpr const char* kFormConfirmInput = "ConfirmInput";
inline constexpr const char* kFormNameInput = "NameInput";
inline constexpr const char* kFormIdInput = "IdInput";
inline constexpr const char* kFormCodeInput = "CodeInput";
inline constexpr const char* kFormSubmitButton = "SubmitButton";
inline constexpr const char* kFormCodeButton = "CodeButton";
inline constexpr const char* kFormBackButton = "BackButton";
inline constexpr const char* kFormStepOne = "StepOne";
inline constexpr const char* kFormStepTwo = "StepTwo";
inline constexpr const char* kUpdateButton = "UpdateButton";
inline constexpr const char* kLaterButton = "LaterButton";
inline constexpr const char* kVerifiedMark = "Verified";
inline constexpr const char* kServicePrefabs[] = {kRoomButtonPrefab, kReliefPanelPrefab};
// Their children: a room button's icon and badge; the relief panel's labels, state objects and
// buttons.
inline constexpr const char* kRoomIcon = "Icon";
inline constexpr const char* kRoomBadge = "Badge";
inline constexpr const char* kReliefStatus = "Status";
inline constexpr const char* kReliefCountdown = "Countdown";
inline constexpr const char* kReliefClaimOpen = "ClaimOpen";
inline constexpr const char* kReliefWaiting = "Waiting";
inline constexpr const char* kReliefClaimButton = "ClaimButton";
inline constexpr const char* kReliefLeaveButton = "LeaveButton";
inline constexpr const char* kReliefBackButton = "BackButton";
inline constexpr const char* kReliefCloseButton = "CloseButton";
// The object the shell's messages address (the receiver names it so itself when it wakes).
inline constexpr const char* kBridgeObject = "OlvexIOSBridge";

// The child names the kit's prefabs share: a button's caption, an input box's text, a row's cells.
inline constexpr const char* kCaptionChild = "Label";
inline constexpr const char* kCellPrefix = "Cell";
inline constexpr int32_t kGridRowCells = 3;

// ---- The panel manager's prefabs. The manager finds what it made by the names the engine gives
// a prefab's instance: the prefab's own name followed by kCloneSuffix.
inline constexpr const char* kCloneSuffix = "(Clone)";
inline constexpr const char* kPanelContainerPrefab = "prefabs/core/panelcontainer";
inline constexpr const char* kPanelContainerName = "PanelContainer";
inline constexpr const char* kPopupContainerPrefab = "prefabs/core/popupcontainer";
inline constexpr const char* kPopupContainerName = "PopupContainer";
inline constexpr int32_t kMainViewCount = 5;
inline constexpr const char* kMainViewPrefabs[kMainViewCount] = {"prefabs/core/mainview0", "prefabs/core/mainview1",
                                                                 "prefabs/core/mainview2", "prefabs/core/mainview3",
                                                                 "prefabs/core/mainview4"};
inline constexpr const char* kMessageBoxPrefab = "prefabs/core/messagebox";
inline constexpr const char* kMessageBoxName = "MessageBox";
inline constexpr const char* kConfirmBoxPrefab = "prefabs/core/confirmbox";
inline constexpr const char* kConfirmBoxName = "ConfirmBox";
inline constexpr const char* kInfoBoxPrefab = "prefabs/core/infobox";
inline constexpr const char* kInfoBoxName = "InfoBox";
inline constexpr const char* kWaitingIndicatorPrefab = "prefabs/core/waiting";
inline constexpr const char* kWaitingIndicatorName = "Waiting";
inline constexpr const char* kCorePrefabs[] = {kPanelContainerPrefab, kPopupContainerPrefab, kMainViewPrefabs[0],
                                               kMainViewPrefabs[1],   kMainViewPrefabs[2],   kMainViewPrefabs[3],
                                               kMainViewPrefabs[4],   kMessageBoxPrefab,     kConfirmBoxPrefab,
                                               kInfoBoxPrefab,        kWaitingIndicatorPrefab};
// The children of the boxes: the text, the buttons (their captions are kCaptionChild) and the info
// box's four lines (prefix + 1..4); a main view's title.
inline constexpr const char* kBoxText = "Text";
inline constexpr const char* kBoxActionButton = "ActionButton";
inline constexpr const char* kBoxOkButton = "OkButton";
inline constexpr const char* kBoxCancelButton = "CancelButton";
inline constexpr const char* kBoxCloseButton = "CloseButton";
inline constexpr const char* kInfoLinePrefix = "Line";
// Markers whose presence changes what a dialog does: while the busy dialog is up, the waiting
// timeout shows no box; the shrink marker (a table scene's) makes boxes smaller and also keeps the
// timeout box away.
inline constexpr const char* kBusyDialogMarker = "BusyDialog";
inline constexpr const char* kDialogShrinkMarker = "DialogShrink";
inline std::string InstanceName(const char* prefabName)
{
    return std::string(prefabName) + kCloneSuffix;
}

// ---- Textures: built-in faces (face folder + set prefix + number) and the default avatar.
inline constexpr const char* kFaceFolder = "textures/faces/";
inline constexpr const char* kFaceSetPrefixes[2] = {"male_", "female_"}; // by gender 0 / 1
inline constexpr int32_t kFaceCount = 7;                                 // faces 0..6 in each set
inline constexpr const char* kDefaultAvatar = "textures/faces/default";
inline std::string FacePath(int32_t set, int32_t face)
{
    return std::string(kFaceFolder) + kFaceSetPrefixes[set & 1] + std::to_string(face);
}

// ---- Configured tables: the card rules' names, decks and seat tables (a text resource; its
// format is CardRuleData's, Game/Table/CardRuleData.h).
inline constexpr const char* kCardRulesResource = "config/cardrules";

// ---- Card views: the two card atlases by card-face style (1 picks the second, anything else the
// first), the selection mark a picked hand card carries (prefab and the copy's object name), the
// labels of a card's diagnostic description and of its rotation log lines.
inline constexpr const char* kCardAtlasResources[2] = {"atlases/cardatlas0", "atlases/cardatlas1"};
inline constexpr const char* kCardPrefab = "prefabs/table/card";
inline constexpr const char* kSelectionMarkPrefab = "prefabs/table/selectionmark";
inline constexpr const char* kSelectionMarkName = "SelectionMark";
inline constexpr const char* kCardDescriptionLabels[4] = {"code ", ", index ", ", suit ", ", sprite "};
inline constexpr const char* kCardRotationLogPrefixes[2] = {"card world rotation ", "card local rotation "};
// Claim prompts: the options popup (its header's two card sprites), one option entry (its label
// sprite child) and the two-button confirm prompt.
inline constexpr const char* kClaimOptionsPrefab = "prefabs/table/claimoptions";
inline constexpr const char* kClaimOptionPrefab = "prefabs/table/claimoption";
inline constexpr const char* kClaimConfirmPrefab = "prefabs/table/claimconfirm";
// The claim popup of tables A, C and D (the claimed hand and two buttons), the hand-choice panel and
// one of its groups (its badge child and the two badge sprites, four- and five-group).
inline constexpr const char* kClaimPopupPrefab = "prefabs/table/claimpopup";
inline constexpr const char* kChoicePanelPrefab = "prefabs/table/choicepanel";
inline constexpr const char* kChoiceGroupPrefab = "prefabs/table/choicegroup";
inline constexpr const char* kChoiceBadge = "Badge";
inline constexpr const char* kChoiceBadgeSprites[2] = {"action_16", "action_32"}; // the action sprites of the kinds
inline constexpr const char* kClaimHeaderSprites[2] = {"HeaderCard", "HeaderCardShadow"};
inline constexpr const char* kClaimOptionLabel = "Label";
// The words over the action plates (a claim option's, a group's badge, a seat's announcement): the
// label child each plate carries and its text table key by action kind (none for another kind).
inline constexpr const char* kActionWordChild = "Word";
inline constexpr const char* ActionWordKey(int32_t kind)
{
    switch (kind)
    {
    case 1: return "Meld 3";
    case 2: return "Meld 4";
    case 4: return "Meld 5";
    case 16: return "Four";
    case 32:
    case 288: return "Five"; // 288 announces a five-group
    default: return nullptr;
    }
}
// Result rows (the round result's and the settlement's): prefix + chair or row number, and the
// round result rows' four label children; the total's text around its number.
inline constexpr const char* kResultRowPrefix = "ResultRow";
inline constexpr const char* kResultRowLabels[4] = {"Name", "Score", "Blank", "Tag"};
inline constexpr const char* kResultTotalPrefix = "Total: ";
inline constexpr const char* kResultTotalSuffix = " points";
// A table's configured child (TableController::FindConfiguredChild, for scripts that look it up by
// name; the table itself does not): the first seat's anchor below the played cards' anchors.
inline constexpr const char* kConfiguredChildParent = "PlayedCards";
inline constexpr const char* kConfiguredChild = "Anchor1";
// Table chat: one quick-chat phrase item.
inline constexpr const char* kQuickChatItemPrefab = "prefabs/table/quickchatitem";
// Voice chat: the talk panel's prefab and the mark that opens it.
inline constexpr const char* kVoicePanelPrefab = "prefabs/table/voicepanel";
inline constexpr const char* kVoiceMarkPrefab = "prefabs/table/voicemark";
// The rest of the table's widgets: the own hand's card, the round result and settlement list, a
// seat's chat bubble, the quick-chat and bugle panels, and the seat widgets the table scenes place.
inline constexpr const char* kHandCardPrefab = "prefabs/table/handcard";
inline constexpr const char* kRoundResultPrefab = "prefabs/table/roundresult";
inline constexpr const char* kSettlementPrefab = "prefabs/table/settlement";
inline constexpr const char* kChatBubblePrefab = "prefabs/table/chatbubble";
// A table scene's chat bubble of view position p, under the table's overlay: this prefix and p.
inline constexpr const char* kChatBubblePrefix = "ChatBubble";
// The button of a table's menu that opens and closes its quick-chat panel.
inline constexpr const char* kTableChatButton = "ChatButton";
inline constexpr const char* kQuickChatPrefab = "prefabs/table/quickchat";
inline constexpr const char* kBuglePrefab = "prefabs/table/bugle";
inline constexpr const char* kTurnClockPrefab = "prefabs/table/turnclock";
inline constexpr const char* kReadyCountdownPrefab = "prefabs/table/readycountdown";
inline constexpr const char* kDiscardRowPrefab = "prefabs/table/discardrow";
inline constexpr const char* kMeldRowPrefab = "prefabs/table/meldrow";
inline constexpr const char* kAnnouncementPrefab = "prefabs/table/announcement";
inline constexpr const char* kSeatCounterPrefab = "prefabs/table/seatcounter";
inline constexpr const char* kRoomBarPrefab = "prefabs/table/roombar";
inline constexpr const char* kWaitingDotsPrefab = "prefabs/table/waitingdots";
// Table A's spare overlay beside the result (a ribbon that says the round is over), opened by
// nothing in the game, and the object its close takes away besides the result panel.
inline constexpr const char* kSpareOverlayPrefab = "prefabs/table/spareoverlay";
inline constexpr const char* kSpareOverlayName = "SpareOverlay";
// Table B's summary: the round's result panel at the width that stands between B's side seats.
inline constexpr const char* kSummaryPanelPrefab = "prefabs/table/summary";
inline constexpr const char* kTablePrefabs[] = {
    kCardPrefab,          kHandCardPrefab,    kSelectionMarkPrefab,  kClaimOptionsPrefab, kClaimOptionPrefab,
    kClaimConfirmPrefab,  kRoundResultPrefab, kSettlementPrefab,     kChatBubblePrefab,   kQuickChatPrefab,
    kQuickChatItemPrefab, kBuglePrefab,       kVoiceMarkPrefab,      kVoicePanelPrefab,   kTurnClockPrefab,
    kReadyCountdownPrefab, kDiscardRowPrefab, kMeldRowPrefab,        kAnnouncementPrefab, kSeatCounterPrefab,
    kRoomBarPrefab,       kWaitingDotsPrefab, kClaimPopupPrefab,     kChoicePanelPrefab,  kChoiceGroupPrefab,
    kSpareOverlayPrefab,  kSummaryPanelPrefab};
// The player-info panel, the prop shop and its buy dialog. Prop throws: the flight (made at the
// thrower's avatar), the hit animation and the floating text
// (both made under the UI root); the reward popup; the dealt hand's card, the parent its copies go
// under and the card's face and number children.
inline constexpr const char* kPlayerInfoPrefab = "prefabs/table/player_info";
inline constexpr const char* kPropShopPrefab = "prefabs/table/prop_shop";
inline constexpr const char* kPropBuyPrefab = "prefabs/table/prop_buy";
inline constexpr const char* kPropFlyPrefab = "prefabs/table/propfly";
inline constexpr const char* kPropHitPrefab = "prefabs/table/prophit";
inline constexpr const char* kPropHitLabelPrefab = "prefabs/table/prophitlabel";
inline constexpr const char* kRewardPopupPrefab = "prefabs/table/rewardpopup";
inline constexpr const char* kDealtCardPrefab = "prefabs/table/dealtcard";
// A seat's floating score change (made under the seat object, hidden until shown).
inline constexpr const char* kFloatingScorePrefab = "prefabs/table/floatingscore";
// The effect a seat that gained score shows beside its floating score.
inline constexpr const char* kScoreGainPrefab = "prefabs/table/scoregain";
inline constexpr const char* kDealtCardsParent = "DealtCards";
inline constexpr const char* kDealtCardFace = "Face";
inline constexpr const char* kDealtCardNumber = "Number";
inline constexpr const char* kNoCardSpriteLine = "no card sprite for code ";
inline const char* CardAtlasResource(int32_t style)
{
    return kCardAtlasResources[style == 1 ? 1 : 0];
}

// ---- Sounds: every effect is the sound folder followed by its name.
inline constexpr const char* kSoundFolder = "sounds/";
inline constexpr const char* kCountdownWarning = "countdown_warn";
// Card-name voices: prefix + value index 0..22, or prefix + one of the alternatives.
inline constexpr const char* kCardVoicePrefixes[2] = {"card_m_", "card_f_"}; // gender not 1 / 1
inline constexpr int32_t kCardVoiceValues = 23;
inline constexpr const char* kCardAlternatives[5] = {"alt_a", "alt_b", "alt_c", "alt_d", "alt_e"};
// Operation voices: prefix + the word of an action, of a result, or an alternative.
inline constexpr const char* kOperationVoicePrefixes[2] = {"op_m_", "op_f_"};
inline constexpr const char* kOperationWords[6] = {"chi", "peng", "kai", "zhao", "long", "long_up"}; // 0x01 0x02 0x04 0x10 0x20, upgraded 0x20
inline constexpr const char* kResultWords[3] = {"hu", "zimo", "huangzhuang"};
inline constexpr const char* kOperationAlternatives[3] = {"alt_f", "alt_g", "alt_h"};
inline constexpr const char* kTableEffectPrefix = "effect_";
inline constexpr const char* kDealEffect = "deal";
inline constexpr const char* kPropFlySound = "prop_fly";
// Quick-chat phrase voices: prefix + gender text + phrase index 0..5.
inline constexpr const char* kPhraseVoicePrefix = "phrase_";
inline constexpr const char* kPhraseGenderTexts[2] = {"m_", "f_"}; // sender gender nonzero / zero
inline constexpr int32_t kPhraseVoiceCount = 6;
// The shared state's numbered sounds (prefix + 0..count-1) and the click.
inline constexpr const char* kNumberedSoundPrefix = "number_";
inline constexpr int32_t kNumberedSoundCount = 6;
inline constexpr const char* kClickSound = "click";
// Music.
inline constexpr const char* kLobbyMusic = "music_lobby";
inline constexpr const char* kSceneMusic = "music_table";
inline constexpr const char* kMusicNames[2] = {kLobbyMusic, kSceneMusic};

// Every effect the names above make, in a fixed order: the countdown warning, the card-name and
// operation voices, the table effect, the prop flight, the phrase voices, the numbered sounds and the click.
inline std::vector<std::string> EffectSoundNames()
{
    std::vector<std::string> effects;
    effects.push_back(kCountdownWarning);
    for (const char* prefix : kCardVoicePrefixes)
    {
        for (int32_t value = 0; value < kCardVoiceValues; ++value)
            effects.push_back(prefix + std::to_string(value));
        for (const char* alternative : kCardAlternatives)
            effects.push_back(std::string(prefix) + alternative);
    }
    for (const char* prefix : kOperationVoicePrefixes)
    {
        for (const char* word : kOperationWords)
            effects.push_back(std::string(prefix) + word);
        for (const char* word : kResultWords)
            effects.push_back(std::string(prefix) + word);
        for (const char* alternative : kOperationAlternatives)
            effects.push_back(std::string(prefix) + alternative);
    }
    effects.push_back(std::string(kTableEffectPrefix) + kDealEffect);
    effects.push_back(kPropFlySound);
    for (const char* gender : kPhraseGenderTexts)
        for (int32_t i = 0; i < kPhraseVoiceCount; ++i)
            effects.push_back(std::string(kPhraseVoicePrefix) + gender + std::to_string(i));
    for (int32_t i = 0; i < kNumberedSoundCount; ++i)
        effects.push_back(kNumberedSoundPrefix + std::to_string(i));
    effects.push_back(kClickSound);
    return effects;
}

// ---- Rooms: the room list (room buttons of the selected games), the server list with its item
// and backdrop, the table list with its table and search items, the two password panels, the
// match panels (two result panels: a kind-1 result's and the others') with the two
// popups the way back to the lobby may open, and the room chat. The match controller finds the
// panels it opened by their instances' names (the prefabs' root names + kCloneSuffix).
inline constexpr const char* kRoomListPrefab = "prefabs/rooms/roomlist";
inline constexpr const char* kServerListPrefab = "prefabs/rooms/serverlist";
inline constexpr const char* kServerItemPrefab = "prefabs/rooms/serveritem";
inline constexpr const char* kServerBackdropPrefab = "prefabs/rooms/serverbackdrop";
inline constexpr const char* kTableListPrefab = "prefabs/rooms/tablelist";
inline constexpr const char* kTableItemPrefab = "prefabs/rooms/tableitem";
inline constexpr const char* kSearchItemPrefab = "prefabs/rooms/searchitem";
inline constexpr const char* kTablePasswordPrefab = "prefabs/rooms/tablepassword";
inline constexpr const char* kPrivateTablePrefab = "prefabs/rooms/privatetable";
inline constexpr const char* kMatchWaitPrefab = "prefabs/rooms/matchwait";
inline constexpr const char* kMatchInfoPrefab = "prefabs/rooms/matchinfo";
inline constexpr const char* kMatchResultPrefabs[2] = {"prefabs/rooms/matchresultrank",
                                                       "prefabs/rooms/matchresultprize"}; // kind 1, others
inline constexpr const char* kMatchPopupPrefabs[2] = {"prefabs/rooms/matchpopupa", "prefabs/rooms/matchpopupb"};
inline constexpr const char* kRoomChatPrefab = "prefabs/rooms/roomchat";
inline constexpr const char* kMatchInfoName = "MatchInfo";
inline constexpr const char* kMatchResultNames[2] = {"MatchResultRank", "MatchResultPrize"};
inline constexpr const char* kRoomPrefabs[] = {
    kRoomListPrefab,      kServerListPrefab,   kServerItemPrefab,       kServerBackdropPrefab,
    kTableListPrefab,     kTableItemPrefab,    kSearchItemPrefab,       kTablePasswordPrefab,
    kPrivateTablePrefab,  kMatchWaitPrefab,    kMatchInfoPrefab,        kMatchResultPrefabs[0],
    kMatchResultPrefabs[1], kMatchPopupPrefabs[0], kMatchPopupPrefabs[1], kRoomChatPrefab};
// The room scenes' objects: the header bar (its leave button), the room list, the button that
// opens the server list and the match controller's object.
inline constexpr const char* kRoomHeaderObject = "RoomHeader";
inline constexpr const char* kRoomLeaveButton = "LeaveButton";
inline constexpr const char* kRoomListObject = "RoomList";
inline constexpr const char* kServerListButton = "ServerListButton";
// The match page's two room-mode buttons: the match rooms (mode 4) and the quick match (16).
inline constexpr const char* kRoomModeButtons[2] = {"MatchRoomsButton", "QuickMatchButton"};
inline constexpr const char* kMatchControllerObject = "MatchController";
// Children the rooms' prefabs share: a list's grid, a table item's labels and lock, the buttons
// and inputs of the table list, the password panels and the chat.
inline constexpr const char* kRoomGrid = "Grid";
inline constexpr const char* kTableNumberLabel = "Number";
inline constexpr const char* kTableSeatedLabel = "Seated";
inline constexpr const char* kTableNameLabel = "Name";
inline constexpr const char* kTableLock = "Lock";
inline constexpr const char* kTableSearchInput = "SearchInput";
inline constexpr const char* kTableSearchButton = "SearchButton";
inline constexpr const char* kPrivateTableButton = "PrivateButton";
inline constexpr const char* kRoomCloseButton = "CloseButton";
inline constexpr const char* kRoomConfirmButton = "ConfirmButton";
inline constexpr const char* kTablePasswordInput = "PasswordInput";
inline constexpr const char* kRoomSendButton = "SendButton";

// ---- The lobby: its home panel on the scene object kLobbyHomeObject (the player's avatar, name,
// score and member badge, the back button, the ten action buttons, the two avatar transfer bars),
// the home view (main view 0: the enter button and two link buttons) and the game list view
// (main view 1: a grid of game items), the sign-in panel with its day cells, the feature panel,
// the quick join's waiting panel and the offer shop popup (the shop's own).
inline constexpr const char* kLobbyHomeObject = "LobbyHome";
inline constexpr const char* kLobbyAvatar = "Avatar";
inline constexpr const char* kLobbyNickname = "Nickname";
inline constexpr const char* kLobbyScore = "Score";
inline constexpr const char* kLobbyLevel = "Level"; // the own level's label (LevelLabel)
inline constexpr const char* kLobbyMemberBadge = "MemberBadge";
inline constexpr const char* kLobbyBackButton = "BackButton";
inline constexpr const char* kLobbyStartObject = "StartMark";
inline constexpr int32_t kLobbyButtonCount = 10;
inline constexpr const char* kLobbyButtons[kLobbyButtonCount] = {
    "SignInButton", "QuickJoinButton", "OfferButton", "PropButton",    "ShopButton",
    "BankButton",   "MailButton",      "TaskButton",  "SettingsButton", "RankButton"};
inline constexpr const char* kLobbyButtonCaptions[kLobbyButtonCount] = {
    "Sign in", "Quick", "Offer", "Props", "Shop", "Bank", "Mail", "Tasks", "Settings", "Ranks"};
inline constexpr const char* kDownloadBarObject = "DownloadBar";
inline constexpr const char* kUploadBarObject = "UploadBar";
inline constexpr const char* kBarFill = "Fill";
inline constexpr const char* kBarPercent = "Percent";
inline constexpr const char* kEnterGamesButton = "EnterButton";
inline constexpr const char* kLinkButtonA = "LinkButtonA";
inline constexpr const char* kLinkButtonB = "LinkButtonB";
inline constexpr const char* kGameListObject = "GameList";
inline constexpr const char* kGameItemPrefab = "prefabs/lobby/gameitem";
inline constexpr const char* kSignInPanelPrefab = "prefabs/lobby/signin";
inline constexpr const char* kSignInDayPrefab = "prefabs/lobby/signinday";
inline constexpr const char* kFeaturePanelPrefab = "prefabs/lobby/feature";
inline constexpr const char* kJoinWaitingPrefab = "prefabs/lobby/joinwaiting";
inline constexpr const char* kJoinWaitingName = "JoinWaiting";
inline constexpr const char* kLobbyPrefabs[] = {kGameItemPrefab, kSignInPanelPrefab, kSignInDayPrefab,
                                                kFeaturePanelPrefab, kJoinWaitingPrefab};
// The sign-in panel's grid (found by name from a cell), a cell's day button with its index label,
// the signed stamp and sign hint under the button, and the close button.
inline constexpr const char* kSignInDayGrid = "DayGrid";
inline constexpr const char* kSignInDayButton = "DayButton";
inline constexpr const char* kSignInIndexLabel = "Index";
inline constexpr const char* kSignInStamp = "Stamp";
inline constexpr const char* kSignInHint = "Hint";
inline constexpr const char* kSignInCloseButton = "CloseButton";
// Objects the lobby removes when they exist: the avatar's overlay and the version check's overlay.
inline constexpr const char* kAvatarOverlay = "AvatarOverlay";

// ---- Data files of the streaming-assets folder.
inline constexpr const char* kStreamingFolder = "Raw";
inline constexpr const char* kGameListFile = "gamelist.txt";
// The keys of one game-list entry (the file is one line: a JSON array of entries).
inline constexpr const char* kGameListPicture = "picture";
inline constexpr const char* kGameListSecondPicture = "picture2";
inline constexpr const char* kGameListGameId = "gameId";
inline constexpr const char* kGameListFeatured = "featured";
inline constexpr const char* kGameListSecond = "second";
// The game's name, which its game item and room button show.
inline constexpr const char* kGameListName = "name";

// ---- Preference keys.
inline constexpr const char* kPrefMusic = "olvex.music";
inline constexpr const char* kPrefEffects = "olvex.effects";
inline constexpr const char* kPrefCardStyle = "olvex.cardstyle";
inline constexpr const char* kPrefVoiceMuted = "olvex.voicemuted"; // 1: voice off
inline constexpr const char* kPrefAccount = "olvex.account";
// Credential store key of the saved account's password digest, what its logon sends.
inline constexpr const char* kPrefPasswordDigest = "olvex.password.digest";
// An earlier version's clear password (credential store, or plain preferences before that): read
// once, turned into its digest and removed.
inline constexpr const char* kPrefPassword = "olvex.password";
inline constexpr const char* kPrefFaceVersion = "olvex.faceversion";
// The account and the day the daily sign-in panel last opened by itself ("account|yyyy-mm-dd").
inline constexpr const char* kPrefSignInShown = "olvex.signin.shown";
inline constexpr const char* kPrefVoiceMute = "olvex.voicemute";

// ---- The web screens: the offers frame (a popup: offer list and record pages, found by its
// instance name), an offer, a record, the contact popup; the web list (a panel), its row and the
// detail panel; the lobby's two entry buttons that open the offers and the list.
inline constexpr const char* kWebOffersPrefab = "prefabs/web/offers";
inline constexpr const char* kWebOffersName = "WebOffers";
inline constexpr const char* kWebOfferItemPrefab = "prefabs/web/offeritem";
inline constexpr const char* kWebRecordItemPrefab = "prefabs/web/recorditem";
inline constexpr const char* kWebContactPrefab = "prefabs/web/contact";
inline constexpr const char* kWebListPrefab = "prefabs/web/list";
inline constexpr const char* kWebListRowPrefab = "prefabs/web/listrow";
inline constexpr const char* kWebDetailPrefab = "prefabs/web/detail";
inline constexpr const char* kWebEntriesPrefab = "prefabs/lobby/webentries";
inline constexpr const char* kWebPrefabs[] = {kWebOffersPrefab, kWebOfferItemPrefab, kWebRecordItemPrefab,
                                              kWebContactPrefab, kWebListPrefab,     kWebListRowPrefab,
                                              kWebDetailPrefab,  kWebEntriesPrefab};
inline constexpr const char* kWebOffersButton = "OffersButton";
inline constexpr const char* kWebListButton = "WebListButton";
// The tab sprites of the offers frame (sprites of the common atlas).
inline constexpr const char* kWebTabSelectedSprite = "tab_selected";
inline constexpr const char* kWebTabNormalSprite = "tab_unselected";

// ---- The shop. The shop window is a popup: four tab buttons (each carries its caption's label
// itself; a tab is chosen by that caption) over four pages - recharge, membership cards, props,
// exchange - with the score and the exchange rate. Its rows (recharge, prop, card, exchange), the
// prop purchase panel, the two payment panels (P1 the store's, opened by a recharge row; P2 the web
// service's, opened by either panel's switch button), and the lobby's prop, prop box, record list
// and tab-pages popups with the record row.
inline constexpr const char* kShopWindowPrefab = "prefabs/shop/window";
inline constexpr const char* kShopWindowName = "ShopWindow";
inline constexpr const char* kRechargeItemPrefab = "prefabs/shop/rechargeitem";
// The recharge popup: the recharge catalogue with the balance, on its own (the offer's top-up).
inline constexpr const char* kRechargePopupPrefab = "prefabs/shop/recharge";
inline constexpr const char* kRechargePopupName = "Recharge";
inline constexpr const char* kShopPropItemPrefab = "prefabs/shop/propitem";
inline constexpr const char* kShopPropBuyPrefab = "prefabs/shop/propbuy";
inline constexpr const char* kCardItemPrefab = "prefabs/shop/carditem";
inline constexpr const char* kExchangeItemPrefab = "prefabs/shop/exchangeitem";
inline constexpr const char* kStorePayPrefab = "prefabs/shop/storepay"; // P1
inline constexpr const char* kWebPayPrefab = "prefabs/shop/webpay";     // P2
inline constexpr const char* kPropInfoPrefab = "prefabs/lobby/propinfo";
inline constexpr const char* kPropBoxPrefab = "prefabs/lobby/propbox";
inline constexpr const char* kRecordListPrefab = "prefabs/lobby/recordlist";
inline constexpr const char* kRecordRowPrefab = "prefabs/lobby/recordrow";
inline constexpr const char* kTabPagesPrefab = "prefabs/lobby/tabpages";
inline constexpr const char* kShopPrefabs[] = {
    kShopWindowPrefab, kRechargeItemPrefab, kShopPropItemPrefab, kShopPropBuyPrefab, kCardItemPrefab,
    kExchangeItemPrefab, kStorePayPrefab, kWebPayPrefab, kPropInfoPrefab, kPropBoxPrefab,
    kRecordListPrefab, kRecordRowPrefab, kTabPagesPrefab, kRechargePopupPrefab};
// The tab captions in tab order (0 recharge, 1 cards, 2 props, 3 exchange) and the tab buttons'
// object names.
inline constexpr int32_t kShopTabCount = 4;
inline constexpr const char* kShopTabCaptions[kShopTabCount] = {"Recharge", "Members", "Props", "Exchange"};
inline constexpr const char* kShopTabButtons[kShopTabCount] = {"RechargeTab", "CardTab", "PropTab", "ExchangeTab"};
// The object the shell's purchase outcome addresses (the purchase receiver names its object so when
// it wakes) and the wait mask the payment panels show while a purchase is under way.
inline constexpr const char* kPayObject = "PayObject";
inline constexpr const char* kPayMask = "PayMask";
// The payment mask's own way out.
inline constexpr const char* kPayMaskCancelButton = "CancelWaitButton";
// The buttons of the shop's panels and rows that tests and play-throughs reach by name.
inline constexpr const char* kShopBuyButton = "BuyButton";           // the prop purchase panel's
inline constexpr const char* kStoreBuyButton = "StoreBuyButton"; // the store payment panel's
inline constexpr const char* kShopSwitchButton = "SwitchButton";
inline constexpr const char* kShopIncreaseButton = "IncreaseButton";
inline constexpr const char* kShopDecreaseButton = "DecreaseButton";
inline constexpr const char* kWebPayButtons[2] = {"PayButtonA", "PayButtonB"};
inline constexpr const char* kShopButton = "ShopButton"; // the prop popups' way into the shop
// The tab-pages popup: its six tab buttons' names (they choose the page), the highlight objects of
// tabs 0, 3 and 4 (found by name) and the child of tab 5's button that highlights it.
inline constexpr int32_t kTabPageCount = 6;
inline constexpr const char* kTabPageButtons[kTabPageCount] = {"PageTab0", "PageTab1", "PageTab2",
                                                               "PageTab3", "PageTab4", "PageTab5"};
inline constexpr const char* kTabHighlights[kTabPageCount] = {"PageHighlight0", "", "", "PageHighlight3",
                                                              "PageHighlight4", ""};
inline constexpr const char* kTabButtonHighlight = "Highlight";
// ---- The account screens: the user information panel (a panel) with the avatar picture and
// nickname popups it opens, the avatar crop panel, the two password panels, the identity check
// and the settings panel (panels). The user information panel finds nothing by name; the names of
// its controls are the prefab's and the play-through's.
inline constexpr const char* kUserInfoPrefab = "prefabs/account/userinfo";
inline constexpr const char* kNicknamePrefab = "prefabs/account/nickname";
inline constexpr const char* kAvatarUploadPrefab = "prefabs/account/avatar";
inline constexpr const char* kAvatarCropPrefab = "prefabs/account/avatarcrop";
inline constexpr const char* kPasswordChangePrefab = "prefabs/account/password";
inline constexpr const char* kPasswordSavePrefab = "prefabs/account/passwordsave";
inline constexpr const char* kIdentityVerifyPrefab = "prefabs/account/identity";
inline constexpr const char* kSettingsPrefab = "prefabs/account/settings";
inline constexpr const char* kAccountPrefabs[] = {kUserInfoPrefab,       kNicknamePrefab,       kAvatarUploadPrefab,
                                                  kAvatarCropPrefab,     kPasswordChangePrefab, kPasswordSavePrefab,
                                                  kIdentityVerifyPrefab, kSettingsPrefab};
// The user information panel's controls: the avatar, the two gender toggles, its six buttons, the
// labels, and the labels found under the tier sprite and the member label.
inline constexpr const char* kUserInfoName = "UserInfo";
inline constexpr const char* kUserAvatar = "Avatar";
inline constexpr const char* kGenderZeroToggle = "GenderZero";
inline constexpr const char* kGenderOneToggle = "GenderOne";
inline constexpr const char* kUserFaceButton = "FaceButton";
inline constexpr const char* kUserNicknameButton = "NicknameButton";
inline constexpr const char* kUserPhoneButton = "PhoneButton";
inline constexpr const char* kUserPasswordButton = "PasswordButton";
inline constexpr const char* kUserPasswordSaveButton = "PasswordSaveButton";
inline constexpr const char* kUserIdentityButton = "IdentityButton";
inline constexpr const char* kUserNicknameLabel = "Nickname";
inline constexpr const char* kUserScoreLabel = "Score";
inline constexpr const char* kTierValueChild = "Value";
inline constexpr const char* kMemberCountsChild = "Counts";
// The nickname popup's input and buttons; the avatar popup's twelve face buttons (the first six
// and the last six stand for faces 1 to 6), its two face pages, tabs, photo and close buttons.
inline constexpr const char* kNicknameInput = "NicknameInput";
inline constexpr const char* kAccountConfirmButton = "ConfirmButton";
inline constexpr const char* kAccountCloseButton = "CloseButton";
inline constexpr const char* kFaceButtonNames[12] = {"FaceA1", "FaceA2", "FaceA3", "FaceA4", "FaceA5", "FaceA6",
                                                     "FaceB1", "FaceB2", "FaceB3", "FaceB4", "FaceB5", "FaceB6"};
inline constexpr const char* kFacePageNames[2] = {"FacePageA", "FacePageB"};
// The face picture under each face button: buttons A1..A6 show faces 1..6 of set 1 (gender 1),
// B1..B6 of set 0.
inline constexpr const char* kFacePictureName = "Face";
inline constexpr const char* kPhotoButton = "PhotoButton";
inline constexpr const char* kFaceTab = "FaceTab";
inline constexpr const char* kPhotoTab = "PhotoTab";
inline constexpr const char* kPhotoPage = "PhotoPage";
// The crop panel's photo, frame, handle and capture button.
inline constexpr const char* kCropPhoto = "Photo";
inline constexpr const char* kCropFrame = "CropFrame";
inline constexpr const char* kCropHandle = "CropHandle";
inline constexpr const char* kCropCaptureButton = "CaptureButton";
// The password and identity panels' inputs and submit button; the settings panel's switches,
// logout and language buttons.
inline constexpr const char* kOldPasswordInput = "OldPasswordInput";
inline constexpr const char* kNewPasswordInput = "NewPasswordInput";
inline constexpr const char* kConfirmPasswordInput = "ConfirmPasswordInput";
inline constexpr const char* kIdentityNameInput = "NameInput";
inline constexpr const char* kIdentityNumberInput = "NumberInput";
inline constexpr const char* kAccountSubmitButton = "SubmitButton";
inline constexpr const char* kMusicSwitch = "MusicSwitch";
inline constexpr const char* kEffectsSwitch = "EffectsSwitch";
inline constexpr const char* kCardStyleSwitch = "CardStyleSwitch";
inline constexpr const char* kLogoutButton = "LogoutButton";
inline constexpr const char* kLanguageButton = "LanguageButton";
inline constexpr const char* kSwitchKnob = "Knob";
inline constexpr const char* kSwitchState = "State";
// Files of the persistent data folder: the photo the shell's message brings, and the photo the
// crop panel shows (read through a file address).
inline constexpr const char* kPickedPhotoFile = "picked_photo.jpg";
inline constexpr const char* kCropPhotoFile = "crop_photo.jpg";
inline constexpr const char* kFileUrlPrefix = "file://";
// The objects a logout or an account switch destroys before the login scene loads: the lobby's
// objects kept across scenes.
inline constexpr const char* kLoginPersistentObjects[2] = {"PanelRoot", "LobbyRoot"};
// ---- The account panels of the lobby: the bank, the mail box and its row, the rankings and their
// row, the information panel, feedback with its two history rows, the task list and its row, phone
// binding, code redemption, the web form, the result list with its item, the result detail with its
// row, the web information panel, and the holder of the buttons that open them.
inline constexpr const char* kBankPanelPrefab = "prefabs/bank/bank";
inline constexpr const char* kMailBoxPrefab = "prefabs/bank/mailbox";
inline constexpr const char* kMailRowPrefab = "prefabs/bank/mailrow";
inline constexpr const char* kRankingPrefab = "prefabs/bank/ranking";
inline constexpr const char* kRankingRowPrefab = "prefabs/bank/rankingrow";
inline constexpr const char* kInfoCenterPrefab = "prefabs/bank/infocenter";
inline constexpr const char* kFeedbackPrefab = "prefabs/bank/feedback";
inline constexpr const char* kFeedbackQuestionRowPrefab = "prefabs/bank/feedbackquestion";
inline constexpr const char* kFeedbackAnswerRowPrefab = "prefabs/bank/feedbackanswer";
inline constexpr const char* kTaskListPrefab = "prefabs/bank/tasks";
inline constexpr const char* kTaskRowPrefab = "prefabs/bank/taskrow";
inline constexpr const char* kPhoneBindPrefab = "prefabs/bank/phonebind";
inline constexpr const char* kRedeemCodePrefab = "prefabs/bank/redeem";
inline constexpr const char* kWebFormPrefab = "prefabs/bank/webform";
inline constexpr const char* kResultListPrefab = "prefabs/bank/results";
inline constexpr const char* kResultItemPrefab = "prefabs/bank/resultitem";
inline constexpr const char* kResultDetailPrefab = "prefabs/bank/resultdetail";
inline constexpr const char* kResultDetailRowPrefab = "prefabs/bank/resultdetailrow";
inline constexpr const char* kWebInfoPrefab = "prefabs/bank/webinfo";
inline constexpr const char* kBankEntriesPrefab = "prefabs/bank/entries";
// The panels the entry buttons open, in button order, and the buttons' names.
inline constexpr const char* kBankEntryPanels[] = {kBankPanelPrefab, kMailBoxPrefab,   kRankingPrefab,
                                                   kInfoCenterPrefab, kFeedbackPrefab, kTaskListPrefab,
                                                   kPhoneBindPrefab, kRedeemCodePrefab, kWebFormPrefab,
                                                   kResultListPrefab, kWebInfoPrefab};
inline constexpr int32_t kBankEntryCount = static_cast<int32_t>(sizeof(kBankEntryPanels) / sizeof(kBankEntryPanels[0]));
inline constexpr const char* kBankEntryButtons[kBankEntryCount] = {
    "EntryBank",  "EntryMail",   "EntryRanking", "EntryInfo",    "EntryFeedback", "EntryTasks",
    "EntryPhone", "EntryRedeem", "EntryForm",    "EntryResults", "EntryWebInfo"};
// Children the play-throughs and tests find: the bank's knob, its track ends and buttons; the mail
// box's back button; the information panel's tab names (home first); feedback's category button
// names (categories 1..4); the lobby object a successful phone bind removes.
inline constexpr const char* kBankKnob = "BankKnob";
inline constexpr const char* kBankLeftEnd = "BankLeftEnd";
inline constexpr const char* kBankRightEnd = "BankRightEnd";
inline constexpr const char* kBankConfirmButton = "BankConfirm";
inline constexpr const char* kBankCloseButton = "BankClose";
inline constexpr const char* kBankAllToHandButton = "BankAllToHand";
inline constexpr const char* kBankHandLabel = "BankHand";
inline constexpr const char* kBankAmountLabel = "BankAmount";
inline constexpr const char* kMailRowName = "MailRow";
inline constexpr const char* kMailBackButton = "MailBack";
inline constexpr const char* kMailDetailTitle = "MailDetailTitle";
inline constexpr const char* kMailDetailContent = "MailDetailContent";
inline constexpr const char* kRankingRowName = "RankingRow";
inline constexpr const char* kInfoTabNames[4] = {"InfoTabHome", "InfoTabRules", "InfoTabHelp", "InfoTabAbout"};
inline constexpr const char* kFeedbackCategoryNames[4] = {"CategoryGame", "CategoryPay", "CategoryAccount",
                                                          "CategoryOther"};
inline constexpr const char* kPhoneBindHint = "PhoneBindHint";

// ---- Tags.
inline constexpr const char* kHandColumnTag = "HandColumn";
} // namespace ContentNames
