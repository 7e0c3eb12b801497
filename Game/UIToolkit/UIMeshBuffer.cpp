/*
 * Holds one widget's geometry twice: as filled in widget space (vertices, uvs, colors) and as
 * positions carried into panel space (panelVertices). ApplyTransform derives the second set from
 * the first, and WriteToBuffers appends it to a draw call's lists, so a refill shows up there only
 * after another ApplyTransform.
 */
#include "Game/UIToolkit/UIMeshBuffer.h"

#include "Platform/Ravlet/Register.h"

OLX_REGISTER(UIMeshBuffer, "", kToolkitImage)
{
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
    // The four lists exist only once ctor() has run; Clear and ApplyTransform use them without a
    // null check.
    rt::Ref<UIMeshBuffer> buffer = rt::New<UIMeshBuffer>();
    buffer->ctor();
    return buffer;
}

void UIMeshBuffer::ctor()
{
    vertices = FastList<Vector3>::Make();
    uvs = FastList<Vector2>::Make();
    colors = FastList<Color32>::Make();
    panelVertices = FastList<Vector3>::Make();
}

void UIMeshBuffer::Clear()
{
    vertices->Clear();
    uvs->Clear();
    colors->Clear();
    panelVertices->Clear();
}

void UIMeshBuffer::ApplyTransform(const Matrix4x4& widgetToPanel)
{
    const int32_t n = vertices->count;
    // Cleared before the empty test, so a buffer without vertices also drops its old panel
    // positions and WriteToBuffers then appends nothing.
    panelVertices->Clear();
    if (n == 0)
        return;
    for (int32_t i = 0; i < n; ++i)
        panelVertices->Add(widgetToPanel.TransformPointAffine(vertices->buffer->Items()[i]));
    // One normal and tangent serve all vertices. An identity matrix gives normal (0, 0, -1) and
    // tangent (1, 0, 0, -1).
    panelNormal = Vector3::Normalize(widgetToPanel.TransformVector(Vector3{0.0f, 0.0f, -1.0f}));
    const Vector3 t = Vector3::Normalize(widgetToPanel.TransformVector(Vector3{1.0f, 0.0f, 0.0f}));
    panelTangent = Vector4{t.x, t.y, t.z, -1.0f};
}

void UIMeshBuffer::WriteToBuffers(FastList<Vector3>* verts, FastList<Vector2>* uvList, FastList<Color32>* cols,
                                  FastList<Vector3>* normals, FastList<Vector4>* tangents) const
{
    const int32_t n = panelVertices->count;
    if (n == 0)
        return;
    const Vector3* points = panelVertices->buffer->Items();
    // Raised before the first append, so the output lists stay untouched.
    if (normals != nullptr && tangents == nullptr)
        rt::ThrowNullReference();
    for (int32_t i = 0; i < n; ++i)
    {
        verts->Add(points[i]);
        // Checked reads: texture coordinates or colours shorter than the vertices raise, never overrun.
        uvList->Add(uvs->GetAt(i));
        cols->Add(colors->GetAt(i));
        if (normals != nullptr)
        {
            normals->Add(panelNormal);
            tangents->Add(panelTangent);
        }
    }
}
