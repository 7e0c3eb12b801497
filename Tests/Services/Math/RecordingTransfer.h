/*
 * Transfer picks a branch by the type of the value and calls itself for array elements, while a
 * composite calls back into it for its own members. Two stacks follow the nesting: m_Path supplies
 * the dotted prefix of each record, and m_Open tells SetVersion which record it belongs to.
 * position advances alike in both directions, so Align pads a writer and a reader at the same
 * places.
 */
#pragma once
// A small transfer function for the tests: records every field it is handed
// (path, type, meta flags, version) and writes or reads a flat byte stream the
// way the sequential serializers do (native order, or every primitive reversed).

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "Services/Containers/DynamicArray.h"

class RecordingTransfer
{
public:
    struct Field
    {
        std::string path;
        std::string type;
        std::uint32_t metaFlags;
        int version;
    };

    static RecordingTransfer Writer() { return RecordingTransfer(false, false, {}); }
    // swapped matters only here: reading reverses each primitive, while a writer emits native
    // order.
    static RecordingTransfer Reader(std::vector<std::uint8_t> bytes, bool swapped = false)
    {
        return RecordingTransfer(true, swapped, std::move(bytes));
    }

    std::vector<Field> fields;
    std::vector<std::uint8_t> bytes;
    size_t position = 0;

    bool IsReading() const { return m_Reading; }
    bool NeedsByteSwap() const { return m_Swapped; }

    template <class T>
    void Transfer(T& value, const char* name, std::uint32_t metaFlags)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            Record(name, PrimitiveName<T>(), metaFlags);
            Primitive(value);
        }
        else if constexpr (IsArray<T>::value)
        {
            Record(name, "vector", metaFlags);
            m_Path.push_back(name);
            // When reading, this first value is overwritten by the transfer of "size". The resize
            // must follow that and precede the loop, which then fills the new elements; an empty
            // array records only itself and its size.
            std::int32_t count = static_cast<std::int32_t>(value.size());
            Transfer(count, "size", 0);
            if (m_Reading)
                value.resize_initialized(static_cast<size_t>(count), typename T::value_type());
            for (auto& element : value)
                Transfer(element, "data", 0);
            m_Path.pop_back();
        }
        else
        {
            Record(name, T::GetTypeString(), metaFlags);
            // An index is kept, not a pointer, because nested records grow fields and may move its
            // storage.
            const size_t node = fields.size() - 1;
            m_Path.push_back(name);
            m_Open.push_back(node);
            value.Transfer(*this);
            m_Open.pop_back();
            m_Path.pop_back();
        }
    }

    // Applies to the innermost open composite; once a nested one has returned, the enclosing one
    // is the target again. Without a call the version stays 1.
    void SetVersion(int version)
    {
        if (m_Open.empty())
            throw std::logic_error("SetVersion outside a composite field");
        fields[m_Open.back()].version = version;
    }

    // Pads to a multiple of four: position 5 takes three bytes, position 8 none. A reader skips
    // the padding without looking at its values.
    void Align()
    {
        Record("<align>", "", 0);
        while (position % 4 != 0)
        {
            if (m_Reading)
                Check(1);
            else
                bytes.push_back(0);
            ++position;
        }
    }

    // Gives the first match, so "points.data" finds only the first element of an array. The
    // pointer does not survive a later record that reallocates fields.
    const Field* Find(const std::string& path) const
    {
        for (const Field& f : fields)
            if (f.path == path)
                return &f;
        return nullptr;
    }

private:
    RecordingTransfer(bool reading, bool swapped, std::vector<std::uint8_t> data)
        : bytes(std::move(data)), m_Reading(reading), m_Swapped(swapped)
    {
    }

    // Other containers fall through to the composite branch and would need GetTypeString and
    // Transfer.
    template <class T>
    struct IsArray : std::false_type
    {
    };
    template <class T>
    struct IsArray<dynamic_array<T>> : std::true_type
    {
    };

    // The final assertion depends on T, so it fires only when an unlisted arithmetic type such as
    // double is transferred.
    template <class T>
    static const char* PrimitiveName()
    {
        if constexpr (std::is_same_v<T, float>)
            return "float";
        else if constexpr (std::is_same_v<T, std::int32_t>)
            return "int";
        else if constexpr (std::is_same_v<T, std::uint32_t>)
            return "unsigned int";
        else if constexpr (std::is_same_v<T, std::uint16_t>)
            return "UInt16";
        else if constexpr (std::is_same_v<T, std::uint8_t>)
            return "UInt8";
        else
            static_assert(sizeof(T) == 0, "primitive without a type name");
    }

    void Record(const char* name, const char* type, std::uint32_t metaFlags)
    {
        std::string path;
        for (const std::string& p : m_Path)
            path += p + ".";
        fields.push_back({path + name, type, metaFlags, 1});
    }

    void Check(size_t n)
    {
        if (position + n > bytes.size())
            throw std::out_of_range("read past the end of the stream");
    }

    template <class T>
    void Primitive(T& value)
    {
        std::uint8_t raw[sizeof(T)];
        if (m_Reading)
        {
            // Checked before the copy, so a short stream throws with value and position unchanged.
            Check(sizeof(T));
            std::memcpy(raw, bytes.data() + position, sizeof(T));
            if (m_Swapped)
                Reverse(raw, sizeof(T));
            std::memcpy(&value, raw, sizeof(T));
        }
        else
        {
            std::memcpy(raw, &value, sizeof(T));
            bytes.insert(bytes.end(), raw, raw + sizeof(T));
        }
        position += sizeof(T);
    }

    static void Reverse(std::uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n / 2; ++i)
            std::swap(p[i], p[n - 1 - i]);
    }

    bool m_Reading;
    bool m_Swapped;
    std::vector<std::string> m_Path;
    std::vector<size_t> m_Open;
};
