#pragma once
// The ranking panel: one of two ranking lists of the web service as `RankingRow`s in a grid,
// switched by two tabs; it shows list 1 whenever it opens. Both lists are fetched once per run, list
// 1 and then list 2 after list 1's answer, behind the waiting indicator; each answer with status 0
// is kept in GameGlobals::RankingAnswers and rebuilt from there without a request. The tab of the
// list already shown changes nothing. A failed, refused or unreadable answer keeps nothing (the next
// opening asks again), shows the service's message where there is one, and hides the indicator
// (its timeout would drop the game connection). A row shows its rank, name, unit and value, and the
// medal of places 1, 2 and 3 (no medal for any other rank). The close button closes the panel the
// way it was opened (the lobby opens it as a popup).
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIAtlasSprite;
class UILabel;

class RankingRow : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RankingRow, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    // The medal sprite of places 2 and 3 (place 1 keeps the prefab's own sprite).
    static inline const char* kSecondPlaceSprite = "medal_2";
    static inline const char* kThirdPlaceSprite = "medal_3";
    static inline const char* kUnitTexts[2] = {"coins", "wins"};
    static inline const char* kUnreadableRankLine = "ranking row rank is not a number: ";

    rt::Ref<GameObject> medal;
    rt::Ref<UILabel> rankLabel;
    rt::Ref<UILabel> nameLabel;
    rt::Ref<UILabel> unitLabel;
    rt::Ref<UILabel> valueLabel;

    void Setup(int32_t kind, rt::Ref<rt::String> rank, rt::Ref<rt::String> name, rt::Ref<rt::String> value);
};

class RankingPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RankingPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    static inline const char* kPath = "/api/ranking";
    static inline const char* kKindKey = "kind";
    static inline const char* kKindValues[2] = {"wealth", "wins"};
    static inline const char* kRankMember = "rank";
    static inline const char* kNameMember = "name";
    static inline const char* kValueMembers[2] = {"coins", "wins"};
    static inline const char* kSelectedSprite = "tab_selected";
    static inline const char* kUnselectedSprite = "tab_unselected";
    static inline const char* kWhat = "ranking";
    static inline const char* kSecondAskedLine = "ranking list 2 asked";
    static inline const char* kSecondKeptLine = "ranking list 2 kept";
    static constexpr int32_t kWaitSeconds = 10;

    rt::Ref<GameObject> firstTab;
    rt::Ref<GameObject> secondTab;
    rt::Ref<GameObject> closeButton;
    rt::Ref<GameObject> grid;
    int32_t shownKind;
    rt::Ref<WebResultHandler> listener;

    void ctor();
    void Start();
    void OnDestroy();
    void ShowList(int32_t kind);
    void OnFirstTab(rt::Ref<GameObject>);
    void OnSecondTab(rt::Ref<GameObject>);
    void OnClose(rt::Ref<GameObject>);
    void FetchLists();
    void OnFirstList(rt::Ref<rt::String> reply);
    void OnSecondList(rt::Ref<rt::String> reply);

private:
    void Ask(int32_t kind, rt::Ref<WebResultHandler> handler);
    void SelectTab(int32_t kind);
    // Status 0 and entries that read whole: true; otherwise the message is shown (when there is
    // one) or the reading error logged.
    static bool Usable(rt::Ref<rt::String> reply, int32_t kind);
};
