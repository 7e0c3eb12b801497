#pragma once
// Collision meshes: a Mesh turned into the kit's collision data (welded positions, a 16-bit
// triangle list from its triangle and strip sub-meshes, the remap from stored to welded
// vertices), cooked by the kit's cooking library into a convex or a triangle mesh through
// MemoryStream, the byte stream that serves both of the kit's stream interfaces.
//
// Threads: main thread. Failures: extraction reports what it refuses (non-readable mesh,
// sub-mesh without indices, unsupported topology) with the mesh's description and returns
// false; the creators return null and CookMeshToBytes an empty array. Without the kit nothing
// is cooked.

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Vector.h"

#include <cstdint>

class Mesh;
class Matrix4x4f;

// A growable byte buffer read from the front. Wrapping caller bytes never owns them and holds
// them as written (length = size); an owning stream grows by 4096 bytes (or twice the write when
// larger) whenever a write would reach its capacity. Reads stop at the written length.
class MemoryStream final : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // With bytes: a read-only view of them. Without: an owning, empty stream of that capacity.
    MemoryStream(const void* bytes, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Refused (0) on a view of caller bytes.
    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    physx::PxU32 read(void* destination, physx::PxU32 count) override;

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    uint32_t GetPosition() const { return m_Position; }
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetBuffer() const { return m_Buffer; }

private:
    bool m_OwnsBuffer;
    uint32_t m_Position;
    uint32_t m_Length;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};

struct CollisionMeshData
{
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> triangles{kMemTempAlloc};
    dynamic_array<uint16_t> remap{kMemTempAlloc};
};

// The topology names of the refusal message: "Triangles", "TriangleStrip", "Quads", "Lines",
// "LineStrip", "Points", "Unknown type".
const char* MeshTopologyName(int topology);
bool ExtractCollisionData(const Mesh& mesh, CollisionMeshData& out);
// flags: non-zero applies the matrix to the welded positions; bit 2 (4) flips the normals of a
// triangle mesh.
bool CookMesh(const Mesh& mesh, bool convex, const Matrix4x4f* matrix, int flags, physx::PxOutputStream& stream);
// A PxConvexMesh (convex) or PxTriangleMesh, null when cooking or creation fails.
void* CreateKitMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags);
void* CreateKitMeshFromBytes(bool convex, const void* bytes, int size);
bool CookMeshToBytes(const Mesh& mesh, bool convex, int cookingParameter, dynamic_array<uint8_t>& bytes);
