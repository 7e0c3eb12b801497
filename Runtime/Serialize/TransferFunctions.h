#pragma once
// The serializer kinds that run a class's transfer body: type-tree generation, the streamed
// direct and byte-swapped reads, the streamed write, and the reference remap. The converting
// read lives in ConvertingRead.h.
//
// Stream forms: primitives in their width; strings and arrays as an int32 count then the
// elements (a string aligns to 4 after its bytes); references as int32 file id + int64 path id
// (12 bytes, no padding); typeless blocks as an int32 byte count, the bytes, padding to 4.
// Counts read from data are bounded by the bytes left in the object before anything is
// allocated; a count that cannot fit takes the reader's out-of-range path (logged once, zeros).
//
// Threads: a serializer is a stack object of one thread, used for one object.

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

// ================================================================ type trees

class TypeTreeSerializer
{
public:
    TypeTreeSerializer(TypeTree& tree, uint32_t options, const void* objectBase, size_t objectSize)
        : m_Tree(tree), m_Options(options), m_ObjectBase(static_cast<const uint8_t*>(objectBase)), m_ObjectSize(objectSize)
    {
    }
    // The managed field block of a script behaviour: offsets inside it get the top bit.
    void SetSecondRange(const void* base, size_t size)
    {
        m_SecondBase = static_cast<const uint8_t*>(base);
        m_SecondSize = size;
    }

    uint32_t GetFlags() const { return m_Options; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool NeedsByteSwap() const { return false; }

    void BeginField(const char* name, const char* typeName, const void* address, uint32_t metaFlags);
    void EndField();
    void BeginArray(const char* name, const char* typeName, const void* countAddress, uint32_t metaFlags);
    void EndArray();
    void SetVersion(int version) { Current().m_Version = static_cast<uint16_t>(version); }
    void Align();
    void BeginTypelessData(const void* countAddress, const char* name, uint32_t metaFlags);
    void TypelessDataBytes(size_t, const void*) {}
    // Sets the byte size of the current node (primitive fields).
    void SetCurrentByteSize(int32_t size) { Current().m_ByteSize = size; }
    // ORs flags into the current node's own flags (a value type marking the node of its field);
    // the nodes opened below it afterwards inherit them as usual.
    void AddCurrentMetaFlags(uint32_t flags) { Current().m_MetaFlag |= flags; }

    // The root node "Base" typed with the class name, around the class body.
    template <class T>
    void TransferRoot(T& object, const char* className, uint32_t metaFlags = 0)
    {
        BeginField("Base", className, &object, metaFlags);
        object.Transfer(*this);
        EndField();
    }

    template <class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
    {
        if constexpr (TransferPrimitive<T>)
        {
            BeginField(name, PrimitiveTypeName<T>::value, &value, metaFlags);
            SetCurrentByteSize(sizeof(T));
            EndField();
        }
        else if constexpr (kIsTransferString<T>)
        {
            BeginField(name, "string", &value, metaFlags);
            BeginArray("Array", "Array", nullptr, metaFlags);
            BeginField("data", "char", nullptr, metaFlags);
            SetCurrentByteSize(1);
            EndField();
            EndArray();
            Align();
            EndField();
        }
        else if constexpr (kIsTransferArray<T>)
        {
            BeginField(name, TransferContainerTypeName<T>(), &value, metaFlags);
            BeginArray("Array", "Array", nullptr, metaFlags);
            typename TransferArrayTraits<T>::Element element{};
            const uint8_t* base = m_ObjectBase;
            m_ObjectBase = nullptr; // the element is a local: it has no place in the object
            Transfer(element, "data", metaFlags);
            m_ObjectBase = base;
            EndArray();
            EndField();
        }
        else if constexpr (kIsPPtr<T>)
        {
            const std::string typeName = PPtrTypeNameOf<typename IsPPtr<T>::Target>();
            BeginField(name, typeName.c_str(), &value, metaFlags);
            BeginField("m_FileID", "int", nullptr, 1);
            SetCurrentByteSize(4);
            EndField();
            BeginField("m_PathID", "SInt64", nullptr, 1);
            SetCurrentByteSize(8);
            EndField();
            EndField();
        }
        else
        {
            BeginField(name, T::GetTypeString(), &value, metaFlags);
            value.Transfer(*this);
            EndField();
        }
    }

private:
    TypeTreeNode& Current() { return m_Tree.Node(m_Current); }

    TypeTree& m_Tree;
    uint32_t m_Options;
    const uint8_t* m_ObjectBase;
    size_t m_ObjectSize;
    const uint8_t* m_SecondBase = nullptr;
    size_t m_SecondSize = 0;
    int m_Current = -1;
    int32_t m_NextIndex = 0;
};

// Builds the tree of a value whose body is a transfer template; the root is "Base".
template <class T>
void GenerateTypeTreeOf(T& object, const char* className, TypeTree& tree, uint32_t options)
{
    tree.Reset();
    TypeTreeSerializer serializer(tree, options, &object, sizeof(T));
    serializer.TransferRoot(object, className);
}

// ================================================================ streamed reads

template <bool kSwap>
class StreamedReadSerializer
{
public:
    static constexpr bool kIsStreamedReader = true;

