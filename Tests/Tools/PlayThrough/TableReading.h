#pragma once
// Reading a card table back as a person sees it, for the tables' play-throughs: the table's own
// look (TableLayoutFaults: its seats, hand columns, discards, melds, wall count, clocks and buttons
// each whole on the screen and none over another, no seat's name under its marks, its clock or the
// round's result) and a reading that waits for the table at rest, so that the frame does not hang
// on the machine: no card moving, the seats' passing marks gone and every clock
// one can see where it is a set time after it began.
#include "Game/Content/ContentNames.h"
#include "Game/Content/TextTable.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/Tween/HashTween.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playthrough
{
namespace table_reading
{
namespace C = ContentNames;
using TC = TableController;
using GO = rt::Ref<OlvexEngine::GameObject>;

// The hand's cards on screen, column by column (the columns named by number, then the new cards').
inline std::vector<GO> HandCards()
{
    std::vector<GO> cards;
    std::vector<std::string> names;
    for (int32_t c = 1; c <= 8; ++c)
        names.push_back(TC::kColumnPrefix + std::to_string(c));
    names.push_back(TC::kNewCardColumn); // B's is its third numbered column
    for (const std::string& name : names)
        if (GO column = NamedObject(name))
        {
            rt::Ref<OlvexEngine::Transform> t = column->get_transform();
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                if (t->GetChild(i)->get_gameObject()->GetComponent<HandCardView>())
                    cards.push_back(t->GetChild(i)->get_gameObject());
        }
    return cards;
}

// ---- The table's own look ----

// A part of the table as it lies on the UI root, in its units (from the root's centre).
struct TablePart
{
    std::string name;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool Empty() const { return x0 > x1; }
};

// The widget's box, when it is visible, joined to the part's (on the UI root).
inline void AddWidget(UIWidgetBase& widget, TablePart* part)
{
    if (!widget.get_enabled() || !widget.IsVisible() || !widget.get_gameObject()->get_activeInHierarchy())
        return;
    rt::Ref<OlvexEngine::Transform> root = NamedObject(C::kUIRoot)->get_transform();
    rt::Ref<UIAnchoredRect::Points> corners = widget.GetWorldCornerPoints();
    for (int k = 0; k < 4; ++k)
    {
        const OlvexEngine::Vector3 p = root->InverseTransformPoint((*corners)[k]);
        part->x0 = std::min(part->x0, p.x);
        part->y0 = std::min(part->y0, p.y);
        part->x1 = std::max(part->x1, p.x);
        part->y1 = std::max(part->y1, p.y);
    }
}

// The part's name and its box, for a fault's text.
inline std::string PartText(const TablePart& part)
{
    char box[96];
    std::snprintf(box, sizeof box, " (%.0f,%.0f to %.0f,%.0f)", double(part.x0), double(part.y0), double(part.x1),
                  double(part.y1));
    return part.name + box;
}

// How far two boxes share both ways: the smaller of their overlaps across and up (negative when
// they stand apart, 0 when they touch).
inline float SharedExtent(const TablePart& a, const TablePart& b)
{
    return std::min(std::min(a.x1, b.x1) - std::max(a.x0, b.x0), std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
}

// The box of every visible widget under `go` (its own too), on the UI root.
inline void AddWidgets(const GO& go, TablePart* part)
{
    rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets = go->GetComponentsInChildren<UIWidgetBase>();
    for (int32_t i = 0; i < widgets->Length(); ++i)
        AddWidget(*(*widgets)[i], part);
}

// The table's buttons that show, each by its object's name.
inline std::vector<TablePart> TableButtonParts(TableController& table)
{
    std::vector<TablePart> buttons;
    rt::Ref<OlvexEngine::Transform> controls = table.get_transform();
    for (int32_t i = 0; i < controls->get_childCount(); ++i)
    {
        GO child = controls->GetChild(i)->get_gameObject();
        TablePart button{rt::StringToUtf8(child->get_name().get())};
        if (child->GetComponent<UIClickButton>() && child->get_activeInHierarchy())
            AddWidgets(child, &button);
        if (!button.Empty())
            buttons.push_back(button);
    }
    return buttons;
}

// What a player reads at the table, each part whole on the screen and none over another: every
// seated panel, the own hand, the discard row, every seat's melds, the wall count, the rule name,
// the round, the turn hint, the clocks that run and the buttons that show. Popups lie over the
// table by design and are not parts.
inline std::vector<std::string> TableLayoutFaults(TableController& table)
{
    std::vector<TablePart> parts;
    auto add = [&parts](const std::string& name, const GO& go) {
        if (!go || !go->get_activeInHierarchy())
            return;
        TablePart part{name};
        AddWidgets(go, &part);
        if (!part.Empty())
            parts.push_back(part);
    };
    for (int32_t p = 1; p <= 8; ++p)
        if (GO seat = NamedObject(TC::kSeatPrefix + std::to_string(p)))
        {
            rt::Ref<OlvexEngine::Transform> panel = seat->get_transform()->Find(rt::NewStringUtf8(TC::kPanelChild));
            rt::Ref<OlvexEngine::Transform> melds = seat->get_transform()->Find(rt::NewStringUtf8(TC::kMeldRowChild));
            if (panel)
                add("seat " + std::to_string(p), panel->get_gameObject());
            if (melds)
                add("the melds of seat " + std::to_string(p), melds->get_gameObject());
        }
    // The hand column by column: its columns stand side by side at different heights (a column of
    // new cards can grow tall), so one box round them all would cover what lies beside the short ones.
    for (const GO& card : HandCards())
    {
        const std::string column = "the hand's column " + rt::StringToUtf8(card->get_transform()->get_parent()->get_name().get());
        auto at = std::find_if(parts.begin(), parts.end(), [&column](const TablePart& p) { return p.name == column; });
        if (at == parts.end())
            at = parts.insert(parts.end(), TablePart{column});
        AddWidgets(card, &*at);
    }
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const TablePart& p) { return p.Empty(); }), parts.end());
    // A's match information rests in the top row beside the texts of the middle.
    add("the match information", table.matchInfoObject);
    add("the discard row", table.tableCardRootB);
    add("the current card", table.tableCardRootA);
    if (table.remainingCardsLabel)
        add("the wall count", table.remainingCardsLabel->get_gameObject());
    // The table's texts, each where it prints something.
    auto addText = [&add](const std::string& name, const GO& go) {
        rt::Ref<UILabel> label = go ? go->GetComponent<UILabel>() : nullptr;
        if (label && label->GetText() && !rt::StringToUtf8(label->GetText().get()).empty())
            add(name, go);
    };
    if (table.ruleNameLabel)
        addText("the rule name", table.ruleNameLabel->get_gameObject());
    addText("the round", table.roundLabelObject);
    addText("the turn hint", table.turnHintObject);
    for (int32_t i = 0; table.seatViews && i < table.seatViews->Length(); ++i)
        add("the clock of seat " + std::to_string(i + 1), (*table.seatViews)[i]);
    for (const TablePart& button : TableButtonParts(table))
        parts.push_back(button);

    std::vector<std::string> faults;
    // A seat's name reads whole: none of its seat's marks, counters or avatar, nor its clock, lies
    // over it (the panel's frame lies under everything), and the round's result (B's list, the
    // others' panel), which lies over the table, leaves every seat's name readable beside it.
    std::vector<TablePart> results;
    for (const char* result : {TC::kResultListName, TC::kResultPanelName})
    {
        TablePart popup{result};
        if (GO go = NamedObject(result))
            AddWidgets(go, &popup);
        if (!popup.Empty())
            results.push_back(popup);
    }
    for (int32_t p = 1; p <= 8; ++p)
    {
        GO seat = NamedObject(TC::kSeatPrefix + std::to_string(p));
        rt::Ref<OlvexEngine::Transform> panel = seat ? seat->get_transform()->Find(rt::NewStringUtf8(TC::kPanelChild)) : nullptr;
        rt::Ref<OlvexEngine::Transform> name = panel ? panel->Find(rt::NewStringUtf8(TC::kNameLabelChild)) : nullptr;
        rt::Ref<UILabel> label = name ? name->get_gameObject()->GetComponent<UILabel>() : nullptr;
        if (!label || !panel->get_gameObject()->get_activeInHierarchy() || !label->GetText() ||
            rt::StringToUtf8(label->GetText().get()).empty())
            continue;
        TablePart named{"the name of seat " + std::to_string(p)};
        AddWidget(*label, &named);
        if (named.Empty())
            continue;
        std::vector<TablePart> over;
        rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets = seat->GetComponentsInChildren<UIWidgetBase>();
        for (int32_t i = 0; i < widgets->Length(); ++i)
        {
            rt::Ref<UIWidgetBase> widget = (*widgets)[i];
            GO go = widget->get_gameObject();
            if (go.get() == panel->get_gameObject().get() || go.get() == name->get_gameObject().get())
                continue;
            TablePart part{rt::StringToUtf8(go->get_name().get())};
            AddWidget(*widget, &part);
            if (!part.Empty())
                over.push_back(part);
        }
        if (table.seatViews && p - 1 < table.seatViews->Length())
        {
            TablePart clock{"its clock"};
            AddWidgets((*table.seatViews)[p - 1], &clock);
            if (!clock.Empty())
                over.push_back(clock);
        }
        over.insert(over.end(), results.begin(), results.end());
        for (const TablePart& part : over)
            if (SharedExtent(named, part) > 0.5f)
                faults.push_back(PartText(part) + " covers " + PartText(named));
    }
    // A title on the UI root itself (a scene's name) has no place at a table.
    rt::Ref<OlvexEngine::Transform> root = NamedObject(C::kUIRoot)->get_transform();
    for (int32_t i = 0; i < root->get_childCount(); ++i)
    {
        GO child = root->GetChild(i)->get_gameObject();
        if (child->get_activeInHierarchy() && rt::StringToUtf8(child->get_name().get()) == C::kTitleLabel)
            faults.push_back("a title shows over the table");
    }
    const float halfHeight = 320.0f;
    const float halfWidth = halfHeight * float(Screen::Main().Bounds().size.width) / float(Screen::Main().Bounds().size.height);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const TablePart& a = parts[i];
        if (a.x0 < -halfWidth - 0.5f || a.x1 > halfWidth + 0.5f || a.y0 < -halfHeight - 0.5f || a.y1 > halfHeight + 0.5f)
            faults.push_back(PartText(a) + " lies partly off the screen");
        for (size_t j = i + 1; j < parts.size(); ++j)
        {
            const TablePart& b = parts[j];
            // A seat's clock counts at its panel's inner end.
            if (a.name.rfind("seat ", 0) == 0 && b.name == "the clock of " + a.name)
                continue;
            if (SharedExtent(a, b) > 0.5f)
                faults.push_back(PartText(a) + " and " + PartText(b) + " overlap");
        }
    }
    return faults;
}

