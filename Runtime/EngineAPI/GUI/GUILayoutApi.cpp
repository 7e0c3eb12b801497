/*
 * Works out the rectangles of automatically placed GUI controls by running the same GUI code once
 * to collect sizes and again to read positions. On event type 8, RequestRect and OpenGroup add
 * entries to a tree under current->activeGroup, and a Finish call then measures widths upward,
 * places them downward, and repeats both steps for heights. On later events the calls walk the
 * finished tree by cursor, so they have to come in the same order and number as before.
 * OwnerLayout records keep one tree per id between events, and current refers to the groups of the
 * selected record.
 */
#include "Runtime/EngineAPI/GUI/GUILayoutApi.h"

#include "Platform/Ravlet/Box.h"
#include "Runtime/EngineAPI/Calls/GUILayoutCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/EngineAPI/System/Screen.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace OlvexEngine
{
namespace
{
OLVEX_GUI_LAYOUT_CALLS(OLVEX_INTERNAL_CALL_SLOT)

bool IsSpacer(LayoutEntry* entry) { return entry->m_Style.get() == GUILayoutUtility::s_SpacerStyle.get() && entry->m_Style; }
// Compares identity: a separately created blank style counts as non-empty here, so its group
// applies padding instead of handing its margins outward.
bool IsEmptyStyle(const rt::Ref<GUIStyle>& style) { return style.get() == GUIStyle::get_emptyStyle().get(); }
int32_t EventType()
{
    rt::Ref<Event> current = Event::get_current();
    // Without a current event this gives 11, which is neither 8 nor 12, so RequestRect and
    // OpenGroup take the path that reads an existing tree.
    return current ? current->get_type() : 11;
}
} // namespace

float RoundHalfToEven(float value) { return std::nearbyint(value); }

// ============================================================ [LayoutEntry]

void LayoutEntry::ctor(float minW, float maxW, float minH, float maxH, rt::Ref<GUIStyle> style)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    if (!style)
        style = GUIStyle::get_emptyStyle();
    set_style(style);
}

void LayoutEntry::ctor(float minW, float maxW, float minH, float maxH, rt::Ref<GUIStyle> style, LayoutOptions options)
{
    // Style first, options second: ApplyStyle overwrites both stretch values, so the other order
    // would lose what the options set.
    ctor(minW, maxW, minH, maxH, style);
    ApplyOptions(options);
}

void LayoutEntry::set_style(rt::Ref<GUIStyle> value)
{
    m_Style = value;
    ApplyStyle(value);
}

rt::Ref<RectOffset> LayoutEntry::GetMargin() { return m_Style->get_margin(); }

void LayoutEntry::PlaceHorizontally(float x, float width)
{
    rect.x = x;
    rect.width = width;
}

void LayoutEntry::PlaceVertically(float y, float height)
{
    rect.y = y;
    rect.height = height;
}

void LayoutEntry::ApplyStyle(rt::Ref<GUIStyle> style)
{
    if (!style)
        rt::ThrowNew<sys::NullReferenceException>("style");
    // A fixed size in the style rules out stretching in that direction, even when the style's
    // stretch flag is on.
    stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    m_Style = style;
}

