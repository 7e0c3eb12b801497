/*
 * Fills the ranking grid from web answers kept as raw text in GameGlobals, so the rows can be
 * rebuilt by parsing the text again. ShowList is the centre: with a kept answer it builds rows,
 * without one it starts the fetch chain FetchLists, Ask, OnFirstList, Ask, OnSecondList. The one
 * `listener` field serves both requests in turn, so each reply handler lets go of it before the
 * next request takes it. Kind is 1 or 2 throughout and picks the query value, the JSON member, the
 * unit text and the cache slot.
 */
#include "Game/Screens/Lobby/RankingPanel.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"


OLX_REGISTER(RankingRow, "", rt::kGameImageName)
{
    c.field("medal", &RankingRow::medal, rt::Public);
    c.field("rankLabel", &RankingRow::rankLabel, rt::Public);
    c.field("nameLabel", &RankingRow::nameLabel, rt::Public);
    c.field("unitLabel", &RankingRow::unitLabel, rt::Public);
    c.field("valueLabel", &RankingRow::valueLabel, rt::Public);
    c.method("Setup", &RankingRow::Setup);
}

OLX_REGISTER(RankingPanel, "", rt::kGameImageName)
{
    c.field("firstTab", &RankingPanel::firstTab, rt::Public);
    c.field("secondTab", &RankingPanel::secondTab, rt::Public);
    c.field("closeButton", &RankingPanel::closeButton, rt::Public);
    c.field("grid", &RankingPanel::grid, rt::Public);
    c.field("shownKind", &RankingPanel::shownKind, rt::Private);
    c.field("listener", &RankingPanel::listener, rt::Private);
    c.ctor(&RankingPanel::ctor);
    c.method("Start", &RankingPanel::Start);
    c.method("OnDestroy", &RankingPanel::OnDestroy);
    c.method("ShowList", &RankingPanel::ShowList);
    c.method("OnFirstTab", &RankingPanel::OnFirstTab);
    c.method("OnSecondTab", &RankingPanel::OnSecondTab);
    c.method("OnClose", &RankingPanel::OnClose);
    c.method("FetchLists", &RankingPanel::FetchLists);
    c.method("OnFirstList", &RankingPanel::OnFirstList);
    c.method("OnSecondList", &RankingPanel::OnSecondList);
}

namespace
{
using web_screens::Member;
using web_screens::Text;
using web_screens::TextMember;
using web_screens::Utf8;

using RankingTexts = rt::Array<rt::Ref<rt::String>>;
constexpr int32_t kRankingFields = 3; // rank, name, value

// The entries of a list answer, read whole before anything is built (rank, name and value of each
// in turn); raises for a missing member or one of another type.
rt::Ref<RankingTexts> RankingEntries(const rt::Ref<LitJson::JsonData>& json, int32_t kind)
{
    bank_screens::WebReply kept;
    kept.json = json;
    rt::Ref<LitJson::JsonData> entries;
    const int32_t count = bank_screens::ListOf(kept, &entries);
    rt::Ref<RankingTexts> out =
        rt::NewArray<rt::Ref<rt::String>>(bank_screens::HeldCount(count, entries) * kRankingFields);
    for (int32_t i = 0; i < count; ++i)
    {
        // Each entry takes three neighbouring slots: entry 2 fills slots 6, 7 and 8. The value
        // member is chosen by kind - 1, so kind must be 1 or 2.
        rt::Ref<LitJson::JsonData> entry = entries->get_Item(i);
        (*out)[i * kRankingFields] = TextMember(entry, RankingPanel::kRankMember);
        (*out)[i * kRankingFields + 1] = TextMember(entry, RankingPanel::kNameMember);
        (*out)[i * kRankingFields + 2] = TextMember(entry, RankingPanel::kValueMembers[kind - 1]);
    }
    return out;
}

// Returns a reference into the global array, so assigning to the result stores the answer there.
// Kind 2 maps to slot 1 and every other kind to slot 0.
rt::Ref<rt::String>& RankingCache(int32_t kind)
{
    return GameGlobals::RankingAnswers[kind == 2 ? 1 : 0];
}
} // namespace

// ---- [RankingRow] ----

void RankingRow::Setup(int32_t kind, rt::Ref<rt::String> rank, rt::Ref<rt::String> name, rt::Ref<rt::String> value)
{
    int64_t place = 0;
    if (!web_screens::ParseDecimal(Utf8(rank), &place))
        LogLine(kUnreadableRankLine + Utf8(rank));
    // Rank "3" gets the third sprite and rank "4" hides the medal. Rank "1" meets neither branch,
    // so the medal stays as the prefab made it.
    if (place == 2 || place == 3)
        bank_screens::SetSprite(medal, place == 2 ? kSecondPlaceSprite : kThirdPlaceSprite);
    else if (place != 1)
        bank_screens::SetActive(medal, false);
    // The label takes the text as received, so a rank that is not a number is still shown.
    rankLabel->SetText(rank);
    nameLabel->SetText(name);
    bank_screens::SetLabel(unitLabel, Text(kUnitTexts[kind == 2 ? 1 : 0]));
    valueLabel->SetText(value);
}

