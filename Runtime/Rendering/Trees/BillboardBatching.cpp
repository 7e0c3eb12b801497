// Sections: [Statics] names and holder; [Geometry] CRC, copies, instance writer; [Manager] entries,
// batches, purge, update; [Camera] the per-camera block.
#include "Runtime/Rendering/Trees/BillboardBatching.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// ---- [Statics] ----

TreeBillboardPropertyIds g_TreeBillboardPropertyIds;
const char* const kBillboardFaceCameraKeyword = "BILLBOARD_FACE_CAMERA_POS";

namespace
{
// constinit makes the holder itself ready before any dynamic initialiser runs. The manager inside
// it is made later, by the start-up hook that InitTreeBillboardStatics registers.
constinit StaticObject<BillboardBatchManager> s_Holder(kMemTerrain, 16);

} // namespace

// Pairs each id with its text, first the seven fixed names and then the three runs. It may be
// called again: the run texts are written once and reused, while the ids are reset and asked for
// anew.
void InternTreeBillboardPropertyIds()
{
    TreeBillboardPropertyIds& ids = g_TreeBillboardPropertyIds;
    const std::pair<FastPropertyName*, const char*> fixed[] = {
        {&ids.mainTex, "_MainTex"},
        {&ids.bumpMap, "_BumpMap"},
        {&ids.cutoff, "_Cutoff"},
        {&ids.shininess, "_Shininess"},
        {&ids.billboardTangent, "_BillboardTangent"},
        {&ids.billboardNormal, "_BillboardNormal"},
        {&ids.cameraXZAngle, "_CameraXZAngle"},
    };
    for (const auto& [id, name] : fixed)
    {
        // Minus one marks an id that has not been served yet, so it can't be mistaken for index 0.
        id->index = -1;
        id->Init(name);
    }
    // The runs are read by position: each is interned in order. A name asked for before the name
    // table exists is kept by pointer until the table serves it, so the texts live as long as the
    // process.
    static char s_RunNames[4 + 4 + kMaxBillboardImages][20];
    // The initialiser of this static runs once, before the first Init below, so a pointer kept
    // from an earlier call never sees its text rewritten. The longest text, "_ImageTexCoords31",
    // takes 18 bytes with its terminator and fits the 20.
    static const bool s_Written = [] {
        for (int i = 0; i < 4; ++i)
        {
            std::snprintf(s_RunNames[i], sizeof(s_RunNames[i]), "_TreeInfo%d", i);
            std::snprintf(s_RunNames[4 + i], sizeof(s_RunNames[4 + i]), "_TreeSize%d", i);
        }
        for (int i = 0; i < kMaxBillboardImages; ++i)
            std::snprintf(s_RunNames[8 + i], sizeof(s_RunNames[8 + i]), "_ImageTexCoords%d", i);
        return true;
    }();
    (void)s_Written;
    // Must follow the same layout as s_RunNames: 0 to 3 info, 4 to 7 size, from 8 the image
    // coordinates. Slot 13, for example, is imageTexCoords[5] here and "_ImageTexCoords5" there.
    FastPropertyName* runs[4 + 4 + kMaxBillboardImages];
    for (int i = 0; i < 4; ++i)
    {
        runs[i] = &ids.treeInfo[i];
        runs[4 + i] = &ids.treeSize[i];
    }
    for (int i = 0; i < kMaxBillboardImages; ++i)
        runs[8 + i] = &ids.imageTexCoords[i];
    for (int i = 0; i < 4 + 4 + kMaxBillboardImages; ++i)
    {
        runs[i]->index = -1;
        runs[i]->Init(s_RunNames[i]);
    }
}

namespace
{
void* CopyArray(const void* source, size_t bytes, MemoryLabel label)
{
    // An empty array owns no block: the source pointer may then be null, and FreeArrays skips the
    // null answered here.
    if (bytes == 0)
        return nullptr;
    void* block = LabelAlloc(bytes, label, 0, 16, __FILE__, __LINE__);
    std::memcpy(block, source, bytes);
    return block;
}
} // namespace

StaticObject<BillboardBatchManager>& TreeBillboardBatchHolder()
{
    return s_Holder;
}

void InitTreeBillboardStatics()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    // Set before the work so that a repeated call can't register the holder a second time.
    s_Done = true;
    InternTreeBillboardPropertyIds();
    RegisterStaticObject(&s_Holder, "", "", kCreateAtStartup, 1);
}

