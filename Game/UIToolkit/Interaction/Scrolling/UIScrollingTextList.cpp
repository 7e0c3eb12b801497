/*
 * Keeps a limited history of paragraphs and shows in a label just the wrapped lines that fit at
 * the current scroll position. Adding, clearing or resizing leads to `Rebuild`, which wraps every
 * paragraph again and counts the lines; `RefreshVisibleText` then cuts out the visible window.
 * Scrolling alone needs only that second step. The position runs from 0 (first line at the top) to
 * 1 (last line at the bottom), and with a bar attached a change goes through the bar and comes
 * back by its notification.
 */
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"

#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITextLayout.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

#include <algorithm>
#include <cmath>
#include <string>

void UIScrollingTextList::ctor()
{
    flow = Document;
    historyLimit = 50;
    lineSeparators = rt::NewArray<char16_t>(1);
    (*lineSeparators)[0] = u'\n';
    paragraphs = ParagraphList::Make();
}

bool UIScrollingTextList::get_isReady() { return Alive(textLabel.get()) && textLabel->GetAnyFont() != nullptr; }

// Font size plus line spacing: size 16 with spacing 4 gives 20. The fixed 20 stands in while there
// is no label.
float UIScrollingTextList::get_lineHeight()
{
    return Alive(textLabel.get()) ? float(textLabel->GetFontSize()) + textLabel->GetAppliedSpacingY() : 20.0f;
}

// The number of lines that do not fit, which is how far the text can scroll. A label 110 high with
// lines of 20 shows 5 whole lines, so 12 lines give a range of 7. Zero means that everything fits
// or the label is not ready.
int32_t UIScrollingTextList::get_scrollRange()
{
    if (!get_isReady())
        return 0;
    const int32_t visible = int32_t(std::floor(float(textLabel->GetHeight()) / get_lineHeight()));
    return std::max(0, totalLines - visible);
}

void UIScrollingTextList::set_scrollValue(float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    if (!get_isReady() || value == scrollValueStored)
        return;
    // With a bar the bar holds the position: its change list brings the value back here.
    if (Alive(scrollBar.get()))
    {
        scrollBar->set_value(value);
        return;
    }
    scrollValueStored = value;
    RefreshVisibleText();
}

// The value is read from the meter named by `UIProgressMeter::current`, so a call made while none
// is set changes nothing.
void UIScrollingTextList::OnScrollBarChanged()
{
    if (!UIProgressMeter::current)
        return;
    scrollValueStored = UIProgressMeter::current->get_value();
    RefreshVisibleText();
}

void UIScrollingTextList::Start()
{
    if (!Alive(textLabel.get()))
        textLabel = get_gameObject()->GetComponentInChildren<UILabel>();
    if (Alive(scrollBar.get()))
        EventDelegate::Add(scrollBar->onChange.get(), rt::Bind(this, &UIScrollingTextList::OnScrollBarChanged));
    if (!Alive(textLabel.get()))
        return;
    textLabel->SetOverflowMethod(UILabel::ClipContent);
    // A chat is anchored at the bottom and starts at 1, so the newest line is in view; a document
    // is anchored at the top and starts at 0.
    if (flow == Chat)
    {
        textLabel->SetPivot(UIWidgetBase::BottomLeft);
        scrollValueStored = 1.0f;
    }
    else
    {
        textLabel->SetPivot(UIWidgetBase::TopLeft);
        scrollValueStored = 0.0f;
    }
    // The bar starts where the text does (a chat at its end), not wherever it was left.
    if (Alive(scrollBar.get()))
        scrollBar->set_value(scrollValueStored);
}

// Width decides the wrapping and height the number of visible lines, so a change in either needs a
// rebuild. The new size is recorded only when the label is ready, so a change made before that is
// still noticed.
void UIScrollingTextList::Update()
{
    if (!get_isReady() || (textLabel->GetWidth() == lastWidth && textLabel->GetHeight() == lastHeight))
        return;
    lastWidth = textLabel->GetWidth();
    lastHeight = textLabel->GetHeight();
    Rebuild();
}

void UIScrollingTextList::OnScroll(float value)
{
    const int32_t range = get_scrollRange();
    // Dividing by the range turns lines into a fraction and must be skipped at zero. With lines of
    // 20 and a range of 40, a step of 0.1 moves the value by 0.05 towards the start, which is two
    // lines.
    if (range != 0)
        set_scrollValue(scrollValueStored - value * get_lineHeight() / float(range));
}

void UIScrollingTextList::OnDrag(OlvexEngine::Vector2 delta)
{
    const int32_t range = get_scrollRange();
    // Dragging by one line height scrolls one line: 40 units with lines of 20 and a range of 40
    // add 0.05, or two lines.
    if (range != 0)
        set_scrollValue(scrollValueStored + delta.y / get_lineHeight() / float(range));
}

