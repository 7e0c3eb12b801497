#include "Game/Screens/Lobby/FeedbackPanels.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"


OLX_REGISTER(FeedbackPanel, "", rt::kGameImageName)
{
    c.field("submitButton", &FeedbackPanel::submitButton, rt::Public);
    c.field("formPaneButton", &FeedbackPanel::formPaneButton, rt::Public);
    c.field("historyPaneButton", &FeedbackPanel::historyPaneButton, rt::Public);
    c.field("formPane", &FeedbackPanel::formPane, rt::Public);
    c.field("historyPane", &FeedbackPanel::historyPane, rt::Public);
    c.field("messageInput", &FeedbackPanel::messageInput, rt::Public);
    c.field("contactInput", &FeedbackPanel::contactInput, rt::Public);
    c.field("categoryButtons", &FeedbackPanel::categoryButtons, rt::Public);
    c.field("closeButton", &FeedbackPanel::closeButton, rt::Public);
    c.field("ready", &FeedbackPanel::ready, rt::Private);
    c.field("category", &FeedbackPanel::category, rt::Private);
    c.field("messageText", &FeedbackPanel::messageText, rt::Private);
    c.field("contactText", &FeedbackPanel::contactText, rt::Private);
    c.field("listener", &FeedbackPanel::listener, rt::Private);
    c.ctor(&FeedbackPanel::ctor);
    c.method("Start", &FeedbackPanel::Start);
    c.method("OnDestroy", &FeedbackPanel::OnDestroy);
    c.method("OnSubmit", &FeedbackPanel::OnSubmit);
    c.method("OnCategory", &FeedbackPanel::OnCategory);
    c.method("OnFormPane", &FeedbackPanel::OnFormPane);
    c.method("OnHistoryPane", &FeedbackPanel::OnHistoryPane);
    c.method("OnClose", &FeedbackPanel::OnClose);
    c.method("OnSubmitResult", &FeedbackPanel::OnSubmitResult);
}

OLX_REGISTER(FeedbackHistoryRow, "", rt::kGameImageName)
{
    c.field("firstLabel", &FeedbackHistoryRow::firstLabel, rt::Public);
    c.field("secondLabel", &FeedbackHistoryRow::secondLabel, rt::Public);
    c.method("SetTexts", &FeedbackHistoryRow::SetTexts);
}

OLX_REGISTER(FeedbackHistoryPanel, "", rt::kGameImageName)
{
    c.field("kinds", &FeedbackHistoryPanel::kinds, rt::Private);
    c.field("bTexts", &FeedbackHistoryPanel::bTexts, rt::Private);
    c.field("cTexts", &FeedbackHistoryPanel::cTexts, rt::Private);
    c.field("dTexts", &FeedbackHistoryPanel::dTexts, rt::Private);
    c.field("rows", &FeedbackHistoryPanel::rows, rt::Public);
    c.field("listener", &FeedbackHistoryPanel::listener, rt::Private);
    c.method("Start", &FeedbackHistoryPanel::Start);
    c.method("OnDestroy", &FeedbackHistoryPanel::OnDestroy);
    c.method("OnHistory", &FeedbackHistoryPanel::OnHistory);
    c.method("BuildRows", &FeedbackHistoryPanel::BuildRows);
}

namespace
{
using web_screens::Text;
using web_screens::Utf8;

} // namespace

// ---- [FeedbackPanel] ----

void FeedbackPanel::ctor()
{
    ready = true;
}

void FeedbackPanel::Start()
{
    bank_screens::Hook(submitButton, rt::Bind(this, &FeedbackPanel::OnSubmit));
    bank_screens::Hook(formPaneButton, rt::Bind(this, &FeedbackPanel::OnFormPane));
    bank_screens::Hook(historyPaneButton, rt::Bind(this, &FeedbackPanel::OnHistoryPane));
    bank_screens::Hook(closeButton, rt::Bind(this, &FeedbackPanel::OnClose));
    for (int32_t i = 0; categoryButtons && i < categoryButtons->Length(); ++i)
        bank_screens::Hook((*categoryButtons)[i], rt::Bind(this, &FeedbackPanel::OnCategory));
}

void FeedbackPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void FeedbackPanel::OnFormPane(rt::Ref<GameObject>)
{
    formPane->SetActive(true);
    historyPane->SetActive(false);
}

void FeedbackPanel::OnHistoryPane(rt::Ref<GameObject>)
{
    formPane->SetActive(false);
    historyPane->SetActive(true);
}

void FeedbackPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

void FeedbackPanel::OnCategory(rt::Ref<GameObject> clicked)
{
    const std::string name = Alive(clicked.get()) ? Utf8(clicked->get_name()) : std::string();
    for (int32_t i = 0; i < 4; ++i)
        if (name == ContentNames::kFeedbackCategoryNames[i])
            category = i + 1;
}

