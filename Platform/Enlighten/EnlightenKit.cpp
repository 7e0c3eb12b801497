/*
 * Backs the GI glue with a tagged allocator, readers for the kit's precomputed object files, and
 * queries on what was read. All memory goes through GeoAlignedAlloc and GeoFree, which use
 * whichever allocator is installed at that moment. Each object reader passes its version and
 * layout to one shared template, which checks the envelope, then fills or skips blocks in file
 * order. The queries decode raw bytes of the fixed part or of the first block in place, so they
 * need that block loaded. The albedo update builds on the owner table query and rewrites the
 * caller's texel buffers.
 */
#include "Platform/Enlighten/EnlightenKit.h"

#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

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
    // Frees through the label directly, because Free would erase from the map while this loop
    // walks it. No lock is taken, so no other thread may still be using the allocator.
    for (auto& [block, info] : m_Blocks)
        LabelFree(block, m_Label);
}

void* AnsiAllocator::Allocate(size_t size, size_t align, const char* tag)
{
    if (size == 0)
        return nullptr;
    // Alignments below 16 are raised to 16. The flag asks for null on failure, and then nothing is
    // recorded.
    void* block = LabelAllocEx(size, static_cast<int>(align < 16 ? 16 : align), m_Label, kAllocReturnNullOnFailure,
                               __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The tag is copied into the record, so the caller's string need not outlive the block. A null
    // tag is counted under the empty string.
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
        // The record goes before the memory does. If the block were freed first, another thread
        // could be given the same address, and its emplace would find the old entry and insert
        // nothing. The lock is dropped before LabelFree, which needs no shared state.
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
    // Compares the text of the tags, not the pointers, so `tag` must not be null.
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

// Does not take ownership and moves no blocks. GeoFree looks only in the current allocator, so
// blocks must be freed while the allocator that gave them out is still installed. The pointer is
// read without a lock, so switch only while no kit thread allocates or frees.
void SetMemoryAllocator(AnsiAllocator* allocator) { s_Installed = allocator; }

// The process-wide allocator is created on the first call that finds none installed.
AnsiAllocator& CurrentAllocator() { return s_Installed != nullptr ? *s_Installed : ProcessAllocator(); }

void* GeoAlignedAlloc(size_t size, size_t align, const char* tag) { return CurrentAllocator().Allocate(size, align, tag); }

void GeoFree(void* block) { CurrentAllocator().Free(block); }

bool StreamHolds(IGeoStream& stream, int64_t length)
{
    // Length 0 is held without touching the stream.
    if (length <= 0)
        return length == 0;
    const int64_t position = stream.GetPosition();
    uint8_t last = 0;
    // Probes just the last byte: at position 100 with length 50 it reads the byte at 149, then
    // returns to 100.
    stream.SetPosition(position + length - 1);
    const bool held = stream.Read(&last, 1, 1) == 1;
    stream.SetPosition(position);
    return held;
}

const char* ProcessorVariantName(int index)
{
    static const char* const kNames[6] = {"ref", "sse", "nil", "ps3", "nil", "neo"};
    // -1 must be handled before the range check, which would turn it into "nil".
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
    // Asks for one element of `size` bytes, so a partial read counts as no element and fails.
    return stream.Read(destination, size, 1) == 1;
}

// Reads one block head and either its data (wanted) or skips past it. False for a damaged block.
bool ReadBlock(Geo::IGeoStream& stream, DataBlock& block, bool wanted)
{
    uint16_t attributes[2];
    int32_t length = 0;
    if (!ReadExact(stream, attributes, sizeof(attributes)) || !ReadExact(stream, &length, sizeof(length)))
        return false;
    // Skipped blocks are checked too, so a file cut short fails even when the missing block was
    // not wanted.
    if (length < 0 || !Geo::StreamHolds(stream, length))
        return false;
    // The block keeps its defaults here: null data, zero length and zero attributes.
    if (!wanted)
        return stream.SetPosition(stream.GetPosition() + length);
    block.m_Attributes[0] = attributes[0];
    block.m_Attributes[1] = attributes[1];
    block.m_Length = length;
    // An empty block is good and keeps null data. It must leave before the allocation, which
    // answers null for size 0 and would look like a failure.
    if (length == 0)
        return true;
    block.m_Data = Geo::GeoAlignedAlloc(static_cast<size_t>(length), 16, kDataBlockTag);
    if (block.m_Data == nullptr)
        return false;
    // On a failed read the data stays attached to the block, and ReadObject releases it.
    return ReadExact(stream, block.m_Data, static_cast<size_t>(length));
}

bool ReadEnvelope(Geo::IGeoStream& stream, uint32_t version, void* fixedPart, size_t fixedSize)
{
    uint32_t head[2] = {0, 0};
    // The version must match exactly; older and newer ones are both refused.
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
    // `fixedSize` must not exceed this buffer; the probe-set core's 128 bytes fill it.
    uint8_t fixed[128];
    if (!ReadEnvelope(stream, version, fixed, fixedSize))
        return nullptr;
    void* memory = Geo::GeoAlignedAlloc(sizeof(Object), 16, tag);
    if (memory == nullptr)
        return nullptr;
    // Construction sets every block's data to null, so the cleanup below can release blocks that
    // were never reached.
    Object* object = new (memory) Object();
    std::memcpy(fixedOf(*object), fixed, fixedSize);
    constexpr size_t kBlocks = sizeof(object->m_Blocks) / sizeof(object->m_Blocks[0]);
    bool good = true;
    for (size_t i = 0; i < kBlocks && good; ++i)
    {
        // With one always-present block and mask 2, block 0 loads, block 1 tests bit 0 and is
        // skipped, and block 2 tests bit 1 and loads. The first test also keeps the shift count
        // from going negative.
        const bool wanted = static_cast<int>(i) < alwaysPresent ||
                            ((optionalMask >> (static_cast<int>(i) - alwaysPresent)) & 1u) != 0;
        good = ReadBlock(stream, object->m_Blocks[i], wanted);
    }
    if (!good || !stream.IsOk())
    {
        for (DataBlock& block : object->m_Blocks)
            ReleaseDataBlock(block);
        // The object types have trivial destructors, so returning the memory is enough once the
        // blocks are released.
        Geo::GeoFree(object);
        return nullptr;
    }
    return object;
}
} // namespace

// Can be repeated, since the pointer is null after the first call. The object holding the block is
// not freed.
void ReleaseDataBlock(DataBlock& block)
{
    Geo::GeoFree(block.m_Data);
    block.m_Data = nullptr;
    block.m_Length = 0;
    block.m_Attributes[0] = block.m_Attributes[1] = 0;
}

// The caller owns the result: release each block with ReleaseDataBlock, then pass the object to
// GeoFree. The same holds for the three readers below that return objects. Mask bits 0 to 4 select
// blocks 1 to 5.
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
    // No block is always present here, so mask bit i selects block i itself and a mask of 0 loads
    // no data.
    return ReadObject<RadProbeSetCore>(
        stream, kRadProbeSetCoreVersion, [](RadProbeSetCore& o) { return o.m_Fixed; }, 128, 0, kRadProbeSetCoreTag,
        optionalMask);
}

