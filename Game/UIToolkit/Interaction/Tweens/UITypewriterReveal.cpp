/*
 * Reveals `fullText` on the unscaled clock by moving `revealOffset` forward and rewriting the
 * label. `OnEnable` and `ResetToBeginning` arm a reset, and the next `Update` carries it out by
 * taking the label and its printed text afresh. `Update` then has two stages: a loop that reveals
 * what is due, and, while pieces are fading, a rebuild of the label text from `fadeEntries` with
 * an alpha tag before each piece. `active` gates both `Update` and `Finish`, and both report the
 * end through `RunFinished`.
 */
#include "Game/UIToolkit/Interaction/Tweens/UITypewriterReveal.h"

#include "Game/UIToolkit/Core/UITextLayout.h"
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(UITypewriterReveal::FadeEntry, "", rt::kGameImageName)
{
}

OLX_REGISTER(UITypewriterReveal, "", rt::kGameImageName)
{
    c.field("charactersPerSecond", &UITypewriterReveal::charactersPerSecond, rt::Public);
    c.field("fadeInSeconds", &UITypewriterReveal::fadeInSeconds, rt::Public);
    c.field("sentenceEndDelay", &UITypewriterReveal::sentenceEndDelay, rt::Public);
    c.field("lineBreakDelay", &UITypewriterReveal::lineBreakDelay, rt::Public);
    c.field("followScrollView", &UITypewriterReveal::followScrollView, rt::Public);
    c.field("reserveFullSize", &UITypewriterReveal::reserveFullSize, rt::Public);
    c.field("onFinished", &UITypewriterReveal::onFinished, rt::Public);
    c.ctor(&UITypewriterReveal::ctor);
    c.method("ResetToBeginning", &UITypewriterReveal::ResetToBeginning);
    c.method("Finish", &UITypewriterReveal::Finish);
    c.method("OnEnable", &UITypewriterReveal::OnEnable);
    c.method("Update", &UITypewriterReveal::Update);
}

void UITypewriterReveal::ctor()
{
    charactersPerSecond = 20;
    onFinished = rt::New<EventDelegate::List>();
    fullText = rt::NewStringUtf8("");
    resetPending = true;
    fadeEntries = FadeList::Make();
}

void UITypewriterReveal::OnEnable()
{
    resetPending = true;
    active = true;
}

void UITypewriterReveal::ResetToBeginning()
{
    // A reveal still under way is completed first, so its finish listeners run before the text
    // starts again. The direct `Update` below then shows the first character in this call, because
    // a `nextCharTime` of 0 is already due.
    Finish();
    resetPending = true;
    active = true;
    revealOffset = 0;
    nextCharTime = 0.0f;
    Update();
}

void UITypewriterReveal::SyncScrollView()
{
    if (Alive(followScrollView.get()))
        followScrollView->SyncFromBars();
}

void UITypewriterReveal::RunFinished()
{
    current = rt::Ref<UITypewriterReveal>(this);
    EventDelegate::RunAll(onFinished.get());
    current = nullptr;
}

void UITypewriterReveal::Finish()
{
    if (!active)
        return;
    active = false;
    // While a reset is pending, `fullText` has not yet been taken from the label for this run, so
    // writing it would put the wrong text there. The listeners still run.
    if (!resetPending)
    {
        revealOffset = fullText->Length();
        fadeEntries->Clear();
        if (Alive(label.get()))
            label->SetText(fullText);
    }
    if (reserveFullSize)
        SyncScrollView();
    RunFinished();
}

rt::Ref<rt::String> UITypewriterReveal::RevealedText()
{
    rt::Ref<rt::String> shown = sys::Str::Substring(fullText, 0, revealOffset);
    if (!reserveFullSize)
        return shown;
    return sys::Str::Concat({shown, rt::NewStringUtf8(UIInteractionTexts::kTypewriterHiddenRest),
                             sys::Str::Substring(fullText, revealOffset)});
}