// ---- [RankingPanel] ----

void RankingPanel::ctor()
{
    shownKind = 1;
}

void RankingPanel::Start()
{
    bank_screens::Hook(firstTab, rt::Bind(this, &RankingPanel::OnFirstTab));
    bank_screens::Hook(secondTab, rt::Bind(this, &RankingPanel::OnSecondTab));
    bank_screens::Hook(closeButton, rt::Bind(this, &RankingPanel::OnClose));
    // Only the rows are set here; SelectTab is not called, so until the first switch the tabs look
    // as the prefab has them.
    ShowList(1);
}

void RankingPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

// The old rows go first, so the grid is empty while a fetch is running. shownKind is set before
// the cache is looked at, so a second tap on the same tab during the fetch returns early and sends
// no further request.
void RankingPanel::ShowList(int32_t kind)
{
    shownKind = kind;
    bank_screens::RemoveChildren(grid);
    rt::Ref<rt::String> cached = RankingCache(kind);
    if (!cached || cached->Length() == 0)
    {
        FetchLists();
        return;
    }
    bank_screens::Guarded(kWhat, [&] {
        // All entries are read before the first row is added, so an entry that raises leaves no
        // half-built list.
        rt::Ref<RankingTexts> texts = RankingEntries(LitJson::JsonMapper::ToObject(cached), kind);
        for (int32_t at = 0; at < texts->Length(); at += kRankingFields)
        {
            rt::Ref<GameObject> row = web_screens::AddUnderGrid(grid, ContentNames::kRankingRowPrefab);
            row->GetComponent<RankingRow>()->Setup(kind, (*texts)[at], (*texts)[at + 1], (*texts)[at + 2]);
        }
    });
    // One layout pass after the loop places all rows together.
    web_screens::Relayout(grid);
}

void RankingPanel::OnFirstTab(rt::Ref<GameObject>)
{
    if (shownKind == 1)
        return;
    ShowList(1);
    SelectTab(1);
}

void RankingPanel::OnSecondTab(rt::Ref<GameObject>)
{
    if (shownKind == 2)
        return;
    ShowList(2);
    SelectTab(2);
}

void RankingPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::CloseOpenedOf(this);
}

// One waiting indicator covers both requests. It is hidden by OnSecondList, by OnFirstList when
// the first answer is not usable, or by Ask when a request cannot start.
void RankingPanel::FetchLists()
{
    Screens().ShowWaiting(float(kWaitSeconds));
    Ask(1, rt::Bind(this, &RankingPanel::OnFirstList));
}

void RankingPanel::OnFirstList(rt::Ref<rt::String> reply)
{
    // Must come before Ask(2), which overwrites `listener`; after that the first handler could no
    // longer be reached through the field.
    web_screens::StopListening(listener);
    WebRequestRunner::LogReply("", reply);
    if (!Usable(reply, 1))
    {
        Screens().HideWaiting();
        return;
    }
    // Stored before ShowList(1), which would find an empty slot otherwise and start the fetch
    // again.
    RankingCache(1) = reply;
    ShowList(1);
    Ask(2, rt::Bind(this, &RankingPanel::OnSecondList));
    LogLine(kSecondAskedLine);
}

void RankingPanel::OnSecondList(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    // Hidden before the answer is judged, so both outcomes take the indicator away.
    Screens().HideWaiting();
    WebRequestRunner::LogReply("", reply);
    if (!Usable(reply, 2))
        return;
    // The second list is only kept here; ShowList(2) builds its rows.
    RankingCache(2) = reply;
    LogLine(kSecondKeptLine);
}

void RankingPanel::Ask(int32_t kind, rt::Ref<WebResultHandler> handler)
{
    // Kept in the field so that the reply handlers and OnDestroy can release it.
    listener = handler;
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(Text(kKindKey), Text(kKindValues[kind - 1]));
    // A request that did not start brings no answer to hide the indicator, so it is hidden here.
    if (!web_screens::StartWebGet(listener, kPath, query))
        Screens().HideWaiting();
}

void RankingPanel::SelectTab(int32_t kind)
{
    bank_screens::SetSprite(firstTab, kind == 1 ? kSelectedSprite : kUnselectedSprite);
    bank_screens::SetSprite(secondTab, kind == 2 ? kSelectedSprite : kUnselectedSprite);
}

bool RankingPanel::Usable(rt::Ref<rt::String> reply, int32_t kind)
{
    bank_screens::WebReply read;
    // A trial read whose result is dropped: it makes sure that only an answer ShowList can turn
    // into rows reaches the cache. The entries are read only after Accepted has succeeded and
    // filled `read`.
    return bank_screens::Accepted(reply, kWhat, &read) &&
           bank_screens::Guarded(kWhat, [&] { RankingEntries(read.json, kind); });
}