// The table's texts in the player's language only: none in the other (the world's names aside).
inline std::vector<std::string> TableLanguageFaults(ClientRun& run)
{
    return run.LanguageFaultsNow();
}

// Where the seats' floating scores stand, as a player reads them: each score shown under a seat
// object belongs to a seat whose panel shows, stands on that panel's top edge or above it (the
// middle of its printed text within the panel's width and above its top edge, the text's foot less
// than a panel's height above it), and its printed text touches no button of the table that shows.
inline std::vector<std::string> ScorePopFaults(TableController& table)
{
    std::vector<std::string> faults;
    const std::vector<TablePart> buttons = TableButtonParts(table);
    for (int32_t p = 1; p <= 8; ++p)
    {
        GO seat = NamedObject(TC::kSeatPrefix + std::to_string(p));
        if (!seat)
            continue;
        rt::Ref<rt::Array<rt::Ref<FloatingScore>>> scores = seat->GetComponentsInChildren<FloatingScore>();
        rt::Ref<OlvexEngine::Transform> panelChild = seat->get_transform()->Find(rt::NewStringUtf8(TC::kPanelChild));
        GO panelObject = panelChild ? panelChild->get_gameObject() : nullptr;
        for (int32_t i = 0; i < scores->Length(); ++i)
        {
            rt::Ref<UILabel> label = (*scores)[i]->label;
            TablePart score{"the score " + (label && label->GetText() ? rt::StringToUtf8(label->GetText().get()) : "") +
                            " of seat " + std::to_string(p)};
            // The printed text, not the label's whole box: a short score in a wide box stands clear of
            // what lies beside the box's empty ends.
            TablePart box;
            if (label)
                AddWidget(*label, &box);
            if (box.Empty() || label->GetWidth() <= 0 || label->GetHeight() <= 0)
                continue;
            const OlvexEngine::Vector2 printed = label->GetMeasuredSize();
            const float halfX = printed.x / 2.0f * (box.x1 - box.x0) / float(label->GetWidth());
            const float halfY = printed.y / 2.0f * (box.y1 - box.y0) / float(label->GetHeight());
            const float midX = (box.x0 + box.x1) / 2.0f, midY = (box.y0 + box.y1) / 2.0f;
            score.x0 = midX - halfX;
            score.x1 = midX + halfX;
            score.y0 = midY - halfY;
            score.y1 = midY + halfY;
            TablePart panel{"its panel"};
            if (panelObject && panelObject->get_activeInHierarchy())
                if (rt::Ref<UIWidgetBase> frame = panelObject->GetComponent<UIWidgetBase>())
                    AddWidget(*frame, &panel);
            const float panelHeight = panel.y1 - panel.y0;
            if (panel.Empty())
                faults.push_back(PartText(score) + " stands where no panel shows");
            else if (midX < panel.x0 || midX > panel.x1 || midY < panel.y1 || score.y0 > panel.y1 + panelHeight)
                faults.push_back(PartText(score) + " stands away from " + PartText(panel));
            for (const TablePart& button : buttons)
                if (SharedExtent(score, button) >= 0.0f)
                    faults.push_back(PartText(score) + " touches " + PartText(button));
        }
    }
    return faults;
}