void UITypewriterReveal::Update()
{
    if (!active)
        return;
    if (resetPending)
    {
        revealOffset = 0;
        resetPending = false;
        label = get_gameObject()->GetComponent<UILabel>();
        // A missing label or a null text becomes an empty string below, so the loop can read
        // length and characters without a null test.
        fullText = Alive(label.get()) ? label->GetPrintedText() : nullptr;
        if (!fullText)
            fullText = rt::NewStringUtf8("");
        fadeEntries->Clear();
        if (reserveFullSize)
            SyncScrollView();
    }
    const float now = UIUnscaledTime::GetTime();
    const int32_t length = fullText->Length();
    const char16_t* chars = fullText->Chars();
    while (revealOffset < length && nextCharTime <= now)
    {
        const int32_t start = revealOffset;
        // A rate of 0 or less would divide by zero or give a negative delay below.
        if (charactersPerSecond < 1)
            charactersPerSecond = 1;
        // `SkipTag` moves `revealOffset` past one tag for each true answer, so tags standing side
        // by side are all passed before the visible character is counted.
        while (UITextLayout::SkipTag(fullText.get(), revealOffset))
        {
        }
        if (++revealOffset > length)
        {
            // Markup at the very end has no character after it: the text is all shown.
            revealOffset = length;
            break;
        }
        float delay = 1.0f / float(charactersPerSecond);
        const char16_t c = start < length ? chars[start] : u'\n';
        // At 20 characters per second the base delay is 0.05 s. With a `sentenceEndDelay` of 0.5,
        // the "." in "Hi. Yes" waits 0.55 s, while the one in "3.5" waits 0.05 s because a digit
        // follows.
        if (c == u'\n')
            delay += lineBreakDelay;
        else if ((start + 1 == length || chars[start + 1] <= u' ') && (c == u'.' || c == u'!' || c == u'?'))
            delay += sentenceEndDelay;
        // Zero means no step has been timed yet, so the first one counts from now. Later, with a
        // step due at 10.00, a delay of 0.05 and a frame at 10.12, the loop reveals three
        // characters and leaves the next due at 10.15.
        nextCharTime = (nextCharTime == 0.0f ? now : nextCharTime) + delay;
        if (fadeInSeconds != 0.0f)
        {
            rt::Ref<FadeEntry> entry = rt::New<FadeEntry>();
            entry->index = start;
            // The piece holds the skipped markup together with its character. The label is not
            // written here: the fading stage below writes it once for all pieces.
            entry->text = sys::Str::Substring(fullText, start, revealOffset - start);
            entry->alpha = 0.0f;
            fadeEntries->Add(entry);
            continue;
        }
        if (Alive(label.get()))
            label->SetText(RevealedText());
        if (!reserveFullSize)
            SyncScrollView();
    }
    if (revealOffset > length)
        revealOffset = length;
    if (fadeEntries->count > 0)
    {
        // With `fadeInSeconds` 0.5 and a frame of 0.125 s the step is 0.25, so a piece leaves the
        // list on its fourth update. A piece added in this call already gets its first step.
        const float step = UIUnscaledTime::GetDeltaTime() / fadeInSeconds;
        for (int32_t i = 0; i < fadeEntries->count;)
        {
            rt::Ref<FadeEntry> entry = (*fadeEntries->buffer)[i];
            entry->alpha += step;
            // Removal shifts the next entry into slot `i`, so the index moves on only when the
            // entry stays.
            if (entry->alpha < 1.0f)
                ++i;
            else
                fadeEntries->RemoveAt(i);
        }
        // The last piece is opaque, so the text is written without alpha tags. Returning here
        // leaves the finish report to the next update.
        if (fadeEntries->count == 0)
        {
            if (Alive(label.get()))
                label->SetText(RevealedText());
            return;
        }
        rt::Ref<sys::StringBuilder> sb = rt::New<sys::StringBuilder>();
        // Pieces are added in text order and gain alpha by the same step, so they leave from the
        // front, and the text before the first remaining one is fully opaque.
        sb->Append(sys::Str::Substring(fullText, 0, (*fadeEntries->buffer)[0]->index));
        for (int32_t i = 0; i < fadeEntries->count; ++i)
        {
            rt::Ref<FadeEntry> entry = (*fadeEntries->buffer)[i];
            sb->Append(u'[');
            sb->Append(UITextLayout::EncodeAlphaHex(entry->alpha));
            sb->Append(u']');
            sb->Append(entry->text);
        }
        if (reserveFullSize)
        {
            sb->Append(rt::Ref<rt::String>(rt::NewStringUtf8(UIInteractionTexts::kTypewriterHiddenRest)));
            sb->Append(sys::Str::Substring(fullText, revealOffset));
        }
        if (Alive(label.get()))
            label->SetText(rt::Ref<rt::String>(sb->ToString()));
        return;
    }
    // Reached only when nothing is fading, so the listeners do not run before the last piece is
    // opaque.
    if (revealOffset == length)
    {
        RunFinished();
        active = false;
    }
}
