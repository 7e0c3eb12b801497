#pragma once
// GfxCommandStream: the byte format in which the device client hands device calls to the render
// thread's worker, and in which display lists are recorded. A command is a 4-byte code followed
// by argument blocks and optionally one payload; every block is one reservation of the ring.
//
// Contract
// - Blocks start at a multiple of 4 (every block size is rounded up to 4); an aligned block
//   first rounds the position up to 8. A block never straddles the ring's end: it moves to
//   offset 0, and the reader, asking for the same sizes and alignments, moves with it.
// - Payloads travel inline (one block) or, when longer than half the ring and no display list is
//   being recorded or replayed, streamed in chunks of 4096 bytes each followed by a marker, so
//   data larger than the ring passes through it. A few commands always stream their data.
// - Strings (debug labels): the length counting the terminator goes into the command's record,
//   the characters with the terminator follow in one block.
// - Values are stored as they lie in memory (little-endian, IEEE floats).
//
// Threads: a writer belongs to the ring's one writer thread, a reader to its one reader thread.
// Failures: none; a full ring makes the writer wait (the ring's contract).

#include "Services/Threads/ThreadedRingBuffer.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Every command code, once. Codes without a writer (10002, 10093, 10111-10116, 10122-10130,
// 10152, 10153) are absent: the worker reports them as unhandled.
#define OLVEX_GFX_COMMANDS(X) \
    X(10001, ForgetCachedState) \
    X(10003, SetDeviceModeValue) \
    X(10004, ClearTarget) \
    X(10005, SetInvertedWinding) \
    X(10006, SetCullOverride) \
    X(10007, SetFlipProjectionY) \
    X(10008, InsertBlendBarrier) \
    X(10009, MakeBlendStateObject) \
    X(10010, MakeDepthStateObject) \
    X(10011, MakeStencilStateObject) \
    X(10012, MakeRasterStateObject) \
    X(10013, ApplyBlendStateObject) \
    X(10014, ApplyDepthStateObject) \
    X(10015, ApplyStencilStateObject) \
    X(10016, ApplyRasterStateObject) \
    X(10017, EnableSrgbWrites) \
    X(10018, LoadObjectMatrix) \
    X(10019, LoadCameraMatrix) \
    X(10020, LoadProjMatrix) \
    X(10021, StoreLodFadeValue) \
    X(10022, SetNegativeScaleWinding) \
    X(10023, ApplyViewportRect) \
    X(10024, ApplyScissorRect) \
    X(10025, DisableScissorRect) \
    X(10026, BindTextureUnit) \
    X(10027, ApplySamplerSettings) \
    X(10028, ApplyShaderParameterBlock) \
    X(10029, MakeGpuProgram) \
    X(10030, SetShadersMainThread) \
    X(10031, ReleaseProgramParameters) \
    X(10032, ReserveConstantBuffer) \
    X(10033, FlushAllBatches) \
    X(10034, FlushBatchKey) \
    X(10035, QueueBatchedDraw) \
    X(10036, QueueBatchedMeshDraw) \
    X(10037, OpenGeometryBatch) \
    X(10038, AddDrawCallStats) \
    X(10039, AddMeshToGeometryBatch) \
    X(10040, AddSpriteToGeometryBatch) \
    X(10041, AddIndexedToGeometryBatch) \
    X(10042, CloseGeometryBatch) \
    X(10043, AddBatchStats) \
    X(10044, CountSetPass) \
    X(10045, ReleaseSharedObjectA) \
    X(10046, ReleaseSharedObjectB) \
    X(10047, ReleaseSharedObjectC) \
    X(10048, MakeSkinPoseBuffer) \
    X(10049, DropSkinPoseBuffer) \
    X(10050, WriteSkinPoses) \
    X(10051, RunGpuSkinning) \
    X(10052, MakeColorSurface) \
    X(10053, MakeDepthSurface) \
    X(10054, DropRenderSurface) \
    X(10055, DropSurfaceContents) \
    X(10056, SetRenderTargets) \
    X(10057, MergeMsaaColor) \
    X(10058, MergeMsaaDepth) \
    X(10059, MarkSurface) \
    X(10060, AdoptOutsideTexture) \
    X(10061, ReleaseOutsideTexture) \
    X(10062, UploadTexture2DLevels) \
    X(10063, UploadTexture2DRegion) \
    X(10064, UploadCubemapFaces) \
    X(10065, UploadTexture3DLevels) \
    X(10066, DropTexture) \
    X(10067, QueryTextureSize) \
    X(10068, ReadTextureData) \
    X(10069, BeginFrame) \
    X(10070, EndFrame) \
    X(10071, ShowFinishedFrame) \
    X(10072, UnwrittenPresentWord) \
    X(10073, WaitForGpuIdle) \
    X(10074, PlaceCpuFence) \
    X(10075, ImmPushVertex) \
    X(10076, ImmPushNormal) \
    X(10077, ImmPushColor) \
    X(10078, ImmPushTexCoordAll) \
    X(10079, ImmPushTexCoord) \
    X(10080, ImmStartPrimitive) \
    X(10081, ImmFinishPrimitive) \
    X(10082, ReadPixelsToImage) \
    X(10083, ReadTargetIntoImage) \
    X(10084, GrabTargetIntoTexture) \
    X(10085, RestoreDeviceDefaults) \
    X(10086, ClearStatsRecord) \
    X(10087, StartStatsTimer) \
    X(10088, StopStatsTimer) \
    X(10089, PublishStats) \
    X(10090, RestoreStats) \
    X(10091, OnStatsClosed) \
    X(10092, ApplyExtraDepthOffset) \
    X(10094, SetWireframe) \
    X(10095, Quit) \
    X(10096, MakeIndexBuffer) \
    X(10097, UpdateIndexBufferData) \
    X(10098, FinishWriteIndices) \
    X(10099, DropIndexBuffer) \
    X(10100, MakeVertexBuffer) \
    X(10101, UpdateVertexBufferData) \
    X(10102, FinishWriteVertices) \
    X(10103, DropVertexBuffer) \
    X(10104, FetchVertexDeclaration) \
    X(10105, IssueBufferDraw) \
    X(10106, DynamicVBOChunkEnd) \
    X(10107, DynamicVBODrawChunk) \
    X(10108, AdvanceDynamicVBOFrame) \
    X(10109, CallDisplayList) \
    X(10110, EndDisplayList) \
    X(10117, MakeSurfaceHolder) \
    X(10118, CopySurfaceHolder) \
    X(10119, FreeSurfaceHolder) \
    X(10120, DropContextFromThisThread) \
    X(10121, TakeContextOnThisThread) \
    X(10131, RunPluginEvent) \
    X(10132, RunPluginCallback) \
    X(10133, UploadComputeBufferData) \
    X(10134, DownloadComputeBufferData) \
    X(10135, CopyBufferCounter) \
    X(10136, BindWritableTexture) \
    X(10137, BindWritableBuffer) \
    X(10138, UnbindWritableTargets) \
    X(10139, MakeComputeProgram) \
    X(10140, DeleteComputeProgram) \
    X(10141, ResolveComputeBindings) \
    X(10142, MakeComputeConstantBuffers) \
    X(10143, DropComputeConstantBuffers) \
    X(10144, MakeComputeBufferObject) \
    X(10145, DropComputeBufferObject) \
    X(10146, BindComputeConstantBuffers) \
    X(10147, OnComputeResourcesBound) \
    X(10148, BindComputeResources) \
    X(10149, RunComputeDispatch) \
    X(10150, IssueProceduralDraw) \
    X(10151, IssueProceduralDrawIndirect) \
    X(10154, SelectStereoEye) \
    X(10155, ProfileZoneStart) \
    X(10156, ProfileZoneEnd) \
    X(10157, ProfileMarker) \
    X(10158, LabelTexture) \
    X(10159, LabelRenderSurface) \
    X(10160, LabelIndexBuffer) \
    X(10161, LabelVertexBuffer) \
    X(10162, LabelComputeProgram) \
    X(10163, BackendQueryB)

