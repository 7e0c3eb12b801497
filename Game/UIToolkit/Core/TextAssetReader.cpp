// Lines, key/value pairs and comma-separated rows of a text resource.
#include "Game/UIToolkit/Core/TextAssetReader.h"

#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Core/ToolkitFiles.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

// Steps through the bytes of a text resource and turns them into key and value pairs or into rows
// of cells. Both formats take their text from `NextLine`, which moves `position` past one line per
// call, so one reader gives its content once, from front to back. Rows are gathered in a static
// list that `ReadRow` clears at its start, so a row has to be copied before the next one is read.
OLX_REGISTER(TextAssetReader, "", rt::kGameImageName)
{
    c.field("buffer", &TextAssetReader::buffer, rt::Private);
    c.field("position", &TextAssetReader::position, rt::Private);
}

namespace
{
using StringRef = rt::Ref<rt::String>;

StringRef Unescape(const StringRef& line)
{
    return sys::Str::Replace(line, rt::NewStringUtf8(UIToolkitTexts::kEscapedLineBreak), rt::NewStringUtf8(UIToolkitTexts::kLineBreak));
}

StringRef Unquote(const StringRef& cell)
{
    return sys::Str::Replace(cell, rt::NewStringUtf8(UIToolkitTexts::kDoubledQuote), rt::NewStringUtf8(UIToolkitTexts::kSingleQuote));
}
} // namespace

TextAssetReader::Row* TextAssetReader::RowBuffer()
{
    if (!rowBuffer)
        rowBuffer = Row::Make();
    return rowBuffer.get();
}

void TextAssetReader::ctor(rt::Ref<OlvexEngine::TextAsset> asset)
{
    if (!asset)
        rt::ThrowNullReference();
    buffer = asset->get_bytes();
}

rt::Ref<TextAssetReader> TextAssetReader::OpenFile(rt::Ref<rt::String> path)
{
    return rt::New<TextAssetReader>(ToolkitFiles::ReadAllBytes(path.get()));
}

rt::Ref<rt::String> TextAssetReader::DecodeLine(Bytes* bytes, int32_t start, int32_t count)
{
    if (bytes == nullptr)
        rt::ThrowNullReference();
    // Comparing with the length minus `count` avoids the sum `start + count`, which could
    // overflow. With 10 bytes and start 4, a count of 6 passes and 7 raises.
    if (start < 0 || count < 0 || start > bytes->Length() - count)
        rt::ThrowIndexOutOfRange();
    return rt::NewStringUtf8Len(reinterpret_cast<const char*>(bytes->Items() + start), count);
}

rt::Ref<rt::String> TextAssetReader::NextLine(bool skip)
{
    if (!buffer)
        return nullptr;
    const int32_t length = buffer->Length();
    const uint8_t* bytes = buffer->Items();
    // The line-end bytes 10 and 13 are below 32, so skipping also passes over blank lines and the
    // second half of a CR LF pair.
    if (skip)
        while (position < length && bytes[position] < 32)
            ++position;
    if (position >= length)
    {
        position = length;
        return nullptr;
    }
    int32_t end = position;
    while (end < length && bytes[end] != 10 && bytes[end] != 13)
        ++end;
    // Exactly one line-end byte is consumed: CR LF without skipping leaves an empty line.
    rt::Ref<rt::String> line = DecodeLine(buffer.get(), position, end - position);
    // After a last line without a line end this is one past the length: with 5 bytes left from
    // position 0, `position` becomes 6. `HasMore` still answers false, and the next call sets it
    // back to 5.
    position = end + 1;
    return line;
}

rt::Ref<TextAssetReader::Pairs> TextAssetReader::ReadPairs()
{
    rt::Ref<Pairs> pairs = rt::New<Pairs>();
    const StringRef comment = rt::NewStringUtf8(UIToolkitTexts::kCommentPrefix);
    rt::Ref<rt::Array<char16_t>> equals = rt::NewArray<char16_t>(1);
    (*equals)[0] = u'=';
    while (HasMore())
    {
        StringRef line = NextLine(true);
        if (!line)
            break;
        if (sys::Str::StartsWith(line, comment, sys::StringComparison::Ordinal))
            continue;
        // At most two parts are made, so `a=b=c` gives the key `a` and the value `b=c`. Empty
        // parts are dropped, so `key=` leaves a single part and the line is passed over.
        auto parts = sys::Str::Split(line, equals, 2, sys::StringSplitOptions::RemoveEmptyEntries);
        if (parts->Length() != 2)
            continue;
        StringRef key = sys::Str::Trim((*parts)[0]);
        StringRef value = Unescape(sys::Str::Trim((*parts)[1]));
        // Setting rather than adding lets a repeated key through; its last value wins.
        pairs->set_Item(key, value);
    }
    return pairs;
}

TextAssetReader::Row* TextAssetReader::ReadRow()
{
    Row* row = RowBuffer();
    row->Clear();
    StringRef line = sys::Str::Empty();
    int32_t cellStart = 0;
    bool insideQuotes = false;
    for (;;)
    {
        if (!HasMore())
            return nullptr;
        if (insideQuotes)
        {
            // A quoted cell continues on the next physical line.
            StringRef next = NextLine(false);
            if (!next)
                return nullptr;
            // Only the new piece is unescaped, since the text before it was converted when it was
            // read. `cellStart` is kept, so the scan below starts again at the open cell and the
            // cells already added aren't added twice.
            line = sys::Str::Concat({line, rt::NewStringUtf8(UIToolkitTexts::kLineBreak), Unescape(next)});
        }
        else
        {
            line = NextLine(true);
            if (!line)
                return nullptr;
            line = Unescape(line);
            cellStart = 0;
        }
        const int32_t length = line->Length();
        const char16_t* s = line->Chars();
        for (int32_t i = cellStart; i < length; ++i)
        {
            // For `a,"b,c",d` the comma at 1 ends `a`, the quote at 2 sets `cellStart` to 3, the
            // comma at 4 is cell text, and the quote at 6 ends `b,c`. The comma at 7 is stepped
            // over, and `d` is added after the loop.
            const char16_t ch = s[i];
            if (ch == u'"')
            {
                if (!insideQuotes)
                {
                    insideQuotes = true;
                    cellStart = i + 1;
                }
                else if (i + 1 == length)
                {
                    row->Add(Unquote(sys::Str::Substring(line, cellStart, i - cellStart)));
                    return row;
                }
                else if (s[i + 1] == u'"')
                {
                    ++i; // an escaped quote: still inside
                }
                else
                {
                    row->Add(Unquote(sys::Str::Substring(line, cellStart, i - cellStart)));
                    insideQuotes = false;
                    if (s[i + 1] == u',')
                    {
                        // The comma belongs to the cell just closed; left to the loop, it would
                        // add an extra empty cell.
                        ++i;
                        cellStart = i + 1;
                    }
                }
            }
            else if (ch == u',' && !insideQuotes)
            {
                row->Add(sys::Str::Substring(line, cellStart, i - cellStart));
                cellStart = i + 1;
            }
        }
        // False when the line ends in a comma, so `a,` gives one cell.
        if (cellStart < length)
        {
            if (insideQuotes)
                continue;
            row->Add(sys::Str::Substring(line, cellStart));
        }
        return row;
    }
}
