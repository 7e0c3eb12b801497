#pragma once
// The deferred paths' copy of the scene depth: on devices whose lighting passes cannot sample the
// depth buffer they test against (OpenGL ES 3, desktop core), the depth is copied into a pooled
// depth texture the light shaders read.
//
// Threads: main thread. Failures: null when the device needs no copy or the pool gives none.

class Camera;
class RenderTexture;

// A pooled depth texture of the camera's pixel size (the given depth format, point filtered,
// named "Deferred Depth") holding a copy of the current target's depth, stored as built-in
// target 5 of the camera's loop.
RenderTexture* CopyDeferredDepth(Camera& camera, int depthFormat);