enum GfxCommand : uint32_t
{
#define OLVEX_GFX_COMMAND_ENUM(Code, Name) kGfxCmd##Name = Code,
    OLVEX_GFX_COMMANDS(OLVEX_GFX_COMMAND_ENUM)
#undef OLVEX_GFX_COMMAND_ENUM
};
constexpr uint32_t kGfxCommandFirst = 10001;
constexpr uint32_t kGfxCommandLast = 10163;
static_assert(kGfxCmdForgetCachedState == kGfxCommandFirst && kGfxCmdBackendQueryB == kGfxCommandLast);

// Fixed records of the commands both sides build or read as a whole.
struct GfxStreamClearRecord // 10004
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxStreamClearRecord) == 28);

struct GfxStreamSamplerRecord // 10027
{
    uint32_t texture;
    int32_t dimension, filter, wrap, aniso;
    float mipBias;
    uint8_t hasMips, unused[3];
    int32_t colorSpace;
};
static_assert(sizeof(GfxStreamSamplerRecord) == 32);

struct GfxStreamProgramRecord // 10029, 8-aligned: the caller's source text, creation record, result cell
{
    uint64_t source, record, result;
};
static_assert(sizeof(GfxStreamProgramRecord) == 24);

struct GfxStreamReadPixelsRecord // 10082, 8-aligned: the destination and the caller's result byte
{
    int32_t x, y, width, height;
    uint64_t destination, result;
};
static_assert(sizeof(GfxStreamReadPixelsRecord) == 32);

