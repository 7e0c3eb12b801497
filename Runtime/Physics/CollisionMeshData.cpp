/*
 * Turns render meshes into the physics kit's collision meshes, either as live kit objects or as
 * cooked bytes that can be loaded later. A mesh is first reduced to welded vertices and one 16-bit
 * triangle list, optionally transformed, then cooked into a MemoryStream from which the kit builds
 * its object. The stream tracks reading and writing separately, so freshly cooked data is read
 * from its start without a rewind.
 */
#include "Runtime/Physics/CollisionMeshData.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/Managers/PhysicsAnimationRoutines.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Logging/Logging.h"
#include "Services/Math/Matrix.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cstring>
#include <string>

// --- stream -------------------------------------------------------------------------------------

MemoryStream::MemoryStream(const void* bytes, uint32_t size)
    : m_OwnsBuffer(bytes == nullptr), m_Position(0), m_Length(bytes != nullptr ? size : 0), m_Capacity(size),
      m_Buffer(nullptr)
{
    // Const is cast away to share one pointer member; write refuses a buffer the stream does not
    // own, so it leaves the caller's bytes unchanged. They are not copied and must stay valid
    // while the stream is used.
    if (bytes != nullptr)
        m_Buffer = static_cast<uint8_t*>(const_cast<void*>(bytes));
    else if (size != 0)
        m_Buffer = static_cast<uint8_t*>(LabelAllocEx(size, 16, kMemPhysics, 0, __FILE__, __LINE__));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        LabelFree(m_Buffer, kMemPhysics);
}

physx::PxU32 MemoryStream::write(const void* source, physx::PxU32 count)
{
    if (!m_OwnsBuffer || count == 0)
        return 0;
    // An exact fit grows too: from empty, 10 bytes make the capacity 4096, and 4086 more reach it
    // and raise it to 8192. The length never exceeds the capacity, so the added 4096 or twice the
    // count is enough room. The sums are 64-bit so they cannot wrap before the limit is tested; a
    // refused write returns 0 and keeps the old content.
    if (static_cast<uint64_t>(m_Length) + count >= m_Capacity)
    {
        const uint64_t grown = static_cast<uint64_t>(m_Capacity) + (count <= 4096 ? 4096u : 2ull * count);
        if (grown > UINT32_MAX)
            return 0;
        uint8_t* buffer = static_cast<uint8_t*>(LabelAllocEx(grown, 16, kMemPhysics, 0, __FILE__, __LINE__));
        if (m_Length != 0)
            std::memcpy(buffer, m_Buffer, m_Length);
        if (m_Buffer != nullptr)
            LabelFree(m_Buffer, kMemPhysics);
        m_Buffer = buffer;
        m_Capacity = static_cast<uint32_t>(grown);
    }
    std::memcpy(m_Buffer + m_Length, source, count);
    m_Length += count;
    return count;
}

physx::PxU32 MemoryStream::read(void* destination, physx::PxU32 count)
{
    // Bounded by what was written: the bytes past it were never initialised.
    const uint32_t available = m_Length - m_Position;
    // The position never passes the length, so the subtraction above cannot wrap. Near the end a
    // read returns fewer bytes than asked, down to 0.
    count = std::min(count, available);
    if (count != 0)
        std::memcpy(destination, m_Buffer + m_Position, count);
    m_Position += count;
    return count;
}

// --- extraction ---------------------------------------------------------------------------------

const char* MeshTopologyName(int topology)
{
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    return topology >= 0 && topology <= 5 ? kNames[topology] : "Unknown type";
}

namespace
{
std::string MeshDescription(const Mesh& mesh)
{
    Object* owner = DereferenceObjectID(mesh.GetOwnerInstanceID());
    return " " + GetSceneHierarchyPathText(owner) + ", Mesh asset path \"\" Mesh name \"" + mesh.GetObjectName() + "\"";
}

void ReportMeshError(const Mesh& mesh, const std::string& message)
{
    ReportLogEntry((message + MeshDescription(mesh)).c_str(), 0, __FILE__, __LINE__, kLogModeError,
                   mesh.GetInstanceID(), 0);
}
} // namespace

// An empty mesh gives false without a log entry, while an unreadable mesh or an unusable sub-mesh
// is reported. A false result can leave out partly filled.
bool ExtractCollisionData(const Mesh& mesh, CollisionMeshData& out)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (!mesh.GetIsReadable())
    {
        ReportMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    out.vertices.resize_uninitialized(vertexCount);
    mesh.ExtractVertexArray(out.vertices.data());
    out.triangles.clear();
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(i);
        const uint16_t* indices = mesh.GetSubMeshIndices(i);
        // A sub-mesh whose range runs past the stored indices has none that can be trusted.
        const size_t indexBytes = mesh.GetSharedData().m_IndexBuffer.size();
        // Indices take 2 bytes each, so firstByte 600 with 300 indices needs 1200 bytes stored.
        // One sub-mesh that fails here rejects the whole mesh.
        if (indices == nullptr || subMesh.indexCount == 0 ||
            static_cast<size_t>(subMesh.firstByte) + 2u * static_cast<size_t>(subMesh.indexCount) > indexBytes)
        {
            ReportMeshError(mesh, FormatToString("Failed getting triangles. Submesh %u has no indices.", i));
            return false;
        }
        const int count = static_cast<int>(subMesh.indexCount);
        if (subMesh.topology == kPrimitiveTriangles)
        {
            const size_t start = out.triangles.size();
            out.triangles.resize_uninitialized(start + static_cast<size_t>(count));
            std::memcpy(out.triangles.data() + start, indices, sizeof(uint16_t) * static_cast<size_t>(count));
        }
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            const size_t start = out.triangles.size();
            // Counting first sizes the list exactly; a strip of 5 indices yields at most 3
            // triangles, or 9 entries.
            out.triangles.resize_uninitialized(start + 3 * static_cast<size_t>(CountStripTriangles(indices, count)));
            StripToTriangleList(indices, count, out.triangles.data() + start);
        }
        else
        {
            std::string message = FormatToString(
                "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use "
                "either \"%s\" or \"%s\".",
                i, MeshTopologyName(subMesh.topology), "TriangleStrip", "Triangles");
            if (subMesh.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            ReportMeshError(mesh, message);
            return false;
        }
    }
    // Indices past the vertices would let the kit read outside them: the weld refuses them.
    dynamic_array<int> remap(kMemTempAlloc);
    const size_t before = out.vertices.size();
    // A false result counts as failure only if the remap lacks one entry per original vertex. The
    // vertex count is read before the call because welding can shrink the array.
    if (!WeldVerticesNoAttributes(out.vertices, out.triangles, remap) && remap.size() != before)
        return false;
    out.remap.resize_uninitialized(remap.size());
    for (size_t j = 0; j < remap.size(); ++j)
        out.remap[j] = static_cast<uint16_t>(remap[j]);
    return true;
}

