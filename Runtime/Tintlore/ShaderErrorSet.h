#pragma once
// ShaderErrorSet: the messages of one shader parse and conversion, as an ordered set.
//
// Iteration gives errors before warnings, then file, line, code and text order; an entry equal
// to one present (detail and keep are not compared) is not added again. One set per parse,
// owned by whoever runs it; no lock.
#include <cstdint>
#include <set>
#include <string>

struct ShaderErrorEntry
{
    std::string text;
    std::string detail;
    std::string file;
    int32_t code = -1;
    int32_t line = 0;
    bool isWarning = false;
    bool keep = false;

    bool operator<(const ShaderErrorEntry& other) const;
};

class ShaderErrorSet
{
public:
    using Entries = std::set<ShaderErrorEntry>;

    void Add(const std::string& text, int line, bool isWarning, bool keep = false);
    void RemoveUnkept();
    bool HasErrors() const;

    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    Entries::const_iterator begin() const { return m_Entries.begin(); }
    Entries::const_iterator end() const { return m_Entries.end(); }

private:
    Entries m_Entries;
};
