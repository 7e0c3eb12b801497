#pragma once
// OpenHashMap: open-addressing hash map for 32-bit integer keys, with
// power-of-two bucket counts from 32 and a load of at most one half. Used by
// the instance-id table and the script and graphics caches.
//
// The owner chooses an empty key (and, to erase, a deleted key); neither is
// ever stored as a real key. Buckets are {key, value} of plain data, allocated
// under kMemSTL with 16-byte alignment.
// Threads: none of its own; the owner serialises use.
// Failures: a rebuild that cannot get memory leaves the table as it was (the
// router has reported it); an insertion then stops the process rather than
// overfill the table.

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// Robert Jenkins' 32-bit integer hash.
inline uint32_t OpenHashMapHash(uint32_t a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

template <typename Key, typename Value>
class OpenHashMap
{
    static_assert(sizeof(Key) == 4 && std::is_integral_v<Key>, "keys are 32-bit integers");
    static_assert(std::is_trivially_copyable_v<Value>, "values are plain data");

public:
    struct value_type
    {
        Key first;
        Value second;
    };

    static constexpr size_t kMinBuckets = 32;

    class Iterator
    {
    public:
        Iterator() = default;
        Iterator(const OpenHashMap* map, value_type* bucket, value_type* end) : m_Map(map), m_Bucket(bucket), m_End(end)
        {
        }
        value_type& operator*() const { return *m_Bucket; }
        value_type* operator->() const { return m_Bucket; }
        Iterator& operator++()
        {
            ++m_Bucket;
            SkipEmpty();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_Bucket == other.m_Bucket; }
        bool operator!=(const Iterator& other) const { return m_Bucket != other.m_Bucket; }

        // Past empty buckets and, when erasing is in use and something was
        // erased, past deleted buckets.
        void SkipEmpty()
        {
            const bool skipDeleted = m_Map->m_UsesDeleted && m_Map->m_DeletedCount != 0;
            while (m_Bucket != m_End &&
                   (m_Bucket->first == m_Map->m_EmptyBucket.first ||
                    (skipDeleted && m_Bucket->first == m_Map->m_DeletedKey)))
                ++m_Bucket;
        }

    private:
        friend class OpenHashMap;
        const OpenHashMap* m_Map = nullptr;
        value_type* m_Bucket = nullptr;
        value_type* m_End = nullptr;
    };
    typedef Iterator iterator;

    explicit OpenHashMap(Key emptyKey)
    {
        m_EmptyBucket.first = emptyKey;
        m_EmptyBucket.second = Value();
        ResizeBuckets(kMinBuckets);
    }
    OpenHashMap(Key emptyKey, Key deletedKey) : OpenHashMap(emptyKey) { set_deleted_key(deletedKey); }
    OpenHashMap(const OpenHashMap&) = delete;
    OpenHashMap& operator=(const OpenHashMap&) = delete;
    ~OpenHashMap() { FreeBuckets(m_Buckets); }

    // Erasing needs a deleted key, chosen once by the owner.
    void set_deleted_key(Key key)
    {
        m_UsesDeleted = 1;
        m_DeletedKey = key;
    }

    iterator begin() const
    {
        Iterator it(this, m_Buckets, m_Buckets + m_BucketCount);
        it.SkipEmpty();
        return it;
    }
    iterator end() const { return Iterator(this, m_Buckets + m_BucketCount, m_Buckets + m_BucketCount); }

    size_t size() const { return m_ElementCount - m_DeletedCount; }
    bool empty() const { return size() == 0; }
    size_t bucket_count() const { return m_BucketCount; }

    iterator Find(const Key& key) const
    {
        if (size() == 0)
            return end();
        const Probe probe = FindPosition(key);
        if (!probe.found)
            return end();
        return Iterator(this, m_Buckets + probe.bucket, m_Buckets + m_BucketCount);
    }

    // The existing element ({it, false}) or the item stored in the slot found
    // ({it, true}). Makes no room: callers go through insert or ReserveFor.
    std::pair<iterator, bool> FindOrInsertPosition(const value_type& item)
    {
        const Probe probe = FindPosition(item.first);
        value_type* bucket = m_Buckets + probe.bucket;
        if (probe.found)
            return {Iterator(this, bucket, m_Buckets + m_BucketCount), false};
        if (m_UsesDeleted && m_DeletedCount != 0 && bucket->first == m_DeletedKey)
            --m_DeletedCount;
        else
            ++m_ElementCount;
        *bucket = item;
        return {Iterator(this, bucket, m_Buckets + m_BucketCount), true};
    }

    std::pair<iterator, bool> insert(const value_type& item)
    {
        if (!ReserveFor(1, 0))
            __builtin_trap(); // no memory to keep the load at one half: probing would never end
        return FindOrInsertPosition(item);
    }
    std::pair<iterator, bool> insert(Key key, const Value& value) { return insert(value_type{key, value}); }
    Value& operator[](Key key) { return insert(key, Value()).first->second; }

    // Marks the element's bucket deleted; 1 when the key was present.
    size_t erase(Key key)
    {
        OLVEX_ASSERT_MSG(m_UsesDeleted, "OpenHashMap: erase needs a deleted key");
        if (!m_UsesDeleted)
            return 0;
        iterator it = Find(key);
        if (it == end())
            return 0;
        erase(it);
        return 1;
    }
    void erase(iterator it)
    {
        it.m_Bucket->first = m_DeletedKey;
        it.m_Bucket->second = Value();
        ++m_DeletedCount;
        m_ConsiderShrink = 1;
    }

    void clear()
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
            m_Buckets[i] = m_EmptyBucket;
        m_ElementCount = 0;
        m_DeletedCount = 0;
        m_ConsiderShrink = 0;
    }

    // Makes room for delta more elements before a series of insertions,
    // shrinking first when erasing left the table sparse. False when a needed
    // rebuild could not get memory (the table is unchanged).
    bool ReserveFor(size_t delta, size_t minBuckets)
    {
        if (m_ConsiderShrink)
        {
            m_ConsiderShrink = 0;
            const size_t live = size();
            if (live < m_ShrinkThreshold && m_BucketCount > kMinBuckets)
            {
                size_t count = m_BucketCount / 2;
                while (count > kMinBuckets && static_cast<double>(live) < count * 0.2)
                    count /= 2;
                Rebuild(*this, count);
            }
        }
        if (minBuckets < m_BucketCount && m_ElementCount + delta <= m_GrowThreshold)
            return true;
        if (BucketsFor(m_ElementCount + delta, minBuckets) <= m_BucketCount)
            return true;
        return Rebuild(*this, BucketsFor(size() + delta, minBuckets));
    }

    // Replaces this table by a copy of source's live elements in at least
    // minBuckets buckets (deleted buckets are dropped).
    bool Rebuild(const OpenHashMap& source, size_t minBuckets)
    {
        OpenHashMap fresh(source.m_EmptyBucket.first);
        if (fresh.m_Buckets == nullptr)
            return false;
        if (source.m_UsesDeleted)
            fresh.set_deleted_key(source.m_DeletedKey);
        const size_t count = BucketsFor(source.size(), minBuckets < kMinBuckets ? kMinBuckets : minBuckets);
        if (count != fresh.m_BucketCount && !fresh.ResizeBuckets(count))
            return false;
        for (iterator it = source.begin(); it != source.end(); ++it)
        {
            const size_t bucket = fresh.FindEmptyBucket(it->first);
            fresh.m_Buckets[bucket] = *it;
            ++fresh.m_ElementCount;
        }
        Swap(fresh);
        return true;
    }

    void Swap(OpenHashMap& other)
    {
        std::swap(m_DeletedCount, other.m_DeletedCount);
        std::swap(m_UsesDeleted, other.m_UsesDeleted);
        std::swap(m_DeletedKey, other.m_DeletedKey);
        std::swap(m_EmptyBucket, other.m_EmptyBucket);
        std::swap(m_Buckets, other.m_Buckets);
        std::swap(m_BucketCount, other.m_BucketCount);
        std::swap(m_ElementCount, other.m_ElementCount);
        ResetThresholds();
        other.ResetThresholds();
    }

    // Drops every element and returns to 32 empty buckets.
    void Reset()
    {
        if (m_BucketCount != kMinBuckets)
            ResizeBuckets(kMinBuckets);
        clear();
        ResetThresholds();
    }

    // A fresh array of count empty buckets; the elements are dropped. False
    // (nothing changed) when no memory.
    bool ResizeBuckets(size_t count)
    {
        void* block = LabelAlloc(count * sizeof(value_type), kMemSTL, 0, 16, __FILE__, __LINE__);
        if (block == nullptr)
            return false;
        FreeBuckets(m_Buckets);
        m_Buckets = static_cast<value_type*>(block);
        m_BucketCount = count;
        clear();
        ResetThresholds();
        return true;
    }

private:
    struct Probe
    {
        size_t bucket;
        bool found;
    };

    // The smallest power of two, at least 32 and minBuckets, for which
    // elements < half of it.
    static size_t BucketsFor(size_t elements, size_t minBuckets)
    {
        size_t count = kMinBuckets;
        while (count < minBuckets || static_cast<double>(elements) >= count * 0.5)
            count *= 2;
        return count;
    }

    Probe FindPosition(Key key) const
    {
        const size_t mask = m_BucketCount - 1;
        const bool useDeleted = m_UsesDeleted && m_DeletedCount != 0;
        size_t bucket = OpenHashMapHash(static_cast<uint32_t>(key)) & mask;
        size_t firstDeleted = SIZE_MAX;
        for (size_t step = 1;; ++step)
        {
            const Key found = m_Buckets[bucket].first;
            if (found == m_EmptyBucket.first)
                return {firstDeleted != SIZE_MAX ? firstDeleted : bucket, false};
            if (useDeleted && found == m_DeletedKey)
            {
                if (firstDeleted == SIZE_MAX)
                    firstDeleted = bucket;
            }
            else if (found == key)
                return {bucket, true};
            bucket = (bucket + step) & mask;
        }
    }

    size_t FindEmptyBucket(Key key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t bucket = OpenHashMapHash(static_cast<uint32_t>(key)) & mask;
        for (size_t step = 1; m_Buckets[bucket].first != m_EmptyBucket.first; ++step)
            bucket = (bucket + step) & mask;
        return bucket;
    }

    void ResetThresholds()
    {
        m_GrowThreshold = static_cast<size_t>(m_BucketCount * 0.5);
        m_ShrinkThreshold = static_cast<size_t>(m_BucketCount * 0.2);
        m_ConsiderShrink = 0;
    }

    static void FreeBuckets(value_type* buckets)
    {
        if (buckets != nullptr)
            LabelFree(buckets, kMemSTL);
    }

    size_t m_DeletedCount = 0;
    uint8_t m_UsesDeleted = 0;
    Key m_DeletedKey = Key();
    value_type m_EmptyBucket;
    value_type* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_ElementCount = 0; // live plus deleted buckets
    size_t m_ShrinkThreshold = 0;
    size_t m_GrowThreshold = 0;
    uint8_t m_ConsiderShrink = 0;
};
