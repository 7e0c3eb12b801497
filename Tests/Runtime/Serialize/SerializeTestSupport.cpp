/*
 * Prepares the serialization runtime once per test program and reverses stored bytes by walking a
 * type tree. A global test environment runs the preparation before the first test, and later calls
 * return at once. The byte walk recurses through the tree while one shared position advances over
 * the data.
 */
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
bool s_Ready = false;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override { EnsureSerializationRuntime(); }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

void EnsureSerializationRuntime()
{
    if (s_Ready)
        return;
    // Set before the hooks run, so a call made from inside them returns instead of starting again.
    s_Ready = true;
    RunStartupHooks();
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
}

void SwapNode(TypeTreeIterator node, uint8_t* data, size_t& position)
{
    const TypeTreeNode& n = node.GetNode();
    if (n.m_IsArray)
    {
        TypeTreeIterator element = node.FirstChild().NextSibling();
        int32_t count;
        // The count is read before its bytes are reversed, since the loop needs its native value.
        std::memcpy(&count, data + position, 4);
        ByteSwapValue(data + position, 4);
        position += 4;
        for (int32_t i = 0; i < count; ++i)
            SwapNode(element, data, position);
    }
    else if (node.FirstChild().IsNull())
    {
        if (n.m_ByteSize > 1)
            ByteSwapValue(data + position, static_cast<size_t>(n.m_ByteSize));
        position += static_cast<size_t>(n.m_ByteSize);
    }
    else
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
            SwapNode(child, data, position);
    // Padding counts from the start of data: a position of 7 moves to 8.
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~size_t(3);
}
