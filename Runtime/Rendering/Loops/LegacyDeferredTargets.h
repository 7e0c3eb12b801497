#pragma once
// The legacy deferred loop's light buffers: the one the lights add into, made when the first light
// is drawn, and the small stand-in a render without lights reads instead. Both are cleared to
// what "no light" means for the camera: white for low dynamic range (the final pass multiplies by
// it), black for high dynamic range (it adds).
//
// Threads: main thread. Failures: null when the pool gives no texture or it cannot be created.

class RenderTexture;
struct RenderSurfaceBase;
// A pooled, created, point-filtered colour target without depth for the deferred loops (readWrite
// as the pool takes it); null when the size is empty, the pool gives none or it cannot be made.
RenderTexture* PooledDeferredTarget(int width, int height, int format, int readWrite, const char* name);

// A pooled "Light Buffer" of the given size without depth (ARGB32, or the device's default
// high-dynamic-range format), linear, point filtered; bound with `depth` (load action discard
// for colour) and cleared, colour only.
RenderTexture* MakeLegacyLightBuffer(int width, int height, bool hdr, RenderSurfaceBase* depth);
// A pooled 16 x 16 ARGB32 linear "Fake Light Buffer", made current and cleared, colour only.
RenderTexture* MakeFakeLightBuffer(bool hdr);
