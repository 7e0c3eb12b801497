#include "Runtime/Persistence/PersistentManagerTables.h"

#include "Runtime/Services/Utility/StringUtility.h"

#include <algorithm>
#include <limits>

// --- InstanceIDRemapper ------------------------------------------------------------------------

// Only local ids from 0 to the file's highest take block ids: a negative one would land on ids
// handed out before the block, one past the highest on ids handed out after it.
bool InstanceIDRemapper::InBlock(const SerializedObjectIdentifier& identifier) const
{
    return identifier.fileIndex == m_BlockFileIndex && identifier.localIdentifier >= 0 &&
           identifier.localIdentifier <= (static_cast<int64_t>(m_BlockEnd) - m_BlockBase) / 2;
}

bool InstanceIDRemapper::InstanceIDToIdentifier(InstanceID id, SerializedObjectIdentifier& out) const
{
    if (m_BlockFileIndex != -1 && id >= m_BlockBase && id <= m_BlockEnd)
    {
        out.fileIndex = m_BlockFileIndex;
        out.localIdentifier = (static_cast<int64_t>(id) - m_BlockBase) / 2;
        return true;
    }
    auto found = m_IDToIdentifier.find(id);
    if (found == m_IDToIdentifier.end())
    {
        out = SerializedObjectIdentifier{-1, 0};
        return false;
    }
    out = found->second;
    return true;
}

InstanceID InstanceIDRemapper::FindInstanceID(const SerializedObjectIdentifier& identifier) const
{
    if (identifier.fileIndex == -1)
        return 0;
    if (InBlock(identifier))
        return static_cast<InstanceID>(m_BlockBase + 2 * identifier.localIdentifier);
    auto found = m_IdentifierToID.find(identifier);
    return found == m_IdentifierToID.end() ? 0 : found->second;
}

InstanceID InstanceIDRemapper::IdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.fileIndex == -1)
        return 0;
    if (InBlock(identifier))
        return static_cast<InstanceID>(m_BlockBase + 2 * identifier.localIdentifier);
    auto inserted = m_IdentifierToID.emplace(identifier, 0);
    if (!inserted.second)
        return inserted.first->second;
    m_HighestID += 2;
    inserted.first->second = m_HighestID;
    m_IDToIdentifier.emplace(m_HighestID, identifier);
    return m_HighestID;
}

void InstanceIDRemapper::RemoveInstanceID(InstanceID id)
{
    auto found = m_IDToIdentifier.find(id);
    if (found == m_IDToIdentifier.end())
        return;
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

InstanceID InstanceIDRemapper::OpenBlock(int32_t fileIndex, int64_t highestLocalID)
{
    highestLocalID = std::max<int64_t>(highestLocalID, 0);
    const int64_t base = static_cast<int64_t>(m_HighestID) + 2;
    if (highestLocalID > (std::numeric_limits<InstanceID>::max() - base) / 2)
        return 0;
    m_BlockBase = static_cast<InstanceID>(base);
    m_BlockEnd = static_cast<InstanceID>(base + 2 * highestLocalID);
    m_BlockFileIndex = fileIndex;
    m_HighestID = m_BlockEnd;
    return m_BlockBase;
}

void InstanceIDRemapper::CloseBlock()
{
    m_BlockBase = 0;
    m_BlockEnd = 0;
    m_BlockFileIndex = -1;
}

void InstanceIDRemapper::SetHighestInstanceIDAtLeast(InstanceID id)
{
    m_HighestID = std::max(m_HighestID, id);
}

// --- FileIDTable -------------------------------------------------------------------------------

namespace
{
bool KeyLess(const FileIDTable::Pair& pair, int32_t key) { return pair.first < key; }
} // namespace

const FileIDTable::Pair* FileIDTable::Find(int32_t key) const
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key, KeyLess);
    return at != m_Pairs.end() && at->first == key ? &*at : nullptr;
}

int32_t& FileIDTable::FindOrInsert(int32_t key)
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key, KeyLess);
    if (at == m_Pairs.end() || at->first != key)
        at = m_Pairs.insert(at, Pair(key, 0));
    return at->second;
}

// --- PathRemapTable ----------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>>::const_iterator PathRemapTable::LowerBound(
    const std::string& path) const
{
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), path,
                            [](const std::pair<std::string, std::string>& entry, const std::string& key)
                            { return CompareIgnoreCase(entry.first, key) < 0; });
}

const std::string* PathRemapTable::Find(const std::string& path) const
{
    auto at = LowerBound(path);
    if (at == m_Entries.end() || CompareIgnoreCase(at->first, path) != 0)
        return nullptr;
    return &at->second;
}

bool PathRemapTable::Insert(const std::string& path, const std::string& replacement)
{
    auto at = LowerBound(path);
    if (at != m_Entries.end() && CompareIgnoreCase(at->first, path) == 0)
        return false;
    m_Entries.insert(at, {path, replacement});
    return true;
}

bool PathRemapTable::Erase(const std::string& path)
{
    auto at = LowerBound(path);
    if (at == m_Entries.end() || CompareIgnoreCase(at->first, path) != 0)
        return false;
    m_Entries.erase(at);
    return true;
}
