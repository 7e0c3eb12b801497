#pragma once
// The converting read: reads an object whose stored layout (its stored TypeTree) differs from
// the layout the running class bodies produce. Bodies ask for each field by name; the serializer
// walks the stored tree beside the stored bytes, computes the absolute position of the field and
// answers whether it is absent (0), readable in place (2), a composite to descend into (1), or a
// primitive of another type (-1, with the converter for the pair when one is registered).
// Nothing is read sequentially across fields.
//
// Absent fields and type pairs without a converter keep the destination's value; reads outside
// the object's bytes take the block reader's out-of-range path. Stored counts are bounded by the
// bytes left in the object before anything is resized.
// Threads: one serializer per object and thread; the converter table is written at start-up
// (persistent manager construction) and emptied at shutdown only.

#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <climits>

class ConvertingReadSerializer;
typedef void ConversionFunction(void* destination, ConvertingReadSerializer& transfer);

enum ConvertingFieldAnswer
{
    kFieldAbsent = 0,
    kFieldComposite = 1,
    kFieldFixed = 2,
    kFieldConvert = -1,
};

class ConvertingReadSerializer
{
public:
    struct FieldEntry
    {
        int node;
        const char* expectedType;
        size_t start;
        int expectedVersion;
        int searchNode;
        size_t searchPosition;
    };
    struct ElementEntry
    {
        int index;
        int cachedIndex;
        size_t cachedPosition;
    };

    ConvertingReadSerializer();
    ConvertingReadSerializer(const ConvertingReadSerializer&) = delete;
    ConvertingReadSerializer& operator=(const ConvertingReadSerializer&) = delete;

    // Prepares one read; the caller then binds the reader to the same start and size.
    void Bind(TypeTreeIterator storedRoot, size_t objectStart, size_t objectSize, uint32_t options,
              MemoryLabel label = kMemSerialization);
    void SetRenameTable(const FieldRenameTable* table) { m_OwnRenames = table; }
    CacheBlockReader& GetCachedReader() { return m_Reader; }

    uint32_t GetFlags() const { return m_Options; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool NeedsByteSwap() const { return (m_Options & kSwapByteOrder) != 0; }
    void Align() {}

    int BeginField(const char* name, const char* expectedType, ConversionFunction** converter, bool acceptAnyType);
    void EndField() { m_Fields.pop_back(); }
    // 1 when stored (count replaced by the stored count when "size" is stored), 0 when absent.
    int BeginArray(const char* name, const char* typeName, int32_t& count);
    void EndArray()
    {
        m_Elements.pop_back();
        m_Fields.pop_back();
    }
    void SetCurrentTypeName(const char* typeName) { m_Fields.back().expectedType = typeName; }
    void SetVersion(int version) { m_Fields.back().expectedVersion = version; }
    bool IsCurrentVersion() const { return StoredVersion() == m_Fields.back().expectedVersion; }
    bool IsStoredVersion(int version) const { return StoredVersion() == version; }
    bool IsStoredVersionAtMost(int version) const { return StoredVersion() <= version; }
    // The stored byte count of a typeless block (0 when absent); the array is closed at once.
    size_t BeginTypelessData(const char* name);
    void TypelessDataBytes(size_t count, void* destination);
    void SkipNode(int node, size_t& position);

    const FieldEntry& CurrentField() const { return m_Fields.back(); }
    TypeTreeIterator CurrentNode() const { return TypeTreeIterator(m_Stored, m_Fields.back().node); }
    size_t BytesLeftAt(size_t position) const { return m_End > position ? m_End - position : 0; }

    // The current field's stored value, in the stored width, byte-reversed under the swap option.
    template <class T>
    void ReadStoredValue(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            m_Reader.ReadValueAt(byte, m_Fields.back().start);
            value = byte != 0;
            return;
        }
        m_Reader.ReadValueAt(value, m_Fields.back().start);
        if (NeedsByteSwap())
            ByteSwapValue(value);
    }

    template <class T>
    void TransferRoot(T& object, const char* className, uint32_t = 0)
    {
        if (BeginField("Base", className, nullptr, false) == 0)
            return;
        object.Transfer(*this);
        EndField();
    }

    template <class T>
    void Transfer(T& value, const char* name, uint32_t = 0)
    {
        ConversionFunction* converter = nullptr;
        const char* typeName;
        std::string pptrName;
        if constexpr (TransferPrimitive<T>)
            typeName = PrimitiveTypeName<T>::value;
        else if constexpr (kIsTransferString<T>)
            typeName = "string";
        else if constexpr (kIsTransferArray<T>)
            typeName = "vector";
        else if constexpr (kIsPPtr<T>)
        {
            pptrName = PPtrTypeNameOf<typename IsPPtr<T>::Target>();
            typeName = pptrName.c_str();
        }
        else
            typeName = T::GetTypeString();
        // Containers and references are matched by shape, not by their exact stored type name.
        const bool acceptAny = kIsTransferArray<T> || kIsPPtr<T>;
        const int answer = BeginField(name, typeName, TransferPrimitive<T> ? &converter : nullptr, acceptAny);
        if (answer == kFieldAbsent)
            return;
        TransferOpenField(value, answer, converter);
        EndField();
    }

private:
    template <class T>
    void TransferOpenField(T& value, int answer, ConversionFunction* converter)
    {
        if constexpr (TransferPrimitive<T>)
        {
            if (answer > 0)
                ReadStoredValue(value);
            else if (converter != nullptr)
                converter(&value, *this);
        }
        else if constexpr (kIsTransferString<T>)
        {
            if (answer > 0)
                TransferStringBody(value);
        }
        else if constexpr (kIsTransferArray<T>)
        {
            if (answer > 0)
                TransferArrayBody(value);
        }
        else if constexpr (kIsPPtr<T>)
        {
            LocalSerializedObjectIdentifier local{0, 0};
            Transfer(local.m_FileID, "m_FileID");
            Transfer(local.m_PathID, "m_PathID");
            if (m_Options & kFileReferences)
            {
                InstanceID id = 0;
                TransferLocalIdentifierToInstanceID(local, id);
                value.SetInstanceID(id);
            }
            else
                value.SetInstanceID(local.m_FileID);
        }
        else
        {
            if (answer > 0)
                value.Transfer(*this);
        }
    }