void FeedbackPanel::OnSubmit(rt::Ref<GameObject>)
{
    if (!Alive(messageInput.get()) || !Alive(contactInput.get()))
        return;
    if (!ready)
    {
        bank_screens::ShowBox(kWaitText);
        return;
    }
    rt::Ref<rt::String> message = bank_screens::InputText(messageInput);
    if (bank_screens::IsEmpty(message))
    {
        bank_screens::ShowBox(kNoMessageText);
        return;
    }
    rt::Ref<rt::String> contact = bank_screens::InputText(contactInput);
    if (bank_screens::IsEmpty(contact))
    {
        bank_screens::ShowBox(kNoContactText);
        return;
    }
    messageText = message;
    contactText = contact;
    LogLine(kSentLine);
    SetReady(false);
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(Text(kUserKey), bank_screens::UserIdText());
    query->set_Item(Text(kMessageKey), messageText);
    query->set_Item(Text(kCategoryKey), Text(std::to_string(category)));
    // The service reads the contact in code page 936: its bytes go pre-escaped.
    query->set_Item(Text(kContactKey), GameUtil::EscapeGbk(contactText));
    query->set_Item(Text(kCredentialKey), bank_screens::CredentialText());
    if (!listener)
        listener = rt::Bind(this, &FeedbackPanel::OnSubmitResult);
    if (!web_screens::StartWebGet(listener, kPath, query))
        SetReady(true);
}

void FeedbackPanel::OnSubmitResult(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    // Whatever came back, the form takes the next message again.
    SetReady(true);
    bank_screens::WebReply read;
    if (bank_screens::ShowReplyMessage(reply, kWhat, &read) && read.status == 0)
        bank_screens::Guarded(kWhat, [&] { LogLine(kAcceptedLine + bank_screens::MessageOf(read)); });
}

void FeedbackPanel::SetReady(bool value)
{
    ready = value;
    bank_screens::SetSprite(submitButton, value ? kAvailableSprite : kUnavailableSprite);
}

// ---- [FeedbackHistoryRow] ----

void FeedbackHistoryRow::SetTexts(rt::Ref<rt::String> first, rt::Ref<rt::String> second)
{
    firstLabel->SetText(first);
    secondLabel->SetText(second);
}

// ---- [FeedbackHistoryPanel] ----

void FeedbackHistoryPanel::Start()
{
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(Text(FeedbackPanel::kUserKey), bank_screens::UserIdText());
    query->set_Item(Text(FeedbackPanel::kCredentialKey), bank_screens::CredentialText());
    if (!listener)
        listener = rt::Bind(this, &FeedbackHistoryPanel::OnHistory);
    web_screens::StartWebGet(listener, kPath, query);
}

void FeedbackHistoryPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void FeedbackHistoryPanel::OnHistory(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    bank_screens::Guarded(kWhat, [&] {
        rt::Ref<LitJson::JsonData> items;
        const int32_t count = bank_screens::ListOf(read, &items);
        const int32_t held = bank_screens::HeldCount(count, items);
        rt::Ref<Texts> k = rt::NewArray<rt::Ref<rt::String>>(held), b = rt::NewArray<rt::Ref<rt::String>>(held),
                       c = rt::NewArray<rt::Ref<rt::String>>(held), d = rt::NewArray<rt::Ref<rt::String>>(held);
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<LitJson::JsonData> item = items->get_Item(i);
            (*k)[i] = web_screens::TextMember(item, kKindMember);
            (*b)[i] = web_screens::TextMember(item, kBMember);
            (*c)[i] = web_screens::TextMember(item, kCMember);
            (*d)[i] = web_screens::TextMember(item, kDMember);
        }
        kinds = k, bTexts = b, cTexts = c, dTexts = d;
        BuildRows(count);
        LogLine(kBuiltLine);
    });
}

void FeedbackHistoryPanel::BuildRows(int32_t count)
{
    if (!Alive(rows.get()) || !kinds)
        return;
    for (int32_t i = 0; i < count && i < kinds->Length(); ++i)
    {
        const std::string kind = Utf8((*kinds)[i]);
        const char* prefab = kind == kQuestionKind ? ContentNames::kFeedbackQuestionRowPrefab
                             : kind == kAnswerKind ? ContentNames::kFeedbackAnswerRowPrefab
                                                   : nullptr;
        if (prefab == nullptr)
            continue;
        rt::Ref<GameObject> row = web_screens::AddUnderGrid(rows, prefab);
        row->GetComponent<FeedbackHistoryRow>()->SetTexts((*cTexts)[i], (*bTexts)[i]);
    }
    web_screens::Relayout(rows);
}
