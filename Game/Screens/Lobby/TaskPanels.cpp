#include "Game/Screens/Lobby/TaskPanels.h"

#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

#include <initializer_list>
#include <utility>

OLX_REGISTER(TaskRow, "", rt::kGameImageName)
{
    c.field("titleLabel", &TaskRow::titleLabel, rt::Public);
    c.field("detailLabel", &TaskRow::detailLabel, rt::Public);
    c.field("currentLabel", &TaskRow::currentLabel, rt::Public);
    c.field("shownLabel", &TaskRow::shownLabel, rt::Public);
    c.field("claimButton", &TaskRow::claimButton, rt::Public);
    c.field("claimedMark", &TaskRow::claimedMark, rt::Public);
    c.field("currentText", &TaskRow::currentText, rt::Private);
    c.field("targetText", &TaskRow::targetText, rt::Private);
    c.field("taskId", &TaskRow::taskId, rt::Private);
    c.field("stateText", &TaskRow::stateText, rt::Private);
    c.field("rewardText", &TaskRow::rewardText, rt::Private);
    c.field("rowValue", &TaskRow::rowValue, rt::Private);
    c.field("listener", &TaskRow::listener, rt::Private);
    c.property("Value", &TaskRow::get_Value, &TaskRow::set_Value);
    c.method("Start", &TaskRow::Start);
    c.method("OnDestroy", &TaskRow::OnDestroy);
    c.method("Setup", &TaskRow::Setup);
    c.method("Claim", &TaskRow::Claim);
    c.method("OnClaimResult", &TaskRow::OnClaimResult);
}

OLX_REGISTER(TaskListPanel, "", rt::kGameImageName)
{
    c.field("rows", &TaskListPanel::rows, rt::Public);
    c.field("closeButton", &TaskListPanel::closeButton, rt::Public);
    c.field("fields", &TaskListPanel::fields, rt::Private);
    c.field("listener", &TaskListPanel::listener, rt::Private);
    c.method("Start", &TaskListPanel::Start);
    c.method("OnDestroy", &TaskListPanel::OnDestroy);
    c.method("OnTasks", &TaskListPanel::OnTasks);
    c.method("BuildRows", &TaskListPanel::BuildRows);
    c.method("OnClose", &TaskListPanel::OnClose);
}

OLX_REGISTER(PhoneBindPanel, "", rt::kGameImageName)
{
    c.field("phoneInput", &PhoneBindPanel::phoneInput, rt::Public);
    c.field("codeInput", &PhoneBindPanel::codeInput, rt::Public);
    c.field("requestButton", &PhoneBindPanel::requestButton, rt::Public);
    c.field("bindButton", &PhoneBindPanel::bindButton, rt::Public);
    c.field("closeButton", &PhoneBindPanel::closeButton, rt::Public);
    c.field("phoneNumber", &PhoneBindPanel::phoneNumber, rt::Private);
    c.field("codeText", &PhoneBindPanel::codeText, rt::Private);
    c.field("requestId", &PhoneBindPanel::requestId, rt::Private);
    c.field("codeState", &PhoneBindPanel::codeState, rt::Private);
    c.field("listener", &PhoneBindPanel::listener, rt::Private);
    c.ctor(&PhoneBindPanel::ctor);
    c.method("Start", &PhoneBindPanel::Start);
    c.method("OnDestroy", &PhoneBindPanel::OnDestroy);
    c.method("RequestCode", &PhoneBindPanel::RequestCode);
    c.method("Bind", &PhoneBindPanel::Bind);
    c.method("OnClose", &PhoneBindPanel::OnClose);
    c.method("OnCodeResult", &PhoneBindPanel::OnCodeResult);
    c.method("OnBindResult", &PhoneBindPanel::OnBindResult);
}

OLX_REGISTER(RedeemCodePanel, "", rt::kGameImageName)
{
    c.field("codeInput", &RedeemCodePanel::codeInput, rt::Public);
    c.field("redeemButton", &RedeemCodePanel::redeemButton, rt::Public);
    c.field("closeButton", &RedeemCodePanel::closeButton, rt::Public);
    c.field("listener", &RedeemCodePanel::listener, rt::Private);
    c.method("Start", &RedeemCodePanel::Start);
    c.method("OnDestroy", &RedeemCodePanel::OnDestroy);
    c.method("Redeem", &RedeemCodePanel::Redeem);
    c.method("OnClose", &RedeemCodePanel::OnClose);
    c.method("OnRedeemResult", &RedeemCodePanel::OnRedeemResult);
}

