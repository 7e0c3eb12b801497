#pragma once
// The panel a table opens when the player ran out of score: it counts down to the relief funds
// (once a second), offers the claim, shows the service's answer, and lets the player leave to the
// lobby or return to the table. Its buttons: ClaimButton, LeaveButton, BackButton, CloseButton.
//
// Countdown text by SecondsLeft (m minutes, r seconds): below 60, T1 + r (r < 10) or T2 + r;
// 60 to 599, T0 + m + S1 + r (r < 10) or T0 + m + S2 + r; from 600, m + S1 + r or m + S2 + r.
// When it reads the end text (T1 + "0") the claim opens and the countdown stops.
// Failures: a claim button whose label is not the claim text sends nothing; BackToTable for a
// kind without a resume does nothing, and raises InvalidOperationException when that kind's table
// controller is missing. Close closes the panel itself through the panel manager.
// Threads: main thread.
#include "Game/Content/ContentNames.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class ReliefPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ReliefPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> ClaimButton;
    rt::Ref<OlvexEngine::GameObject> LeaveButton;
    rt::Ref<OlvexEngine::GameObject> BackButton;
    rt::Ref<OlvexEngine::GameObject> CloseButton;
    rt::Ref<OlvexEngine::GameObject> StatusLabelObject;
    rt::Ref<OlvexEngine::GameObject> CountdownLabel;
    rt::Ref<OlvexEngine::GameObject> ClaimOpenObject;
    rt::Ref<OlvexEngine::GameObject> WaitingObject;
    int32_t TableKind;
    int32_t SecondsLeft;
    int64_t Amount;
    // A claim went out: the connection is the plaza's now, no longer the table's server's.
    bool ClaimSent;
    rt::Ref<LowProReturnHandler> ResultListener;

    void Start();
    void OnDestroy();
    void Setup(int64_t amount, int32_t seconds, int32_t kind);
    void Tick();
    void Claim(rt::Ref<OlvexEngine::GameObject> clicked);
    void LeaveToLobby(rt::Ref<OlvexEngine::GameObject> clicked);
    void ExitRoom(rt::Ref<OlvexEngine::GameObject> clicked);
    void BackToTable(rt::Ref<OlvexEngine::GameObject> clicked);
    void Close(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnReliefResult(rt::Ref<CMD_GP_LowPro_Return> record);
    // The countdown text for that many seconds.
    static std::string CountdownText(int32_t seconds);

    // Configuration texts.
    static inline const char* kT0 = "Relief in ";
    static inline const char* kT1 = "Relief in 0:0";
    static inline const char* kT2 = "Relief in 0:";
    static inline const char* kS1 = ":0";
    static inline const char* kS2 = ":";
    static inline const char* kWaitingText = "Relief funds are on their way";
    static inline const char* kClaimText = "Claim";
    static inline const char* kSuccessText = "Relief funds received";
    static inline const char* kTickMethod = "Tick";
    static inline const char* kLobbyScene = ContentNames::kLobbyScene;
    static inline const char* kLoadingScene = ContentNames::kLoadingScene;
    static std::string EndText() { return std::string(kT1) + "0"; }

private:
    void Listen(bool on);
    void ClearLabels();
};