// The first block of a present (10071).
struct GfxPresentWord
{
    uint8_t signal;    // bit 0: the client's next BeginFrame waits for this present
    uint8_t queued;    // a 36-byte present record follows
    uint16_t unused;
    uint32_t frame;    // the client's present counter after this present (the first is 1)
};
static_assert(sizeof(GfxPresentWord) == 8);

struct GfxStreamBufferUpdateRecord // 10097, 10101, 8-aligned
{
    uint64_t buffer;
    int32_t mode, callerFlag;
    uint64_t size;
    uint32_t uploadFlags;
    int32_t hasData;
};
static_assert(sizeof(GfxStreamBufferUpdateRecord) == 32);

struct GfxStreamBufferWriteRecord // 10098, 10102, 8-aligned
{
    uint64_t buffer, offset, size;
};
static_assert(sizeof(GfxStreamBufferWriteRecord) == 24);

struct GfxStreamDrawRecord // 10105, 8-aligned; then the stream entries and the draw ranges
{
    uint64_t indexBuffer;
    int32_t streamCount, rangeCount;
    uint64_t declaration;
    uint8_t channels[36];
    uint32_t unused;
};
static_assert(sizeof(GfxStreamDrawRecord) == 64);

struct GfxStreamVertexStream // 10105
{
    uint64_t buffer;
    uint32_t stride, unused;
};
static_assert(sizeof(GfxStreamVertexStream) == 16);

struct GfxStreamColorSurfaceRecord // 10052, after the 8-aligned surface ref
{
    uint32_t texture;
    int32_t width, height, samples, depth, dimension, format;
    uint32_t flags;
};
static_assert(sizeof(GfxStreamColorSurfaceRecord) == 32);

struct GfxStreamDepthSurfaceRecord // 10053, after the 8-aligned surface ref
{
    uint32_t texture;
    int32_t width, height, samples, dimension, depthFormat;
    uint32_t flags;
};
static_assert(sizeof(GfxStreamDepthSurfaceRecord) == 28);

struct GfxStreamAdoptTextureRecord // 10060, 8-aligned
{
    uint32_t texture, unused;
    uint64_t native;
    int32_t dimension;
    uint8_t zero, unused2[3];
};
static_assert(sizeof(GfxStreamAdoptTextureRecord) == 24);

struct GfxStreamUpload2DRecord // 10062; the payload by reference when bit 0 of the upload flags is set
{
    uint32_t texture;
    int32_t dimension;
    uint32_t size;
    int32_t width, height, format, mipCount;
    uint32_t uploadFlags;
    int32_t usage, colorSpace;
};
static_assert(sizeof(GfxStreamUpload2DRecord) == 40);

struct GfxStreamUploadRegionRecord // 10063; the payload never by reference
{
    uint32_t texture, size;
    int32_t mip, x, y, width, height, format, colorSpace;
};
static_assert(sizeof(GfxStreamUploadRegionRecord) == 36);

struct GfxStreamUploadCubeRecord // 10064
{
    uint32_t texture, size;
    int32_t faceBytes, edge, format, mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
};
static_assert(sizeof(GfxStreamUploadCubeRecord) == 32);

struct GfxStreamUpload3DRecord // 10065
{
    uint32_t texture, size;
    int32_t width, height, depth, format, mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(GfxStreamUpload3DRecord) == 32);

