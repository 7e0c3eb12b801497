#pragma once
// The GUI clip stack and GUI matrix: every GUI coordinate is local to the top clip rectangle; the
// stack turns the absolute mouse position into local coordinates, tells whether the mouse is
// inside the visible part, and for a repaint loads the device projection and the clip-texture
// matrix the clip shaders use to cut pixels outside the visible rectangle.
//
// Owns: its entries. Threads: main thread only.
// Failures: stack errors are logged and leave the stack as described at each operation; an
// invertible-matrix failure keeps the previous matrix.

#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

struct GUIEventRecord;

struct GUIClipEntry
{
    Rectf physicalRect; // the visible part in absolute GUI coordinates
    Rectf rect;         // as pushed, in the parent's local coordinates
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

class GUIClipState
{
public:
    GUIClipState();

    void Begin(GUIEventRecord& event);
    void End(GUIEventRecord& event);
    void Push(GUIEventRecord& event, const Rectf& screenRect, Vector2f scrollOffset, Vector2f renderOffset,
              bool resetOffset);
    void Pop(GUIEventRecord& event);
    void SetMatrix(GUIEventRecord& event, const Matrix4x4f& matrix);
    Vector2f Unclip(Vector2f absolutePoint) const;
    void Reset() { stack.clear(); }
    // Writes _GUIClipTextureMatrix for an absolute clip rectangle.
    void SetClipTextureMatrix(const Rectf& rect);

    int Count() const { return static_cast<int>(stack.size()); }
    const GUIClipEntry& Top() const { return stack.back(); }

    dynamic_array<GUIClipEntry> stack;
    Matrix4x4f matrix;
    Matrix4x4f inverseMatrix;
    Vector2f absoluteMousePosition;
    Vector2f absoluteLastMousePosition;
    Rectf visibleRect;
    int32_t mouseInside = 0;
    // The clip rectangle and texture matrix last written (also kept without a device).
    Rectf clipTextureRect;
    Matrix4x4f clipTextureMatrix;

private:
    void Apply(GUIEventRecord& event, const GUIClipEntry& top);
    void LoadDeviceTransform(const GUIClipEntry& top);
};

// The transform a point gets from a 4x4 matrix, divided by w (0, 0 when |w| <= 1e-7).
Vector2f TransformPointDivided(const Matrix4x4f& matrix, Vector2f point);
