#pragma once
// The geometry a widget owns: quads in the widget's local space (four vertices each, bottom-left,
// top-left, top-right, bottom-right, with parallel texture coordinates and colours) and the same
// vertices mapped into its panel's space. Keeping the two apart lets a widget that only moved be
// re-transformed without being refilled; the panel then appends the panel-space geometry of every
// widget of a draw call into that draw call's lists.
//
// Lists keep their storage when cleared, so a widget refilled every frame stops allocating; they
// start with room for one quad.
// `WriteToBuffers` with a normal list but no tangent list is a caller error (null reference).
// Threads: main thread only.

#include "Game/UIToolkit/Core/FastList.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

class UIMeshBuffer : public rt::Object
{
    OLX_CLASS(UIMeshBuffer, rt::Object)
public:
    using Vector2 = OlvexEngine::Vector2;
    using Vector3 = OlvexEngine::Vector3;
    using Vector4 = OlvexEngine::Vector4;
    using Color32 = OlvexEngine::Color32;
    using Matrix4x4 = OlvexEngine::Matrix4x4;

    // First what a re-transform reads and writes (a widget that only moved), then the rest.
    rt::Ref<FastList<Vector3>> vertices;
    rt::Ref<FastList<Vector3>> panelVertices;
    Matrix4x4 normalsMatrix;
    // Set by `TransformVertices`: panelNormal and panelTangent still follow `normalsMatrix`.
    bool normalsPending;
    Vector3 panelNormal;
    rt::Ref<FastList<Vector2>> uvs;
    rt::Ref<FastList<Color32>> colors;
    Vector4 panelTangent;
    // Bytes the owning widget keeps about its last fill (null when none), read only by its own
    // refill. Here rather than in the widget so that the panel, which fetches a changing widget's
    // lists ahead, fetches these with them: a refill otherwise waited on them first thing.
    rt::Ref<rt::Array<uint8_t>> fillMemo;
    // The most of `fillMemo` the panel fetches ahead.
    static constexpr size_t kFetchedMemoBytes = 256;

    static constexpr int32_t kQuadVertices = 4;

    // A buffer with its four lists made (empty, with room for one quad).
    static rt::Ref<UIMeshBuffer> Make();
    void ctor();

    bool HasVertices() const { return vertices->count > 0; }
    bool HasPanelVertices() const
    {
        return panelVertices->count > 0 && panelVertices->count == vertices->count;
    }
    void Clear();
    // Maps the local vertices through the affine part of the matrix; normal and tangent follow the
    // matrix's directions of (0, 0, -1) and (1, 0, 0), normalised once per call.
    void ApplyTransform(const Matrix4x4& widgetToPanel);
    // The vertices of ApplyTransform; normal and tangent are worked out only when `ResolveNormals`
    // asks, so a panel that draws without normals never pays for them.
    void TransformVertices(const Matrix4x4& widgetToPanel);
    void ResolveNormals()
    {
        if (normalsPending)
            ComputeNormals();
    }
    // Appends the panel-space geometry; normals and tangents only when those lists are given.
    void WriteToBuffers(FastList<Vector3>* verts, FastList<Vector2>* uvList, FastList<Color32>* cols,
                        FastList<Vector3>* normals, FastList<Vector4>* tangents);

private:
    bool TransformPositions(const Matrix4x4& widgetToPanel);
    void ComputeNormals();
};