BillboardBatchManager* BillboardBatchManager::Instance()
{
    return s_Holder.Get();
}

// ---- [Geometry] ----

uint32_t BillboardGeometry::ComputeCRC() const
{
    // The order of the updates is part of the value. The image count is not hashed itself, but it
    // sets how many bytes are: two images give 12 bytes of sizes, 32 of rectangles and 2 of flags.
    // The material is left out, as UpdateBatches follows it through its own hash.
    uint32_t crc = Crc32Begin();
    crc = Crc32Update(crc, &size1, 4);
    crc = Crc32Update(crc, &size3, 4);
    crc = Crc32Update(crc, &size2, 4);
    if (imageCount != 0)
    {
        crc = Crc32Update(crc, imageRects, size_t(imageCount) * 16);
        crc = Crc32Update(crc, imageFlags, size_t(imageCount));
    }
    return Crc32End(crc);
}

BillboardGeometry BillboardGeometry::DeepCopy(MemoryLabel label) const
{
    // The plain copy takes over sizes, counts and material; the four pointers, which still refer
    // to the source's arrays, are then replaced one by one. The caller owns the new arrays and
    // must release them through FreeArrays with the same label.
    BillboardGeometry copy = *this;
    copy.imageRects = static_cast<const float*>(CopyArray(imageRects, size_t(imageCount) * 16, label));
    copy.imageFlags = static_cast<const uint8_t*>(CopyArray(imageFlags, size_t(imageCount), label));
    copy.vertices = static_cast<const float*>(CopyArray(vertices, size_t(vertexCount) * 8, label));
    copy.indices = static_cast<const uint16_t*>(CopyArray(indices, size_t(indexCount) * 2, label));
    return copy;
}

// Only for a record that DeepCopy made, since it casts away const and frees what it finds. The
// counts keep their values; the cleared pointers make a second call do nothing.
void BillboardGeometry::FreeArrays(MemoryLabel label)
{
    for (const void* block : {static_cast<const void*>(imageRects), static_cast<const void*>(imageFlags),
                              static_cast<const void*>(vertices), static_cast<const void*>(indices)})
        if (block != nullptr)
            LabelFree(const_cast<void*>(block), label);
    imageRects = nullptr;
    imageFlags = nullptr;
    vertices = nullptr;
    indices = nullptr;
}

uint32_t ComputeBillboardMaterialHash(Material* material)
{
    if (material == nullptr)
        return 0;
    // The vectors are overwritten before hashing so that they have no influence on the result: two
    // materials that differ only in them hash alike and can share a batch.
    const ColorRGBA zero(0, 0, 0, 0);
    const TreeBillboardPropertyIds& ids = g_TreeBillboardPropertyIds;
    for (const FastPropertyName& name : ids.treeInfo)
        material->SetColor(name.index, zero);
    for (const FastPropertyName& name : ids.treeSize)
        material->SetColor(name.index, zero);
    for (const FastPropertyName& name : ids.imageTexCoords)
        material->SetColor(name.index, zero);
    return material->ComputeContentHash();
}

// Works in two passes over the same instances, indices first and vertices second. Both passes must
// visit the instances in the same order, because the base vertex added to the indices counts on
// it. The caller provides room for half of indexCount words and for vertexCount times 10 floats
// per instance.
int WriteBillboardInstanceGeometry(float* vertexOut, uint32_t* indexOut, uint32_t baseVertex,
                                   const BillboardGeometry* geometries, const BillboardInstance* instances, int wordCount)
{
    // Words that don't fill a whole instance are ignored: 20 words give 2 instances.
    const int count = wordCount / 8;
    uint32_t base = baseVertex;
    for (int i = 0; i < count; ++i)
    {
        // The top byte picks the geometry, so 0x03000005 uses geometries[3]. The index is not
        // checked against the array.
        const BillboardGeometry& g = geometries[instances[i].packed >> 24];
        // Repeats the base in both halves of the word, so one addition moves two 16-bit indices.
        // With base 4 the offset is 0x00040004, and the pair 0x00010000 (indices 0 and 1) becomes
        // 0x00050004 (4 and 5). This holds while each sum fits in 16 bits.
        const uint32_t offset = base | base << 16;
        // Comparing k + 1 with the count, instead of subtracting from it, keeps an unsigned count
        // of 0 from wrapping. The last index of an odd count is not written.
        for (uint64_t k = 0; k + 1 < g.indexCount; k += 2)
        {
            uint32_t pair;
            std::memcpy(&pair, g.indices + k, 4);
            *indexOut++ = pair + offset;
        }
        // The next instance's vertices start after this one's: with 4 vertices each, the bases run
        // 0, 4, 8 from a baseVertex of 0.
        base += uint32_t(g.vertexCount);
    }
    for (int i = 0; i < count; ++i)
    {
        const BillboardInstance& instance = instances[i];
        const BillboardGeometry& g = geometries[instance.packed >> 24];
        for (uint64_t v = 0; v < g.vertexCount; ++v)
        {
            std::memcpy(vertexOut, instance.position, 12);
            // Copied as raw bits; an assignment would convert the integer to a float value and
            // change them.
            std::memcpy(vertexOut + 3, &instance.packed, 4);
            vertexOut[4] = g.vertices[v * 2];
            vertexOut[5] = g.vertices[v * 2 + 1];
            std::memcpy(vertexOut + 6, instance.extra, 16);
            vertexOut += 10;
        }
    }
    return count;
}

