#pragma once
// Grab passes: a pass that copies what the current camera has drawn so far into a temporary
// render texture and binds it as a global texture for the passes after it. An unnamed grab
// ("_GrabTexture") copies every time it runs; a named grab copies once per camera frame and
// later grabs of the same name bind that copy. The textures come from the temporary pool and go
// back to it when the camera has finished (`GrabPass::ReleaseFrameTextures`).
//
// Threads: main thread only. Failures: without a current camera, or when the pool has no texture
// for the request, nothing is copied and nothing is bound. Textures are held by instance id, so a
// texture destroyed behind the pool's back is simply skipped.

#include <cstdint>

class RenderTexture;
struct GlobalShaderState;

namespace GrabPass
{
// The global texture an unnamed grab binds.
int32_t DefaultTextureName();
// Runs one grab for the current camera; `textureName` -1 is the unnamed grab. Binds into the
// sheet of `globals` (the process-wide state when null).
void Execute(int32_t textureName, const GlobalShaderState* globals);
// The texture a grab of that name holds this frame, or null.
RenderTexture* FrameTexture(int32_t textureName);
// The camera has finished rendering: every grab texture goes back to the pool.
void ReleaseFrameTextures();
// Engine shutdown: forgets the textures without releasing them.
void ForgetFrameTextures();
} // namespace GrabPass
