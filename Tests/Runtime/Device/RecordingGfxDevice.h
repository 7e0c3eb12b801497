/*
 * Stands in for a graphics device by writing the name of each called slot to a list that a test
 * can inspect. Macros expand the slot tables into overrides in RecordingGfxDeviceBase, and
 * RecordingGfxDevice overrides a few of them again to keep real state. Those second overrides call
 * the recording version first, so the log stays complete, and then do their own work. The dynamic
 * buffer it makes keeps a separate log and copies of what was released into it.
 */
#pragma once
// A graphics device for tests that draws nothing and logs every slot it is asked for, generated
// from the slot table so that no slot can be missed. Slots with a base body run it; the others
// answer a value-initialised result. Frames, readiness, matrices and the dynamic buffer behave
// like a device's, so code above the device can be driven through it.

#include "Runtime/Device/GfxDevice.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <string>
#include <vector>

class RecordingDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int mode, DynamicVBOChunk* out) override
    {
        // Logged before the space check, so a refused request shows up in the log as well.
        calls.push_back("GetChunk " + std::to_string(stride) + " " + std::to_string(vertexCount) + " " +
                        std::to_string(indexCount) + " " + std::to_string(mode));
        // On refusal neither out nor the storage of the previous chunk is touched.
        if (!hasSpace)
            return false;
        // Dirty memory, so that a caller that forgets to clear it shows.
        storage.assign(stride * vertexCount, 0xCD);
        indexStorage.assign(indexCount, 0xCDCD);
        out->vertexData = storage.data();
        out->indexData = indexCount > 0 ? indexStorage.data() : nullptr;
        // Every chunk shares this record and the two storage vectors. A second GetChunk refills
        // them and may move them, so pointers from an earlier chunk must no longer be used.
        out->record = &record;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunk*, uint32_t vertices, uint32_t indices) override
    {
        calls.push_back("Release " + std::to_string(vertices) + " " + std::to_string(indices));
        // The whole reserved chunk is kept, whatever the vertex count, so a test can also see the
        // 0xCD bytes that were left unwritten.
        releasedBytes = storage;
        // The count is clamped to what was reserved: with 6 indices reserved and 9 released, 6 are
        // copied instead of reading past the end.
        releasedIndices.assign(indexStorage.begin(), indexStorage.begin() + std::min<size_t>(indices, indexStorage.size()));
    }
    void DrawChunk(DynamicVBOChunk*, const ChannelBindingMask& channels, VertexDeclaration*, uint32_t, uint32_t,
                   uint32_t, uint32_t, uint32_t) override
    {
        calls.push_back("Draw " + std::to_string(channels.channelMask));
    }
    void NewFrame() override { calls.push_back("NextFrame"); }
    DynamicVBOChunkRecord* CreateChunkRecord() override { return &record; }

    bool hasSpace = true;
    DynamicVBOChunkRecord record = {};
    std::vector<uint8_t> storage;
    std::vector<uint8_t> releasedBytes;
    std::vector<uint16_t> indexStorage;
    std::vector<uint16_t> releasedIndices;
    std::vector<std::string> calls;

protected:
    // GetChunk above hands out its own vectors and does not ask these two for space, so null is
    // enough.
    void* AcquireVertexSpace(uint32_t, DynamicVBOChunk*) override { return nullptr; }
    void* AcquireIndexSpace(uint32_t, DynamicVBOChunk*) override { return nullptr; }
    void DrawChunkImpl(DynamicVBOChunk*, const ChannelBindingMask&, VertexDeclaration*, const DrawRange&,
                       uint32_t) override
    {
    }
    void FinishChunk(DynamicVBOChunk*, uint32_t, uint32_t) override {}
};

template <typename T>
struct RecordingResult
{
    // T() gives 0, false or null. With T as void it is a void expression, which a void function
    // may return, so one macro body serves slots with and without a result.
    static T Get() { return T(); }
};
template <>
struct RecordingResult<const Matrix4x4f&>
{
    // A reference cannot be made by T(), so this case needs an object that outlives the call: one
    // static identity matrix shared by all callers.
    static const Matrix4x4f& Get()
    {
        static Matrix4x4f identity = Matrix4x4f().MakeIdentity();
        return identity;
    }
};