// --- cooking ------------------------------------------------------------------------------------

bool CookMesh(const Mesh& mesh, bool convex, const Matrix4x4f* matrix, int flags, physx::PxOutputStream& stream)
{
    // A convex mesh goes through the triangle extraction as well, so an unusable sub-mesh stops it
    // too, although its descriptor uses the points alone. The descriptors point into data, which
    // has to live until the cook call returns.
    physx::PxCooking* cooking = GetCookingLibrary();
    CollisionMeshData data;
    if (cooking == nullptr || !ExtractCollisionData(mesh, data))
        return false;
    // With flags 0 the vertices stay in mesh space even if a matrix is given. The transform
    // follows the welding, so vertices are merged by their untransformed positions.
    if (flags != 0 && matrix != nullptr)
        for (Vector3f& v : data.vertices)
            v = Vector3f(matrix->Get(0, 0) * v.x + matrix->Get(0, 1) * v.y + matrix->Get(0, 2) * v.z + matrix->Get(0, 3),
                         matrix->Get(1, 0) * v.x + matrix->Get(1, 1) * v.y + matrix->Get(1, 2) * v.z + matrix->Get(1, 3),
                         matrix->Get(2, 0) * v.x + matrix->Get(2, 1) * v.y + matrix->Get(2, 2) * v.z + matrix->Get(2, 3));
    if (convex)
    {
        physx::PxConvexMeshDesc desc;
        desc.points.data = data.vertices.data();
        desc.points.stride = sizeof(Vector3f);
        desc.points.count = static_cast<physx::PxU32>(data.vertices.size());
        desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    physx::PxTriangleMeshDesc desc;
    desc.points.data = data.vertices.data();
    desc.points.stride = sizeof(Vector3f);
    desc.points.count = static_cast<physx::PxU32>(data.vertices.size());
    desc.triangles.data = data.triangles.data();
    // Three 16-bit indices make a stride of 6 bytes, and 36 indices count as 12 triangles.
    desc.triangles.stride = 3 * sizeof(uint16_t);
    desc.triangles.count = static_cast<physx::PxU32>(data.triangles.size() / 3);
    // Value 4 in flags makes the kit take the face normals the other way round, as a matrix that
    // mirrors the mesh would call for.
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES | ((flags & 4) ? physx::PxMeshFlag::eFLIPNORMALS : 0);
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

namespace
{
// The void pointer hides a PxConvexMesh or a PxTriangleMesh, so the caller must cast it back by
// the same convex value, and has to release it when done.
void* CreateKitMeshFromStream(bool convex, physx::PxInputStream& stream)
{
    physx::PxPhysics* physics = GetPhysicsSDK();
    if (physics == nullptr)
        return nullptr;
    return convex ? static_cast<void*>(physics->createConvexMesh(stream))
                  : static_cast<void*>(physics->createTriangleMesh(stream));
}
} // namespace

void* CreateKitMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags)
{
    MemoryStream stream(nullptr, 0);
    if (!CookMesh(mesh, convex, &matrix, flags, stream))
        return nullptr;
    return CreateKitMeshFromStream(convex, stream);
}

void* CreateKitMeshFromBytes(bool convex, const void* bytes, int size)
{
    // A negative size must be refused before the cast below, which would turn -1 into 4294967295.
    if (bytes == nullptr || size <= 0)
        return nullptr;
    MemoryStream stream(bytes, static_cast<uint32_t>(size));
    return CreateKitMeshFromStream(convex, stream);
}

bool CookMeshToBytes(const Mesh& mesh, bool convex, int cookingParameter, dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
    physx::PxCooking* cooking = GetCookingLibrary();
    if (cooking == nullptr)
        return false;
    // The parameters belong to the cooking library, not to this call, so they are copied by value,
    // changed and put back. A return added between the two setParams calls would leave the changed
    // value in force for later cooking.
    const physx::PxCookingParams previous = cooking->getParams();
    physx::PxCookingParams params = previous;
    params.meshPreprocessParams = static_cast<physx::PxU32>(cookingParameter);
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    const bool cooked = CookMesh(mesh, convex, nullptr, 0, stream);
    // The stream frees its buffer on return, so the bytes are copied out; after a failed cook the
    // array stays empty.
    if (cooked)
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    cooking->setParams(previous);
    return cooked;
}
