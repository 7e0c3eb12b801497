#include "Platform/Enlighten/EnlightenKit.h"

#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Memory/MemoryRouter.h"

#include <cstring>

namespace Geo
{
AnsiAllocator::AnsiAllocator(int memoryLabel) : m_Label(memoryLabel) {}

AnsiAllocator::~AnsiAllocator()
{
    // What is still live belongs to a caller that leaked it; it is given back so the label's
    // accounting stays true, and said.
    if (!m_Blocks.empty())
        OLVEX_ERROR("GI kit allocator destroyed with %zu live blocks", m_Blocks.size());
    for (auto& [block, info] : m_Blocks)
        LabelFree(block, m_Label);
}

void* AnsiAllocator::Allocate(size_t size, size_t align, const char* tag)
{
    if (size == 0)
        return nullptr;
    void* block = LabelAllocEx(size, static_cast<int>(align < 16 ? 16 : align), m_Label, kAllocReturnNullOnFailure,
                               __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Blocks.emplace(block, Block{size, tag != nullptr ? tag : ""});
    m_Bytes += size;
    ++m_Allocations;
    return block;
}

void AnsiAllocator::Free(void* block)
{
    if (block == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Blocks.find(block);
        if (found == m_Blocks.end())
        {
            OLVEX_ERROR("GI kit allocator asked to free a block it did not give out");
            return;
        }
        m_Bytes -= found->second.size;
        m_Blocks.erase(found);
    }
    LabelFree(block, m_Label);
}

size_t AnsiAllocator::LiveBlocks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Blocks.size();
}

size_t AnsiAllocator::LiveBlocks(const char* tag) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t count = 0;
    for (const auto& entry : m_Blocks)
        count += entry.second.tag == tag ? 1 : 0;
    return count;
}

size_t AnsiAllocator::AllocationCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Allocations;
}

size_t AnsiAllocator::LiveBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bytes;
}

namespace
{
AnsiAllocator* s_Installed = nullptr;

AnsiAllocator& ProcessAllocator()
{
    // Never destroyed: blocks may outlive static destruction order.
    static AnsiAllocator* allocator = new AnsiAllocator(kMemGI);
    return *allocator;
}
} // namespace

void SetMemoryAllocator(AnsiAllocator* allocator) { s_Installed = allocator; }

AnsiAllocator& CurrentAllocator() { return s_Installed != nullptr ? *s_Installed : ProcessAllocator(); }

void* GeoAlignedAlloc(size_t size, size_t align, const char* tag) { return CurrentAllocator().Allocate(size, align, tag); }

void GeoFree(void* block) { CurrentAllocator().Free(block); }

bool StreamHolds(IGeoStream& stream, int64_t length)
{
    if (length <= 0)
        return length == 0;
    const int64_t position = stream.GetPosition();
    uint8_t last = 0;
    stream.SetPosition(position + length - 1);
    const bool held = stream.Read(&last, 1, 1) == 1;
    stream.SetPosition(position);
    return held;
}

const char* ProcessorVariantName(int index)
{
    static const char* const kNames[6] = {"ref", "sse", "nil", "ps3", "nil", "neo"};
    if (index == -1)
        return kNames[5];
    if (index < 0 || index > 5)
        return "nil";
    return kNames[index];
}
} // namespace Geo

namespace Enlighten
{
namespace
{
bool ReadExact(Geo::IGeoStream& stream, void* destination, size_t size)
{
    return stream.Read(destination, size, 1) == 1;
}

// Reads one block head and either its data (wanted) or skips past it. False for a damaged block.
bool ReadBlock(Geo::IGeoStream& stream, DataBlock& block, bool wanted)
{
    uint16_t attributes[2];
    int32_t length = 0;
    if (!ReadExact(stream, attributes, sizeof(attributes)) || !ReadExact(stream, &length, sizeof(length)))
        return false;
    if (length < 0 || !Geo::StreamHolds(stream, length))
        return false;
    if (!wanted)
        return stream.SetPosition(stream.GetPosition() + length);
    block.m_Attributes[0] = attributes[0];
    block.m_Attributes[1] = attributes[1];
    block.m_Length = length;
    if (length == 0)
        return true;
    block.m_Data = Geo::GeoAlignedAlloc(static_cast<size_t>(length), 16, kDataBlockTag);
    if (block.m_Data == nullptr)
        return false;
    return ReadExact(stream, block.m_Data, static_cast<size_t>(length));
}

bool ReadEnvelope(Geo::IGeoStream& stream, uint32_t version, void* fixedPart, size_t fixedSize)
{
    uint32_t head[2] = {0, 0};
    if (!ReadExact(stream, head, sizeof(head)) || head[0] != kObjectMagic || head[1] != version)
        return false;
    return ReadExact(stream, fixedPart, fixedSize);
}

// The shared reader: envelope first (nothing allocated before it checks out), then the object,
// then the blocks; `alwaysPresent` blocks come before the optional ones selected by the mask.
template <class Object>
Object* ReadObject(Geo::IGeoStream& stream, uint32_t version, uint8_t* (*fixedOf)(Object&), size_t fixedSize,
                   int alwaysPresent, const char* tag, uint32_t optionalMask)
{
    uint8_t fixed[128];
    if (!ReadEnvelope(stream, version, fixed, fixedSize))
        return nullptr;
    void* memory = Geo::GeoAlignedAlloc(sizeof(Object), 16, tag);
    if (memory == nullptr)
        return nullptr;
    Object* object = new (memory) Object();
    std::memcpy(fixedOf(*object), fixed, fixedSize);
    constexpr size_t kBlocks = sizeof(object->m_Blocks) / sizeof(object->m_Blocks[0]);
    bool good = true;
    for (size_t i = 0; i < kBlocks && good; ++i)
    {
        const bool wanted = static_cast<int>(i) < alwaysPresent ||
                            ((optionalMask >> (static_cast<int>(i) - alwaysPresent)) & 1u) != 0;
        good = ReadBlock(stream, object->m_Blocks[i], wanted);
    }
    if (!good || !stream.IsOk())
    {
        for (DataBlock& block : object->m_Blocks)
            ReleaseDataBlock(block);
        Geo::GeoFree(object);
        return nullptr;
    }
    return object;
}
} // namespace

void ReleaseDataBlock(DataBlock& block)
{
    Geo::GeoFree(block.m_Data);
    block.m_Data = nullptr;
    block.m_Length = 0;
    block.m_Attributes[0] = block.m_Attributes[1] = 0;
}

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t optionalMask)
{
    return ReadObject<InputWorkspace>(
        stream, kInputWorkspaceVersion, [](InputWorkspace& o) { return o.m_Id; }, 16, 1, kInputWorkspaceTag,
        optionalMask);
}