    template <class S>
    void TransferStringBody(S& value)
    {
        int32_t count = static_cast<int32_t>(value.size());
        if (BeginArray("Array", "Array", count) == 0)
            return;
        AdoptMemoryLabelIfEmpty(value, m_Label);
        value.resize(static_cast<size_t>(count));
        TransferElements(value.data(), static_cast<size_t>(count));
        EndArray();
    }

    template <class C>
    void TransferArrayBody(C& container)
    {
        int32_t count = static_cast<int32_t>(container.size());
        if (BeginArray("Array", "Array", count) == 0)
            return;
        AdoptMemoryLabelIfEmpty(container, m_Label);
        ResizeTransferArray(container, static_cast<size_t>(count));
        if (count != 0)
            TransferElements(&container[0], static_cast<size_t>(count));
        EndArray();
    }

    // Elements as "data": the first one decides; a fixed primitive match reads all of them at
    // computed positions, anything else goes element by element.
    template <class E>
    void TransferElements(E* elements, size_t count)
    {
        if (count == 0)
            return;
        if constexpr (TransferPrimitive<E>)
        {
            ConversionFunction* converter = nullptr;
            const int answer = BeginField("data", PrimitiveTypeName<E>::value, &converter, false);
            if (answer == kFieldAbsent)
                return;
            if (answer == kFieldFixed)
            {
                const size_t first = m_Fields.back().start;
                const size_t size = sizeof(E);
                for (size_t i = 0; i < count; ++i)
                {
                    m_Fields.back().start = first + i * size;
                    ReadStoredValue(elements[i]);
                }
                m_Elements.back().index = static_cast<int>(count);
                EndField();
                return;
            }
            TransferOpenField(elements[0], answer, converter);
            EndField();
        }
        else
            Transfer(elements[0], "data");
        for (size_t i = 1; i < count; ++i)
            Transfer(elements[i], "data");
    }

    int StoredVersion() const { return m_Stored->Node(m_Fields.back().node).m_Version; }
    bool MatchesName(int node, const char* name, const FieldRenameTable::Set& own,
                     const FieldRenameTable::Set& global) const;
    int32_t ReadInt32At(size_t position);

    uint32_t m_Options = 0;
    MemoryLabel m_Label = kMemSerialization;
    const TypeTree* m_Stored = nullptr;
    int m_StoredRoot = 0;
    size_t m_Start = 0;
    size_t m_End = 0;
    const FieldRenameTable* m_OwnRenames = nullptr;
    dynamic_array<FieldEntry> m_Fields{kMemSerialization};
    dynamic_array<ElementEntry> m_Elements{kMemSerialization};
    CacheBlockReader m_Reader;
};

// The converter table, keyed by (stored type name, expected type name).
ConversionFunction* FindPrimitiveConverter(const char* storedType, const char* expectedType);
void RegisterPrimitiveConverter(const char* storedType, const char* expectedType, ConversionFunction* converter);
void ClearPrimitiveConverters();
// The engine's 75 pairs, in registration order.
void RegisterPrimitiveConverters();
// Pairs in the order they were registered (first registration keeps its place on replacement).
size_t PrimitiveConverterCount();
void GetPrimitiveConverterPair(size_t index, const char** storedType, const char** expectedType);

// A "TypelessData" block (int32 byte count, the bytes, padding to 4) under `name`, for every kind:
// described, written from (bytes, count), or read into what prepare(stored count) answers
// (skipped when it answers null). Answers where the bytes were read to (null otherwise).
template <class TransferFunction, class Prepare>
uint8_t* TransferTypelessBytes(TransferFunction& transfer, const char* name, uint32_t metaFlags, const uint8_t* bytes,
                               size_t count, Prepare prepare)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeSerializer>)
        transfer.BeginTypelessData(nullptr, name, metaFlags);
    else if constexpr (std::is_same_v<TransferFunction, DirectWriteSerializer>)
    {
        transfer.BeginTypelessData(count);
        transfer.TypelessDataBytes(count, bytes);
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer> ||
                       std::is_same_v<TransferFunction, DirectReadSerializer> ||
                       std::is_same_v<TransferFunction, SwappedReadSerializer>)
    {
        size_t stored;
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
            stored = transfer.BeginTypelessData(name);
        else
            stored = transfer.BeginTypelessData();
        uint8_t* destination = prepare(stored);
        transfer.TypelessDataBytes(stored, destination);
        return destination;
    }
    return nullptr;
}