// Applies the options in array order, so a later one can override an earlier one. Each size option
// also moves the opposite limit if the two would cross: with limits 80 to 80, a minimum of 120
// gives 120 to 120, and a maximum of 50 gives 50 to 50. Fixed and maximum sizes turn stretching
// off, but a stretch option further along the array can turn it on again.
void LayoutEntry::ApplyOptions(LayoutOptions options)
{
    if (!options)
        return;
    for (int32_t i = 0; i < options->Length(); ++i)
    {
        rt::Ref<LayoutOption> option = (*options)[i];
        switch (option->kind)
        {
        case kOptionFixedWidth:
            // Size options must hold a boxed float, whereas the stretch and spacing options hold a
            // boxed int32.
            minWidth = maxWidth = rt::Unbox<float>(option->value.get());
            stretchWidth = 0;
            break;
        case kOptionFixedHeight:
            minHeight = maxHeight = rt::Unbox<float>(option->value.get());
            stretchHeight = 0;
            break;
        case kOptionMinWidth:
            minWidth = rt::Unbox<float>(option->value.get());
            maxWidth = std::max(maxWidth, minWidth);
            break;
        case kOptionMaxWidth:
            maxWidth = rt::Unbox<float>(option->value.get());
            minWidth = std::min(minWidth, maxWidth);
            stretchWidth = 0;
            break;
        case kOptionMinHeight:
            minHeight = rt::Unbox<float>(option->value.get());
            maxHeight = std::max(maxHeight, minHeight);
            break;
        case kOptionMaxHeight:
            maxHeight = rt::Unbox<float>(option->value.get());
            minHeight = std::min(minHeight, maxHeight);
            stretchHeight = 0;
            break;
        case kOptionStretchWidth: stretchWidth = rt::Unbox<int32_t>(option->value.get()); break;
        case kOptionStretchHeight: stretchHeight = rt::Unbox<int32_t>(option->value.get()); break;
        default: break;
        }
    }
    // A maximum of zero is left alone because group and wrapped-content measuring read it as "not
    // given yet" and fill it in themselves.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

rt::String* LayoutEntry::ToString()
{
    std::string text(static_cast<size_t>(std::max(indentLevel, 0)), ' ');
    // A plus sign after a size range marks an entry that stretches in that direction.
    text += (m_Style ? rt::StringToUtf8(m_Style->get_name().get()) : std::string("NULL style")) + " " +
            std::string(klass_->name) + " (" + std::to_string(rect.x) + "-" + std::to_string(rect.x + rect.width) +
            ", " + std::to_string(rect.y) + "-" + std::to_string(rect.y + rect.height) + ") - W: " +
            std::to_string(minWidth) + "-" + std::to_string(maxWidth) + (stretchWidth != 0 ? "+" : "") +
            ", H: " + std::to_string(minHeight) + "-" + std::to_string(maxHeight) + (stretchHeight != 0 ? "+" : "");
    return rt::NewStringUtf8(text.c_str());
}

// ============================================================ [LayoutGroup]

void LayoutGroup::ctor()
{
    entries = rt::New<sys::List<rt::Ref<LayoutEntry>>>();
    isVertical = true;
    windowId = -1;
    // These starting counts and child totals survive in a group without children, since Measure
    // returns before resetting them. The equal minimum and maximum also make PlaceAxis use a blend
    // factor of zero.
    stretchableCountX = stretchableCountY = 100;
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100.0f;
    // Has to exist before the base constructor sets the style, because ApplyStyle skips copying
    // the margin while ownMargin is null.
    ownMargin = rt::New<RectOffset>();
    LayoutEntry::ctor(0, 0, 0, 0, GUIStyle::get_emptyStyle());
}

// Hands out entries in the order they were added and advances the cursor. Running past the end
// means this event asked for more controls than the layout event recorded, and it throws rather
// than return a wrong rectangle.
rt::Ref<LayoutEntry> LayoutGroup::GetNext()
{
    if (cursor < entries->get_Count())
        return entries->get_Item(cursor++);
    const std::string text = "Getting control " + std::to_string(cursor) + "'s position in a group with only " +
                             std::to_string(entries->get_Count()) + " controls when doing " + std::to_string(EventType()) +
                             ": the layout event and this event asked for different controls.";
    rt::ThrowNew<sys::ArgumentException>(text.c_str());
}

void LayoutGroup::ApplyStyle(rt::Ref<GUIStyle> style)
{
    LayoutEntry::ApplyStyle(style);
    if (!ownMargin)
        return;
    // The four numbers are copied into the group's own object because Measure may overwrite them
    // with the children's margins; writing to the style's margin would affect other users of that
    // style.
    rt::Ref<RectOffset> margin = style->get_margin();
    ownMargin->set_left(margin->get_left());
    ownMargin->set_right(margin->get_right());
    ownMargin->set_top(margin->get_top());
    ownMargin->set_bottom(margin->get_bottom());
}

void LayoutGroup::ApplyOptions(LayoutOptions options)
{
    LayoutEntry::ApplyOptions(options);
    if (!options)
        return;
    for (int32_t i = 0; i < options->Length(); ++i)
    {
        rt::Ref<LayoutOption> option = (*options)[i];
        switch (option->kind)
        {
        case kOptionFixedWidth:
        case kOptionMinWidth:
        case kOptionMaxWidth: keepVerticalPadding = true; break;
        case kOptionFixedHeight:
        case kOptionMinHeight:
        case kOptionMaxHeight: keepHorizontalPadding = true; break;
        // Stored as an int32 in the option but used as a float, since it is added to float sizes.
        case kOptionSpacing: spacing = static_cast<float>(rt::Unbox<int32_t>(option->value.get())); break;
        default: break;
        }
    }
}

namespace
{
// One direction of a group's measuring; widths and heights are the same code.
struct MeasureAxis
{
    bool horizontal;
    // The first three accessors return references because Measure writes the group's own limits
    // and stretch through them.
    float& min(LayoutEntry& e) const { return horizontal ? e.minWidth : e.minHeight; }
    float& max(LayoutEntry& e) const { return horizontal ? e.maxWidth : e.maxHeight; }
    int32_t& stretch(LayoutEntry& e) const { return horizontal ? e.stretchWidth : e.stretchHeight; }
    int32_t before(RectOffset& m) const { return horizontal ? m.get_left() : m.get_top(); }
    int32_t after(RectOffset& m) const { return horizontal ? m.get_right() : m.get_bottom(); }
    // A child that is itself a group measures its own children here, so sizes build up from the
    // innermost entries.
    void measure(LayoutEntry& e) const
    {
        if (horizontal)
            e.ComputeWidth();
        else
            e.ComputeHeight();
    }
};

// Computes a group's minimum, maximum and stretch along one axis from its children. It also leaves
// behind the child totals and stretch count that PlaceAxis needs, so measuring an axis has to come
// before placing it.
void Measure(LayoutGroup& g, const MeasureAxis& axis)
{
    const bool h = axis.horizontal;
    rt::Ref<GUIStyle> style = g.m_Style;
    rt::Ref<RectOffset> padding = style->get_padding();
    float& childMin = h ? g.childMinWidth : g.childMinHeight;
    float& childMax = h ? g.childMaxWidth : g.childMaxHeight;
    int32_t& stretchable = h ? g.stretchableCountX : g.stretchableCountY;
    const int32_t count = g.entries->get_Count();
    if (count == 0)
    {
        // An empty group is exactly as large as its padding. Its child totals and stretch value
        // stay as they were.
        axis.min(g) = axis.max(g) = static_cast<float>(h ? padding->get_horizontal() : padding->get_vertical());
        return;
    }
    // The totals are reset because the same group can be measured more than once, as
    // ScrollLayoutGroup::PlaceVertically does.
    childMin = childMax = 0.0f;
    stretchable = 0;
    int32_t before = 0, after = 0;
    // A column's widths and a row's heights take the largest child; the other way they add up.
    if (h ? g.isVertical : !g.isVertical)
    {
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<LayoutEntry> child = g.entries->get_Item(i);
            axis.measure(*child);
            rt::Ref<RectOffset> m = child->GetMargin();
            // Across the group's direction a spacer has no size or margin to contribute; it only
            // adds to the stretch count. It also leaves first untouched, so the first real control
            // still sets the common margins.
            if (IsSpacer(child.get()))
            {
                stretchable += axis.stretch(*child);
                continue;
            }
            before = first ? axis.before(*m) : std::min(before, axis.before(*m));
            after = first ? axis.after(*m) : std::min(after, axis.after(*m));
            first = false;
            // Widths carry the margins and drop the common ones afterwards; a row's heights are bare.
            const float margins = h ? static_cast<float>(axis.before(*m) + axis.after(*m)) : 0.0f;
            childMin = std::max(childMin, axis.min(*child) + margins);
            childMax = std::max(childMax, axis.max(*child) + margins);
            stretchable += axis.stretch(*child);
        }
        if (h)
        {
            // Removes the margins that all the controls share, as the group accounts for them
            // itself below. Example: widths 50 and 60 with margins 4/4 and 10/6 give 58 and 76;
            // the common margins are 4 and 4, so the result is 76 - 8 = 68.
            childMin -= static_cast<float>(before + after);
            childMax -= static_cast<float>(before + after);
        }
    }
    else
    {
        int32_t last = 0;
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<LayoutEntry> child = g.entries->get_Item(i);
            axis.measure(*child);
            rt::Ref<RectOffset> m = child->GetMargin();
            if (!IsSpacer(child.get()))
            {
                // Neighbouring margins overlap instead of adding up: 4 after one control and 6
                // before the next make a gap of 6. The first control adds no gap here, because its
                // leading margin is handled as the group's edge.
                const float gap = first ? 0.0f : static_cast<float>(std::max(last, axis.before(*m)));
                childMin += gap + axis.min(*child) + g.spacing;
                childMax += gap + axis.max(*child) + g.spacing;
                last = axis.after(*m);
                first = false;
            }
            else
            {
                // A spacer adds its bare size and leaves last unchanged, so the margins of the
                // controls on either side of it still overlap as if they were adjacent.
                childMin += axis.min(*child);
                childMax += axis.max(*child);
            }
            stretchable += axis.stretch(*child);
        }
        // Every control added one spacing after itself, so the final one is taken off: three
        // controls with spacing 5 keep 10.
        childMin -= g.spacing;
        childMax -= g.spacing;
        before = axis.before(*g.entries->get_Item(0)->GetMargin());
        after = last;
    }
    float padBefore = 0.0f, padAfter = 0.0f;
    // A group with a real style, or with the keep flag set, absorbs the outer margins into its
    // padding, the larger winning: padding 10 and margin 4 give 10. Otherwise the group is
    // invisible to spacing, and the outer margins become its own margin.
    if (!IsEmptyStyle(style) || (h ? g.keepHorizontalPadding : g.keepVerticalPadding))
    {
        padBefore = static_cast<float>(std::max(axis.before(*padding), before));
        padAfter = static_cast<float>(std::max(axis.after(*padding), after));
    }
    else if (h)
    {
        g.ownMargin->set_left(before);
        g.ownMargin->set_right(after);
    }
    else
    {
        g.ownMargin->set_top(before);
        g.ownMargin->set_bottom(after);
    }
    // A minimum set by options acts as a floor; the children can raise it but not lower it.
    axis.min(g) = std::max(axis.min(g), childMin + padBefore + padAfter);
    // Zero means no maximum was given, so the children decide it and pass on their wish to
    // stretch. A given maximum is kept and switches stretching off. ScrollLayoutGroup zeroes the
    // limits beforehand to reach this branch.
    if (axis.max(g) == 0.0f)
    {
        const bool styleStretches = h ? style->get_stretchWidth() : style->get_stretchHeight();
        axis.stretch(g) += stretchable + (styleStretches ? 1 : 0);
        axis.max(g) = childMax + padBefore + padAfter;
    }
    else
        axis.stretch(g) = 0;
    axis.max(g) = std::max(axis.max(g), axis.min(g));
    // A fixed size in the style comes last because it overrides children and options alike.
    if (const float fixed = h ? style->get_fixedWidth() : style->get_fixedHeight(); fixed != 0.0f)
    {
        axis.min(g) = axis.max(g) = fixed;
        axis.stretch(g) = 0;
    }
}
} // namespace