TextureAlbedoWorkspaceMaterialData* ReadAlbedoWorkspace(Geo::IGeoStream& stream, uint32_t optionalMask)
{
    return ReadObject<TextureAlbedoWorkspaceMaterialData>(
        stream, kAlbedoWorkspaceVersion, [](TextureAlbedoWorkspaceMaterialData& o) { return o.m_Id; }, 16, 1,
        kAlbedoWorkspaceTag, optionalMask);
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t optionalMask)
{
    return ReadObject<RadSystemCore>(
        stream, kRadSystemCoreVersion, [](RadSystemCore& o) { return o.m_Fixed; }, 48, 1, kRadSystemCoreTag,
        optionalMask);
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t optionalMask)
{
    return ReadObject<RadProbeSetCore>(
        stream, kRadProbeSetCoreVersion, [](RadProbeSetCore& o) { return o.m_Fixed; }, 128, 0, kRadProbeSetCoreTag,
        optionalMask);
}

void* ReadVisibilityData(Geo::IGeoStream& stream)
{
    int32_t length = 0;
    if (!ReadExact(stream, &length, sizeof(length)) || length <= 0 || !Geo::StreamHolds(stream, length))
        return nullptr;
    void* block = Geo::GeoAlignedAlloc(static_cast<size_t>(length), 16, kVisibilityTag);
    if (block == nullptr)
        return nullptr;
    if (!ReadExact(stream, block, static_cast<size_t>(length)) || !stream.IsOk())
    {
        Geo::GeoFree(block);
        return nullptr;
    }
    return block;
}

namespace
{
Geo::GeoGuid GuidOf(const uint8_t* bytes)
{
    Geo::GeoGuid guid;
    std::memcpy(&guid, bytes, sizeof(guid));
    return guid;
}

int32_t FixedInt(const uint8_t* fixed, size_t offset)
{
    int32_t value;
    std::memcpy(&value, fixed + offset, sizeof(value));
    return value;
}
} // namespace

Geo::GeoGuid SystemGuid(const RadSystemCore& core) { return GuidOf(core.m_Fixed); }
Geo::GeoGuid ProbeSetGuid(const RadProbeSetCore& core) { return GuidOf(core.m_Fixed); }

bool GetTextureAlbedoSize(const RadSystemCore* core, int32_t& width, int32_t& height)
{
    if (core == nullptr)
        return false;
    width = FixedInt(core->m_Fixed, 16);
    height = FixedInt(core->m_Fixed, 20);
    return width > 0 && height > 0;
}

bool GetOutputSize(const RadSystemCore* core, int32_t& width, int32_t& height)
{
    if (core == nullptr)
        return false;
    width = FixedInt(core->m_Fixed, 24);
    height = FixedInt(core->m_Fixed, 28);
    return width > 0 && height > 0;
}

int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    if (workspace == nullptr || workspace->m_Blocks[0].m_Data == nullptr || workspace->m_Blocks[0].m_Length < 4)
        return -1;
    int32_t count;
    std::memcpy(&count, workspace->m_Blocks[0].m_Data, sizeof(count));
    return count;
}

int GetNumberOfProbesInProbeSet(const RadProbeSetCore* core)
{
    return core != nullptr ? FixedInt(core->m_Fixed, 16) : -1;
}
} // namespace Enlighten