    explicit StreamedReadSerializer(uint32_t options, MemoryLabel label = kMemSerialization)
        : m_Options(options), m_Label(label)
    {
    }

    CacheBlockReader& GetCachedReader() { return m_Reader; }
    uint32_t GetFlags() const { return m_Options; }
    // A serializer kept for many objects takes each one's flags.
    void SetFlags(uint32_t options) { m_Options = options; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool NeedsByteSwap() const { return kSwap; }
    void SetVersion(int) {}
    void Align() { m_Reader.Align4(); }
    void ReadRawBytes(void* destination, size_t count) { m_Reader.Read(destination, count); }

    template <class T>
    void ReadPrimitive(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            m_Reader.ReadValue(byte); // any non-zero byte is true; a bool never holds another value
            value = byte != 0;
            return;
        }
        m_Reader.ReadValue(value);
        if constexpr (kSwap)
            ByteSwapValue(value);
    }

    // A count read from the data, or 0 with the out-of-range path taken when `count` elements of
    // at least `elementSize` bytes cannot fit in what is left of the object.
    size_t ReadCount(size_t elementSize)
    {
        int32_t count = 0;
        ReadPrimitive(count);
        const size_t position = m_Reader.GetPosition();
        const size_t left = m_Reader.GetRangeEnd() > position ? m_Reader.GetRangeEnd() - position : 0;
        const size_t need = count < 0 ? SIZE_MAX : static_cast<size_t>(count) * (elementSize == 0 ? 1 : elementSize);
        if (m_Reader.HasFailed() || need > left)
        {
            m_Reader.CheckBounds(position, left + 1);
            return 0;
        }
        return static_cast<size_t>(count);
    }

    size_t BeginTypelessData()
    {
        return ReadCount(1);
    }
    // Reads the bytes (skips them without a destination) and aligns; a zero count does nothing.
    void TypelessDataBytes(size_t count, void* destination)
    {
        if (count == 0)
            return;
        if (destination != nullptr)
            m_Reader.Read(destination, count);
        else
            m_Reader.Skip(count);
        m_Reader.Align4();
    }

    template <class T>
    void TransferRoot(T& object, const char*, uint32_t = 0)
    {
        object.Transfer(*this);
    }

    template <class T>
    void Transfer(T& value, const char* = nullptr, uint32_t = 0)
    {
        if constexpr (TransferPrimitive<T>)
            ReadPrimitive(value);
        else if constexpr (kIsTransferString<T>)
        {
            if (ConsumeResourceImageSlot())
                return;
            const size_t count = ReadCount(1);
            AdoptMemoryLabelIfEmpty(value, m_Label);
            value.resize(count);
            if (count != 0)
                m_Reader.Read(value.data(), count);
            m_Reader.Align4();
        }
        else if constexpr (kIsTransferArray<T>)
            TransferArray(value);
        else if constexpr (kIsPPtr<T>)
        {
            // Answered by value: the identifier goes to memory only when the hooks are asked.
            LocalSerializedObjectIdentifier local;
            if (!m_Reader.ReadValuesInBlock(local.m_FileID, local.m_PathID)) [[unlikely]]
                local = ReadReferenceAcrossBlocks();
            if constexpr (kSwap)
            {
                ByteSwapValue(local.m_FileID);
                ByteSwapValue(local.m_PathID);
            }
            value.SetInstanceID((m_Options & kFileReferences) ? TranslateReference(local) : local.m_FileID);
        }
        else
            value.Transfer(*this);
    }