#define OLVEX_RECORD_BODY_PURE(Result, Name, Args) return RecordingResult<Result>::Get();
// Args arrives with its parentheses, so Name Args forms a complete call. The qualified name
// bypasses virtual dispatch; a plain call would re-enter the override and recurse without end.
#define OLVEX_RECORD_BODY_DEFAULT(Result, Name, Args) return GfxThreadableDevice::Name Args;
#define OLVEX_RECORD_BODY_TRUE OLVEX_RECORD_BODY_DEFAULT
#define OLVEX_RECORD_BODY_IMPL OLVEX_RECORD_BODY_DEFAULT
// Base is pasted onto OLVEX_RECORD_BODY_ to pick the body, so a table row with a word that has no
// such macro fails to compile. The override keyword likewise rejects a row whose signature differs
// from the base class.
#define OLVEX_RECORD_SLOT(Slot, Result, Name, Params, Args, Base) \
    Result Name Params override \
    { \
        calls.push_back(#Name); \
        OLVEX_RECORD_BODY_##Base(Result, Name, Args) \
    }

// Every slot logs its name, then runs the base body or answers a plain value.
class RecordingGfxDeviceBase : public GfxThreadableDevice
{
public:
    OLVEX_GFX_DEVICE_SLOTS(OLVEX_RECORD_SLOT)
    OLVEX_GFX_THREADABLE_SLOTS(OLVEX_RECORD_SLOT)

    size_t CountOf(const std::string& name) const
    {
        size_t count = 0;
        for (const std::string& call : calls)
            count += call == name;
        return count;
    }

    // Names stand in call order. If a base body calls another virtual slot, that slot's name
    // follows its caller's.
    std::vector<std::string> calls;
};

// The slots code above the device relies on behave as on a device: frames, readiness, the
// matrices and the dynamic buffer.
class RecordingGfxDevice : public RecordingGfxDeviceBase
{
public:
    explicit RecordingGfxDevice(int rendererKind = kGfxRendererOpenGLES20, bool threadable = false)
    {
        SetRendererKind(rendererKind);
        SetThreadable(threadable);
        // The Fetch slots answer identity until the first Load.
        m_View.MakeIdentity();
        m_World.MakeIdentity();
        m_Projection.MakeIdentity();
    }
    // Runs while this object is still a RecordingGfxDevice, so virtual calls made during the
    // release reach the overrides here.
    ~RecordingGfxDevice() override { ReleaseBaseResources(); }

    void BeginFrame() override
    {
        RecordingGfxDeviceBase::BeginFrame();
        SetInsideFrame(true);
    }
    void EndFrame() override
    {
        RecordingGfxDeviceBase::EndFrame();
        SetInsideFrame(false);
    }
    bool IsDeviceReady() override
    {
        // Called for its log entry; its result is dropped and the ready flag answers instead.
        RecordingGfxDeviceBase::IsDeviceReady();
        return ready;
    }
    void SetShadersMainThread(const GpuStageEntry* entries, const PropertySheetSet* sheets) override
    {
        RecordingGfxDeviceBase::SetShadersMainThread(entries, sheets);
        // Names GfxThreadableDevice directly, so its body runs even if the generated override
        // merely answers a result.
        GfxThreadableDevice::SetShadersMainThread(entries, sheets);
    }
    DynamicVBO* MakeDynamicVBO() override
    {
        RecordingGfxDeviceBase::MakeDynamicVBO();
        vbo = OLVEX_NEW(RecordingDynamicVBO, kMemGfxDevice)();
        // Copied once at creation. To make an existing buffer run out of space, change
        // vbo->hasSpace instead.
        vbo->hasSpace = vboHasSpace;
        return vbo;
    }
    void LoadObjectMatrix(const Matrix4x4f& m) override
    {
        RecordingGfxDeviceBase::LoadObjectMatrix(m);
        m_World = m;
    }
    void LoadCameraMatrix(const Matrix4x4f& m) override
    {
        RecordingGfxDeviceBase::LoadCameraMatrix(m);
        m_View = m;
    }
    void LoadProjMatrix(const Matrix4x4f& m) override
    {
        RecordingGfxDeviceBase::LoadProjMatrix(m);
        m_Projection = m;
    }
    const Matrix4x4f& FetchObjectMatrix() override
    {
        RecordingGfxDeviceBase::FetchObjectMatrix();
        // This is a reference to the member, so a later LoadObjectMatrix changes what a caller
        // holding it sees.
        return m_World;
    }
    const Matrix4x4f& FetchCameraMatrix() override
    {
        RecordingGfxDeviceBase::FetchCameraMatrix();
        return m_View;
    }
    const Matrix4x4f& FetchProjMatrix() override
    {
        RecordingGfxDeviceBase::FetchProjMatrix();
        return m_Projection;
    }

    bool ready = true;
    bool vboHasSpace = true;
    // The latest buffer made; another MakeDynamicVBO call replaces the pointer.
    RecordingDynamicVBO* vbo = nullptr;

private:
    Matrix4x4f m_View, m_World, m_Projection;
};
