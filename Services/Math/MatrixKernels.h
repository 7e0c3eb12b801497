#pragma once
// Vectorised kernels over 4x4 matrices and vertex streams.
//
// Plain functions over caller-owned memory: no allocation, no state, no failure,
// re-entrant. One matrix column lives in one 4-wide register; the accumulation
// order of every product is fixed (see each kernel) and matches the scalar math.
// The build has no fused multiply-add, so each "fused" term is a multiply then an add.

#include <cstddef>
#include <cstdint>

#include "Services/Math/BoneInfluence.h"
#include "Services/Math/Matrix.h"

// ---- Matrices ---------------------------------------------------------------

void CopyMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
// src and dst may be the same matrix.
void TransposeMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
// out = a·b; column j = ((a.c0·b[j].x + a.c1·b[j].y) + a.c2·b[j].z) + a.c3·b[j].w.
// All inputs are read before out is written, so out may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i]·b[i] for i < count (count >= 1).
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (base·a[i])·b[i] for i < count (count >= 1).
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count);

// ---- Rigid vertex transforms -------------------------------------------------
//
// in: first position (a normal, when used, follows at in + 12); inEnd = in + count·inStride;
// inExtra: first vertex's extra bytes; inTangent: first tangent. inStride applies to all three.
// Output is packed: position, [normal], extra bytes, [tangent (16)]. At least one vertex.
using TransformVerticesStridedFunc = void (*)(const std::uint8_t* in, const std::uint8_t* inEnd,
                                              const std::uint8_t* inExtra, const Matrix4x4f* m, std::uint8_t* out,
                                              size_t inStride, const std::uint8_t* inTangent);

// Entry (extraBytes / 4) + 6·k, with k = 0 position only, 1 with normal, 2 with normal and tangent.
constexpr int kTransformVerticesMaxExtraBytes = 20;
constexpr int kTransformVerticesEntryCount = 18;
extern const TransformVerticesStridedFunc TransformVerticesStrided[kTransformVerticesEntryCount];

// ---- Sprite vertices -----------------------------------------------------------
//
// Input vertices are 20 bytes (position, uv). Output: variant 0 position, colour, uv (24 bytes);
// variant 1 adds the normal −column 2 after the position (36); variant 2 also appends the
// tangent (column 0, w = −1) (52). At least one vertex.
using TransformSpriteVerticesFunc = void (*)(const std::uint8_t* in, const std::uint8_t* inEnd, const Matrix4x4f* m,
                                             std::uint8_t* out, std::uint32_t color);
extern const TransformSpriteVerticesFunc TransformSpriteVerticesVector[3];

// ---- Skinning ------------------------------------------------------------------

// Vertices are tightly packed: position (12), position and normal (24), or position,
// normal and tangent (40); the output has the same layout. influences points at one int
// per vertex (one bone), BoneInfluence2 (two) or BoneInfluence (four). Weights are used as given.
using SkinVerticesFunc = void (*)(const Matrix4x4f* boneMatrices, const std::uint8_t* in, const std::uint8_t* inEnd,
                                  const void* influences, std::uint8_t* out);

// Entry 3·b + k: b = 0, 1, 2 for one, two, four bones; k = 0 positions, 1 with normals, 2 with tangents.
extern const SkinVerticesFunc SkinVertices[9];
