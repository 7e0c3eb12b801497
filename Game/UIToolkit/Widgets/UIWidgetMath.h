#pragma once
// Moving, resizing and measuring widgets in whole pixels: growing a widget's edges around its pivot
// (keeping anchored sides aligned with the new edges), resizing from a pivot, nudging a rect with
// its anchor offsets, and the bounds of the widgets under a transform, in world space or in another
// transform's space. The bounds walk visits the hierarchy with an explicit stack, so a deep scene
// cannot exhaust the call stack.
// Missing transforms give empty bounds at the origin; a null widget or rect is a caller error
// (null reference).
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIAnchoredRect;
class UIWidgetBase;

class UIWidgetMath : public rt::Object
{
    OLX_CLASS(UIWidgetMath, rt::Object)
public:
    using Transform = OlvexEngine::Transform;
    using Bounds = OlvexEngine::Bounds;

    // Moves the edges by whole pixels (the centre pivot keeps the size even), limits the size and
    // re-aligns every anchored side with its new edge.
    static void GrowEdges(UIWidgetBase* w, float left, float bottom, float right, float top, int32_t minWidth = 2,
                          int32_t minHeight = 2, int32_t maxWidth = 100000, int32_t maxHeight = 100000);
    // Resizes to (x, y) around the centre pivot, or moves the edges that the other pivots name by
    // (x, y) turned into the widget's local axes; pivots above 8 do nothing.
    static void ResizeFromPivot(UIWidgetBase* w, int32_t pivot, float x, float y, int32_t minWidth = 2,
                                int32_t minHeight = 2, int32_t maxWidth = 100000, int32_t maxHeight = 100000);
    static void NudgeRect(UIAnchoredRect* rect, float x, float y);
    static void NudgeWidget(UIAnchoredRect* rect, float x, float y) { NudgeRect(rect, x, y); }

    static Bounds WorldWidgetBounds(Transform* t);
    static Bounds LocalWidgetBounds(Transform* t) { return LocalWidgetBounds(t, t, false, true); }
    static Bounds LocalWidgetBounds(Transform* t, bool includeInactive) { return LocalWidgetBounds(t, t, includeInactive, true); }
    static Bounds LocalWidgetBounds(Transform* relativeTo, Transform* content)
    {
        return LocalWidgetBounds(relativeTo, content, false, true);
    }
    static Bounds LocalWidgetBounds(Transform* relativeTo, Transform* content, bool includeInactive,
                                    bool includeChildren);
};
