#pragma once
// GfxDeviceClient: the device rendering code on the main thread talks to when the real device runs
// behind the render-thread worker. Calls are written into the command stream for the worker (or,
// when not serializing, forwarded at once to the real device); the state callers read back
// (matrices, viewport, scissor, winding, sRGB, wireframe) is mirrored so that queries never wait
// for the render thread.
//
// What the stream carries so far: fixed-function state, render-state objects, matrices, viewport
// and scissor, clears, samplers, program creation, shader binding with the stages' values, index
// and vertex buffers, vertex declarations, buffer draws, render surfaces, holders and targets,
// texture uploads, outside textures and size queries, the dynamic vertex buffer, frames and
// presents, CPU fences, the context hand-over, pixel read-back, plugin events, labels of textures,
// surfaces and buffers, the small backend slots, texture bindings and parameter blocks, batched
// draws and dynamic geometry batches, shared-object releases, GPU skinning, immediate mode,
// read-backs and grabs, statistics (the worker's record comes back at each close) and the targets'
// load tracking, compute buffers, programs, constant buffers and dispatches, procedural draws.
// Compute resource and constant-buffer binding lists and batched mesh draws are forwarded in the
// direct form and refused with an error while serializing. The client is not a threadable device
// itself: shaders reach it through SetShadersMainThread, whose values it writes for the worker.
//
// Threads: main thread only. Failures: CreateClientGfxDevice answers null when the real device
// could not be made; a fence the client never placed is reported and not waited for.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Threaded/GfxClientObjects.h"
#include "Runtime/Device/Threaded/GfxDeviceWorker.h"
#include "Runtime/Device/Threaded/ThreadedDisplayList.h"

#include <cstdint>
#include <cstring>
#include <map>

