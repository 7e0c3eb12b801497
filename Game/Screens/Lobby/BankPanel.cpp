/*
 * Runs a slider that splits a total between hand and bank and sends the change as one request.
 * Refresh copies the stored amounts into the panel's own fields; a drag or the all-to-hand button
 * changes only those copies, and OnConfirm compares them with the stored bank amount to choose a
 * deposit or a withdrawal. The answer arrives through a listener that is attached from OnEnable to
 * OnDisable. Whatever moves the split keeps hand + bank equal to total.
 */
#include "Game/Screens/Lobby/BankPanel.h"

#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <cmath>

OLX_REGISTER(BankPanel, "", rt::kGameImageName)
{
    c.field("knob", &BankPanel::knob, rt::Public);
    c.field("closeButton", &BankPanel::closeButton, rt::Public);
    c.field("confirmButton", &BankPanel::confirmButton, rt::Public);
    c.field("allToHandButton", &BankPanel::allToHandButton, rt::Public);
    c.field("handLabel", &BankPanel::handLabel, rt::Public);
    c.field("bankLabel", &BankPanel::bankLabel, rt::Public);
    c.field("leftMarker", &BankPanel::leftMarker, rt::Public);
    c.field("rightMarker", &BankPanel::rightMarker, rt::Public);
    c.field("uiCamera", &BankPanel::uiCamera, rt::Private);
    c.field("dragging", &BankPanel::dragging, rt::Private);
    c.field("total", &BankPanel::total, rt::Private);
    c.field("hand", &BankPanel::hand, rt::Private);
    c.field("bank", &BankPanel::bank, rt::Private);
    c.field("requestPending", &BankPanel::requestPending, rt::Private);
    c.field("requestSentAt", &BankPanel::requestSentAt, rt::Private);
    c.field("listener", &BankPanel::listener, rt::Private);
    c.method("Start", &BankPanel::Start);
    // Registered under another name than the C++ method: a call to OnLanguageChanged formats both
    // amounts again and leaves the split and the knob alone.
    c.method("OnLanguageChanged", &BankPanel::ShowAmounts);
    c.method("OnEnable", &BankPanel::OnEnable);
    c.method("OnDisable", &BankPanel::OnDisable);
    c.method("Update", &BankPanel::Update);
    c.method("Refresh", &BankPanel::Refresh);
    c.method("TrackDrag", &BankPanel::TrackDrag);
    c.method("SnapAmount", &BankPanel::SnapAmount);
    c.method("OnClose", &BankPanel::OnClose);
    c.method("OnConfirm", &BankPanel::OnConfirm);
    c.method("OnAllToHand", &BankPanel::OnAllToHand);
    c.method("OnBankResult", &BankPanel::OnBankResult);
}

namespace
{
using bank_screens::Hook;
using OlvexEngine::Vector3;

rt::Ref<SelfUserInfo> BankOwner()
{
    return web_screens::OwnUser();
}
} // namespace

void BankPanel::Start()
{
    Refresh();
    Hook(closeButton, rt::Bind(this, &BankPanel::OnClose));
    Hook(confirmButton, rt::Bind(this, &BankPanel::OnConfirm));
    Hook(allToHandButton, rt::Bind(this, &BankPanel::OnAllToHand));
    rt::Ref<GameObject> cameraObject = GameObject::Find(web_screens::Text(ContentNames::kUICamera));
    uiCamera = bank_screens::ComponentOf<OlvexEngine::Camera>(cameraObject);
}

void BankPanel::OnEnable()
{
    // The handler is made once and kept, so that OnDisable removes the very object that was added
    // here.
    if (!listener)
        listener = rt::Bind(this, &BankPanel::OnBankResult);
    NetEvents::AddBankResult(listener.get());
}

void BankPanel::OnDisable()
{
    if (listener)
        NetEvents::RemoveBankResult(listener.get());
}

void BankPanel::Refresh()
{
    rt::Ref<SelfUserInfo> self = BankOwner();
    hand = self ? self->Score : 0;
    bank = self ? self->BankScore : 0;
    total = hand + bank;
    ShowAmounts();
    // The division runs in double, as an integer quotient would be 0 for nearly every split. With
    // 25000 of 100000 in the bank the knob goes to 190 of 760. The test on total keeps a zero
    // total from being a divisor.
    PlaceKnob(total > 0 ? float(double(bank) / double(total) * double(kTravel)) : 0.0f);
}

void BankPanel::Update()
{
    // A finger where there is one (its phases), the mouse's button 0 otherwise.
    bool down = false, up = false;
    if (OlvexEngine::Input::get_touchCount() > 0)
    {
        const int32_t phase = OlvexEngine::Input::GetTouch(0).get_phase();
        down = phase == kTouchBegan;
        up = phase == kTouchEnded || phase == kTouchCanceled;
    }
    else
    {
        down = OlvexEngine::Input::GetMouseButtonDown(0);
        // The second test ends a drag whose button is no longer held even if the frame of its
        // release was not seen here.
        up = OlvexEngine::Input::GetMouseButtonUp(0) || (dragging && !OlvexEngine::Input::GetMouseButton(0));
    }
    // The object under the pointer: the UI camera's last ray hit (its per-frame raycast runs first).
    if (down && Alive(knob.get()) && UICamera::rayHitObject && UICamera::rayHitObject.get() == knob.get())
        dragging = true;
    // The release is tested after the press, so a press and release within one frame leave no drag
    // behind.
    if (up)
        dragging = false;
    else if (dragging)
        TrackDrag();
}

