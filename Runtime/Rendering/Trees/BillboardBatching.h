#pragma once
// Billboard batching: camera-facing tree images. `BillboardBatchManager` keeps one entry per
// billboard source in use, groups entries into batches of at most four sources and 32 images that
// share one material, notices changes of a source's images by a CRC, and before every camera
// renders writes the camera's billboard orientation into its own property block. It also supplies
// the writer of billboard instance geometry for an open geometry batch.
//
// No registered class creates billboard sources (class 226) or entries: the manager is created by
// a start-up hook (order 1, after the wind's), runs its camera work over empty lists and is
// destroyed at shutdown. `InitTreeBillboardStatics` interns the module's property names and
// registers the manager's holder; the rendering area's class publication calls it once, before the
// start-up hooks run.
//
// Threads: main thread (hooks, camera rendering, engine clean-up). An entry's fence guards its
// geometry copies against the render thread: the main thread waits for it before freeing them.
// Failures: a source of more than 32 images reports "Tree has too many billboard images (max 32)."
// against the source and stays unbatched (again at every batch update); a material that does not
// resolve or no images leave it unbatched without a message.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/HandleAllocator.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstdint>

class Camera;
class Material;
class Object;
class Matrix4x4f;

constexpr int kClassID_BillboardSource = 226;
constexpr int kMaxBillboardImages = 32;
constexpr int kBillboardBatchSlots = 4;

// The module's 47 property names, the three runs read by position: 4 interned only, the camera's
// three, _TreeInfo0..3, _TreeSize0..3, _ImageTexCoords0..31.
struct TreeBillboardPropertyIds
{
    FastPropertyName mainTex, bumpMap, cutoff, shininess;
    FastPropertyName billboardTangent, billboardNormal, cameraXZAngle;
    FastPropertyName treeInfo[4];
    FastPropertyName treeSize[4];
    FastPropertyName imageTexCoords[kMaxBillboardImages];
};
static_assert(sizeof(TreeBillboardPropertyIds) == 47 * sizeof(int32_t));
extern TreeBillboardPropertyIds g_TreeBillboardPropertyIds;
// Sets every id to -1 and interns it; before the name table exists the ids stay -1 until the table
// is built and serves the queued names.
void InternTreeBillboardPropertyIds();
extern const char* const kBillboardFaceCameraKeyword;

struct BillboardGeometry
{
    float size1, size2, size3;
    const float* imageRects;   // imageCount x 4 floats
    const uint8_t* imageFlags; // imageCount bytes
    uint64_t imageCount;
    const float* vertices; // vertexCount x 2 floats
    uint64_t vertexCount;
    const uint16_t* indices;
    uint64_t indexCount;
    PPtr<Material> material;

    // CRC-32 over the three sizes (s1, s3, s2), the rectangles and the flags.
    uint32_t ComputeCRC() const;
    // The record with fresh 16-byte-aligned copies of its arrays under `label`.
    BillboardGeometry DeepCopy(MemoryLabel label) const;
    // Frees arrays a DeepCopy made and empties the record's pointers.
    void FreeArrays(MemoryLabel label);
};

struct BillboardBatchEntry
{
    InstanceID source = 0; // 0: a free entry
    int32_t users = 0;     // a source with no users left is purged
    BillboardGeometry geometry = {};
    uint32_t fence = 0; // device fence after which the render thread no longer reads the geometry
    uint32_t geometryCRC = 0;
    int32_t batch = -1;
};

struct BillboardBatch
{
    uint32_t materialHash = 0;
    Object* first = nullptr; // owned drawing objects
    bool firstDirty = true;
    Object* second = nullptr;
    bool secondDirty = true;
    int32_t members[kBillboardBatchSlots] = {-1, -1, -1, -1};
};

// 8 words: position, a packed word whose top byte indexes the geometry array, four more words.
struct BillboardInstance
{
    float position[3];
    uint32_t packed;
    uint32_t extra[4];
};
static_assert(sizeof(BillboardInstance) == 32);

// Zeroes the material's billboard vectors (_TreeInfo*, _TreeSize*, _ImageTexCoords*), which the
// material keeps, then answers its content hash; 0 for null.
uint32_t ComputeBillboardMaterialHash(Material* material);

// Writes the instances' geometry into an open geometry batch: indices (each instance's geometry's
// indices two at a time, offset by the running base vertex) and 10-word vertices. Answers the
// instance count, wordCount / 8.
int WriteBillboardInstanceGeometry(float* vertexOut, uint32_t* indexOut, uint32_t baseVertex,
                                   const BillboardGeometry* geometries, const BillboardInstance* instances,
                                   int wordCount);

class BillboardBatchManager
{
public:
    BillboardBatchManager();
    ~BillboardBatchManager();
    BillboardBatchManager(const BillboardBatchManager&) = delete;
    BillboardBatchManager& operator=(const BillboardBatchManager&) = delete;

    // The camera pre-render step: purge, batch update, and the camera's block rebuilt.
    static void OnCameraPreRender(Camera& camera);
    // The engine clean-up step: entries whose users left are released.
    static void OnEngineCleanup();

    void PurgeReleasedEntries();
    void UpdateBatches();
    bool AssignBatch(int entryIndex);
    void ReleaseBatchSlot(int entryIndex);
    static void SetCameraProperties(ShaderPropertyBlock& block, Camera& camera);
    static void SetCameraProperties(ShaderPropertyBlock& block, const Matrix4x4f& cameraToWorld);

    // A new entry for the source, owning a copy of its geometry, with one user; its index.
    int AddEntry(InstanceID source, const BillboardGeometry& geometry);
    BillboardBatchEntry& Entry(int index) { return m_Entries[size_t(index)]; }
    const BillboardBatch& Batch(int index) const { return m_Batches[size_t(index)]; }
    size_t BatchCount() const { return m_Batches.size(); }
    const ShaderPropertyBlock& CameraProperties() const { return m_CameraProperties; }

    // The source's geometry when the id is a live billboard source (class 226); false otherwise.
    // No class of that id is registered here, so the engine's answer is always false; tests
    // install their own sources.
    typedef bool (*SourceGeometryFunction)(InstanceID source, BillboardGeometry& out);
    static inline SourceGeometryFunction findSourceGeometry = nullptr;

    // The process's manager, created by the start-up hooks; null outside the engine's life.
    static BillboardBatchManager* Instance();

private:
    int ImageCountOfOtherMembers(const BillboardBatch& batch, int entryIndex) const;
    bool SharesBatch(int entryIndex) const;
    void ReleaseGeometry(BillboardBatchEntry& entry);

    HandleAllocator m_EntryHandles;
    dynamic_array<BillboardBatchEntry> m_Entries;
    HandleAllocator m_BatchHandles;
    dynamic_array<BillboardBatch> m_Batches;
    ShaderPropertyBlock m_CameraProperties;
    bool m_FacesCameraPosition = false;
};

// The holder of the process's manager: created by a start-up hook of order 1 (once, however often
// the hooks run), destroyed by its shutdown hook (a second destroy finds nothing and does nothing).
StaticObject<BillboardBatchManager>& TreeBillboardBatchHolder();

// Interns the property names and registers the holder. Once per process; later calls do nothing.
void InitTreeBillboardStatics();
