#pragma once
// PlistValue: one property-list value as the platform hands it to the application (a remote
// notification's payload, launch options): dictionaries, arrays, strings, raw data, dates and
// numbers, nested to any depth. A plain value type: copies are deep and independent.
//
// Dictionaries keep their entries in insertion order (the enumeration order scripts see) and take
// keys of any kind, as the platform's do; a reader that needs string keys checks them. Numbers keep
// the one-character type code of the writer ("c" boolean, "s" 16-bit, "i" 32-bit, "q" 64-bit,
// "f" float, "d" double). Dates are seconds since 2001-01-01 00:00:00 UTC. Any thread; no sharing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PlistValue
{
public:
    enum class Kind
    {
        Dictionary,
        Array,
        String,
        Data,
        Date,
        Number,
    };
    using Entry = std::pair<PlistValue, PlistValue>;

    PlistValue() = default; // an empty dictionary
    static PlistValue MakeDictionary(std::vector<Entry> entries = {});
    static PlistValue MakeArray(std::vector<PlistValue> elements);
    static PlistValue MakeString(std::string utf8);
    static PlistValue MakeData(std::string bytes);
    static PlistValue MakeDate(double secondsSinceReferenceDate);
    static PlistValue MakeInteger(int64_t value, std::string typeCode = "q");
    static PlistValue MakeReal(double value, std::string typeCode = "d");
    static PlistValue MakeBool(bool value) { return MakeInteger(value ? 1 : 0, "c"); }

    Kind GetKind() const { return m_Kind; }
    bool IsString() const { return m_Kind == Kind::String; }

    // String and data bytes; empty for other kinds.
    const std::string& Text() const { return m_Text; }
    double Seconds() const { return m_Real; }
    const std::string& TypeCode() const { return m_Text; } // numbers only
    int64_t IntegerValue() const;
    double RealValue() const;
    bool BoolValue() const { return IntegerValue() != 0; }

    const std::vector<PlistValue>& Elements() const { return m_Elements; }
    const std::vector<Entry>& Entries() const { return m_Entries; }
    // The value under a string key, or null.
    const PlistValue* Find(const std::string& key) const;
    // Adds or replaces the entry under the key.
    void Set(PlistValue key, PlistValue value);

private:
    Kind m_Kind = Kind::Dictionary;
    std::string m_Text; // string, data, or a number's type code
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    bool m_IsReal = false;
    std::vector<PlistValue> m_Elements;
    std::vector<Entry> m_Entries;

    friend bool operator==(const PlistValue&, const PlistValue&) = default;
};
