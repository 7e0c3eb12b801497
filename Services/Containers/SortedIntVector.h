#pragma once
// A vector of int32 kept in ascending order without duplicates: a small set
// with binary search. No thread safety of its own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class SortedIntVector
{
public:
    typedef std::vector<int32_t>::const_iterator const_iterator;

    // Position of value and whether it was inserted; an existing value leaves
    // the vector unchanged.
    std::pair<const_iterator, bool> InsertUnique(int32_t value)
    {
        auto at = std::lower_bound(m_Values.begin(), m_Values.end(), value);
        if (at != m_Values.end() && *at == value)
            return {at, false};
        at = m_Values.insert(at, value);
        return {at, true};
    }

    bool Contains(int32_t value) const { return std::binary_search(m_Values.begin(), m_Values.end(), value); }

    // True when the value was there.
    bool Erase(int32_t value)
    {
        auto at = std::lower_bound(m_Values.begin(), m_Values.end(), value);
        if (at == m_Values.end() || *at != value)
            return false;
        m_Values.erase(at);
        return true;
    }

    void clear() { m_Values.clear(); }
    size_t size() const { return m_Values.size(); }
    bool empty() const { return m_Values.empty(); }
    int32_t operator[](size_t index) const { return m_Values[index]; }
    const_iterator begin() const { return m_Values.begin(); }
    const_iterator end() const { return m_Values.end(); }

private:
    std::vector<int32_t> m_Values;
};
