/*
 * Keeps a type tree as a flat array, parent first, where each node is followed by its whole
 * subtree and m_Level alone tells the depth. Parent, child and sibling lookups are scans over
 * those levels, so nodes have to be added in that order. Names are offsets into the tree's own
 * string buffer or, with kCommonStringFlag set, into the shared common block. Read fills a tree
 * from one of two stored forms, node by node or as a single blob, and WriteBlob produces the blob.
 * Iterators pair a tree with an index into the array, and CompareTypeTrees walks two of them side
 * by side.
 */
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Serialize/CommonStrings.h"
#include "Services/Logging/Logging.h"

#include <cstring>

namespace
{
TypeTreeNode MakeDefaultNode(uint8_t level)
{
    return TypeTreeNode{1, level, 0, 0, 0, -1, -1, 0};
}
} // namespace

// ---------------------------------------------------------------- tree

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    // The root exists from the start: TypeTreeSerializer and ReadRecursive fill node 0 in place
    // instead of adding it.
    m_Nodes.push_back(MakeDefaultNode(0));
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(MakeDefaultNode(0));
}

// The node goes to the end of the array, so a parent can gain children only while its own subtree
// is the last thing there. The array may move: references from Node() do not outlive this call,
// but iterators do, as they hold an index.
TypeTreeIterator TypeTree::AddChildNode(TypeTreeIterator parent)
{
    const uint8_t level = static_cast<uint8_t>(Node(parent.Index()).m_Level + 1);
    m_Nodes.push_back(MakeDefaultNode(level));
    return TypeTreeIterator(this, NodeCount() - 1);
}

// Common strings are tried first and take no room in the tree. Otherwise the buffer is searched
// from the front, so equal names share one offset: in an empty buffer "foo" gets 0, "ab" gets 4,
// and a second "foo" gets 0 again, if neither is common. The text must not lie in m_StringBuffer
// itself, which may move when it grows.
uint32_t TypeTree::InternString(const char* text)
{
    if (const CommonStringTable* table = GetCommonStringTable())
    {
        if (const char* common = table->Find(text))
            return static_cast<uint32_t>(common - GetCommonStringBlock()) | kCommonStringFlag;
    }
    const size_t length = std::strlen(text);
    size_t offset = 0;
    while (offset < m_StringBuffer.size())
    {
        const char* name = m_StringBuffer.data() + offset;
        const size_t nameLength = std::strlen(name);
        if (nameLength == length && std::memcmp(name, text, length) == 0)
            return static_cast<uint32_t>(offset);
        offset += nameLength + 1;
    }
    const size_t old = m_StringBuffer.size();
    // The extra byte is the terminator, which the search above and GetString both depend on.
    m_StringBuffer.resize_uninitialized(old + length + 1);
    std::memcpy(m_StringBuffer.data() + old, text, length + 1);
    return static_cast<uint32_t>(old);
}

const char* TypeTree::GetString(uint32_t offset) const
{
    if (offset & kCommonStringFlag)
    {
        const uint32_t common = offset & ~kCommonStringFlag;
        return common < kCommonStringBlockSize ? GetCommonStringBlock() + common : "";
    }
    // Stored names are checked for their terminator when read, so an in-range offset is a text.
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
}

void TypeTree::SetByteOffset(TypeTreeIterator node, int32_t offset)
{
    const size_t index = static_cast<size_t>(node.Index());
    // The array reaches only as far as the last node given an offset. Nodes skipped on the way get
    // 0xFFFFFFFF, which GetByteOffset returns as -1, no offset.
    if (m_ByteOffsets.size() <= index)
        m_ByteOffsets.resize_initialized(index + 1, 0xFFFFFFFFu);
    m_ByteOffsets[index] = static_cast<uint32_t>(offset);
}

// A first child can only be the very next node. With levels 0, 1, 2, 1, node 0 has first child 1,
// node 1 has first child 2 and next sibling 3, and node 3 has neither.
int TypeTree::FirstChildIndex(int index) const
{
    const int next = index + 1;
    if (next < NodeCount() && Node(next).m_Level == Node(index).m_Level + 1)
        return next;
    return -1;
}

