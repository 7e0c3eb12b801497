#pragma once
// Inline markup records and the style stack the layout and the font's glyph requests walk.
// Threads: any (plain values).

#include "Services/Math/Color.h"

#include <cstdint>
#include <vector>

struct MarkupChange
{
    enum : int32_t
    {
        kBold = 1,
        kItalic = 2,
        kColor = 4,
        kSize = 8,
        kMaterial = 0x10,
        kQuad = 0x20,
        kClosing = 0x8000,
    };
    int32_t start = 0;
    int32_t length = 0;
    PackedColor32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
    int32_t flags = 0;
};

struct MarkupStyle
{
    int32_t style = 0;
    PackedColor32 color;
    int32_t size = 0;
    int32_t material = 0;
    float quad[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

// The styles in force while walking a text; the base entry is never popped. Shallow nesting (the
// usual case) lives inline, so laying out a text allocates nothing for it.
class MarkupStyleStack
{
public:
    MarkupStyleStack(int style, PackedColor32 color, int size);
    void Apply(const MarkupChange& change);
    const MarkupStyle& Top() const { return m_Depth <= kInline ? m_Inline.items[m_Depth - 1] : m_Deeper.back(); }

private:
    void Push(const MarkupStyle& style);
    static constexpr int kInline = 8;
    // Left unset until pushed: a stack is made for every text and most never nest.
    union InlineStyles
    {
        InlineStyles() {}
        MarkupStyle items[kInline];
    } m_Inline;
    std::vector<MarkupStyle> m_Deeper;
    int m_Depth = 0;
};

