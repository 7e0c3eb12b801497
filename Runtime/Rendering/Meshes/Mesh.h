#pragma once
// Mesh (class 43): the geometry asset. Vertex channels in a VertexData, 16-bit indices split into
// contiguous sub-meshes, bind poses and bone influences, blend shapes, bounds. The geometry lives
// in a reference-counted SharedMeshData: the device may keep reading uploaded bytes through its
// own reference, so every change first takes sole ownership (copy-on-write, UnshareMeshData).
// Changes mark vertices and indices dirty and tell the mesh's users; device buffers are brought
// up to date lazily, when a renderer asks for the draw description (GetMeshBuffers).
//
// Stored form (Mesh.cpp): plain (index bytes, skin, vertex data) or, for compression levels 1-3,
// quantized in a CompressedMesh (MeshCompression.h). Whatever was read is checked before it is
// kept: sub-mesh ranges must lie inside the index bytes, every index below the vertex count and
// the vertex bytes must cover the layout; otherwise the geometry is emptied with an error.
//
// Threads: main thread (or the loading thread while reading). Failures: errors are logged with
// the mesh's instance id and leave the geometry as it was; setters answer false.

#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Runtime/Objects/NamedObject.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/ThreadSharedObject.h"
#include "Services/Math/Color.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/BoneInfluence.h"
#include "Services/Math/Vector.h"

#include <string>
#include <vector>

struct ChannelBindingMask;
struct MessageIdentifier;

enum MeshTopology : int
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

struct SubMesh
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // Where the triangle list made from a strip or quad sub-mesh lies in the uploaded indices.
    uint32_t convertedFirstByte = 0;
    uint32_t convertedIndexCount = 0;
    AABB localAABB = {};

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Six indices per quad of four vertices (0-1-2, 2-3-0) for quads [firstQuad, endQuad), written
// from out[0] on.
template <class Index>
void WriteQuadIndices(Index* out, uint32_t firstQuad, uint32_t endQuad)
{
    for (uint32_t q = firstQuad; q < endQuad; ++q, out += 6)
    {
        const Index i = static_cast<Index>(q * 4);
        out[0] = i;
        out[1] = static_cast<Index>(i + 1);
        out[2] = static_cast<Index>(i + 2);
        out[3] = static_cast<Index>(i + 2);
        out[4] = static_cast<Index>(i + 3);
        out[5] = i;
    }
}

// One refill of a mesh drawn as quads, from packed channel arrays (a UI batch, every frame).
struct QuadMeshFill
{
    const Vector3f* positions = nullptr;
    const float* uvs = nullptr; // two floats a vertex
    const PackedColor32* colors = nullptr;
    const Vector3f* normals = nullptr;
    const Vector4f* tangents = nullptr;
    uint32_t vertexCount = 0;
    // The vertices the quads cover, from vertex 0: a multiple of four, at most vertexCount.
    uint32_t quadVertices = 0;
    // Give the mesh the quad indices over quadVertices. Without it the indices stay, and the
    // caller vouches that they are those quads (it set them itself).
    bool setIndices = false;
    bool recalculateBounds = false;
};

struct BlendShapeVertex
{
    Vector3f vertex, normal, tangent;
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex", 0);
        transfer.Transfer(normal, "normal", 0);
        transfer.Transfer(tangent, "tangent", 0);
        transfer.Transfer(index, "index", 0);
    }
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0, vertexCount = 0;
    bool hasNormals = false, hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex", 0);
        transfer.Transfer(vertexCount, "vertexCount", 0);
        transfer.Transfer(hasNormals, "hasNormals", 0);
        transfer.Transfer(hasTangents, "hasTangents", 0);
        transfer.Align();
    }
};

struct MeshBlendShapeChannel
{
    std::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0, frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", 0);
        transfer.Transfer(nameHash, "nameHash", 0);
        transfer.Transfer(frameIndex, "frameIndex", 0);
        transfer.Transfer(frameCount, "frameCount", 0);
    }
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;

    // The first channel whose name equals the text byte for byte; -1 when none.
    int32_t GetChannelIndex(const char* name) const
    {
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].name == name)
                return int32_t(i);
        return -1;
    }
    void Clear()
    {
        vertices.clear();
        shapes.clear();
        channels.clear();
        fullWeights.clear();
    }
    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices", 0);
        transfer.Transfer(shapes, "shapes", 0);
        transfer.Transfer(channels, "channels", 0);
        transfer.Transfer(fullWeights, "fullWeights", 0);
    }
};

// The geometry a mesh shares with the device's readers.
class SharedMeshData : public ThreadSharedObject
{
public:
    SharedMeshData() = default;
    // A deep copy (caches included) with a reference count of 1.
    explicit SharedMeshData(const SharedMeshData& other);

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer{kMemVertexData};
    dynamic_array<SubMesh> m_SubMeshes{kMemGeometry};
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_Skin2;
    dynamic_array<int32_t> m_Skin1;
};