void BankPanel::TrackDrag()
{
    if (!Alive(uiCamera.get()) || !Alive(knob.get()))
        return;
    // The finger where there is one; a desktop's mouse otherwise.
    Vector3 screen = OlvexEngine::Input::get_mousePosition();
    if (OlvexEngine::Input::get_touchCount() > 0)
    {
        const OlvexEngine::Vector2 touch = OlvexEngine::Input::GetTouch(0).get_position();
        screen = Vector3(touch.x, touch.y, 0.0f);
    }
    screen.z = 0.0f;
    const Vector3 world = uiCamera->ScreenToWorldPoint(screen);
    rt::Ref<OlvexEngine::Transform> knobNode = knob->get_transform();
    // The markers are compared in world space, where the pointer is. Past either one the knob is
    // put exactly on the end of its track, so that 0 and the full total can be reached.
    if (world.x < leftMarker->get_transform()->get_position().x)
        PlaceKnob(0.0f);
    else if (world.x > rightMarker->get_transform()->get_position().x)
        PlaceKnob(kTravel);
    else
        knobNode->set_position(Vector3(world.x, knobNode->get_position().y, knobNode->get_position().z));

    // Read back in local units after the move, because kTravel is a local length and the pointer's
    // x is a world position.
    bank = BankAt(total, knobNode->get_localPosition().x);
    if (bank > kSnapMargin && bank < total - kSnapMargin)
        bank = SnapAmount(bank);
    // Derived from the snapped bank amount, so the two labels always add up to total. The knob
    // itself stays under the pointer and does not jump to the snapped amount.
    hand = total - bank;
    ShowAmounts();
}

int64_t BankPanel::BankAt(int64_t total, float x)
{
    if (total <= 0)
        return 0;
    // A knob at 190 with a total of 100000 gives 100000 x 190 / 760 = 25000.
    const double exact = std::trunc(double(total) * double(x) / double(kTravel));
    // Compared in double before the conversion: a value beyond int64 is not converted at all.
    if (!(exact > 0.0))
        return 0;
    // Returning total itself gives the exact integer at the end of the track, where a large total
    // could have been rounded in double.
    return exact >= double(total) ? total : int64_t(exact);
}

int64_t BankPanel::SnapAmount(int64_t amount)
{
    // Near either end the amount stays as it is, so small remainders can still be chosen. This
    // also keeps rounding up below total, since it adds at most kSnapMargin.
    if (amount <= kSnapMargin || amount >= total - kSnapMargin)
        return amount;
    // With steps of 10000 and a margin of 500, 29600 has base 20000 and a rest of 9600, which is
    // at least 9500, so it becomes 30000. 20400 falls back to 20000, and 25000 is near neither and
    // stays.
    const int64_t base = amount / kSnapStep * kSnapStep;
    if (amount - base >= kSnapStep - kSnapMargin)
        amount = base + kSnapStep;
    if (amount - base <= kSnapMargin)
        amount = base;
    return amount;
}

void BankPanel::OnAllToHand(rt::Ref<GameObject>)
{
    // Changes only the panel's copies; nothing is sent until the player confirms.
    hand = total;
    bank = 0;
    ShowAmounts();
    PlaceKnob(0.0f);
}

void BankPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

void BankPanel::OnConfirm(rt::Ref<GameObject>)
{
    rt::Ref<SelfUserInfo> self = BankOwner();
    if (!self)
        return;
    // One operation at a time: a second press would move the same amount again.
    if (requestPending && OlvexEngine::Time::get_time() - requestSentAt < kPendingSeconds)
    {
        LogLine(kPendingLine);
        return;
    }
    requestPending = false;
    // The stored amount is read now, not taken from the last Refresh, so the difference fits what
    // the user data holds at this moment.
    const int64_t current = self->BankScore;
    if (bank == current)
    {
        bank_screens::ClosePanelOf(this);
        return;
    }
    if (!GameUtil::IsDottedAddress(self->AddressText))
    {
        bank_screens::ShowBox(kNoAddressText);
        return;
    }
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->ConnectDefault();
    // The amount sent is always positive and the first argument carries the direction. With 30000
    // stored, a slider at 50000 sends (1, 20000) and one at 10000 sends (0, 20000).
    if (bank > current)
        NetProtocol::SendBankOperate(1, bank - current);
    else
        NetProtocol::SendBankOperate(0, current - bank);
    requestPending = true;
    requestSentAt = OlvexEngine::Time::get_time();
}

void BankPanel::OnBankResult(rt::Ref<CMD_GP_BankOpreateResult> result)
{
    requestPending = false;
    const std::string text = web_screens::Utf8(GameUtil::BytesToText(result->Message));
    rt::Ref<SelfUserInfo> self = BankOwner();
    if (result->ResultCode != 0)
        bank_screens::ShowBox(kFailurePrefix + text);
    else if (self)
    {
        // The direction is told from the old stored amount, so this comparison must come before
        // the store below, after which both values are equal.
        if (self->BankScore < bank)
            bank_screens::ShowBox(kDepositText);
        else if (bank < self->BankScore)
            bank_screens::ShowBox(kWithdrawText);
        self->BankScore = bank;
    }
    LogLine(kResultLine + std::to_string(result->ResultCode) + " " + std::to_string(result->ValueB1) + " " +
            std::to_string(result->ValueB2) + " " + text);
    bank_screens::AskFreshScore();
}

void BankPanel::ShowAmounts()
{
    bank_screens::SetLabel(handLabel, GameUtil::MoneyText(hand));
    bank_screens::SetLabel(bankLabel, GameUtil::MoneyText(bank));
}

void BankPanel::PlaceKnob(float x)
{
    if (!Alive(knob.get()))
        return;
    rt::Ref<OlvexEngine::Transform> node = knob->get_transform();
    const Vector3 local = node->get_localPosition();
    node->set_localPosition(Vector3(x, local.y, local.z));
}