// The table's buttons whose caption does not fit them on the lines it is written in: a visible
// button's caption printed over more lines than its text holds (a word wrapped, as a four-glyph
// caption on a narrow button is).
inline std::vector<std::string> TableCaptionFaults()
{
    std::vector<std::string> faults;
    // Every live button of the scenes: the table's own stand outside the UI root.
    rt::Ref<rt::ArrayBase> buttons = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<UIClickButton>());
    auto lines = [](const rt::Ref<rt::String>& of) {
        int count = 1;
        for (int32_t i = 0; of && i < of->Length(); ++i)
            count += of->Chars()[i] == u'\n' ? 1 : 0;
        return count;
    };
    for (int32_t i = 0; buttons && i < buttons->Length(); ++i)
    {
        auto* component = rt::As<OlvexEngine::Component>(buttons->GetReference(i));
        if (component == nullptr)
            continue;
        GO button = component->get_gameObject();
        rt::Ref<OlvexEngine::Transform> caption = button->get_transform()->Find(rt::NewStringUtf8(ContentNames::kCaptionChild));
        rt::Ref<UILabel> label = caption ? caption->get_gameObject()->GetComponent<UILabel>() : nullptr;
        if (!button->get_activeInHierarchy() || !label || !label->IsVisible() || !label->GetText())
            continue;
        // A break inside a word (a Chinese caption's) inserts no line feed: the printed height,
        // a line a printed font size, counts the lines.
        rt::Ref<rt::String> printed = label->GetPrintedText();
        const float line = float(label->printedFontSize) * label->printScale;
        const int printedLines =
            std::max(lines(printed), line > 0.0f ? int(label->GetMeasuredSize().y / line + 0.5f) : 1);
        if (printedLines > lines(label->GetText()))
            faults.push_back("the caption of " + rt::StringToUtf8(button->get_name().get()) + " wraps \"" +
                             rt::StringToUtf8(label->GetText().get()) + "\" onto " + std::to_string(printedLines) +
                             " lines");
    }
    return faults;
}

