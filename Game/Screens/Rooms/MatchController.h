#pragma once
// The match flow of a room server. `MatchController` (the room frame's controller; the first to
// wake is the instance) takes the match messages the router hands the room frame: the sign-up
// fee (kept, checked against the score, confirmed by the player and sent back), the wait notice
// and state signals that open the waiting panel, the match information, and the result, kept
// until a waiting panel shows it in a result panel. It also carries the player back to the lobby.
// Short payloads are padded with zeros to their record's size; an empty wait notice or state
// signal is ignored; a missing UI root or prefab opens nothing and the rest still runs.
//
// The match panels: `MatchInfoPanel` (four texts on eight labels, two pages, sign-up and leave),
// `MatchWaitPanel` (the notice, leave, and every frame the pending result) and `MatchResultPanel`
// (the outcome, play again with the fee's score, leave).
// Threads: main thread only.

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;

class MatchController : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MatchController, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static inline const char* kWaitPanelPrefab = ContentNames::kMatchWaitPrefab;
    static inline const char* kInfoPanelPrefab = ContentNames::kMatchInfoPrefab;
    // The result panels' prefabs: a kind-1 result's, then the other kinds'.
    static inline const char* const* kResultPrefabs = ContentNames::kMatchResultPrefabs;
    // The objects the two result panels' prefabs make, and two further panels a state 1 clears.
    static inline const std::string kResultPanelNames[2] = {ContentNames::InstanceName(ContentNames::kMatchResultNames[0]),
                                                            ContentNames::InstanceName(ContentNames::kMatchResultNames[1])};
    static inline const std::string kOtherPanelName = ContentNames::InstanceName(ContentNames::kMatchInfoName);
    static inline const std::string kScorePanelName = ContentNames::InstanceName("ReliefPanel");
    static inline const char* kWaitNotice = "The match starts soon. Please wait.";
    static inline const char* kFeeTitle = "Match";
    static inline const char* kFeePrefix = "Signing up costs ";
    static inline const char* kFeeSuffix = ". Sign up?";
    static inline const char* kPopupA = ContentNames::kMatchPopupPrefabs[0];
    static inline const char* kPopupB = ContentNames::kMatchPopupPrefabs[1];
    static constexpr float kFollowUpDelay = 0.1f;

    rt::Ref<MatchRecord400> pendingFee;
    rt::Ref<CMD_GR_MatchResult2> pendingResult;

    static inline rt::Ref<MatchController> Instance;
    static inline bool StateListenerAdded = false;
    static rt::Ref<MatchController> get_Instance();

    void Awake();
    void Start();
    void OnDestroy();
    // A match message of the room frame (mains 208, 209; 401 sub 400).
    void Dispatch(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload);

    void OnWaitNotice(rt::Ref<ByteArray> payload);
    void OnSignUpFee(rt::Ref<ByteArray> payload);
    void OnMatchCounts(rt::Ref<ByteArray> payload);
    void OnMatchMessage(rt::Ref<ByteArray> payload);
    void OnMatchScore(rt::Ref<ByteArray> payload);
    void OnMatchResult(rt::Ref<ByteArray> payload);
    void OnMatchState(rt::Ref<ByteArray> payload);
    void OnMatchInfo(rt::Ref<ByteArray> payload);
    void TryShowPendingResult();
    void ConfirmSignUp(rt::Ref<GameObject> clicked);
    void OnStateValue(int32_t value);
    void set_PendingResult(rt::Ref<CMD_GR_MatchResult2> result) { pendingResult = result; }

    // Disconnect, go through the loading scene to the lobby, then (0.1 s later, when the
    // controller survived the load) the follow-up: closing overlay B, or popup A for the last.
    void BackToLobby();
    void BackToLobbyAgain();
    void BackToLobbyThenPopup();
    void CloseOverlay();
    void OpenPopupA();
    void OpenPopupB();

    // The prefab instantiated under the UI root (null when the root or the prefab is missing).
    static rt::Ref<GameObject> OpenUnderRoot(const char* prefab);

private:
    void LeaveFor(rt::Ref<GameCallback> followUp);
};

class MatchInfoPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MatchInfoPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    rt::Ref<rt::Array<rt::Ref<rt::String>>> texts;
    rt::Ref<rt::Array<rt::Ref<UILabel>>> labels;  // 8
    rt::Ref<GameObject> pageOne;
    rt::Ref<GameObject> pageTwo;
    rt::Ref<GameObject> leaveButton;
    rt::Ref<GameObject> signUpButton;
    rt::Ref<GameObject> tabOne;  // shows page one; visible while page two is
    rt::Ref<GameObject> tabTwo;

    static inline rt::Ref<MatchInfoPanel> Instance;
    static rt::Ref<MatchInfoPanel> get_Instance();
    void Awake();
    void Start();
    void SetTexts(rt::Ref<rt::String> t0, rt::Ref<rt::String> t1, rt::Ref<rt::String> t2, rt::Ref<rt::String> t3);
    void ShowPage(int32_t page);
    void OnLeave(rt::Ref<GameObject> clicked);
    void OnSignUp(rt::Ref<GameObject> clicked);
    void OnTab(rt::Ref<GameObject> clicked);
};

class MatchWaitPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MatchWaitPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static inline const char* kQuickMatchText = "Finding players for your match...";
    static inline const char* kLeaveTitle = "Match";
    static inline const char* kLeaveQuestion = "Leave the match?";
    rt::Ref<UILabel> noticeLabel;
    rt::Ref<GameObject> leaveButton;

    static inline rt::Ref<MatchWaitPanel> Instance;
    static rt::Ref<MatchWaitPanel> get_Instance();
    void Awake();
    void Start();
    void Update();
    void OnLeave(rt::Ref<GameObject> clicked);
    void Leave(rt::Ref<GameObject> clicked);
};

class MatchResultPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MatchResultPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static inline const char* kNotice = "The match is over.";
    static inline const char* kPrizePrefix = "prize_";
    static inline const char* kTrophyPrefix = "trophy_";
    static inline const char* kLowScoreTitle = "Match";
    static inline const char* kLowScore = "Your score does not cover the fee.";
    rt::Ref<UILabel> numberLabel;
    rt::Ref<GameObject> picture;
    rt::Ref<GameObject> closeButton;
    rt::Ref<GameObject> againButton;
    rt::Ref<GameObject> leaveButton;

    static inline rt::Ref<MatchResultPanel> Instance;
    static rt::Ref<MatchResultPanel> get_Instance();
    void Awake();
    void Start();
    void ShowResult(rt::Ref<CMD_GR_MatchResult2> result);
    void OnClose(rt::Ref<GameObject> clicked);
    void OnAgain(rt::Ref<GameObject> clicked);
    void Leave(rt::Ref<GameObject> clicked);
};
