// Sections: [markup] tag parsing and validation; [setup] sizes, materials, glyph requests;
// [layout] glyphs, spaces, tabs, line ends, wrapping and alignment; [populate] best fit and
// the managed generator's output.

#include "Runtime/Text/TextMeshGenerator.h"

#include "Runtime/Objects/BaseObject.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StringUtility.h"
#include "Services/Utility/UnicodeConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// ------------------------------------------------------------------ [markup]

namespace
{
// An index below 6 becomes the flag bit 1 << index of a MarkupChange, so this order has to agree
// with the flag constants there. The entries from index 6 on are attributes of a quad, not tags of
// their own.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
constexpr int kTagCount = 10;
constexpr int kQuadTag = 5;

// Folds ASCII capitals to small letters, so "<B>" and "<b>" both match the lower-case names in
// kTagNames: 'A' is 65 and becomes 97, 'a'.
int FoldedLow(uint16_t unit)
{
    const int c = unit & 0xFF;
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Matches the name at position; the position after the name, or -1.
int MatchName(const uint16_t* text, int length, int position, const char* name)
{
    // The bound is tested before the unit is read, so a name cut short by the end of the text is a
    // mismatch. The result may equal length, which is why callers test it before they read the
    // unit there.
    for (const char* letter = name; *letter != 0; ++letter, ++position)
        if (position >= length || FoldedLow(text[position]) != *letter)
            return -1;
    return position;
}

// Recognises a tag that begins at a, by trying the names in table order. On success end is the
// position right after the name, not the closing '>': for "<b>" at 0, tag is 0 and end is 2. On
// failure tag and end stay untouched, while closing may already have been written.
bool MatchMarkupTag(const uint16_t* text, int length, int a, int& tag, bool& closing, int& end)
{
    if (text[a] != '<' || a + 1 >= length)
        return false;
    closing = text[a + 1] == '/';
    const int nameStart = a + (closing ? 2 : 1);
    for (int k = 0; k < kTagCount; ++k)
    {
        const int e = MatchName(text, length, nameStart, kTagNames[k]);
        if (e < 0)
            continue;
        // The unit after the name decides. This is what keeps "<bold>" from being taken for "b". A
        // '=' counts only in an opening tag, and a blank only after "quad", whose attributes
        // follow it.
        if ((!closing && e < length && text[e] == '=') || (k == kQuadTag && e < length && text[e] == ' ') ||
            (e < length && text[e] == '>'))
        {
            tag = k;
            end = e;
            return true;
        }
    }
    return false;
}

// Reads "=value" at position and leaves position on the unit that ended the value: '>', a blank if
// stopAtBlank is set, or length. Without a '=' the answer is empty and position does not move.
// Tags outside a quad pass false for stopAtBlank, so their values may contain blanks.
std::string ReadMarkupValue(const uint16_t* text, int length, int& position, bool stopAtBlank)
{
    std::string value;
    if (position >= length || text[position] != '=')
        return value;
    ++position;
    while (position < length && text[position] != '>' && !(stopAtBlank && text[position] == ' '))
        value.push_back(static_cast<char>(text[position++] & 0xFF));
    // Strips one pair of equal quotes, so "'5'" gives "5". At least three characters are required,
    // so two quotes with nothing between them stay as they are.
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

// A value that cannot be parsed gives opaque white; the second assignment replaces whatever the
// failed parse may have left in color.
PackedColor32 ColorValue(const std::string& text)
{
    PackedColor32 color(255, 255, 255, 255);
    if (!ParseColorString(text, &color))
        color = PackedColor32(255, 255, 255, 255);
    return color;
}

// Reads the attributes of a quad up to its '>' or the end of the text, in any order; a repeated
// attribute keeps the last value. Color, size and material also set their flag bits, so one quad
// change can carry several kinds at once.
void ParseQuadAttributes(const uint16_t* text, int length, int& position, MarkupChange& change)
{
    while (position < length && text[position] != '>')
    {
        int tag = -1, at = -1;
        for (int k = 0; k < kTagCount && tag < 0; ++k)
        {
            const int e = MatchName(text, length, position, kTagNames[k]);
            if (e >= 0 && e < length && text[e] == '=')
            {
                tag = k;
                at = e;
            }
        }
        // Anything that is not a known name followed by '=' is stepped over one unit at a time.
        // That covers the blanks between attributes too, and guarantees that the loop moves on.
        if (tag < 0)
        {
            ++position;
            continue;
        }
        position = at;
        const char* name = kTagNames[tag];
        const std::string n(name);
        if (n == "color")
        {
            change.flags |= MarkupChange::kColor;
            change.color = ColorValue(ReadMarkupValue(text, length, position, true));
        }
        else if (n == "size")
        {
            change.flags |= MarkupChange::kSize;
            change.size = static_cast<int32_t>(StringToInt64(ReadMarkupValue(text, length, position, true).c_str()));
        }
        else if (n == "material")
        {
            change.flags |= MarkupChange::kMaterial;
            change.material = static_cast<int32_t>(StringToInt64(ReadMarkupValue(text, length, position, true).c_str()));
        }
        else if (n == "x" || n == "y" || n == "width" || n == "height")
        {
            float value = 0.0f;
            const std::string text2 = ReadMarkupValue(text, length, position, true);
            // A value that is not a number leaves the default of the field in place.
            if (std::sscanf(text2.c_str(), "%f", &value) == 1)
                (n == "x" ? change.quadX : n == "y" ? change.quadY : n == "width" ? change.quadWidth : change.quadHeight) = value;
        }
    }
}

// Checks that tags nest strictly, last opened first closed. MarkupStyleStack pops without looking
// at the kind of tag, so it depends on this check. "<b><i></b></i>" fails at "</b>", because
// italic is on top.
bool ValidateMarkupChanges(const std::vector<MarkupChange>& changes)
{
    std::vector<int32_t> stack;
    for (const MarkupChange& change : changes)
    {
        if ((change.flags & MarkupChange::kClosing) == 0)
        {
            stack.push_back(change.flags);
            continue;
        }
        // The whole flag set is compared, not one bit, so a closing change must carry exactly the
        // flags of its opening.
        if (stack.empty() || stack.back() != (change.flags & ~MarkupChange::kClosing))
            return false;
        stack.pop_back();
    }
    return stack.empty();
}

// The requested size (the font's own when 0) times the size scale, rounded.
int WorkingSize(const Font& font, const TextMeshSettings& settings)
{
    const int size = settings.size != 0 ? settings.size : font.m_FontSize;
    return static_cast<int>(std::floor(static_cast<float>(size) * settings.sizeScale + 0.5f));
}
} // namespace

// Finds the tags and returns them in text order, each with the start and length of the characters
// it covers. "a<b>c</b>" gives a bold change at 1 with length 3 and its closing at 5 with length
// 4. If the nesting is broken anywhere, the list comes back empty and the whole text is laid out
// literally, tags included.
std::vector<MarkupChange> ParseMarkupChanges(const uint16_t* text, int length)
{
    std::vector<MarkupChange> changes;
    for (int a = 0; a < length;)
    {
        int tag = 0, end = 0;
        bool closing = false;
        if (!MatchMarkupTag(text, length, a, tag, closing, end))
        {
            ++a;
            continue;
        }
        MarkupChange change;
        change.start = a;
        // A quad attribute used as a tag gets the closing flag without a kind. No opening can
        // match that, so validation then rejects the markup of the whole text.
        if (tag >= 6)
            change.flags = MarkupChange::kClosing;
        else
            change.flags = closing ? (MarkupChange::kClosing | (1 << tag)) : (1 << tag);
        if (!closing && tag < 6)
        {
            const std::string name(kTagNames[tag]);
            if (name == "color")
                change.color = ColorValue(ReadMarkupValue(text, length, end, false));
            else if (name == "size")
                change.size = static_cast<int32_t>(StringToInt64(ReadMarkupValue(text, length, end, false).c_str()));
            else if (name == "material")
                change.material = static_cast<int32_t>(StringToInt64(ReadMarkupValue(text, length, end, false).c_str()));
            else if (tag == kQuadTag)
                ParseQuadAttributes(text, length, end, change);
        }
        // The value readers have moved end to the '>', and the + 1 includes it. If the text ran
        // out before a '>', the length reaches one past the text, and ApplyMarkupAt handles that
        // as a cut tag.
        change.length = end - change.start + 1;
        changes.push_back(change);
        if (tag == kQuadTag && !closing)
        {
            // A quad has no closing tag in the text, so it gets a closing twin of zero length. The
            // copy is made after the attributes were read, which gives both the same flags for
            // validation. When applied, the twin restores the style that was in force before the
            // quad.
            MarkupChange twin = change;
            twin.flags |= MarkupChange::kClosing;
            twin.length = 0;
            changes.push_back(twin);
        }
        a = end + 1;
    }
    // Unbalanced markup is dropped as a whole rather than in part.
    if (!ValidateMarkupChanges(changes))
        changes.clear();
    return changes;
}

// The base style is pushed here and Apply never pops it, so Top() has a style to return at any
// time.
MarkupStyleStack::MarkupStyleStack(int style, PackedColor32 color, int size)
{
    MarkupStyle base;
    base.style = style;
    base.color = color;
    base.size = size;
    Push(base);
}

// The first kInline styles live inside the object and only deeper nesting reaches the vector.
// m_Depth counts both parts, so it must change together with them.
void MarkupStyleStack::Push(const MarkupStyle& style)
{
    if (m_Depth < kInline)
        m_Inline.items[m_Depth] = style;
    else
        m_Deeper.push_back(style);
    ++m_Depth;
}

// An opening change pushes a copy of the current style with its own values laid over it; a closing
// one pops, which brings back everything the opening had changed. Unmatched closings stop at the
// base style.
void MarkupStyleStack::Apply(const MarkupChange& change)
{
    if ((change.flags & MarkupChange::kClosing) != 0)
    {
        if (m_Depth > 1)
        {
            if (m_Depth > kInline)
                m_Deeper.pop_back();
            --m_Depth;
        }
        return;
    }
    MarkupStyle top = Top();
    // Bold and italic are added to the inherited style, so an italic tag inside a bold one gives
    // both. The other values below replace the inherited one.
    top.style |= change.flags & (MarkupChange::kBold | MarkupChange::kItalic);
    if (change.flags & MarkupChange::kColor)
        top.color = change.color;
    if (change.flags & MarkupChange::kSize)
        top.size = change.size;
    if (change.flags & MarkupChange::kMaterial)
        top.material = change.material;
    Push(top);
}

// ------------------------------------------------------------------ [setup]

namespace
{
// The per-text arrays of the last generator that ended on this thread, emptied but with their
// storage, for the next one: laying out many short texts would otherwise allocate them all anew.
struct SpareArrays
{
    std::vector<uint16_t> text, indices;
    std::vector<float> heights, advances, lineHeights;
    std::vector<Vector2f> cursorPositions;
    std::vector<int32_t> lineStarts;
    std::vector<uint32_t> recordOf;
};
thread_local SpareArrays t_Spare;

// Arrays grown for texts longer than this are freed rather than kept.
constexpr size_t kSpareCharacters = 4096;

// The swap leaves the fresh, empty vector as the spare. A second generator alive on the same
// thread therefore starts with empty arrays of its own and shares nothing with the first.
template <class T>
void TakeSpare(std::vector<T>& into, std::vector<T>& spare)
{
    into.swap(spare);
}

// Returns storage to the spare only if it is larger than what is already there and within limit.
// Otherwise from keeps it, and it is freed with the generator.
template <class T>
void KeepSpare(std::vector<T>& from, std::vector<T>& spare, size_t limit)
{
    if (from.capacity() > limit || from.capacity() <= spare.capacity())
        return;
    from.clear();
    spare.swap(from);
}
} // namespace

// Members are initialised in declaration order, so m_WorkingSize has to be declared before
// m_Stack, which takes it as the base size. The text is copied, but output is the caller's vector:
// it must outlive the generator and be sized before Setup, which derives the character count from
// it.
TextMeshGenerator::TextMeshGenerator(const uint16_t* text, int length, Font& font, const TextMeshSettings& settings,
                                     std::vector<UIVertex>& output)
    : m_Font(font), m_Settings(settings), m_Output(output), m_WorkingSize(WorkingSize(font, settings)),
      m_Stack(settings.fontStyle, settings.color, m_WorkingSize)
{
    TakeSpare(m_Text, t_Spare.text);
    TakeSpare(m_RecordOf, t_Spare.recordOf);
    TakeSpare(m_Indices[0], t_Spare.indices);
    TakeSpare(m_CharacterHeights, t_Spare.heights);
    TakeSpare(m_CursorPositions, t_Spare.cursorPositions);
    TakeSpare(m_Advances, t_Spare.advances);
    TakeSpare(m_LineStarts, t_Spare.lineStarts);
    TakeSpare(m_LineHeights, t_Spare.lineHeights);
    m_Text.assign(text, text + length);
}

TextMeshGenerator::~TextMeshGenerator()
{
    // The arrays with one entry per character also have one for the end of the text, so a text of
    // 4096 characters needs 4097. Indices come six to a character.
    const size_t n = kSpareCharacters + 1;
    KeepSpare(m_Text, t_Spare.text, n);
    KeepSpare(m_RecordOf, t_Spare.recordOf, n);
    KeepSpare(m_Indices[0], t_Spare.indices, 6 * n);
    KeepSpare(m_CharacterHeights, t_Spare.heights, n);
    KeepSpare(m_CursorPositions, t_Spare.cursorPositions, n);
    KeepSpare(m_Advances, t_Spare.advances, n);
    KeepSpare(m_LineStarts, t_Spare.lineStarts, n);
    KeepSpare(m_LineHeights, t_Spare.lineHeights, n);
}

// Rounds to whole pixels, halves upward, when pixelCorrect is set: 2.5 becomes 3 and -2.5 becomes
// -2.
float TextMeshGenerator::Snap(float value) const { return m_Settings.pixelCorrect ? std::floor(value + 0.5f) : value; }

// Scales the line spacing of the font from its own size to the given one, then by the line spacing
// setting. With font size 16, font spacing 18 and setting 1, size 32 gives 36. If either size is
// 0, the font's spacing is used unscaled.
float TextMeshGenerator::LineHeightForSize(int size) const
{
    float height = size != 0 && m_Font.m_FontSize != 0
                       ? static_cast<float>(std::min(size, kMaxFontSize)) * m_Font.m_LineSpacing / m_Font.m_FontSize
                       : m_Font.m_LineSpacing;
    return Snap(height * m_Settings.lineSpacing);
}

// Prepares everything Generate reads and must run before it, once per generator: markup, glyph
// records, tab width, base line height and the per-character arrays. It returns false when not
// even one line of the base height fits the height limit.
bool TextMeshGenerator::Setup()
{
    const int length = static_cast<int>(m_Text.size());
    if (m_Settings.richText)
        m_Changes = ParseMarkupChanges(m_Text.data(), length);
    m_MaterialCount = 1;
    int smallest = m_WorkingSize;
    for (MarkupChange& change : m_Changes)
    {
        if (change.flags & MarkupChange::kSize)
        {
            change.size = change.size != 0
                              ? static_cast<int32_t>(change.size * m_Settings.pixelScale * m_Settings.sizeScale)
                              : static_cast<int32_t>(m_WorkingSize * m_Settings.pixelScale);
            smallest = std::min(smallest, static_cast<int>(change.size));
        }
        if (change.flags & (MarkupChange::kMaterial | MarkupChange::kQuad))
        {
            // The material becomes an index into m_Indices in WriteQuad, so a value out of range
            // is replaced by 0 here, before layout can use it.
            if (change.material >= kMaxTextMaterials || change.material < 0)
            {
                OLVEX_WARNING("Only %d materials are allowed per TextMesh.", kMaxTextMaterials);
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }
    // The base height follows the smallest size in use, so a line holding only small text stays
    // low. Larger characters raise m_LineHeight as they are placed.
    const int baseSize = std::min(m_WorkingSize, smallest);

    // Both glyph requests stay between this call and its counterpart below; a return added in
    // between would leave immediate destruction forbidden.
    SetImmediateDestroyForbidden(true);
    // The space is requested by itself because the tab width below comes from its advance, even
    // when the text contains no space.
    const uint16_t space = ' ';
    m_Font.PrepareCharactersForText(&space, 1, m_WorkingSize,
                                    static_cast<int>(std::floor(m_Settings.sizeScale + 0.5f)), m_Settings.fontStyle, {});
    // The request hands back the record of every character, so layout need not look them up again.
    m_RecordOf.resize(static_cast<size_t>(length));
    m_Font.PrepareCharactersForText(m_Text.data(), length, m_WorkingSize,
                                    static_cast<int>(std::floor(m_Settings.sizeScale + 0.5f)), m_Settings.fontStyle,
                                    m_Changes, m_RecordOf.data());
    SetImmediateDestroyForbidden(false);

    const float spaceAdvance = m_Font.GetCharacterAdvance(' ', m_WorkingSize, m_Settings.fontStyle);
    // A font whose space has no advance counts as 4 wide. An advance of 4.5 with tab size 4 gives
    // stops 18 apart.
    m_TabWidth = static_cast<int>((spaceAdvance != 0.0f ? spaceAdvance : 4.0f) * m_Settings.tabSize);
    m_BaseLineHeight = m_LineHeight = LineHeightForSize(baseSize);
    m_PenX = m_PenY = m_PenZ = 0.0f;

    // One quad of the output is held back for the end of the text, which EndLine writes as well.
    // An output of 44 vertices therefore has room for 10 characters.
    const int room = (static_cast<int>(m_Output.size()) - 4) / 4;
    m_CharacterCount = std::max(0, std::min(length, room));
    // Indices are 16 bits wide. With 16382 characters the vertices number 4 * 16382 + 4 = 65532,
    // so each index still fits.
    if (4 * m_CharacterCount + 4 >= 65536)
    {
        OLVEX_ERROR("String too long for TextMeshGenerator. Cutting off characters.");
        m_CharacterCount = 16382;
    }
    // The additional entry belongs to the position after the last character, where the final
    // cursor stands.
    m_CharacterHeights.assign(m_CharacterCount + 1, 0.0f);
    m_CursorPositions.assign(m_CharacterCount + 1, Vector2f{0.0f, 0.0f});
    m_Advances.assign(m_CharacterCount + 1, 0.0f);
    m_FirstVertex = m_CurrentVertex = 0;
    m_Indices[0].reserve(6 * static_cast<size_t>(m_CharacterCount));
    m_Fits = m_BaseLineHeight <= m_Settings.heightLimit;
    return m_Fits;
}

// ------------------------------------------------------------------ [layout]

void TextMeshGenerator::DegenerateQuad()
{
    // Characters that draw nothing still take four vertices, all at the pen, and no indices.
    // Skipping them would break the rule that the vertices of character k begin at 4 * k, on which
    // WriteQuad and OffsetCharacters depend.
    for (int corner = 0; corner < 4; ++corner)
    {
        UIVertex& vertex = m_Output[m_CurrentVertex + corner];
        vertex.position = Vector3f{m_PenX, m_PenY, m_PenZ};
        vertex.uv0 = Vector2f{0.0f, 0.0f};
        vertex.color = m_Stack.Top().color;
    }
    m_CurrentVertex += 4;
}

void TextMeshGenerator::WriteQuad(int k, float left, float top, float right, float bottom, const Rectf& uv,
                                  bool flipped, PackedColor32 color, int material)
{
    // Corners run top left, top right, bottom right, bottom left; a turned glyph swaps the first
    // and third texture corners.
    const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    // Vertices go to m_CurrentVertex while the indices are computed from k, so the caller has to
    // make sure that m_CurrentVertex equals 4 * k at this point.
    UIVertex* v = &m_Output[m_CurrentVertex];
    v[0].position = Vector3f{left, top, m_PenZ};
    v[1].position = Vector3f{right, top, m_PenZ};
    v[2].position = Vector3f{right, bottom, m_PenZ};
    v[3].position = Vector3f{left, bottom, m_PenZ};
    v[0].uv0 = flipped ? Vector2f{u1, v0} : Vector2f{u0, v1};
    v[1].uv0 = Vector2f{u1, v1};
    v[2].uv0 = flipped ? Vector2f{u0, v1} : Vector2f{u1, v0};
    v[3].uv0 = Vector2f{u0, v0};
    v[0].color = v[1].color = v[2].color = v[3].color = color;
    m_CurrentVertex += 4;
    std::vector<uint16_t>& indices = m_Indices[material];
    // Two triangles share corners 0 and 2. For k = 2 the indices are 9, 10, 8 and 10, 11, 8.
    const uint16_t base = static_cast<uint16_t>(4 * k);
    indices.push_back(static_cast<uint16_t>(base + 1));
    indices.push_back(static_cast<uint16_t>(base + 2));
    indices.push_back(base);
    indices.push_back(static_cast<uint16_t>(base + 2));
    indices.push_back(static_cast<uint16_t>(base + 3));
    indices.push_back(base);
}

// Consumes the changes due at i and moves i past their characters, so the caller must read i again
// afterwards. Several adjacent tags are handled in one call, and so is the zero-length twin of a
// quad.
void TextMeshGenerator::ApplyMarkupAt(int& i)
{
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].start <= i)
    {
        const MarkupChange& change = m_Changes[m_NextChange];
        // A tag that reaches beyond the laid-out characters ends the text: the rest gets a height,
        // and i jumps to the end so that the caller closes the last line.
        if (i + change.length > m_CharacterCount)
        {
            for (int k = i; k < m_CharacterCount; ++k)
                m_CharacterHeights[k] = m_LineHeight;
            i = m_CharacterCount;
            return;
        }
        // The characters of the tag remain addressable: each gets a cursor position at the pen, a
        // zero advance and an empty quad.
        for (int k = 0; k < change.length; ++k)
        {
            m_CursorPositions[i + k] = Vector2f{m_PenX, m_PenY};
            m_Advances[i + k] = 0.0f;
            m_CharacterHeights[i + k] = m_LineHeight;
            DegenerateQuad();
        }
        i += change.length;
        m_Stack.Apply(change);
        // The quad is drawn in place of the empty one just written for the last character of its
        // tag, hence the step back by four vertices and the index i - 1. The change was applied
        // first, so the top style already holds the quad's own size, color and material.
        if ((change.flags & (MarkupChange::kClosing | MarkupChange::kQuad)) == MarkupChange::kQuad && change.length > 0)
        {
            m_CurrentVertex -= 4;
            const MarkupStyle& top = m_Stack.Top();
            const float F = static_cast<float>(m_Font.m_FontSize), A = m_Font.m_Ascent;
            const float s = static_cast<float>(top.size);
            // The height is the font's ascent scaled to the style size: with font size 16, ascent
            // 12 and size 32 it is 24. The width follows from the proportions of the quad's
            // texture rectangle.
            const float h = F != 0.0f ? (s != 0.0f ? s : F) / F * A : A;
            const float w = h * change.quadWidth / change.quadHeight;
            WriteQuad(i - 1, m_PenX, m_PenY + A - h, m_PenX + w, m_PenY + A,
                      Rectf{change.quadX, change.quadY, change.quadWidth, change.quadHeight}, false, top.color,
                      top.material);
            m_PenX += Snap(w);
            m_LineWidth = m_PenX;
            m_LineHeight = std::max(m_LineHeight, w);
        }
        ++m_NextChange;
    }
    // Sizes change only at markup: the height of the last size serves the run of characters.
    const int size = m_Stack.Top().size;
    if (size != m_HeightSize)
    {
        m_HeightSize = size;
        m_HeightOfSize = LineHeightForSize(size);
    }
    // i may equal m_CharacterCount here, which is why the array has one entry more than there are
    // characters.
    m_CharacterHeights[i] = m_HeightOfSize;
}

// Covers from up to but not including to; an empty range gives 0.
float TextMeshGenerator::MaxHeight(int from, int to) const
{
    float height = 0.0f;
    for (int k = from; k < to; ++k)
        height = std::max(height, m_CharacterHeights[k]);
    return height;
}

// Moves finished characters together with their cursor positions. Layout places characters before
// it knows the width and height of their line, so alignment, baseline and wrapping are all applied
// afterwards through shifts like this.
void TextMeshGenerator::OffsetCharacters(int from, int count, float dx, float dy)
{
    for (int k = from; k < from + count; ++k)
    {
        for (int corner = 0; corner < 4; ++corner)
        {
            Vector3f& position = m_Output[m_FirstVertex + 4 * k + corner].position;
            position.x += dx;
            position.y += dy;
        }
        m_CursorPositions[k].x += dx;
        m_CursorPositions[k].y += dy;
    }
}

void TextMeshGenerator::AlignLine(int from, int count, float width)
{
    if (m_Settings.alignment == 1)
        OffsetCharacters(from, count, Snap(-width * 0.5f), 0.0f);
    else if (m_Settings.alignment == 2)
        OffsetCharacters(from, count, -width, 0.0f);
}

// Tells how far a line of the given height must move down so that its larger characters do not
// reach into the line above. For a dynamic font the height is turned back into a font size: with
// font size 16, font spacing 18, ascent 12 and setting 1, a height of 36 means size 32 and an
// offset of 12 * (2 - 1) = 12.
float TextMeshGenerator::BaselineOffset(float height) const
{
    if (!m_Font.IsDynamic())
        return height - m_BaseLineHeight;
    if (m_Font.m_FontSize == 0 || m_Font.m_LineSpacing == 0.0f)
        return 0.0f;
    const float s = m_Settings.lineSpacing != 0.0f ? height / m_Settings.lineSpacing : 0.0f;
    const float size = static_cast<float>(m_Font.m_FontSize) * s / m_Font.m_LineSpacing;
    return Snap(m_Font.m_Ascent * (size / static_cast<float>(m_Font.m_FontSize) - 1.0f));
}

// Resets the horizontal state only; callers add the finished line's height to m_PenY and record
// the line first, since m_LineStart and m_LineHeight are overwritten here. m_WordWidth and
// m_WordStartX may stay stale, because a wrap uses them only after a space, a tab or a break
// inside a word has set them.
void TextMeshGenerator::StartNewLine(int next)
{
    m_PenX = 0.0f;
    m_LineWidth = 0.0f;
    m_TrailingSpaceWidth = 0.0f;
    m_TrailingSpaceCount = 0;
    m_LineHeight = m_BaseLineHeight;
    m_WordStart = m_LineStart = next;
}

// Draws one character and wraps the line if it passed the width limit. The glyph is written first,
// so a wrap can move it along with the rest of its word. False means the height limit cut the text
// here and Generate must stop.
bool TextMeshGenerator::PlaceGlyph(int i, uint16_t c)
{
    const MarkupStyle& style = m_Stack.Top();
    Rectf r, t;
    bool flipped = false;
    float advance = 0.0f;
    const uint32_t handle = m_RecordOf[i];
    // Setup normally supplies the record. Without one, the font is asked by character, size and
    // style.
    if (handle != Font::kNoPreparedRecord)
    {
        const CharacterInfo& record = m_Font.PreparedRecord(handle);
        r = record.vert;
        t = record.uv;
        flipped = record.flipped;
        advance = record.width * m_Font.m_Kerning;
    }
    else
        m_Font.GetCharacterRectsAndAdvance(c, style.size, style.style, r, t, flipped, advance);
    const float a = Snap(advance);
    r = Rectf{Snap(r.x), Snap(r.y), Snap(r.width), Snap(r.height)};
    m_Advances[i] = a;

    float kerning = 0.0f;
    if (!m_Font.m_KerningValues.empty() && m_PreviousGlyph >= 0 &&
        m_Font.FindKerning(static_cast<uint16_t>(m_PreviousGlyph), c, kerning))
    {
        // Kerning values are given for the font's own size: -1 at size 16 becomes -2 at a working
        // size of 32.
        if (m_WorkingSize != 0 && m_Font.m_FontSize != 0)
            kerning = Snap(kerning * m_WorkingSize / m_Font.m_FontSize);
        m_PenX += kerning;
        m_LineWidth += kerning;
        m_WordWidth += kerning;
    }

    // Layout runs y downward while glyph rectangles have y upward, so their vertical values are
    // subtracted.
    const float left = m_PenX + r.x, top = m_PenY - r.y;
    WriteQuad(i, left, top, left + r.width, top - r.height, t, flipped, style.color, style.material);
    m_LineHeight = std::max(m_LineHeight, m_CharacterHeights[i]);

    if (m_Settings.widthLimit > 0.0f && m_PenX + a > m_Settings.widthLimit)
    {
        // The line has no earlier break point, so the word itself is broken and glyph i opens the
        // next line.
        if (m_WordStart == m_LineStart)
        {
            m_WordStart = i;
            m_WordWidth = 0.0f;
            m_WordStartX = m_TrailingSpaceX = m_PenX;
        }
        // H is the height of the line being closed, without the word that moves down. When nothing
        // precedes that word, MaxHeight would give 0, so the first character's height is used.
        float H = m_WordStart > m_LineStart ? MaxHeight(m_LineStart, m_WordStart) : m_CharacterHeights[m_LineStart];
        m_LineHeight = std::max(m_BaseLineHeight, MaxHeight(m_WordStart, i + 1));
        bool truncate = false;
        // Both the closed line and the new one must fit. If not, and text outside the bounds is
        // not wanted, the line is closed where it stands, and the part of the word already placed
        // stays on it.
        if (m_PenY + H + m_LineHeight > m_Settings.heightLimit)
        {
            m_Fits = false;
            if (!m_Settings.generateOutOfBounds)
            {
                truncate = true;
                H = std::max(H, MaxHeight(m_WordStart, i));
            }
        }
        const float offset = BaselineOffset(H);
        if (offset != 0.0f)
            OffsetCharacters(m_LineStart, (truncate ? i : m_WordStart) - m_LineStart, 0.0f, offset);
        m_LineStarts.push_back(m_LineStart);
        m_LineHeights.push_back(H);
        if (truncate)
        {
            // Takes back the vertices of glyph i, which no longer belongs to the text.
            m_CurrentVertex -= 4;
            AlignLine(m_LineStart, i - m_LineStart - m_TrailingSpaceCount, m_PenX - m_TrailingSpaceWidth);
            m_WidestLine = std::max(m_WidestLine, m_PenX);
            m_PenY += H;
            return false;
        }
        // The width used ends before the trailing spaces, so they do not push centred or
        // right-aligned text aside.
        AlignLine(m_LineStart, m_WordStart - m_LineStart, m_TrailingSpaceX);
        m_WidestLine = std::max(m_WidestLine, m_WordStartX);
        m_PenY += H;
        // The word moves to the start of the next line, glyph i included. With a limit of 100, a
        // word begun at 80 and a glyph of advance 10 at 95, the word moves to 0, the pen to 15
        // and, after the glyph, to 25.
        OffsetCharacters(m_WordStart, i - m_WordStart + 1, -m_WordStartX, H);
        m_PenX -= m_WordStartX;
        m_LineWidth = m_WordWidth;
        m_LineStart = m_WordStart;
        m_WordStartX = 0.0f;
    }
    m_PenX += a;
    m_WordWidth += a;
    m_LineWidth += a;
    m_TrailingSpaceWidth = 0.0f;
    m_TrailingSpaceCount = 0;
    m_PreviousGlyph = c;
    return true;
}

// A space never wraps, so a run of spaces may pass the width limit; the glyph after it does the
// wrapping. Each space moves the break point to the next character.
void TextMeshGenerator::PlaceSpace(int i)
{
    DegenerateQuad();
    const MarkupStyle& top = m_Stack.Top();
    const float a = m_Font.GetCharacterAdvance(' ', top.size, top.style);
    m_Advances[i] = a;
    // Only the first space of a run records where the visible text ended.
    if (m_TrailingSpaceWidth == 0.0f)
        m_TrailingSpaceX = m_PenX;
    m_TrailingSpaceWidth += a;
    m_TrailingSpaceCount += 1;
    m_LineWidth += a;
    m_WordStart = i + 1;
    m_WordWidth = 0.0f;
    m_PenX += a;
    m_WordStartX = m_PenX;
}

// Moves the pen to the next tab stop. If that stop lies beyond the width limit, the tab acts as a
// line end instead. False means that no further line fits and layout must stop.
bool TextMeshGenerator::PlaceTab(int i)
{
    if (m_TrailingSpaceWidth == 0.0f)
        m_TrailingSpaceX = m_PenX;
    m_TrailingSpaceCount = 0;
    m_TrailingSpaceWidth = 0.0f;
    // A zero tab width (tab size 0) would make every stop infinite: one pixel is the least.
    const float T = static_cast<float>(std::max(m_TabWidth, 1));
    // The stop lies strictly after the pen: with stops 18 apart, a pen at 20 goes to 36, and so
    // does a pen exactly at 18.
    const float stop = T * (std::floor(m_PenX / T) + 1.0f);
    if (m_Settings.widthLimit > 0.0f && stop > m_Settings.widthLimit)
    {
        DegenerateQuad();
        m_Advances[i] = 0.0f;
        AlignLine(m_LineStart, i - m_LineStart + 1, m_LineWidth);
        const float offset = BaselineOffset(m_LineHeight);
        if (offset != 0.0f)
            OffsetCharacters(m_LineStart, i - m_LineStart + 1, 0.0f, offset);
        m_LineStarts.push_back(m_LineStart);
        m_LineHeights.push_back(m_LineHeight);
        m_WidestLine = std::max(m_WidestLine, m_LineWidth);
        m_PenY += m_LineHeight;
        if (m_PenY + m_CharacterHeights[i] > m_Settings.heightLimit)
        {
            m_Fits = false;
            if (!m_Settings.generateOutOfBounds)
                return false;
        }
        StartNewLine(i + 1);
        return true;
    }
    m_Advances[i] = 0.0f;
    m_PenX = m_LineWidth = stop;
    DegenerateQuad();
    m_WordStart = i + 1;
    m_WordWidth = 0.0f;
    m_WordStartX = m_PenX;
    return true;
}

// Closes the line at a line feed or at the end of the text, where i equals m_CharacterCount and
// the empty quad fills the four reserved vertices. The result tells whether another line would fit
// below, not whether this one did.
bool TextMeshGenerator::EndLine(int i)
{
    DegenerateQuad();
    m_Advances[i] = 0.0f;
    const int count = i - m_LineStart + 1;
    AlignLine(m_LineStart, count, m_LineWidth);
    const float offset = BaselineOffset(m_LineHeight);
    if (offset != 0.0f)
        for (int k = m_LineStart; k < m_LineStart + count; ++k)
            for (int corner = 0; corner < 4; ++corner)
                m_Output[m_FirstVertex + 4 * k + corner].position.y += offset;
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(m_LineHeight);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    m_PenY += m_LineHeight;
    const bool result = !(m_PenY + m_CharacterHeights[i] > m_Settings.heightLimit);
    if (!result && !m_Settings.generateOutOfBounds)
        return false;
    StartNewLine(i + 1);
    return result;
}

// Lays out the text in one pass and needs a successful Setup. Besides the vertices it leaves
// behind the cursors, advances and line lists that Populate copies out. The loop includes the end
// position, which gets a cursor and closes the last line.
bool TextMeshGenerator::Generate()
{
    m_HeightSize = m_Stack.Top().size;
    m_HeightOfSize = LineHeightForSize(m_HeightSize);
    for (int i = 0; i <= m_CharacterCount; ++i)
    {
        ApplyMarkupChanges(i);
        // Recorded after the markup, because tags advance i and a quad also moves the pen.
        m_CursorPositions[i] = Vector2f{m_PenX, m_PenY};
        if (i < m_CharacterCount)
        {
            const uint16_t c = m_Text[i];
            bool placed = true;
            if (c == '\t')
                placed = PlaceTab(i);
            else if (c == ' ')
                PlaceSpace(i);
            else if (c == '\n')
            {
                if (!EndLine(i))
                {
                    m_Fits = false;
                    if (!m_Settings.generateOutOfBounds)
                        return m_Fits;
                }
            }
            else
                placed = PlaceGlyph(i, c);
            if (!placed)
                return false;
        }
        else if (!EndLine(i) && !m_Settings.generateOutOfBounds)
            return m_Fits;
    }
    return m_Fits;
}

// Gives the bounds in layout coordinates, y downward from 0. The left edge follows the alignment,
// as the lines do in AlignLine.
TextRect TextMeshGenerator::GetTextRect() const
{
    const float height = m_PenY;
    const float W = Snap(m_WidestLine);
    switch (m_Settings.alignment)
    {
    case 0: return TextRect{0.0f, 0.0f, W, height};
    case 1: return TextRect{-Snap(m_WidestLine * 0.5f), 0.0f, W, height};
    case 2: return TextRect{-W, 0.0f, W, height};
    default: return TextRect{0.0f, 0.0f, 0.0f, height};
    }
}

// ------------------------------------------------------------------ [populate]

Vector2f ComputeAnchorOffset(float width, float height, int anchor, Vector2f pivot, bool snap, float gap)
{
    // Anchors 0 to 8 run row by row, so 5 is the right column of the middle row; others count as
    // 0. The gap is the free height left by the text. For a 100 by 50 box, anchor 4, pivot (0.5,
    // 0.5) and gap 20, the offset is (50 - 50, 10 - 25) = (0, -15).
    auto snapped = [snap](float v) { return snap ? std::floor(v + 0.5f) : v; };
    const bool inside = anchor >= 0 && anchor <= 8;
    const int column = inside ? anchor % 3 : 0;
    const int row = inside ? anchor / 3 : 0;
    const float c = column == 0 ? 0.0f : column == 1 ? snapped(width * 0.5f) : snapped(width);
    const float f = row == 0 ? 0.0f : row == 1 ? snapped(gap * 0.5f) : snapped(gap);
    return Vector2f{c - pivot.x * width, f - (1.0f - pivot.y) * height};
}

namespace
{
int ScaledSize(int value, float pixelScale)
{
    // Positive sizes are cut to whole numbers, 13 at scale 1.5 giving 19. Negative ones are
    // lowered first, so the cut goes away from zero: -1.5 gives -2.
    float product = static_cast<float>(value) * pixelScale;
    if (product < 0.0f)
        product -= 0.99999994f;
    return std::min(static_cast<int>(product), kMaxFontSize);
}
} // namespace

void NativeTextGenerator::ResetVertices(size_t utf8Length)
{
    // Makes room by the UTF-8 length, since UTF-16 never needs more units than UTF-8 needs bytes,
    // plus one quad for the end of the text.
    vertices.resize(4 * utf8Length + 4, UIVertex());
}

// Lays out the text once, or repeatedly with best fit, and publishes vertices, lines and
// characters from the last pass. populated turns true only at the end; with a null font it stays
// false and the earlier output arrays are left as they were.
void NativeTextGenerator::Populate(const std::string& utf8Text, Font* font, const TextGenerationSettings& settings)
{
    populated = false;
    passSizes.clear();
    if (font == nullptr)
        return;
    const int anchorColumn = settings.anchor >= 0 && settings.anchor <= 8 ? settings.anchor % 3 : 0;
    // The small addition keeps text that measures exactly the box from failing the limit tests
    // through rounding.
    const float boxWidth = settings.extents.x * settings.pixelScale + 0.0001f;
    const float boxHeight = settings.extents.y * settings.pixelScale + 0.0001f;
    const float widthLimit = settings.horizontalOverflow == 1 ? 3.4028235e38f : boxWidth;
    const float heightLimit = settings.verticalOverflow == 1 ? 3.4028235e38f : boxHeight;
    const int requested = ScaledSize(settings.fontSize, settings.pixelScale);
    const int minimum = ScaledSize(settings.resizeTextMinSize, settings.pixelScale);
    // The maximum is at least the minimum, which gives the search below a valid range.
    const int maximum = ScaledSize(std::max(settings.resizeTextMinSize, settings.resizeTextMaxSize), settings.pixelScale);
    const int start = settings.resizeTextForBestFit ? std::max(minimum, std::min(requested, maximum)) : requested;

    ResetVertices(utf8Text.size());
    // The additional unit gives the converter real storage even for an empty text.
    std::vector<uint16_t> text(utf8Text.size() + 1);
    unsigned units = 0;
    UTF8ToUTF16(utf8Text.data(), static_cast<int>(utf8Text.size()), text.data(), &units);

    TextMeshSettings layout;
    layout.color = settings.color;
    layout.size = start;
    layout.pixelScale = settings.pixelScale;
    layout.widthLimit = widthLimit;
    layout.heightLimit = heightLimit;
    layout.richText = settings.richText;
    layout.fontStyle = settings.fontStyle;
    layout.lineSpacing = settings.lineSpacing;
    layout.alignment = anchorColumn;
    layout.tabSize = 4;
    layout.pixelCorrect = true;
    layout.generateOutOfBounds = settings.generateOutOfBounds;

    // Binary search for the largest size that fits, starting at the requested one. With minimum
    // 10, maximum 40 and start 20, if 28 is the largest that fits, the sizes tried are 20, 31, 26,
    // 29 and 28; then 28 is laid out once more for output.
    int lo = minimum, hi = maximum, best = start, current = start;
    float ratio = 1.0f;
    bool done = false, anyFit = false;
    for (;;)
    {
        // Layout.size stays at start and only the scale varies. WorkingSize rounds the product, so
        // start 14 and a ratio of 11 / 14 give exactly 11.
        layout.sizeScale = ratio;
        TextMeshGenerator generator(text.data(), static_cast<int>(units), *font, layout, vertices);
        passSizes.push_back(generator.FontSizeUsed());
        const bool fits = generator.Setup() && generator.Generate();
        if (!settings.resizeTextForBestFit || done)
        {
            fontSizeUsedForBestFit = current;
            int anchor = settings.anchor;
            // When a single line is taller than the box, middle and lower anchors fall back to the
            // top row of the same column: 7 becomes 1.
            if (generator.CurrentLineHeight() > heightLimit && anchor >= 3 && anchor <= 8)
                anchor %= 3;
            const TextRect rect = generator.GetTextRect();
            extentsWidth = settings.horizontalOverflow == 1 && settings.updateBounds ? rect.width : boxWidth;
            extentsHeight = settings.verticalOverflow == 1 && settings.updateBounds ? rect.height : boxHeight;
            const Vector2f offset = ComputeAnchorOffset(extentsWidth, extentsHeight, anchor, settings.pivot, true,
                                                        extentsHeight - rect.height);
            // Runs before the array is cut to its used length. Negating y turns the downward
            // layout into upward coordinates; the cursors below get the same treatment so that
            // they stay with their glyphs.
            for (UIVertex& vertex : vertices)
            {
                vertex.position.x += offset.x;
                vertex.position.y = -(vertex.position.y + offset.y);
            }
            lines.clear();
            for (size_t k = 0; k < generator.LineStarts().size(); ++k)
                lines.push_back(UILineInfo{generator.LineStarts()[k], static_cast<int32_t>(generator.LineHeights()[k])});
            characters.clear();
            // Includes the position after the last character, so an empty text still yields one
            // cursor.
            for (int k = 0; k <= generator.CharacterCount(); ++k)
            {
                const Vector2f cursor = generator.CursorPositions()[k];
                characters.push_back(UICharInfo{Vector2f{cursor.x + offset.x, -(cursor.y + offset.y)},
                                                generator.Advances()[k]});
            }
            vertexCount = generator.VertexCount();
            vertices.resize(static_cast<size_t>(std::max(vertexCount, 0)));
            populated = true;
            return;
        }
        if (fits)
        {
            best = current;
            lo = current;
            anyFit = true;
        }
        else
            hi = current - 1;
        // This happens only when the first size tried was already the minimum and did not fit.
        if (hi < lo)
            lo = hi = minimum;
        done = hi == lo;
        // When no probed size fitted, the minimum is laid out (it is the best that can fit),
        // never the start size that was already shown not to fit.
        current = done ? (anyFit ? best : minimum) : lo + (hi - lo) / 2 + 1;
        ResetVertices(utf8Text.size());
        ratio = start != 0 ? static_cast<float>(current) / static_cast<float>(start) : 0.0f;
    }
}
