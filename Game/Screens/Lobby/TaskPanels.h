#pragma once
// The web service's task list, phone binding and code redemption. Every request carries the own
// user's account and credential texts; every answer is the web reply envelope, whose message the
// panels show. No log line carries a query, phone number or code.
//
// `TaskListPanel` asks for the task list when it starts and builds one `TaskRow` per task in the
// answer's order. A row shows its title, detail, its progress capped at the target and the
// server's target; it offers its claim button only once the progress has reached the target (an
// unreadable progress offers none); a claimed state hides the button and shows the claimed mark; its
// claim button asks
// the service to claim the task, and a claim with status 0 marks it claimed and asks the plaza for a
// fresh score (110/140).
//
// `PhoneBindPanel` binds a phone in two steps on one path: a code request for the typed phone, then
// the bind with the typed code and the code request's id (the answer's data). Binding before a code
// request succeeded shows the first fixed message and sends nothing; empty inputs never send, nor
// does a phone that is not digits. A bind with status 0 stores the phone as the own user's phone
// text, removes the lobby's bind hint (ContentNames::kPhoneBindHint), hands over to the user-info
// panel's follow-up (AskUserInfoFollowUp) and asks for a fresh score.
//
// `RedeemCodePanel` redeems the typed code; status 0 asks for a fresh score.
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIInput;
class UILabel;

// What the task, phone and code requests share: the account and credential keys.
struct TaskWebKeys
{
    static inline const char* kAccountKey = "account";
    static inline const char* kCredentialKey = "key";
};

class TaskRow : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TaskRow, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    static inline const char* kClaimPath = "/api/taskclaim";
    static inline const char* kTaskKey = "task";
    static inline const char* kClaimedState = "claimed";
    static inline const char* kFillFailedLine = "task row not filled: ";
    static inline const char* kWhat = "task claim";
    // A claim the web side granted ({0}: the task's reward as the list gave it, in coins).
    static inline const char* kClaimedText = "Reward claimed: {0} coins.";

    rt::Ref<UILabel> titleLabel;
    rt::Ref<UILabel> detailLabel;
    rt::Ref<UILabel> currentLabel;
    rt::Ref<UILabel> shownLabel;
    rt::Ref<GameObject> claimButton;
    rt::Ref<GameObject> claimedMark;
    rt::Ref<rt::String> currentText, targetText, taskId, stateText;
    // The task's reward as the list gave it (the claim's answer does not say it); set after Setup.
    rt::Ref<rt::String> rewardText;
    int32_t rowValue;
    rt::Ref<WebResultHandler> listener;

    int32_t get_Value() { return rowValue; }
    void set_Value(int32_t value) { rowValue = value; }

    void Start();
    void OnDestroy();
    void Setup(int32_t ignored, rt::Ref<rt::String> title, rt::Ref<rt::String> current, rt::Ref<rt::String> target,
               rt::Ref<rt::String> detail, rt::Ref<rt::String> id, rt::Ref<rt::String> state);
    void Claim(rt::Ref<GameObject>);
    void OnClaimResult(rt::Ref<rt::String> reply);

private:
    void MarkClaimed();
};

class TaskListPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TaskListPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Texts = rt::Array<rt::Ref<rt::String>>;
    static constexpr int32_t kFieldCount = 8;

    static inline const char* kPath = "/api/tasks";
    static inline const char* kSetKey = "set";
    static inline const char* kSetValue = "daily";
    // The fields of a task in reading order: detail, current, target, id, reward, title, one unused,
    // state.
    static inline const char* kFieldMembers[kFieldCount] = {"detail", "current", "target", "id",
                                                            "reward", "title",   "group",  "state"};
    static inline const char* kBuiltLine = "task list built";
    static inline const char* kWhat = "task list";

    rt::Ref<GameObject> rows;
    rt::Ref<GameObject> closeButton;
    // One array per field of kFieldMembers, one entry per task.
    rt::Ref<rt::Array<rt::Ref<Texts>>> fields;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void OnTasks(rt::Ref<rt::String> reply);
    void BuildRows(int32_t count);
    void OnClose(rt::Ref<GameObject>);
};

class PhoneBindPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PhoneBindPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    static inline const char* kPath = "/api/phone";
    static inline const char* kPhoneKey = "phone";
    static inline const char* kRequestKey = "request";
    static inline const char* kCodeKey = "code";
    static inline const char* kNoPhoneText = "Please type your phone number.";
    // A phone of letters or blanks gets no code (GameUtil::IsPhoneText).
    static inline const char* kNotPhoneText = "A phone number holds only digits.";
    static inline const char* kNoCodeYetText = "Please ask for a code first.";
    static inline const char* kNoCodeText = "Please type the code you received.";
    static inline const char* kCodeStateLine = "phone code state ";
    static inline const char* kCodeAnswerLine = "phone code answered";
    static inline const char* kBoundLine = "phone bound";
    static inline const char* kWhat = "phone";
    static constexpr int32_t kNoCode = -1;

    // Set by the user-info panel: its follow-up question after a bind (it asks only for an account
    // of kind 10 while it is open). Null: no follow-up.
    static inline void (*AskUserInfoFollowUp)() = nullptr;

    rt::Ref<GameObject> phoneInput;
    rt::Ref<GameObject> codeInput;
    rt::Ref<GameObject> requestButton;
    rt::Ref<GameObject> bindButton;
    rt::Ref<GameObject> closeButton;
    rt::Ref<rt::String> phoneNumber;
    rt::Ref<rt::String> codeText;
    int32_t requestId;
    int32_t codeState;
    rt::Ref<WebResultHandler> listener;

    void ctor();
    void Start();
    void OnDestroy();
    void RequestCode(rt::Ref<GameObject>);
    void Bind(rt::Ref<GameObject>);
    void OnClose(rt::Ref<GameObject>);
    void OnCodeResult(rt::Ref<rt::String> reply);
    void OnBindResult(rt::Ref<rt::String> reply);
};

class RedeemCodePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RedeemCodePanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    static inline const char* kPath = "/api/redeem";
    static inline const char* kCodeKey = "code";
    static inline const char* kNoCodeText = "Please type your code.";
    static inline const char* kRedeemedLine = "code redeemed";
    static inline const char* kWhat = "code redemption";

    rt::Ref<GameObject> codeInput;
    rt::Ref<GameObject> redeemButton;
    rt::Ref<GameObject> closeButton;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void Redeem(rt::Ref<GameObject>);
    void OnClose(rt::Ref<GameObject>);
    void OnRedeemResult(rt::Ref<rt::String> reply);
};
