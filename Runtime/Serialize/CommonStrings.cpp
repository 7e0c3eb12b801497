/*
 * Resolves a text equal to one in a fixed constant block to a pointer into that block, and keeps
 * other texts in heap blocks with a 32-bit header in front. Assign asks the hash table first and
 * falls back to NewCounted; CopyFrom and Release then tell the two kinds apart by address alone,
 * through IsInBlock. Texts in the block have no header, so HeaderOf must not run before that test.
 * Handles into the block stay valid after the table is destroyed, since the block is static.
 */
#include "Runtime/Serialize/CommonStrings.h"

#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/StartupShutdown.h"

#include <atomic>
#include <cstring>

namespace
{
// The last text is the empty one: the literal's own terminator.
const char kCommonStringBlock[] =
    "AABB\0" "AnimationClip\0" "AnimationCurve\0" "AnimationState\0" "Array\0" "Base\0" "BitField\0"
    "bitset\0" "bool\0" "char\0" "ColorRGBA\0" "Component\0" "data\0" "deque\0" "double\0" "dynamic_array\0"
    "FastPropertyName\0" "first\0" "float\0" "Font\0" "GameObject\0" "Generic Script\0" "GradientNEW\0"
    "GUID\0" "GUIStyle\0" "int\0" "list\0" "long long\0" "map\0" "Matrix4x4f\0" "MdFour\0"
    "ScriptBehaviour\0" "ScriptAsset\0" "m_ByteSize\0" "m_Curve\0" "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0" "m_Enabled\0" "m_ExtensionPtr\0" "m_GameObject\0" "m_Index\0" "m_IsArray\0"
    "m_IsStatic\0" "m_MetaFlag\0" "m_Name\0" "m_ObjectHideFlags\0" "m_PrefabInternal\0"
    "m_PrefabParentObject\0" "m_Script\0" "m_StaticEditorFlags\0" "m_Type\0" "m_Version\0" "Object\0"
    "pair\0" "PPtr<Component>\0" "PPtr<GameObject>\0" "PPtr<Material>\0" "PPtr<ScriptBehaviour>\0"
    "PPtr<ScriptAsset>\0" "PPtr<Object>\0" "PPtr<Prefab>\0" "PPtr<Sprite>\0" "PPtr<TextAsset>\0"
    "PPtr<Texture>\0" "PPtr<Texture2D>\0" "PPtr<Transform>\0" "Prefab\0" "Quaternionf\0" "Rectf\0"
    "RectInt\0" "RectOffset\0" "second\0" "set\0" "short\0" "size\0" "SInt16\0" "SInt32\0" "SInt64\0"
    "SInt8\0" "staticvector\0" "string\0" "TextAsset\0" "TextMesh\0" "Texture\0" "Texture2D\0" "Transform\0"
    "TypelessData\0" "UInt16\0" "UInt32\0" "UInt64\0" "UInt8\0" "unsigned int\0" "unsigned long long\0"
    "unsigned short\0" "vector\0" "Vector2f\0" "Vector3f\0" "Vector4f\0" "m_ScriptingClassIdentifier\0";
static_assert(sizeof(kCommonStringBlock) == kCommonStringBlockSize, "the common-string block is 1,051 bytes");

// Null outside the span between the two hooks; Assign then makes a counted copy even of a common
// text.
CommonStringTable* s_Table = nullptr;

void CreateTableHook(void*) { CreateCommonStringTable(); }
void DestroyTableHook(void*) { DestroyCommonStringTable(); }
StartupShutdownHook s_TableHook(&CreateTableHook, &DestroyTableHook, 0);

// Valid only for a text made by NewCounted. The cast drops const because the count changes while
// the characters do not.
std::atomic<uint32_t>& HeaderOf(const char* text)
{
    return *reinterpret_cast<std::atomic<uint32_t>*>(const_cast<char*>(text) - sizeof(uint32_t));
}
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the header is one 32-bit word");
} // namespace

const char* GetCommonStringBlock() { return kCommonStringBlock; }

uint32_t CommonStringHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // The casts fix the sign on platforms where char is unsigned: byte 0xE9 adds -23, not 233.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        // The top four bits are folded into bits 4 to 7 and cleared, so the next shift loses
        // nothing. For "int" h goes 0x69, 0x6FE, 0x7054, which is 28756 and lands in bucket 9 of
        // 19.
        const uint32_t g = h & 0xF0000000u;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

