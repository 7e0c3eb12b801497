#pragma once
// The real-time GI kit as this build has it: a small kit of our own with the calls and object
// envelopes the GI glue (Runtime/Lighting/GI) relies on. It reads and checks the kit's
// precomputed data files through the glue's stream, keeps every block it hands out on one
// allocator that counts live blocks per tag, answers the glue's queries on the data, and
// declares the GPU texture interfaces the glue implements. It computes no lighting.
//
// Kit object files: u32 magic 0xAD105174, u32 version (input workspace 15, albedo workspace 3,
// system core 32, probe-set core 27), the fixed part, then the blocks; a block is
// {u16, u16, i32 length, length bytes}, the two 16-bit attributes kept as read. Optional blocks
// are always in the file; bit i of a reader's mask loads optional block i, the others are skipped.
// Our content (not the kit's own): the input workspace's first block starts with an i32 point
// count; the system core's fixed bytes 16-31 are the albedo width and height and the output
// width and height (i32 each); the probe-set core's fixed bytes 16-19 are its probe count; the
// albedo workspace's first block is its texel owner table: i32 width, i32 height, i32 owner
// count n, n 16-byte renderer instance hashes, then one u16 per texel, row after row: 0 for a
// texel no renderer covers, k for the k-th hash.
//
// Threads: the readers and queries belong to the caller's thread; the allocator takes a lock, so
// kit workers may allocate and free on their own threads.
// Failures: a reader answers null for a wrong magic or version (nothing allocated), a negative
// block length, a block the stream cannot deliver (a length is checked against the stream before
// anything is allocated for it) or a stream that is no longer ok; what it allocated is freed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace Geo
{
// The kit's 128-bit id: the same 16 bytes as an engine Hash128.
struct GeoGuid
{
    uint64_t A = 0;
    uint64_t B = 0;
    bool operator==(const GeoGuid&) const = default;
    bool operator<(const GeoGuid& other) const { return A != other.A ? A < other.A : B < other.B; }
};
static_assert(sizeof(GeoGuid) == 16);

// The stream the kit reads its data through. Slots in order: the two destructors, Write, Read,
// GetPosition, SetPosition, AuxiliaryFlag, IsOk. Read answers the number of whole elements read.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    virtual int64_t GetPosition() const = 0;
    virtual bool SetPosition(int64_t position) = 0;
    virtual bool AuxiliaryFlag() const = 0;
    virtual bool IsOk() const = 0;
};

// True when the stream can deliver `length` more bytes from its position, which it keeps: the
// check a reader makes before it allocates for a length the data declares. A failed probe leaves
// the stream not ok (the data is short, so the reading fails anyway). A negative length is false.
bool StreamHolds(IGeoStream& stream, int64_t length);

// The kit's allocator: blocks on one engine memory label, counted live per tag.
class AnsiAllocator
{
public:
    explicit AnsiAllocator(int memoryLabel);
    ~AnsiAllocator();
    AnsiAllocator(const AnsiAllocator&) = delete;
    AnsiAllocator& operator=(const AnsiAllocator&) = delete;

    void* Allocate(size_t size, size_t align, const char* tag);
    // Null is ignored; a block this allocator did not give out is reported and left alone.
    void Free(void* block);

    size_t LiveBlocks() const;
    size_t LiveBlocks(const char* tag) const;
    size_t LiveBytes() const;
    // Every allocation this allocator ever made.
    size_t AllocationCount() const;
    int MemoryLabel() const { return m_Label; }

private:
    struct Block
    {
        size_t size;
        std::string tag;
    };
    int m_Label;
    mutable std::mutex m_Mutex;
    std::map<void*, Block> m_Blocks;
    size_t m_Bytes = 0;
    size_t m_Allocations = 0;
};

// Installs the allocator the kit uses (null uninstalls). Without one the kit uses a process-wide
// allocator of its own on the "GI" label.
void SetMemoryAllocator(AnsiAllocator* allocator);
AnsiAllocator& CurrentAllocator();
// Null for a refused request (size 0 included).
void* GeoAlignedAlloc(size_t size, size_t align, const char* tag);
void GeoFree(void* block);

// {"ref", "sse", "nil", "ps3", "nil", "neo"}; -1 (this build's variant) is "neo", above 5 "nil".
const char* ProcessorVariantName(int index);
} // namespace Geo

