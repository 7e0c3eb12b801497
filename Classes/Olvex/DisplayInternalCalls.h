#pragma once
// Natives of OlvexEngine.Display: a display's sizes and buffers and its rendering resolution,
// through the display manager. A display's native handle is the shell's Screen; the natives do
// not check it (scripts get handles only from the display list); a size or buffer query about a
// display the display manager does not drive answers with the main screen. Activation and window
// parameters mean nothing on this platform, and the relative mouse position is always (0, 0).
// Threads: main thread.

#include "Runtime/Scripting/InternalCalls.h"

#include <cstdint>

struct RenderSurfaceBase;

// The script value type the buffer native writes (only its buffer field).
struct ScriptRenderBuffer
{
    int32_t renderTextureInstanceId;
    RenderSurfaceBase* buffer;
};

// No wrapper of this tree calls the buffer native yet: its key stands here, beside its type.
inline constexpr InternalCall<void(void*, ScriptRenderBuffer*, ScriptRenderBuffer*)> kDisplayRenderingBuffersCall{
    "OlvexEngine.Display::GetRenderingBuffersImpl(System.IntPtr,RenderBuffer&,RenderBuffer&)"};

void RegisterDisplayInternalCalls();
