// The offers to the own seat: the upgrade popup, the claim popup (table B's confirm prompt) and the
// hand-choice panel, each opened under `overlayRoot` and closed by its name; the own clock that
// answers an unanswered offer, or the answer at once under auto-play; and the answers themselves.
#include "Game/Table/TableController.h"

#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/TableRecordNames.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

namespace
{
using OlvexEngine::GameObject;

// Opens a popup or panel for each offer, then either starts the own seat's clock with an empty
// answer or, under auto-play, answers at once. OpenOverlay gives each object a fixed name, and the
// close methods find it again by that name, so no reference to it is kept. The answers meet in
// SendOfferAnswer, which picks the record type and sends it. For the choice panel, gameStatus
// decides between the opening answer (101) and the play answer (102).
rt::Ref<rt::String> OfferText(const char* text)
{
    return rt::NewStringUtf8(text);
}

// Destroys the object of that name when the scene has one; true when it did.
bool DestroyNamed(const char* name)
{
    rt::Ref<GameObject> found = GameObject::Find(OfferText(name));
    if (!OlvexEngine::Object::op_Implicit(found.get()))
        return false;
    UITools::DestroyObjectSafe(found);
    return true;
}

// Each byte's place in the list picks its field, starting at 0, so the order in the caller's
// braces matters.
template <class Record>
void SendOfferRecord(uint16_t sub, std::initializer_list<uint8_t> bytes)
{
    rt::Ref<Record> record = rt::New<Record>();
    int32_t i = 0;
    for (uint8_t b : bytes)
        record->SetNumber(i++, b);
    NetManager::get_Instance()->Send(400, sub, record->Serialize(), true);
}
}  // namespace

// ---- Opening and closing

rt::Ref<GameObject> TableController::OpenOverlay(const char* path, const char* name, OlvexEngine::Vector3 position)
{
    rt::Ref<GameObject> prefab = OlvexEngine::Resources::Load<GameObject>(OfferText(path));
    // Both are checked before anything is created, so a failure here leaves no half-made popup
    // behind.
    if (!prefab || !OlvexEngine::Object::op_Implicit(overlayRoot.get()))
        rt::ThrowNullReference();
    rt::Ref<GameObject> popup = UITools::InstantiateUnder(overlayRoot, prefab);
    // The close methods search the scene for this exact name; under another name the popup would
    // stay open.
    popup->set_name(OfferText(name));
    popup->get_transform()->set_localPosition(position);
    return popup;
}

// The answer is bound to this controller and called with no arguments, so it must be complete in
// itself, as the empty answers are.
void TableController::StartOwnOfferClock(void (TableController::*answer)())
{
    StartSeatCountdown(OwnSeat(), Policy().clockSeconds, rt::Bind(this, answer));
}

// The popup is filled first even under auto-play, because SendEmptyPlayAnswer then closes it by
// name; in that case no clock is started.
void TableController::OpenUpgradePopup(int32_t actionFlags, int32_t card)
{
    rt::Ref<GameObject> popup =
        OpenOverlay(ContentNames::kClaimOptionsPrefab, kUpgradePopupName, OlvexEngine::Vector3(0.0f, 120.0f, 0.0f));
    SeatWidgets().ShowUpgradeOptions(popup.get(), actionFlags, card, faceCounts.get());
    if (Policy().autoPlaySwitch && autoPlay)
        return SendEmptyPlayAnswer();
    StartOwnOfferClock(&TableController::SendEmptyPlayAnswer);
}

// Tries both names whichever popup is open, and passes over a name the scene does not have. Assets
// are unloaded either way, unlike in CloseClaimPopup.
void TableController::CloseOfferPopups()
{
    DestroyNamed(kUpgradePopupName);
    DestroyNamed(Policy().letter == 'B' ? kClaimPopupNameB : kClaimPopupName);
    OlvexEngine::Resources::UnloadUnusedAssets();
}

// Table B's prompt shows no hand, so handState may be null there; the other tables need it and
// raise without it.
void TableController::OpenClaimPopup(rt::Ref<TableFrameRecord> handState, int32_t card)
{
    const bool confirmOnly = Policy().letter == 'B';
    rt::Ref<GameObject> popup =
        confirmOnly ? OpenOverlay(ContentNames::kClaimConfirmPrefab, kClaimPopupNameB, OlvexEngine::Vector3(215.0f, 0.0f, 0.0f))
                    : OpenOverlay(ContentNames::kClaimPopupPrefab, kClaimPopupName, OlvexEngine::Vector3(0.0f, 120.0f, 0.0f));
    SeatWidgets().SetClaimMode(popup.get(), gameStatus);
    if (!confirmOnly)
    {
        if (!handState)
            rt::ThrowNullReference();
        if (Policy().hand.countsWildCards)
        {
            // The claimed hand's shared fields, the arrays themselves, and its wild-card bytes.
            rt::Ref<TableBlock29> hand = rt::New<TableBlock29>();
            for (int32_t i = 0; i < hand->ByteFields->Length(); ++i)
                (*hand->ByteFields)[i] = handState->BytesAt(i);
            for (int32_t i = 0; i < hand->Numbers->Length(); ++i)
                hand->SetNumber(i, handState->Number(i));
            // The wild-card bytes follow the shared arrays: with n arrays copied above from
            // indices 0 to n - 1, they are at index n.
            SeatWidgets().ShowClaimHand(popup.get(), hand.get(), card, faceCounts.get(),
                                        handState->BytesAt(hand->ByteFields->Length()).get());
        }
        else
        {
            // Outside table C the record must itself be a TableBlock29 and is passed on as it is;
            // another type raises.
            rt::Ref<TableBlock29> hand = rt::As<TableBlock29>(handState.get());
            if (!hand)
                rt::ThrowNullReference();
            SeatWidgets().ShowClaimHand(popup.get(), hand.get(), card, faceCounts.get(), nullptr);
        }
    }
    // The automatic answer differs from the timed one: kind 128 goes through SendPlayAnswer, which
    // closes only the claim popup and raises the table request, while the clock sends kind 0, may
    // add to timeoutCount and closes both popups.
    if (Policy().autoPlaySwitch && autoPlay)
        return SendPlayAnswer(128, 0);
    StartOwnOfferClock(&TableController::SendEmptyPlayAnswer);
}

