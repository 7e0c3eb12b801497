/*
 * Finds each field a class body asks for by walking the stored tree's siblings and adding up the
 * bytes they take. Open fields form the stack m_Fields and open arrays the stack m_Elements, so an
 * answer other than absent must be matched by EndField, and a BeginArray that answers 1 by
 * EndArray. Each field entry remembers where its last search ended, which makes reads in stored
 * order cheap. A separate table maps pairs of type names to functions that read the stored width
 * and cast it.
 */
#include "Runtime/Serialize/ConvertingRead.h"

#include "Services/Logging/Logging.h"

#include <cstring>

ConvertingReadSerializer::ConvertingReadSerializer()
{
    m_Fields.reserve(64);
    m_Elements.reserve(64);
}

// Keeps a pointer to the stored tree, which must outlive the read. Emptying the stacks makes the
// next BeginField open the root; a rename table set earlier stays in force.
void ConvertingReadSerializer::Bind(TypeTreeIterator storedRoot, size_t objectStart, size_t objectSize,
                                    uint32_t options, MemoryLabel label)
{
    m_Stored = storedRoot.Tree();
    m_StoredRoot = storedRoot.Index();
    m_Start = objectStart;
    m_End = objectStart + objectSize;
    m_Options = options;
    m_Label = label;
    m_Fields.clear();
    m_Elements.clear();
}

int32_t ConvertingReadSerializer::ReadInt32At(size_t position)
{
    int32_t value = 0;
    m_Reader.ReadValueAt(value, position);
    if (NeedsByteSwap())
        ByteSwapValue(value);
    return value;
}

// Advances position past one stored node without opening it, using sizes from the tree where they
// are fixed and counts from the data where they are not. From 100, an array of three 2-byte
// elements takes 4 bytes of count and 6 of data, reaching 110, and its align flag rounds that up
// to 112.
void ConvertingReadSerializer::SkipNode(int node, size_t& position)
{
    const TypeTreeNode& n = m_Stored->Node(node);
    // A fixed size is not enough when a descendant aligns: padding depends on where the node
    // starts, so such nodes are walked child by child.
    if (n.m_ByteSize != -1 && !(n.m_MetaFlag & kAnyChildUsesAlignBytesFlag))
        position += static_cast<size_t>(n.m_ByteSize);
    else if (n.m_IsArray)
    {
        const int32_t count = ReadInt32At(position);
        position += 4;
        const int sizeNode = m_Stored->FirstChildIndex(node);
        const int element = sizeNode >= 0 ? m_Stored->NextSiblingIndex(sizeNode) : -1;
        if (count < 0 || static_cast<size_t>(count) > BytesLeftAt(position))
        {
            // A count that cannot fit in the object is corrupt data: take the out-of-range path.
            m_Reader.CheckBounds(position, BytesLeftAt(position) + 1);
            position = m_End;
            return;
        }
        if (element >= 0 && count > 0)
        {
            const TypeTreeNode& e = m_Stored->Node(element);
            if (e.m_ByteSize == -1 || (e.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)))
            {
                for (int32_t i = 0; i < count && position < m_End; ++i)
                {
                    const size_t before = position;
                    SkipNode(element, position);
                    // An element that took no bytes read no count, so every later one takes none
                    // either: a crafted count must not cost time the bytes do not pay for.
                    if (position == before)
                        break;
                }
            }
            else
                position += static_cast<size_t>(count) * static_cast<size_t>(e.m_ByteSize);
        }
    }
    else
    {
        for (int child = m_Stored->FirstChildIndex(node); child >= 0; child = m_Stored->NextSiblingIndex(child))
            SkipNode(child, position);
    }
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~size_t(3);
}

bool ConvertingReadSerializer::MatchesName(int node, const char* name, const FieldRenameTable::Set& own,
                                           const FieldRenameTable::Set& global) const
{
    const char* stored = TypeTreeIterator(m_Stored, node).GetName();
    return std::strcmp(stored, name) == 0 || own.Contains(stored) || global.Contains(stored);
}