namespace
{
using web_screens::Text;
using web_screens::Utf8;

// The account text, the fields in order, then the credential text: the form every task, phone and
// code request takes.
rt::Ref<WebParameters> TaskQuery(std::initializer_list<std::pair<const char*, rt::Ref<rt::String>>> own)
{
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(Text(TaskWebKeys::kAccountKey), bank_screens::AccountText());
    for (const auto& [key, value] : own)
        query->set_Item(Text(key), value ? value : Text(""));
    query->set_Item(Text(TaskWebKeys::kCredentialKey), bank_screens::CredentialText());
    return query;
}

} // namespace

// ---- [TaskRow] ----

void TaskRow::Start()
{
    bank_screens::Hook(claimButton, rt::Bind(this, &TaskRow::Claim));
}

void TaskRow::OnDestroy()
{
    bank_screens::Release(listener);
}

void TaskRow::Setup(int32_t, rt::Ref<rt::String> title, rt::Ref<rt::String> current, rt::Ref<rt::String> target,
                    rt::Ref<rt::String> detail, rt::Ref<rt::String> id, rt::Ref<rt::String> state)
{
    try
    {
        currentText = current;
        targetText = target;
        stateText = state;
        bank_screens::SetLabel(detailLabel, detail);
        // No claim is offered before the row knows the task is done.
        bank_screens::SetActive(claimButton, false);
        if (Utf8(state) == kClaimedState)
            MarkClaimed();
        int64_t now = 0, goal = 0;
        if (!web_screens::ParseDecimal(Utf8(target), &goal) || !web_screens::ParseDecimal(Utf8(current), &now))
            corlib::ThrowFormat("Input string was not in a correct format.");
        bank_screens::SetLabel(currentLabel, Text(std::to_string(now < goal ? now : goal)));
        bank_screens::SetLabel(shownLabel, Text(std::to_string(goal)));
        bank_screens::SetLabel(titleLabel, title);
        taskId = id;
        if (Utf8(state) != kClaimedState)
            bank_screens::SetActive(claimButton, now >= goal);
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogLine(kFillFailedLine + web_screens::ThrownMessage(thrown));
    }
}

void TaskRow::Claim(rt::Ref<GameObject>)
{
    if (!listener)
        listener = rt::Bind(this, &TaskRow::OnClaimResult);
    web_screens::StartWebGet(listener, kClaimPath, TaskQuery({{kTaskKey, taskId}}));
}

void TaskRow::OnClaimResult(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    int64_t reward = 0;
    if (web_screens::ParseDecimal(Utf8(rewardText), &reward))
        bank_screens::ShowBox(LocalizedWith(kClaimedText, Utf8(GameUtil::MoneyText(reward))));
    else
        bank_screens::Guarded(kWhat, [&] { bank_screens::ShowBox(bank_screens::MessageOf(read)); });
    bank_screens::AskFreshScore();
    MarkClaimed();
}

void TaskRow::MarkClaimed()
{
    if (Alive(claimButton.get()))
        claimButton->SetActive(false);
    if (Alive(claimedMark.get()))
        claimedMark->SetActive(true);
}

// ---- [TaskListPanel] ----

void TaskListPanel::Start()
{
    bank_screens::Hook(closeButton, rt::Bind(this, &TaskListPanel::OnClose));
    if (!listener)
        listener = rt::Bind(this, &TaskListPanel::OnTasks);
    web_screens::StartWebGet(listener, kPath, TaskQuery({{kSetKey, Text(kSetValue)}}));
}

void TaskListPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

void TaskListPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void TaskListPanel::OnTasks(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    WebRequestRunner::LogReply("", reply);
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    bank_screens::Guarded(kWhat, [&] {
        rt::Ref<LitJson::JsonData> items;
        const int32_t count = bank_screens::ListOf(read, &items);
        const int32_t held = bank_screens::HeldCount(count, items);
        rt::Ref<rt::Array<rt::Ref<Texts>>> texts = rt::NewArray<rt::Ref<Texts>>(kFieldCount);
        for (int32_t f = 0; f < kFieldCount; ++f)
            (*texts)[f] = rt::NewArray<rt::Ref<rt::String>>(held);
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<LitJson::JsonData> item = items->get_Item(i);
            for (int32_t f = 0; f < kFieldCount; ++f)
                (*(*texts)[f])[i] = web_screens::TextMember(item, kFieldMembers[f]);
        }
        fields = texts;
        BuildRows(count);
    });
    LogLine(kBuiltLine);
}

