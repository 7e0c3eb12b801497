/*
 * Turns arrays of points and indices into a packed binary stream, and turns such a stream back
 * into mesh objects. Cooking validates the description before it writes anything; creation checks
 * the data again as it reads, working in temporary arrays. Accepted data is then copied into
 * blocks from the kit allocator, which the mesh owns until its release. Height fields skip the
 * stream and are built straight from a grid of samples, with matching vertices and triangles. The
 * cloth entry points just report an error and return null.
 */
#include "Platform/PhysX/PxKit_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace physx
{
namespace
{
// The cooked form, little-endian as written by this machine:
//   u32 magic 'OLVM', u32 kind (1 triangle mesh, 2 convex mesh), u32 vertex count,
//   u32 triangle count (0 for convex), u32 flags (bit 0: normals flipped),
//   vertex count x 3 floats, then triangle count x 3 u32 indices.
constexpr PxU32 kMagic = 0x4D564C4Fu;
constexpr PxU32 kKindTriangles = 1;
constexpr PxU32 kKindConvex = 2;
constexpr PxU32 kHeaderWords = 5;
// Far above any mesh this system cooks; keeps counts from overflowing the byte sizes.
constexpr PxU32 kMaxElements = 1u << 24;


// Steps by the caller's stride, so points may sit inside larger vertex records. Widening to size_t
// first matters: 2^24 points at a stride of 256 already span 2^32 bytes.
const PxVec3& PointAt(const PxBoundedData& points, PxU32 i)
{
    return *reinterpret_cast<const PxVec3*>(static_cast<const PxU8*>(points.data) + size_t(i) * points.stride);
}

// Reads one corner as a 32-bit index whatever the source width. Corner 2 lies at byte 4 of a
// 16-bit row and at byte 8 of a 32-bit row. The memcpy allows rows that are not aligned for the
// index type.
PxU32 IndexAt(const PxBoundedData& triangles, bool sixteenBit, PxU32 triangle, PxU32 corner)
{
    const PxU8* row = static_cast<const PxU8*>(triangles.data) + size_t(triangle) * triangles.stride;
    if (sixteenBit)
    {
        PxU16 value;
        std::memcpy(&value, row + corner * 2, 2);
        return value;
    }
    PxU32 value;
    std::memcpy(&value, row + corner * 4, 4);
    return value;
}

bool PointsValid(const PxBoundedData& points)
{
    // These checks come before the loop because it dereferences data. A stride below 12 bytes,
    // zero included, would make neighbouring points overlap.
    if (points.data == nullptr || points.count == 0 || points.count > kMaxElements || points.stride < sizeof(PxVec3))
        return false;
    for (PxU32 i = 0; i < points.count; ++i)
        if (!PointAt(points, i).isFinite())
            return false;
    return true;
}

// A short write counts as failure. The size is narrowed to 32 bits, which suits the callers here:
// they pass a header, one point or one triangle at a time.
bool WriteWords(PxOutputStream& stream, const void* data, size_t bytes)
{
    return stream.write(data, static_cast<PxU32>(bytes)) == bytes;
}

// Writing point by point drops whatever lies between strided points, so the cooked form is tightly
// packed.
bool WritePoints(PxOutputStream& stream, const PxBoundedData& points)
{
    for (PxU32 i = 0; i < points.count; ++i)
        if (!WriteWords(stream, &PointAt(points, i), sizeof(PxVec3)))
            return false;
    return true;
}

// Reads count elements in blocks, so storage grows only with the bytes the stream really holds.
template <class T>
bool ReadElements(PxInputStream& stream, PxU32 count, kit::Array<T>& out)
{
    constexpr PxU32 kBlock = 1024;
    T block[kBlock];
    while (count > 0)
    {
        // The last block may be partial: 2500 elements are read as 1024, 1024 and 452.
        const PxU32 n = count < kBlock ? count : kBlock;
        // On a short read, out keeps the blocks already appended; ReadCooked then fails and its
        // callers drop the whole mesh.
        if (stream.read(block, n * sizeof(T)) != n * sizeof(T))
            return false;
        out.insert(out.end(), block, block + n);
        count -= n;
    }
    return true;
}

// Temporary holder for a stream's contents. Its arrays free themselves on each return path, so a
// rejected stream needs no cleanup.
struct CookedMesh
{
    PxU32 flags = 0;
    kit::Array<PxVec3> vertices;
    kit::Array<PxU32> indices;
};

bool ReadCooked(PxInputStream& stream, PxU32 expectedKind, CookedMesh& mesh)
{
    PxU32 header[kHeaderWords];
    // The header must arrive whole before its words are examined. Limiting both counts to 2^24
    // also keeps header[3] * 3 within 32 bits: at most 50,331,648.
    if (stream.read(header, sizeof(header)) != sizeof(header) || header[0] != kMagic || header[1] != expectedKind ||
        header[2] == 0 || header[2] > kMaxElements || header[3] > kMaxElements)
        return false;
    // A triangle mesh needs at least one triangle and a convex mesh must have none; the inequality
    // rejects both mismatches.
    if ((expectedKind == kKindTriangles) != (header[3] != 0))
        return false;
    mesh.flags = header[4];
    if (!ReadElements(stream, header[2], mesh.vertices) || !ReadElements(stream, header[3] * 3, mesh.indices))
        return false;
    for (const PxVec3& v : mesh.vertices)
        if (!v.isFinite())
            return false;
    // Once every index is known to name a stored vertex, users of the mesh can look vertices up
    // without checking again.
    for (PxU32 index : mesh.indices)
        if (index >= header[2])
            return false;
    return true;
}

// Copies an array into a block that the caller owns and must pass to kit::Deallocate. An empty
// array still gets room for one element, so the request is not for zero bytes. T must be copyable
// byte by byte.
template <class T>
T* CopyOut(const kit::Array<T>& source)
{
    T* copy = static_cast<T*>(kit::Allocate(sizeof(T) * (source.empty() ? 1 : source.size()), "kit mesh", __FILE__,
                                            __LINE__));
    if (!source.empty())
        std::memcpy(copy, source.data(), sizeof(T) * source.size());
    return copy;
}
} // namespace

// --- cooking -----------------------------------------------------------------------------------

bool PxTriangleMeshDesc::isValid() const
{
    if (!PointsValid(points) || triangles.data == nullptr || triangles.count == 0 || triangles.count > kMaxElements)
        return false;
    // The index width sets the smallest row: three 2-byte indices need 6 bytes, three 4-byte
    // indices need 12.
    const bool sixteenBit = (flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    if (triangles.stride < (sixteenBit ? 6u : 12u))
        return false;
    // Visits all corners, so validation costs time proportional to the triangle count. The stride
    // check above must come first, as it keeps each row wide enough to read.
    for (PxU32 t = 0; t < triangles.count; ++t)
        for (PxU32 c = 0; c < 3; ++c)
            if (IndexAt(triangles, sixteenBit, t, c) >= points.count)
                return false;
    return true;
}

// The points are taken as the hull's vertices without computing a hull. Four is the fewest that
// can enclose a volume.
bool PxConvexMeshDesc::isValid() const
{
    return PointsValid(points) && points.count >= 4 && points.count <= vertexLimit;
}

bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const
{
    if (!desc.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxCooking::cookTriangleMesh: the mesh description is invalid");
        return false;
    }
    // Flipping is only recorded here; the indices are written in their original order and
    // createTriangleMesh reverses them.
    const PxU32 header[kHeaderWords] = {kMagic, kKindTriangles, desc.points.count, desc.triangles.count,
                                        (desc.flags & PxMeshFlag::eFLIPNORMALS) ? 1u : 0u};
    // A failure from here on leaves a partial mesh in the stream, so the output is usable only
    // when the result is true.
    if (!WriteWords(stream, header, sizeof(header)) || !WritePoints(stream, desc.points))
        return false;
    const bool sixteenBit = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        // Indices are stored as 32 bits even when the source has 16, which gives the reader one
        // format to handle.
        const PxU32 triangle[3] = {IndexAt(desc.triangles, sixteenBit, t, 0), IndexAt(desc.triangles, sixteenBit, t, 1),
                                   IndexAt(desc.triangles, sixteenBit, t, 2)};
        if (!WriteWords(stream, triangle, sizeof(triangle)))
            return false;
    }
    return true;
}

bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const
{
    if (!desc.isValid())
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER,
                      "PxCooking::cookConvexMesh: the description needs 4 to %u finite points (no hull is computed)",
                      static_cast<unsigned>(desc.vertexLimit));
        return false;
    }
    // The zero triangle count is what ReadCooked requires of a convex mesh.
    const PxU32 header[kHeaderWords] = {kMagic, kKindConvex, desc.points.count, 0, 0};
    return WriteWords(stream, header, sizeof(header)) && WritePoints(stream, desc.points);
}

