#include "Platform/Foundation/PropertyListXml.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// A bounded cursor over the text: every read checks the bytes left, and the first failure keeps
// its message and byte position.
class XmlCursor
{
public:
    explicit XmlCursor(std::string_view text) : m_Text(text) {}

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    bool AtEnd() const { return m_Pos >= m_Text.size(); }

    bool Fail(const std::string& what)
    {
        if (m_Error.empty())
            m_Error = what + " at byte " + std::to_string(m_Pos);
        return false;
    }

    void SkipSpace()
    {
        while (!AtEnd() && std::strchr(" \t\r\n", m_Text[m_Pos]) != nullptr)
            ++m_Pos;
    }

    bool StartsWith(std::string_view s) const { return m_Text.substr(m_Pos, s.size()) == s; }

    // Skips past the next `end`; false when the text ends first.
    bool SkipPast(std::string_view end)
    {
        const size_t at = m_Text.find(end, m_Pos);
        if (at == std::string_view::npos)
            return Fail("unterminated markup");
        m_Pos = at + end.size();
        return true;
    }

    // Declarations, DOCTYPE and comments between elements.
    bool SkipMisc()
    {
        for (;;)
        {
            SkipSpace();
            if (StartsWith("<?"))
            {
                if (!SkipPast("?>"))
                    return false;
            }
            else if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                    return false;
            }
            else if (StartsWith("<!"))
            {
                if (!SkipPast(">"))
                    return false;
            }
            else
                return true;
        }
    }

    // A tag "<name ...>", "<name/>" or "</name>"; attributes are skipped.
    struct Tag
    {
        std::string name;
        bool closing = false;
        bool empty = false;
    };
    bool ReadTag(Tag* tag)
    {
        if (!SkipMisc())
            return false;
        if (AtEnd() || m_Text[m_Pos] != '<')
            return Fail("expected a tag");
        ++m_Pos;
        tag->closing = !AtEnd() && m_Text[m_Pos] == '/';
        if (tag->closing)
            ++m_Pos;
        const size_t start = m_Pos;
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(m_Text[m_Pos])) != 0 || m_Text[m_Pos] == '_'))
            ++m_Pos;
        tag->name.assign(m_Text.substr(start, m_Pos - start));
        if (tag->name.empty())
            return Fail("a tag without a name");
        const size_t close = m_Text.find('>', m_Pos);
        if (close == std::string_view::npos)
            return Fail("unterminated tag <" + tag->name);
        tag->empty = close > m_Pos && m_Text[close - 1] == '/';
        m_Pos = close + 1;
        return true;
    }

    // The character data up to the next '<', entities decoded.
    bool ReadText(std::string* out)
    {
        out->clear();
        while (!AtEnd() && m_Text[m_Pos] != '<')
        {
            if (m_Text[m_Pos] != '&')
            {
                out->push_back(m_Text[m_Pos++]);
                continue;
            }
            static const struct
            {
                const char* entity;
                char c;
            } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& e : kEntities)
                if (StartsWith(e.entity))
                {
                    out->push_back(e.c);
                    m_Pos += std::strlen(e.entity);
                    known = true;
                    break;
                }
            if (!known)
                return Fail("an unknown character entity");
        }
        return true;
    }

    bool ExpectClose(const std::string& name)
    {
        Tag tag;
        if (!ReadTag(&tag))
            return false;
        if (!tag.closing || tag.name != name)
            return Fail("expected </" + name + ">");
        return true;
    }

private:
    std::string_view m_Text;
    size_t m_Pos = 0;
    std::string m_Error;
};

bool ReadValue(XmlCursor& in, const XmlCursor::Tag& open, int depth, PlistValue* out);

// The element's text, for a simple element (string, integer, real, key).
bool ReadSimpleText(XmlCursor& in, const XmlCursor::Tag& open, std::string* text)
{
    text->clear();
    if (open.empty)
        return true;
    return in.ReadText(text) && in.ExpectClose(open.name);
}

