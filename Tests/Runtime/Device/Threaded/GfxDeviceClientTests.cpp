/*
 * Drives scripted calls through a GfxDeviceClient and compares what reaches the device behind it
 * with what the same calls do when made directly, so serialising into a ring and replaying on a
 * worker must not change the result. WorkerSideDevice is the far end: it turns calls into log
 * strings, hands out tokens as objects and keeps received bytes. ClientScope installs the factory
 * that makes it, and the factory publishes it in s_Device, where tests look behind the client.
 * With a worker running, the log settles at WaitForGpuIdle or a synchronous command; with
 * kGfxClientNoWorkerThread, tests decode the ring themselves.
 */
#include "Runtime/Device/Geometry/BatchedDrawQueue.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/Threaded/GfxDeviceClient.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Services/Containers/ThreadSharedObject.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The real device behind the client: logs its calls (with the arguments the tests compare) and
// answers the synchronous commands with values only it knows.
class WorkerSideDevice : public RecordingGfxDevice
{
public:
    // The renderer kind is fixed here and equals the one ClientScope asks for;
    // CreationFollowsTheFlagBits expects the client to report the same kind.
    WorkerSideDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x, true) {}

    // Integers print without decimals, so GfxRect{0, 0, 4, 4} logs as "Viewport 0 0 4 4", the
    // literal the context test compares with. A change of format here has to be made there too.
    void ApplyViewportRect(const GfxRect& r) override
    {
        calls.push_back("Viewport " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) +
                        " " + std::to_string(r.height));
    }
    void ClearTarget(int flags, const float* color, float depth, int stencil) override
    {
        // Of the colour, just color[1] is logged. The scripted frame clears with {0, 0.25, 0.5,
        // 1}, four different values, so a colour shifted by one component would still change the
        // line.
        calls.push_back("Clear " + std::to_string(flags) + " " + std::to_string(color[1]) + " " +
                        std::to_string(depth) + " " + std::to_string(stencil));
    }
    void LoadObjectMatrix(const Matrix4x4f& m) override
    {
        // The base call pushes the log entry that the next line extends, so it has to come first:
        // calls.back() on an empty log is undefined. With m.Get(0, 3) = 5 the entry ends in "
        // 5.000000".
        RecordingGfxDevice::LoadObjectMatrix(m);
        calls.back() += " " + std::to_string(m.Get(0, 3));
    }
    // CullCalls filters on the prefix "Cull " and several tests count exact lines such as "Cull
    // 7", which makes this text part of their expectations.
    void SetCullOverride(int mode) override { calls.push_back("Cull " + std::to_string(mode)); }
    // The queries the client may put to the device from the main thread: they read no
    // render-thread state, so they are not logged (the log belongs to the render thread).
    void AdjustProjectionForApi(Matrix4x4f& m, bool keepAsIs, bool flipY) override
    {
        // Names GfxDevice explicitly to step over the RecordingGfxDevice level, so the projection
        // is really adjusted and no log entry appears.
        GfxDevice::AdjustProjectionForApi(m, keepAsIs, flipY);
    }
    void* NativeWorkerInterface() override { return nullptr; }
    // Where null targets go: asked while targets are translated, not a rendering call.
    RenderSurfaceBase*& DefaultColorSurfaceHolder() override { return GfxDevice::DefaultColorSurfaceHolder(); }
    RenderSurfaceBase*& DefaultDepthSurfaceHolder() override { return GfxDevice::DefaultDepthSurfaceHolder(); }
    GpuProgram* MakeGpuProgram(const std::string& source, GpuProgramCreationRecord&) override
    {
        // Returns the address of programToken as the program. It is an identity for the test to
        // compare and must not be dereferenced. programThread is written on the thread that runs
        // the command; the test reads it after MakeGpuProgram has returned with the worker's
        // answer.
        calls.push_back("MakeGpuProgram " + source);
        programThread = std::this_thread::get_id();
        return reinterpret_cast<GpuProgram*>(&programToken);
    }
    bool ReadPixelsToImage(int x, int y, int width, int height, void* destination) override
    {
        // The destination must hold width * height * 4 bytes, 24 for the test's 2 by 3 read. The
        // result depends on x and y, so one test can see both answers come back: (1, 2) gives true
        // and (0, 2) gives false.
        calls.push_back("ReadPixels");
        std::memset(destination, 0x5A, size_t(width * height * 4));
        return x == 1 && y == 2;
    }
    void* BeginWriteVertices(VertexBuffer* b, size_t offset, size_t count) override
    {
        // The returned pointer leads into `written`, which is zero-filled for this write and stays
        // valid until the next call assigns it anew. Bytes that nobody fills therefore show up as
        // 0 when a test compares `written` after the finish.
        calls.push_back("BeginWriteVertices " + std::to_string(offset) + " " + std::to_string(count));
        written.assign(count, 0);
        return written.data();
    }
    void FinishWriteVertices(VertexBuffer*, size_t count) override
    {
        calls.push_back("FinishWriteVertices " + std::to_string(count));
    }
    RenderSurfaceBase* MakeColorSurface(TextureID id, int width, int height, int, int, int, int, uint32_t) override
    {
        // A surface carries its size because SetRenderTargets and LabelRenderSurface log sizes in
        // place of pointers. The object belongs to the caller until DropRenderSurface deletes it.
        calls.push_back("MakeColorSurface " + std::to_string(id));
        RenderSurfaceBase* surface = new RenderSurfaceBase();
        surface->width = width;
        surface->height = height;
        surface->colorSurface = 1;
        return surface;
    }
    RenderSurfaceBase* MakeDepthSurface(TextureID id, int width, int height, int, int, int, uint32_t) override
    {
        // Unlike in MakeColorSurface, colorSurface is left as the constructor set it; that is the
        // one difference between the two kinds of surface made here.
        calls.push_back("MakeDepthSurface " + std::to_string(id));
        RenderSurfaceBase* surface = new RenderSurfaceBase();
        surface->width = width;
        surface->height = height;
        return surface;
    }
    void DropRenderSurface(RenderSurfaceBase* surface) override
    {
        // Both surface makers allocate with plain new, so plain delete matches. The log names no
        // surface, since its address would differ between a direct run and a client run.
        calls.push_back("DropRenderSurface");
        delete surface;
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        // Turns a target into text that is equal in both runs, for example "64x32". The comparison
        // with the default holders comes before the null check, so while a holder itself contains
        // null, a null target logs as "default" and not as "null".
        auto name = [&](const RenderSurfaceBase* s) {
            if (s == DefaultColorSurfaceHolder() || s == DefaultDepthSurfaceHolder())
                return std::string("default");
            return s != nullptr ? std::to_string(s->width) + "x" + std::to_string(s->height) : std::string("null");
        };
        calls.push_back("SetRenderTargets " + name(setup.color[0]) + " " + name(setup.depth) + " " +
                        std::to_string(setup.colorCount));
    }
    void UploadTexture2DLevels(TextureID, int, const uint8_t* data, size_t size, int, int, int, int, uint32_t, int,
                               int) override
    {
        // The bytes are copied so that the test can compare them after the call. Comparing
        // addresses tells a by-reference upload from one that travelled as a copy; with
        // callerPixels null the flag is false whatever arrives.
        calls.push_back("UploadTexture2DLevels");
        uploaded.assign(data, data + size);
        uploadedFromCaller = callerPixels != nullptr && data == callerPixels;
    }
    GfxTextureSize QueryTextureSize(TextureID id, int a, int, int, int, int e) override
    {
        // Builds the answer from the first and last of the numeric arguments, so a client that
        // mixed up their order would return other numbers: id 40 with a = 1 and e = 5 gives {41,
        // 5}. Nothing is logged.
        return GfxTextureSize{int32_t(id) + a, e};
    }
    void LabelVertexBuffer(VertexBuffer* b, const char* name) override
    {
        // Logs just whether a buffer arrived. Without makeRealObjects the buffers are not in
        // vertexBuffers, so Name could not tell them apart anyway.
        calls.push_back(std::string("LabelVertexBuffer ") + (b != nullptr ? "real " : "none ") + name);
    }
    void LabelRenderSurface(RenderSurfaceBase* surface, const char* name) override
    {
        // The brackets make an empty label visible: the scripted frame's "" on a surface 64 wide
        // logs as "LabelRenderSurface 64 []". A null surface logs as -1.
        calls.push_back("LabelRenderSurface " + std::to_string(surface != nullptr ? surface->width : -1) + " [" +
                        name + "]");
    }
    void LabelTexture(TextureID id, const char* name) override
    {
        calls.push_back("LabelTexture " + std::to_string(id) + " " + name);
    }
    void SetShadersOnWorker(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                            const uint8_t* const* values) override
    {
        // Needs stage 0 to have a parameter block and values of at least ValuesSize() bytes. Those
        // bytes are copied because the test reads them after the call; of the second stage just
        // the pointer is kept, and the test compares it with null without following it.
        calls.push_back("SetShadersOnWorker");
        boundProgram = programs[0];
        boundParameters = parameters[0];
        boundValues.assign(values[0], values[0] + parameters[0]->ValuesSize());
        secondStageValues = values[1];
    }
    void ShowFinishedFrame() override
    {
        // The gate comes before the base call and the counter, so a present held here is neither
        // logged nor counted. presentsShown is raised last and therefore tells how many presents
        // have run to their end.
        if (gatePresents)
            presentGate.WaitForSignal();
        RecordingGfxDevice::ShowFinishedFrame();
        presentsShown.fetch_add(1);
    }

    // Real objects (buffers, pose buffers) only when a test asks: they are named by their order.
    VertexBuffer* MakeVertexBuffer() override
    {
        // Without real objects the base class decides what a buffer is. With them, the unique_ptr
        // in the vector keeps a buffer's address stable while the vector grows.
        if (!makeRealObjects)
            return RecordingGfxDevice::MakeVertexBuffer();
        calls.push_back("MakeVertexBuffer");
        vertexBuffers.push_back(std::make_unique<VertexBuffer>());
        return vertexBuffers.back().get();
    }
    SkinPoseBuffer* MakeSkinPoseBuffer() override
    {
        // Pose buffers are made for real whatever makeRealObjects says, because WriteSkinPoses has
        // to store the bone count in one.
        calls.push_back("MakeSkinPoseBuffer");
        poseBuffers.push_back(std::make_unique<Poses>());
        return poseBuffers.back().get();
    }
    // The object stays in poseBuffers until the device dies. Erasing it would shift the later
    // indices and change the names that Name gives out.
    void DropSkinPoseBuffer(SkinPoseBuffer* poses) override { calls.push_back("DropSkinPoseBuffer " + Name(poses)); }
    template <class T>
    std::string Name(const T* object) const
    {
        // Names an object by its position in the order of creation. Two runs of the same script
        // thus log equal names although their addresses differ. A pointer that this device did not
        // make, such as a client wrapper passed on untranslated, becomes "unknown" and makes the
        // two logs differ.
        if (object == nullptr)
            return "null";
        for (size_t i = 0; i < vertexBuffers.size(); ++i)
            if (static_cast<const void*>(vertexBuffers[i].get()) == object)
                return "vb" + std::to_string(i);
        for (size_t i = 0; i < poseBuffers.size(); ++i)
            if (static_cast<const void*>(poseBuffers[i].get()) == object)
                return "poses" + std::to_string(i);
        return "unknown";
    }
    void BindTextureUnit(int stage, int count, const TextureBindingRecord* records) override
    {
        // With count 0 the records pointer is never touched, so null is accepted and the line
        // holds just the stage number.
        std::string line = "BindTextureUnit " + std::to_string(stage);
        for (int i = 0; i < count; ++i)
            line += " " + std::to_string(records[i].unit) + "/" + std::to_string(records[i].sampler) + "/" +
                    std::to_string(records[i].textureId);
        calls.push_back(line);
    }
    // The concrete pose buffer of this device. BoneCount answers with what WriteSkinPoses last
    // stored, and 0 before the first write.
    struct Poses : SkinPoseBuffer
    {
        int BoneCount() const override { return bones; }
        int bones = 0;
    };
    void WriteSkinPoses(SkinPoseBuffer* poses, const Matrix4x4f* bones, int count) override
    {
        // The cast holds only for pointers that came from this class's MakeSkinPoseBuffer; any
        // other SkinPoseBuffer would be read as the wrong type.
        static_cast<Poses*>(poses)->bones = count;
        // Logs an element of the last matrix, so a truncated array would be noticed: with three
        // bones whose Get(1, 3) is 0.5, 1.5 and 2.5, the line ends in 2.500000. count must be at
        // least 1.
        calls.push_back("WriteSkinPoses " + Name(poses) + " " + std::to_string(count) + " " +
                        std::to_string(bones[count - 1].Get(1, 3)));
    }
    bool RunGpuSkinning(const VertexStreamSource& source, VertexBuffer* boneData, SkinPoseBuffer* poses,
                        VertexBuffer* destination, int vertexCount, int influences, uint32_t channelMask,
                        bool flush) override
    {
        // Logs objects by name and the flag as 0 or 1, so the line contains no address and can be
        // compared between runs. The result is always true, which is what the scripted frame
        // expects from either device.
        calls.push_back("RunGpuSkinning " + Name(source.buffer) + " " + std::to_string(source.stride) + " " +
                        Name(boneData) + " " + Name(poses) + " " + Name(destination) + " " +
                        std::to_string(vertexCount) + " " + std::to_string(influences) + " " +
                        std::to_string(channelMask) + " " + std::to_string(flush));
        return true;
    }
    void AddDrawCallStats(int primitives, int vertices, int objects) override
    {
        // Calls GfxDevice's own version so that the statistics record really counts. The
        // statistics test reads those totals back through the client; with the log line alone they
        // would stay at zero.
        GfxDevice::AddDrawCallStats(primitives, vertices, objects);
        calls.push_back("AddDrawCallStats " + std::to_string(primitives) + " " + std::to_string(vertices) + " " +
                        std::to_string(objects));
    }
    void ImmPushVertex(float x, float y, float z) override
    {
        calls.push_back("ImmPushVertex " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void ImmPushTexCoord(int unit, float s, float t, float r) override
    {
        calls.push_back("ImmPushTexCoord " + std::to_string(unit) + " " + std::to_string(s) + " " +
                        std::to_string(t) + " " + std::to_string(r));
    }
    void ImmPushColor(float r, float g, float b, float a) override
    {
        // First and last component only: the scripted colour {1, 0.5, 0.25, 0.75} logs 1.000000
        // and 0.750000.
        calls.push_back("ImmPushColor " + std::to_string(r) + " " + std::to_string(a));
    }
    void ImmStartPrimitive(int topology, const ChannelBindingMask* channels) override
    {
        // A null channel mask logs as "none", which keeps it distinct from a mask of 0. The
        // scripted frame uses both the null and the non-null form.
        calls.push_back("ImmStartPrimitive " + std::to_string(topology) + " " +
                        (channels != nullptr ? std::to_string(channels->channelMask) : std::string("none")));
    }
    void ImmFinishPrimitive() override { calls.push_back("ImmFinishPrimitive"); }
    void OpenGeometryBatch(const ChannelBindingMask& channels, int channelMask, int stride, VertexDeclaration*,
                           size_t vertexCount, size_t indexCount, int topology) override
    {
        // The vertex declaration is left unnamed in the signature and out of the log, because it
        // is a pointer and would differ between runs.
        calls.push_back("OpenGeometryBatch " + std::to_string(channels.channelMask) + " " + std::to_string(channelMask) +
                        " " + std::to_string(stride) + " " + std::to_string(vertexCount) + " " +
                        std::to_string(indexCount) + " " + std::to_string(topology));
    }
    void AddMeshToGeometryBatch(const Matrix4x4f& transform, const void* vertexData, int firstVertex, int vertexCount,
                                const uint16_t* indices, int indexCount, int flags) override
    {
        // Vertex data is logged as 1 if the very address the test supplied arrived, so a client
        // that copied those bytes would show 0. Indices are judged by content: indices[1] of {0,
        // 7, 2} logs 7, and a non-null index list must have at least two entries.
        calls.push_back("AddMeshToGeometryBatch " + std::to_string(transform.Get(2, 3)) + " " +
                        std::to_string(vertexData == sharedVertexData) + " " + std::to_string(firstVertex) + " " +
                        std::to_string(vertexCount) + " " + std::to_string(indices != nullptr ? indices[1] : -1) + " " +
                        std::to_string(indexCount) + " " + std::to_string(flags));
    }
    void CloseGeometryBatch(int transformFlags) override
    {
        calls.push_back("CloseGeometryBatch " + std::to_string(transformFlags));
    }
    void ReleaseSharedObjectA(ThreadSharedObject* object) override
    {
        // Compares addresses and never looks into the object, which is what lets the test pass the
        // address of a plain int.
        calls.push_back("ReleaseSharedObjectA " + std::to_string(object == sharedObject));
    }
    void GrabTargetIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override
    {
        // A null surface logs as -1, so the scripted grab with colour 16 wide and no depth gives
        // "GrabTargetIntoTexture 16 -1 3 8". The image's y and width are not in the line.
        calls.push_back("GrabTargetIntoTexture " + std::to_string(color != nullptr ? color->width : -1) + " " +
                        std::to_string(depth != nullptr ? depth->width : -1) + " " + std::to_string(x) + " " +
                        std::to_string(height));
    }
    bool ReadTargetIntoImage(ImageView&, int x, int, int, int, int, int destinationY) override
    {
        // x decides the answer, 4 for true and anything else for false, so the script can check
        // that both results find their way back.
        calls.push_back("ReadTargetIntoImage " + std::to_string(x) + " " + std::to_string(destinationY));
        return x == 4;
    }

    ComputeProgramHandle MakeComputeProgram(const uint8_t* code, size_t size) override
    {
        // The length is passed explicitly because the code arrives as bytes and a size, with no
        // terminating zero promised.
        calls.push_back("MakeComputeProgram " + std::string(reinterpret_cast<const char*>(code), size));
        return &computeToken;
    }
    void DeleteComputeProgram(ComputeProgramHandle& program) override
    {
        // "other" would show that the client's own handle arrived without being exchanged for the
        // device's. The handle is a reference, but this device leaves it as it is; the compute
        // test therefore expects a cleared program only from the client.
        calls.push_back(std::string("DeleteComputeProgram ") + (program == &computeToken ? "real" : "other"));
    }
    void RunComputeDispatch(ComputeProgramHandle program, int x, int y, int z) override
    {
        calls.push_back(std::string("RunComputeDispatch ") + (program == &computeToken ? "real " : "other ") +
                        std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void MakeComputeConstantBuffers(int count, const int* sizes, ComputeBufferHandle* handles) override
    {
        // Hands out tokens 0 to count - 1 on every call, so the array of 16 bounds count. Starting
        // again at 0 keeps the logged indices equal between runs.
        std::string line = "MakeComputeConstantBuffers";
        for (int i = 0; i < count; ++i)
        {
            line += " " + std::to_string(sizes[i]);
            handles[i] = &constantTokens[i];
        }
        calls.push_back(line);
    }
    // Subtracting the array's start turns a handle back into its index, so handles to tokens 0, 15
    // and 2 log as "0 15 2". A handle that does not point into constantTokens has no valid
    // difference.
    void DropComputeConstantBuffers(int count, ComputeBufferHandle* handles) override
    {
        std::string line = "DropComputeConstantBuffers";
        for (int i = 0; i < count; ++i)
            line += " " + std::to_string(static_cast<int*>(handles[i]) - constantTokens);
        calls.push_back(line);
    }
    // Each entry by its token, with the first byte of a dirty entry's data; an entry bound at 9
    // is in flight and is swapped for the last token, as a device with a busy buffer does.
    void BindComputeConstantBuffers(int count, const ComputeBufferHandle* handles, uint32_t dirtyMask,
                                    const uint8_t* dataBase, const int* sizes, const int* offsets,
                                    const int* bindings) override
    {
        // A clean entry leaves dataBase unread; a dirty one adds the first and last byte of its
        // range. With data where byte i has value i, the entry of size 128 at offset 96, bound at
        // 9, logs "[1 128 96 9 96-223]". The shift needs count to stay at 32 or below.
        std::string line = "BindComputeConstantBuffers " + std::to_string(dirtyMask);
        for (int i = 0; i < count; ++i)
        {
            line += " [" + std::to_string(static_cast<int*>(handles[i]) - constantTokens) + " " +
                    std::to_string(sizes[i]) + " " + std::to_string(offsets[i]) + " " + std::to_string(bindings[i]);
            if (((dirtyMask >> i) & 1) != 0)
                line += " " + std::to_string(dataBase[offsets[i]]) + "-" +
                        std::to_string(dataBase[offsets[i] + sizes[i] - 1]);
            line += "]";
            // Writes through the const pointer into the caller's array, after the line was built.
            // This bind therefore still logs the old token, and a later bind or drop with the same
            // array logs 15. The client has to keep track of that exchange on the worker's side.
            if (bindings[i] == 9)
                const_cast<ComputeBufferHandle*>(handles)[i] = &constantTokens[15];
        }
        calls.push_back(line);
    }
    void BindComputeResources(const void* bindings) override
    {
        // The argument is untyped, so the caller must really pass ComputeResourceBindings.
        // Textures, buffers and targets are logged in that fixed order, and a list with count 0 is
        // not touched, which permits a null pointer for it.
        const ComputeResourceBindings& r = *static_cast<const ComputeResourceBindings*>(bindings);
        std::string line = "BindComputeResources";
        for (int i = 0; i < r.textureCount; ++i)
            line += " t" + std::to_string(r.textures[i].id) + "/" + std::to_string(r.textures[i].unit) + "/" +
                    std::to_string(r.textures[i].samplerMode);
        for (int i = 0; i < r.bufferCount; ++i)
            line += " b" + std::to_string(r.buffers[i].id) + "/" + std::to_string(r.buffers[i].binding);
        for (int i = 0; i < r.targetCount; ++i)
            line += " w" + std::to_string(r.targets[i].id) + "/" + std::to_string(r.targets[i].binding) + "/" +
                    std::to_string(r.targets[i].counterOffset);
        calls.push_back(line);
    }
    void DownloadComputeBufferData(uint32_t id, void* destination, size_t size) override
    {
        // Fills the destination with the low byte of the id, so the caller can tell that the
        // answer belongs to its request: buffer 7 yields bytes of value 7.
        calls.push_back("DownloadComputeBufferData " + std::to_string(id));
        std::memset(destination, int(id), size);
    }
    void UploadComputeBufferData(uint32_t id, const void* data, size_t size) override
    {
        // Reads the last byte, which proves that the whole block arrived; size must not be 0. The
        // script's 5000 bytes are 3 except for a final 9, giving "UploadComputeBufferData 4 9".
        calls.push_back("UploadComputeBufferData " + std::to_string(id) + " " +
                        std::to_string(static_cast<const uint8_t*>(data)[size - 1]));
    }
    void IssueProceduralDraw(int topology, int vertexCount, int instanceCount) override
    {
        calls.push_back("IssueProceduralDraw " + std::to_string(topology) + " " + std::to_string(vertexCount) + " " +
                        std::to_string(instanceCount));
    }

    // Just its address is used, as the one program handle that this device gives out; the value
    // stays 0.
    int computeToken = 0;
    // Sixteen addresses that serve as constant buffers. The last doubles as the replacement for a
    // busy buffer, so a script creating all sixteen could not tell a swap from an ordinary buffer
    // 15.
    int constantTokens[16] = {};
    bool makeRealObjects = false;
    std::vector<std::unique_ptr<VertexBuffer>> vertexBuffers;
    std::vector<std::unique_ptr<SkinPoseBuffer>> poseBuffers;
    // Set by a test to the address it is going to pass, so that the log can hold "same address" as
    // 0 or 1 and no raw pointer.
    const void* sharedVertexData = nullptr;
    const ThreadSharedObject* sharedObject = nullptr;
    std::vector<uint8_t> written;
    GpuProgram* boundProgram = nullptr;
    GpuProgramParameters* boundParameters = nullptr;
    std::vector<uint8_t> boundValues;
    const uint8_t* secondStageValues = nullptr;
    std::vector<uint8_t> uploaded;
    // Set by the test before an upload and read on the worker while it runs the upload. The wait
    // at the end of each case keeps the next assignment from overlapping with that read.
    const uint8_t* callerPixels = nullptr;
    bool uploadedFromCaller = false;
    int programToken = 0;
    std::thread::id programThread;
    // A plain bool: the test sets it before writing the present and clears it after BeginFrame has
    // seen that present shown, so writes and the worker's read are ordered by the command stream.
    bool gatePresents = false;
    Semaphore presentGate;
    // Atomic because the test thread reads it without first waiting for the worker to go idle.
    std::atomic<int> presentsShown{0};
};

// The device made last, without ownership: tests use it to look at the worker's side. It is shared
// by the whole binary, so each user sets it to null before creation and again at the end.
WorkerSideDevice* s_Device = nullptr;
// Ignores the requested kind; the constructor of WorkerSideDevice fixes it. The signature is the
// one SetGfxBackendFactory takes.
GfxDevice* MakeWorkerSideDevice(int)
{
    s_Device = OLVEX_NEW(WorkerSideDevice, kMemGfxDevice)();
    return s_Device;
}

// Installs the recording backend for one test and deletes the client it made.
struct ClientScope
{
    explicit ClientScope(uint32_t flags)
    {
        // Cleared before creation so that a null s_Device afterwards proves that the factory was
        // not called, as kGfxClientNoDevice demands. The factory must be in place before
        // CreateClientGfxDevice runs.
        s_Device = nullptr;
        SetGfxBackendFactory(&MakeWorkerSideDevice);
        // Lives only inside the constructor, so `log` holds what creation printed and later
        // messages go to the captures that tests open themselves.
        LogCapture capture;
        device = CreateClientGfxDevice(kGfxRendererOpenGLES3x, flags);
        log = capture.All();
    }
    ~ClientScope()
    {
        // With kGfxClientDirect the creation returns the real device itself, so device equals
        // s_Device and is deleted under its own type. Otherwise just the client is deleted here.
        if (device != nullptr && device != s_Device)
            OLVEX_DELETE(device, kMemGfxDevice);
        else if (device != nullptr)
            OLVEX_DELETE(s_Device, kMemGfxDevice);
        // Factory and threading mode are global and would leak into the next test. They are reset
        // after the deletion, while s_Device is cleared last because the comparison above still
        // needs it.
        SetGfxBackendFactory(nullptr);
        SetGfxThreadingMode(0);
        s_Device = nullptr;
    }
    // Valid for a scope that really made a client. Under kGfxClientDirect the device is a
    // WorkerSideDevice and this cast would be wrong.
    GfxDeviceClient& Client() { return *static_cast<GfxDeviceClient*>(device); }

    GfxDevice* device = nullptr;
    std::string log;
};

// Reads what a client without a running worker thread wrote, as the worker would.
std::vector<uint32_t> Codes(GfxDeviceClient& client, int count)
{
    // Hands over what the client has written so far before the reader asks for it; no worker is
    // there to take part.
    client.CurrentRing().CommitWrite();
    GfxStreamReader reader(client.CurrentRing(), false);
    std::vector<uint32_t> codes;
    // count must not exceed the number of commands written, because the reader would then look for
    // a code that nobody is going to send.
    for (int i = 0; i < count; ++i)
    {
        codes.push_back(reader.ReadCode());
        // A payload has to be consumed before the next code can be read. Three commands are known
        // here; for any other command with a payload, its first word would be taken for a code, so
        // a new use of this helper may need a new branch.
        if (codes.back() == kGfxCmdShowFinishedFrame)
            reader.Read<GfxPresentWord>();
        else if (codes.back() == kGfxCmdSetFlipProjectionY || codes.back() == kGfxCmdSetWireframe)
            reader.Read<int32_t>();
    }
    return codes;
}
} // namespace

TEST(GfxDeviceClientTest, CreationFollowsTheFlagBits)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool client;
        const char* message; // null: none printed
        int threadingMode;
        bool workerThread;
    };
    // kGfxClientDirect outranks kGfxClientThreaded when both are set. The threading mode goes with
    // the kind of client: 0 for none, 2 for one without a threaded ring, and 1 for the threaded
    // one even if its thread is not started.
    const Case cases[] = {
        {"direct", kGfxClientDirect, false, nullptr, 0, false},
        {"direct wins over threaded", kGfxClientDirect | kGfxClientThreaded, false, nullptr, 0, false},
        {"client on this thread", 0, true, "GfxDevice: creating device client; threaded=0\n", 2, false},
        {"threaded", kGfxClientThreaded, true, "GfxDevice: creating device client; threaded=1\n", 1, true},
        {"threaded, thread not started", kGfxClientThreaded | kGfxClientNoWorkerThread, true,
         "GfxDevice: creating device client; threaded=1\n", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClientScope scope(c.flags);
        ASSERT_NE(scope.device, nullptr);
        ASSERT_NE(s_Device, nullptr);
        EXPECT_EQ(scope.device != s_Device, c.client);
        // A case without a message compares with the empty string, so direct creation must print
        // nothing whatsoever.
        EXPECT_EQ(scope.log, c.message != nullptr ? c.message : "");
        EXPECT_EQ(GetGfxThreadingMode(), c.threadingMode);
        // The checks below go through Client(), whose cast is valid for a client only.
        if (!c.client)
            continue;
        GfxDeviceClient& client = scope.Client();
        EXPECT_EQ(client.RealDevice(), s_Device);
        EXPECT_EQ(client.GetRendererKind(), kGfxRendererOpenGLES3x);
        EXPECT_EQ(client.Worker()->HasThread(), c.workerThread);
        // The device heard once that it exists, on the main thread.
        EXPECT_EQ(s_Device->CountOf("OnDeviceCreated"), c.workerThread ? 2u : 1u);
    }

    // Even without a real device a client object is made, so Client() may be used. It has neither
    // worker nor device behind it and reports kind 0.
    ClientScope empty(kGfxClientNoDevice);
    ASSERT_NE(empty.device, nullptr);
    EXPECT_EQ(s_Device, nullptr) << "no real device is made";
    EXPECT_EQ(empty.Client().RealDevice(), nullptr);
    EXPECT_EQ(empty.Client().Worker(), nullptr);
    EXPECT_EQ(empty.device->GetRendererKind(), 0);
    EXPECT_EQ(empty.device->GetDeviceModeValue(), 1);
}

TEST(GfxDeviceClientTest, AScriptedFrameReachesTheRealDeviceAsIfCalledDirectly)
{
    // One script for both devices: it sees only GfxDevice&, so the two logs can differ only
    // through what lies behind the reference.
    auto frame = [](GfxDevice& device) {
        device.BeginFrame();
        device.ApplyViewportRect(GfxRect{1, 2, 300, 200});
        const float color[4] = {0.0f, 0.25f, 0.5f, 1.0f};
        device.ClearTarget(7, color, 1.0f, 3);
        Matrix4x4f m;
        m.MakeIdentity();
        device.LoadProjMatrix(m);
        device.LoadCameraMatrix(m);
        // Moves the matrix away from the identity used for projection and camera. This element is
        // the one LoadObjectMatrix logs and the one the final query reads back from the client.
        m.Get(0, 3) = 5.0f;
        device.LoadObjectMatrix(m);
        device.SetCullOverride(2);
        BlendDescription blend = DefaultBlendDescription();
        device.ApplyBlendStateObject(device.MakeBlendStateObject(blend));
        device.ApplyStencilStateObject(device.MakeStencilStateObject(DefaultStencilDescription()), 3);
        VertexBuffer* vertices = device.MakeVertexBuffer();
        // 48 bytes are four vertices at the stride of 12 given in the stream below.
        const uint8_t bytes[48] = {1, 2, 3};
        device.UpdateVertexBufferData(vertices, 0, 0, sizeof(bytes), bytes, 0);
        VertexChannelLayout layout = {};
        layout.channels[0].format = 0;
        VertexDeclaration* declaration = device.FetchVertexDeclaration(layout);
        VertexStreamSource stream = {vertices, 12, 0};
        DrawRange range = {0, 0, 0, 0, 0, 4, 1};
        ChannelBindingMask channels = {};
        device.IssueBufferDraw(nullptr, &stream, 1, &range, 1, declaration, channels);
        device.LabelVertexBuffer(vertices, "mesh");
        device.DropVertexBuffer(vertices);
        RenderSurfaceBase* colorTarget = device.MakeColorSurface(21, 64, 32, 1, 1, 2, 0, 0);
        RenderSurfaceBase* depthTarget = device.MakeDepthSurface(21, 64, 32, 1, 2, 1, 0);
        RenderTargetSetup setup = {};
        setup.color[0] = colorTarget;
        setup.depth = depthTarget;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        device.LabelRenderSurface(colorTarget, "");
        device.LabelTexture(21, "shadow map");
        // The same setup is sent again with its targets cleared but colorCount still 1, before the
        // surfaces are dropped, so no dropped surface is a current target.
        setup.color[0] = nullptr;
        setup.depth = nullptr;
        device.SetRenderTargets(setup); // null targets stand for the back buffer
        device.DropRenderSurface(colorTarget);
        device.DropRenderSurface(depthTarget);
        device.SetWireframe(true);
        device.EnableSrgbWrites(true);
        device.ApplyScissorRect(GfxRect{0, 0, 10, 10});
        device.DisableScissorRect();
        device.EndFrame();
        device.ShowFinishedFrame();
        // The comparison of the logs follows straight after the script, so the worker must have
        // run everything by then. The real device logs this wait as well, and it appears in both
        // lists.
        device.WaitForGpuIdle();
    };
    // The direct run supplies the expectation, so a change to the log format needs no edit here.
    WorkerSideDevice direct;
    frame(direct);

    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    s_Device->calls.clear(); // after creation's hand-over; the worker waits for commands now
    frame(*scope.device);
    EXPECT_EQ(s_Device->calls, direct.calls);

    // The queries were answered from the client's mirror.
    EXPECT_TRUE(scope.device->GetWireframe());
    EXPECT_TRUE(scope.device->SrgbWritesEnabled());
    EXPECT_FALSE(scope.device->IsScissorRectOn());
    EXPECT_EQ(scope.device->ReadViewportRect(), (GfxRect{1, 2, 300, 200}));
    EXPECT_EQ(scope.device->FetchObjectMatrix().Get(0, 3), 5.0f);
}

TEST(GfxDeviceClientTest, SynchronousCommandsReturnTheWorkersAnswers)
{
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    std::string source = "!!GLES3 void main() {}";
    GpuProgramCreationRecord record;
    GpuProgram* program = scope.device->MakeGpuProgram(source, record);
    EXPECT_EQ(program, reinterpret_cast<GpuProgram*>(&s_Device->programToken));
    // The two ids are compared after the call returned, and the differing id shows that the
    // caller's thread did not run the device method itself.
    EXPECT_NE(s_Device->programThread, std::this_thread::get_id()) << "made on the render thread";

    // 2 by 3 pixels of 4 bytes make 24, so index 23 is the last byte and shows that the whole
    // block was returned.
    uint8_t pixels[2 * 3 * 4] = {};
    EXPECT_TRUE(scope.device->ReadPixelsToImage(1, 2, 2, 3, pixels));
    EXPECT_EQ(pixels[23], 0x5A);
    EXPECT_FALSE(scope.device->ReadPixelsToImage(0, 2, 2, 3, pixels));
}

TEST(GfxDeviceClientTest, PresentsCarryTheirCounterAndTheSignalOnlyWhenNoneIsPending)
{
    // With no thread consuming the ring, the first present stays pending for certain and both
    // words remain there to be read.
    ClientScope scope(kGfxClientThreaded | kGfxClientNoWorkerThread);
    ASSERT_NE(scope.device, nullptr);
    GfxDeviceClient& client = scope.Client();
    client.ShowFinishedFrame();
    client.ShowFinishedFrame(); // the first one is still pending

    GfxStreamReader reader(client.CurrentRing(), false);
    // Counters start at 1. Bit 0 of signal is set in present 1 and clear in present 2, because the
    // worker has not yet answered the first; a second signal would leave one too many for a later
    // wait.
    for (uint32_t expected = 1; expected <= 2; ++expected)
    {
        ASSERT_EQ(reader.ReadCode(), uint32_t(kGfxCmdShowFinishedFrame));
        GfxPresentWord word = reader.Read<GfxPresentWord>();
        EXPECT_EQ(word.frame, expected);
        EXPECT_EQ(word.signal & 1, expected == 1 ? 1 : 0) << "present " << expected;
        EXPECT_EQ(word.queued, 0);
    }
    EXPECT_EQ(client.PresentCounter(), 2u);
}

TEST(GfxDeviceClientTest, BeginFrameAfterAPresentWaitsUntilThatPresentWasShown)
{
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    s_Device->gatePresents = true; // read by the worker only after the next publish
    scope.device->ShowFinishedFrame();
    // The opener releases the gate only once the main thread is about to enter BeginFrame. A
    // BeginFrame that did not wait would most likely return while the present is still held and
    // presentsShown is 0.
    std::atomic<bool> beginning{false};
    std::thread opener([&] {
        while (!beginning.load())
            std::this_thread::yield();
        s_Device->presentGate.Signal();
    });
    beginning.store(true);
    scope.device->BeginFrame();
    EXPECT_EQ(s_Device->presentsShown.load(), 1) << "BeginFrame returned before the present was shown";
    // The opener uses s_Device, so it has to end before the scope deletes the device.
    opener.join();
    scope.device->EndFrame();
    // The gate received a single Signal. If gating stayed on, another present would block the
    // worker without end and the wait below with it.
    s_Device->gatePresents = false;
    scope.device->WaitForGpuIdle();
}

TEST(GfxDeviceClientTest, FencesWaitOnlyForWhatWasPlacedAlsoAcrossTheWrap)
{
    // Three fences are placed after each start. From 0x7FFFFFFE they run up to 0x80000001, across
    // the signed limit; from 0xFFFFFFFE they are 0xFFFFFFFF, 0 and 1, across the wrap to zero.
    const uint32_t starts[] = {0u, 0x7FFFFFFEu, 0xFFFFFFFEu};
    for (uint32_t start : starts)
    {
        SCOPED_TRACE(start);
        ClientScope scope(kGfxClientThreaded);
        ASSERT_NE(scope.device, nullptr);
        GfxDeviceClient& client = scope.Client();
        // Done before the first fence is placed, so client and worker count from the same start.
        client.StartFenceCountsAt(start);
        EXPECT_EQ(client.NextCpuFence(), start + 1);
        uint32_t first = client.PlaceCpuFence();
        uint32_t second = client.PlaceCpuFence();
        uint32_t third = client.PlaceCpuFence();
        EXPECT_EQ(second, first + 1);
        client.AwaitCpuFence(third);
        // Subtracting first and then reading the result as signed gives a distance that survives
        // the wrap, where comparing the raw values would not. Here it is 0: the worker has passed
        // the third fence and no further one.
        EXPECT_EQ(int32_t(client.Worker()->FencesPassed() - third), 0);
        client.AwaitCpuFence(first); // passed: returns at once

        LogCapture capture;
        // No such fence was placed, so waiting for it could not end. The client must print the
        // message and return; the capture is opened just before, so the earlier waits cannot
        // supply it.
        client.AwaitCpuFence(third + 1);
        EXPECT_NE(capture.All().find("CPU fence is invalid or very old!"), std::string::npos) << capture.All();
    }
}

TEST(GfxDeviceClientTest, NestedContextTakingHandsOverOnlyAtTheOutermostCall)
{
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    // Removes the entries from creation, so that the lists below can be compared whole.
    s_Device->calls.clear();
    GfxDevice& client = *scope.device;
    client.TakeContextOnThisThread();
    client.TakeContextOnThisThread();
    // With the context here, calls reach the device at once on this thread.
    client.ApplyViewportRect(GfxRect{0, 0, 4, 4});
    // One hand-over makes two entries: the worker lets go of the context, then this thread takes
    // it. The second take left no trace, being nested.
    EXPECT_EQ(s_Device->calls, (std::vector<std::string>{"DropContextFromThisThread", "TakeContextOnThisThread",
                                                          "Viewport 0 0 4 4"}));
    client.DropContextFromThisThread();
    // The inner drop only lowers the nesting, so the log keeps its three entries and the context
    // stays here.
    EXPECT_EQ(s_Device->calls.size(), 3u);
    // The outermost drop reverses the hand-over, which again logs a drop and a take.
    client.DropContextFromThisThread();
    EXPECT_EQ(s_Device->calls, (std::vector<std::string>{"DropContextFromThisThread", "TakeContextOnThisThread",
                                                          "Viewport 0 0 4 4", "DropContextFromThisThread",
                                                          "TakeContextOnThisThread"}));
}

TEST(GfxDeviceClientTest, RedundantFlipWritesNothing)
{
    ClientScope scope(kGfxClientThreaded | kGfxClientNoWorkerThread);
    ASSERT_NE(scope.device, nullptr);
    GfxDeviceClient& client = scope.Client();
    client.SetFlipProjectionY(false); // already false
    client.SetWireframe(true);
    client.SetFlipProjectionY(true);
    client.SetFlipProjectionY(true);
    client.SetWireframe(false);
    // Five calls leave three commands. The first flip repeats the initial false and the third
    // repeats the true before it; the wireframe commands on both sides show that nothing else was
    // written between them.
    EXPECT_EQ(Codes(client, 3), (std::vector<uint32_t>{kGfxCmdSetWireframe, kGfxCmdSetFlipProjectionY,
                                                       kGfxCmdSetWireframe}));
    EXPECT_TRUE(client.IsProjectionFlipped());
}

TEST(GfxDeviceClientTest, SlotsTheStreamDoesNotCarryYetAreRefusedWhileSerializing)
{
    ClientScope scope(kGfxClientThreaded | kGfxClientNoWorkerThread);
    ASSERT_NE(scope.device, nullptr);
    LogCapture capture;
    const int uniform = 0;
    const float value = 1.0f;
    // A call that cannot be serialised must end in a message. Since no worker runs in this scope,
    // an entry in the device's log could only come from this thread having called the device
    // directly.
    scope.device->SetComputeUniform(nullptr, &uniform, &value, 4);
    EXPECT_NE(capture.All().find("SetComputeUniform is not carried by the command stream yet"), std::string::npos);
    EXPECT_EQ(s_Device->CountOf("SetComputeUniform"), 0u) << "the main thread never calls the worker's device";
}

TEST(GfxDeviceClientTest, BatchesSkinningImmediateModeAndReadBacksReachTheRealDeviceAsIfCalledDirectly)
{
    // Static, so that the addresses are the same for both runs and outlive the worker's use of
    // them. The vertex bytes are compared by address, the indices by content.
    static const uint8_t kVertexBytes[64] = {9};
    static const uint16_t kIndices[3] = {0, 7, 2};
    static int s_Shared = 0;
    auto frame = [](GfxDevice& device) {
        const TextureBindingRecord bindings[2] = {{0, 1, 41}, {3, -1, 42}};
        device.BindTextureUnit(1, 2, bindings);
        device.BindTextureUnit(0, 0, nullptr);
        VertexBuffer* source = device.MakeVertexBuffer();
        VertexBuffer* bones = device.MakeVertexBuffer();
        VertexBuffer* destination = device.MakeVertexBuffer();
        SkinPoseBuffer* poses = device.MakeSkinPoseBuffer();
        Matrix4x4f matrices[3];
        for (int i = 0; i < 3; ++i)
        {
            matrices[i].MakeIdentity();
            // Gives the bones 0.5, 1.5 and 2.5; the device logs the last one.
            matrices[i].Get(1, 3) = float(i) + 0.5f;
        }
        device.WriteSkinPoses(poses, matrices, 3);
        // Asked straight after the write, with no wait: the caller's pose buffer must know its
        // count although the worker may not have run the write yet.
        EXPECT_EQ(poses->BoneCount(), 3);
        EXPECT_TRUE(device.RunGpuSkinning(VertexStreamSource{source, 24, 0}, bones, poses, destination, 100, 2, 0x13, true));
        device.DropSkinPoseBuffer(poses);
        device.AddDrawCallStats(10, 30, 1);
        // The same mask serves for the immediate primitive and the geometry batch; 5 is the number
        // that both log lines contain.
        ChannelBindingMask channels = {};
        channels.channelMask = 5;
        device.ImmStartPrimitive(kTopologyQuads, &channels);
        device.ImmPushColor(1.0f, 0.5f, 0.25f, 0.75f);
        device.ImmPushTexCoord(1, 0.5f, 0.25f, 0.0f);
        device.ImmPushVertex(1.0f, 2.0f, 3.0f);
        device.ImmFinishPrimitive();
        // A primitive without channels and without vertices must also arrive, with "none" in the
        // log and not with the mask of the one before.
        device.ImmStartPrimitive(kTopologyLines, nullptr);
        device.ImmFinishPrimitive();
        device.OpenGeometryBatch(channels, 3, 24, nullptr, 40, 60, kTopologyTriangles);
        Matrix4x4f transform;
        transform.MakeIdentity();
        transform.Get(2, 3) = 4.0f;
        device.AddMeshToGeometryBatch(transform, kVertexBytes, 2, 3, kIndices, 3, 1);
        device.CloseGeometryBatch(6);
        device.ReleaseSharedObjectA(reinterpret_cast<ThreadSharedObject*>(&s_Shared));
        RenderSurfaceBase* color = device.MakeColorSurface(5, 16, 8, 1, 1, 2, 0, 0);
        device.GrabTargetIntoTexture(color, nullptr, 3, 0, 16, 8);
        device.DropRenderSurface(color);
        ImageView image;
        // Same call, different x: the device answers true for 4 and false for 5, so a client
        // returning a constant would fail one of the two.
        EXPECT_TRUE(device.ReadTargetIntoImage(image, 4, 0, 8, 8, 0, 6));
        EXPECT_FALSE(device.ReadTargetIntoImage(image, 5, 0, 8, 8, 0, 7));
        device.DropVertexBuffer(source);
        device.DropVertexBuffer(bones);
        device.DropVertexBuffer(destination);
        device.WaitForGpuIdle();
    };
    WorkerSideDevice direct;
    // Both devices must make real buffers and know the shared addresses, or the names and the 0 or
    // 1 flags in the logs would differ for reasons unrelated to the client.
    direct.makeRealObjects = true;
    direct.sharedVertexData = kVertexBytes;
    direct.sharedObject = reinterpret_cast<ThreadSharedObject*>(&s_Shared);
    frame(direct);

    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    s_Device->makeRealObjects = true;
    s_Device->sharedVertexData = kVertexBytes;
    s_Device->sharedObject = reinterpret_cast<ThreadSharedObject*>(&s_Shared);
    s_Device->calls.clear();
    // Opened after creation, whose own message would otherwise break the check for an empty log.
    // An empty log also means that no slot in this script was refused as not carried by the
    // stream.
    LogCapture capture;
    frame(*scope.device);
    EXPECT_EQ(s_Device->calls, direct.calls);
    EXPECT_EQ(capture.All(), "");
    // The names the log compares were resolved on the worker: the client's wrappers were replaced.
    EXPECT_NE(std::find(direct.calls.begin(), direct.calls.end(), "RunGpuSkinning vb0 24 vb1 poses0 vb2 100 2 19 1"),
              direct.calls.end());
}

TEST(GfxDeviceClientTest, ComputeWorkReachesTheRealDeviceAsIfCalledDirectly)
{
    // The flag marks the one permitted difference: a client clears handles when they are dropped,
    // while the recording device leaves them alone.
    auto frame = [](GfxDevice& device, bool client) {
        const std::string source = "kernel main";
        ComputeProgramHandle program =
            device.MakeComputeProgram(reinterpret_cast<const uint8_t*>(source.data()), source.size());
        EXPECT_NE(program, nullptr);
        const int sizes[3] = {64, 128, 16};
        ComputeBufferHandle buffers[3] = {};
        device.MakeComputeConstantBuffers(3, sizes, buffers);
        EXPECT_NE(buffers[2], nullptr);
        // Every byte but the last is 3, and the device logs the last, so a short upload would show
        // 3 where 9 is expected.
        std::vector<uint8_t> upload(5000, 3);
        upload.back() = 9;
        device.UploadComputeBufferData(4, upload.data(), upload.size());
        // The first two dirty, the second bound where its buffer is in flight; the third not dirty.
        std::vector<uint8_t> constants(256);
        for (size_t i = 0; i < constants.size(); ++i)
            constants[i] = uint8_t(i);
        // The ranges are bytes 0 to 63, 96 to 223 and 64 to 79, within the 256 bytes and out of
        // order, so an offset that was lost or recomputed from the sizes would be noticed.
        const int offsets[3] = {0, 96, 64};
        const int bindings[3] = {2, 9, 4};
        device.BindComputeConstantBuffers(3, buffers, 0x3, constants.data(), sizes, offsets, bindings);
        // Nothing is dirty this time, so the line shows only which buffers the handles now stand
        // for. The swap made by the first bind on the worker has to be in effect here.
        device.BindComputeConstantBuffers(3, buffers, 0x0, constants.data(), sizes, offsets, bindings);
        const ComputeTextureBinding textures[2] = {{31, 2, 0, 1}, {32, 3, 5, 0}};
        const ComputeBufferBinding storage[1] = {{4, 1, -1, 0}};
        const ComputeBufferBinding targets[2] = {{7, 0, 2, 8}, {8, int32_t(0x80000003u), -1, 0}};
        const ComputeResourceBindings resources = {textures, 2, storage, 1, targets, 2};
        device.BindComputeResources(&resources);
        // Three empty lists with null pointers: the command must still arrive, as a line without
        // entries, and no list may be read.
        const ComputeResourceBindings none = {nullptr, 0, nullptr, 0, nullptr, 0};
        device.BindComputeResources(&none);
        device.RunComputeDispatch(program, 8, 4, 1);
        uint8_t downloaded[8] = {};
        // The buffer is checked directly after the call, so the client has to wait for the worker
        // here. Every byte should be 7, the id.
        device.DownloadComputeBufferData(7, downloaded, sizeof(downloaded));
        EXPECT_EQ(downloaded[7], 7) << "the read-back is there when the call returns";
        device.IssueProceduralDraw(kTopologyTriangles, 3, 2);
        device.DropComputeConstantBuffers(3, buffers);
        device.DeleteComputeProgram(program);
        if (client)
        {
            EXPECT_EQ(buffers[0], nullptr) << "the client's handles are gone with their drop";
            EXPECT_EQ(program, nullptr);
        }
    };
    WorkerSideDevice direct;
    frame(direct, false);
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    // Leaves out the creation entries, which the direct device's log does not have.
    s_Device->calls.clear();
    frame(*scope.device, true);
    scope.device->WaitForGpuIdle();
    std::vector<std::string> expected = direct.calls;
    // The wait stands outside the script and ran on the client alone, so its entry is added to the
    // expectation by hand.
    expected.push_back("WaitForGpuIdle");
    EXPECT_EQ(s_Device->calls, expected);
    // The swapped buffer is the one bound and dropped afterwards.
    EXPECT_NE(std::find(direct.calls.begin(), direct.calls.end(),
                        "BindComputeConstantBuffers 0 [0 64 0 2] [15 128 96 9] [2 16 64 4]"),
              direct.calls.end());
    EXPECT_NE(std::find(direct.calls.begin(), direct.calls.end(), "DropComputeConstantBuffers 0 15 2"),
              direct.calls.end());

    // A list longer than the fixed arrays is refused whole.
    LogCapture capture;
    // One more than the limit of 16. Not even the first sixteen are made, so both the first and
    // the last handle stay null.
    const int many[17] = {};
    ComputeBufferHandle handles[17] = {};
    scope.device->MakeComputeConstantBuffers(17, many, handles);
    EXPECT_NE(capture.All().find("MakeComputeConstantBuffers: 17 buffers, at most 16"), std::string::npos);
    EXPECT_EQ(handles[16], nullptr);
    EXPECT_EQ(handles[0], nullptr);
    scope.device->WaitForGpuIdle();
    // Exactly one line starts with this name, the one from the script; the refused call sent
    // nothing. rfind with position 0 tests for a prefix.
    EXPECT_EQ(std::count_if(s_Device->calls.begin(), s_Device->calls.end(),
                            [](const std::string& call) { return call.rfind("MakeComputeConstantBuffers", 0) == 0; }),
              1);
}

TEST(GfxDeviceClientTest, StatisticsComeBackFromTheWorkersRecordAtTheClose)
{
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    GfxDevice& client = *scope.device;
    // Starts from a cleared record, so the sums are this test's own: two draws, 4 + 2 = 6
    // primitives and one set pass.
    client.ClearStatsRecord();
    client.StartStatsTimer();
    client.AddDrawCallStats(4, 12, 1);
    client.AddDrawCallStats(2, 6, 1);
    client.CountSetPass();
    client.StopStatsTimer();
    client.OnStatsClosed();
    // The close reads the copy the worker took at the previous close: none was taken yet.
    EXPECT_EQ(client.GetFrameStats().drawCalls, 0);
    // Lets the worker take its copy at the first close. The second close then picks it up; without
    // the wait it might still find the older, empty one.
    client.WaitForGpuIdle();
    client.OnStatsClosed();
    EXPECT_EQ(client.GetFrameStats().drawCalls, 2);
    EXPECT_EQ(client.GetFrameStats().drawnPrimitives, 6);
    EXPECT_EQ(client.GetFrameStats().setPassCalls, 1);
}

namespace
{
// Job body for the queued draw: fills the mapped range with one recognisable byte. The null check
// covers an output that received no memory.
void FillBatchJob(void* data)
{
    BatchedDrawOutput& output = *static_cast<BatchedDrawOutput*>(data);
    if (output.vertices != nullptr)
        std::memset(output.vertices, 0x6B, output.vertexBytes);
}
} // namespace

TEST(GfxDeviceClientTest, BatchedDrawsRunOnTheWorkerAndAKeyIsFlushedOnceByTheClient)
{
    // The jobs need a scheduler, which has to exist before the first draw is queued and has to
    // outlast the client; hence the inner block around the scope.
    SetMainThreadId();
    CreateJobSchedulerWithWorkers(2);
    {
        ClientScope scope(kGfxClientThreaded);
        ASSERT_NE(scope.device, nullptr);
        GfxDevice& client = *scope.device;
        s_Device->makeRealObjects = true;
        VertexBuffer* buffer = client.MakeVertexBuffer();
        const uint8_t zeros[32] = {};
        // Gives the buffer 32 bytes, so the 16 bytes at offset 8 end at 24 and lie within it.
        client.UpdateVertexBufferData(buffer, 0, 0, sizeof(zeros), zeros, 0);
        const uint32_t key = client.AllocateBatchKey();
        // The record points at this local output and the job writes through it, so both must stay
        // alive until the wait further down.
        BatchedDrawOutput output = {};
        BatchedDrawRecord record = {};
        record.key = key;
        record.output = &output;
        record.vertexBuffer = buffer;
        record.vertexBytes = 16;
        record.vertexOffset = 8;
        client.QueueBatchedDraw(&FillBatchJob, &record, 1);
        // Flushing consumes the key: it is invalid directly afterwards, without waiting for the
        // worker. The flushes that follow must therefore add nothing.
        client.FlushBatchKey(key);
        EXPECT_FALSE(client.IsBatchKeyValid(key));
        client.FlushBatchKey(key); // stale: nothing more
        client.FlushAllBatches();
        client.WaitForGpuIdle();
        // One begin and one finish despite three flush calls. The contents equal the job's byte
        // throughout, so the job had run before the write was finished.
        EXPECT_EQ(s_Device->CountOf("BeginWriteVertices 8 16"), 1u);
        EXPECT_EQ(s_Device->CountOf("FinishWriteVertices 16"), 1u) << "the entry was finished once, after its job";
        EXPECT_EQ(s_Device->written, std::vector<uint8_t>(16, 0x6B));
        client.DropVertexBuffer(buffer);
    }
    DestroyJobScheduler();
}

namespace
{
// Marks each record's place with its own counts, so a wrong placement or a missed job shows.
void FillMeshJob(void* data)
{
    BatchedMeshOutput& output = *static_cast<BatchedMeshOutput*>(data);
    // Writes vertexCount * 4 bytes, which is less than the record's range: two vertices of stride
    // 12 occupy 24 bytes, of which 8 become 0x12. The remainder must match between the runs too.
    if (output.vertices != nullptr)
        std::memset(output.vertices, int(0x10 + output.vertexCount), output.vertexCount * 4);
    // Three vertices give indices 300, 301, 302. The hundreds name the record and the units the
    // position, so records that changed places can be told apart.
    for (uint32_t i = 0; i < output.indexCount; ++i)
        output.indices[i] = uint16_t(output.vertexCount * 100 + i);
}
} // namespace

TEST(GfxDeviceClientTest, BatchedMeshDrawsFillTheRealDynamicBufferAsIfCalledDirectly)
{
    SetMainThreadId();
    CreateJobSchedulerWithWorkers(2);
    struct Result
    {
        std::vector<std::string> vboCalls;
        std::vector<std::vector<uint8_t>> vertices;  // each chunk as released
        std::vector<std::vector<uint16_t>> indices;
        std::vector<uint32_t> outputCounts;
    };
    // Mixed strides (placed largest first), then a second set under a new key, flushed by all.
    auto frame = [](GfxDevice& device, RecordingGfxDevice*& real) {
        Result result;
        // The wait comes before the worker's buffer is read, since its vectors are filled over
        // there. Copies are taken because the next release replaces them. The check for null
        // covers a device that has not made its dynamic buffer.
        auto released = [&] {
            device.WaitForGpuIdle();
            if (real->vbo == nullptr)
                return;
            result.vertices.push_back(real->vbo->releasedBytes);
            result.indices.push_back(real->vbo->releasedIndices);
        };
        // Lives through both flushes, since the jobs write through pointers into this array.
        BatchedMeshOutput outputs[4] = {};
        const uint32_t first = device.AllocateBatchKey();
        // After key and output come stride, vertex count and index count. The strides are
        // deliberately not sorted, so that the placement has to reorder the records.
        const BatchedMeshRecord records[3] = {
            {first, &outputs[0], 12, 2, 0}, {first, &outputs[1], 20, 3, 3}, {first, &outputs[2], 20, 1, 6}};
        DynamicVBOChunk chunk;
        device.QueueBatchedMeshDraw(&FillMeshJob, records, 3, kTopologyTriangles, chunk);
        device.FlushBatchKey(first);
        released();
        const uint32_t second = device.AllocateBatchKey();
        const BatchedMeshRecord single = {second, &outputs[3], 16, 4, 6};
        device.QueueBatchedMeshDraw(&FillMeshJob, &single, 1, kTopologyQuads, chunk);
        device.FlushAllBatches();
        released();
        if (real->vbo != nullptr)
            result.vboCalls = real->vbo->calls;
        // Only counts are kept for comparison; the outputs also hold pointers, which differ
        // between the runs.
        for (const BatchedMeshOutput& output : outputs)
        {
            result.outputCounts.push_back(output.vertexCount);
            result.outputCounts.push_back(output.indexCount);
        }
        return result;
    };
    WorkerSideDevice direct;
    RecordingGfxDevice* directReal = &direct;
    const Result expected = frame(direct, directReal);
    // Guards for the indexing below. Two sets make two released chunks, with two calls on the
    // buffer for each.
    ASSERT_EQ(expected.vboCalls.size(), 4u);
    ASSERT_EQ(expected.vertices.size(), 2u);
    // The data alone is 2 * 12 + 3 * 20 + 1 * 20 = 104 bytes; the other 16 are room taken by
    // placing different strides in one chunk. Indices need none: 0 + 3 + 6 = 9.
    EXPECT_EQ(expected.vertices[0].size(), 120u);
    EXPECT_EQ(expected.vertices[1][0], 0x14) << "the second set's job filled its chunk";
    EXPECT_EQ(expected.indices[0].size(), 9u);

    {
        // In a block of its own so that the client is gone before the job scheduler is destroyed.
        ClientScope scope(kGfxClientThreaded);
        ASSERT_NE(scope.device, nullptr);
        LogCapture capture;
        RecordingGfxDevice* real = s_Device;
        const Result seen = frame(*scope.device, real);
        EXPECT_EQ(seen.vboCalls, expected.vboCalls);
        EXPECT_EQ(seen.vertices, expected.vertices);
        EXPECT_EQ(seen.indices, expected.indices);
        EXPECT_EQ(seen.outputCounts, expected.outputCounts);
        EXPECT_EQ(capture.All(), "");
    }
    DestroyJobScheduler();
}

TEST(GfxDeviceWorkerTest, UnhandledCodesAreReportedAndQuitLeavesTheRestUnrun)
{
    s_Device = nullptr;
    SetGfxBackendFactory(&MakeWorkerSideDevice);
    ThreadedRingBuffer ring;
    ring.Create(kRingThreaded, 4096);
    // The worker is used without a client and without a thread of its own: this thread writes the
    // ring and later runs the loop. The ring is declared first, so it outlives the worker that
    // reads from it.
    GfxDeviceWorker* worker = CreateGfxDeviceWorker(4, &ring);
    ASSERT_NE(worker->Start(kGfxRendererOpenGLES3x, false), nullptr);

    GfxStreamWriter writer(ring, false);
    writer.WriteCommand(kGfxCmdSetWireframe);
    writer.Write<int32_t>(1);
    // Two codes that the worker does not handle, written without payload. It must step over the
    // code word alone, or the quit behind them would be misread.
    writer.WriteCode(10002);
    writer.WriteCode(20000);
    writer.WriteCommand(kGfxCmdQuit);
    writer.WriteCommand(kGfxCmdSetCullOverride);
    writer.Write<int32_t>(1);
    // Makes the whole script visible before the loop starts; this thread both writes and reads, so
    // nothing could be added once RunUntilQuit waits.
    writer.Publish();

    LogCapture capture;
    worker->RunUntilQuit();
    // The message names the command before the failing one: first 10094, the wireframe command
    // that ran, then 10002, which shows that an unhandled code counts as the last command too.
    EXPECT_NE(capture.All().find("Gfx command not handled: 10002 (Last command: 10094)"), std::string::npos)
        << capture.All();
    EXPECT_NE(capture.All().find("Gfx command not handled: 20000 (Last command: 10002)"), std::string::npos)
        << capture.All();
    EXPECT_TRUE(worker->QuitRequested());
    EXPECT_EQ(s_Device->CountOf("SetWireframe"), 1u);
    EXPECT_EQ(s_Device->CountOf("Cull 1"), 0u) << "a command behind quit ran";
    // The worker goes before the ring leaves scope, and s_Device is cleared so that the next test
    // cannot pick up this one's device.
    OLVEX_DELETE(worker, kMemGfxThread);
    SetGfxBackendFactory(nullptr);
    s_Device = nullptr;
}

TEST(GfxDeviceClientTest, IdenticalStateDescriptionsAndKnownLayoutsWriteOneCommand)
{
    ClientScope scope(kGfxClientThreaded | kGfxClientNoWorkerThread);
    ASSERT_NE(scope.device, nullptr);
    GfxDevice& client = *scope.device;
    BlendDescription alpha = DefaultBlendDescription();
    alpha.srcColor = kBlendSrcAlpha;
    BlendDescription alphaWithOtherPadding = alpha;
    alphaWithOtherPadding.zero[4] = 9; // outside the compared bytes
    BlendDescription other = alpha;
    // Flips a single bit of the write mask, the smallest difference that must lead to a new
    // object.
    other.writeMask ^= 1;
    BlendStateObject* first = client.MakeBlendStateObject(alpha);
    EXPECT_EQ(client.MakeBlendStateObject(alpha), first);
    EXPECT_EQ(client.MakeBlendStateObject(alphaWithOtherPadding), first);
    EXPECT_NE(client.MakeBlendStateObject(other), first);

    VertexChannelLayout layout = {};
    layout.channels[1].stream = 1;
    VertexDeclaration* declaration = client.FetchVertexDeclaration(layout);
    EXPECT_EQ(client.FetchVertexDeclaration(layout), declaration);
    client.SetWireframe(true); // a marker after the last command under test

    GfxDeviceClient& c = scope.Client();
    c.CurrentRing().CommitWrite();
    GfxStreamReader reader(c.CurrentRing(), false);
    // Six calls above leave three commands: the first blend state, the one with the other mask,
    // and one layout. The repeats were answered from what the client already knew.
    EXPECT_EQ(reader.ReadCode(), uint32_t(kGfxCmdMakeBlendStateObject));
    // The command carries the client's own object pointer, so the caller can hold the object
    // before the worker has made anything for it.
    EXPECT_EQ(reader.ReadRef<BlendStateObject>(), first);
    EXPECT_EQ(reader.ReadCode(), uint32_t(kGfxCmdMakeBlendStateObject));
    reader.ReadRef<BlendStateObject>();
    EXPECT_EQ(reader.ReadCode(), uint32_t(kGfxCmdFetchVertexDeclaration));
    EXPECT_EQ(reader.ReadRef<VertexDeclaration>(), declaration);
    // The full layout follows its reference in the stream. Reading it also moves the reader on to
    // the marker, which must be next if nothing more was written.
    VertexChannelLayout written = reader.Read<VertexChannelLayout>();
    EXPECT_EQ(std::memcmp(&written, &layout, sizeof(layout)), 0);
    EXPECT_EQ(reader.ReadCode(), uint32_t(kGfxCmdSetWireframe));
}

TEST(GfxDeviceClientTest, RangeWritesPastTheBuffersEndAreRefusedOnTheWorker)
{
    struct Case
    {
        size_t offset, count;
        bool accepted;
    };
    // Offset and count against a buffer of 64 bytes. A write may end exactly at 64, as 32 + 32
    // does; 48 + 32 = 80 and 0 + 65 run past it, and {64, 1} begins where the buffer already ends.
    const Case cases[] = {{32, 32, true}, {0, 64, true}, {48, 32, false}, {64, 1, false}, {0, 65, false}};
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    GfxDevice& client = *scope.device;
    VertexBuffer* buffer = client.MakeVertexBuffer();
    // Null data with a size of 64 sets the size without contents, which is all that the range
    // check needs.
    client.UpdateVertexBufferData(buffer, 0, 0, 64, nullptr, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.count));
        // Staging memory is handed out even for a range that is going to be refused, because the
        // check takes place on the worker. The loop may therefore fill c.count bytes in the
        // refused cases as well.
        uint8_t* staging = static_cast<uint8_t*>(client.BeginWriteVertices(buffer, c.offset, c.count));
        ASSERT_NE(staging, nullptr);
        for (size_t i = 0; i < c.count; ++i)
            staging[i] = uint8_t(i + 1);
        LogCapture capture;
        client.FinishWriteVertices(buffer, c.count);
        client.WaitForGpuIdle(); // the worker ran the write
        const std::string begin = "BeginWriteVertices " + std::to_string(c.offset) + " " + std::to_string(c.count);
        // The search text includes offset and count, and these differ in every case, so entries
        // from earlier cases are not counted.
        EXPECT_EQ(s_Device->CountOf(begin), c.accepted ? 1u : 0u);
        EXPECT_EQ(capture.All().find("Illegal offset/size in BeginWriteVertices()") != std::string::npos,
                  !c.accepted)
            << capture.All();
        if (c.accepted)
            EXPECT_EQ(s_Device->written[c.count - 1], uint8_t(c.count));
    }
    // Nothing was written: nothing travels.
    client.BeginWriteVertices(buffer, 0, 16);
    // Ending with 0 bytes cancels the write begun with 16. If it travelled, the worker would begin
    // a write of length 0, hence the "0 0" in the check.
    client.FinishWriteVertices(buffer, 0);
    client.WaitForGpuIdle();
    EXPECT_EQ(s_Device->CountOf("BeginWriteVertices 0 0"), 0u);
    client.DropVertexBuffer(buffer);
    client.WaitForGpuIdle();
    EXPECT_EQ(s_Device->CountOf("DropVertexBuffer"), 1u);
}

