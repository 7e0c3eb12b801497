#pragma once
// `UITypewriterReveal` shows the text of the label on its object character by character at a set
// rate, pausing longer after a sentence end (".", "!" or "?" before a space or the end) and after
// line breaks, optionally fading each new piece in, optionally keeping the unrevealed rest in the
// label (drawn fully transparent) so the label keeps its final size, and keeps a scroll view
// following the text. Markup is revealed together with the visible character after it, never half.
// Steps are due from the previous due time, not from the frame time, so a slow frame reveals several
// characters at once. When all is shown `onFinished` runs once with `current` set; `Finish` jumps to
// the end. An empty text finishes on the first update.
// Threads: main thread only.

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UILabel;
class UIScrollArea;

class UITypewriterReveal : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UITypewriterReveal, OlvexEngine::ScriptBehaviour)
public:
    // A piece of text still fading in.
    class FadeEntry : public rt::Object
    {
        OLX_CLASS(FadeEntry, rt::Object)
    public:
        int32_t index;
        rt::Ref<rt::String> text;
        float alpha;
    };
    using FadeList = FastList<rt::Ref<FadeEntry>>;

    int32_t charactersPerSecond;
    float fadeInSeconds;
    float sentenceEndDelay;
    float lineBreakDelay;
    rt::Ref<UIScrollArea> followScrollView;
    bool reserveFullSize;
    rt::Ref<EventDelegate::List> onFinished;
    rt::Ref<UILabel> label;
    rt::Ref<rt::String> fullText;
    int32_t revealOffset;
    float nextCharTime;
    bool resetPending;
    bool active;
    rt::Ref<FadeList> fadeEntries;

    static inline rt::Ref<UITypewriterReveal> current;

    void ctor();
    bool isActive() const { return active; }
    void ResetToBeginning();
    void Finish();
    void OnEnable();
    void Update();

private:
    // The first `revealOffset` characters, then, keeping the full size, the rest drawn invisible.
    rt::Ref<rt::String> RevealedText();
    void SyncScrollView();
    void RunFinished();
};
