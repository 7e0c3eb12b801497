#pragma once
// The feedback form and its history. `FeedbackPanel` sends a category (1..4 from the tapped
// category button's name; 0 when none was tapped), the message and the contact to the web service;
// both texts must be typed first. While a submission is outstanding the form is locked (its submit
// sprite shows it) and a second submit only shows the wait text; every answer unlocks it, an
// unreadable one too, and the inputs keep their texts. The message goes as typed (the web-request
// runner escapes it); the contact goes as its code page 936 bytes, each "%" and two hex digits
// (GameUtil::EscapeGbk), which the runner passes unchanged. Nothing of the query, message or
// contact is logged.
//
// `FeedbackHistoryPanel` (on the history pane) asks for the player's earlier messages when it
// starts and builds one row per item of the question or the answer kind (its own row prefab each,
// texts c then b); items of another kind get none. `FeedbackHistoryRow` shows two texts.
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIInput;
class UILabel;

class FeedbackPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(FeedbackPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Objects = rt::Array<rt::Ref<GameObject>>;

    static inline const char* kPath = "/api/feedback";
    static inline const char* kUserKey = "uid";
    static inline const char* kMessageKey = "msg";
    static inline const char* kCategoryKey = "category";
    static inline const char* kContactKey = "contact";
    static inline const char* kCredentialKey = "key";
    static inline const char* kWaitText = "Your last message is still on its way. Please wait.";
    static inline const char* kNoMessageText = "Please write your message first.";
    static inline const char* kNoContactText = "Please leave a way to reach you.";
    static inline const char* kAvailableSprite = "submit_available";
    static inline const char* kUnavailableSprite = "submit_unavailable";
    static inline const char* kSentLine = "feedback sent";
    static inline const char* kAcceptedLine = "feedback accepted: ";
    static inline const char* kWhat = "feedback";

    rt::Ref<GameObject> submitButton;
    rt::Ref<GameObject> formPaneButton;
    rt::Ref<GameObject> historyPaneButton;
    rt::Ref<GameObject> formPane;
    rt::Ref<GameObject> historyPane;
    rt::Ref<GameObject> messageInput;
    rt::Ref<GameObject> contactInput;
    rt::Ref<Objects> categoryButtons; // 4, named by ContentNames::kFeedbackCategoryNames
    rt::Ref<GameObject> closeButton;
    bool ready;
    int32_t category;
    rt::Ref<rt::String> messageText;
    rt::Ref<rt::String> contactText;
    rt::Ref<WebResultHandler> listener;

    void ctor();
    void Start();
    void OnDestroy();
    void OnSubmit(rt::Ref<GameObject>);
    void OnCategory(rt::Ref<GameObject> clicked);
    void OnFormPane(rt::Ref<GameObject>);
    void OnHistoryPane(rt::Ref<GameObject>);
    void OnClose(rt::Ref<GameObject>);
    void OnSubmitResult(rt::Ref<rt::String> reply);

private:
    void SetReady(bool value);
};

class FeedbackHistoryRow : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(FeedbackHistoryRow, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UILabel> firstLabel;
    rt::Ref<UILabel> secondLabel;

    void SetTexts(rt::Ref<rt::String> first, rt::Ref<rt::String> second);
};

class FeedbackHistoryPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(FeedbackHistoryPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Texts = rt::Array<rt::Ref<rt::String>>;

    static inline const char* kPath = "/api/feedbackhistory";
    static inline const char* kKindMember = "kind";
    static inline const char* kBMember = "time";
    static inline const char* kCMember = "text";
    static inline const char* kDMember = "state";
    static inline const char* kQuestionKind = "1";
    static inline const char* kAnswerKind = "2";
    static inline const char* kBuiltLine = "feedback history built";
    static inline const char* kWhat = "feedback history";

    rt::Ref<Texts> kinds, bTexts, cTexts, dTexts;
    rt::Ref<GameObject> rows;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void OnHistory(rt::Ref<rt::String> reply);
    void BuildRows(int32_t count);
};
