/*
 * Turns absolute mouse positions into coordinates local to a stack of nested clip rectangles, and
 * loads the matching drawing transform. Begin saves the event's absolute position and pushes a
 * root entry; Push, Pop and SetMatrix change the stack or the matrix and go through Apply, which
 * rewrites the event from the saved position. On a repaint Apply also loads the projection and the
 * clip-texture matrix. End pops the root and puts absolute values back into the event, so calls
 * run Begin, balanced Push and Pop, then End.
 */
#include "Runtime/ImmediateGUI/GUIClip.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Spans -10000 to 30000 on both axes. Begin pairs it with a scroll offset of 10000, which cancels
// the origin: with an identity matrix, x = 120 gives 120 - 10000 + 10000 = 120, so root-local and
// absolute coordinates agree.
const Rectf kRootRect{-10000.0f, -10000.0f, 40000.0f, 40000.0f};

bool Inside(const Rectf& r, Vector2f p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height; }

// Treats the point as (x, y, 0, 1), which is why column 2 of the matrix is not read.
Vector4f Transform4(const Matrix4x4f& m, float x, float y)
{
    Vector4f out;
    out.x = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3);
    out.y = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3);
    out.z = m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 3);
    out.w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 3);
    return out;
}
} // namespace

Vector2f TransformPointDivided(const Matrix4x4f& matrix, Vector2f point)
{
    const Vector4f p = Transform4(matrix, point.x, point.y);
    if (std::fabs(p.w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(p.x / p.w, p.y / p.w);
}

GUIClipState::GUIClipState() : stack(kMemEditorGui)
{
    matrix.MakeIdentity();
    inverseMatrix.MakeIdentity();
    clipTextureMatrix.MakeIdentity();
}

void GUIClipState::Begin(GUIEventRecord& event)
{
    absoluteMousePosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    absoluteLastMousePosition =
        Vector2f(event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]);
    matrix.MakeIdentity();
    inverseMatrix.MakeIdentity();
    stack.clear();
    stack.push_back(GUIClipEntry{kRootRect, kRootRect, Vector2f(10000.0f, 10000.0f), Vector2f(), Vector2f()});
    Apply(event, stack.back());
}

void GUIClipState::End(GUIEventRecord& event)
{
    const int32_t type = EventKind(event);
    if (type == kEventIgnore || type == kEventUsed || stack.size() == 1)
    {
        if (!stack.empty())
            stack.pop_back();
    }
    else if (stack.empty())
    {
        OLVEX_ERROR("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        return;
    }
    else
    {
        OLVEX_ERROR("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        stack.pop_back();
    }
    event.mousePosition[0] = absoluteMousePosition.x;
    event.mousePosition[1] = absoluteMousePosition.y;
    // Begin stored the last position as position minus delta, so this difference gives the
    // original delta back.
    event.delta[0] = absoluteMousePosition.x - absoluteLastMousePosition.x;
    event.delta[1] = absoluteMousePosition.y - absoluteLastMousePosition.y;
}

void GUIClipState::Push(GUIEventRecord& event, const Rectf& r, Vector2f scroll, Vector2f renderOffset, bool resetOffset)
{
    if (stack.empty())
    {
        OLVEX_ERROR("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = stack.back();
    // Far edges are taken before any cut, so cutting the near side does not shift them. With a
    // parent at x = 50, width 100 and no scroll, a child at x = -10, width 60 spans 40 to 100; the
    // cut sets left to 50 and scroll.x to -10, and absolute x = 50 then reads as local 10.
    float left = r.x + parent.physicalRect.x + parent.scrollOffset.x;
    float top = r.y + parent.physicalRect.y + parent.scrollOffset.y;
    float right = left + r.width;
    float bottom = top + r.height;
    // A rectangle cut on the left or top moves its local origin by the cut.
    if (left < parent.physicalRect.x)
    {
        scroll.x += left - parent.physicalRect.x;
        left = parent.physicalRect.x;
    }
    if (top < parent.physicalRect.y)
    {
        scroll.y += top - parent.physicalRect.y;
        top = parent.physicalRect.y;
    }
    right = std::min(right, parent.physicalRect.x + parent.physicalRect.width);
    bottom = std::min(bottom, parent.physicalRect.y + parent.physicalRect.height);
    // A child wholly outside its parent ends with zero width or height instead of a negative one,
    // and Inside then rejects every point.
    right = std::max(right, left);
    bottom = std::max(bottom, top);

    GUIClipEntry entry;
    entry.physicalRect = Rectf{left, top, right - left, bottom - top};
    entry.rect = r;
    entry.scrollOffset = scroll;
    entry.globalScrollOffset = Vector2f(scroll.x + parent.globalScrollOffset.x, scroll.y + parent.globalScrollOffset.y);
    // A reset starts the render offset from this entry's own local origin; otherwise offsets add
    // up from parent to child.
    if (resetOffset)
        entry.renderOffset = Vector2f(left + scroll.x + renderOffset.x, top + scroll.y + renderOffset.y);
    else
        entry.renderOffset = Vector2f(parent.renderOffset.x + renderOffset.x, parent.renderOffset.y + renderOffset.y);
    stack.push_back(entry);
    Apply(event, stack.back());
}

void GUIClipState::Pop(GUIEventRecord& event)
{
    // Refuses to take the root entry, which is left for End to remove.
    if (stack.size() <= 1)
    {
        OLVEX_ERROR("Invalid GUIClip stack popping");
        return;
    }
    stack.pop_back();
    Apply(event, stack.back());
}

void GUIClipState::SetMatrix(GUIEventRecord& event, const Matrix4x4f& m)
{
    // Inverts into a local first, so a failure leaves matrix and inverseMatrix as a matching pair.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4General(&m, &inverse))
    {
        OLVEX_ERROR("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                    "by 0 on Z-axis?");
        return;
    }
    matrix = m;
    inverseMatrix = inverse;
    if (!stack.empty())
        Apply(event, stack.back());
}

Vector2f GUIClipState::Unclip(Vector2f point) const
{
    if (stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = stack.back();
    // Undoes the GUI matrix before the clip offsets, because the stack's rectangles are held in
    // the space before that matrix.
    const Vector2f p = TransformPointDivided(inverseMatrix, point);
    return Vector2f(p.x - top.scrollOffset.x - top.physicalRect.x, p.y - top.scrollOffset.y - top.physicalRect.y);
}

void GUIClipState::Apply(GUIEventRecord& event, const GUIClipEntry& top)
{
    // Starts from the saved absolute position on each call, so pushes and pops do not pile up
    // changes in the event.
    const Vector2f local = Unclip(absoluteMousePosition);
    event.mousePosition[0] = local.x;
    event.mousePosition[1] = local.y;
    mouseInside = Inside(top.physicalRect, TransformPointDivided(inverseMatrix, absoluteMousePosition)) ? -1 : 0;
    if (EventKind(event) != kEventScrollWheel)
    {
        // A scroll-wheel delta is the scroll amount, not a movement.
        const Vector2f last = Unclip(absoluteLastMousePosition);
        event.delta[0] = local.x - last.x;
        event.delta[1] = local.y - last.y;
    }
    // The visible part in local coordinates: for the cut child in Push, scroll.x = -10 gives x =
    // 10 and width 50, the piece from 10 to 60.
    visibleRect = Rectf{-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height};
    if (EventKind(event) == kEventRepaint)
        LoadDeviceTransform(top);
}

void GUIClipState::LoadDeviceTransform(const GUIClipEntry& top)
{
    if (HasGfxDevice())
    {
        GfxDevice& device = CurrentGfxDevice();
        const float w = std::max(top.physicalRect.width, 0.0f);
        const float h = std::max(top.physicalRect.height, 0.0f);
        const ScreenManager* screen = ScreenManagerInstanceOrNull();
        const float targetW = screen != nullptr ? static_cast<float>(screen->Width()) : 1.0f;
        const float targetH = screen != nullptr ? static_cast<float>(screen->Height()) : 1.0f;
        const float pixelsPerPoint = GUIStateIfExists() != nullptr ? GetGUIState().pixelsPerPoint : 1.0f;
        const Vector2f scale(w / targetW, h / targetH);
        const Vector2f origin(top.physicalRect.x - top.renderOffset.x, top.physicalRect.y - top.renderOffset.y);
        const Vector2f p = TransformPointDivided(matrix, origin);
        Matrix4x4f n;
        n.MakeIdentity();
        n.Get(0, 0) = scale.x;
        n.Get(1, 1) = scale.y;
        n.Get(0, 3) = scale.x * p.x;
        n.Get(1, 3) = scale.y * p.y;
        device.ApplyViewportRect(GfxRect{0, 0, static_cast<int32_t>(targetW), static_cast<int32_t>(targetH)});
        const Vector2f q = TransformPointDivided(matrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
        const float a = scale.x * q.x;
        const float d = scale.y * q.y;
        Matrix4x4f projection;
        const float width = w / pixelsPerPoint;
        const float height = -h / pixelsPerPoint;
        // The rectangle (a, d + h, w, -h) in points: y grows downwards on screen.
        projection.MakeOrthographic(a, a + width, d + h / pixelsPerPoint, d + h / pixelsPerPoint + height, -1.0f,
                                    100.0f);
        projection.MultiplyAssign(n).MultiplyAssign(matrix);
        device.LoadProjMatrix(projection);
        // The whole transform sits in the projection, which leaves the camera matrix free for the
        // offset DrawTextMesh loads per text.
        Matrix4x4f identity;
        identity.MakeIdentity();
        device.LoadCameraMatrix(identity);
    }
    SetClipTextureMatrix(visibleRect);
}

void GUIClipState::SetClipTextureMatrix(const Rectf& rect)
{
    clipTextureRect = rect;
    Matrix4x4f m;
    m.MakeIdentity();
    const float infinity = std::numeric_limits<float>::infinity();
    // Maps the rectangle onto 0.0625 to 0.9375, the inside of the 16-texel clip texture without
    // its one-texel border. With x = 10 and width 50 the scale is 0.0175 and the offset -0.1125,
    // so 10 gives 0.0625 and 60 gives 0.9375.
    m.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    m.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    m.Get(2, 2) = 0.0f;
    m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    clipTextureMatrix = m;
    static int s_Index = -1;
    // A failed lookup leaves -1, so the next call tries again; a found index is kept.
    if (s_Index < 0 && !IsBuiltinMatrix("_GUIClipTextureMatrix", &s_Index))
        s_Index = -1;
    if (HasGfxDevice() && s_Index >= 0)
        CurrentGfxDevice().GetBuiltinParamValues().Matrix(s_Index) = m;
}