void LayoutGroup::ComputeWidth() { Measure(*this, MeasureAxis{true}); }

void LayoutGroup::ComputeHeight() { Measure(*this, MeasureAxis{false}); }

namespace
{
// One axis of a group's placing: the other axis's aligning and distributing are the same code.
struct Axis
{
    bool horizontal;
    float& pos(LayoutEntry& e) const { return horizontal ? e.rect.x : e.rect.y; }
    float min(LayoutEntry& e) const { return horizontal ? e.minWidth : e.minHeight; }
    float max(LayoutEntry& e) const { return horizontal ? e.maxWidth : e.maxHeight; }
    int32_t stretch(LayoutEntry& e) const { return horizontal ? e.stretchWidth : e.stretchHeight; }
    int32_t before(RectOffset& m) const { return horizontal ? m.get_left() : m.get_top(); }
    int32_t after(RectOffset& m) const { return horizontal ? m.get_right() : m.get_bottom(); }
    void place(LayoutEntry& e, float p, float size) const
    {
        if (horizontal)
            e.PlaceHorizontally(p, size);
        else
            e.PlaceVertically(p, size);
    }
};

// Gives the children their final position and size along one axis, using totals left by Measure.
// Across the group's direction each child is sized on its own; along it the children share the
// space in order.
void PlaceAxis(LayoutGroup& g, const Axis& axis, float start, float size)
{
    rt::Ref<RectOffset> p = g.m_Style->get_padding();
    // With childrenAtOrigin the children's positions count from zero instead of from the group's
    // own position.
    float c = g.childrenAtOrigin ? 0.0f : start;
    const int32_t count = g.entries->get_Count();
    // True for the widths of a column and the heights of a row.
    const bool aligns = axis.horizontal ? g.isVertical : !g.isVertical;
    if (aligns)
    {
        if (!IsEmptyStyle(g.m_Style))
        {
            for (int32_t i = 0; i < count; ++i)
            {
                rt::Ref<LayoutEntry> child = g.entries->get_Item(i);
                rt::Ref<RectOffset> m = child->GetMargin();
                // Margin and padding overlap here as in Measure, so the larger one sets the inset
                // on each side.
                const float l = static_cast<float>(std::max(axis.before(*m), axis.before(*p)));
                const float r = static_cast<float>(std::max(axis.after(*m), axis.after(*p)));
                float s = size - r - l;
                // A child that does not stretch stays within its own limits. The inner max keeps
                // the upper bound from falling below the lower one, which std::clamp requires.
                if (axis.stretch(*child) == 0)
                    s = std::clamp(s, axis.min(*child), std::max(axis.min(*child), axis.max(*child)));
                axis.place(*child, c + l, s);
            }
        }
        else
        {
            // Undoes the margin hand-off done in Measure: the area is widened by ownMargin, then
            // each child insets by its full margin. With the 68-wide column from there and
            // ownMargin 4/4, full is 76, and the child with margins 10/6 gets 76 - 16 = 60,
            // starting 6 inside the group.
            const float before = static_cast<float>(axis.before(*g.ownMargin));
            const float left = c - before;
            const float full = size + before + static_cast<float>(axis.after(*g.ownMargin));
            for (int32_t i = 0; i < count; ++i)
            {
                rt::Ref<LayoutEntry> child = g.entries->get_Item(i);
                rt::Ref<RectOffset> m = child->GetMargin();
                float s = full - static_cast<float>(axis.before(*m) + axis.after(*m));
                if (axis.stretch(*child) == 0)
                    s = std::clamp(s, axis.min(*child), std::max(axis.min(*child), axis.max(*child)));
                axis.place(*child, left + static_cast<float>(axis.before(*m)), s);
            }
        }
        return;
    }
    float w = size;
    if (!IsEmptyStyle(g.m_Style))
    {
        float padL = static_cast<float>(axis.before(*p)), padR = static_cast<float>(axis.after(*p));
        if (count > 0)
        {
            // Only the outermost children touch the group's edges, so theirs are the only margins
            // compared with the padding.
            padL = std::max(padL, static_cast<float>(axis.before(*g.entries->get_Item(0)->GetMargin())));
            padR = std::max(padR, static_cast<float>(axis.after(*g.entries->get_Item(count - 1)->GetMargin())));
        }
        c += padL;
        w = size - padR - padL;
    }
    // Spacing lies between children, so it is taken off before the rest is shared: 200 with three
    // children and spacing 5 leaves 190.
    w -= g.spacing * static_cast<float>(count - 1);
    const float childMin = axis.horizontal ? g.childMinWidth : g.childMinHeight;
    const float childMax = axis.horizontal ? g.childMaxWidth : g.childMaxHeight;
    const int32_t stretchable = axis.horizontal ? g.stretchableCountX : g.stretchableCountY;
    // Says how far each child grows from its minimum to its maximum. With totals 100 and 200 and
    // 150 available, t is 0.5, so a child ranging from 40 to 80 gets 60. The equality test avoids
    // dividing by zero when nothing can grow.
    const float t = childMin == childMax ? 0.0f : std::clamp((w - childMin) / (childMax - childMin), 0.0f, 1.0f);
    // Space beyond all the maximums is split by stretch count: 260 available, a maximum total of
    // 200 and a count of 2 give 30 per stretch unit.
    const float extra = w > childMax && stretchable > 0 ? (w - childMax) / static_cast<float>(stretchable) : 0.0f;
    int32_t last = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<LayoutEntry> child = g.entries->get_Item(i);
        const float s = axis.min(*child) + (axis.max(*child) - axis.min(*child)) * t + extra * static_cast<float>(axis.stretch(*child));
        if (!IsSpacer(child.get()))
        {
            rt::Ref<RectOffset> m = child->GetMargin();
            // The first control has no gap, since its leading margin is already counted at the
            // group's edge.
            const int32_t gap = first ? 0 : axis.before(*m);
            c += static_cast<float>(std::max(last, gap));
            last = axis.after(*m);
            first = false;
        }
        // Only the stored values are rounded, while c keeps its fraction so rounding errors do not
        // pile up. Children of 10.4 without gaps start at 0, 10 and 21, from 0, 10.4 and 20.8.
        axis.place(*child, RoundHalfToEven(c), RoundHalfToEven(s));
        c += s + g.spacing;
    }
}
} // namespace

