#pragma once
// Stored maps: a map as the serializers see it, an array typed "map" of "pair" elements
// {first, second}, held as its pairs in stored order. Readers resize the array before they read
// its elements, so `WasRead` tells a map that was absent from the stored data (a converting read
// leaves it untouched) from one stored empty; every element starts from its default value.

#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>
#include <type_traits>
#include <vector>

// One entry of a stored map.
template <class K, class V>
struct StoredPair
{
    K first{};
    V second{};
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

template <class P>
class StoredMap : public std::vector<P>
{
public:
    // Hides the vector's resize: every reader sizes the array through it.
    void resize(size_t count)
    {
        m_WasRead = true;
        std::vector<P>::resize(count);
    }
    bool WasRead() const { return m_WasRead; }

private:
    bool m_WasRead = false;
};
template <class P>
struct TransferArrayTraits<StoredMap<P>> : std::true_type
{
    using Element = P;
    static constexpr const char* kTypeName = "map";
};