void TaskListPanel::BuildRows(int32_t count)
{
    if (!Alive(rows.get()) || count < 1 || !fields)
        return;
    const auto field = [&](int32_t f, int32_t i) { return (*(*fields)[f])[i]; };
    for (int32_t i = 0; i < count && i < (*fields)[0]->Length(); ++i)
    {
        rt::Ref<GameObject> row = web_screens::AddUnderGrid(rows, ContentNames::kTaskRowPrefab);
        // detail 0, current 1, target 2, id 3, reward 4, title 5, state 7
        rt::Ref<TaskRow> task = row->GetComponent<TaskRow>();
        task->Setup(0, field(5, i), field(1, i), field(2, i), field(0, i), field(3, i), field(7, i));
        task->rewardText = field(4, i);
    }
}

// ---- [PhoneBindPanel] ----

void PhoneBindPanel::ctor()
{
    codeState = kNoCode;
}

void PhoneBindPanel::Start()
{
    bank_screens::Hook(requestButton, rt::Bind(this, &PhoneBindPanel::RequestCode));
    bank_screens::Hook(bindButton, rt::Bind(this, &PhoneBindPanel::Bind));
    bank_screens::Hook(closeButton, rt::Bind(this, &PhoneBindPanel::OnClose));
}

void PhoneBindPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void PhoneBindPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

void PhoneBindPanel::RequestCode(rt::Ref<GameObject>)
{
    rt::Ref<rt::String> phone = bank_screens::InputText(phoneInput);
    if (bank_screens::IsEmpty(phone))
    {
        bank_screens::ShowBox(kNoPhoneText);
        return;
    }
    phoneNumber = phone;
    listener = rt::Bind(this, &PhoneBindPanel::OnCodeResult);
    web_screens::StartWebGet(listener, kPath, TaskQuery({{kPhoneKey, phoneNumber}}));
}

void PhoneBindPanel::OnCodeResult(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    LogLine(kCodeAnswerLine);
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    bank_screens::Guarded(kWhat, [&] {
        codeState = 0;
        requestId = web_screens::Member(read.json, bank_screens::kDataMember)->GetInt();
        bank_screens::ShowBox(bank_screens::MessageOf(read));
    });
}

void PhoneBindPanel::Bind(rt::Ref<GameObject>)
{
    LogLine(kCodeStateLine + std::to_string(codeState));
    if (codeState != 0)
    {
        bank_screens::ShowBox(kNoCodeYetText);
        return;
    }
    rt::Ref<rt::String> code = bank_screens::InputText(codeInput);
    if (bank_screens::IsEmpty(code))
    {
        bank_screens::ShowBox(kNoCodeText);
        return;
    }
    codeText = code;
    listener = rt::Bind(this, &PhoneBindPanel::OnBindResult);
    web_screens::StartWebGet(listener, kPath,
                             TaskQuery({{kRequestKey, Text(std::to_string(requestId))}, {kCodeKey, codeText}}));
}

void PhoneBindPanel::OnBindResult(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    bank_screens::Guarded(kWhat, [&] {
        requestId = web_screens::Member(read.json, bank_screens::kDataMember)->GetInt();
        bank_screens::ShowBox(bank_screens::MessageOf(read));
        if (rt::Ref<SelfUserInfo> self = web_screens::OwnUser())
            self->Text305 = phoneNumber;
        UITools::DestroyObjectSafe(
            rt::Ref<OlvexEngine::Object>(GameObject::Find(Text(ContentNames::kPhoneBindHint)).get()));
        if (AskUserInfoFollowUp != nullptr)
            AskUserInfoFollowUp();
        bank_screens::AskFreshScore();
        LogLine(kBoundLine);
    });
}

// ---- [RedeemCodePanel] ----

void RedeemCodePanel::Start()
{
    bank_screens::Hook(redeemButton, rt::Bind(this, &RedeemCodePanel::Redeem));
    bank_screens::Hook(closeButton, rt::Bind(this, &RedeemCodePanel::OnClose));
}

void RedeemCodePanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void RedeemCodePanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

void RedeemCodePanel::Redeem(rt::Ref<GameObject>)
{
    if (!Alive(codeInput.get()))
        return;
    rt::Ref<rt::String> code = bank_screens::InputText(codeInput);
    if (bank_screens::IsEmpty(code))
    {
        bank_screens::ShowBox(kNoCodeText);
        return;
    }
    if (!listener)
        listener = rt::Bind(this, &RedeemCodePanel::OnRedeemResult);
    web_screens::StartWebGet(listener, kPath, TaskQuery({{kCodeKey, code}}));
}

void RedeemCodePanel::OnRedeemResult(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    LogLine(kRedeemedLine);
    if (bank_screens::Guarded(kWhat, [&] { bank_screens::ShowBox(bank_screens::MessageOf(read)); }))
        bank_screens::AskFreshScore();
}