void LayoutGroup::PlaceHorizontally(float x, float width)
{
    LayoutEntry::PlaceHorizontally(x, width);
    PlaceAxis(*this, Axis{true}, x, width);
}

void LayoutGroup::PlaceVertically(float y, float height)
{
    LayoutEntry::PlaceVertically(y, height);
    if (entries->get_Count() == 0)
        return;
    PlaceAxis(*this, Axis{false}, y, height);
}

rt::String* LayoutGroup::ToString()
{
    std::string text = rt::StringToUtf8(LayoutEntry::ToString()) + " childMinHeight " + std::to_string(childMinHeight) + "\n";
    // Raised for the children's lines and lowered again by the same amount; without that, later
    // dumps would drift to the right.
    indentLevel += 4;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        text += rt::StringToUtf8(entries->get_Item(i)->ToString()) + "\n";
    indentLevel -= 4;
    text += std::string(static_cast<size_t>(std::max(indentLevel, 0)), ' ') + "]";
    return rt::NewStringUtf8(text.c_str());
}

// ============================================================ [WrappedContentEntry, ScrollLayoutGroup]

void WrappedContentEntry::ctor(rt::Ref<GUIStyle> style, rt::Ref<GUIContent> source, LayoutOptions options)
{
    LayoutEntry::ctor(0, 0, 0, 0, style);
    content = rt::New<GUIContent>(source);
    ApplyOptions(options);
    // Remembers which heights came from options. ComputeHeight overwrites minHeight and maxHeight,
    // so it could not tell a given height from an earlier measurement otherwise.
    optionMinHeight = minHeight;
    optionMaxHeight = maxHeight;
}

