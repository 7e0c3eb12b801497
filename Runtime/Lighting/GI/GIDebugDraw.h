#pragma once
// The GI debug views' drawing: a debug texture in the bottom-left corner of the camera's view
// with a border, the lightmap layout of a renderer over it, a renderer's bounds, and the view
// record's drawing after a camera (its automatic cycling through the scene's GI renderers, the
// texture rebuilt when its data changed, the record's filter mode while it is drawn).
//
// Owns: three hidden materials ("Hidden/GIDebug/TextureUV", "Unlit/Color",
// "Hidden/GIDebug/UV1sAsPositions"), made on first use (a missing shader: null, tried again next
// time) and released with ReleaseGIDebugMaterials. Threads: main thread (device, materials).
// Failures: a missing material draws nothing more; nothing is reported beyond the missing shader.

#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"

class Object;
class Material;
class Renderer;
class Texture;
class Camera;
struct GIDebugView;

// The debug colours: layout and bounds; the border with a view scale above 0, and otherwise.
inline const ColorRGBA kGIDebugLayoutColor(0.49019608f, 0.69019610f, 0.98039216f, 0.37254903f);
inline const ColorRGBA kGIDebugBorderColor(1.0f, 1.0f, 1.0f, 1.0f);
inline const ColorRGBA kGIDebugUnscaledBorderColor(0.94901961f, 0.72156864f, 0.26666668f, 1.0f);

// The material each draw uses (pass 0) with its properties set, or null without its shader.
// textureKind: the debug texture kinds (1 albedo ... 7 input lighting); lightmapKind 0 baked, 1
// real-time (-1: none, so no material).
Material* GIDebugTextureMaterial(Texture* texture, int textureKind, const Vector4f& scaleOffset);
Material* GIDebugColorMaterial(const ColorRGBA& colour);
Material* GIDebugUVMaterial(const ColorRGBA& colour, const Vector4f& scaleOffset, int lightmapKind);
void ReleaseGIDebugMaterials();

// The texture in the corner of the current viewport (at its own size, or `viewScale` of the view
// minus 10 pixels, the aspect kept), in a border 1 pixel wider, and with a view scale above 0 the
// layout of `object` over it when it is a MeshRenderer.
void DrawGIDebugTexture(Texture* texture, int lightmapKind, Object* object, int textureKind, float viewScale);
// The twelve edges of the box grown by 1 % of each extent, in the layout colour.
void DrawGIDebugBounds(const AABB& bounds);
// The renderer's lightmap UVs at its rectangle (real-time: its system's, from the scene mapping;
// baked: its tiling offset) in the layout colour, over the current viewport.
void DrawRendererUVLayout(int lightmapKind, Renderer& renderer);

// True once the view record exists (GetGIDebugView makes it).
bool HasGIDebugView();
// The record's selection after the camera's picture: in play mode with the GI runtime, cycling
// when asked (every interval, PlatformSecondsSinceStartup), the texture refreshed, the selected
// mesh renderer's bounds and the texture with its layout.
void DrawGIDebugView(GIDebugView& view);
// The camera step that draws the view when it exists (installed by the lighting classes).
void DrawGIDebugViewAfterCamera(Camera& camera);