    // References of the file to its own objects inside the window are worked out here, without
    // the hooks; the caller sets it only while the hooks would answer the same (see
    // LocalIdentifierWindow). A window of count 0, the default, sends every reference to them.
    void SetReferenceWindow(const LocalIdentifierWindow& window) { m_Window = window; }

private:
    InstanceID TranslateReference(LocalSerializedObjectIdentifier local) const
    {
        // Local identifier 0 (no object) wraps round to the top and falls outside every window.
        if (local.m_FileID == 0 && static_cast<uint64_t>(local.m_PathID) - 1 < m_Window.count) [[likely]]
            return static_cast<InstanceID>(m_Window.base + 2 * local.m_PathID);
        // The hooks take the identifier's address: a copy of its own keeps the one above in registers.
        const LocalSerializedObjectIdentifier asked = local;
        return TransferLocalIdentifierToInstanceID(asked);
    }
    // A reference whose two fields are not both in the block (or in the range): read field by
    // field, each zero when it cannot be read.
    [[gnu::noinline]] LocalSerializedObjectIdentifier ReadReferenceAcrossBlocks()
    {
        LocalSerializedObjectIdentifier local{0, 0};
        m_Reader.ReadValue(local.m_FileID);
        m_Reader.ReadValue(local.m_PathID);
        return local;
    }

    // A string or non-numeric array read while an image is selected consumes its {count, offset}
    // pair and stays as it was.
    bool ConsumeResourceImageSlot()
    {
        if (m_Reader.GetActiveResourceImage() == nullptr)
            return false;
        int32_t pair[2];
        ReadPrimitive(pair[0]);
        ReadPrimitive(pair[1]);
        m_Reader.SetActiveResourceImage(nullptr);
        return true;
    }

    template <class C>
    void TransferArray(C& container)
    {
        using E = typename TransferArrayTraits<C>::Element;
        if constexpr (TransferPrimitive<E> && std::is_same_v<C, dynamic_array<E>>)
        {
            if (m_Reader.GetActiveResourceImage() != nullptr)
            {
                int32_t count = 0, offset = 0;
                ReadPrimitive(count);
                ReadPrimitive(offset);
                const size_t bytes = count < 0 || offset < 0 ? SIZE_MAX : static_cast<size_t>(count) * sizeof(E);
                uint8_t* data = bytes == SIZE_MAX ? nullptr : m_Reader.GetResourceImageData(static_cast<size_t>(offset), bytes);
                if (data != nullptr)
                {
                    AdoptMemoryLabelIfEmpty(container, m_Label);
                    // Copied: the image belongs to the file, which may close while the object lives on.
                    if (!container.owns_data())
                        container.assign_external(nullptr, nullptr); // never copy into memory it only refers to
                    container.assign(reinterpret_cast<const E*>(data), reinterpret_cast<const E*>(data) + count);
                }
                m_Reader.SetActiveResourceImage(nullptr);
                return;
            }
        }
        else if (ConsumeResourceImageSlot())
            return;

        const size_t count = ReadCount(TransferPrimitive<E> ? sizeof(E) : 1);
        // An array read into an empty value belongs to the object being read.
        AdoptMemoryLabelIfEmpty(container, m_Label);
        ResizeTransferArray(container, count);
        if constexpr (TransferPrimitive<E> && !std::is_same_v<E, bool>)
        {
            if (count != 0)
                m_Reader.Read(container.data(), count * sizeof(E));
            if constexpr (kSwap)
                for (size_t i = 0; i < count; ++i)
                    ByteSwapValue(container[i]);
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
            {
                E& element = container[i];
                Transfer(element, "data");
            }
        }
    }

    uint32_t m_Options;
    MemoryLabel m_Label;
    CacheBlockReader m_Reader;
    LocalIdentifierWindow m_Window;
};

using DirectReadSerializer = StreamedReadSerializer<false>;
using SwappedReadSerializer = StreamedReadSerializer<true>;

// ================================================================ streamed write

class DirectWriteSerializer
{
public:
    explicit DirectWriteSerializer(uint32_t options) : m_Options(options) {}

