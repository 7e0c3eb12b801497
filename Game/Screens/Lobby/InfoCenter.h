#pragma once
// The information panel: four tabs over four pages, and five texts downloaded from the web service
// one after another while it is open (text n is asked only once text n-1 is present, at most one
// request at a time) and kept in GameGlobals::InfoTexts for the run, so a later panel finds them
// present and asks nothing. A text counts as present when it is not empty; a refused, failed or
// unreadable answer stores nothing and ends the chain for this panel (a later panel asks again).
//
// `InfoCenterPanel` runs the chain every frame and switches the tabs by the tapped object's name
// (tab 0 shows the home page with its defaults; any other name only marks the tapped tab).
// `InfoHomePage` has four sub-tabs over four sub-pages and five labels. `InfoTextPage` shows text 1,
// `InfoTextListsPage` texts 2 to 5, each in a scrolling text list: a text cut at '#' gives its
// parts in order, each followed by an empty line; a page refills every frame until its text has
// arrived, then keeps it.
// Threads: main thread only.

#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UILabel;
class UIScrollingTextList;

class InfoHomePage : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(InfoHomePage, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Objects = rt::Array<rt::Ref<GameObject>>;

    static inline const char* kSelectedSprite = "signin_highlight";
    static inline const char* kUnselectedSprite = "tab_unselected";
    static inline const char* kDefaultA = "Information";
    static inline const char* kDefaultD = "Pick a topic above.";

    rt::Ref<Objects> subTabs;  // 4, each with a UIAtlasSprite
    rt::Ref<Objects> subPages; // 4
    rt::Ref<UILabel> labelA, labelB, labelC, labelD, labelE;

    void Start();
    void OnSubTab(rt::Ref<GameObject> clicked);
    void ResetSubTabs();
    void FillDefaults();
};

class InfoCenterPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(InfoCenterPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Objects = rt::Array<rt::Ref<GameObject>>;
    static constexpr int32_t kTabCount = 4;
    static constexpr int32_t kTextCount = GameGlobals::kInfoTextCount;

    static inline const char* kPath = "/api/infotext";
    static inline const char* kItemKey = "item";
    static inline const char* kItemValues[kTextCount] = {"rules", "help", "about", "service", "notice"};
    static inline const char* kContentMember = "content";
    static inline const char* kSelectedSprite = "tab_selected";
    static inline const char* kUnselectedSprite = "tab_unselected";
    static inline const char* kWhat = "information text";
    static inline const char* kStoredLine = "information text stored ";
    static inline const char* kNotStoredLine = "information text not stored ";

    rt::Ref<Objects> tabs;  // 4, each with a UIAtlasSprite; named by ContentNames::kInfoTabNames
    rt::Ref<Objects> pages; // 4; page 0 carries the InfoHomePage
    rt::Ref<GameObject> closeButton;
    bool present[kTextCount];
    bool requested[kTextCount];
    // The step whose answer the listener waits for (1..5; 0 before the first request).
    int32_t waitingStep;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void Update();
    void OnDestroy();
    void FetchTexts();
    bool FetchText(int32_t step);
    void OnText(rt::Ref<rt::String> reply);
    void OnTab(rt::Ref<GameObject> clicked);
    void ResetTabs();
    void OnClose(rt::Ref<GameObject>);

    // Text n (1..5) of the run, or null.
    static rt::Ref<rt::String> StoredText(int32_t step);
};

class InfoTextPage : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(InfoTextPage, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UIScrollingTextList> textList;
    rt::Ref<rt::String> shownText;

    void Update();

    static constexpr char16_t kLineSeparator = u'#';
    // While `shown` is empty: clears the list and fills it with `text`'s parts, each followed by an
    // empty line; `shown` becomes the text.
    static void FillWhileEmpty(const rt::Ref<UIScrollingTextList>& list, rt::Ref<rt::String>& shown,
                               rt::Ref<rt::String> text);
};

class InfoTextListsPage : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(InfoTextListsPage, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kListCount = 4;
    using Lists = rt::Array<rt::Ref<UIScrollingTextList>>;
    using Texts = rt::Array<rt::Ref<rt::String>>;

    rt::Ref<Lists> textLists; // 4: texts 2..5
    rt::Ref<Texts> shownTexts;

    static inline rt::Ref<InfoTextListsPage> Instance;

    void Awake();
    void OnDestroy();
    void Update();
};
