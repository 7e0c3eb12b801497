#pragma once
// The toolkit's on-screen log (menu path "Toolkit/Internal/Debug"): while the game plays, log calls
// collect at most 21 lines, oldest dropped first, and a behaviour made on demand (kept across scene
// loads) draws them as immediate-mode GUI labels every GUI pass; outside play mode the lines go to
// the engine's log and nothing is made. It also draws bounds outlines with debug lines and keeps the
// event system's raycast-debug switch.
// Threads: main thread only.

#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"

class UIDebugOverlay : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIDebugOverlay, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kMaxLines = 21;
    static constexpr const char* kObjectName = "_UIDebugOverlay";
    static constexpr const char* kSeparator = ", ";

    static bool get_RaycastDebug() { return s_RaycastDebug; }
    static void SetRaycastDebug(bool on);
    static void Log(rt::Ref<rt::String> text);
    // The text forms of the values joined by the separator; a null value shows as "null".
    static void Log(rt::Ref<rt::Array<rt::Ref<rt::Object>>> values);
    static void Clear();
    static void DrawBounds(OlvexEngine::Bounds bounds);

    void OnGUI();

    static rt::Ref<sys::List<rt::Ref<rt::String>>> Lines();
    static rt::Ref<UIDebugOverlay> get_instance() { return s_Instance; }

    static inline bool s_RaycastDebug;
    static inline rt::Ref<sys::List<rt::Ref<rt::String>>> s_Lines;
    static inline rt::Ref<UIDebugOverlay> s_Instance;

private:
    static void EnsureInstance();
};
