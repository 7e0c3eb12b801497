#include "Platform/Foundation/PropertyList.h"

PlistValue PlistValue::MakeDictionary(std::vector<Entry> entries)
{
    PlistValue value;
    for (Entry& entry : entries)
        value.Set(std::move(entry.first), std::move(entry.second));
    return value;
}

PlistValue PlistValue::MakeArray(std::vector<PlistValue> elements)
{
    PlistValue value;
    value.m_Kind = Kind::Array;
    value.m_Elements = std::move(elements);
    return value;
}

PlistValue PlistValue::MakeString(std::string utf8)
{
    PlistValue value;
    value.m_Kind = Kind::String;
    value.m_Text = std::move(utf8);
    return value;
}

PlistValue PlistValue::MakeData(std::string bytes)
{
    PlistValue value;
    value.m_Kind = Kind::Data;
    value.m_Text = std::move(bytes);
    return value;
}

PlistValue PlistValue::MakeDate(double secondsSinceReferenceDate)
{
    PlistValue value;
    value.m_Kind = Kind::Date;
    value.m_Real = secondsSinceReferenceDate;
    return value;
}

PlistValue PlistValue::MakeInteger(int64_t number, std::string typeCode)
{
    PlistValue value;
    value.m_Kind = Kind::Number;
    value.m_Text = std::move(typeCode);
    value.m_Integer = number;
    return value;
}

PlistValue PlistValue::MakeReal(double number, std::string typeCode)
{
    PlistValue value;
    value.m_Kind = Kind::Number;
    value.m_Text = std::move(typeCode);
    value.m_Real = number;
    value.m_IsReal = true;
    return value;
}

int64_t PlistValue::IntegerValue() const
{
    return m_IsReal ? static_cast<int64_t>(m_Real) : m_Integer;
}

double PlistValue::RealValue() const
{
    return m_IsReal ? m_Real : static_cast<double>(m_Integer);
}

const PlistValue* PlistValue::Find(const std::string& key) const
{
    for (const Entry& entry : m_Entries)
        if (entry.first.IsString() && entry.first.m_Text == key)
            return &entry.second;
    return nullptr;
}

void PlistValue::Set(PlistValue key, PlistValue value)
{
    for (Entry& entry : m_Entries)
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    m_Entries.emplace_back(std::move(key), std::move(value));
}
