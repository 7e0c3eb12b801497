#pragma once
// Memory labels and the memory router: every heap block of the process belongs to a label,
// and the router hands each label to the allocator that serves it.
//
// Owns: the router (static storage, never destroyed), the allocators it creates and the
// replaced global new and delete operators, which allocate under kMemNewDelete.
// Threads: the entry points may be called from any thread. Start-up and shutdown
// (InitMainThreadTempAllocator, ReleaseCurrentThreadAllocators on the main thread) run
// while no other engine thread exists. A kMemTempAlloc block is freed on the thread that
// allocated it; every block is freed under the label it was allocated with when that
// label is temporary (TempAlloc, TempJobAlloc, TempOverflow).
// Failures: an allocation no allocator can serve is reported once with the memory
// overview and returns null; with kAllocReturnNullOnFailure nothing is reported. The
// throwing operator new reports and then ends the process; only the nothrow form returns
// null. In sanitizer builds every label goes straight to the C heap (label accounting
// kept) so the sanitizer sees each block.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "Services/Threads/Threads.h"

typedef int MemoryLabel;

// The built-in labels, id = position. One list expands into the ids and the name table.
#define OLVEX_MEMORY_LABELS(X) \
    X(Default) X(Permanent) X(NewDelete) X(MallocFree) X(Thread) X(PVS) X(Manager) X(DynamicGeometry) \
    X(VertexData) X(ImmediateGeometry) X(Geometry) X(BatchedGeometry) X(Particles) X(Texture) X(Shader) \
    X(TextureCache) X(GfxDevice) X(GfxThread) X(Animation) X(Audio) X(AudioData) X(AudioProcessing) \
    X(AudioTemp) X(FMOD) X(FMODStream) X(FMODSample) X(FMODExtraDSP) X(Font) X(Physics) X(Physics2D) \
    X(Serialization) X(Input) X(IO) X(IO2) X(ThreadStack) X(JobScheduler) X(TextAsset) X(GarbageCollector) \
    X(GLib) X(GLibImage) X(Managed) X(ManagedCode) X(ScriptingNativeRuntime) X(BaseObject) X(Resource) \
    X(Renderer) X(Transform) X(File) X(Network) X(WebCam) X(Profiler) X(MemoryProfiler) \
    X(MemoryProfilerString) X(Culling) X(Skinning) X(Terrain) X(TerrainPhysics) X(Shadow) X(STL) X(String) \
    X(StaticString) X(DynamicArray) X(UTF16String) X(Utility) X(Curl) X(PoolAlloc) X(AI) X(AssetServerCache) \
    X(TypeTree) X(ScriptManager) X(Substance) X(Sprites) X(GI) X(Pellic) X(ClusterRenderer) X(ClusterInput) \
    X(Director) X(GPUMemory) X(CloudService) X(WebRequest) X(VR) X(SceneManager) X(EditorGui) \
    X(EditorUtility) X(VersionControl) X(UndoBuffer) X(Undo) X(AssetDatabase) X(StreamingManager) \
    X(PreviewImage) X(AssetImporter) X(FBXImporter) X(EditorGi) X(Yaml) X(Reserved) X(CADImporter) \
    X(OlvexConnect) X(TempAlloc) X(WebViewCallback) X(TempJobAlloc) X(TempOverflow) X(PS3VideoMemory) \
    X(PS3RingBuffers) X(PS3RSXBuffers) X(PS3DelayedRelease) X(PSP2GXMBuffers) X(PSP2GXMVertexData) \
    X(PS4ShaderUcode) X(WinRTTLS) X(XboxOneGpuMemory) X(GIS) X(WiiUMP4) X(CafeOSDynLoad) X(InvalidAlloc) \
    X(SketchUp)

#define OLVEX_MEMORY_LABEL_ID_(name) kMem##name,
enum BuiltinMemoryLabel : MemoryLabel
{
    OLVEX_MEMORY_LABELS(OLVEX_MEMORY_LABEL_ID_)
    kMemLabelCount
};
#undef OLVEX_MEMORY_LABEL_ID_
static_assert(kMemLabelCount == 115, "the built-in label table has 115 entries");
static_assert(kMemTempAlloc == 97 && kMemTempJobAlloc == 99 && kMemTempOverflow == 100 && kMemSketchUp == 114,
              "label ids are fixed");