// ---- [Manager] ----

BillboardBatchManager::BillboardBatchManager()
    : m_EntryHandles(kMemTerrain), m_Entries(kMemTerrain), m_BatchHandles(kMemTerrain), m_Batches(kMemTerrain),
      m_CameraProperties(kMemTerrain)
{
    // The registered functions are static and look the manager up through Instance, so they carry
    // no pointer to this object. The destructor has to take the same two out again.
    EngineEventHooks& hooks = EngineEventHooks::Instance();
    hooks.cameraPreRender.Register(&BillboardBatchManager::OnCameraPreRender);
    hooks.beforeCleanupEngine.Register(&BillboardBatchManager::OnEngineCleanup);
}

BillboardBatchManager::~BillboardBatchManager()
{
    EngineEventHooks& hooks = EngineEventHooks::Instance();
    hooks.cameraPreRender.Unregister(&BillboardBatchManager::OnCameraPreRender);
    hooks.beforeCleanupEngine.Unregister(&BillboardBatchManager::OnEngineCleanup);
}

void BillboardBatchManager::OnCameraPreRender(Camera& camera)
{
    BillboardBatchManager* manager = Instance();
    if (manager == nullptr)
        return;
    // Purging comes first so that slots and image room given up by released entries are available
    // to the entries UpdateBatches places next.
    manager->PurgeReleasedEntries();
    manager->UpdateBatches();
    // One block serves every camera in turn, so the previous camera's values have to go before new
    // ones are added. The hash is computed last, when the contents are final.
    manager->m_CameraProperties.Clear();
    SetCameraProperties(manager->m_CameraProperties, camera);
    manager->m_CameraProperties.ComputeHash();
}

void BillboardBatchManager::OnEngineCleanup()
{
    if (BillboardBatchManager* manager = Instance())
        manager->PurgeReleasedEntries();
}

// Sources are not compared with existing entries, so adding one twice makes two entries. The new
// entry has no batch; the next UpdateBatches looks for one.
int BillboardBatchManager::AddEntry(InstanceID source, const BillboardGeometry& geometry)
{
    // Handles are one above the array index, which is why every Release in this class adds 1 back.
    const int index = int(m_EntryHandles.AllocateIndex()) - 1;
    while (size_t(index) >= m_Entries.size())
        m_Entries.push_back(BillboardBatchEntry());
    BillboardBatchEntry& entry = m_Entries[size_t(index)];
    // A reused slot may still hold values of its former entry, so it is reset before being filled.
    entry = BillboardBatchEntry();
    entry.source = source;
    entry.users = 1;
    entry.geometry = geometry.DeepCopy(kMemTerrain);
    return index;
}

void BillboardBatchManager::ReleaseGeometry(BillboardBatchEntry& entry)
{
    if (entry.fence != 0)
    {
        CurrentGfxDevice().AwaitCpuFence(entry.fence);
        entry.fence = 0;
    }
    entry.geometry.FreeArrays(kMemTerrain);
}

void BillboardBatchManager::PurgeReleasedEntries()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        BillboardBatchEntry& entry = m_Entries[i];
        if (entry.source == 0 || entry.users != 0)
            continue;
        // The batch slot goes first, while the entry still knows its batch, and the handle last,
        // since from then on AddEntry may reuse the index. The array never shrinks here, so the
        // indices of other entries stay valid.
        ReleaseBatchSlot(int(i));
        entry.source = 0;
        ReleaseGeometry(entry);
        m_EntryHandles.Release(uint32_t(i) + 1);
    }
}

