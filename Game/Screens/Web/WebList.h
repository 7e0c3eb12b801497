#pragma once
// The web list screen: `WebListScreen` asks the web service for a list (user id, a fixed kind and
// the web key, in that order) and builds one `WebListItem` row per entry under its grid; a tapped
// row opens `DetailTextPanel` (through the panel manager) with the row's detail text, one line per
// '#'-separated piece (empty pieces included); a tapped link in those lines opens in the system
// browser.
//
// Only an answer with status 0 whose entries read whole is kept (GameGlobals::WebListAnswer) and
// rebuilt on later visits without a request; after an error, a failed request (null answer) or an
// unreadable answer the next visit asks again.
// A non-zero status shows the answer's message in a one-button box and builds nothing; a failed
// request shows the failure box. An answer that is not JSON, or whose members have other types, is
// caught and logged (the entries are read before any row is made, so it builds nothing).
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;

class WebListScreen : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebListScreen, OlvexEngine::ScriptBehaviour)
public:
    using Texts = rt::Array<rt::Ref<rt::String>>;

    static inline const char* kPath = "/api/notices";
    static inline const char* kUserKey = "uid";
    static inline const char* kKindKey = "kind";
    static inline const char* kKindValue = "notice";
    static inline const char* kWebKeyKey = "webkey";
    static inline const char* kStatusMember = "status";
    static inline const char* kMessageMember = "message";
    static inline const char* kCountMember = "count";
    static inline const char* kListMember = "list";
    static inline const char* kKeyMember = "key";
    static inline const char* kFirstMember = "first";
    static inline const char* kSecondMember = "second";
    static inline const char* kThirdMember = "third";
    static inline const char* kDetailMember = "detail";
    static inline const char* kCaption = "OK";
    static inline const char* kFailedText = "The list could not be fetched. Please try again later.";
    static inline const char* kBuiltLine = "web list built";
    static inline const char* kUnreadableLine = "web list answer unreadable: ";

    rt::Ref<OlvexEngine::GameObject> listParent;
    rt::Ref<Texts> firstTexts, detailTexts, secondTexts, thirdTexts, keys;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void Populate(rt::Ref<rt::String> text);

private:
    void Request();
    void Build(int32_t count);
};

class WebListItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WebListItem, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kInitialDetail = "No details.";

    rt::Ref<OlvexEngine::GameObject> tapTarget;
    rt::Ref<UILabel> firstLabel, secondLabel, thirdLabel;
    rt::Ref<rt::String> detailText;

    void ctor();
    void Start();
    void Set(rt::Ref<rt::String> first, rt::Ref<rt::String> second, rt::Ref<rt::String> third,
             rt::Ref<rt::String> detail);
    void OnTap(rt::Ref<OlvexEngine::GameObject>);
};

class DetailTextPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(DetailTextPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kLinkLine = "opening link ";
    static constexpr char16_t kLineSeparator = u'#';

    rt::Ref<UILabel> label;
    rt::Ref<OlvexEngine::GameObject> textListObject;
    rt::Ref<OlvexEngine::GameObject> closeButton;

    static inline rt::Ref<DetailTextPanel> Instance;
    static rt::Ref<DetailTextPanel> get_Instance();

    void Awake();
    void Start();
    void OnDestroy();
    void ShowText(rt::Ref<rt::String> text);
    void OnClose(rt::Ref<OlvexEngine::GameObject>);
    void OnLink(rt::Ref<OlvexEngine::GameObject>);
};