void WrappedContentEntry::ComputeWidth()
{
    // Measures the content only if at least one limit is still zero, and then fills in just that
    // limit.
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float lo = 0.0f, hi = 0.0f;
    m_Style->CalcMinMaxWidth(content, lo, hi);
    if (minWidth == 0.0f)
        minWidth = lo;
    if (maxWidth == 0.0f)
        maxWidth = hi;
}

void WrappedContentEntry::ComputeHeight()
{
    if (optionMinHeight != 0.0f && optionMaxHeight != 0.0f)
        return;
    // The height depends on the width the entry was given, so the width must be placed before any
    // height is measured. This is why the Finish calls complete both width steps first.
    const float h = m_Style->CalcHeight(content, rect.width);
    minHeight = optionMinHeight != 0.0f ? optionMinHeight : h;
    maxHeight = optionMaxHeight != 0.0f ? optionMaxHeight : h;
}

void ScrollLayoutGroup::ctor()
{
    LayoutGroup::ctor();
    scrollsHorizontally = scrollsVertically = true;
}

namespace
{
// A scrolling direction needs at most 32 of its parent; a size the group was given stays.
void KeepScrollRange(float& min, float& max, int32_t& stretch, float givenMin, float givenMax)
{
    // With content at least 500 wide and no given sizes, the minimum drops to 32 and the maximum
    // stays as measured. A given minimum of 200 replaces the 32, and a given maximum of 300 also
    // ends stretching.
    min = std::min(min, 32.0f);
    if (givenMin != 0.0f)
        min = givenMin;
    if (givenMax != 0.0f)
    {
        max = givenMax;
        stretch = 0;
    }
}
} // namespace

// Measures the content as if no size had been given, saves that range, and then reports a much
// smaller minimum to the parent, so that the view may be narrower than what it holds.
void ScrollLayoutGroup::ComputeWidth()
{
    const float oldMin = minWidth, oldMax = maxWidth;
    // Clearing the limits makes Measure take the maximum from the children; the given values are
    // restored through KeepScrollRange.
    if (scrollsHorizontally)
        minWidth = maxWidth = 0.0f;
    LayoutGroup::ComputeWidth();
    // Saved before the range is shrunk, because PlaceHorizontally compares the available width
    // with the true content width.
    contentMinWidth = minWidth;
    contentMaxWidth = maxWidth;
    if (scrollsHorizontally)
        KeepScrollRange(minWidth, maxWidth, stretchWidth, oldMin, oldMax);
}

// Decides whether a horizontal bar is needed and lays the children out at the content's minimum
// width if it is. Example: width 200 less a vertical bar of 15 with a left margin of 1 leaves 184,
// so content needing 300 is placed at 300 and scrolls.
void ScrollLayoutGroup::PlaceHorizontally(float x, float width)
{
    float w = width;
    if (showsVerticalBar && verticalBarStyle)
        w -= verticalBarStyle->get_fixedWidth() + static_cast<float>(verticalBarStyle->get_margin()->get_left());
    if (scrollsHorizontally && w < contentMinWidth)
    {
        showsHorizontalBar = true;
        minWidth = contentMinWidth;
        maxWidth = contentMaxWidth;
        LayoutGroup::PlaceHorizontally(x, contentMinWidth);
        clientWidth = contentMinWidth;
    }
    else
    {
        showsHorizontalBar = false;
        if (scrollsHorizontally)
        {
            minWidth = contentMinWidth;
            maxWidth = contentMaxWidth;
        }
        LayoutGroup::PlaceHorizontally(x, w);
        clientWidth = w;
    }
    // The base call stored the width used for the children; the group itself must occupy the width
    // its parent assigned.
    rect.width = width;
}

void ScrollLayoutGroup::ComputeHeight()
{
    const float oldMin = minHeight, oldMax = maxHeight;
    if (scrollsVertically)
        minHeight = maxHeight = 0.0f;
    LayoutGroup::ComputeHeight();
    contentMinHeight = minHeight;
    contentMaxHeight = maxHeight;
    // Depends on the decision made in PlaceHorizontally, so the width step has to have run
    // already. The bar's room is added to the content height.
    if (showsHorizontalBar && horizontalBarStyle)
    {
        const float bar = horizontalBarStyle->get_fixedHeight() + static_cast<float>(horizontalBarStyle->get_margin()->get_top());
        contentMinHeight += bar;
        contentMaxHeight += bar;
    }
    if (scrollsVertically)
        KeepScrollRange(minHeight, maxHeight, stretchHeight, oldMin, oldMax);
}

// Places the children at their full content height when it exceeds the view, and otherwise at the
// height left beside the horizontal bar.
void ScrollLayoutGroup::PlaceVertically(float y, float height)
{
    float h = height;
    if (showsHorizontalBar && horizontalBarStyle)
        h -= horizontalBarStyle->get_fixedHeight() + static_cast<float>(horizontalBarStyle->get_margin()->get_top());
    if (scrollsVertically && h < contentMinHeight)
    {
        // The need for a vertical bar only shows up now, after widths were placed without room for
        // it. The children are therefore placed again in the narrower area, and their heights are
        // measured again because wrapped text may take more lines. A width of 200 with a bar of 15
        // + 1 gives 184, though not less than contentMinWidth.
        if (!showsHorizontalBar && !showsVerticalBar && verticalBarStyle)
        {
            clientWidth = std::max(rect.width - verticalBarStyle->get_fixedWidth() -
                                       static_cast<float>(verticalBarStyle->get_margin()->get_left()),
                                   contentMinWidth);
            const float width = rect.width;
            LayoutGroup::PlaceHorizontally(rect.x, clientWidth);
            LayoutGroup::ComputeHeight();
            // The second width placement changed rect.width to the client width, so the outer
            // width is put back.
            rect.width = width;
        }
        const float oldMin = minHeight, oldMax = maxHeight;
        minHeight = contentMinHeight;
        maxHeight = contentMaxHeight;
        LayoutGroup::PlaceVertically(y, contentMinHeight);
        // The limits held the content range just for the placing; the parent's view of this group
        // is put back afterwards.
        minHeight = oldMin;
        maxHeight = oldMax;
        rect.height = height;
        clientHeight = contentMinHeight;
    }
    else
    {
        if (scrollsVertically)
        {
            minHeight = contentMinHeight;
            maxHeight = contentMaxHeight;
        }
        LayoutGroup::PlaceVertically(y, h);
        rect.height = height;
        clientHeight = h;
    }
}

