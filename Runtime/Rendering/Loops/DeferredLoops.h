#pragma once
// The two deferred loops the dispatch runs over the opaque objects: deferred shading (path 3:
// a four-target G-buffer, reflections, stencil-limited lights, a final pass for low dynamic
// range) and legacy deferred lighting (path 2: normals, a light buffer, a final pass). Objects
// whose shader has no pass for the loop are handed back as leftovers, for the forward loop.
//
// Threads: main thread (the entry sort also uses worker jobs). Failures: a missing deferred
// material or a G-buffer temporary the pool cannot make is logged once and answered with
// `fellBack`: the caller draws the objects forward instead. A missing reflections material
// logs "Failed to create deferred reflections materials" and the loop goes on without them.

#include "Runtime/Rendering/Loops/RenderLoop.h"

class Material;
class RenderTexture;

struct DeferredLoopResult
{
    RenderTexture* depth = nullptr;        // the scene depth the leftovers complete
    RenderTexture* depthNormals = nullptr; // the combined depth-normals texture, when asked for
    bool depthMade = false;                // the depth is a texture of its own (bind it whole)
    bool fellBack = false;                 // nothing was drawn: draw the opaque objects forward
};

DeferredLoopResult RunDeferredShadingLoop(RenderLoop& loop, RenderObjectList& opaque, RenderObjectList& leftovers);
DeferredLoopResult RunLegacyDeferredLoop(RenderLoop& loop, RenderObjectList& opaque, RenderObjectList& leftovers);

// The first subshader with a pass of the light mode, or -1.
class Shader;
int FirstSubShaderWithLightMode(const Shader& shader, int lightMode);

// The cached materials of the graphics settings' three deferred shaders (null when the setting
// has no usable shader), and "Hidden/Internal-CombineDepthNormals"'s.
Material* DeferredShadingMaterial();
Material* DeferredReflectionsMaterial();
Material* LegacyDeferredMaterial();
// Destroys the cached materials (they are made on first use and kept until then).
void ReleaseDeferredMaterials();
// The depth-normals texture from the G-buffer's normals and the scene depth: a pooled ARGB32
// "Camera DepthNormals" at built-in target 4, published as "_CameraDepthNormalsTexture"; null
// without the shader.
RenderTexture* CombineDepthNormals(RenderLoop& loop);