// Adds up the images of the members except entryIndex. Passing -1 leaves nobody out, because empty
// slots are already skipped by the first test.
int BillboardBatchManager::ImageCountOfOtherMembers(const BillboardBatch& batch, int entryIndex) const
{
    int images = 0;
    for (int32_t member : batch.members)
        if (member >= 0 && member != entryIndex)
            images += int(m_Entries[size_t(member)].geometry.imageCount);
    return images;
}

// Expects an entry that is in no batch; UpdateBatches calls ReleaseBatchSlot before moving one, or
// the old slot would keep pointing at it. False leaves the entry unbatched, and the next update
// tries again.
bool BillboardBatchManager::AssignBatch(int entryIndex)
{
    BillboardBatchEntry& entry = m_Entries[size_t(entryIndex)];
    Material* material = entry.geometry.material;
    if (material == nullptr || entry.geometry.imageCount == 0)
        return false;
    if (entry.geometry.imageCount > uint64_t(kMaxBillboardImages))
    {
        OLVEX_ERROR_OBJECT(entry.source, "Tree has too many billboard images (max %d).", kMaxBillboardImages);
        return false;
    }
    const uint32_t hash = ComputeBillboardMaterialHash(material);
    const int images = int(entry.geometry.imageCount);
    int chosen = -1;
    // Takes the first batch with the same material hash, an empty slot and enough image room. With
    // 20 images in a batch, a source of 12 still fits (32) and one of 13 does not.
    for (size_t b = 0; b < m_Batches.size() && chosen < 0; ++b)
    {
        const BillboardBatch& batch = m_Batches[b];
        bool hasEmpty = false;
        for (int32_t member : batch.members)
            hasEmpty = hasEmpty || member == -1;
        if (batch.materialHash == hash && hasEmpty && ImageCountOfOtherMembers(batch, -1) + images <= kMaxBillboardImages)
            chosen = int(b);
    }
    if (chosen < 0)
    {
        chosen = int(m_BatchHandles.AllocateIndex()) - 1;
        if (size_t(chosen) >= m_Batches.size())
            m_Batches.push_back(BillboardBatch());
        // Setting the hash is enough: a reused batch was reset to its defaults by
        // ReleaseBatchSlot, and an added one starts with them.
        m_Batches[size_t(chosen)].materialHash = hash;
    }
    // Fetched only now, because the push_back above may have moved the array.
    BillboardBatch& batch = m_Batches[size_t(chosen)];
    batch.firstDirty = batch.secondDirty = true;
    for (int32_t& member : batch.members)
        if (member == -1)
        {
            member = entryIndex;
            break;
        }
    entry.batch = chosen;
    entry.geometryCRC = entry.geometry.ComputeCRC();
    return true;
}

// Does nothing to a batch when the entry has none, but still resets the entry's CRC and batch
// index.
void BillboardBatchManager::ReleaseBatchSlot(int entryIndex)
{
    BillboardBatchEntry& entry = m_Entries[size_t(entryIndex)];
    if (entry.batch >= 0)
    {
        BillboardBatch& batch = m_Batches[size_t(entry.batch)];
        bool others = false;
        for (int32_t& member : batch.members)
        {
            // The entry's own slot is emptied before the test below, so others ends up true only
            // when a different member remains.
            if (member == entryIndex)
                member = -1;
            others = others || member != -1;
        }
        // A batch with members left has to be rebuilt without this one. The last member to leave
        // takes the drawing objects with it and frees the batch for reuse.
        if (others)
            batch.firstDirty = batch.secondDirty = true;
        else
        {
            DestroyObjectNow(batch.first);
            DestroyObjectNow(batch.second);
            batch = BillboardBatch();
            m_BatchHandles.Release(uint32_t(entry.batch) + 1);
        }
    }
    entry.geometryCRC = 0;
    entry.batch = -1;
}

// The entry must be in a batch, as its batch number is used as an index unchecked.
bool BillboardBatchManager::SharesBatch(int entryIndex) const
{
    const BillboardBatch& batch = m_Batches[size_t(m_Entries[size_t(entryIndex)].batch)];
    for (int32_t member : batch.members)
        if (member >= 0 && member != entryIndex)
            return true;
    return false;
}