TEST(GfxDeviceClientTest, TargetsOfDifferentSizesAreReportedUnlessTheColourIsTheBackBuffer)
{
    struct Case
    {
        const char* name;
        bool backBufferColor;
        int depthWidth;
        bool reported;
    };
    const Case cases[] = {
        {"same size", false, 64, false},
        {"depth narrower", false, 32, true},
        {"back-buffer colour", true, 32, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A client without a device suffices: the sizes are compared in the client itself, and
        // nothing has to be waited for.
        ClientScope scope(kGfxClientNoDevice);
        GfxDevice& client = *scope.device;
        // The back buffer's colour surface is owned by the device, so the test drops the colour
        // target only in the other cases. Its size may differ from the depth target's without a
        // report.
        RenderSurfaceBase* color =
            c.backBufferColor ? client.DefaultColorSurfaceHolder() : client.MakeColorSurface(11, 64, 32, 1, 1, 2, 0, 0);
        RenderSurfaceBase* depth = client.MakeDepthSurface(11, c.depthWidth, 32, 1, 2, 1, 0);
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        LogCapture capture;
        client.SetRenderTargets(setup);
        EXPECT_EQ(capture.All().find("Dimensions of color surface does not match dimensions of depth surface") !=
                      std::string::npos,
                  c.reported)
            << capture.All();
        // The targets are set all the same.
        EXPECT_EQ(client.ActiveColorSurface(0), color);
        EXPECT_EQ(client.BackBufferDepthTarget(), depth);
        EXPECT_EQ(client.GetActiveTargetCount(), 1);
        if (!c.backBufferColor)
            EXPECT_EQ(client.BackBufferWidth(), 64);
        // Dropped while still set as the depth target. The client must forget it at once, or the
        // query below would return a pointer to a surface that is gone.
        client.DropRenderSurface(depth);
        if (!c.backBufferColor)
            client.DropRenderSurface(color);
        EXPECT_EQ(client.BackBufferDepthTarget(), nullptr) << "a dropped target is no longer active";
    }
}

TEST(GfxDeviceClientTest, TextureUploadsReachTheWorkerInlineStreamedOrByReference)
{
    struct Case
    {
        const char* name;
        size_t size;
        uint32_t uploadFlags;
    };
    // The sizes lie on both sides of half the ring's capacity, the largest amount carried inline,
    // and beyond the whole ring, where the data can pass only in pieces. Upload flag 1 asks for
    // the caller's memory to be used directly.
    const Case cases[] = {
        {"inline", 4096, 0},
        {"half the ring, inline", kGfxStreamCapacity / 2, 0},
        {"streamed", kGfxStreamCapacity / 2 + 1, 0},
        {"larger than the ring", kGfxStreamCapacity + 12345, 0},
        {"by reference", 1000, 1},
    };
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels(c.size);
        // i * 7 alone repeats every 256 bytes, so swapped blocks of a stream could go unnoticed.
        // Adding i >> 13 raises the pattern by one every 8192 bytes: byte 0 is 0, byte 8192 is 1.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7 + (i >> 13));
        s_Device->uploaded.clear();
        s_Device->callerPixels = pixels.data();
        scope.device->UploadTexture2DLevels(40, 2, pixels.data(), pixels.size(), 64, 64, 4, 1, c.uploadFlags, 0, 0);
        scope.device->WaitForGpuIdle(); // the caller's bytes stay valid until the worker ran it
        EXPECT_EQ(s_Device->uploaded, pixels);
        // Equal bytes alone would not show the route. The address comparison made on the worker
        // does: it is true for the by-reference case and must be false for the copies.
        EXPECT_EQ(s_Device->uploadedFromCaller, (c.uploadFlags & 1) != 0);
    }
    // 40 + 1 and 5 come from the device's own formula, so a client answering from its own notes
    // would not hit them.
    GfxTextureSize size = scope.device->QueryTextureSize(40, 1, 2, 3, 4, 5);
    EXPECT_EQ(size.width, 40 + 1);
    EXPECT_EQ(size.height, 5);
}