struct GfxStreamQueryTextureRecord // 10067, 8-aligned: the slot's six arguments and the result cell
{
    uint32_t texture;
    int32_t a, b, c, d, e;
    uint64_t result;
};
static_assert(sizeof(GfxStreamQueryTextureRecord) == 32);

struct GfxStreamShadersRecord // 10030, 8-aligned; each stage's values follow in their own block
{
    uint64_t programs[6];
    uint64_t parameters[6];
    int32_t valueBytes[6];
};
static_assert(sizeof(GfxStreamShadersRecord) == 120);

struct GfxStreamLabelRecord // 10159-10161, 8-aligned; the string block follows
{
    uint64_t object;
    uint32_t length, unused;
};
static_assert(sizeof(GfxStreamLabelRecord) == 16);

// Two words in one block: 10026 (stage, binding count), 10028 (entry count, word count), 10080
// (topology, whether a channel mask follows).
struct GfxStreamCountRecord
{
    int32_t first, second;
};
static_assert(sizeof(GfxStreamCountRecord) == 8);

struct GfxStreamOpenBatchRecord // 10037, 8-aligned
{
    uint8_t channels[36];
    int32_t channelMask, stride, unused;
    uint64_t declaration, vertexCount, indexCount;
    int32_t topology, unused2;
};
static_assert(sizeof(GfxStreamOpenBatchRecord) == 80);

struct GfxStreamBatchMeshRecord // 10039, 10041 (first vertex 0), 8-aligned: the vertex and index memory stays the caller's
{
    float matrix[16];
    uint64_t vertexData;
    int32_t firstVertex, vertexCount;
    uint64_t indices;
    int32_t indexCount, flags;
};
static_assert(sizeof(GfxStreamBatchMeshRecord) == 96);

struct GfxStreamBatchSpriteRecord // 10040, 8-aligned: the records and values stay the caller's
{
    uint64_t records, data;
    int32_t count, vertexCount, indexCount, unused;
};
static_assert(sizeof(GfxStreamBatchSpriteRecord) == 32);

struct GfxStreamSkinningRecord // 10051, 8-aligned: every buffer is a client object
{
    struct
    {
        uint64_t buffer;
        uint32_t stride, reserved;
    } source;
    uint64_t boneData, poses, destination;
    int32_t vertexCount, influences;
    uint32_t channelMask;
    uint8_t flush, unused[3];
};
static_assert(sizeof(GfxStreamSkinningRecord) == 56);

struct GfxStreamReadTargetRecord // 10083, 8-aligned: the caller's image and result byte
{
    uint64_t image;
    int32_t values[6];
    uint64_t result;
};
static_assert(sizeof(GfxStreamReadTargetRecord) == 40);

struct GfxStreamGrabRecord // 10084, 8-aligned
{
    uint64_t color, depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(GfxStreamGrabRecord) == 32);

// True for the codes of the table above.
bool IsKnownGfxCommand(uint32_t code);

// The client's stream to the worker.
constexpr uint32_t kGfxStreamCapacity = 8u * 1024u * 1024u;
// Streamed payloads: chunk size, chunk alignment and the word after each chunk.
constexpr uint32_t kGfxStreamChunkSize = 4096;
constexpr uint32_t kGfxStreamChunkAlignment = 4;
constexpr uint32_t kGfxStreamChunkMarker = 1234;

constexpr uint32_t GfxStreamRound4(uint32_t size)
{
    return (size + 3u) & ~3u;
}

// Length of a label's string block as the record carries it: the text and its terminator.
inline uint32_t GfxStreamStringLength(const char* text)
{
    return uint32_t((text != nullptr ? std::strlen(text) : 0) + 1);
}

// Writes commands into one ring: the client's threaded stream, or a display list's growable
// buffer while it is recorded (then every payload is inline and nothing wraps).
class GfxStreamWriter
{
public:
    GfxStreamWriter(ThreadedRingBuffer& ring, bool recordingList) : m_Ring(&ring), m_RecordingList(recordingList) {}

    ThreadedRingBuffer& Ring() const { return *m_Ring; }
    bool IsRecordingList() const { return m_RecordingList; }

    void WriteCommand(GfxCommand code) { m_Ring->WriteValue<uint32_t>(code); }
    // A raw code, for the tests of codes nobody writes.
    void WriteCode(uint32_t code) { m_Ring->WriteValue<uint32_t>(code); }