// Searches for one child of the current field, computes its position and opens it. An absent
// answer pushes nothing; every other answer leaves an entry on m_Fields, kFieldConvert with a null
// converter included.
int ConvertingReadSerializer::BeginField(const char* name, const char* expectedType, ConversionFunction** converter,
                                         bool acceptAnyType)
{
    if (converter != nullptr)
        *converter = nullptr;
    if (m_Fields.empty())
    {
        TypeTreeIterator root(m_Stored, m_StoredRoot);
        // A root under another name is logged but read all the same.
        if (std::strcmp(root.GetName(), name) != 0)
            ReportLogEntry("name != m_OldBaseType.Name ()", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        m_Fields.push_back(FieldEntry{m_StoredRoot, expectedType, m_Start, 1, m_Stored->FirstChildIndex(m_StoredRoot), m_Start});
        return kFieldComposite;
    }

    const FieldEntry parent = m_Fields.back();
    int match = -1;
    size_t position = parent.searchPosition;
    // The search starts at the last match, not after it, so repeated requests for "data" find the
    // element node at once.
    for (int node = parent.searchNode; node >= 0; node = m_Stored->NextSiblingIndex(node))
    {
        if (std::strcmp(TypeTreeIterator(m_Stored, node).GetName(), name) == 0)
        {
            match = node;
            break;
        }
        SkipNode(node, position);
    }
    if (match < 0)
    {
        // The second pass starts over at the first child and also accepts renames. With a, b, c
        // stored, asking for c and then b fails going forward from c and succeeds here.
        const FieldRenameTable::Set own = FindFieldRenames(m_OwnRenames, parent.expectedType, name);
        const FieldRenameTable::Set global = FindFieldRenames(GetFieldRenameTable(), parent.expectedType, name);
        position = parent.start;
        for (int node = m_Stored->FirstChildIndex(parent.node); node >= 0; node = m_Stored->NextSiblingIndex(node))
        {
            if (MatchesName(node, name, own, global))
            {
                match = node;
                break;
            }
            SkipNode(node, position);
        }
    }
    if (match < 0)
        return kFieldAbsent;

    // Saved before an element offset is added, so inside an array the search position stays that
    // of element 0.
    m_Fields.back().searchNode = match;
    m_Fields.back().searchPosition = position;

    const TypeTreeNode& found = m_Stored->Node(match);
    // Excluding the first child keeps the count from being taken for an element. While "size" is
    // read, the top of m_Elements may still be the enclosing array, whose index must not move.
    if (m_Stored->Node(parent.node).m_IsArray && match != m_Stored->FirstChildIndex(parent.node) && !m_Elements.empty())
    {
        ElementEntry& element = m_Elements.back();
        const int i = element.index;
        if (found.m_ByteSize == -1 || (found.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)))
        {
            int at = 0;
            size_t reached = position;
            // The cache holds where the last opened element began, so reading in order costs one
            // SkipNode per element instead of a walk from element 0. INT_MAX from BeginArray means
            // nothing is cached yet.
            if (i >= element.cachedIndex)
            {
                at = element.cachedIndex;
                reached = element.cachedPosition;
            }
            while (at < i && reached < m_End)
            {
                const size_t before = reached;
                SkipNode(match, reached);
                ++at;
                if (reached == before) // elements that take no bytes all start here
                    at = i;
            }
            element.cachedIndex = i;
            element.cachedPosition = reached;
            position = reached;
        }
        else
            position += static_cast<size_t>(i) * static_cast<size_t>(found.m_ByteSize);
        // Opening an element moves the index on, so the next request for the same name gets the
        // next element.
        ++element.index;
    }

    m_Fields.push_back(FieldEntry{match, expectedType, position, 1, m_Stored->FirstChildIndex(match), position});

    TypeTreeIterator stored(m_Stored, match);
    if (acceptAnyType || std::strcmp(stored.GetTypeName(), expectedType) == 0)
    {
        if (found.m_ByteSize == -1)
            return kFieldComposite;
        // Only kFieldFixed lets TransferElements stride by sizeof(E); padding flags force the
        // composite answer, which a primitive still reads in place.
        return (found.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) ? kFieldComposite : kFieldFixed;
    }
    if (converter != nullptr)
        *converter = FindPrimitiveConverter(stored.GetTypeName(), expectedType);
    return kFieldConvert;
}

// Opens the array field and, inside it, "size", which is closed again before returning. If no size
// is stored, count keeps the caller's value.
int ConvertingReadSerializer::BeginArray(const char* name, const char* typeName, int32_t& count)
{
    if (BeginField(name, typeName, nullptr, true) == kFieldAbsent)
        return 0;
    ConversionFunction* converter = nullptr;
    const int answer = BeginField("size", "int", &converter, false);
    if (answer != kFieldAbsent)
    {
        int32_t stored = count;
        if (answer > 0)
            ReadStoredValue(stored);
        else if (converter != nullptr)
            converter(&stored, *this);
        // The elements follow the 4-byte count. With 10 bytes left after it, a count of 10 passes
        // and 11 becomes 0, before any container is resized.
        const size_t dataStart = m_Fields.back().start + 4;
        if (stored < 0 || static_cast<size_t>(stored) > BytesLeftAt(dataStart))
        {
            // Each stored element takes at least one byte: more than that is corrupt data.
            m_Reader.CheckBounds(dataStart, BytesLeftAt(dataStart) + 1);
            stored = 0;
        }
        count = stored;
        EndField();
    }
    m_Elements.push_back(ElementEntry{0, INT_MAX, SIZE_MAX});
    return 1;
}