// ============================================================ [GUILayoutUtility]

void OwnerLayout::ctor()
{
    activeGroup = rt::New<LayoutGroup>();
    groupStack = rt::New<sys::Stack<rt::Ref<LayoutGroup>>>();
    // The top group sits at the bottom of the stack, so CloseGroup still finds a group to return
    // to after the outermost nested group is closed.
    groupStack->Push(activeGroup);
    windowGroup = rt::New<LayoutGroup>();
}

void GUILayoutUtility::cctor()
{
    ownerLayouts = rt::New<sys::Dictionary<int32_t, rt::Ref<OwnerLayout>>>();
    windowLayouts = rt::New<sys::Dictionary<int32_t, rt::Ref<OwnerLayout>>>();
    current = rt::New<OwnerLayout>();
}

namespace
{
void EnsureUtilityState()
{
    // Creates the shared tables on first use, so the entry points that call this do not depend on
    // the class constructor having run.
    if (!GUILayoutUtility::current)
        GUILayoutUtility::cctor();
}
} // namespace

rt::Ref<GUIStyle> GUILayoutUtility::get_spacerStyle()
{
    if (!s_SpacerStyle)
        s_SpacerStyle = rt::New<GUIStyle>();
    // The style object is shared and has to stay the same one for IsSpacer to work. Horizontal
    // stretching is switched off again on each call.
    s_SpacerStyle->set_stretchWidth(false);
    return s_SpacerStyle;
}

// Makes the record for this id the current one, creating it on first use. Windows and other owners
// have separate tables, so equal ids do not collide. The stack is shared with the record, but
// later changes to current->activeGroup do not reach it, so the next event starts from the top
// group again.
rt::Ref<OwnerLayout> GUILayoutUtility::SelectCache(int32_t id, bool isWindow)
{
    EnsureUtilityState();
    auto table = isWindow ? windowLayouts : ownerLayouts;
    rt::Ref<OwnerLayout> record;
    if (!table->TryGetValue(id, record))
    {
        record = rt::New<OwnerLayout>();
        table->set_Item(id, record);
    }
    current->activeGroup = record->activeGroup;
    current->groupStack = record->groupStack;
    current->windowGroup = record->windowGroup;
    return record;
}

namespace
{
// Installs a fresh tree in both the record and current, so that later events with the same id find
// it.
void StartLayoutOf(rt::Ref<OwnerLayout> record, rt::Ref<LayoutGroup> top)
{
    auto current = GUILayoutUtility::current;
    record->activeGroup = current->activeGroup = top;
    current->groupStack = record->groupStack;
    // The stack outlives the event, so anything left on it by an unbalanced OpenGroup is dropped
    // here.
    current->groupStack->Clear();
    current->groupStack->Push(top);
    record->windowGroup = current->windowGroup = rt::New<LayoutGroup>();
}
} // namespace

void GUILayoutUtility::StartLayout(int32_t id)
{
    rt::Ref<OwnerLayout> record = SelectCache(id, false);
    // Other event types keep the tree from the last layout, whose rectangles they are about to
    // read.
    if (EventType() == 8)
        StartLayoutOf(record, rt::New<LayoutGroup>());
}

// Unlike StartLayout, gives the top group a window id, which sends FinishLayout to the window's
// own sizing instead of the screen's.
void GUILayoutUtility::StartWindowLayout(int32_t id, rt::Ref<GUIStyle> style, LayoutOptions options)
{
    rt::Ref<OwnerLayout> record = SelectCache(id, true);
    if (EventType() != 8)
        return;
    rt::Ref<LayoutGroup> top = rt::New<LayoutGroup>();
    // The style goes in before the options, because applying a style resets the stretch values.
    if (style)
        top->set_style(style);
    top->windowId = id;
    if (options)
        top->ApplyOptions(options);
    StartLayoutOf(record, top);
}

// Runs the passes in their required order: measure widths, place widths, measure heights, place
// heights. Floating groups follow as separate trees.
void GUILayoutUtility::FinishLayout()
{
    EnsureUtilityState();
    rt::Ref<LayoutGroup> g = current->activeGroup;
    if (g->windowId == -1)
    {
        const float ppp = GUIUtility::get_pixelsPerPoint();
        g->ComputeWidth();
        // Screen sizes are in pixels and layout is in points: 1920 pixels at 2 per point give 960.
        // The group takes no more than its own maximum, so a small layout does not spread across
        // the screen.
        g->PlaceHorizontally(0.0f, std::min(static_cast<float>(Screen::get_width()) / ppp, g->maxWidth));
        g->ComputeHeight();
        g->PlaceVertically(0.0f, std::min(static_cast<float>(Screen::get_height()) / ppp, g->maxHeight));
    }
    else
        LayoutStandaloneGroup(g);
    LayoutFloatingGroups(current->windowGroup);
}