// Once the history is full, the oldest paragraph object is taken out and reused for the new text.
// With a limit of 50, the 51st line replaces the first.
void UIScrollingTextList::AddLine(rt::Ref<rt::String> text)
{
    rt::Ref<Paragraph> paragraph;
    if (paragraphs->count < historyLimit)
        paragraph = rt::New<Paragraph>();
    else
    {
        paragraph = paragraphs->GetAt(0);
        paragraphs->RemoveAt(0);
    }
    paragraph->text = text;
    paragraphs->Add(paragraph);
    Rebuild();
}

void UIScrollingTextList::Clear()
{
    paragraphs->Clear();
    Rebuild();
}

void UIScrollingTextList::Rebuild()
{
    if (!get_isReady())
        return;
    textLabel->ApplyPrintSettings();
    // The layout settings are shared statics. The heights are raised after `ApplyPrintSettings` so
    // that these values are the ones in force, and long paragraphs are wrapped whole instead of
    // being cut at the label's height.
    UITextLayout::boxHeight = 1000000;
    UITextLayout::wrapHeight = 1000000;
    totalLines = 0;
    for (int32_t i = 0; i < paragraphs->count; ++i)
    {
        rt::Ref<Paragraph> p = paragraphs->GetAt(i);
        rt::Ref<rt::String> wrapped;
        UITextLayout::BreakLines(p->text.get(), wrapped, false);
        p->lines = sys::Str::Split(wrapped ? wrapped : sys::Str::Empty(), u'\n');
        totalLines += p->lines->Length();
    }
    // The printer keeps no font past its use, as labels leave it.
    UITextLayout::bitmapFont = nullptr;
    UITextLayout::engineFont = nullptr;
    // The bar's size is the share of lines in view: 20 lines with a range of 15 give 0.25, and an
    // empty list fills the bar. Other kinds of meter get no size.
    if (auto* bar = rt::As<UIScrollIndicator>(scrollBar.get()); Alive(bar))
        bar->SetBarFraction(totalLines == 0 ? 1.0f : 1.0f - float(get_scrollRange()) / float(totalLines));
    RefreshVisibleText();
}

void UIScrollingTextList::RefreshVisibleText()
{
    if (!get_isReady())
        return;
    if (totalLines == 0)
    {
        textLabel->SetText(sys::Str::Empty());
        return;
    }
    const int32_t visible = int32_t(std::floor(float(textLabel->GetHeight()) / get_lineHeight()));
    const int32_t skip = std::max(0, UIMathUtil::RoundEven(scrollValueStored * float(std::max(0, totalLines - visible))));
    std::u16string shown;
    int32_t seen = 0;
    int32_t taken = 0;
    for (int32_t i = 0; i < paragraphs->count && taken < visible; ++i)
    {
        rt::Ref<rt::Array<rt::Ref<rt::String>>> lines = paragraphs->GetAt(i)->lines;
        // `seen` counts across paragraphs, so the window can begin or end inside one. A paragraph
        // that has not been wrapped yet has null `lines` and is passed over.
        for (int32_t j = 0; lines && j < lines->Length() && taken < visible; ++j, ++seen)
        {
            if (seen < skip)
                continue;
            // The break goes before each line except the first, so the text has no trailing empty
            // line to take up space.
            if (taken > 0)
                shown.push_back(u'\n');
            shown.append((*lines)[j]->View());
            ++taken;
        }
    }
    textLabel->SetText(rt::NewString(shown));
}

OLX_REGISTER(UIScrollingTextList::Paragraph, "", rt::kGameImageName)
{
    c.field("text", &UIScrollingTextList::Paragraph::text, rt::Public);
    c.field("lines", &UIScrollingTextList::Paragraph::lines, rt::Public);
}

OLX_REGISTER(UIScrollingTextList, "", rt::kGameImageName)
{
    c.field("textLabel", &UIScrollingTextList::textLabel, rt::Public);
    c.field("scrollBar", &UIScrollingTextList::scrollBar, rt::Public);
    c.field("flow", &UIScrollingTextList::flow, rt::Public);
    c.field("historyLimit", &UIScrollingTextList::historyLimit, rt::Public);
    c.field("lineSeparators", &UIScrollingTextList::lineSeparators);
    c.field("paragraphs", &UIScrollingTextList::paragraphs);
    c.field("scrollValueStored", &UIScrollingTextList::scrollValueStored);
    c.field("totalLines", &UIScrollingTextList::totalLines);
    c.ctor(&UIScrollingTextList::ctor);
    c.method("Start", &UIScrollingTextList::Start);
    c.method("Update", &UIScrollingTextList::Update);
    c.method("OnScroll", &UIScrollingTextList::OnScroll);
    c.method("OnDrag", &UIScrollingTextList::OnDrag);
    c.method("OnScrollBarChanged", &UIScrollingTextList::OnScrollBarChanged);
    c.property("scrollValue", &UIScrollingTextList::get_scrollValue, &UIScrollingTextList::set_scrollValue);
}