TEST(GfxDeviceClientTest, DynamicChunksTravelOnReleaseAndDrawOnlyWhatWasWritten)
{
    struct Case
    {
        const char* name;
        uint32_t askIndices;
        uint32_t vertices, indices; // written
        bool sent;
    };
    // A chunk is worth sending when vertices were written and, if indices were requested, indices
    // too. The last case takes 700000 * 16 = 11200000 bytes, more than the ring can hold at once.
    const Case cases[] = {
        {"vertices only", 0, 3, 0, true},
        {"indexed", 6, 4, 6, true},
        {"no vertices written", 0, 0, 0, false},
        {"indices asked, none written", 6, 4, 0, false},
        {"larger than the ring", 0, 700000, 0, true},
    };
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    DynamicVBO& vbo = scope.device->AcquireDynamicVBO();
    RecordingDynamicVBO& real = *s_Device->vbo;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t stride = 16;
        // Where no vertices will be written, four are still requested, so that the chunk itself is
        // valid and only the release reports 0.
        const uint32_t askVertices = c.vertices != 0 ? c.vertices : 4;
        DynamicVBOChunk chunk;
        ASSERT_TRUE(vbo.GetChunk(stride, askVertices, c.askIndices, 0, &chunk));
        for (uint32_t i = 0; i < stride * c.vertices; ++i)
            chunk.vertexData[i] = uint8_t(i * 3 + 1);
        for (uint32_t i = 0; i < c.indices; ++i)
            chunk.indexData[i] = uint16_t(100 + i);
        // Nothing is expected at the real buffer before this point: the client fills memory of its
        // own, and the release decides whether the chunk travels.
        vbo.ReleaseChunk(&chunk, c.vertices, c.indices);
        ChannelBindingMask channels = {};
        channels.channelMask = 5;
        // Called for the unsent chunks too. The draw must then vanish along with its chunk, which
        // the empty expectation checks.
        vbo.DrawChunk(&chunk, channels, nullptr);
        scope.device->WaitForGpuIdle();

        // The real buffer sees get, release and draw in this order, with the written counts. The 5
        // in "Draw 5" is the channel mask set above.
        const std::vector<std::string> expected =
            c.sent ? std::vector<std::string>{"GetChunk 16 " + std::to_string(c.vertices) + " " +
                                                  std::to_string(c.indices) + " 0",
                                              "Release " + std::to_string(c.vertices) + " " +
                                                  std::to_string(c.indices),
                                              "Draw 5"}
                   : std::vector<std::string>{};
        EXPECT_EQ(real.calls, expected);
        if (c.sent)
        {
            ASSERT_EQ(real.releasedBytes.size(), size_t(stride * c.vertices));
            // Repeats the fill formula for the last byte: three vertices of 16 bytes end at index
            // 47, which holds 47 * 3 + 1 = 142.
            EXPECT_EQ(real.releasedBytes.back(), uint8_t((stride * c.vertices - 1) * 3 + 1));
            EXPECT_EQ(real.releasedIndices, std::vector<uint16_t>(real.indexStorage.begin(),
                                                                  real.indexStorage.begin() + c.indices));
            // back() needs a non-empty list. Six indices starting at 100 end in 105.
            if (c.indices != 0)
                EXPECT_EQ(real.releasedIndices.back(), uint16_t(100 + c.indices - 1));
        }
        // Cleared after the wait, while the worker has nothing to run, so each case compares only
        // its own calls.
        real.calls.clear();
    }
}

