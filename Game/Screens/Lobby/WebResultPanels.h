#pragma once
// The web service's result list, result detail, information and form panels.
//
// `ResultQueryPanel` asks for the result entries when it starts (not kept) and builds one
// `ResultQueryItem` per entry. A tapped item asks for that entry's result rows with its value text
// (thousands separators taken out; the placeholder value asks nothing) and opens `ResultDetailPanel`:
// with the first row the own account owns, found 1 and that row's two values, or the not-found view
// (found 0) when no row is the player's. The detail's second page lists every row (`ResultDetailRow`),
// built the first time it is shown and kept.
//
// `WebInfoPanel` fills fourteen labels from the first entry of one request made when it starts:
// f1 + kNameSuffix, f2..f6, f3..f5 again, f7..f11; two pages with a tab each.
//
// `WebFormPanel` sends the own account and two typed texts (both must be there) and shows the
// answer's message; it then asks the plaza for a fresh score (110/140).
//
// Refusals show the service's message, empty lists a fixed text, unreadable answers are logged.
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIInput;
class UILabel;

// The result path's names, shared by the list, its items and the information panel.
struct ResultWebNames
{
    static inline const char* kPath = "/api/results";
    static inline const char* kActionKey = "action";
    static inline const char* kIdKey = "id";
    static inline const char* kValueKey = "value";
    static inline const char* kListAction = "list";
    static inline const char* kEntryAction = "entry";
    static inline const char* kInfoAction = "info";
    static inline const char* kTitleMember = "title";
    static inline const char* kValueMember = "value";
    static inline const char* kIdMember = "id";
    static inline const char* kOwnerMember = "owner";
    static inline const char* kFirstMember = "one";
    static inline const char* kSecondMember = "two";
    static inline const char* kNameMember = "name";
    static inline const char* kNoEntriesText = "There are no results yet.";
    static inline const char* kNoRowsText = "Nobody has a result for this yet.";
};

class ResultQueryItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ResultQueryItem, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    // The value text loses its separators; the placeholder value asks nothing.
    static inline const char* kSeparatorText = ",";
    static inline const char* kPlaceholderValue = "-";
    static inline const char* kWhat = "result query";

    rt::Ref<UILabel> titleLabel;
    rt::Ref<UILabel> valueLabel;
    rt::Ref<GameObject> button;
    rt::Ref<rt::String> entryId;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void SetData(rt::Ref<rt::String> title, rt::Ref<rt::String> value, rt::Ref<rt::String> id);
    void OnQuery(rt::Ref<GameObject>);
    void OnResult(rt::Ref<rt::String> reply);
};

class ResultDetailRow : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ResultDetailRow, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UILabel> label1, label2, label3;

    void SetTexts(rt::Ref<rt::String> a, rt::Ref<rt::String> b, rt::Ref<rt::String> c);
};

class ResultDetailPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ResultDetailPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static inline const char* kWhat = "result detail";

    rt::Ref<rt::String> replyText;
    int32_t found;
    rt::Ref<UILabel> titleLabel, valueLabel, firstLabel, secondLabel;
    rt::Ref<GameObject> ownGroup;
    rt::Ref<GameObject> notFoundGroup;
    rt::Ref<GameObject> firstTab;  // shown on page two: back to page one
    rt::Ref<GameObject> secondTab; // shown on page one: on to the list
    rt::Ref<GameObject> listPage;
    rt::Ref<GameObject> listGrid;
    rt::Ref<GameObject> closeButton;

    static inline rt::Ref<ResultDetailPanel> Instance;
    static rt::Ref<ResultDetailPanel> get_Instance();

    void ctor();
    void Awake();
    void OnDestroy();
    void Start();
    void SetData(rt::Ref<rt::String> reply, rt::Ref<rt::String> title, rt::Ref<rt::String> value,
                 rt::Ref<rt::String> one, rt::Ref<rt::String> two, int32_t isFound);
    void ShowPageOne();
    void ShowPageTwo();
    void OnFirstTab(rt::Ref<GameObject>);
    void OnSecondTab(rt::Ref<GameObject>);
    void OnClose(rt::Ref<GameObject>);
};

class ResultQueryPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ResultQueryPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static inline const char* kWhat = "result list";

    rt::Ref<GameObject> grid;
    rt::Ref<GameObject> closeButton;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void OnList(rt::Ref<rt::String> reply);
    void OnClose(rt::Ref<GameObject>);
};

class WebInfoPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebInfoPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Labels = rt::Array<rt::Ref<UILabel>>;
    static constexpr int32_t kLabelCount = 14;

    static inline const char* kInfoValue = "0";
    static inline const char* kNameSuffix = " (you)";
    // Which field (1..11) each label shows, in label order.
    static constexpr int32_t kLabelFields[kLabelCount] = {1, 2, 3, 4, 5, 6, 3, 4, 5, 7, 8, 9, 10, 11};
    static inline const char* kDoneLine = "web information answered";
    static inline const char* kWhat = "web information";

    rt::Ref<Labels> labels; // 14
    rt::Ref<GameObject> firstPage;
    rt::Ref<GameObject> secondPage;
    rt::Ref<GameObject> firstTab;  // shown on page two
    rt::Ref<GameObject> secondTab; // shown on page one
    rt::Ref<GameObject> closeButton;
    rt::Ref<GameObject> otherCloseButton;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void OnInfo(rt::Ref<rt::String> reply);
    void ShowPage(int32_t page);
    void OnFirstTab(rt::Ref<GameObject>);
    void OnSecondTab(rt::Ref<GameObject>);
    void OnClose(rt::Ref<GameObject>);
};

class WebFormPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebFormPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    static inline const char* kPath = "/api/form";
    static inline const char* kAccountKey = "account";
    static inline const char* kFirstKey = "name";
    static inline const char* kSecondKey = "address";
    static inline const char* kNoFirstText = "Please fill in your name.";
    static inline const char* kNoSecondText = "Please fill in your address.";
    static inline const char* kCloseLine = "web form closed";
    static inline const char* kSubmitLine = "web form submitted";
    static inline const char* kWhat = "web form";

    rt::Ref<GameObject> closeButton;
    rt::Ref<GameObject> submitButton;
    rt::Ref<UIInput> firstInput;
    rt::Ref<UIInput> secondInput;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void OnClose(rt::Ref<GameObject>);
    void OnSubmit(rt::Ref<GameObject>);
    void OnReply(rt::Ref<rt::String> reply);
};