void GUILayoutUtility::FinishFullScreenLayout()
{
    EnsureUtilityState();
    rt::Ref<LayoutGroup> g = current->activeGroup;
    const float ppp = GUIUtility::get_pixelsPerPoint();
    g->ComputeWidth();
    // Takes the whole screen width even when the group's maximum is smaller, unlike FinishLayout.
    g->PlaceHorizontally(0.0f, static_cast<float>(Screen::get_width()) / ppp);
    g->ComputeHeight();
    g->PlaceVertically(0.0f, static_cast<float>(Screen::get_height()) / ppp);
    LayoutFloatingGroups(current->windowGroup);
}

void GUILayoutUtility::LayoutStandaloneGroup(rt::Ref<LayoutGroup> g)
{
    if (!g->followsWindowRect)
    {
        // The limits are saved first because measuring can raise them. With given limits 100 to
        // 300 and children needing 400, the measured maximum becomes 400, and the clamp brings the
        // width back to 300.
        const float oldMinW = g->minWidth, oldMaxW = g->maxWidth;
        g->ComputeWidth();
        g->PlaceHorizontally(g->rect.x, std::clamp(g->maxWidth, oldMinW, std::max(oldMinW, oldMaxW)));
        const float oldMinH = g->minHeight, oldMaxH = g->maxHeight;
        g->ComputeHeight();
        g->PlaceVertically(g->rect.y, std::clamp(g->maxHeight, oldMinH, std::max(oldMinH, oldMaxH)));
        return;
    }
    g->ComputeWidth();
    const Rect r = Internal_GetWindowRect(g->windowId);
    // Starts from the window's present size and corrects it to what the content allows: a width of
    // 50 with a minimum of 80 becomes 80. The resulting rectangle is sent back to the window
    // below.
    g->PlaceHorizontally(r.x, std::clamp(r.width, g->minWidth, std::max(g->minWidth, g->maxWidth)));
    g->ComputeHeight();
    g->PlaceVertically(r.y, std::clamp(r.height, g->minHeight, std::max(g->minHeight, g->maxHeight)));
    Internal_MoveWindow(g->windowId, g->rect);
}

void GUILayoutUtility::LayoutFloatingGroups(rt::Ref<LayoutGroup> group)
{
    // Entries of this group have to be LayoutGroups themselves. Each is laid out on its own,
    // without regard to its siblings.
    for (int32_t i = 0; i < group->entries->get_Count(); ++i)
        LayoutStandaloneGroup(rt::Ref<LayoutGroup>(rt::Cast<LayoutGroup>(group->entries->get_Item(i).get())));
    // Later events read the floating groups from the first one again.
    group->ResetCursor();
}

// On event type 8 it records the control and returns a placeholder, as no position exists yet.
// Type 12 also returns the placeholder, without moving the cursor. Other events return the
// rectangle computed earlier for the control at this place in the sequence.
Rect GUILayoutUtility::RequestRect(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions options)
{
    GUIUtility::CheckOnGUI();
    EnsureUtilityState();
    const int32_t type = EventType();
    if (type == 8)
    {
        rt::Ref<LayoutEntry> entry;
        // Such a control cannot state its height until its width is settled, so it gets an entry
        // that measures later. The others are measured at once, with equal minimum and maximum
        // that options may change.
        if (style->get_HeightVariesWithWidth())
            entry = rt::New<WrappedContentEntry>(style, content, options);
        else
        {
            const Vector2 size = style->CalcSize(content);
            entry = rt::New<LayoutEntry>(size.x, size.x, size.y, size.y, style, options);
        }
        current->activeGroup->AddEntry(entry);
        return placeholderRect;
    }
    if (type == 12)
        return placeholderRect;
    return current->activeGroup->GetNext()->rect;
}

rt::Ref<LayoutGroup> GUILayoutUtility::CreateGroupOfType(const rt::ClassRecord* groupType)
{
    if (groupType == nullptr || !groupType->IsSubclassOf(rt::ClassOf<LayoutGroup>()))
        rt::ThrowNew<sys::ArgumentException>("The group type must derive from LayoutGroup.");
    rt::Object* group = rt::AllocObject(groupType);
    // Allocation alone does not run the constructor, which creates the entries list and ownMargin
    // that the group's other methods use.
    rt::RunDefaultConstructor(group);
    return rt::Ref<LayoutGroup>(static_cast<LayoutGroup*>(group));
}

// Starts a nested group and makes it the target of following calls until CloseGroup. Event types 8
// and 12 create the group; other events fetch the one recorded at this position.
rt::Ref<LayoutGroup> GUILayoutUtility::OpenGroup(rt::Ref<GUIStyle> style, LayoutOptions options,
                                                 const rt::ClassRecord* groupType)
{
    EnsureUtilityState();
    const int32_t type = EventType();
    rt::Ref<LayoutGroup> g;
    if (type == 8 || type == 12)
    {
        g = CreateGroupOfType(groupType);
        g->set_style(style);
        if (options)
            g->ApplyOptions(options);
        current->activeGroup->AddEntry(g);
    }
    else
    {
        rt::Ref<LayoutEntry> next = current->activeGroup->GetNext();
        // Checked before the static_cast below: if the calls differ from those of the layout
        // event, a plain control may stand here.
        if (!rt::IsInstanceOf(next.get(), rt::ClassOf<LayoutGroup>()))
            rt::ThrowNew<sys::ArgumentException>(
                ("A layout group was expected here and a control was found when doing " + std::to_string(type)).c_str());
        g = rt::Ref<LayoutGroup>(static_cast<LayoutGroup*>(next.get()));
        // The group is read again on every such event, so reading has to restart at its first
        // entry.
        g->ResetCursor();
    }
    current->groupStack->Push(g);
    current->activeGroup = g;
    return g;
}