int TypeTree::NextSiblingIndex(int index) const
{
    const uint8_t level = Node(index).m_Level;
    for (int i = index + 1; i < NodeCount(); ++i)
    {
        if (Node(i).m_Level == level)
            return i;
        // A shallower node ends the parent's subtree; a node of the same level beyond it belongs
        // to another parent.
        if (Node(i).m_Level < level)
            return -1;
    }
    return -1;
}

// The nearest earlier node one level up is the parent. The root looks for level -1, which no node
// has, and so gets -1.
int TypeTree::ParentIndex(int index) const
{
    const int level = Node(index).m_Level;
    for (int i = index - 1; i >= 0; --i)
        if (Node(i).m_Level == level - 1)
            return i;
    return -1;
}

// ---------------------------------------------------------------- stored forms

namespace
{
template <class T>
T LoadSwapped(const uint8_t* p, bool swap)
{
    T value;
    // Stored values need not be aligned for T, so they are copied out rather than read through a
    // cast pointer.
    std::memcpy(&value, p, sizeof(T));
    if (swap)
    {
        if constexpr (sizeof(T) == 2)
            value = static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(value)));
        else if constexpr (sizeof(T) == 4)
            value = static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(value)));
    }
    return value;
}

// The text is not copied: it points into the input and lasts only as long as that does. Without a
// terminator before the end, the cursor stays where it was.
bool ReadText(const uint8_t*& cursor, const uint8_t* end, const char*& text)
{
    const void* nul = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (nul == nullptr)
        return false;
    text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(nul) + 1;
    return true;
}
} // namespace

// The blob is two counts, the nodes at 24 bytes each, then the name buffer. The cursor moves only
// on success, but a failed terminator check leaves the tree already overwritten.
bool TypeTree::ReadBlob(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    if (end - cursor < 8)
        return false;
    const uint32_t count = LoadSwapped<uint32_t>(cursor, swap);
    const uint32_t nameSize = LoadSwapped<uint32_t>(cursor + 4, swap);
    // Worked out in 64 bits, so a huge count cannot wrap round to a small size, and checked before
    // anything is allocated. 3 nodes with 20 bytes of names need 8 + 72 + 20 = 100.
    const uint64_t needed = 8 + 24ull * count + nameSize;
    if (static_cast<uint64_t>(end - cursor) < needed || count == 0)
        return false;
    const uint8_t* p = cursor + 8;
    tree.m_Nodes.resize_uninitialized(count, false);
    for (uint32_t i = 0; i < count; ++i, p += 24)
    {
        TypeTreeNode& node = tree.m_Nodes[i];
        node.m_Version = LoadSwapped<uint16_t>(p, swap);
        node.m_Level = p[2];
        node.m_IsArray = p[3];
        node.m_TypeStrOffset = LoadSwapped<uint32_t>(p + 4, swap);
        node.m_NameStrOffset = LoadSwapped<uint32_t>(p + 8, swap);
        node.m_ByteSize = LoadSwapped<int32_t>(p + 12, swap);
        node.m_Index = LoadSwapped<int32_t>(p + 16, swap);
        node.m_MetaFlag = LoadSwapped<uint32_t>(p + 20, swap);
    }
    tree.m_StringBuffer.assign(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(p) + nameSize);
    // A name buffer that does not end in a terminator would let a name run past it.
    if (nameSize != 0 && tree.m_StringBuffer[nameSize - 1] != 0)
        return false;
    // Byte offsets describe an object in memory and are not part of the stored form.
    tree.m_ByteOffsets.clear();
    cursor += needed;
    return true;
}

// Appends to what the output already holds, in the machine's own byte order. Nodes are copied
// whole, so the layout of TypeTreeNode has to stay the one ReadBlob takes apart field by field.
void TypeTree::WriteBlob(dynamic_array<uint8_t>& out) const
{
    const uint32_t header[2] = {static_cast<uint32_t>(m_Nodes.size()), static_cast<uint32_t>(m_StringBuffer.size())};
    const size_t old = out.size();
    out.resize_uninitialized(old + 8 + 24 * m_Nodes.size() + m_StringBuffer.size());
    uint8_t* p = out.data() + old;
    std::memcpy(p, header, 8);
    if (!m_Nodes.empty())
        std::memcpy(p + 8, m_Nodes.data(), 24 * m_Nodes.size());
    if (!m_StringBuffer.empty())
        std::memcpy(p + 8 + 24 * m_Nodes.size(), m_StringBuffer.data(), m_StringBuffer.size());
}

