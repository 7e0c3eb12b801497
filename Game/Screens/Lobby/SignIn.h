#pragma once
// The daily sign-in. `SignInPanel` builds one `SignInDayItem` per day of the own user's sign-in
// cycle under its day grid. A cell shows its day's title and reward (a prop icon and count, or a
// currency icon and the count times the kind), marks the days already signed and, while today is
// not signed, lights today's cell; a tap on today's cell sends the sign-in request, a tap on
// another unsigned day does nothing, and once today is signed a tap says so. The panel handles
// the server's answer once: it marks today signed, asks for the prop box (a prop reward) or the
// score (a currency reward), closes itself and shows the reward popup with today's count.
// Failures: without a sign-in status the cells stay empty; a day past the cycle (all seven signed)
// has no cell to light or tap; a refused sign-in shows the failure box.
// Threads: main thread only.

#include "Game/Net/AccountRecords.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UILabel;

class SignInPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SignInPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    rt::Ref<GameObject> dayGrid;
    rt::Ref<GameObject> closeButton;
    rt::Ref<NewSignReturnHandler> replyListener;

    static inline const char* kFailedText = "The sign-in did not go through. Please try again later.";

    void Start();
    void OnDestroy();
    void BuildDays();
    void OnClose(rt::Ref<GameObject> clicked);
    void OnNewSignReturn(rt::Ref<CMD_GP_NewSignReturn> reply);
};

class SignInDayItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SignInDayItem, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    rt::Ref<GameObject> signedMark;
    // Kinds 1001 to 1005, then kinds 3000 and 6000.
    rt::Ref<rt::Array<rt::Ref<GameObject>>> itemIcons;
    rt::Ref<rt::Array<rt::Ref<GameObject>>> currencyIcons;
    rt::Ref<UILabel> dayTitleLabel;
    rt::Ref<UILabel> amountLabel;
    rt::Ref<GameObject> dayButton;
    rt::Ref<UILabel> indexLabel;
    rt::Ref<GameObject> memberExtra;
    int32_t todayCount;
    rt::Ref<SignInStateRecord> status;

    static inline rt::Ref<SignInDayItem> LastWoken;

    static inline const char* kTitlePrefix = "\xE7\xAC\xAC";  // the day's ordinal word around NumberWord
    static inline const char* kTitleSuffix = "\xE5\xA4\xA9";
    static inline const char* kAmountPrefix = "x";
    static inline const char* kUnitText = " coins";
    static inline const char* kAlreadySigned = "You have signed in today. Come back tomorrow!";
    static constexpr int32_t kCurrencyKinds[2] = {3000, 6000};

    void Awake() { LastWoken = this; }
    void Start();
    void Fill(int32_t day);
    void OnSignClick(rt::Ref<GameObject> clicked);
    // Today's cell under the panel's grid (null when the grid or the cell is missing).
    static rt::Ref<GameObject> FindTodayCell(const rt::Ref<SignInStateRecord>& state);
};
