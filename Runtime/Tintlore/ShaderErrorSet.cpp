/*
 * Add leaves duplicate handling to set insertion, which relies on operator< comparing text, file,
 * line, code and severity, and HasErrors relies on the same order.
 */
#include "Runtime/Tintlore/ShaderErrorSet.h"

bool ShaderErrorEntry::operator<(const ShaderErrorEntry& other) const
{
    if (isWarning != other.isWarning)
        return !isWarning;
    if (file != other.file)
        return file < other.file;
    if (line != other.line)
        return line < other.line;
    if (code != other.code)
        return code < other.code;
    return text < other.text;
}

void ShaderErrorSet::Add(const std::string& text, int line, bool isWarning, bool keep)
{
    // Fields not set here, such as file and code, keep their defaults and still take part in the
    // comparison.
    ShaderErrorEntry entry;
    entry.text = text;
    entry.line = line;
    entry.isWarning = isWarning;
    entry.keep = keep;
    m_Entries.insert(std::move(entry));
}

void ShaderErrorSet::RemoveUnkept()
{
    // erase returns the next iterator; advancing an erased one would be invalid.
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
        it = it->keep ? std::next(it) : m_Entries.erase(it);
}

bool ShaderErrorSet::HasErrors() const
{
    // Errors sort first, so the first entry decides.
    return !m_Entries.empty() && !m_Entries.begin()->isWarning;
}
