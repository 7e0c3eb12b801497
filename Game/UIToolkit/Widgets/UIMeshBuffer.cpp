#include "Game/UIToolkit/Widgets/UIMeshBuffer.h"

#include "Platform/Ravlet/Register.h"

#include <algorithm>

OLX_REGISTER(UIMeshBuffer, "", rt::kGameImageName)
{
    // The header orders the members as the panels' pass reads them; this is the stored order.
    c.members_ordered_by_use();
    c.field("vertices", &UIMeshBuffer::vertices, rt::Public);
    c.field("uvs", &UIMeshBuffer::uvs, rt::Public);
    c.field("colors", &UIMeshBuffer::colors, rt::Public);
    c.field("panelVertices", &UIMeshBuffer::panelVertices, rt::Public);
    c.field("panelNormal", &UIMeshBuffer::panelNormal, rt::Public);
    c.field("panelTangent", &UIMeshBuffer::panelTangent, rt::Public);
    c.ctor(&UIMeshBuffer::ctor);
}

rt::Ref<UIMeshBuffer> UIMeshBuffer::Make()
{
    // `New` runs the constructor: a second call made every widget's four lists and arrays twice.
    return rt::New<UIMeshBuffer>();
}

void UIMeshBuffer::ctor()
{
    // The two lists a re-transform reads made one after the other, and their arrays: the
    // collector hands out objects of one size in address order, so each pair tends to share lines.
    vertices = FastList<Vector3>::Make();
    panelVertices = FastList<Vector3>::Make();
    uvs = FastList<Vector2>::Make();
    colors = FastList<Color32>::Make();
    // Most widgets are one quad: its four slots from the start, where the lists' first growth
    // would give 32 (about 1 KB a widget over the four lists); more geometry grows on from there.
    vertices->buffer = rt::NewArray<Vector3>(kQuadVertices);
    panelVertices->buffer = rt::NewArray<Vector3>(kQuadVertices);
    uvs->buffer = rt::NewArray<Vector2>(kQuadVertices);
    colors->buffer = rt::NewArray<Color32>(kQuadVertices);
}

void UIMeshBuffer::Clear()
{
    vertices->Clear();
    uvs->Clear();
    colors->Clear();
    panelVertices->Clear();
}

bool UIMeshBuffer::TransformPositions(const Matrix4x4& widgetToPanel)
{
    const int32_t n = vertices->count;
    panelVertices->Clear();
    if (n == 0)
        return false;
    // The affine product written out (the same operation order as the matrix's own), so the
    // per-vertex loop stays free of calls.
    const Matrix4x4& m = widgetToPanel;
    const Vector3* from = vertices->buffer->Items();
    Vector3* to = panelVertices->AppendSlots(n);
    for (int32_t i = 0; i < n; ++i)
    {
        const Vector3 v = from[i];
        to[i] = Vector3{((m.m00 * v.x + m.m01 * v.y) + m.m02 * v.z) + m.m03,
                        ((m.m10 * v.x + m.m11 * v.y) + m.m12 * v.z) + m.m13,
                        ((m.m20 * v.x + m.m21 * v.y) + m.m22 * v.z) + m.m23};
    }
    return true;
}

void UIMeshBuffer::ComputeNormals()
{
    normalsPending = false;
    panelNormal = Vector3::Normalize(normalsMatrix.TransformVector(Vector3{0.0f, 0.0f, -1.0f}));
    const Vector3 t = Vector3::Normalize(normalsMatrix.TransformVector(Vector3{1.0f, 0.0f, 0.0f}));
    panelTangent = Vector4{t.x, t.y, t.z, -1.0f};
}

void UIMeshBuffer::ApplyTransform(const Matrix4x4& widgetToPanel)
{
    if (!TransformPositions(widgetToPanel))
        return;
    normalsMatrix = widgetToPanel;
    ComputeNormals();
}

void UIMeshBuffer::TransformVertices(const Matrix4x4& widgetToPanel)
{
    if (!TransformPositions(widgetToPanel))
        return;
    normalsMatrix = widgetToPanel;
    normalsPending = true;
}

void UIMeshBuffer::WriteToBuffers(FastList<Vector3>* verts, FastList<Vector2>* uvList, FastList<Color32>* cols,
                                  FastList<Vector3>* normals, FastList<Vector4>* tangents)
{
    const int32_t n = panelVertices->count;
    if (n == 0)
        return;
    if (normals != nullptr && tangents == nullptr)
        rt::ThrowNullReference();
    if (normals != nullptr)
        ResolveNormals();
    const Vector3* points = panelVertices->buffer->Items();
    if (!uvs->buffer || !colors->buffer || uvs->Capacity() < n || colors->Capacity() < n)
    {
        // Checked reads: texture coordinates or colours shorter than the vertices raise part-way,
        // as item-by-item appends do, never overrun.
        for (int32_t i = 0; i < n; ++i)
        {
            verts->Add(points[i]);
            uvList->Add(uvs->GetAt(i));
            cols->Add(colors->GetAt(i));
            if (normals != nullptr)
            {
                normals->Add(panelNormal);
                tangents->Add(panelTangent);
            }
        }
        return;
    }
    // Every read is inside the buffers: three block copies.
    std::copy(points, points + n, verts->AppendSlots(n));
    const Vector2* uvFrom = uvs->buffer->Items();
    std::copy(uvFrom, uvFrom + n, uvList->AppendSlots(n));
    const Color32* colorFrom = colors->buffer->Items();
    std::copy(colorFrom, colorFrom + n, cols->AppendSlots(n));
    if (normals != nullptr)
    {
        std::fill_n(normals->AppendSlots(n), n, panelNormal);
        std::fill_n(tangents->AppendSlots(n), n, panelTangent);
    }
}