namespace
{
// A program that has a kind and nothing else. Applying it does nothing, because the tests look at
// how it is carried and which stages it marks.
struct KindProgram : GpuProgram
{
    explicit KindProgram(int kind) { m_ProgramKind = kind; }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
} // namespace

TEST(GfxDeviceClientTest, ShaderBindingCarriesTheStagesValuesAndMarksTheBoundStages)
{
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    EXPECT_FALSE(scope.device->IsThreadable()) << "shaders must reach the client through SetShadersMainThread";
    KindProgram vertex(0), hull(6);
    GpuProgramParameters parameters;
    GpuUsedNames used;
    parameters.AddVectorParam("_Time", 0, 0, 4, -1, &used);
    parameters.AddMatrixParam("glstate_matrix_mvp", 1, 0, 4, 4, -1, &used);
    // Value-initialised, so the stages not filled in have neither parameters nor a program and
    // must stay unbound.
    GpuStageEntry entries[kShaderStageCount] = {};
    entries[0] = GpuStageEntry{&parameters, &vertex};
    // A program without parameters: it is bound all the same, but there are no values to send for
    // it.
    entries[1] = GpuStageEntry{nullptr, &hull};
    scope.device->SetShadersMainThread(entries, nullptr);
    EXPECT_TRUE(scope.device->IsProgramStageBound(0));
    EXPECT_TRUE(scope.device->IsProgramStageBound(1)) << "a kind-6 program covers stages 1 and 2";
    EXPECT_TRUE(scope.device->IsProgramStageBound(2));
    EXPECT_FALSE(scope.device->IsProgramStageBound(3));
    // Needed twice over: the device's fields are read next, and the programs and parameters are
    // locals that the worker may still be using.
    scope.device->WaitForGpuIdle();

    ASSERT_GT(parameters.ValuesSize(), 0);
    std::vector<uint8_t> expected(size_t(parameters.ValuesSize()));
    bool failed = false;
    // Prepares the same block here, with the same null sheets as the binding call, so the
    // expectation does not depend on how values are laid out.
    parameters.PrepareValues(nullptr, expected.data(), expected.data(), nullptr, &failed);
    EXPECT_EQ(s_Device->CountOf("SetShadersOnWorker"), 1u);
    EXPECT_EQ(s_Device->boundProgram, &vertex);
    EXPECT_EQ(s_Device->boundParameters, &parameters);
    EXPECT_EQ(s_Device->boundValues, expected);
    EXPECT_EQ(s_Device->secondStageValues, nullptr) << "a stage without values gets none";
}

namespace
{
// A property sheet as the tests' lookups read it: one vector, one float and, when present, one
// matrix, whatever the name asked for.
struct FakeSheet
{
    float vector[4];
    float single;
    // When false, the matrix lookup reports "not found" and matrixX has no meaning.
    bool hasMatrix;
    float matrixX;
};

const FakeSheet* SheetOf(const PropertySheetSet* sheets)
{
    // The cast works because a PropertySheetSet pointer made by AsSheets is followed only by the
    // fake lookups. Real lookups would read a FakeSheet as something it is not.
    return reinterpret_cast<const FakeSheet*>(sheets);
}

const PropertySheetSet* AsSheets(const FakeSheet& sheet)
{
    return reinterpret_cast<const PropertySheetSet*>(&sheet);
}

void InstallFakeSheetLookups()
{
    // The lookups ignore the name and report through *source whether a value was found: 1 with a
    // sheet, 0 without. The matrix lookup also needs hasMatrix.
    PropertySheetLookups lookups = {};
    lookups.lookupFloat = [](const PropertySheetSet* sheets, int, int* source) {
        *source = sheets != nullptr ? 1 : 0;
        return sheets != nullptr ? SheetOf(sheets)->single : 0.0f;
    };
    lookups.lookupVector = [](const PropertySheetSet* sheets, int, float* out, int* source) {
        *source = sheets != nullptr ? 1 : 0;
        // Without a sheet, out is left untouched, so zeros for a missing vector have to come from
        // the caller.
        if (sheets != nullptr)
            std::memcpy(out, SheetOf(sheets)->vector, 16);
    };
    lookups.lookupMatrix = [](const PropertySheetSet* sheets, int, float* out, int* source) {
        *source = sheets != nullptr && SheetOf(sheets)->hasMatrix ? 1 : 0;
        if (*source != 0)
        {
            // 64 bytes are the 16 floats of a matrix. All are zero apart from the first, a pattern
            // that cannot be mistaken for the identity used when a matrix is absent.
            std::memset(out, 0, 64);
            out[0] = SheetOf(sheets)->matrixX;
        }
    };
    SetPropertySheetLookups(lookups);
}

// The client as current device for one test (display lists reach it that way).
struct CurrentClient
{
    // Has to be declared after the ClientScope: locals are destroyed in reverse, so the current
    // device is reset before the client it points to is deleted.
    explicit CurrentClient(GfxDevice* device) { SetCurrentGfxDevice(device); }
    ~CurrentClient()
    {
        SetCurrentGfxDevice(nullptr);
        // The lookups are global as well. Resetting them to empty is harmless for tests that never
        // installed any.
        SetPropertySheetLookups(PropertySheetLookups{});
    }
};

std::vector<std::string> CullCalls(const std::vector<std::string>& calls)
{
    // Keeps the order and drops everything else, so the replay tests compare only the commands
    // they recorded.
    std::vector<std::string> culls;
    for (const std::string& call : calls)
        if (call.rfind("Cull ", 0) == 0)
            culls.push_back(call);
    return culls;
}
} // namespace

TEST(ThreadedDisplayListTest, AListWithoutPatchesIsCalledWithItsPointerOnly)
{
    ClientScope scope(kGfxClientThreaded | kGfxClientNoWorkerThread);
    ASSERT_NE(scope.device, nullptr);
    CurrentClient current(scope.device);
    GfxDeviceClient& client = scope.Client();
    ASSERT_TRUE(client.BeginDisplayListRecording());
    EXPECT_FALSE(client.BeginDisplayListRecording()) << "one list at a time";
    // Goes into the recording and not into the ring, which is why the ring's first command below
    // is the call of the list.
    client.SetCullOverride(2);
    // Ending the recording also writes one call of the new list, since the recorded commands have
    // not run so far.
    ThreadedDisplayList* list = client.EndDisplayListRecording(nullptr);
    ASSERT_NE(list, nullptr);
    client.SetWireframe(true);
    client.CurrentRing().CommitWrite();
    GfxStreamReader reader(client.CurrentRing(), false);
    EXPECT_EQ(reader.ReadCode(), kGfxCmdCallDisplayList);
    EXPECT_EQ(reader.ReadRef<ThreadedDisplayList>(), list);
    EXPECT_EQ(reader.ReadCode(), kGfxCmdSetWireframe) << "no patch values follow the pointer";
    // The list's bytes: the recorded command and the list's end.
    ThreadedRingBuffer bytes;
    // The list's memory is wrapped in a ring of its own, so the same reader class can decode it.
    // The list must not be released while this reader is in use.
    bytes.Attach(list->Bytes(), list->Size());
    GfxStreamReader recorded(bytes, true);
    EXPECT_EQ(recorded.ReadCode(), kGfxCmdSetCullOverride);
    EXPECT_EQ(recorded.Read<int32_t>(), 2);
    EXPECT_EQ(recorded.ReadCode(), kGfxCmdEndDisplayList);
    EXPECT_EQ(list->RefCount(), 2) << "the owner's and the call's, until the worker reaches the end";
    // With no worker to replay the call, the test gives back that reference too. The second
    // release is the last one, so the list must not be touched afterwards.
    list->Release(kMemGfxDevice);
    list->Release(kMemGfxDevice);
}

TEST(ThreadedDisplayListTest, PatchValuesComeFromTheBuiltinsOrTheSheets)
{
    ClientScope scope(kGfxClientThreaded | kGfxClientNoWorkerThread);
    ASSERT_NE(scope.device, nullptr);
    CurrentClient current(scope.device);
    InstallFakeSheetLookups();
    BuiltinParamValues& builtins = scope.device->GetBuiltinParamValues();
    // Four different components, so that taking the wrong one for the float patch would show.
    builtins.Vector(5) = BuiltinVector{0.5f, 0.25f, 0.125f, 2.0f};
    builtins.Matrix(3).MakeIdentity();
    builtins.Matrix(3).Get(0, 3) = 7.0f;
    const FakeSheet withMatrix = {{1, 2, 3, 4}, 9.0f, true, 6.0f};
    const FakeSheet withoutMatrix = {{5, 6, 7, 8}, 3.0f, false, 0.0f};
    struct Case
    {
        const char* name;
        int kind;
        int32_t patchName;
        const FakeSheet* sheet;
        std::vector<float> expected;
    };
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> builtinMatrix = identity;
    // Element (0, 3) of the matrix lies at position 12 of the 16 floats: columns follow one
    // another, 3 * 4 + 0.
    builtinMatrix[12] = 7.0f;
    std::vector<float> sheetMatrix(16, 0.0f);
    sheetMatrix[0] = 6.0f;
    // A patch name with the built-in bits set takes its value from the built-ins, even if a sheet
    // is given; the low part is the index, 5 or 3 here. A name without them, such as 12, goes to
    // the sheet.
    const Case cases[] = {
        {"float of a built-in vector: its x", kPatchFloat, int32_t(kBuiltinVectorBits | 5), &withMatrix, {0.5f}},
        {"vector of a built-in", kPatchVector, int32_t(kBuiltinVectorBits | 5), &withMatrix, {0.5f, 0.25f, 0.125f, 2.0f}},
        {"matrix of a built-in", kPatchMatrix, int32_t(kBuiltinMatrixBits | 3), nullptr, builtinMatrix},
        {"float of the sheet", kPatchFloat, 12, &withoutMatrix, {3.0f}},
        {"vector of the sheet", kPatchVector, 12, &withoutMatrix, {5, 6, 7, 8}},
        {"vector missing: zeros", kPatchVector, 12, nullptr, {0, 0, 0, 0}},
        {"matrix of the sheet", kPatchMatrix, 12, &withMatrix, sheetMatrix},
        {"matrix missing from the sheet: identity", kPatchMatrix, 12, &withoutMatrix, identity},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One float more than the value needs, preset to -1, serves as a marker behind the end: 2
        // floats for a float patch, 5 for a vector, 17 for a matrix.
        std::vector<float> out(c.expected.size() + 1, -1.0f);
        ResolveDisplayListPatch(c.kind, DisplayListPatch{-1, c.patchName, 0, 0, 0},
                                c.sheet != nullptr ? AsSheets(*c.sheet) : nullptr, out.data());
        EXPECT_EQ(std::vector<float>(out.begin(), out.end() - 1), c.expected);
        EXPECT_EQ(out.back(), -1.0f) << "nothing written past the value";
    }
}

TEST(ThreadedDisplayListTest, WithoutARenderThreadACallPatchesAndReplaysBeforeReturning)
{
    // No flags: a client that runs its commands on this thread. Results can be read from s_Device
    // straight after a call, without a wait.
    ClientScope scope(0);
    ASSERT_NE(scope.device, nullptr);
    CurrentClient current(scope.device);
    InstallFakeSheetLookups();
    FastPropertyName::StaticInitialize(); // the parameters' names are interned at once
    KindProgram vertex(0);
    GpuProgramParameters parameters;
    GpuUsedNames used;
    parameters.AddVectorParam("_Color", 0, 0, 4, -1, &used);
    parameters.AddMatrixParam("_Warp", 1, 0, 4, 4, -1, &used);
    GpuStageEntry entries[kShaderStageCount] = {};
    entries[0] = GpuStageEntry{&parameters, &vertex};
    // The two sheets differ in the vector and in whether a matrix exists, so values left over from
    // the recording would be recognised after the later call.
    const FakeSheet recorded = {{1, 2, 3, 4}, 0.0f, true, 6.0f};
    const FakeSheet later = {{5, 6, 7, 8}, 0.0f, false, 0.0f};

    GfxDeviceClient& client = scope.Client();
    ASSERT_TRUE(client.BeginDisplayListRecording());
    client.SetShadersMainThread(entries, AsSheets(recorded));
    EXPECT_EQ(s_Device->CountOf("SetShadersOnWorker"), 0u) << "recorded, not run";
    ThreadedDisplayList* list = client.EndDisplayListRecording(AsSheets(recorded));
    ASSERT_NE(list, nullptr);
    // One patch for each of the two parameters: the list remembers where the values lie so that a
    // call can replace them.
    EXPECT_EQ(list->Patches()[kPatchVector].size(), 1u);
    EXPECT_EQ(list->Patches()[kPatchMatrix].size(), 1u);
    EXPECT_EQ(s_Device->CountOf("SetShadersOnWorker"), 1u) << "ending the recording runs it once";

    // Replays with another sheet than the one recorded. The patches must write the new vector, and
    // the identity for the matrix that this sheet lacks.
    list->Call(AsSheets(later));
    EXPECT_EQ(s_Device->CountOf("SetShadersOnWorker"), 2u);
    std::vector<uint8_t> expected(size_t(parameters.ValuesSize()));
    bool failed = false;
    parameters.PrepareValues(AsSheets(later), expected.data(), expected.data(), nullptr, &failed);
    // The sheet lacks the matrix: the list's value becomes the identity.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The matrix starts 20 bytes into the block and takes 64. The rest of the expectation stays as
    // PrepareValues left it for the later sheet.
    std::memcpy(expected.data() + 16 + 4, identity, 64);
    EXPECT_EQ(s_Device->boundValues, expected);
    EXPECT_TRUE(client.IsProgramStageBound(0)) << "the list's stage flags are the client's again";
    // The replays ended before the calls returned, so the owner's reference is the only one left.
    list->Release(kMemGfxDevice);
}

TEST(ThreadedDisplayListTest, AnInnerListReplaysOneLevelDownAndReturnsAtItsEnd)
{
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    CurrentClient current(scope.device);
    GfxDeviceClient& client = scope.Client();
    ASSERT_TRUE(client.BeginDisplayListRecording());
    client.SetCullOverride(1);
    // The inner list runs once here and gives the first "Cull 1" in the expected order.
    ThreadedDisplayList* inner = client.EndDisplayListRecording(nullptr);
    ASSERT_TRUE(client.BeginDisplayListRecording());
    client.SetCullOverride(2);
    // Called while the outer list is being recorded, so the call becomes part of that list and
    // does not run yet.
    inner->Call(nullptr);
    client.SetCullOverride(3);
    ThreadedDisplayList* outer = client.EndDisplayListRecording(nullptr);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->NestDepth(), 2);
    // The outer list has already run once at the end of its recording, giving 2, 1, 3. This call
    // repeats the three, and the 4 behind it shows that the worker returned to the main stream.
    outer->Call(nullptr);
    client.SetCullOverride(4);
    // Reference counts and replay depth change on the worker, so they are read only after it has
    // caught up.
    client.WaitForGpuIdle();
    EXPECT_EQ(CullCalls(s_Device->calls), (std::vector<std::string>{"Cull 1", "Cull 2", "Cull 1", "Cull 3", "Cull 2",
                                                                    "Cull 1", "Cull 3", "Cull 4"}));
    EXPECT_EQ(client.Worker()->ReplayDepth(), 0);
    EXPECT_EQ(inner->RefCount(), 2) << "the owner's and the outer list's: every replay's was dropped at its end";
    EXPECT_EQ(outer->RefCount(), 1);
    // The outer list still holds a reference to the inner one, so releasing the inner list first
    // does not destroy it early.
    inner->Release(kMemGfxDevice);
    outer->Release(kMemGfxDevice);
}

