#pragma once
// TypeTree: the serialized layout of one class as a flat, depth-first list of 24-byte nodes, a
// buffer of the names those nodes use, and the byte offset of each field in the live object.
//
// Name offsets with the top bit set index the common-string block (Runtime/Objects); others are
// byte offsets into the tree's own name buffer. The node record is also the flat stored form,
// so its layout is pinned below.
//
// Threads: a tree is built and read by one thread at a time; trees of loaded files are only
// read after loading. Failures: the readers return false on truncated or oversized input (the
// recursive reader also logs), leaving the caller to discard the tree.

#include "Services/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

struct TypeTreeNode
{
    uint16_t m_Version;       // 0
    uint8_t m_Level;          // 2
    uint8_t m_IsArray;        // 3
    uint32_t m_TypeStrOffset; // 4
    uint32_t m_NameStrOffset; // 8
    int32_t m_ByteSize;       // 12, -1 when variable
    int32_t m_Index;          // 16, -1 when unset
    uint32_t m_MetaFlag;      // 20
};
static_assert(sizeof(TypeTreeNode) == 24);
static_assert(offsetof(TypeTreeNode, m_TypeStrOffset) == 4 && offsetof(TypeTreeNode, m_ByteSize) == 12 &&
              offsetof(TypeTreeNode, m_MetaFlag) == 20);

enum TypeTreeMetaFlags : uint32_t
{
    kTransferUsingFlowMappingStyle = 0x10,
    kIgnoreWithUnindexedFlaggedFields = 0x1000,
    kAlignBytesFlag = 0x4000,
    kAnyChildUsesAlignBytesFlag = 0x8000,
    kStrongPPtrMask = 0x40,
};

inline constexpr uint32_t kCommonStringFlag = 0x80000000u;
// Limits of the recursive stored form.
inline constexpr uint32_t kMaxTypeTreeChildren = 5000;
inline constexpr int kMaxTypeTreeDepth = 50;

class TypeTree;

// {tree, node index}; a null tree is the end.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, int index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    int Index() const { return m_Index; }
    const TypeTree* Tree() const { return m_Tree; }
    const TypeTreeNode& GetNode() const;
    const char* GetName() const;
    const char* GetTypeName() const;
    // -1 beyond the offsets recorded.
    int32_t GetByteOffset() const;

    TypeTreeIterator FirstChild() const;
    TypeTreeIterator NextSibling() const;
    TypeTreeIterator LastSibling() const;
    TypeTreeIterator Parent() const;
    // Dotted path of exact child names below this node.
    TypeTreeIterator FindChildByPath(const char* path) const;

    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_Index == other.m_Index; }

private:
    const TypeTree* m_Tree = nullptr;
    int m_Index = 0;
};

class TypeTree
{
public:
    explicit TypeTree(MemoryLabel label = kMemSerialization);

    // Back to a single root node with empty names.
    void Reset();
    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    // Appends a child at the parent's level + 1; children are added in depth-first order.
    TypeTreeIterator AddChildNode(TypeTreeIterator parent);

    uint32_t InternString(const char* text);
    void SetTypeName(TypeTreeIterator node, const char* text) { Node(node.Index()).m_TypeStrOffset = InternString(text); }
    void SetName(TypeTreeIterator node, const char* text) { Node(node.Index()).m_NameStrOffset = InternString(text); }
    void SetByteOffset(TypeTreeIterator node, int32_t offset);
    const char* GetString(uint32_t offset) const;

    TypeTreeNode& Node(int index) { return m_Nodes[static_cast<size_t>(index)]; }
    const TypeTreeNode& Node(int index) const { return m_Nodes[static_cast<size_t>(index)]; }
    int NodeCount() const { return static_cast<int>(m_Nodes.size()); }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    const dynamic_array<uint32_t>& ByteOffsets() const { return m_ByteOffsets; }

    // Index navigation on the flat list; -1 when there is none.
    int FirstChildIndex(int index) const;
    int NextSiblingIndex(int index) const;
    int ParentIndex(int index) const;

    // Stored forms. The cursor advances past what was read.
    static bool ReadBlob(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, bool swap);
    static bool ReadNodeRecursive(TypeTree& tree, TypeTreeIterator node, const uint8_t*& cursor, const uint8_t* end,
                                  int formatVersion);
    static bool ReadNodeRecursiveSwapped(TypeTree& tree, TypeTreeIterator node, const uint8_t*& cursor,
                                         const uint8_t* end, int formatVersion);
    static bool Read(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap);
    // The flat form (the inverse of ReadBlob), appended in native byte order.
    void WriteBlob(dynamic_array<uint8_t>& out) const;

private:
    static bool ReadRecursive(TypeTree& tree, int node, const uint8_t*& cursor, const uint8_t* end, int formatVersion,
                              bool swap, int depth);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<uint32_t> m_ByteOffsets;
};

// Equal sizes, versions, names, type names and align flag 0x4000, node by node; level, array mark
// and index are not compared.
bool CompareTypeTrees(TypeTreeIterator a, TypeTreeIterator b);
