/*
 * Passes gizmo calls to the natives and keeps the resulting lines in whichever recording is open.
 * The natives call back into GizmoRecording, where AddLine stamps each line with the shared
 * s_Color. The recording's constructor sets s_Recording and its destructor clears it.
 */
#include "Runtime/EngineAPI/Rendering/GizmosApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/GizmosCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

#include <cassert>

namespace OlvexEngine
{
namespace
{
OLVEX_GIZMOS_CALLS(OLVEX_INTERNAL_CALL_SLOT)

GizmoRecording* s_Recording = nullptr;
// Gizmo lines start white, as a fresh gizmo pass does.
Color s_Color{1.0f, 1.0f, 1.0f, 1.0f};
} // namespace

void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    s_GizmosDrawLine(&from, &to);
}

void Gizmos::set_color(Color value)
{
    s_GizmosSetColor(&value);
}

GizmoRecording::GizmoRecording()
{
    assert(s_Recording == nullptr && "one gizmo recording at a time");
    s_Recording = this;
}

GizmoRecording::~GizmoRecording()
{
    s_Recording = nullptr;
}

void GizmoRecording::SetColor(const Color& color)
{
    // The colour changes even with no recording open and is not reset between recordings, so a new
    // one starts with the colour set last.
    s_Color = color;
}

void GizmoRecording::AddLine(const Vector3& from, const Vector3& to)
{
    // Without an open recording the line is dropped.
    if (s_Recording != nullptr)
        s_Recording->m_Lines.push_back(RecordedGizmoLine{from, to, s_Color});
}
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::Gizmos, "Gizmos", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.method("DrawLine", &OlvexEngine::Gizmos::DrawLine);
    c.method("set_color", &OlvexEngine::Gizmos::set_color);
}