namespace Enlighten
{
constexpr uint32_t kObjectMagic = 0xAD105174u;
constexpr uint32_t kInputWorkspaceVersion = 15;
constexpr uint32_t kAlbedoWorkspaceVersion = 3;
constexpr uint32_t kRadSystemCoreVersion = 32;
constexpr uint32_t kRadProbeSetCoreVersion = 27;

// One data block of a kit object: the data (null when not loaded), its size and the two
// attribute words ("flags") as read.
struct DataBlock
{
    void* m_Data = nullptr;
    int32_t m_Length = 0;
    uint16_t m_Attributes[2] = {0, 0};
};
static_assert(sizeof(DataBlock) == 16);

struct InputWorkspace
{
    uint8_t m_Id[16];
    DataBlock m_Blocks[6]; // the always-present block, then five optional ones
};

struct TextureAlbedoWorkspaceMaterialData
{
    uint8_t m_Id[16];
    DataBlock m_Blocks[2];
};

struct RadSystemCore
{
    uint8_t m_Fixed[48]; // bytes 0-15: the system's GUID
    DataBlock m_Blocks[3];
};

struct RadProbeSetCore
{
    uint8_t m_Fixed[128]; // bytes 0-15: the probe set's GUID
    DataBlock m_Blocks[5];
};

// Allocation tags of the kit's own objects and blocks.
constexpr const char* kInputWorkspaceTag = "InputWorkspace";
constexpr const char* kAlbedoWorkspaceTag = "TextureAlbedoWorkspaceMaterialData";
constexpr const char* kRadSystemCoreTag = "RadSystemCore";
constexpr const char* kRadProbeSetCoreTag = "RadProbeSetCore";
constexpr const char* kDataBlockTag = "DataBlock";
constexpr const char* kVisibilityTag = "VisibilityData";

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t optionalMask);
// An i32 length, then that many bytes in a 16-byte aligned block (null for length 0).
void* ReadVisibilityData(Geo::IGeoStream& stream);
TextureAlbedoWorkspaceMaterialData* ReadAlbedoWorkspace(Geo::IGeoStream& stream, uint32_t optionalMask);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t optionalMask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t optionalMask);

// Frees a block's data and zeroes its size and attributes.
void ReleaseDataBlock(DataBlock& block);

Geo::GeoGuid SystemGuid(const RadSystemCore& core);
Geo::GeoGuid ProbeSetGuid(const RadProbeSetCore& core);
// False without a core or for a size that is not positive.
bool GetTextureAlbedoSize(const RadSystemCore* core, int32_t& width, int32_t& height);
bool GetOutputSize(const RadSystemCore* core, int32_t& width, int32_t& height);
// -1 without a workspace or without its point count.
int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
int GetNumberOfProbesInProbeSet(const RadProbeSetCore* core);

// The albedo workspace's texel owner table, read in place (the pointers are into its block).
struct AlbedoOwnerTable
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t ownerCount = 0;
    const uint8_t* owners = nullptr; // ownerCount 16-byte hashes
    const uint8_t* texels = nullptr; // width x height little-endian u16 owner numbers
};
// False without a workspace or when its first block is not a whole owner table (a size or count
// that is not positive, a block shorter than the table, an owner number above the count).
bool GetAlbedoOwnerTable(const TextureAlbedoWorkspaceMaterialData* workspace, AlbedoOwnerTable& table);

// The scratch bytes UpdateMaterialInAlbedoTextures needs: one flag per owner of the table; -1
// without a usable table.
int CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* workspace,
                                         const Geo::GeoGuid& albedoMask, const Geo::GeoGuid& emissionMask);
// Rewrites the texels of the renderer with instance hash `instance`: an owner is that renderer
// when its hash and `instance` agree on every bit of the mask. Albedo texels (when an albedo
// buffer is given, under the albedo mask) become the albedo colour, emission texels (when an
// emission buffer is given, under the emission mask) the emission colour, each a linear colour
// stored as bytes (clamped to [0, 1], x 255 rounded) with alpha 255. The buffers are w x h texels
// of four bytes and must be the table's size. The scales and the third colour are the kit's and
// change nothing here. True when at least one texel was rewritten; false for a missing table, a
// size that differs, too little scratch (null included) or a renderer that owns no texel.
bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* workspace, uint8_t* albedo,
                                    uint8_t* emission, int32_t width, int32_t height, const Geo::GeoGuid& instance,
                                    const Geo::GeoGuid& albedoMask, const Geo::GeoGuid& emissionMask,
                                    const float albedoScales[4], const float albedoColour[4],
                                    const float emissionColour[4], const float thirdColour[4],
                                    const float emissionScales[4], void* scratch, size_t scratchSize);

// GPU texture interfaces the engine implements for the kit's dynamic outputs. Slot orders:
// updater: Release, two destructors, GetFaceData, GetRowPitch, GetSecondaryPitch, GetMipCount,
// Commit, three unused slots, HasId; texture: Release, two destructors, GetUpdater; allocator:
// two destructors, two unused slots, CreateCubeMap, one unused slot.
class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() = default;
    virtual void* GetFaceData(int face) = 0;
    virtual int GetRowPitch() const = 0;
    virtual int GetSecondaryPitch() const = 0;
    virtual int GetMipCount() const = 0;
    virtual void Commit() = 0;
    virtual void Unused0() = 0;
    virtual void Unused1() = 0;
    virtual void Unused2() = 0;
    virtual bool HasId(int id) const = 0;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

class IGpuTextureAllocator
{
public:
    virtual ~IGpuTextureAllocator() = default;
    virtual IGpuTexture* Unused0() = 0;
    virtual IGpuTexture* Unused1() = 0;
    virtual IGpuTexture* CreateCubeMap(int size, int id) = 0;
    virtual IGpuTexture* Unused2() = 0;
};
} // namespace Enlighten