TEST(ThreadedDisplayListTest, RecordingsThatCannotBeKeptOrNestTooDeepYieldNoList)
{
    ClientScope scope(kGfxClientThreaded);
    ASSERT_NE(scope.device, nullptr);
    CurrentClient current(scope.device);
    GfxDeviceClient& client = scope.Client();

    // An upload belongs to the moment of recording: it runs once, and no list is kept.
    const uint8_t pixels[16] = {};
    ASSERT_TRUE(client.BeginDisplayListRecording());
    client.UploadTexture2DLevels(30, 2, pixels, sizeof(pixels), 2, 2, 4, 1, 0, 0, 0);
    EXPECT_EQ(client.EndDisplayListRecording(nullptr), nullptr);

    // Four levels of lists calling lists replay; a fifth is refused while it is recorded.
    std::vector<ThreadedDisplayList*> lists;
    for (int depth = 1; depth <= 5; ++depth)
    {
        ASSERT_TRUE(client.BeginDisplayListRecording());
        client.SetCullOverride(depth);
        LogCapture capture;
        // Each list calls the one before, so the list made in round n is n levels deep. The fifth
        // call is refused at this point, during recording.
        if (!lists.empty())
            lists.back()->Call(nullptr);
        ThreadedDisplayList* list = client.EndDisplayListRecording(nullptr);
        if (depth < 5)
        {
            ASSERT_NE(list, nullptr) << depth;
            EXPECT_EQ(list->NestDepth(), depth);
            EXPECT_EQ(capture.All(), "");
            lists.push_back(list);
        }
        else
        {
            EXPECT_EQ(list, nullptr);
            EXPECT_NE(capture.All().find("Display lists nested deeper than 4 levels cannot be replayed"),
                      std::string::npos);
        }
    }
    client.WaitForGpuIdle();
    EXPECT_EQ(s_Device->CountOf("UploadTexture2DLevels"), 1u);
    EXPECT_EQ(client.Worker()->ReplayDepth(), 0);
    // The deepest list kept replayed all four levels at its end; the refused recording still ran
    // once, without the call it could not hold.
    const std::vector<std::string> culls = CullCalls(s_Device->calls);
    // Ending the recordings gives 1, then 2 1, then 3 2 1, then 4 3 2 1 and finally 5. The last
    // five entries cover the deepest replay and the refused round.
    ASSERT_GE(culls.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(culls.end() - 5, culls.end()),
              (std::vector<std::string>{"Cull 4", "Cull 3", "Cull 2", "Cull 1", "Cull 5"}));
    // Four lists were kept. Each loses its owner's reference here; those held by a calling list go
    // when that list does.
    for (ThreadedDisplayList* list : lists)
        list->Release(kMemGfxDevice);
}