enum AllocOptions : int
{
    kAllocReturnNullOnFailure = 1,
};

// The name shown in reports; "Custom" for labels from 115 on.
const char* MemoryLabelName(MemoryLabel label);

void* LabelAlloc(size_t size, MemoryLabel label, int reserved, int align, const char* file, int line);
// Where a request was made, as a refusal's report names it: one argument to pass.
struct AllocationSite
{
    const char* file;
    int line;
};
// LabelAlloc of a 16-byte aligned block: the form every object's factory asks with.
void* LabelAlloc16(size_t size, MemoryLabel label, const AllocationSite* site);
void* LabelAllocEx(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
void* LabelRealloc(void* ptr, size_t size, int align, MemoryLabel label, int options, const char* file, int line);
void LabelFree(void* ptr, MemoryLabel label);
void LabelFreeNoThrow(void* ptr, MemoryLabel label) noexcept;

#define OLVEX_MALLOC(label, size) LabelAlloc(size, label, 0, 16, __FILE__, __LINE__)
#define OLVEX_MALLOC_ALIGNED(label, size, align) LabelAlloc(size, label, 0, align, __FILE__, __LINE__)
#define OLVEX_FREE(label, ptr) LabelFree(ptr, label)
// Constructs an object in a labelled block: OLVEX_NEW(Type, label)(arguments).
#define OLVEX_NEW(Type, label) new (LabelAlloc(sizeof(Type), label, 0, alignof(Type), __FILE__, __LINE__)) Type

template <class T>
void OlvexDelete(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelFree(object, label);
}
#define OLVEX_DELETE(object, label) OlvexDelete(object, label)

class BaseAllocator;
class StackAllocator;
class MemoryRouter;

MemoryRouter* GetMemoryRouter();

// Creates the standard allocators and the main thread's 1 MiB temporary stack. Call once
// on the main thread, after SetMainThreadId.
void InitMainThreadTempAllocator();
void ReleaseCurrentThreadAllocators();

void ReportOutOfMemory(size_t size, int align, MemoryLabel label, int line, const char* file);
void AppendMemoryOverview(std::string& text);

enum class MemoryRouterMode
{
    Allocators,  // each label goes to its allocator
    Direct,      // each label goes straight to the C heap, with label accounting
};

class MemoryRouter
{
public:
    explicit MemoryRouter(MemoryRouterMode mode);
    ~MemoryRouter();
    MemoryRouter(const MemoryRouter&) = delete;
    MemoryRouter& operator=(const MemoryRouter&) = delete;

    void* Allocate(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    void Deallocate(void* ptr, MemoryLabel label);
    void FreeUnowned(void* ptr);
    BaseAllocator* FindOwningAllocator(const void* ptr);
    BaseAllocator* AllocatorForLabel(MemoryLabel label);

    void CreateStandardAllocators();
    void InitThreadTempAllocator(size_t size);
    void ReleaseThreadAllocators();
    void EndOfFrame(bool final);
    void ThreadTempEndOfFrame();
    void ResizeThreadTempAllocator(size_t size);
    void BeginObjectScan() {}
    void EndObjectScan() {}

    void ReportOutOfMemory(size_t size, int align, MemoryLabel label, int line, const char* file);
    void AppendMemoryOverview(std::string& text);

    MemoryRouterMode Mode() const { return m_Mode; }
    bool IsInitialized() const { return m_Initialized; }
    BaseAllocator* FallbackAllocator() const { return m_Fallback; }
    BaseAllocator* ThreadTempAllocator() const { return m_ThreadTemp; }
    int AllocatorCount() const { return m_AllocatorCount; }
    // The calling thread's temporary stack; null when it has none.
    StackAllocator* CurrentThreadStack();
    BaseAllocator* AllocatorAt(int index) const { return m_Allocators[index]; }

    // Direct mode: bytes and blocks live under each label (custom labels count together).
    size_t LabelUsedBytes(MemoryLabel label) const;
    int LabelAllocationCount(MemoryLabel label) const;

    static const int kMaxAllocators = 16;
    static const int kCustomLabelSlots = 512;
    static const size_t kRegionSize = 16384;

private:
    struct LabelEntry
    {
        BaseAllocator* allocator;
        uint32_t flags;
    };
    struct DirectState;
    static const uint32_t kTemporaryLabelFlag = 2;
    // Served by the label's allocator with no further check; a temporary label frees through
    // its own path still.
    static const uint32_t kAllocatesDirectlyFlag = 4;
    static const uint32_t kFreesDirectlyFlag = 8;

    friend void* LabelAlloc(size_t, MemoryLabel, int, int, const char*, int);
    friend void* LabelAlloc16(size_t, MemoryLabel, const AllocationSite*);
    // The body of both LabelAlloc forms: the pop, and `miss` for every other request.
    template <class Miss>
    static void* LabelAllocPoppingFirst(size_t size, MemoryLabel label, int align, Miss miss);
    static void* LabelAllocMissed(size_t size, MemoryLabel label, int align, const char* file, int line);
    // LabelAlloc16's, taking its arguments where LabelAlloc16 has them.
    static void* LabelAlloc16Missed(size_t size, MemoryLabel label, const AllocationSite* site);
    friend void* LabelAllocEx(size_t, int, MemoryLabel, int, const char*, int);
    void* AllocateLabelled(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    void* AllocateUnrouted(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    void* Unserved(size_t size, int align, MemoryLabel label, int options, const char* file, int line);

    void* PlaceInRegion(size_t size);
    template <class T, class... Args>
    T* CreateInRegion(Args... args);
    BaseAllocator* LabelAllocator(MemoryLabel label);
    bool IsTemporaryLabel(MemoryLabel label) const;
    void* AllocateDirect(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    void* ReallocateDirect(void* ptr, size_t size, int align, MemoryLabel label, int options, const char* file, int line);
    void DeallocateDirect(void* ptr);

    MemoryRouterMode m_Mode;
    int m_AllocatorCount;
    bool m_StandardAllocatorsCreated;
    bool m_Initialized;
    BaseAllocator* m_ThreadTemp;
    BaseAllocator* m_Fallback;
    BaseAllocator* m_Allocators[kMaxAllocators];
    Mutex m_Mutex;
    uintptr_t m_CustomSlots[kCustomLabelSlots];
    int32_t m_CustomFreeHead;
    LabelEntry m_Labels[kMemLabelCount];
    DirectState* m_Direct;
    size_t m_RegionUsed;
    size_t m_RegionMark;
    alignas(16) unsigned char m_Region[kRegionSize];
};

// Scratch memory of a size known only at run time, freed when the scope ends: up to 1,984
// bytes on the calling function's stack, a kMemTempAlloc block above that.
class TempAllocationHolder
{
public:
    explicit TempAllocationHolder(void* block) : m_Block(block) {}
    ~TempAllocationHolder() { if (m_Block) LabelFree(m_Block, kMemTempAlloc); }
    TempAllocationHolder(const TempAllocationHolder&) = delete;
    TempAllocationHolder& operator=(const TempAllocationHolder&) = delete;
    void* Get() const { return m_Block; }

private:
    void* m_Block;
};

const size_t kTempAllocationOnStackLimit = 2000;

// Declares `pointer` (of `type*`) to `count` elements of scratch memory, 16-byte aligned.
#define OLVEX_TEMP_ALLOC(type, pointer, count)                                                                      \
    const size_t pointer##Bytes_ = sizeof(type) * (count) + 15;                                                     \
    void* pointer##Raw_ = pointer##Bytes_ < kTempAllocationOnStackLimit                                             \
        ? __builtin_alloca(pointer##Bytes_)                                                                        \
        : nullptr;                                                                                                  \
    TempAllocationHolder pointer##Holder_(pointer##Raw_ ? nullptr                                                   \
        : LabelAllocEx(pointer##Bytes_, 16, kMemTempAlloc, 0, __FILE__, __LINE__));                                \
    type* pointer = reinterpret_cast<type*>(                                                                        \
        (reinterpret_cast<uintptr_t>(pointer##Raw_ ? pointer##Raw_ : pointer##Holder_.Get()) + 15) & ~uintptr_t(15))