void TableController::CloseClaimPopup()
{
    if (DestroyNamed(Policy().letter == 'B' ? kClaimPopupNameB : kClaimPopupName))
        OlvexEngine::Resources::UnloadUnusedAssets();
}

rt::Ref<GameObject> TableController::OpenChoicePanelObject()
{
    return OpenOverlay(ContentNames::kChoicePanelPrefab, kChoicePanelName, OlvexEngine::Vector3(0.0f, 120.0f, 0.0f));
}

// In a state other than 101 or 102 neither an answer is sent nor a clock started, and the panel
// just stays open.
void TableController::ArmChoiceAnswer()
{
    const bool automatic = Policy().autoPlaySwitch && autoPlay;
    if (gameStatus == 102)
    {
        if (automatic)
            return SendEmptyPlayAnswer();
        StartOwnOfferClock(&TableController::SendEmptyPlayAnswer);
    }
    else if (gameStatus == 101)
    {
        if (automatic)
            return SendEmptyOpeningAnswer();
        StartOwnOfferClock(&TableController::SendEmptyOpeningAnswer);
    }
}

// The panel is filled before ArmChoiceAnswer, which under auto-play answers straight away.
void TableController::OpenChoicePanel(rt::Ref<CountMap> four, rt::Ref<CountMap> five)
{
    rt::Ref<GameObject> panel = OpenChoicePanelObject();
    SeatWidgets().ShowGroups(panel.get(), four.get(), five.get(), faceCounts.get(), gameStatus == 101 ? 2 : 1);
    ArmChoiceAnswer();
}

// Same steps as OpenChoicePanel, but the candidate lists also carry the wild-card slots, which a
// map from value to count could not hold.
void TableController::OpenChoicePanelC(rt::Ref<GroupCandidateList> four, rt::Ref<GroupCandidateList> five)
{
    rt::Ref<GameObject> panel = OpenChoicePanelObject();
    SeatWidgets().ShowCandidates(panel.get(), four.get(), five.get(), faceCounts.get(), gameStatus == 101 ? 2 : 1);
    ArmChoiceAnswer();
}

void TableController::CloseChoicePanel()
{
    if (DestroyNamed(kChoicePanelName))
        OlvexEngine::Resources::UnloadUnusedAssets();
}

// ---- Answers. The one place that writes the offers' records.

void TableController::SendOfferAnswer(uint16_t sub, int32_t kind, int32_t card)
{
    // Sub 2 is the opening answer and any other value the play answer, each with its own record
    // type. Kind and card must fit a byte: the casts keep the low eight bits, so 128 passes, but
    // 256 would go out as 0. The five-byte form sends the same two values followed by three zeros.
    if (Policy().hand.fiveByteAnswers)
    {
        if (sub == 2)
            SendOfferRecord<TableCardRecordA>(sub, {uint8_t(kind), uint8_t(card), 0, 0, 0});
        else
            SendOfferRecord<TableCardRecordB>(sub, {uint8_t(kind), uint8_t(card), 0, 0, 0});
    }
    else if (sub == 2)
        SendOfferRecord<TableByteRecordA>(sub, {uint8_t(kind), uint8_t(card)});
    else
        SendOfferRecord<TableByteRecordB>(sub, {uint8_t(kind), uint8_t(card)});
}

// Where the policy counts empty answers, automatic ones and those sent because no group qualified
// count just like an expired clock.
void TableController::SendEmptyOpeningAnswer()
{
    if (Policy().hand.emptyAnswersCounted)
        set_timeoutCount(timeoutCount + 1);
    SendOfferAnswer(2, 0, 0);
    CloseChoicePanel();
}

// Unlike SendPlayAnswer, this raises no table request.
void TableController::SendEmptyPlayAnswer()
{
    if (Policy().hand.emptyAnswersCounted)
        set_timeoutCount(timeoutCount + 1);
    SendOfferAnswer(3, 0, 0);
    CloseOfferPopups();
}

// The table request is raised last, after the record is sent and the popups are closed. Kind 128
// leaves an upgrade popup alone; any other kind closes both.
void TableController::SendPlayAnswer(int32_t kind, int32_t card)
{
    SendOfferAnswer(3, kind, card);
    if (kind == 128)
        CloseClaimPopup();
    else
        CloseOfferPopups();
    GameEvents::RaiseTableRequest(kind, card);
}