    // A block of size bytes (rounded up to 4) at a multiple of 4, or of 8 when aligned.
    void* ReserveBlock(uint32_t size, bool aligned8 = false)
    {
        uint32_t rounded = GfxStreamRound4(size);
        return aligned8 ? m_Ring->ReserveWriteAligned(rounded, 8) : m_Ring->ReserveWrite(rounded);
    }
    template <class T>
    void Write(const T& value)
    {
        static_assert(sizeof(T) % 4 == 0, "stream blocks are whole words");
        std::memcpy(ReserveBlock(sizeof(T)), &value, sizeof(T));
    }
    // An 8-aligned block (8A).
    template <class T>
    void WriteAligned(const T& value)
    {
        static_assert(sizeof(T) % 4 == 0, "stream blocks are whole words");
        std::memcpy(ReserveBlock(sizeof(T), true), &value, sizeof(T));
    }
    // A ref field: the 64-bit address of a client-side object, in an 8-aligned block.
    void WriteRef(const void* object) { WriteAligned<uint64_t>(uint64_t(uintptr_t(object))); }
    // Bytes in one block rounded up to 4; the padding carries no meaning.
    void WriteBytes(const void* data, uint32_t size)
    {
        void* block = ReserveBlock(size);
        if (size != 0)
            std::memcpy(block, data, size);
    }

    // True when a payload of this size goes streamed rather than inline.
    bool StreamsPayload(uint32_t size) const { return !m_RecordingList && size > m_Ring->GetMaxReservation(); }
    // A payload of a command that may carry it inline: inline (after publishing what came
    // before, so the reader can start while it is copied) or streamed.
    void WritePayload(const void* data, uint32_t size);
    // A payload the caller keeps unchanged until the worker has run the command.
    void WritePayloadByReference(const void* data) { WriteRef(data); }
    // Payloads of the commands that always stream (compute data, dynamic-buffer chunks).
    void WriteStreamed(const void* data, uint32_t size);
    // A label's characters with their terminator (the length went into the record).
    void WriteString(const char* text);

    void Publish() { m_Ring->CommitWrite(); }

private:
    ThreadedRingBuffer* m_Ring;
    bool m_RecordingList;
};

// Reads what a GfxStreamWriter wrote, block for block: the worker on the client's stream, or on
// a display list's bytes (replaying = payloads inline).
class GfxStreamReader
{
public:
    GfxStreamReader(ThreadedRingBuffer& ring, bool replayingList) : m_Ring(&ring), m_ReplayingList(replayingList) {}

    ThreadedRingBuffer& Ring() const { return *m_Ring; }
    bool IsReplayingList() const { return m_ReplayingList; }

    uint32_t ReadCode() { return m_Ring->ReadValue<uint32_t>(); }
    const void* ReadBlock(uint32_t size, bool aligned8 = false)
    {
        uint32_t rounded = GfxStreamRound4(size);
        return aligned8 ? m_Ring->ReserveReadAligned(rounded, 8) : m_Ring->ReserveRead(rounded);
    }
    template <class T>
    T Read()
    {
        T value;
        std::memcpy(&value, ReadBlock(sizeof(T)), sizeof(T));
        return value;
    }
    template <class T>
    T ReadAligned()
    {
        T value;
        std::memcpy(&value, ReadBlock(sizeof(T), true), sizeof(T));
        return value;
    }
    template <class T>
    T* ReadRef()
    {
        return reinterpret_cast<T*>(uintptr_t(ReadAligned<uint64_t>()));
    }

    bool StreamsPayload(uint32_t size) const { return !m_ReplayingList && size > m_Ring->GetMaxReservation(); }
    // The payload's bytes: in the ring when inline (valid until the next CommitRead), else copied
    // into scratch.
    const void* ReadPayload(uint32_t size, std::vector<uint8_t>& scratch);
    const void* ReadPayloadByReference() { return ReadRef<const void>(); }
    // An always-streamed payload, copied into scratch.
    const void* ReadStreamed(uint32_t size, std::vector<uint8_t>& scratch);
    // A label's string block of the recorded length (terminator included).
    const char* ReadString(uint32_t length) { return static_cast<const char*>(ReadBlock(length)); }

    void Release() { m_Ring->CommitRead(); }

private:
    ThreadedRingBuffer* m_Ring;
    bool m_ReplayingList;
};
