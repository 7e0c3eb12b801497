#pragma once
// Turns a label into a scrolling list of paragraphs (a chat or log view): `AddLine` appends a
// paragraph, keeping the last `historyLimit` (the oldest record is reused), each wrapped for the
// label; the label shows the lines `scrollValue` (0 first, 1 last) selects. The wheel scrolls by
// lines and dragging up reveals later lines; a list whose lines all fit ignores scrolling. A
// `Chat` list is bottom-aligned and starts at the end.
// With a `scrollBar` the bar holds the position: setting `scrollValue` (the wheel, drags) moves
// the bar, and the bar's change list scrolls the text. The bar is put where the text starts at
// `Start`, and a `UIScrollIndicator` bar is as long as the shown share of the lines.
// Threads: main thread only.

#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIProgressMeter;

class UIScrollingTextList : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIScrollingTextList, OlvexEngine::ScriptBehaviour)
public:
    enum Flow : int32_t
    {
        Document = 0,
        Chat = 1,
    };

    class Paragraph : public rt::Object
    {
        OLX_CLASS(Paragraph, rt::Object)
    public:
        rt::Ref<rt::String> text;
        rt::Ref<rt::Array<rt::Ref<rt::String>>> lines;
    };
    using ParagraphList = FastList<rt::Ref<Paragraph>>;

    rt::Ref<UILabel> textLabel;
    rt::Ref<UIProgressMeter> scrollBar;
    int32_t flow;
    int32_t historyLimit;
    rt::Ref<rt::Array<char16_t>> lineSeparators;
    rt::Ref<ParagraphList> paragraphs;
    float scrollValueStored;
    int32_t totalLines;
    int32_t lastWidth;
    int32_t lastHeight;

    void ctor();

    void AddLine(rt::Ref<rt::String> text);
    void AddLine(rt::Ref<rt::String> text, bool) { AddLine(text); }
    void Clear();
    float get_scrollValue() const { return scrollValueStored; }
    void set_scrollValue(float value);
    bool get_isReady();
    float get_lineHeight();
    int32_t get_scrollRange();
    void Rebuild();
    void RefreshVisibleText();
    void OnScrollBarChanged();

    void Start();
    void Update();
    void OnScroll(float value);
    void OnDrag(OlvexEngine::Vector2 delta);
};