// Slots the client answers itself or leaves to the GfxDevice base; every other slot of the table
// is forwarded in the direct form (its stream form needs client-side objects).
#define OLVEX_CLIENT_OWN_2 ~, 1
#define OLVEX_CLIENT_OWN_154 ~, 1
#define OLVEX_CLIENT_OWN_49 ~, 1
#define OLVEX_CLIENT_OWN_48 ~, 1
#define OLVEX_CLIENT_OWN_47 ~, 1
#define OLVEX_CLIENT_OWN_197 ~, 1
#define OLVEX_CLIENT_OWN_143 ~, 1
#define OLVEX_CLIENT_OWN_122 ~, 1
#define OLVEX_CLIENT_OWN_115 ~, 1
#define OLVEX_CLIENT_OWN_113 ~, 1
#define OLVEX_CLIENT_OWN_112 ~, 1
#define OLVEX_CLIENT_OWN_111 ~, 1
#define OLVEX_CLIENT_OWN_110 ~, 1
#define OLVEX_CLIENT_OWN_109 ~, 1
#define OLVEX_CLIENT_OWN_108 ~, 1
#define OLVEX_CLIENT_OWN_105 ~, 1
#define OLVEX_CLIENT_OWN_103 ~, 1
#define OLVEX_CLIENT_OWN_102 ~, 1
#define OLVEX_CLIENT_OWN_101 ~, 1
#define OLVEX_CLIENT_OWN_96 ~, 1
#define OLVEX_CLIENT_OWN_95 ~, 1
#define OLVEX_CLIENT_OWN_94 ~, 1
#define OLVEX_CLIENT_OWN_93 ~, 1
#define OLVEX_CLIENT_OWN_92 ~, 1
#define OLVEX_CLIENT_OWN_89 ~, 1
#define OLVEX_CLIENT_OWN_88 ~, 1
#define OLVEX_CLIENT_OWN_87 ~, 1
#define OLVEX_CLIENT_OWN_86 ~, 1
#define OLVEX_CLIENT_OWN_85 ~, 1
#define OLVEX_CLIENT_OWN_84 ~, 1
#define OLVEX_CLIENT_OWN_83 ~, 1
#define OLVEX_CLIENT_OWN_10 ~, 1
#define OLVEX_CLIENT_OWN_11 ~, 1
#define OLVEX_CLIENT_OWN_12 ~, 1
#define OLVEX_CLIENT_OWN_13 ~, 1
#define OLVEX_CLIENT_OWN_14 ~, 1
#define OLVEX_CLIENT_OWN_15 ~, 1
#define OLVEX_CLIENT_OWN_16 ~, 1
#define OLVEX_CLIENT_OWN_17 ~, 1
#define OLVEX_CLIENT_OWN_52 ~, 1
#define OLVEX_CLIENT_OWN_53 ~, 1
#define OLVEX_CLIENT_OWN_54 ~, 1
#define OLVEX_CLIENT_OWN_55 ~, 1
#define OLVEX_CLIENT_OWN_56 ~, 1
#define OLVEX_CLIENT_OWN_57 ~, 1
#define OLVEX_CLIENT_OWN_58 ~, 1
#define OLVEX_CLIENT_OWN_59 ~, 1
#define OLVEX_CLIENT_OWN_60 ~, 1
#define OLVEX_CLIENT_OWN_61 ~, 1
#define OLVEX_CLIENT_OWN_62 ~, 1
#define OLVEX_CLIENT_OWN_63 ~, 1
#define OLVEX_CLIENT_OWN_69 ~, 1
#define OLVEX_CLIENT_OWN_82 ~, 1
#define OLVEX_CLIENT_OWN_155 ~, 1
#define OLVEX_CLIENT_OWN_156 ~, 1
#define OLVEX_CLIENT_OWN_3 ~, 1
#define OLVEX_CLIENT_OWN_4 ~, 1
#define OLVEX_CLIENT_OWN_5 ~, 2
#define OLVEX_CLIENT_OWN_6 ~, 1
#define OLVEX_CLIENT_OWN_7 ~, 1
#define OLVEX_CLIENT_OWN_8 ~, 1
#define OLVEX_CLIENT_OWN_9 ~, 1
#define OLVEX_CLIENT_OWN_18 ~, 1
#define OLVEX_CLIENT_OWN_19 ~, 1
#define OLVEX_CLIENT_OWN_20 ~, 1
#define OLVEX_CLIENT_OWN_21 ~, 1
#define OLVEX_CLIENT_OWN_22 ~, 1
#define OLVEX_CLIENT_OWN_23 ~, 1
#define OLVEX_CLIENT_OWN_24 ~, 1
#define OLVEX_CLIENT_OWN_25 ~, 2
#define OLVEX_CLIENT_OWN_26 ~, 1
#define OLVEX_CLIENT_OWN_27 ~, 1
#define OLVEX_CLIENT_OWN_28 ~, 1
#define OLVEX_CLIENT_OWN_29 ~, 1
#define OLVEX_CLIENT_OWN_30 ~, 1
#define OLVEX_CLIENT_OWN_31 ~, 1
#define OLVEX_CLIENT_OWN_32 ~, 1
#define OLVEX_CLIENT_OWN_33 ~, 1
#define OLVEX_CLIENT_OWN_34 ~, 2
#define OLVEX_CLIENT_OWN_35 ~, 1
#define OLVEX_CLIENT_OWN_36 ~, 1
#define OLVEX_CLIENT_OWN_37 ~, 1
#define OLVEX_CLIENT_OWN_38 ~, 1
#define OLVEX_CLIENT_OWN_39 ~, 1
#define OLVEX_CLIENT_OWN_40 ~, 1
#define OLVEX_CLIENT_OWN_41 ~, 1
#define OLVEX_CLIENT_OWN_42 ~, 1
#define OLVEX_CLIENT_OWN_44 ~, 1
#define OLVEX_CLIENT_OWN_46 ~, 1
#define OLVEX_CLIENT_OWN_50 ~, 1
#define OLVEX_CLIENT_OWN_51 ~, 1
#define OLVEX_CLIENT_OWN_97 ~, 2
#define OLVEX_CLIENT_OWN_98 ~, 2
#define OLVEX_CLIENT_OWN_99 ~, 2
#define OLVEX_CLIENT_OWN_100 ~, 2
#define OLVEX_CLIENT_OWN_106 ~, 2
#define OLVEX_CLIENT_OWN_107 ~, 2
#define OLVEX_CLIENT_OWN_114 ~, 1
#define OLVEX_CLIENT_OWN_117 ~, 1
#define OLVEX_CLIENT_OWN_118 ~, 1
#define OLVEX_CLIENT_OWN_119 ~, 1
#define OLVEX_CLIENT_OWN_120 ~, 1
#define OLVEX_CLIENT_OWN_121 ~, 1
#define OLVEX_CLIENT_OWN_123 ~, 1
#define OLVEX_CLIENT_OWN_126 ~, 1
#define OLVEX_CLIENT_OWN_127 ~, 1
#define OLVEX_CLIENT_OWN_128 ~, 1
#define OLVEX_CLIENT_OWN_129 ~, 1
#define OLVEX_CLIENT_OWN_130 ~, 1
#define OLVEX_CLIENT_OWN_131 ~, 1
#define OLVEX_CLIENT_OWN_132 ~, 2
#define OLVEX_CLIENT_OWN_140 ~, 1
#define OLVEX_CLIENT_OWN_144 ~, 2
#define OLVEX_CLIENT_OWN_152 ~, 1
#define OLVEX_CLIENT_OWN_153 ~, 1
#define OLVEX_CLIENT_OWN_158 ~, 1
#define OLVEX_CLIENT_OWN_159 ~, 1
#define OLVEX_CLIENT_OWN_164 ~, 1
#define OLVEX_CLIENT_OWN_165 ~, 1
#define OLVEX_CLIENT_OWN_166 ~, 2
#define OLVEX_CLIENT_OWN_167 ~, 2
#define OLVEX_CLIENT_OWN_189 ~, 1
#define OLVEX_CLIENT_OWN_194 ~, 1
#define OLVEX_CLIENT_OWN_195 ~, 2
#define OLVEX_CLIENT_OWN_196 ~, 1
#define OLVEX_CLIENT_OWN_157 ~, 1
#define OLVEX_CLIENT_OWN_168 ~, 1
#define OLVEX_CLIENT_OWN_169 ~, 1
#define OLVEX_CLIENT_OWN_170 ~, 1
#define OLVEX_CLIENT_OWN_171 ~, 1
#define OLVEX_CLIENT_OWN_172 ~, 1
#define OLVEX_CLIENT_OWN_173 ~, 1
#define OLVEX_CLIENT_OWN_174 ~, 1
#define OLVEX_CLIENT_OWN_175 ~, 1
#define OLVEX_CLIENT_OWN_176 ~, 1
#define OLVEX_CLIENT_OWN_177 ~, 1
#define OLVEX_CLIENT_OWN_178 ~, 1
#define OLVEX_CLIENT_OWN_179 ~, 1
#define OLVEX_CLIENT_OWN_180 ~, 1
#define OLVEX_CLIENT_OWN_181 ~, 1
#define OLVEX_CLIENT_OWN_182 ~, 1
#define OLVEX_CLIENT_OWN_183 ~, 1
#define OLVEX_CLIENT_OWN_184 ~, 1
#define OLVEX_CLIENT_OWN_185 ~, 1
#define OLVEX_CLIENT_OWN_186 ~, 1
#define OLVEX_CLIENT_OWN_187 ~, 1
#define OLVEX_CLIENT_OWN_188 ~, 1
#define OLVEX_CLIENT_OWN_43 ~, 1
#define OLVEX_CLIENT_OWN_45 ~, 1
#define OLVEX_CLIENT_OWN_64 ~, 1
#define OLVEX_CLIENT_OWN_65 ~, 1
#define OLVEX_CLIENT_OWN_66 ~, 1
#define OLVEX_CLIENT_OWN_67 ~, 1
#define OLVEX_CLIENT_OWN_68 ~, 1
#define OLVEX_CLIENT_OWN_70 ~, 1
#define OLVEX_CLIENT_OWN_71 ~, 1
#define OLVEX_CLIENT_OWN_72 ~, 1
#define OLVEX_CLIENT_OWN_73 ~, 1
#define OLVEX_CLIENT_OWN_74 ~, 1
#define OLVEX_CLIENT_OWN_75 ~, 1
#define OLVEX_CLIENT_OWN_76 ~, 1
#define OLVEX_CLIENT_OWN_77 ~, 1
#define OLVEX_CLIENT_OWN_78 ~, 1
#define OLVEX_CLIENT_OWN_79 ~, 1
#define OLVEX_CLIENT_OWN_80 ~, 1
#define OLVEX_CLIENT_OWN_81 ~, 1
#define OLVEX_CLIENT_OWN_90 ~, 1
#define OLVEX_CLIENT_OWN_91 ~, 1
#define OLVEX_CLIENT_OWN_104 ~, 1
#define OLVEX_CLIENT_OWN_116 ~, 1
#define OLVEX_CLIENT_OWN_124 ~, 1
#define OLVEX_CLIENT_OWN_125 ~, 1
#define OLVEX_CLIENT_OWN_133 ~, 1
#define OLVEX_CLIENT_OWN_134 ~, 1
#define OLVEX_CLIENT_OWN_135 ~, 1
#define OLVEX_CLIENT_OWN_136 ~, 1
#define OLVEX_CLIENT_OWN_137 ~, 1
#define OLVEX_CLIENT_OWN_138 ~, 1
#define OLVEX_CLIENT_OWN_139 ~, 1
#define OLVEX_CLIENT_OWN_141 ~, 1
#define OLVEX_CLIENT_OWN_142 ~, 1
#define OLVEX_CLIENT_OWN_145 ~, 1
#define OLVEX_CLIENT_OWN_146 ~, 1
#define OLVEX_CLIENT_OWN_147 ~, 1
#define OLVEX_CLIENT_OWN_148 ~, 1
#define OLVEX_CLIENT_OWN_149 ~, 1
#define OLVEX_CLIENT_OWN_150 ~, 1
#define OLVEX_CLIENT_OWN_151 ~, 1
#define OLVEX_CLIENT_OWN_160 ~, 1
#define OLVEX_CLIENT_OWN_161 ~, 1
#define OLVEX_CLIENT_OWN_162 ~, 1
#define OLVEX_CLIENT_OWN_163 ~, 1
#define OLVEX_CLIENT_OWN_190 ~, 1
#define OLVEX_CLIENT_OWN_191 ~, 1
#define OLVEX_CLIENT_OWN_192 ~, 1
#define OLVEX_CLIENT_OWN_193 ~, 1