class Mesh : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_Mesh;
    static constexpr uint32_t kMaxVertexCount = 65535;

    enum MeshFlags : uint8_t
    {
        kVerticesDirty = 1,
        kIndicesDirty = 2,
        kDynamic = 4,
        kUploadHint = 8,
        kColorsSwizzled = 16,
    };
    enum SetIndicesFlags : int
    {
        kIndices16Bit = 1,
        kIndicesDirtyCollision = 4,
    };

    // Users told of deletion and bounds changes by call rather than by message.
    struct CallbackUser
    {
        void* user;
        void (*meshDeleted)(void* user, Mesh* mesh);
        void (*boundsChanged)(void* user, Mesh* mesh);
    };

    Mesh(int memoryLabel, ObjectCreationMode mode);
    ~Mesh() override;

    // Object slots.
    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override {}
    bool IsIgnoredByUnusedAssetCollector() const override { return true; }
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Mesh"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sharing.
    void UnshareMeshData();
    SharedMeshData* AcquireSharedMeshData();
    const SharedMeshData& GetSharedData() const { return *m_SharedData; }
    SharedMeshData& GetSharedDataForWrite() { UnshareMeshData(); return *m_SharedData; }

    // Vertices. Null or count 0 removes the channel (not for positions).
    bool SetVertices(const Vector3f* positions, uint32_t count);
    bool SetNormals(const Vector3f* normals, uint32_t count);
    bool SetTangents(const Vector4f* tangents, uint32_t count);
    bool SetUv(int uvIndex, const float* values, int dimension, uint32_t count);
    bool SetColors(const PackedColor32* colors, uint32_t count);
    void ResizeVertices(uint32_t count, uint32_t channels, uint32_t reformatChannels,
                        const VertexChannelsLayout& channelsLayout, const VertexStreamsLayout& streamsLayout);
    void FormatVertices(uint32_t removeChannels);
    VertexStreamsLayout GetStreamsLayout() const;
    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    // Extraction into caller arrays, converting from any stored format.
    void ExtractVertexArray(Vector3f* out) const;
    void ExtractColorArray(ColorRGBA* out) const;
    void ExtractUvArray(int uvIndex, int dimension, float* out) const;
    // A channel's first byte and stride when its format matches and it has at least minDimension
    // components; null otherwise.
    const uint8_t* GetChannelBegin(int channel, int format, int minDimension, uint32_t* stride) const;

    // Indices and sub-meshes.
    bool SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int topology, int flags);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->m_SubMeshes[index]; }
    const uint16_t* GetSubMeshIndices(uint32_t subMesh) const;
    DrawRange GetSubMeshForDraw(uint32_t subMesh, bool replaceStrips) const;
    void SwapIndicesEndianess();

    // Bounds.
    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void RecalculateSubMeshVertexRange(uint32_t subMesh);
    void RecalculateBoundsAndNotify();
    // RecalculateBoundsAndNotify for a caller whose single sub-mesh references every vertex of its
    // vertex range (quad lists it built itself): the same bounds, with the sub-mesh's read as one
    // run over that range instead of through its indices. Other meshes take the general pass.
    void RecalculateRangeBoundsAndNotify();
    const AABB& GetLocalAABB() const { return m_LocalAABB; }

    // Leaves the mesh as these calls would: Clear when the vertex count changes; SetVertices,
    // SetUv(0), SetColors, SetNormals and SetTangents with the fill's arrays (a null one removes
    // its channel); with setIndices, SetSubMeshCount(1) and SetIndices of the quads; with
    // recalculateBounds, RecalculateRangeBoundsAndNotify. Each vertex is written once, bounds
    // are read from the fill's packed positions four at a time, the indices come from a kept
    // pattern and users hear of the change once. Answers false and changes nothing where those calls would do more or
    // other than that: a mesh that is not readable, has blend shapes, a skin, channels besides
    // those five or in other formats, other than one plain triangle sub-mesh, too many vertices,
    // or a new vertex count without new indices; the caller then makes the calls themselves.
    bool FillQuads(const QuadMeshFill& fill);

    // Whole mesh.
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void MarkDynamic() { m_MeshFlags |= kDynamic; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // The filter's private copy: a serialized copy named "<name> Instance", made once per owner.
    static Mesh* InstantiateForOwner(Mesh* mesh, Object& owner);
    void SetChannelsDirty(uint32_t vertexChannels, bool indices);
    // The kit collision mesh a mesh collider takes: a convex or a triangle mesh, restored from the
    // baked bytes stored with the mesh or cooked from its geometry on first use, and cooked again
    // after the positions or indices changed. Null without the physics module or when the mesh
    // cannot be cooked (the physics module says why). The mesh owns it.
    void* GetCollisionMesh(bool convex);
    uint8_t GetMeshFlags() const { return m_MeshFlags; }
    void SetUploadHint(bool on) { m_MeshFlags = on ? (m_MeshFlags | kUploadHint) : (m_MeshFlags & ~kUploadHint); }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    uint32_t GetInternalMeshID() const { return m_InternalMeshID; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    const BlendShapeData& GetBlendShapes() const { return m_Shapes; }
    BlendShapeData& GetBlendShapesForWrite() { return m_Shapes; }
    void SetBindPoses(const Matrix4x4f* poses, uint32_t count);
    void SetBoneWeights(const BoneInfluence* influences, uint32_t count);
    // The skeleton names of the bones (one hash per bind pose) and of the root bone, by which an
    // animator's skeleton is matched.
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, uint32_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    uint32_t GetBindPoseCount() const { return uint32_t(m_SharedData->m_BindPose.size()); }

    void AddObjectUser(Object* user);
    void RemoveObjectUser(Object* user);
    void AddCallbackUser(const CallbackUser& user);
    void RemoveCallbackUser(void* user);

    // Device side.
    void CreateMesh();
    // Fills the draw description for the wanted channels (flags bit 0: append to what it holds).
    bool GetMeshBuffers(MeshBuffers& buffers, uint32_t wantedChannels, Mesh* additional, int flags);
    void UploadMeshData(bool markNoLongerReadable);
    void FormatVerticesForDevice();
    void SwizzleColorsIfNeeded(bool convert);
    void UnswizzleColors(bool convert);
    void UnloadVertexAndIndexBuffers();
    // After a lost context the device copies are gone: a mesh that keeps its vertices and indices
    // uploads them again at its next use; one that dropped them has nothing to draw from.
    void ReuploadAfterContextLoss();
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    IndexBuffer* GetIndexBuffer() const { return m_GPUIndexBuffer; }
    VertexBuffer* GetStreamBuffer(int stream) const { return m_GPUVertexStreams[stream].buffer; }

    // Skin forms.
    const void* GetSkinInfluence(int bonesPerVertex);
    // The skin form in a device buffer, made once per form; null without a skin form or an index
    // buffer to draw with.
    VertexBuffer* GetSkinGPUBuffer(int bonesPerVertex);
    void UnloadSkinBuffers();
    bool CheckBoneIndices(int boneCount);
    // Lays stream 0 out as the skinning passes read it (position, normal, tangent, packed; the
    // other channels in stream 1) when a skin or blend shapes came after the vertices.
    void FormatForSkinning();
    void ClearSkinCache();

    // After a read: the geometry is checked; damaged geometry is emptied with an error.
    bool ValidateGeometry();

private:
    struct GpuStream
    {
        VertexBuffer* buffer = nullptr;
        int stride = 0;
    };
    void SendToUsers(const MessageIdentifier& message);
    void NotifyBoundsChanged();
    void SubMeshBounds(uint32_t subMesh, const AABB* wholeBounds);
    bool CheckChannelCount(uint32_t count, const char* name);
    void SetChannel(int channel, int format, int dimension, const void* values, uint32_t count);
    void EmptyGeometry();
    template <class TransferFunction>
    void TransferGeometry(TransferFunction& transfer, bool compressed);
    void TransferLegacyGeometry(ConvertingReadSerializer& transfer);

    IndexBuffer* m_GPUIndexBuffer = nullptr;
    GpuStream m_GPUVertexStreams[kMaxVertexStreams];
    SharedMeshData* m_SharedData = nullptr;
    MeshVertexFormat* m_VertexFormat = nullptr;
    VertexBuffer* m_SkinGPUBuffers[3] = {};  // 4, 2 and 1 bones
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_MeshFlags = kVerticesDirty | kIndicesDirty;
    AABB m_LocalAABB = {};
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<uint8_t> m_CachedDerivedData;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    int32_t m_MeshUsageFlags = 0;
    // The kit collision meshes: each null until made; dirty once the geometry changed under one.
    struct CollisionMeshes
    {
        void* triangles = nullptr;
        void* convex = nullptr;
        bool dirty = false;
    };
    CollisionMeshes m_CollisionMesh;
    void ReleaseCollisionMeshes();
    uint32_t m_InternalMeshID = 0;
    std::vector<Object*> m_ObjectUsers;
    std::vector<CallbackUser> m_CallbackUsers;
    int32_t m_OwnerInstanceID = 0;
};

// Draws one sub-mesh (clamped to the last) of a mesh for a pass's channel binding, with the
// streams of `streamsMesh` (or null) drawn along; nothing when the mesh has nothing to draw.
void DrawMeshSubset(const ChannelBindingMask& channels, Mesh& mesh, int subMeshIndex, Mesh* streamsMesh);

// Class hooks: registration of class 43 and the mesh handle allocator's release at shutdown.
void PublishMeshClass();

template <class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte", 0);
    transfer.Transfer(indexCount, "indexCount", 0);
    bool readTopology = true;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip", 0);
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
            readTopology = false;
        }
    }
    if (readTopology)
        transfer.Transfer(topology, "topology", 0);
    transfer.Transfer(firstVertex, "firstVertex", 0);
    transfer.Transfer(vertexCount, "vertexCount", 0);
    transfer.Transfer(localAABB, "localAABB", 0);
}