    CacheBlockWriter& GetCachedWriter() { return m_Writer; }
    uint32_t GetFlags() const { return m_Options; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool NeedsByteSwap() const { return false; }
    void SetVersion(int) {}
    void Align() { m_Writer.Align4(); }

    void BeginTypelessData(size_t count) { m_Writer.WriteValue(static_cast<int32_t>(count)); }
    void TypelessDataBytes(size_t count, const void* source)
    {
        if (count == 0)
            return;
        m_Writer.Write(source, count);
        m_Writer.Align4();
    }

    template <class T>
    void TransferRoot(T& object, const char*, uint32_t = 0)
    {
        object.Transfer(*this);
    }

    template <class T>
    void Transfer(T& value, const char* = nullptr, uint32_t = 0)
    {
        if constexpr (TransferPrimitive<T>)
            m_Writer.WriteValue(value);
        else if constexpr (kIsTransferString<T>)
        {
            m_Writer.WriteValue(static_cast<int32_t>(value.size()));
            m_Writer.Write(value.data(), value.size());
            m_Writer.Align4();
        }
        else if constexpr (kIsTransferArray<T>)
        {
            using E = typename TransferArrayTraits<T>::Element;
            m_Writer.WriteValue(static_cast<int32_t>(value.size()));
            if constexpr (TransferPrimitive<E> && !std::is_same_v<E, bool>)
                m_Writer.Write(value.data(), value.size() * sizeof(E));
            else
                for (auto& element : value)
                    Transfer(element, "data");
        }
        else if constexpr (kIsPPtr<T>)
        {
            LocalSerializedObjectIdentifier local{value.GetInstanceID(), 0};
            if (m_Options & kFileReferences)
                TransferInstanceIDToLocalIdentifier(value.GetInstanceID(), local);
            m_Writer.WriteValue(local.m_FileID);
            m_Writer.WriteValue(local.m_PathID);
        }
        else
            value.Transfer(*this);
    }

private:
    uint32_t m_Options;
    CacheBlockWriter m_Writer;
};

// ================================================================ reference remap

class GenerateIDFunctor
{
public:
    virtual InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class ReferenceRemapSerializer
{
public:
    ReferenceRemapSerializer(uint32_t options, bool writeBack) : m_Options(options), m_WriteBack(writeBack)
    {
        m_MetaFlags.reserve(4);
        m_MetaFlags.push_back(0);
    }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    uint32_t GetFlags() const { return m_Options; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool NeedsByteSwap() const { return false; }
    void SetVersion(int) {}
    void Align() {}
    bool IsWritingBack() const { return m_WriteBack; }
    uint32_t GetMetaFlags() const { return m_MetaFlags.back(); }
    void PushMetaFlags(uint32_t flags) { m_MetaFlags.push_back(m_MetaFlags.back() | flags); }
    void PopMetaFlags() { m_MetaFlags.pop_back(); }

    template <class T>
    void RemapPPtr(PPtr<T>& reference, const char*, uint32_t metaFlags)
    {
        if (metaFlags != 0)
            PushMetaFlags(metaFlags);
        const InstanceID answer = m_Functor->GenerateInstanceID(reference.GetInstanceID(), GetMetaFlags());
        if (m_WriteBack)
            reference.SetInstanceID(answer);
        if (metaFlags != 0)
            PopMetaFlags();
    }

    template <class T>
    void TransferRoot(T& object, const char*, uint32_t = 0)
    {
        object.Transfer(*this);
    }

    template <class T>
    void Transfer(T& value, const char* name = nullptr, uint32_t metaFlags = 0)
    {
        if constexpr (TransferPrimitive<T> || kIsTransferString<T>)
            return;
        else if constexpr (kIsPPtr<T>)
            RemapPPtr(value, name, metaFlags);
        else if constexpr (kIsTransferArray<T>)
        {
            using E = typename TransferArrayTraits<T>::Element;
            if constexpr (!TransferPrimitive<E> && !kIsTransferString<E>)
            {
                if (metaFlags != 0)
                    PushMetaFlags(metaFlags);
                for (auto& element : value)
                    Transfer(element, "data");
                if (metaFlags != 0)
                    PopMetaFlags();
            }
        }
        else
        {
            if (metaFlags != 0)
                PushMetaFlags(metaFlags);
            value.Transfer(*this);
            if (metaFlags != 0)
                PopMetaFlags();
        }
    }

private:
    uint32_t m_Options;
    bool m_WriteBack;
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<uint32_t> m_MetaFlags{kMemSerialization};
};
