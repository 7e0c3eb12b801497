/*
 * Builds a type tree from the fields a transfer body reports, and spells the type names of
 * references. BeginField adds a node below the current one and makes it current; EndField folds
 * its size and alignment mark into the parent and steps back up. BeginField and BeginArray
 * therefore need their matching End calls in nested order, while BeginTypelessData closes what it
 * opens.
 */
#include "Runtime/Serialize/TransferFunctions.h"

std::string PPtrTypeName(int classID)
{
    // A class id without a known name gives "PPtr<Object>".
    const char* name = TransferClassNameOfID(classID);
    return std::string("PPtr<") + (name != nullptr ? name : "Object") + ">";
}

void TypeTreeSerializer::BeginField(const char* name, const char* typeName, const void* address, uint32_t metaFlags)
{
    int node;
    if (m_Current < 0)
    {
        node = 0;
        m_Tree.Node(0).m_MetaFlag = metaFlags;
    }
    else
    {
        // Copied by value, since AddChildNode may move the node array. A child inherits its
        // parent's flags except the any-child-aligns one, which only travels upwards.
        const uint32_t parentFlags = m_Tree.Node(m_Current).m_MetaFlag;
        node = m_Tree.AddChildNode(TypeTreeIterator(&m_Tree, m_Current)).Index();
        m_Tree.Node(node).m_MetaFlag = (metaFlags | parentFlags) & ~uint32_t(kAnyChildUsesAlignBytesFlag);
    }
    TypeTreeIterator it(&m_Tree, node);
    m_Tree.SetTypeName(it, typeName);
    m_Tree.SetName(it, name);
    TypeTreeNode& created = m_Tree.Node(node);
    created.m_ByteSize = 0;
    // A field left out takes no number, so the next one continues without a gap.
    if ((created.m_MetaFlag & kIgnoreWithUnindexedFlaggedFields) && (m_Options & kUnindexedFlaggedFields))
        created.m_Index = -1;
    else
        created.m_Index = m_NextIndex++;

    if (address != nullptr && m_ObjectBase != nullptr)
    {
        // An address in neither range records no offset. Offset 16 in the second range is stored
        // as 0x80000010.
        const uint8_t* at = static_cast<const uint8_t*>(address);
        if (at >= m_ObjectBase && at < m_ObjectBase + m_ObjectSize)
            m_Tree.SetByteOffset(it, static_cast<int32_t>(at - m_ObjectBase));
        else if (m_SecondBase != nullptr && at >= m_SecondBase && at < m_SecondBase + m_SecondSize)
            m_Tree.SetByteOffset(it, static_cast<int32_t>(static_cast<uint32_t>(at - m_SecondBase) | 0x80000000u));
    }
    m_Current = node;
}

void TypeTreeSerializer::EndField()
{
    const int child = m_Current;
    const int parent = m_Tree.ParentIndex(child);
    if (parent < 0)
    {
        m_Current = -1;
        return;
    }
    TypeTreeNode& p = m_Tree.Node(parent);
    const TypeTreeNode& c = m_Tree.Node(child);
    // Sizes add up (4 + 8 = 12 for a reference), and one child of variable size, -1, makes its
    // parents -1 too.
    p.m_ByteSize = (p.m_ByteSize == -1 || c.m_ByteSize == -1) ? -1 : p.m_ByteSize + c.m_ByteSize;
    if (c.m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        p.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    m_Current = parent;
}

void TypeTreeSerializer::BeginArray(const char* name, const char* typeName, const void* countAddress, uint32_t metaFlags)
{
    BeginField(name, typeName, nullptr, metaFlags);
    Current().m_IsArray = 1;
    BeginField("size", "int", countAddress, 0);
    SetCurrentByteSize(4);
    EndField();
}

void TypeTreeSerializer::EndArray()
{
    SetCurrentByteSize(-1);
    EndField();
}

void TypeTreeSerializer::Align()
{
    if (m_Current < 0)
        return;
    const uint8_t childLevel = static_cast<uint8_t>(Current().m_Level + 1);
    // While a node is open, the nodes after it are all its descendants, so the last one at child
    // level is the field just closed.
    for (int i = m_Tree.NodeCount() - 1; i > m_Current; --i)
    {
        if (m_Tree.Node(i).m_Level == childLevel)
        {
            m_Tree.Node(i).m_MetaFlag |= kAlignBytesFlag;
            Current().m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
            return;
        }
    }
}

void TypeTreeSerializer::BeginTypelessData(const void* countAddress, const char* name, uint32_t metaFlags)
{
    BeginArray(name, "TypelessData", countAddress, metaFlags);
    BeginField("data", "UInt8", nullptr, metaFlags);
    SetCurrentByteSize(1);
    EndField();
    EndArray();
    // The array is closed by now, so the alignment lands on its node.
    Align();
}