// ---- Readings that do not hang on the machine ----

// Whether a live object of one of the classes has a game object that `busy` says is.
inline bool AnyBusy(std::initializer_list<rt::Ref<rt::Type>> types, const std::function<bool(const GO&)>& busy)
{
    for (const rt::Ref<rt::Type>& type : types)
    {
        rt::Ref<rt::ArrayBase> found = OlvexEngine::Object::FindObjectsOfType(type);
        for (int32_t i = 0; found && i < found->Length(); ++i)
            if (auto* component = rt::As<OlvexEngine::Component>(found->GetReference(i)))
                if (busy(component->get_gameObject()))
                    return true;
    }
    return false;
}

// Whether no card of the table moves: a played card spins and grows for two seconds once it lies
// in the centre, a dealt or melded one slides into place.
inline bool CardsAtRest()
{
    return !AnyBusy({OlvexEngine::TypeOf<CardView>(), OlvexEngine::TypeOf<HandCardView>()},
                    [](const GO& card) { return HashTween::CountTweens(card) > 0; });
}

// Whether the seats' passing marks are gone: an operation's announcement over a seat, a seat's score
// floating away at the result.
inline bool MarksGone()
{
    return !AnyBusy({OlvexEngine::TypeOf<ClaimAnnouncement>(), OlvexEngine::TypeOf<FloatingScore>()},
                    [](const GO& mark) { return mark->get_activeInHierarchy(); });
}

