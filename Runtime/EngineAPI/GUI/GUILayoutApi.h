#pragma once
// Automatic layout of the immediate-mode GUI, in managed code. In the layout event every
// layout-placed control adds an entry (or opens a group) to its owner's tree and gets a
// placeholder; when the layout event's OnGUI ends the tree is measured (widths, then heights) and
// placed; every later event of the frame walks the same tree in the same order and gets the
// computed rectangles. One tree per GUI owner (behaviour instance id) and per window id.
//
// Threads: main thread only. Failures: more rectangles asked in a later event than in the layout
// event raise ArgumentException from GetNext; an option value of the wrong boxed type raises
// InvalidCastException; a group type not derived from LayoutGroup raises ArgumentException.

#include "Platform/Corlib/System/StackQueue.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"

namespace OlvexEngine
{
enum LayoutOptionKind : int32_t
{
    kOptionFixedWidth = 0,
    kOptionFixedHeight = 1,
    kOptionMinWidth = 2,
    kOptionMaxWidth = 3,
    kOptionMinHeight = 4,
    kOptionMaxHeight = 5,
    kOptionStretchWidth = 6,
    kOptionStretchHeight = 7,
    kOptionSpacing = 13,
};

class LayoutOption : public rt::Object
{
    OLX_CLASS(LayoutOption, rt::Object)
public:
    int32_t kind;
    rt::Ref<rt::Object> value;
    void ctor(int32_t optionKind, rt::Ref<rt::Object> optionValue)
    {
        kind = optionKind;
        value = optionValue;
    }
};
using LayoutOptions = rt::Ref<rt::Array<rt::Ref<LayoutOption>>>;

class LayoutEntry : public rt::Object
{
    OLX_CLASS(LayoutEntry, rt::Object)
public:
    float minWidth, maxWidth, minHeight, maxHeight;
    Rect rect;
    int32_t stretchWidth, stretchHeight;
    rt::Ref<GUIStyle> m_Style;

    static inline int32_t indentLevel;

    void ctor(float minW, float maxW, float minH, float maxH, rt::Ref<GUIStyle> style);
    void ctor(float minW, float maxW, float minH, float maxH, rt::Ref<GUIStyle> style, LayoutOptions options);
    rt::Ref<GUIStyle> get_style() { return m_Style; }
    void set_style(rt::Ref<GUIStyle> value);

    virtual rt::Ref<RectOffset> GetMargin();
    virtual void ComputeWidth() {}
    virtual void ComputeHeight() {}
    virtual void PlaceHorizontally(float x, float width);
    virtual void PlaceVertically(float y, float height);
    virtual void ApplyStyle(rt::Ref<GUIStyle> style);
    virtual void ApplyOptions(LayoutOptions options);
    rt::String* ToString() override;
};

class LayoutGroup : public LayoutEntry
{
    OLX_CLASS(LayoutGroup, LayoutEntry)
public:
    rt::Ref<sys::List<rt::Ref<LayoutEntry>>> entries;
    bool isVertical;
    bool childrenAtOrigin;
    float spacing;
    int32_t windowId;
    int32_t cursor;
    int32_t stretchableCountX, stretchableCountY;
    bool keepHorizontalPadding, keepVerticalPadding;
    float childMinWidth, childMaxWidth, childMinHeight, childMaxHeight;
    rt::Ref<RectOffset> ownMargin;
    bool followsWindowRect;

    void ctor();
    void AddEntry(rt::Ref<LayoutEntry> entry) { entries->Add(entry); }
    rt::Ref<LayoutEntry> GetNext();
    void ResetCursor() { cursor = 0; }

    rt::Ref<RectOffset> GetMargin() override { return ownMargin; }
    void ComputeWidth() override;
    void ComputeHeight() override;
    void PlaceHorizontally(float x, float width) override;
    void PlaceVertically(float y, float height) override;
    void ApplyStyle(rt::Ref<GUIStyle> style) override;
    void ApplyOptions(LayoutOptions options) override;
    rt::String* ToString() override;
};

class WrappedContentEntry : public LayoutEntry
{
    OLX_CLASS(WrappedContentEntry, LayoutEntry)
public:
    rt::Ref<GUIContent> content;
    float optionMinHeight, optionMaxHeight;

    void ctor(rt::Ref<GUIStyle> style, rt::Ref<GUIContent> source, LayoutOptions options);
    void ComputeWidth() override;
    void ComputeHeight() override;
};

class ScrollLayoutGroup : public LayoutGroup
{
    OLX_CLASS(ScrollLayoutGroup, LayoutGroup)
public:
    bool scrollsHorizontally, scrollsVertically, showsHorizontalBar, showsVerticalBar;
    float contentMinWidth, contentMaxWidth, contentMinHeight, contentMaxHeight, clientWidth, clientHeight;
    rt::Ref<GUIStyle> horizontalBarStyle, verticalBarStyle;

    void ctor();
    void ComputeWidth() override;
    void PlaceHorizontally(float x, float width) override;
    void ComputeHeight() override;
    void PlaceVertically(float y, float height) override;
};

class OwnerLayout : public rt::Object
{
    OLX_CLASS(OwnerLayout, rt::Object)
public:
    rt::Ref<LayoutGroup> activeGroup;
    rt::Ref<sys::Stack<rt::Ref<LayoutGroup>>> groupStack;
    rt::Ref<LayoutGroup> windowGroup;
    void ctor();
};

// Makes a new group of the class; null for a class that is not a layout group.
using LayoutGroupFactory = LayoutGroup* (*)();

class GUILayoutUtility : public rt::Object
{
    OLX_CLASS(GUILayoutUtility, rt::Object)
public:
    static inline rt::Ref<sys::Dictionary<int32_t, rt::Ref<OwnerLayout>>> ownerLayouts;
    static inline rt::Ref<sys::Dictionary<int32_t, rt::Ref<OwnerLayout>>> windowLayouts;
    static inline rt::Ref<OwnerLayout> current;
    static inline rt::Ref<GUIStyle> s_SpacerStyle;
    static constexpr Rect placeholderRect{0.0f, 0.0f, 1.0f, 1.0f};

    static void cctor();
    static rt::Ref<GUIStyle> get_spacerStyle();
    static rt::Ref<OwnerLayout> SelectCache(int32_t id, bool isWindow);
    static void StartLayout(int32_t id);
    static void StartWindowLayout(int32_t id, rt::Ref<GUIStyle> style, LayoutOptions options);
    static void FinishLayout();
    static void FinishFullScreenLayout();
    static Rect RequestRect(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions options);
    static rt::Ref<LayoutGroup> OpenGroup(rt::Ref<GUIStyle> style, LayoutOptions options, const rt::ClassRecord* groupType);
    static rt::Ref<LayoutGroup> CloseGroup();
    static rt::Ref<LayoutGroup> CreateGroupOfType(const rt::ClassRecord* groupType);
    static void LayoutStandaloneGroup(rt::Ref<LayoutGroup> group);
    static void LayoutFloatingGroups(rt::Ref<LayoutGroup> group);
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect rect);
};

// Halves to the even neighbour, as the layout places its rows and columns.
float RoundHalfToEven(float value);
} // namespace OlvexEngine
