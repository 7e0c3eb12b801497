/*
 * Reads UTF-16 JSON text into a tree of JsonData nodes and serves checked lookups on that tree.
 * JsonMapper::ToObject runs a Reader, which moves a single position forward through the text and
 * keeps the open containers on its own stack. ReadValueOrOpen produces a value or opens a
 * container, Attach stores a finished value in the innermost container, and AfterEntry moves on to
 * the next entry or hands back the closed container as a value in turn. The typed getters test the
 * node's kind before they use the field that belongs to it. The registration blocks at the end
 * describe the classes to the runtime.
 */
#include "Platform/LitJson/JsonData.h"

#include "Platform/Corlib/Format/NumberFormat.h"
#include "Platform/Ravlet/Register.h"

#include <array>
#include <cstdarg>
#include <charconv>
#include <cstdio>
#include <string>

namespace LitJson {

namespace {

// Declared apart from its definition to carry the format attribute, which has the compiler check
// the arguments of each message against its format string.
[[noreturn]] void Raise(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Raise(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    rt::ThrowFormatV(JsonException::StaticClass(), format, args);
}

// A character for a message: itself when printable ASCII, else its code point.
std::string Shown(char16_t c)
{
    // Large enough for both forms: a quoted character takes three characters and "U+FFFF" six,
    // plus the terminator. A line feed is shown as U+000A.
    char buffer[16];
    if (c >= 0x20 && c < 0x7f)
        std::snprintf(buffer, sizeof(buffer), "'%c'", static_cast<char>(c));
    else
        std::snprintf(buffer, sizeof(buffer), "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// Sets the kind alone; the caller fills the field that goes with it.
JsonData* NewValue(JsonType type)
{
    JsonData* value = rt::New<JsonData>();
    value->type = static_cast<int32_t>(type);
    return value;
}

// These four are the whitespace JSON allows. Other Unicode spaces, such as a no-break space, are
// refused as unexpected characters.
bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit; 'b' and 'B' both give 11.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// One pass over the text with an explicit stack of open containers: the text decides how deep it
// nests, so the reader never recurses. Positions in messages count characters from 1.
class Reader
{
public:
    Reader(const char16_t* chars, int32_t length) : m_Chars(chars), m_Length(length) {}

    // The outer loop reads a value or an opening bracket; the inner loop attaches the value and
    // climbs through the containers it completes. For [1,[2]] the 1 is attached, the second '['
    // opens, the 2 is attached, the first ']' hands back the inner array, which is attached to the
    // outer one, and the last ']' hands back the outer array at depth 0 as the root.
    JsonData* Read()
    {
        SkipSpace();
        if (m_Pos == m_Length)
            Raise("The JSON text is empty");
        JsonData* root = nullptr;
        for (;;)
        {
            JsonData* value = ReadValueOrOpen();
            if (value == nullptr)
                continue; // a container opened: its first entry comes next
            // Finish the containers this value (and any that close after it) completes.
            for (;;)
            {
                // With nothing open, the value is the whole text's result and has no container to
                // go into.
                if (m_Depth == 0)
                {
                    root = value;
                    break;
                }
                Attach(value);
                value = AfterEntry();
                // Null means a comma was consumed, so the outer loop goes on to read the next
                // entry.
                if (value == nullptr)
                    break;
            }
            if (root != nullptr)
                break;
        }
        // Trailing whitespace is accepted and anything else refused: "1 2" fails at character 3.
        SkipSpace();
        if (m_Pos != m_Length)
            Raise("Unexpected character %s at character %d after the end of the JSON value", Shown(m_Chars[m_Pos]).c_str(),
                  m_Pos + 1);
        return root;
    }

private:
    struct Open
    {
        JsonData* container;
        rt::String* name; // the member name waiting for its value (objects)
        int32_t at;       // where it opened, for the message of a text cut short
    };

    void SkipSpace()
    {
        while (m_Pos < m_Length && IsSpace(m_Chars[m_Pos]))
            ++m_Pos;
    }

    // Names the innermost open container when there is one. The text "[1" gives "ends early after
    // an entry: the array opened at character 1 is not closed".
    [[noreturn]] void EndsEarly(const char* inside)
    {
        if (m_Depth > 0)
        {
            const Open& top = m_Stack[m_Depth - 1];
            Raise("The JSON text ends early %s: the %s opened at character %d is not closed", inside,
                  top.container->get_IsObject() ? "object" : "array", top.at + 1);
        }
        Raise("The JSON text ends early %s", inside);
    }

    // A scalar value, or null after opening a container (whose entries follow).
    JsonData* ReadValueOrOpen()
    {
        SkipSpace();
        if (m_Pos == m_Length)
            EndsEarly("where a value was expected");
        const char16_t c = m_Chars[m_Pos];
        if (c == u'{' || c == u'[')
        {
            // Tested before the push, which keeps the write below inside the fixed array: 512
            // containers may be open at once and the next one is refused, even if it is empty.
            if (m_Depth == JsonData::kMaxDepth)
                Raise("The JSON text nests deeper than %d levels at character %d", JsonData::kMaxDepth, m_Pos + 1);
            const bool isObject = c == u'{';
            JsonData* container = NewValue(isObject ? JsonType::Object : JsonType::Array);
            // Just the collection matching the kind is created, so the other stays unset and must
            // not be touched before a kind check.
            if (isObject)
                container->members = rt::New<JsonData::Members>();
            else
                container->items = rt::New<JsonData::Items>();
            // Pushed before the position advances, so the entry remembers the bracket itself.
            m_Stack[m_Depth++] = Open{container, nullptr, m_Pos};
            ++m_Pos;
            SkipSpace();
            // An empty container is complete at once and is popped here. This is the one place
            // where a closing bracket may come without an entry before it: in "[1,]" the bracket
            // after the comma is refused because a value was expected.
            if (m_Pos < m_Length && m_Chars[m_Pos] == (isObject ? u'}' : u']'))
            {
                ++m_Pos;
                --m_Depth;
                return container;
            }
            // The first name is read now so that it is already waiting on the stack when its value
            // is attached.
            if (isObject)
                ReadMemberName();
            return nullptr;
        }
        if (c == u'"')
        {
            JsonData* text = NewValue(JsonType::String);
            text->textValue = ReadText();
            return text;
        }
        if (c == u'-' || IsDigit(c))
            return ReadNumber();
        if (ReadWord(u"true"))
        {
            JsonData* value = NewValue(JsonType::Boolean);
            value->booleanValue = true;
            return value;
        }
        // The flag is not written here, so this relies on a fresh node holding false.
        if (ReadWord(u"false"))
            return NewValue(JsonType::Boolean);
        if (ReadWord(u"null"))
            return NewValue(JsonType::None);
        Raise("Unexpected character %s at character %d: a value was expected", Shown(c).c_str(), m_Pos + 1);
    }

    // Compares as much of the word as the text still has. "tru" at the end of the text matches
    // that far and is reported as cut short, while "trux" simply does not match and the caller
    // tries the next possibility.
    bool ReadWord(std::u16string_view word)
    {
        const size_t left = static_cast<size_t>(m_Length - m_Pos);
        const size_t compared = std::min(left, word.size());
        if (std::u16string_view(m_Chars + m_Pos, compared) != word.substr(0, compared))
            return false;
        if (compared < word.size())
            EndsEarly("inside a literal");
        // The character after the word is not looked at: "truex" yields true, and the x is then
        // refused by AfterEntry or by the check at the end of Read.
        m_Pos += static_cast<int32_t>(word.size());
        return true;
    }

    // Consumes the name and its colon, and leaves the position at the value. Needs an object on
    // top of the stack, since the name is stored in that entry until Attach uses it.
    void ReadMemberName()
    {
        SkipSpace();
        if (m_Pos == m_Length)
            EndsEarly("where a member name was expected");
        if (m_Chars[m_Pos] != u'"')
            Raise("Unexpected character %s at character %d: a member name was expected", Shown(m_Chars[m_Pos]).c_str(),
                  m_Pos + 1);
        rt::String* name = ReadText();
        SkipSpace();
        if (m_Pos == m_Length)
            EndsEarly("after a member name");
        if (m_Chars[m_Pos] != u':')
            Raise("Unexpected character %s at character %d: ':' was expected after a member name",
                  Shown(m_Chars[m_Pos]).c_str(), m_Pos + 1);
        ++m_Pos;
        m_Stack[m_Depth - 1].name = name;
    }

    void Attach(JsonData* value)
    {
        Open& top = m_Stack[m_Depth - 1];
        if (top.container->get_IsObject())
        {
            // Storing by key lets a repeated name overwrite: {"a":1,"a":2} ends with a single
            // member holding 2.
            top.container->members->set_Item(rt::Ref<rt::String>(top.name), rt::Ref<JsonData>(value));
            top.name = nullptr;
        }
        else
            top.container->items->Add(rt::Ref<JsonData>(value));
    }

    // After an entry of the open container: a separator (the next entry follows; null) or its
    // close (the container is the value completed next).
    JsonData* AfterEntry()
    {
        SkipSpace();
        if (m_Pos == m_Length)
            EndsEarly("after an entry");
        Open& top = m_Stack[m_Depth - 1];
        const bool isObject = top.container->get_IsObject();
        const char16_t c = m_Chars[m_Pos];
        if (c == u',')
        {
            ++m_Pos;
            // In an object a comma must be followed by another name, so {"a":1,} is refused at the
            // brace.
            if (isObject)
                ReadMemberName();
            return nullptr;
        }
        // The bracket has to match the kind of the container: "[1}" is refused, with ',' or ']'
        // named as expected.
        if (c == (isObject ? u'}' : u']'))
        {
            ++m_Pos;
            // Popping lowers the count but leaves the slot untouched, so the container can still
            // be read through the reference below.
            --m_Depth;
            return top.container;
        }
        Raise("Unexpected character %s at character %d: ',' or '%c' was expected", Shown(c).c_str(), m_Pos + 1,
              isObject ? '}' : ']');
    }

    // Starts on the opening quote and ends just past the closing one; it serves both member names
    // and text values.
    rt::String* ReadText()
    {
        const int32_t opened = m_Pos;
        ++m_Pos;
        std::u16string text;
        for (;;)
        {
            if (m_Pos == m_Length)
                Raise("The JSON text ends early inside a text opened at character %d", opened + 1);
            const char16_t c = m_Chars[m_Pos++];
            if (c == u'"')
                break;
            // The position has already moved past the character, so it equals the character's
            // number counted from 1 and needs no +1.
            if (c < 0x20)
                Raise("Unescaped control character %s in a text at character %d", Shown(c).c_str(), m_Pos);
            if (c != u'\\')
            {
                text.push_back(c);
                continue;
            }
            if (m_Pos == m_Length)
                Raise("The JSON text ends early inside a text opened at character %d", opened + 1);
            const char16_t e = m_Chars[m_Pos++];
            switch (e)
            {
            case u'"': text.push_back(u'"'); break;
            case u'\\': text.push_back(u'\\'); break;
            case u'/': text.push_back(u'/'); break;
            case u'b': text.push_back(u'\b'); break;
            case u'f': text.push_back(u'\f'); break;
            case u'n': text.push_back(u'\n'); break;
            case u'r': text.push_back(u'\r'); break;
            case u't': text.push_back(u'\t'); break;
            case u'u':
            {
                int32_t unit = 0;
                for (int i = 0; i < 4; ++i)
                {
                    if (m_Pos == m_Length)
                        Raise("The JSON text ends early inside a text opened at character %d", opened + 1);
                    const int digit = HexDigit(m_Chars[m_Pos]);
                    if (digit < 0)
                        Raise("Invalid \\u escape at character %d: %s is not a hexadecimal digit", m_Pos + 1,
                              Shown(m_Chars[m_Pos]).c_str());
                    unit = unit * 16 + digit;
                    ++m_Pos;
                }
                // Each escape adds one UTF-16 unit, so a character beyond 16 bits is written as
                // two escapes whose halves end up side by side.
                text.push_back(static_cast<char16_t>(unit));
                break;
            }
            default:
                // Points at the backslash, one before the offending character: for "\q" in quotes
                // that is character 2.
                Raise("Invalid escape \\%s at character %d", Shown(e).c_str(), m_Pos - 1);
            }
        }
        return rt::NewString(text);
    }

    // Checks the JSON number syntax by hand first, then converts the exact stretch it accepted.
    JsonData* ReadNumber()
    {
        const int32_t start = m_Pos;
        // Demands at least one digit and then takes the whole run; a text that stops here is
        // reported as cut short instead.
        auto digits = [&](const char* what) {
            if (m_Pos == m_Length)
                EndsEarly("inside a number");
            if (!IsDigit(m_Chars[m_Pos]))
                Raise("Unexpected character %s at character %d: %s", Shown(m_Chars[m_Pos]).c_str(), m_Pos + 1, what);
            while (m_Pos < m_Length && IsDigit(m_Chars[m_Pos]))
                ++m_Pos;
        };
        bool integral = true;
        if (m_Chars[m_Pos] == u'-')
            ++m_Pos;
        // A leading zero stands alone. "012" is read as 0, and the 1 is then refused as an
        // unexpected character by the step that follows.
        if (m_Pos < m_Length && m_Chars[m_Pos] == u'0')
            ++m_Pos;
        else
            digits("a digit was expected in a number");
        if (m_Pos < m_Length && m_Chars[m_Pos] == u'.')
        {
            integral = false;
            ++m_Pos;
            digits("a digit was expected after a decimal point");
        }
        if (m_Pos < m_Length && (m_Chars[m_Pos] == u'e' || m_Chars[m_Pos] == u'E'))
        {
            integral = false;
            ++m_Pos;
            if (m_Pos < m_Length && (m_Chars[m_Pos] == u'+' || m_Chars[m_Pos] == u'-'))
                ++m_Pos;
            digits("a digit was expected in an exponent");
        }
        // The scan let through nothing but digits, signs, a point and an exponent letter, so
        // narrowing to char loses nothing.
        std::string ascii(m_Chars + start, m_Chars + m_Pos);
        const char* first = ascii.data();
        const char* last = ascii.data() + ascii.size();
        if (integral)
        {
            // 2147483647 becomes Int and 2147483648 Long. 9223372036854775808 does not fit
            // int64_t, so from_chars reports an error and the code falls through to the double
            // below.
            int64_t number = 0;
            if (std::from_chars(first, last, number).ec == std::errc())
            {
                const bool small = number >= INT32_MIN && number <= INT32_MAX;
                JsonData* value = NewValue(small ? JsonType::Int : JsonType::Long);
                value->integerValue = number;
                return value;
            }
        }
        // Fractions, exponents and integers beyond 64 bits; a value beyond the double range
        // is refused rather than read as infinity.
        double real = 0.0;
        // Where parsing stopped is not examined, because the scan above already ensured that the
        // stretch is one complete number.
        const std::from_chars_result parsed = std::from_chars(first, last, real);
        if (parsed.ec != std::errc())
            Raise("The number %s at character %d is out of range", ascii.c_str(), start + 1);
        JsonData* value = NewValue(JsonType::Double);
        value->doubleValue = real;
        return value;
    }

    // Borrowed from the string given to ToObject, which has to stay alive while the reader runs.
    const char16_t* m_Chars;
    int32_t m_Length;
    // Index of the next unread character; messages add 1 to it.
    int32_t m_Pos = 0;
    // Number of open containers; the innermost one is m_Stack[m_Depth - 1].
    int32_t m_Depth = 0;
    // On the stack, where the collector looks, like any local reference.
    std::array<Open, JsonData::kMaxDepth> m_Stack;
};

// Being noreturn, it can end a function that returns a value. GetInt on a text says "The JSON
// value is a text, not an integer".
[[noreturn]] void WrongKind(const JsonData* value, const char* wanted)
{
    Raise("The JSON value is %s, not %s", JsonData::KindName(value->GetJsonType()), wanted);
}

} // namespace

// The phrases carry their own article so that they fit into the middle of a message.
const char* JsonData::KindName(JsonType type)
{
    switch (type)
    {
    case JsonType::None: return "null";
    case JsonType::Object: return "an object";
    case JsonType::Array: return "an array";
    case JsonType::String: return "a text";
    case JsonType::Int: return "an integer";
    case JsonType::Long: return "a long integer";
    case JsonType::Double: return "a real number";
    case JsonType::Boolean: return "a boolean";
    }
    // Reached when the stored integer matches no enumerator, as type is a plain int32_t.
    return "of no known kind";
}

int32_t JsonData::get_Count()
{
    if (get_IsObject())
        return members->get_Count();
    if (get_IsArray())
        return items->get_Count();
    WrongKind(this, "an object or an array");
}

rt::Ref<JsonData> JsonData::get_Item(rt::Ref<rt::String> name)
{
    // Checked first because the messages below convert the name to UTF-8.
    if (!name)
        Raise("A JSON member name cannot be null");
    if (!get_IsObject())
        Raise("The JSON value is %s, not an object with the member \"%s\"", KindName(GetJsonType()),
              rt::StringToUtf8(name.get()).c_str());
    rt::Ref<JsonData> member;
    // One lookup both tests and fetches. A member whose value is JSON null is found and comes back
    // as a node of kind None, so it differs from an absent member, which raises.
    if (!members->TryGetValue(name, member))
        Raise("The JSON object has no member \"%s\"", rt::StringToUtf8(name.get()).c_str());
    return member;
}

rt::Ref<JsonData> JsonData::get_Item(int32_t index)
{
    if (!get_IsArray())
        Raise("The JSON value is %s, not an array with an item %d", KindName(GetJsonType()), index);
    // Negative indexes are refused too. Index 3 in an array of two says "has no item 3 (it holds
    // 2)".
    if (index < 0 || index >= items->get_Count())
        Raise("The JSON array has no item %d (it holds %d)", index, items->get_Count());
    return items->get_Item(index);
}

bool JsonData::ContainsKey(rt::Ref<rt::String> name)
{
    // The kind is tested first because members is set for objects alone. A null name answers false
    // here, whereas get_Item raises.
    return get_IsObject() && name && members->ContainsKey(name);
}

int32_t JsonData::GetInt()
{
    // A Long is refused rather than cut down; the reader gives Int just to values within 32 bits,
    // so the cast keeps them whole.
    if (!get_IsInt())
        WrongKind(this, "an integer");
    return static_cast<int32_t>(integerValue);
}

int64_t JsonData::GetLong()
{
    if (!get_IsInt() && !get_IsLong())
        WrongKind(this, "a long integer");
    return integerValue;
}

double JsonData::GetDouble()
{
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (get_IsInt() || get_IsLong())
        return static_cast<double>(integerValue);
    if (!get_IsDouble())
        WrongKind(this, "a real number");
    return doubleValue;
}

bool JsonData::GetBoolean()
{
    if (!get_IsBoolean())
        WrongKind(this, "a boolean");
    return booleanValue;
}

rt::Ref<rt::String> JsonData::GetString()
{
    if (!get_IsString())
        WrongKind(this, "a text");
    return textValue;
}

// Unlike the getters, it accepts each kind without raising.
rt::String* JsonData::ToString()
{
    std::u16string text;
    switch (GetJsonType())
    {
    // Hands back the node's own string object instead of building a new one.
    case JsonType::String: return textValue.get();
    case JsonType::Int:
    case JsonType::Long: corlib::FormatInteger(integerValue, 8, u"G", text); break;
    case JsonType::Double: corlib::FormatDouble(doubleValue, u"G", text); break;
    case JsonType::Boolean: text = booleanValue ? u"True" : u"False"; break;
    case JsonType::None: break;
    case JsonType::Object: text = u"JsonData object"; break;
    case JsonType::Array: text = u"JsonData array"; break;
    }
    return rt::NewString(text);
}

rt::Ref<JsonData> JsonMapper::ToObject(rt::Ref<rt::String> json)
{
    if (!json)
        Raise("No JSON text to read (null)");
    // The reader holds its 512 stack slots inside itself, so a call needs a fixed amount of thread
    // stack however deep the text nests.
    Reader reader(json->Chars(), json->Length());
    return reader.Read();
}

OLX_REGISTER(JsonException, "LitJson", kImageName)
{
    c.serializable();
    c.ctor(rt::overload<void()>(&sys::Exception::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>)>(&sys::Exception::ctor));
    c.ctor(rt::overload<void(rt::Ref<rt::String>, rt::Ref<sys::Exception>)>(&sys::Exception::ctor));
}

OLX_REGISTER(JsonData, "LitJson", kImageName)
{
    c.field("type", &JsonData::type, rt::Private);
    c.field("textValue", &JsonData::textValue, rt::Private);
    c.field("integerValue", &JsonData::integerValue, rt::Private);
    c.field("doubleValue", &JsonData::doubleValue, rt::Private);
    c.field("booleanValue", &JsonData::booleanValue, rt::Private);
    c.field("members", &JsonData::members, rt::Private);
    c.field("items", &JsonData::items, rt::Private);
    c.method("get_Count", &JsonData::get_Count);
    // get_Item has two forms, so rt::overload has to state which one is meant; its bare address
    // would be ambiguous.
    c.method("get_Item", rt::overload<rt::Ref<JsonData>(rt::Ref<rt::String>)>(&JsonData::get_Item));
    c.method("get_Item", rt::overload<rt::Ref<JsonData>(int32_t)>(&JsonData::get_Item));
    c.method("ContainsKey", &JsonData::ContainsKey);
    c.method("GetInt", &JsonData::GetInt).method("GetLong", &JsonData::GetLong);
    c.method("GetDouble", &JsonData::GetDouble).method("GetBoolean", &JsonData::GetBoolean);
    c.method("GetString", &JsonData::GetString);
}

OLX_REGISTER(JsonMapper, "LitJson", kImageName)
{
    c.method("ToObject", &JsonMapper::ToObject);
}

} // namespace LitJson