// Whether every clock that counts shows what it shows `seconds` of the game's time after it began
// (a digit clock's whole seconds, B's ring its drained segments), so a reading of it does not hang
// on how long the server took to answer. `late` names a clock already past that point.
// A clock under a popup is not seen. `ringAhead`, when given, gets the game's seconds the nearest
// ring still has to go to that point (negative when none has).
inline bool ClocksAt(TableController& table, int32_t seconds, std::string* late, float* ringAhead = nullptr)
{
    if (ringAhead != nullptr)
        *ringAhead = -1.0f;
    const int32_t length = table.Policy().clockSeconds;
    std::vector<TablePart> popups;
    rt::Ref<OlvexEngine::Transform> overlay = table.overlayRoot->get_transform();
    for (int32_t i = 0; i < overlay->get_childCount(); ++i)
    {
        GO child = overlay->GetChild(i)->get_gameObject();
        rt::Ref<UIWidgetBase> frame = child->GetComponent<UIWidgetBase>();
        if (child->get_activeInHierarchy() && frame && child->GetComponent<UIPanel>())
        {
            TablePart box{"popup"};
            AddWidget(*frame, &box);
            popups.push_back(box);
        }
    }
    bool there = true;
    for (int32_t i = 0; table.seatViews && i < table.seatViews->Length(); ++i)
    {
        GO view = (*table.seatViews)[i];
        if (!view->get_activeInHierarchy())
            continue;
        TablePart at{"clock"};
        AddWidgets(view, &at);
        if (std::any_of(popups.begin(), popups.end(), [&at](const TablePart& p) {
                return at.x0 >= p.x0 && at.x1 <= p.x1 && at.y0 >= p.y0 && at.y1 <= p.y1;
            }))
            continue;
        // The first second shows at once: a clock of 22 shows 21 when it begins.
        if (rt::Ref<TurnCountdown> digits = view->GetComponent<TurnCountdown>())
        {
            const int32_t target = length - 1 - seconds;
            if (digits->remaining < target)
                *late = "the clock of seat " + std::to_string(i + 1) + " shows " + std::to_string(digits->remaining);
            there = there && digits->remaining <= target;
        }
        else if (rt::Ref<CountdownRing> ring = view->GetComponent<CountdownRing>())
        {
            const float target = float(length - seconds);
            if (ring->remaining < target - 2.0f * CountdownRing::kTickSeconds)
                *late = "the ring of seat " + std::to_string(i + 1) + " has " + std::to_string(ring->remaining) + " s left";
            there = there && ring->remaining <= target;
            if (ringAhead != nullptr && ring->remaining >= target && (*ringAhead < 0.0f || ring->remaining - target < *ringAhead))
                *ringAhead = ring->remaining - target;
        }
    }
    return there;
}