// OLVEX_CLIENT_IF_FORWARDED(slot)(text) keeps text for a forwarded slot, OLVEX_CLIENT_IF_OWN(slot)
// for one the client defines itself (marker 1); slots left to the base (marker 2) get neither.
#define OLVEX_CLIENT_SECOND_(a, b, ...) b
#define OLVEX_CLIENT_PROBE_(...) OLVEX_CLIENT_SECOND_(__VA_ARGS__, 0, ~)
#define OLVEX_CLIENT_CAT_(a, b) OLVEX_CLIENT_CAT2_(a, b)
#define OLVEX_CLIENT_CAT2_(a, b) a##b
#define OLVEX_CLIENT_KIND_(Slot) OLVEX_CLIENT_PROBE_(OLVEX_CLIENT_OWN_##Slot)
#define OLVEX_CLIENT_FORWARDED_0(...) __VA_ARGS__
#define OLVEX_CLIENT_FORWARDED_1(...)
#define OLVEX_CLIENT_FORWARDED_2(...)
#define OLVEX_CLIENT_DEFINED_0(...)
#define OLVEX_CLIENT_DEFINED_1(...) __VA_ARGS__
#define OLVEX_CLIENT_DEFINED_2(...)
#define OLVEX_CLIENT_IF_FORWARDED(Slot) OLVEX_CLIENT_CAT_(OLVEX_CLIENT_FORWARDED_, OLVEX_CLIENT_KIND_(Slot))
#define OLVEX_CLIENT_IF_OWN(Slot) OLVEX_CLIENT_CAT_(OLVEX_CLIENT_DEFINED_, OLVEX_CLIENT_KIND_(Slot))