// Fills a node that was already added: two terminated texts, a run of 32-bit words, then the
// children. Each child is read with its whole subtree before the next is added, which keeps the
// array parent first. On failure the tree stays partly filled.
bool TypeTree::ReadRecursive(TypeTree& tree, int node, const uint8_t*& cursor, const uint8_t* end, int formatVersion,
                             bool swap, int depth)
{
    const char* typeName = nullptr;
    const char* name = nullptr;
    if (!ReadText(cursor, end, typeName) || !ReadText(cursor, end, name))
        return false;
    uint32_t typeOffset = tree.InternString(typeName);
    // These two stored names become the ones PrimitiveTypeName gives int32_t and uint32_t, so that
    // such fields compare equal by type name.
    if (std::strcmp(tree.GetString(typeOffset), "SInt32") == 0 && (typeOffset & kCommonStringFlag))
        typeOffset = tree.InternString("int");
    else if (std::strcmp(tree.GetString(typeOffset), "UInt32") == 0 && (typeOffset & kCommonStringFlag))
        typeOffset = tree.InternString("unsigned int");
    const uint32_t nameOffset = tree.InternString(name);

    // Format 2 has 7 words (28 bytes), format 3 has 4 (16 bytes), and the others have 6 (24
    // bytes).
    const int wordCount = formatVersion == 2 ? 7 : formatVersion == 3 ? 4 : 6;
    if (end - cursor < 4 * wordCount)
        return false;
    int32_t words[7];
    for (int i = 0; i < wordCount; ++i)
        words[i] = LoadSwapped<int32_t>(cursor + 4 * i, swap);
    cursor += 4 * wordCount;

    // This reference must not be used once the loop below adds children, as the node array may
    // move; the child count is kept in a local for that reason.
    TypeTreeNode& out = tree.Node(node);
    out.m_TypeStrOffset = typeOffset;
    out.m_NameStrOffset = nameOffset;
    out.m_ByteSize = words[0];
    uint32_t childCount;
    if (formatVersion == 2)
    {
        // The second word of this format, words[1], is passed over.
        out.m_Index = words[2];
        out.m_IsArray = static_cast<uint8_t>(words[3]);
        out.m_Version = static_cast<uint16_t>(words[4]);
        out.m_MetaFlag = static_cast<uint32_t>(words[5]);
        childCount = static_cast<uint32_t>(words[6]);
    }
    else if (formatVersion == 3)
    {
        // This format stores no index and no flags, so both keep their values from
        // MakeDefaultNode.
        out.m_IsArray = static_cast<uint8_t>(words[1]);
        out.m_Version = static_cast<uint16_t>(words[2]);
        childCount = static_cast<uint32_t>(words[3]);
    }
    else
    {
        out.m_Index = words[1];
        out.m_IsArray = static_cast<uint8_t>(words[2]);
        out.m_Version = static_cast<uint16_t>(words[3]);
        out.m_MetaFlag = static_cast<uint32_t>(words[4]);
        childCount = static_cast<uint32_t>(words[5]);
    }
    // Tested before any child is added, so depth bounds the recursion. A node at the depth limit
    // fails even when it has no children.
    if (childCount > kMaxTypeTreeChildren || depth >= kMaxTypeTreeDepth)
    {
        OLVEX_ERROR("Fatal error while reading file. Header is invalid!");
        return false;
    }
    for (uint32_t i = 0; i < childCount; ++i)
    {
        const int child = tree.AddChildNode(TypeTreeIterator(&tree, node)).Index();
        if (!ReadRecursive(tree, child, cursor, end, formatVersion, swap, depth + 1))
            return false;
    }
    return true;
}

bool TypeTree::ReadNodeRecursive(TypeTree& tree, TypeTreeIterator node, const uint8_t*& cursor, const uint8_t* end,
                                 int formatVersion)
{
    return ReadRecursive(tree, node.Index(), cursor, end, formatVersion, false, 0);
}