bool ReadValue(XmlCursor& in, const XmlCursor::Tag& open, int depth, PlistValue* out)
{
    if (open.closing)
        return in.Fail("unexpected </" + open.name + ">");
    if (depth > kPropertyListMaxDepth)
        return in.Fail("nesting deeper than " + std::to_string(kPropertyListMaxDepth));
    const std::string& name = open.name;
    if (name == "true" || name == "false")
    {
        if (!open.empty && !in.ExpectClose(name))
            return false;
        *out = PlistValue::MakeBool(name == "true");
        return true;
    }
    if (name == "string" || name == "integer" || name == "real")
    {
        std::string text;
        if (!ReadSimpleText(in, open, &text))
            return false;
        if (name == "string")
        {
            *out = PlistValue::MakeString(std::move(text));
            return true;
        }
        char* end = nullptr;
        errno = 0;
        const char* begin = text.c_str();
        if (name == "integer")
        {
            const long long value = std::strtoll(begin, &end, 10);
            if (text.empty() || *end != '\0' || errno != 0)
                return in.Fail("<integer> \"" + text + "\" is not an integer");
            *out = PlistValue::MakeInteger(value);
        }
        else
        {
            const double value = std::strtod(begin, &end);
            if (text.empty() || *end != '\0')
                return in.Fail("<real> \"" + text + "\" is not a number");
            *out = PlistValue::MakeReal(value);
        }
        return true;
    }
    if (name == "array")
    {
        std::vector<PlistValue> elements;
        if (!open.empty)
            for (;;)
            {
                XmlCursor::Tag tag;
                if (!in.ReadTag(&tag))
                    return false;
                if (tag.closing && tag.name == "array")
                    break;
                PlistValue element;
                if (!ReadValue(in, tag, depth + 1, &element))
                    return false;
                elements.push_back(std::move(element));
            }
        *out = PlistValue::MakeArray(std::move(elements));
        return true;
    }
    if (name == "dict")
    {
        PlistValue dict = PlistValue::MakeDictionary();
        if (!open.empty)
            for (;;)
            {
                XmlCursor::Tag tag;
                if (!in.ReadTag(&tag))
                    return false;
                if (tag.closing && tag.name == "dict")
                    break;
                if (tag.closing || tag.name != "key")
                    return in.Fail("expected <key> in <dict>");
                std::string key;
                if (!ReadSimpleText(in, tag, &key))
                    return false;
                XmlCursor::Tag valueTag;
                if (!in.ReadTag(&valueTag))
                    return false;
                PlistValue value;
                if (!ReadValue(in, valueTag, depth + 1, &value))
                    return false;
                dict.Set(PlistValue::MakeString(std::move(key)), std::move(value));
            }
        *out = std::move(dict);
        return true;
    }
    return in.Fail("unsupported element <" + name + ">");
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out.push_back(c);
        }
    return out;
}

bool WriteValue(const PlistValue& value, int indent, std::string* out)
{
    const std::string pad(static_cast<size_t>(indent), '\t');
    switch (value.GetKind())
    {
    case PlistValue::Kind::String: *out += pad + "<string>" + Escaped(value.Text()) + "</string>\n"; return true;
    case PlistValue::Kind::Number:
        if (value.TypeCode() == "c")
            *out += pad + (value.BoolValue() ? "<true/>\n" : "<false/>\n");
        else if (value.TypeCode() == "f" || value.TypeCode() == "d")
        {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", value.RealValue());
            *out += pad + "<real>" + text + "</real>\n";
        }
        else
            *out += pad + "<integer>" + std::to_string(value.IntegerValue()) + "</integer>\n";
        return true;
    case PlistValue::Kind::Array:
        *out += pad + "<array>\n";
        for (const PlistValue& element : value.Elements())
            if (!WriteValue(element, indent + 1, out))
                return false;
        *out += pad + "</array>\n";
        return true;
    case PlistValue::Kind::Dictionary:
        *out += pad + "<dict>\n";
        for (const auto& [key, element] : value.Entries())
        {
            if (!key.IsString())
                return false;
            *out += pad + "\t<key>" + Escaped(key.Text()) + "</key>\n";
            if (!WriteValue(element, indent + 1, out))
                return false;
        }
        *out += pad + "</dict>\n";
        return true;
    default: return false;
    }
}
} // namespace

bool ParsePropertyListXml(std::string_view text, PlistValue* out, std::string* error)
{
    XmlCursor in(text);
    XmlCursor::Tag tag;
    PlistValue value;
    bool ok = in.ReadTag(&tag);
    const bool wrapped = ok && !tag.closing && tag.name == "plist" && !tag.empty;
    if (wrapped)
        ok = in.ReadTag(&tag);
    ok = ok && ReadValue(in, tag, 1, &value);
    if (ok && wrapped)
        ok = in.ExpectClose("plist");
    ok = ok && in.SkipMisc();
    if (ok && !in.AtEnd())
        ok = in.Fail("text after the property list");
    if (!ok)
    {
        if (error != nullptr)
            *error = in.Failed() ? in.Error() : "not a property list";
        return false;
    }
    *out = std::move(value);
    return true;
}

bool WritePropertyListXml(const PlistValue& value, std::string* out)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist>\n"
                       "<plist version=\"1.0\">\n";
    if (!WriteValue(value, 0, &text))
        return false;
    text += "</plist>\n";
    *out = std::move(text);
    return true;
}