// A ring's reading point is two of its ticks wide, and under load one frame can step the game's
// time past it (a frame of the game's may take a third of a second): within a second of it the game
// steps at most a tick a frame, until the reading is done.
inline float s_OwnMaximumStep = 0.0f;
inline void PaceForRing(float ringAhead)
{
    TimeManager* time = TimeManagerInstance();
    if (ringAhead >= 0.0f && ringAhead < 1.0f && s_OwnMaximumStep == 0.0f)
    {
        s_OwnMaximumStep = time->GetMaximumDeltaTime();
        time->SetMaximumDeltaTime(CountdownRing::kTickSeconds);
    }
}
inline void ResumeOwnPace()
{
    if (s_OwnMaximumStep == 0.0f)
        return;
    TimeManagerInstance()->SetMaximumDeltaTime(s_OwnMaximumStep);
    s_OwnMaximumStep = 0.0f;
}
// ClocksAt for a reading that waits on the clocks: the game's pace set by how near a ring is.
inline bool ClocksAtPaced(TableController& table, int32_t seconds, std::string* late)
{
    float ringAhead = -1.0f;
    const bool there = ClocksAt(table, seconds, late, &ringAhead);
    PaceForRing(ringAhead);
    return there;
}

// Half a second of the game's time for what opened to draw, then the cards at rest, the seats'
// marks gone and every running clock where it is `seconds` after it began; one frame on (the frame
// drawn with them), the frame, the kit's layout check of the screen as it is drawn, and the table's
// own look and its buttons' captions, whose faults go to `faults` (its language has the check the
// kit gives every capture). `table` answers the table while its scene is up.
inline void ThenReadTable(ClientRun& run, const std::string& what, std::function<TableController*()> table,
                          int32_t seconds, Capture* into, std::vector<std::string>* faults)
{
    run.Then(what, [what, table, into, seconds, faults, start = std::make_shared<double>(-1.0),
                    seen = std::make_shared<int>(0)](ClientRun& r) {
        TableController* at = table();
        if (at == nullptr)
            return false;
        const double now = OlvexEngine::Time::get_time();
        if (*start < 0)
            *start = now;
        std::string late;
        const bool clocks = ClocksAtPaced(*at, seconds, &late);
        r.note = !late.empty() ? late + " before the reading"
                 : !CardsAtRest() ? "a card moves"
                 : !MarksGone()   ? "a seat's mark shows"
                                  : "the clocks count on";
        if (now < *start + 0.5 || !CardsAtRest() || !MarksGone() || !clocks || !late.empty())
        {
            *seen = 0;
            return false;
        }
        if (++*seen < 2 || !ReadCapture(r, into))
            return false;
        ResumeOwnPace();
        // The capture had the kit's language check.
        r.CheckLayout(what);
        for (const std::string& fault : TableLayoutFaults(*at))
            faults->push_back(what + ": " + fault);
        for (const std::string& fault : TableCaptionFaults())
            faults->push_back(what + ": " + fault);
        return true;
    }, 30.0 + 6.0 * seconds); // the run's seconds, which pass faster than the game's under load
}
// Once the cards are at rest and the seats' marks gone: the kit's layout check of the screen as it is
// drawn, and the table's own look, its language and its buttons' captions, whose faults go to
// `faults`; no frame is read.
inline void ThenCheckTable(ClientRun& run, const std::string& what, std::function<TableController*()> table,
                           std::vector<std::string>* faults)
{
    run.Then(what, [what, table, faults](ClientRun& r) {
        TableController* at = table();
        if (at == nullptr || !CardsAtRest() || !MarksGone())
            return false;
        r.CheckLayout(what);
        for (const std::string& fault : TableLayoutFaults(*at))
            faults->push_back(what + ": " + fault);
        for (const std::string& fault : TableLanguageFaults(r))
            faults->push_back(what + ": " + fault);
        for (const std::string& fault : TableCaptionFaults())
            faults->push_back(what + ": " + fault);
        return true;
    }, 30.0);
}

