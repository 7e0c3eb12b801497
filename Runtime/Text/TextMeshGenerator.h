#pragma once
// The text layout engine: a UTF-16 string, a Font and layout settings become quads (four
// vertices per character, markup and spaces included, so character k's vertices are 4k..4k+3),
// triangle lists per material (at most 8), cursor positions and advances, and the start and
// height of every line. Inline markup: <b>, <i>, <color=...>, <size=...>, <material=...>,
// <quad ...>. Layout space has y downwards; NativeTextGenerator::Populate turns it y-up.
//
// Threads: main thread only (the font's atlas is asked for glyphs during set-up).
// Failures: more than 16,382 characters are cut (an error); a material index outside 0-7 falls
// back to 0 (a warning); badly nested markup is ignored and its tags show as text.

#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"
#include "Runtime/Text/Font.h"

#include <cstdint>
#include <string>
#include <vector>

// The markup of a text, validated: empty when the tags are not properly nested.
std::vector<MarkupChange> ParseMarkupChanges(const uint16_t* text, int length);

struct UIVertex
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, -1.0f};
    PackedColor32 color{255, 255, 255, 255};
    Vector2f uv0{0.0f, 0.0f};
    Vector2f uv1{0.0f, 0.0f};
    Vector4f tangent{1.0f, 0.0f, 0.0f, -1.0f};
};

struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth = 0.0f;
};

struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
};

struct TextRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

inline constexpr int kMaxTextMaterials = 8;

struct TextMeshSettings
{
    PackedColor32 color{255, 255, 255, 255};
    int size = 0;
    float pixelScale = 1.0f;
    float widthLimit = 0.0f, heightLimit = 3.4028235e38f;
    bool richText = false;
    int fontStyle = 0;
    float lineSpacing = 1.0f;
    float sizeScale = 1.0f;
    int alignment = 0;
    int tabSize = 4;
    bool pixelCorrect = false;
    bool generateOutOfBounds = false;
};

class TextMeshGenerator
{
public:
    TextMeshGenerator(const uint16_t* text, int length, Font& font, const TextMeshSettings& settings,
                      std::vector<UIVertex>& output);
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    bool Setup();
    bool Generate();
    TextRect GetTextRect() const;

    int CharacterCount() const { return m_CharacterCount; }
    int MaterialCount() const { return m_MaterialCount; }
    const std::vector<uint16_t>& Indices(int material) const { return m_Indices[material]; }
    const std::vector<Vector2f>& CursorPositions() const { return m_CursorPositions; }
    const std::vector<float>& Advances() const { return m_Advances; }
    const std::vector<int32_t>& LineStarts() const { return m_LineStarts; }
    const std::vector<float>& LineHeights() const { return m_LineHeights; }
    float CurrentLineHeight() const { return m_LineHeight; }
    int VertexCount() const { return m_CurrentVertex - m_FirstVertex; }
    int FontSizeUsed() const { return m_WorkingSize; }
    const std::vector<MarkupChange>& Changes() const { return m_Changes; }

private:
    float Snap(float value) const;
    float LineHeightForSize(int size) const;
    void DegenerateQuad();
    // Character k's four vertices (at the current vertex) and its two triangles in `material`.
    void WriteQuad(int k, float left, float top, float right, float bottom, const Rectf& uv, bool flipped,
                   PackedColor32 color, int material);
    // The markup that starts at character i (moving i past it), then i's line height; sizes
    // change only at markup, so without any the last size's height serves.
    void ApplyMarkupChanges(int& i)
    {
        if (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].start <= i)
            ApplyMarkupAt(i);
        else
            m_CharacterHeights[i] = m_HeightOfSize;
    }
    void ApplyMarkupAt(int& i);
    bool PlaceGlyph(int i, uint16_t c);
    void PlaceSpace(int i);
    bool PlaceTab(int i);
    bool EndLine(int i);
    void AlignLine(int from, int count, float width);
    float BaselineOffset(float height) const;
    void OffsetCharacters(int from, int count, float dx, float dy);
    void StartNewLine(int next);
    float MaxHeight(int from, int to) const;

    std::vector<uint16_t> m_Text;
    std::vector<uint32_t> m_RecordOf; // each character's record handle from the font's request
    Font& m_Font;
    TextMeshSettings m_Settings;
    std::vector<UIVertex>& m_Output;
    int m_WorkingSize = 0;

    std::vector<MarkupChange> m_Changes;
    size_t m_NextChange = 0;
    std::vector<uint16_t> m_Indices[kMaxTextMaterials];
    int m_CharacterCount = 0;
    int m_MaterialCount = 1;
    int m_PreviousGlyph = -1;
    int m_WordStart = 0, m_LineStart = 0;
    float m_PenX = 0.0f, m_PenY = 0.0f, m_PenZ = 0.0f;
    float m_LineHeight = 0.0f, m_BaseLineHeight = 0.0f, m_LineWidth = 0.0f, m_WordWidth = 0.0f;
    float m_TrailingSpaceX = 0.0f, m_WordStartX = 0.0f;
    int m_TrailingSpaceCount = 0;
    float m_TrailingSpaceWidth = 0.0f, m_WidestLine = 0.0f;
    int m_TabWidth = 0;
    MarkupStyleStack m_Stack;
    int m_HeightSize = -1;
    float m_HeightOfSize = 0.0f;
    std::vector<float> m_CharacterHeights;
    std::vector<Vector2f> m_CursorPositions;
    std::vector<float> m_Advances;
    std::vector<int32_t> m_LineStarts;
    std::vector<float> m_LineHeights;
    bool m_Fits = true;
    int m_FirstVertex = 0, m_CurrentVertex = 0;
};

// (dx, dy) that places a w x h box by anchor (0-8, row by row) and pivot; gap = box height minus
// text height.
Vector2f ComputeAnchorOffset(float width, float height, int anchor, Vector2f pivot, bool snap, float gap);

struct TextGenerationSettings
{
    PackedColor32 color{255, 255, 255, 255};
    int fontSize = 0;
    int fontStyle = 0;
    bool richText = false;
    bool resizeTextForBestFit = false;
    float pixelScale = 1.0f;
    float lineSpacing = 1.0f;
    int resizeTextMinSize = 0;
    int resizeTextMaxSize = 0;
    int verticalOverflow = 0;
    int horizontalOverflow = 0;
    bool updateBounds = false;
    int anchor = 0;
    Vector2f extents{0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    bool generateOutOfBounds = false;
};

// The native side of the managed TextGenerator.
class NativeTextGenerator
{
public:
    void Populate(const std::string& utf8Text, Font* font, const TextGenerationSettings& settings);

    std::vector<UIVertex> vertices;
    std::vector<UICharInfo> characters;
    std::vector<UILineInfo> lines;
    bool populated = false;
    float extentsWidth = 0.0f, extentsHeight = 0.0f;
    int vertexCount = 0;
    int fontSizeUsedForBestFit = 0;
    // The sizes of the layout passes, in order (what best fit probed).
    std::vector<int> passSizes;

private:
    void ResetVertices(size_t utf8Length);
};
