#pragma once
// The lobby's home view and game list view. `ExternalLinkPanel` (home view) hooks the enter
// button, which switches to the game list (main view 1) and selects the games its `GameIdTag`
// stands for, and two link buttons that open another application or, when the system cannot, its
// web page, and when the system takes neither say that links cannot be opened here; the link
// buttons go in review mode. Coming back from a table with the return flag
// set, it opens the game list by itself. `GameListLoader` (game list view) reads the game list
// file of the streaming-assets folder and makes one game item (the services' RoomEntryButton)
// for each entry of each selected game, in selected then file order, then one more for each
// featured game; a tap on a selected game's item enters one of its rooms, or, when its rooms all
// seat from their table list, opens the room scene with that game selected.
// Failures: a missing, empty or unreadable list file, or no selected games, lists nothing.
// Threads: main thread only; on Android the list arrives in a later frame as a web result.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

// The games a button stands for.
class GameIdTag : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(GameIdTag, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<rt::Array<int32_t>> gameIds;
};

class ExternalLinkPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ExternalLinkPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    rt::Ref<GameObject> enterButton;
    rt::Ref<GameObject> linkButtonA;
    rt::Ref<GameObject> linkButtonB;

    static inline rt::Ref<ExternalLinkPanel> Instance;

    static inline const char* kAppLinkA = "olvexmatch://open";
    static inline const char* kWebLinkA = "https://127.0.0.1/olvex/match";
    static inline const char* kAppLinkB = "olvexclub://open";
    static inline const char* kWebLinkB = "https://127.0.0.1/olvex/club";
    static inline const char* kNoLinksText = "Links cannot be opened on this device.";
    static inline const char* kNoLinksLine = "the system opens neither link: ";

    void Awake();
    void Start();
    void EnterGames(rt::Ref<GameObject> clicked);
    void OnLinkA(rt::Ref<GameObject> clicked);
    void OnLinkB(rt::Ref<GameObject> clicked);
    static void OpenLink(const char* appLink, const char* webAddress);
    // Shows the game list with the games of `button`'s tag selected.
    static void ShowGames(const rt::Ref<GameObject>& button);
};

class GameListLoader : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(GameListLoader, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kAndroid = 11;
    static constexpr int32_t kSelectedMode = 2;
    static constexpr int32_t kSecondMode = 4;
    static constexpr int32_t kFeaturedMode = 0;
    rt::Ref<WebResultHandler> webListener;

    static inline rt::Ref<GameListLoader> Instance;

    void Awake() { Instance = this; }
    void Start();
    void Build(rt::Ref<rt::String> text);
};
