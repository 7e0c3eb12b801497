#pragma once
// OlvexEngine.Gizmos: debug lines between world points in a colour, and the recording that keeps
// them. The player has no gizmo pass, so the natives keep nothing unless a GizmoRecording is open;
// tests and tools open one to see what a script drew.
// Threads: the main thread.

#include "Platform/Ravlet/Object.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <vector>

namespace OlvexEngine
{
class Gizmos : public rt::Object
{
    OLX_CLASS(Gizmos, rt::Object)

    static void DrawLine(Vector3 from, Vector3 to);
    static void set_color(Color value);
};

struct RecordedGizmoLine
{
    Vector3 from;
    Vector3 to;
    Color color;
};

// Lines drawn while it lives, in order, each with the colour set last before it. One at a time.
class GizmoRecording
{
public:
    GizmoRecording();
    ~GizmoRecording();
    GizmoRecording(const GizmoRecording&) = delete;
    GizmoRecording& operator=(const GizmoRecording&) = delete;

    const std::vector<RecordedGizmoLine>& Lines() const { return m_Lines; }

    // Called by the natives.
    static void SetColor(const Color& color);
    static void AddLine(const Vector3& from, const Vector3& to);

private:
    std::vector<RecordedGizmoLine> m_Lines;
};
} // namespace OlvexEngine