// Flag bits of CreateClientGfxDevice.
enum GfxClientFlags : uint32_t
{
    kGfxClientThreaded = 1,     // the real device runs on the worker's thread
    kGfxClientUnused = 2,       // no effect: the backend factory takes only the renderer kind
    kGfxClientDirect = 4,       // the backend factory's device, no client
    kGfxClientNoDevice = 8,     // a client with neither worker nor real device
    kGfxClientNoWorkerThread = 16, // with kGfxClientThreaded: the worker exists, its thread does not start
};

// One queue level of the client: the ring that level writes and the flags display lists keep.
struct ClientCommandQueue
{
    ThreadedRingBuffer ring;
    bool refused = false;
    bool shadersSet = false;
    uint8_t stageFlags[4] = {};
    uint16_t stageFlagExtra = 0;
    int32_t stencilReferenceBits = 0;
    // While a display list is recorded: its patches, and the nesting depth of the lists it calls.
    DisplayListPatches patches;
    int innerDepth = 0;
    // The lists the recording calls, each with the reference its call took.
    std::vector<ThreadedDisplayList*> calledLists;
};

class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, bool noWorker);
    ~GfxDeviceClient() override;

    void AttachRealDevice(GfxDevice* device);
    // The form without worker and real device: renderer kind 0, device mode value 1.
    void MarkWithoutDevice();
    GfxDeviceWorker* Worker() const { return m_Worker; }
    GfxDevice* RealDevice() const { return m_RealDevice; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    // The ring calls are written into now (level 0: the worker's stream).
    ThreadedRingBuffer& CurrentRing() { return m_CurrentQueue->ring; }
    uint32_t PresentCounter() const { return m_PresentCounter; }
    // Both fence counters' start, before any fence (the counters may wrap; tests start them near it).
    void StartFenceCountsAt(uint32_t count);

    // Display lists: one is recorded at a time (false when one already is). Ending writes the
    // list's end, calls the new list once with the sheets and hands it out, or null when the
    // recording met a command a list cannot hold. The caller owns one reference.
    bool BeginDisplayListRecording();
    ThreadedDisplayList* EndDisplayListRecording(const PropertySheetSet* sheets);
    // A call of a list: into the stream (threaded or recording) or replayed here at once.
    void CallDisplayList(ThreadedDisplayList& list, const PropertySheetSet* sheets);
    // A replayed list's stage flags become the current level's.
    void ApplyStageFlags(const uint8_t flags[4], uint16_t extra);

    // The slots: the client's own (GfxDeviceClient.cpp) and the forwarded ones.
#define OLVEX_CLIENT_DECLARE_SLOT(Slot, Result, Name, Params, Args, Base) \
    OLVEX_CLIENT_IF_OWN(Slot)(Result Name Params override;) OLVEX_CLIENT_IF_FORWARDED(Slot)(Result Name Params override;)
    OLVEX_GFX_DEVICE_SLOTS(OLVEX_CLIENT_DECLARE_SLOT)
#undef OLVEX_CLIENT_DECLARE_SLOT

private:
    GfxStreamWriter Writer() { return GfxStreamWriter(CurrentRing(), IsRecording()); }
    // Publishes, then waits for the worker's reply to the synchronous command just written.
    void PublishAndWait();
    void ReportNotCarried(const char* slot);
    template <class Buffer>
    void UpdateBuffer(GfxCommand command, Buffer* b, int usage, int flags, size_t size, const void* data,
                      uint32_t uploadFlags);
    template <class Buffer>
    void* BeginWrite(Buffer* b, size_t offset, size_t count);
    template <class Buffer>
    void FinishWrite(GfxCommand command, Buffer* b, size_t written);
    template <class Buffer>
    void DropBuffer(GfxCommand command, Buffer* b);
    void WriteLabel(GfxCommand command, const void* object, const char* name);
    // A command naming two surfaces (10057, 10058 in one block when together).
    // A texture upload's payload: by reference when the caller keeps the bytes, else copied.
    void WriteTexturePayload(GfxStreamWriter& writer, const void* data, size_t size, bool byReference);
    void WriteSurfacePair(GfxCommand command, const RenderSurfaceBase* a, const RenderSurfaceBase* b, bool oneBlock);
    // Writes a command naming one client object, and publishes.
    template <class Record>
    Record* WriteMakeState(GfxCommand command, Record* record);

    struct LayoutLess
    {
        bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const
        {
            return std::memcmp(&a, &b, sizeof(a)) < 0;
        }
    };

    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    GfxDeviceWorker* m_Worker = nullptr;
    ClientCommandQueue m_Queues[2];
    ClientCommandQueue* m_CurrentQueue;
    Matrix4x4f m_World, m_View, m_Projection, m_ApiProjection, m_WorldView;
    int m_MatrixDirty = 7;
    GfxRect m_Viewport = {};
    GfxRect m_Scissor = {};
    int m_ScissorState = -1;
    bool m_SrgbWrites = false;
    bool m_Wireframe = false;
    bool m_PresentPending = false;
    bool m_StatsTimerRunning = false;
    int m_RecordingDepth = 0;
    bool m_RandomWriteBound = false;
    uint32_t m_PresentCounter = 0;
    uint32_t m_FenceCount = 0;
    int m_HandOverDepth = 0;
    void* m_WorkerInterface = nullptr;
    ClientRenderSurface* m_ActiveColor[8] = {};
    ClientRenderSurface* m_ActiveDepth = nullptr;
    int m_ActiveCount = 1;
    int m_TargetSetupWord = -1;
    // Stand for the real device's default holders: a null target means these.
    ClientRenderSurface m_DefaultColor;
    ClientRenderSurface m_DefaultDepth;
    StateObjectSet<BlendDescription, ClientDeviceBlendState> m_BlendStates;
    StateObjectSet<DepthDescription, ClientDeviceDepthState> m_DepthStates;
    StateObjectSet<StencilDescription, ClientDeviceStencilState> m_StencilStates;
    StateObjectSet<RasterDescription, ClientDeviceRasterState> m_RasterStates;
    std::map<VertexChannelLayout, ThreadedVertexDeclaration*, LayoutLess> m_Declarations;
};

// Builds the client, its worker and the real device for the renderer kind, as the flags say.
GfxDevice* CreateClientGfxDevice(int rendererKind, uint32_t flags);
