#pragma once
// The bank panel: the own user's score and bank amount as one slider. The knob's local x along its
// track (0..kTravel) divides the total into a bank part (right) and a hand part; the two labels
// follow a drag, and confirm sends one bank operation (110/450) for the difference to the stored
// bank amount: a deposit (operation 1) when the bank part grew, a withdrawal (0) when it shrank,
// nothing (the panel closes) when it did not change. The answer (110/460 on NetEvents' BankResult)
// shows success or the failure prefix with the server's text; success stores the bank amount; both
// ask the plaza for a fresh score (110/140).
//
// Amounts are 64-bit: total x knob x / kTravel is computed in double, truncated and kept in
// 0..total. A confirm while a request is outstanding (until its answer or kPendingSeconds) sends
// nothing; a total of 0 puts the knob at 0. The drag starts when touch 0 begins (mouse button 0
// goes down where no finger is) on the knob, the UI camera's last ray hit, and follows that finger
// (or the mouse) until it ends (the button goes up). The request
// carries the own user's address text: until that is four dotted numbers the panel says so and
// sends nothing.
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;

class BankPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(BankPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    static constexpr float kTravel = 760.0f;
    // Amounts this close to a multiple of kSnapStep snap to it, except this close to either end.
    static constexpr int64_t kSnapStep = 10000;
    static constexpr int64_t kSnapMargin = 500;
    static constexpr float kPendingSeconds = 10.0f;
    // Touch phases.
    static constexpr int32_t kTouchBegan = 0;
    static constexpr int32_t kTouchEnded = 3;
    static constexpr int32_t kTouchCanceled = 4;

    static inline const char* kFailurePrefix = "The bank refused: ";
    static inline const char* kDepositText = "Deposited into the bank.";
    static inline const char* kWithdrawText = "Taken out of the bank.";
    static inline const char* kNoAddressText = "Your address is not known yet. Please try again in a moment.";
    static inline const char* kResultLine = "bank answer ";
    static inline const char* kPendingLine = "bank request outstanding, confirm ignored";

    rt::Ref<GameObject> knob;
    rt::Ref<GameObject> closeButton;
    rt::Ref<GameObject> confirmButton;
    rt::Ref<GameObject> allToHandButton;
    rt::Ref<UILabel> handLabel;
    rt::Ref<UILabel> bankLabel;
    rt::Ref<GameObject> leftMarker;
    rt::Ref<GameObject> rightMarker;
    rt::Ref<OlvexEngine::Camera> uiCamera;
    bool dragging;
    int64_t total;
    int64_t hand;
    int64_t bank;
    // A sent request without its answer yet, and when it went (OlvexEngine.Time's clock).
    bool requestPending;
    float requestSentAt;
    rt::Ref<BankResultHandler> listener;

    void Start();
    void OnEnable();
    void OnDisable();
    void Update();

    void Refresh();
    void TrackDrag();
    int64_t SnapAmount(int64_t amount);
    void OnClose(rt::Ref<GameObject>);
    void OnConfirm(rt::Ref<GameObject>);
    void OnAllToHand(rt::Ref<GameObject>);
    void OnBankResult(rt::Ref<CMD_GP_BankOpreateResult> result);
    // The two amounts, again on a language change (its number format).
    void ShowAmounts();

    // The bank part a knob at local x gives: total x x / kTravel, truncated, within 0..total.
    static int64_t BankAt(int64_t total, float x);

private:
    // The knob along its track at local x (its own local y and z kept).
    void PlaceKnob(float x);
};