size_t ConvertingReadSerializer::BeginTypelessData(const char* name)
{
    int32_t count = 0;
    if (BeginArray(name, "TypelessData", count) == 0)
        return 0;
    EndArray();
    return static_cast<size_t>(count);
}

void ConvertingReadSerializer::TypelessDataBytes(size_t count, void* destination)
{
    // Skipping the block needs no seek, because later fields compute their own positions.
    if (count == 0 || destination == nullptr)
        return;
    // Read takes no position and continues where the reader stands, so this call belongs directly
    // after BeginTypelessData.
    m_Reader.Read(destination, count);
}

// ---------------------------------------------------------------- converter table

namespace
{
// Only the name pointers are kept, so registered names must outlive the table, as literals do.
struct ConverterEntry
{
    const char* stored;
    const char* expected;
    ConversionFunction* function;
};

dynamic_array<ConverterEntry>& Converters()
{
    static dynamic_array<ConverterEntry> s_Converters(kMemSerialization);
    return s_Converters;
}

template <class Stored>
struct StoredValue
{
    using Type = Stored;
};
// A stored bool is read as its byte so that any non-zero byte counts as true.
template <>
struct StoredValue<bool>
{
    using Type = uint8_t;
};

// The destination must point to a To, which void* cannot check. The value is read and byte-swapped
// in its stored width before the cast: a stored UInt16 of 300 becomes 44 as UInt8 and true as
// bool.
template <class From, class To>
void Convert(void* destination, ConvertingReadSerializer& transfer)
{
    typename StoredValue<From>::Type value;
    transfer.ReadStoredValue(value);
    if constexpr (std::is_same_v<To, bool>)
        *static_cast<To*>(destination) = value != 0;
    else
        *static_cast<To*>(destination) = static_cast<To>(value);
}

template <class From>
void RegisterIntegerTargets()
{
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "UInt64", &Convert<From, uint64_t>);
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "SInt64", &Convert<From, int64_t>);
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "int", &Convert<From, int32_t>);
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "unsigned int", &Convert<From, uint32_t>);
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "UInt16", &Convert<From, uint16_t>);
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "SInt16", &Convert<From, int16_t>);
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "UInt8", &Convert<From, uint8_t>);
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "SInt8", &Convert<From, int8_t>);
    RegisterPrimitiveConverter(PrimitiveTypeName<From>::value, "bool", &Convert<From, bool>);
}
} // namespace

ConversionFunction* FindPrimitiveConverter(const char* storedType, const char* expectedType)
{
    // A linear search by exact names, run again for each converted array element; on null the
    // caller leaves the destination as it was.
    for (const ConverterEntry& entry : Converters())
        if (std::strcmp(entry.stored, storedType) == 0 && std::strcmp(entry.expected, expectedType) == 0)
            return entry.function;
    return nullptr;
}

void RegisterPrimitiveConverter(const char* storedType, const char* expectedType, ConversionFunction* converter)
{
    // Replacing in place keeps each pair unique, so registering the whole set again does not grow
    // the table.
    for (ConverterEntry& entry : Converters())
    {
        if (std::strcmp(entry.stored, storedType) == 0 && std::strcmp(entry.expected, expectedType) == 0)
        {
            entry.function = converter;
            return;
        }
    }
    Converters().push_back(ConverterEntry{storedType, expectedType, converter});
}

void ClearPrimitiveConverters()
{
    Converters().clear();
}

// Three pairs with a floating-point target plus eight stored types with nine targets each give 75.
void RegisterPrimitiveConverters()
{
    RegisterPrimitiveConverter("float", "double", &Convert<float, double>);
    RegisterPrimitiveConverter("double", "float", &Convert<double, float>);
    RegisterPrimitiveConverter("int", "float", &Convert<int32_t, float>);
    RegisterIntegerTargets<uint64_t>();
    RegisterIntegerTargets<int32_t>();
    RegisterIntegerTargets<uint32_t>();
    RegisterIntegerTargets<uint16_t>();
    RegisterIntegerTargets<int16_t>();
    RegisterIntegerTargets<uint8_t>();
    RegisterIntegerTargets<int8_t>();
    RegisterIntegerTargets<bool>();
}

size_t PrimitiveConverterCount()
{
    return Converters().size();
}

// The index must be below PrimitiveConverterCount; the names handed out are the registered
// pointers, not copies.
void GetPrimitiveConverterPair(size_t index, const char** storedType, const char** expectedType)
{
    *storedType = Converters()[index].stored;
    *expectedType = Converters()[index].expected;
}