// Must match one OpenGroup. The top group has to stay on the stack, since Peek needs something to
// return.
rt::Ref<LayoutGroup> GUILayoutUtility::CloseGroup()
{
    current->groupStack->Pop();
    current->activeGroup = current->groupStack->Peek();
    return current->activeGroup;
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    return s_GetWindowRect(windowID);
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect rect)
{
    s_MoveWindow(windowID, &rect);
}
} // namespace OlvexEngine

using namespace OlvexEngine;

// The kind decides which type is boxed in value, and ApplyOptions unboxes by it, so the two fields
// must be set to match.
OLX_REGISTER_NAMED(LayoutOption, "LayoutOption", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("kind", &LayoutOption::kind, rt::Internal);
    c.field("value", &LayoutOption::value, rt::Internal);
}

OLX_REGISTER_NAMED(LayoutEntry, "LayoutEntry", "OlvexEngine", rt::kEngineImageName)
{
    c.field("minWidth", &LayoutEntry::minWidth);
    c.field("maxWidth", &LayoutEntry::maxWidth);
    c.field("minHeight", &LayoutEntry::minHeight);
    c.field("maxHeight", &LayoutEntry::maxHeight);
    c.field("rect", &LayoutEntry::rect);
    c.field("stretchWidth", &LayoutEntry::stretchWidth);
    c.field("stretchHeight", &LayoutEntry::stretchHeight);
    // Registered as private because a direct change would leave the stretch values out of step;
    // set_style updates them together.
    c.field("m_Style", &LayoutEntry::m_Style, rt::Private);
}

OLX_REGISTER_NAMED(LayoutGroup, "LayoutGroup", "OlvexEngine", rt::kEngineImageName)
{
    c.field("entries", &LayoutGroup::entries);
    c.field("isVertical", &LayoutGroup::isVertical);
    c.field("childrenAtOrigin", &LayoutGroup::childrenAtOrigin);
    c.field("spacing", &LayoutGroup::spacing);
    c.field("windowId", &LayoutGroup::windowId);
    c.field("cursor", &LayoutGroup::cursor, rt::Private);
    c.field("stretchableCountX", &LayoutGroup::stretchableCountX, rt::Private);
    c.field("stretchableCountY", &LayoutGroup::stretchableCountY, rt::Private);
    c.field("keepHorizontalPadding", &LayoutGroup::keepHorizontalPadding, rt::Private);
    c.field("keepVerticalPadding", &LayoutGroup::keepVerticalPadding, rt::Private);
    c.field("childMinWidth", &LayoutGroup::childMinWidth, rt::Private);
    c.field("childMaxWidth", &LayoutGroup::childMaxWidth, rt::Private);
    c.field("childMinHeight", &LayoutGroup::childMinHeight, rt::Private);
    c.field("childMaxHeight", &LayoutGroup::childMaxHeight, rt::Private);
    c.field("ownMargin", &LayoutGroup::ownMargin, rt::Private);
    c.field("followsWindowRect", &LayoutGroup::followsWindowRect);
    // CreateGroupOfType builds groups from a class record through a constructor without arguments,
    // so a group type needs one.
    c.ctor(&LayoutGroup::ctor);
}

OLX_REGISTER_NAMED(WrappedContentEntry, "WrappedContentEntry", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("content", &WrappedContentEntry::content);
    c.field("optionMinHeight", &WrappedContentEntry::optionMinHeight);
    c.field("optionMaxHeight", &WrappedContentEntry::optionMaxHeight);
}

// The content range and client size are kept apart from the inherited limits, which describe the
// view that the parent arranges.
OLX_REGISTER_NAMED(ScrollLayoutGroup, "ScrollLayoutGroup", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("scrollsHorizontally", &ScrollLayoutGroup::scrollsHorizontally);
    c.field("scrollsVertically", &ScrollLayoutGroup::scrollsVertically);
    c.field("showsHorizontalBar", &ScrollLayoutGroup::showsHorizontalBar);
    c.field("showsVerticalBar", &ScrollLayoutGroup::showsVerticalBar);
    c.field("contentMinWidth", &ScrollLayoutGroup::contentMinWidth);
    c.field("contentMaxWidth", &ScrollLayoutGroup::contentMaxWidth);
    c.field("contentMinHeight", &ScrollLayoutGroup::contentMinHeight);
    c.field("contentMaxHeight", &ScrollLayoutGroup::contentMaxHeight);
    c.field("clientWidth", &ScrollLayoutGroup::clientWidth);
    c.field("clientHeight", &ScrollLayoutGroup::clientHeight);
    c.field("horizontalBarStyle", &ScrollLayoutGroup::horizontalBarStyle);
    c.field("verticalBarStyle", &ScrollLayoutGroup::verticalBarStyle);
    c.ctor(&ScrollLayoutGroup::ctor);
}

// The three references belong to one tree and are switched together in SelectCache.
OLX_REGISTER_NAMED(OwnerLayout, "OwnerLayout", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("activeGroup", &OwnerLayout::activeGroup, rt::Internal);
    c.field("groupStack", &OwnerLayout::groupStack, rt::Internal);
    c.field("windowGroup", &OwnerLayout::windowGroup, rt::Internal);
    c.ctor(&OwnerLayout::ctor);
}

OLX_REGISTER_NAMED(GUILayoutUtility, "GUILayoutUtility", "OlvexEngine", rt::kEngineImageName)
{
    c.static_field("ownerLayouts", &GUILayoutUtility::ownerLayouts, rt::Private);
    c.static_field("windowLayouts", &GUILayoutUtility::windowLayouts, rt::Private);
    c.static_field("current", &GUILayoutUtility::current, rt::Internal);
    c.static_field("s_SpacerStyle", &GUILayoutUtility::s_SpacerStyle, rt::Private);
    // Running this again would replace the tables and current, dropping every stored layout.
    c.cctor(&GUILayoutUtility::cctor);
}