void BillboardBatchManager::UpdateBatches()
{
    const QualitySettings* quality = QualitySettingsInstance();
    const bool facesCamera = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const int index = int(i);
        BillboardBatchEntry& entry = m_Entries[i];
        if (entry.source == 0)
            continue;
        if (entry.batch < 0 && !AssignBatch(index))
            continue;
        BillboardGeometry source = {};
        if (findSourceGeometry == nullptr || !findSourceGeometry(entry.source, source))
        {
            // Only the batch slot is given up when the source can't be found. The entry and its
            // copies remain until its users reach 0 and it is purged.
            ReleaseBatchSlot(index);
            continue;
        }
        const uint32_t hash = ComputeBillboardMaterialHash(source.material);
        // Taken after AssignBatch, which can grow m_Batches and would leave an earlier reference
        // dangling.
        BillboardBatch& batch = m_Batches[size_t(entry.batch)];
        if (hash != batch.materialHash || facesCamera != m_FacesCameraPosition)
        {
            // A batch with one material hash can't follow a single member's change, so a member
            // with company leaves. An entry that is alone lets its batch take over the new hash.
            if (SharesBatch(index))
            {
                ReleaseBatchSlot(index);
                AssignBatch(index);
                continue;
            }
            batch.materialHash = hash;
            batch.firstDirty = batch.secondDirty = true;
        }
        // The entry's own images are left out of the sum, since the new count replaces the old:
        // beside 24 images of other members, 8 fit and 9 do not.
        if (source.imageCount != entry.geometry.imageCount &&
            int(source.imageCount) + ImageCountOfOtherMembers(batch, index) > kMaxBillboardImages)
        {
            ReleaseBatchSlot(index);
            AssignBatch(index);
            continue;
        }
        const uint32_t crc = source.ComputeCRC();
        if (crc != entry.geometryCRC)
        {
            batch.firstDirty = batch.secondDirty = true;
            entry.geometryCRC = crc;
            // The old copies must be released before the record is overwritten, or their pointers
            // would be lost. The wait for the fence happens in there.
            ReleaseGeometry(entry);
            entry.geometry = source.DeepCopy(kMemTerrain);
        }
    }
    // Stored after the loop so that every entry is compared with the same previous setting;
    // storing it earlier would hide the change from the rest.
    m_FacesCameraPosition = facesCamera;
}

// ---- [Camera] ----

void BillboardBatchManager::SetCameraProperties(ShaderPropertyBlock& block, Camera& camera)
{
    SetCameraProperties(block, camera.CameraToWorldMatrix());
}

void BillboardBatchManager::SetCameraProperties(ShaderPropertyBlock& block, const Matrix4x4f& m)
{
    // The camera's backward axis against up; looking straight up or down, its right axis instead.
    const float bx = m.Get(0, 2), bz = m.Get(2, 2);
    float tx = -bz, ty = 0.0f, tz = bx;
    const float lengthSquared = tx * tx + tz * tz;
    // The limit is on the squared length, so it is reached when the horizontal part is about 0.001
    // long. Dividing by something that small would blow up rounding errors.
    if (lengthSquared <= 1e-6f)
    {
        tx = m.Get(0, 0);
        ty = m.Get(1, 0);
        tz = m.Get(2, 0);
    }
    else
    {
        const float length = std::sqrt(lengthSquared);
        tx /= length;
        tz /= length;
    }
    // Measured again over x and z alone, since the axis taken in the steep case is neither flat
    // nor of length 1 in that plane.
    const float nLength = std::sqrt(tz * tz + tx * tx);
    // The tangent turned a quarter in the ground plane. An unrotated camera has backward axis (0,
    // 0, 1), which gives tangent (-1, 0, 0), normal (0, 0, 1) and an angle of about 1.571.
    const float nx = tz / nLength, nz = -tx / nLength;
    float angle = std::atan2(-tx, tz);
    // Brings the angle from atan2's range into 0 to 2 pi. For the backward axis (0, 0, -1) the
    // tangent is (1, 0, 0), and -1.571 becomes 4.712.
    if (angle < 0.0f)
        angle += 6.2831855f;
    const TreeBillboardPropertyIds& ids = g_TreeBillboardPropertyIds;
    const float tangent[4] = {tx, ty, tz, 0.0f};
    const float normal[4] = {nx, 0.0f, nz, 0.0f};
    block.AddVector(ids.billboardTangent.index, tangent);
    block.AddVector(ids.billboardNormal.index, normal);
    block.AddFloat(ids.cameraXZAngle.index, angle);
}