CommonStringTable::CommonStringTable()
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket = dynamic_array<Entry>(kMemString);
    // Two walks: the buckets are sized exactly, then filled.
    size_t counts[kCommonStringBucketCount] = {};
    const char* end = kCommonStringBlock + kCommonStringBlockSize;
    // Stepping over each terminator reaches the empty text at offset 1050, counts it too, and ends
    // at 1051.
    for (const char* text = kCommonStringBlock; text < end; text += std::strlen(text) + 1)
        ++counts[CommonStringHash(text) % kCommonStringBucketCount];
    for (int i = 0; i < kCommonStringBucketCount; ++i)
        m_Buckets[i].reserve(counts[i]);
    for (const char* text = kCommonStringBlock; text < end; text += std::strlen(text) + 1)
    {
        const uint32_t hash = CommonStringHash(text);
        m_Buckets[hash % kCommonStringBucketCount].push_back(Entry{hash, text});
    }
}

bool CommonStringTable::IsInBlock(const char* text)
{
    // Integers are compared because ordering pointers into different objects is unspecified in
    // C++. Null counts as outside, so callers that go on to read a header must test for null
    // themselves.
    const uintptr_t p = reinterpret_cast<uintptr_t>(text);
    const uintptr_t first = reinterpret_cast<uintptr_t>(kCommonStringBlock);
    return p >= first && p < first + kCommonStringBlockSize;
}

const char* CommonStringTable::Find(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    if (IsInBlock(text))
        return text;
    const uint32_t hash = CommonStringHash(text);
    for (const Entry& entry : m_Buckets[hash % kCommonStringBucketCount])
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    return nullptr;
}

const CommonStringTable* GetCommonStringTable() { return s_Table; }

void CreateCommonStringTable()
{
    if (s_Table == nullptr)
        s_Table = OLVEX_NEW(CommonStringTable, kMemString)();
}

void DestroyCommonStringTable()
{
    OLVEX_DELETE(s_Table, kMemString);
    s_Table = nullptr;
}

// --- SharedConstString -------------------------------------------------------------------------

const char* SharedConstString::NewCounted(const char* text, size_t length, int memoryLabel)
{
    // Four header bytes plus the terminator make the 5: a text of 4 characters takes 9 bytes and
    // starts at offset 4.
    char* block = static_cast<char*>(LabelAlloc(length + 5, memoryLabel, 0, 16, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    const uint32_t header = (static_cast<uint32_t>(memoryLabel) << 16) | 1u;
    new (block) std::atomic<uint32_t>(header);
    std::memcpy(block + sizeof(uint32_t), text, length + 1);
    return block + sizeof(uint32_t);
}

void SharedConstString::Assign(const char* text, int memoryLabel)
{
    if (text == nullptr)
        text = "";
    // The new text is made first: the text may be this handle's own, which the release frees.
    const char* common = s_Table != nullptr ? s_Table->Find(text) : nullptr;
    const char* fresh = common != nullptr ? common : NewCounted(text, std::strlen(text), memoryLabel);
    Release();
    m_Text = fresh;
}

void SharedConstString::SetEmpty()
{
    Release();
    m_Text = kCommonStringBlock + kCommonStringBlockSize - 1;
}

void SharedConstString::CopyFrom(const SharedConstString& other)
{
    const char* text = other.m_Text;
    if (text != nullptr && !CommonStringTable::IsInBlock(text))
    {
        std::atomic<uint32_t>& header = HeaderOf(text);
        uint32_t value = header.load();
        for (;;)
        {
            if ((value & kMaxRefCount) == kMaxRefCount)
            {
                // One more handle would carry into the label bits: this handle gets its own copy.
                text = NewCounted(text, std::strlen(text), static_cast<int>(value >> 16));
                break;
            }
            // A failed exchange reloads value, so the limit is tested again against the current
            // count. Without that test, 0x0003FFFF plus one would become 0x00040000: label 4 with
            // no handles.
            if (header.compare_exchange_weak(value, value + 1))
                break;
        }
    }
    // The new count is taken before the old text is released, so assigning a handle to itself goes
    // from 1 to 2 and back to 1 instead of freeing the text.
    Release();
    m_Text = text;
}

void SharedConstString::Release()
{
    const char* text = m_Text;
    m_Text = nullptr;
    if (text == nullptr || CommonStringTable::IsInBlock(text))
        return;
    // Count and label both come from this one atomic result: just one handle sees zero, and the
    // others must not read the header again, since the block may already be freed.
    const uint32_t now = HeaderOf(text).fetch_sub(1) - 1;
    if ((now & kMaxRefCount) == 0)
        LabelFree(const_cast<char*>(text) - sizeof(uint32_t), static_cast<int>(now >> 16));
}

int SharedConstString::RefCount() const
{
    if (m_Text == nullptr || IsCommon())
        return 0;
    return static_cast<int>(HeaderOf(m_Text).load() & kMaxRefCount);
}

int SharedConstString::MemoryLabelOf() const
{
    // A null or common text has no header to read a label from, hence -1.
    if (m_Text == nullptr || IsCommon())
        return -1;
    return static_cast<int>(HeaderOf(m_Text).load() >> 16);
}