// Has no magic or version to check. The result is a bare block to be freed with GeoFree.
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
    // Copied because the byte array promises no int32 alignment.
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
    // Both outputs are written even when the answer is false for a size that is not positive; a
    // null core leaves them untouched.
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

bool GetAlbedoOwnerTable(const TextureAlbedoWorkspaceMaterialData* workspace, AlbedoOwnerTable& table)
{
    // Reset first, so a failed call leaves an empty table rather than an earlier one.
    table = AlbedoOwnerTable{};
    if (workspace == nullptr || workspace->m_Blocks[0].m_Data == nullptr)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(workspace->m_Blocks[0].m_Data);
    const size_t length = static_cast<size_t>(workspace->m_Blocks[0].m_Length);
    if (length < 12)
        return false;
    int32_t head[3];
    std::memcpy(head, bytes, sizeof(head));
    if (head[0] <= 0 || head[1] <= 0 || head[2] <= 0)
        return false;
    // Widened before multiplying, as an int product would already overflow at 65536 x 32768.
    const size_t texels = static_cast<size_t>(head[0]) * static_cast<size_t>(head[1]);
    const size_t owners = static_cast<size_t>(head[2]);
    // A 4 x 2 table with 3 owners needs 12 + 48 + 16 = 76 bytes. Longer blocks are accepted.
    if (length < 12 + 16 * owners + 2 * texels)
        return false;
    const uint8_t* numbers = bytes + 12 + 16 * owners;
    // Owner numbers are 1-based, so a number equal to the count is valid. RewriteOwned relies on
    // this scan when it indexes its flags. The scan covers the texels on each call, as no result
    // is kept.
    for (size_t i = 0; i < texels; ++i)
        if (static_cast<size_t>(numbers[2 * i] | (numbers[2 * i + 1] << 8)) > owners)
            return false;
    // The pointers are valid only until the workspace's first block is released.
    table = AlbedoOwnerTable{head[0], head[1], head[2], bytes + 12, numbers};
    return true;
}

int CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* workspace, const Geo::GeoGuid&,
                                         const Geo::GeoGuid&)
{
    AlbedoOwnerTable table;
    // The masks play no part, as the scratch is sized by the owner count alone.
    return GetAlbedoOwnerTable(workspace, table) ? table.ownerCount : -1;
}

namespace
{
bool SameUnderMask(const uint8_t* owner, const Geo::GeoGuid& instance, const Geo::GeoGuid& mask)
{
    Geo::GeoGuid hash;
    std::memcpy(&hash, owner, sizeof(hash));
    // XOR leaves the differing bits and the mask keeps those that matter: 0x1234 against 0x12FF
    // under 0xFF00 gives 0x00CB, then 0, a match. A zero mask matches every owner.
    return ((hash.A ^ instance.A) & mask.A) == 0 && ((hash.B ^ instance.B) & mask.B) == 0;
}

uint8_t ColourByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // Adding 0.5 makes the cast round to nearest: 0.5 becomes 127.5, then 128.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// Rewrites the texels whose owner's flag is set; the number rewritten.
size_t RewriteOwned(const AlbedoOwnerTable& table, const uint8_t* flags, uint8_t* buffer, const float colour[4])
{
    const uint8_t texel[4] = {ColourByte(colour[0]), ColourByte(colour[1]), ColourByte(colour[2]), 255};
    const size_t texels = static_cast<size_t>(table.width) * static_cast<size_t>(table.height);
    size_t rewritten = 0;
    for (size_t i = 0; i < texels; ++i)
    {
        const int number = table.texels[2 * i] | (table.texels[2 * i + 1] << 8);
        // The zero test must come first, because number 0 would index before the flags.
        if (number == 0 || flags[number - 1] == 0)
            continue;
        std::memcpy(buffer + 4 * i, texel, 4);
        ++rewritten;
    }
    return rewritten;
}
} // namespace

bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* workspace, uint8_t* albedo,
                                    uint8_t* emission, int32_t width, int32_t height, const Geo::GeoGuid& instance,
                                    const Geo::GeoGuid& albedoMask, const Geo::GeoGuid& emissionMask,
                                    const float*, const float albedoColour[4], const float emissionColour[4],
                                    const float*, const float*, void* scratch, size_t scratchSize)
{
    AlbedoOwnerTable table;
    // The table's size drives the writes into the caller's buffers, so a mismatch is refused
    // before anything is written.
    if (!GetAlbedoOwnerTable(workspace, table) || table.width != width || table.height != height ||
        scratch == nullptr || scratchSize < static_cast<size_t>(table.ownerCount))
        return false;
    uint8_t* flags = static_cast<uint8_t*>(scratch);
    size_t rewritten = 0;
    const struct
    {
        uint8_t* buffer;
        const Geo::GeoGuid& mask;
        const float* colour;
    } targets[2] = {{albedo, albedoMask, albedoColour}, {emission, emissionMask, emissionColour}};
    for (const auto& target : targets)
    {
        if (target.buffer == nullptr)
            continue;
        // Flags are worked out again for each target because the masks can differ; one scratch
        // byte per owner therefore serves both. Hashes are compared once per owner instead of once
        // per texel, and several owners may match under a partial mask.
        for (int k = 0; k < table.ownerCount; ++k)
            flags[k] = SameUnderMask(table.owners + 16 * k, instance, target.mask) ? 1 : 0;
        rewritten += RewriteOwned(table, flags, target.buffer, target.colour);
    }
    // Counts texels written, even if their bytes already had that colour.
    return rewritten > 0;
}
} // namespace Enlighten