bool TypeTree::ReadNodeRecursiveSwapped(TypeTree& tree, TypeTreeIterator node, const uint8_t*& cursor,
                                        const uint8_t* end, int formatVersion)
{
    return ReadRecursive(tree, node.Index(), cursor, end, formatVersion, true, 0);
}

bool TypeTree::Read(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap)
{
    tree.Reset();
    // Formats below 10 and format 11 are stored node by node; 10 and those from 12 on are blobs.
    if (formatVersion < 10 || formatVersion == 11)
        return ReadRecursive(tree, 0, cursor, end, formatVersion, swap, 0);
    return ReadBlob(tree, cursor, end, swap);
}

// ---------------------------------------------------------------- iterator

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->Node(m_Index);
}

const char* TypeTreeIterator::GetName() const
{
    return m_Tree->GetString(GetNode().m_NameStrOffset);
}

const char* TypeTreeIterator::GetTypeName() const
{
    return m_Tree->GetString(GetNode().m_TypeStrOffset);
}

// -1 means no offset was recorded. Offsets in the serializer's second range have the top bit set
// and are negative as well, so test for -1 and not for a negative value.
int32_t TypeTreeIterator::GetByteOffset() const
{
    const dynamic_array<uint32_t>& offsets = m_Tree->ByteOffsets();
    return static_cast<size_t>(m_Index) < offsets.size() ? static_cast<int32_t>(offsets[static_cast<size_t>(m_Index)]) : -1;
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    const int child = m_Tree->FirstChildIndex(m_Index);
    return child < 0 ? TypeTreeIterator() : TypeTreeIterator(m_Tree, child);
}

TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    const int next = m_Tree->NextSiblingIndex(m_Index);
    return next < 0 ? TypeTreeIterator() : TypeTreeIterator(m_Tree, next);
}

// A node without later siblings gives itself, so the result is null only if this iterator is.
TypeTreeIterator TypeTreeIterator::LastSibling() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = NextSibling(); !next.IsNull(); next = next.NextSibling())
        last = next;
    return last;
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const int parent = m_Tree->ParentIndex(m_Index);
    return parent < 0 ? TypeTreeIterator() : TypeTreeIterator(m_Tree, parent);
}

// Follows a dotted path one level at a time, starting among this node's children. For "m_Box.x"
// the first component has length 5 and the search goes on below that child with "x". Of children
// with equal names the first is taken, with no return to a later one if the rest of the path
// fails.
TypeTreeIterator TypeTreeIterator::FindChildByPath(const char* path) const
{
    TypeTreeIterator node = *this;
    const char* component = path;
    while (!node.IsNull())
    {
        const char* dot = std::strchr(component, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - component) : std::strlen(component);
        TypeTreeIterator match;
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        {
            const char* name = child.GetName();
            if (std::strlen(name) == length && std::memcmp(name, component, length) == 0)
            {
                match = child;
                break;
            }
        }
        // Either the last component was looked up, found or not, or an earlier one is missing; in
        // both cases match is the answer.
        if (dot == nullptr || match.IsNull())
            return match;
        node = match;
        component = dot + 1;
    }
    return TypeTreeIterator();
}

// Both iterators must be non-null. Names and types are compared as text, because the same string
// can have different offsets in two trees. Index, array mark, byte offsets and flags other than
// kAlignBytesFlag are not compared.
bool CompareTypeTrees(TypeTreeIterator a, TypeTreeIterator b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version ||
        ((na.m_MetaFlag ^ nb.m_MetaFlag) & kAlignBytesFlag) != 0 || std::strcmp(a.GetName(), b.GetName()) != 0 ||
        std::strcmp(a.GetTypeName(), b.GetTypeName()) != 0)
        return false;
    TypeTreeIterator ca = a.FirstChild();
    TypeTreeIterator cb = b.FirstChild();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!CompareTypeTrees(ca, cb))
            return false;
        ca = ca.NextSibling();
        cb = cb.NextSibling();
    }
    // Both lists have to run out together; a child left over on one side makes the trees differ.
    return ca.IsNull() && cb.IsNull();
}