// ---- Comparing table frames ----

// A table's captures are taken on the landscape phone screen at its own pixels (kLandscapeScreen).
inline constexpr int kCaptureWidth = 1136, kCaptureHeight = 640;

// How two frames of one size differ over the rows from `firstRow` (from the bottom edge) to the top,
// for a table: empty when alike, else what differs. A dynamic font packs each glyph into its atlas
// where the texts that first show it leave room, and the server's timing moves that order; a
// glyph's edge then samples its neighbours in the atlas a little differently from run to run. So a
// few scattered pixels may differ by more than the device's rounding, none by much; a widget drawn
// without its sprite, at another place or with another text changes far more. A glyph the atlas
// placed so that its top row rounds to the next pixel changes that row whole: up to a few dozen
// pixels may differ by any amount.
inline std::string TableFramesDiffer(const Capture& a, const Capture& b, int firstRow = 0)
{
    constexpr int kRounding = 8, kGlyphEdge = 64, kStrayPixels = 600, kGlyphRowPixels = 40;
    if (a.width != b.width || a.height != b.height || a.frame.size() != b.frame.size() || a.frame.empty())
        return "frames of other sizes";
    int stray = 0, strong = 0, worst = 0;
    for (int row = std::max(0, firstRow); row < a.height; ++row)
        for (int x = 0; x < a.width; ++x)
        {
            const size_t at = (size_t(row) * size_t(a.width) + size_t(x)) * 4;
            int d = 0;
            for (int k = 0; k < 3; ++k)
                d = std::max(d, std::abs(int(a.frame[at + k]) - int(b.frame[at + k])));
            stray += d > kRounding ? 1 : 0;
            strong += d > kGlyphEdge ? 1 : 0;
            worst = std::max(worst, d);
        }
    if (stray <= kStrayPixels && strong <= kGlyphRowPixels)
        return std::string();
    return std::to_string(stray) + " pixels differ by more than " + std::to_string(kRounding) + ", " +
           std::to_string(strong) + " by more than " + std::to_string(kGlyphEdge) + ", the most by " + std::to_string(worst);
}

#ifdef OLVEX_TEST_FIXTURES
// The table's capture against the reference `name` under Tests/Fixtures/PlayThrough, alike as
// TableFramesDiffer says. When the environment names a file under `writeVariable`, the capture is
// written there first: that is how a reference is made. A capture of the narrow landscape screen
// (kNarrowLandscapeScreen) is 960 x 640.
inline void ExpectTableLikeReference(const Capture& capture, const std::string& name, const char* writeVariable,
                                     int width = kCaptureWidth, int height = kCaptureHeight)
{
    ASSERT_EQ(capture.width, width) << name;
    ASSERT_EQ(capture.height, height) << name;
    if (const char* out = std::getenv(writeVariable))
        toolkit_test::WriteScreenImage(out, capture.frame, capture.width, capture.height);
    Capture reference{capture.width, capture.height, {}};
    ASSERT_TRUE(toolkit_test::ReadScreenImage((std::string(OLVEX_TEST_FIXTURES "/PlayThrough/") + name).c_str(),
                                              reference.frame, capture.width, capture.height))
        << "no reference image " << name;
    const std::string differ = TableFramesDiffer(capture, reference);
    EXPECT_EQ(differ, "") << name;
    if (!differ.empty())
        KeepFailedCapture(capture, name);
}
#endif
} // namespace table_reading
} // namespace playthrough