TEST(GfxDeviceWorkerTest, AStreamCallNestedPastTheReplayLevelsIsRefused)
{
    s_Device = nullptr;
    SetGfxBackendFactory(&MakeWorkerSideDevice);
    ThreadedRingBuffer ring;
    ring.Create(kRingThreaded, 4096);
    // The first argument is the number of replay levels, 2 here, and the same number appears in
    // the message checked below.
    GfxDeviceWorker* worker = CreateGfxDeviceWorker(2, &ring);
    ASSERT_NE(worker->Start(kGfxRendererOpenGLES3x, false), nullptr);
    // A list that calls itself: every replay goes one level further down.
    uint8_t storage[64] = {};
    // Supplies just an address to write as a reference; the list does not exist while its own
    // bytes are being recorded.
    ThreadedRingBuffer recording;
    recording.Create(kRingGrowable, 0);
    DisplayListPatches none;
    const uint8_t flags[4] = {};
    ThreadedDisplayList* list = nullptr;
    {
        GfxStreamWriter writer(recording, true);
        writer.WriteCommand(kGfxCmdSetCullOverride);
        writer.Write<int32_t>(7);
        writer.WriteCommand(kGfxCmdCallDisplayList);
        writer.WriteRef(storage); // replaced below by the list itself
        writer.WriteCommand(kGfxCmdEndDisplayList);
        list = OLVEX_NEW(ThreadedDisplayList, kMemGfxDevice)(recording.GetBuffer(), recording.GetCurrentSize(), none,
                                                            false, flags, 0, 0, 1);
        const uint64_t self = uint64_t(uintptr_t(list));
        // The cull code and its value fill bytes 0 to 7, the call's code 8 to 11, and the
        // reference starts at the next multiple of 8, which is 16. A change to the commands before
        // it would move this offset.
        std::memcpy(list->Bytes() + 16, &self, 8);
    }
    LogCapture capture;
    // Level one logs "Cull 7" and calls the list again, level two does the same, and the third
    // call is refused. Without the limit this replay would never end.
    worker->ReplayNow(list);
    EXPECT_EQ(s_Device->CountOf("Cull 7"), 2u) << "two levels replayed";
    EXPECT_NE(capture.All().find("Display lists nested deeper than 2 levels cannot be replayed"), std::string::npos);
    EXPECT_EQ(worker->ReplayDepth(), 0);
    // Neither the replays nor the refused call may leave a reference behind, so the release that
    // follows is the last one.
    EXPECT_EQ(list->RefCount(), 1);
    list->Release(kMemGfxDevice);
    OLVEX_DELETE(worker, kMemGfxThread);
    SetGfxBackendFactory(nullptr);
    s_Device = nullptr;
}