// --- meshes ------------------------------------------------------------------------------------

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    CookedMesh cooked;
    if (!ReadCooked(stream, kKindTriangles, cooked))
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createTriangleMesh: the stream holds no cooked triangle mesh");
        return nullptr;
    }
    const PxU32 triangles = static_cast<PxU32>(cooked.indices.size() / 3);
    // Exchanging two corners reverses the winding and so the normal: (0, 1, 2) becomes (0, 2, 1).
    if (cooked.flags & 1u)
        for (PxU32 t = 0; t < triangles; ++t)
            std::swap(cooked.indices[t * 3 + 1], cooked.indices[t * 3 + 2]);
    // The triangles keep their stream order, so the remap table is the identity.
    kit::Array<PxU32> remap(triangles);
    for (PxU32 t = 0; t < triangles; ++t)
        remap[t] = t;
    // The mesh is allocated once the stream has been accepted, so the failure path above has
    // nothing to release.
    PxTriangleMesh* mesh = PX_KIT_NEW(PxTriangleMesh);
    mesh->mNbVertices = static_cast<PxU32>(cooked.vertices.size());
    mesh->mNbTriangles = triangles;
    mesh->mVertices = CopyOut(cooked.vertices);
    mesh->mTriangles = CopyOut(cooked.indices);
    mesh->mRemap = CopyOut(remap);
    return mesh;
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    CookedMesh cooked;
    if (!ReadCooked(stream, kKindConvex, cooked))
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createConvexMesh: the stream holds no cooked convex mesh");
        return nullptr;
    }
    PxConvexMesh* mesh = PX_KIT_NEW(PxConvexMesh);
    mesh->mNbVertices = static_cast<PxU32>(cooked.vertices.size());
    mesh->mVertices = CopyOut(cooked.vertices);
    return mesh;
}

