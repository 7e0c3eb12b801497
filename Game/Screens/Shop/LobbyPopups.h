#pragma once
// Small lobby popups that show shared state: `PropInfoPanel` (one prop kind's icon, title and the
// count the player owns, or the tier value for 2000), `PropBoxPanel` (the counts of the five
// props), both with a button that opens the shop on its third tab; `RecordListPanel` with its
// `RecordListRow`s (the player's records from the web service: three header numbers, then at most
// the first header number of rows, each two texts and a sign for the second one's sign);
// `TabPagesPanel` (six tab buttons over six pages, the clicked button's name choosing the page);
// `SceneInstanceMarker`, which only publishes itself.
//
// Prop counts 0..4 are GameGlobals::PropCounts (kinds 1001..1005).
// Failures: `PropBoxPanel` without the own prop box logs it after the labels are set; a record
// answer with another code shows its message, one that is not JSON or lacks its members is logged
// (rows built before stay); a second text that is not a number keeps the sign as it was (logged).
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;

class PropInfoPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropInfoPanel, OlvexEngine::ScriptBehaviour)
public:
    using Objects = rt::Array<rt::Ref<OlvexEngine::GameObject>>;
    static constexpr int32_t kTierKind = 2000;
    static inline const char* kPropTitle = "Prop";
    static inline const char* kTierTitle = "Tier";

    rt::Ref<Objects> icons;    // four sprite objects
    rt::Ref<Objects> contents; // six: kinds 0..4 and 2000
    rt::Ref<UILabel> countLabel;
    rt::Ref<UILabel> titleLabel;
    rt::Ref<OlvexEngine::GameObject> shopButton;

    static inline rt::Ref<PropInfoPanel> Instance;
    static rt::Ref<PropInfoPanel> get_Instance();
    static void set_Instance(rt::Ref<PropInfoPanel> panel) { Instance = panel; }

    void Awake() { Instance = this; }
    void OnDestroy();
    void Start();
    void Show(int32_t kind);
};

class PropBoxPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropBoxPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kKindLine = "prop box kind ";
    static inline const char* kCountLine = "prop box count ";
    static inline const char* kNoBoxLine = "prop box: none yet";
    // The prop (0..4 for kinds 1001..1005) whose count each column's label shows, left to right;
    // the prefab puts that prop's picture and name over it.
    static constexpr int32_t kColumnSlots[5] = {0, 2, 1, 3, 4};

    rt::Ref<rt::Array<rt::Ref<UILabel>>> countLabels; // five
    rt::Ref<OlvexEngine::GameObject> shopButton;

    void Start();
};

// The prop popups' shop button: the popup goes, the shop opens on its third tab.
struct PropPopupShopButton
{
    static void OnClick(rt::Ref<OlvexEngine::GameObject>);
    static inline const char* kCountPrefix = "x ";
};

class RecordListRow : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RecordListRow, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kNotNumberLine = "record change is not a number: ";

    rt::Ref<UILabel> firstLabel;
    rt::Ref<UILabel> secondLabel;
    rt::Ref<OlvexEngine::GameObject> sign;

    void SetData(rt::Ref<rt::String> first, rt::Ref<rt::String> second);
};

class RecordListPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RecordListPanel, OlvexEngine::ScriptBehaviour)
public:
    using Texts = rt::Array<rt::Ref<rt::String>>;
    static constexpr float kWaitSeconds = 10.0f;
    static inline const char* kReadLine = "records read";

    rt::Ref<rt::Array<rt::Ref<UILabel>>> headerLabels; // three
    rt::Ref<OlvexEngine::GameObject> rowContainer;
    rt::Ref<Texts> firstTexts, secondTexts;
    int32_t entryCount;
    int32_t header0, header1, header2;
    rt::Ref<WebResultHandler> listener;

    void Start();
    void OnDestroy();
    void OnReply(rt::Ref<rt::String> reply);
};

class TabPagesPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TabPagesPanel, OlvexEngine::ScriptBehaviour)
public:
    using Objects = rt::Array<rt::Ref<OlvexEngine::GameObject>>;

    rt::Ref<Objects> highlights;
    rt::Ref<Objects> pageList;
    rt::Ref<OlvexEngine::GameObject> tab0, tab1, tab2, tab3, tab4, tab5;
    rt::Ref<OlvexEngine::GameObject> page0, page1, page2, page3, page4, page5;

    void Start();
    void SelectTab(rt::Ref<OlvexEngine::GameObject> clicked);
    void ClearTabs();
};

class SceneInstanceMarker : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SceneInstanceMarker, OlvexEngine::ScriptBehaviour)
public:
    static inline rt::Ref<SceneInstanceMarker> Instance;
    static rt::Ref<SceneInstanceMarker> get_Instance();

    void Awake();
    void OnDestroy();
};