// The arrays go first because their pointers live in the object being deleted. Shapes reach the
// mesh through their geometry, so release it after the shapes that use it.
void PxTriangleMesh::release()
{
    kit::Deallocate(mVertices);
    kit::Deallocate(mTriangles);
    kit::Deallocate(mRemap);
    kit::Delete(this);
}

void PxConvexMesh::release()
{
    kit::Deallocate(mVertices);
    kit::Delete(this);
}

PxHeightField* PxPhysics::createHeightField(const PxHeightFieldDesc& desc)
{
    // Dividing the limit avoids overflowing rows * columns: with 5000 columns at most 3355 rows
    // pass. The test for fewer than 2 columns precedes the division and rules out a zero divisor.
    if (desc.nbRows < 2 || desc.nbColumns < 2 || desc.nbRows > kMaxElements / desc.nbColumns)
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER,
                      "PxPhysics::createHeightField: the grid needs 2 rows and 2 columns at least, and no more samples "
                      "than a mesh may hold");
        return nullptr;
    }
    const PxU32 count = desc.nbRows * desc.nbColumns;
    // Null sample data is allowed and leaves the grid with default samples; the stride and count
    // matter only when data is given.
    if (desc.samples.data != nullptr && (desc.samples.stride < sizeof(PxHeightFieldSample) || desc.samples.count < count))
    {
        PX_KIT_REPORT(PxErrorCode::eINVALID_PARAMETER,
                      "PxPhysics::createHeightField: the samples are fewer than the grid or narrower than a sample");
        return nullptr;
    }
    kit::Array<PxHeightFieldSample> samples(count);
    kit::Array<PxVec3> vertices(count);
    for (PxU32 i = 0; i < count; ++i)
    {
        if (desc.samples.data != nullptr)
            std::memcpy(&samples[i], static_cast<const PxU8*>(desc.samples.data) + size_t(i) * desc.samples.stride,
                        sizeof(PxHeightFieldSample));
        // Rows run along x, columns along z, and the height is y in unscaled sample units. With 3
        // columns, sample 5 becomes (1, height, 2).
        vertices[i] = PxVec3(PxReal(i / desc.nbColumns), PxReal(samples[i].height), PxReal(i % desc.nbColumns));
    }
    // Two triangles a cell, both facing up.
    kit::Array<PxU32> triangles;
    // Six indices a cell: a grid of 3 by 3 samples has 4 cells and 24 indices.
    triangles.reserve(size_t(6) * (desc.nbRows - 1) * (desc.nbColumns - 1));
    for (PxU32 r = 0; r + 1 < desc.nbRows; ++r)
        for (PxU32 c = 0; c + 1 < desc.nbColumns; ++c)
        {
            // With 3 columns the first cell has a = 0, b = 1, below = 3 and diagonal = 4, giving
            // triangles (0, 1, 3) and (1, 4, 3). They share the edge from b to below, and
            // getHeight must split the cell along the same edge.
            const PxU32 a = r * desc.nbColumns + c, b = a + 1, below = a + desc.nbColumns, diagonal = below + 1;
            triangles.insert(triangles.end(), {a, b, below, b, diagonal, below});
        }
    PxHeightField* field = PX_KIT_NEW(PxHeightField, desc.nbRows, desc.nbColumns);
    field->mSamples = CopyOut(samples);
    field->mVertices = CopyOut(vertices);
    field->mTriangles = CopyOut(triangles);
    return field;
}

// Positions outside the grid yield a default sample instead of reading past the array.
PxHeightFieldSample PxHeightField::getSample(PxU32 row, PxU32 column) const
{
    return row < mRows && column < mColumns ? mSamples[row * mColumns + column] : PxHeightFieldSample();
}

PxReal PxHeightField::getHeight(PxReal x, PxReal z) const
{
    // Written as a negated test so that NaN, which fails every comparison, is turned away too. The
    // far edges are included.
    if (!(x >= 0.0f && z >= 0.0f && x <= PxReal(mRows - 1) && z <= PxReal(mColumns - 1)))
        return 0.0f;
    // The clamp puts a point on the far edge into the last cell: with 3 rows, x = 2 gives r = 1
    // and fx = 1.
    const PxU32 r = std::min(PxU32(x), mRows - 2), c = std::min(PxU32(z), mColumns - 2);
    const PxReal fx = x - PxReal(r), fz = z - PxReal(c);
    const auto at = [&](PxU32 row, PxU32 column) { return PxReal(getSample(row, column).height); };
    // The cell's two triangles meet on the diagonal from (r, c + 1) to (r + 1, c).
    if (fx + fz <= 1.0f)
        return at(r, c) + fx * (at(r + 1, c) - at(r, c)) + fz * (at(r, c + 1) - at(r, c));
    // The second triangle is measured back from its own corner (r + 1, c + 1). With 10 there, 0 at
    // (r, c + 1), 4 at (r + 1, c), fx = 0.75 and fz = 0.5, the height is 10 - 2.5 - 3 = 4.5.
    return at(r + 1, c + 1) + (1.0f - fx) * (at(r, c + 1) - at(r + 1, c + 1)) + (1.0f - fz) * (at(r + 1, c) - at(r + 1, c + 1));
}

void PxHeightField::release()
{
    kit::Deallocate(mSamples);
    kit::Deallocate(mVertices);
    kit::Deallocate(mTriangles);
    kit::Delete(this);
}

// --- extensions --------------------------------------------------------------------------------

PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether)
{
    (void)physics;
    (void)desc;
    (void)gravityDir;
    (void)useGeodesicTether;
    // The result is null whatever the arguments, so callers must be able to go on without cloth.
    PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION, "PxClothFabricCreate: cloth is not available in this kit");
    return nullptr;
}

PxCloth* PxPhysics::createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                                PxU32 flags)
{
    (void)globalPose;
    (void)fabric;
    (void)particles;
    (void)flags;
    PX_KIT_REPORT(PxErrorCode::eINVALID_OPERATION, "PxPhysics::createCloth: cloth is not available in this kit");
    return nullptr;
}
} // namespace physx
