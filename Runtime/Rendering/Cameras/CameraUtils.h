#pragma once
// Small tools of the camera and the render loops: rounding a float rectangle to pixels and the
// orthographic matrices of pixel-space drawing. The frustum planes, the device's clip-plane
// parameters, the matrix savers and the full-screen matrix are the device's (GfxDevice.h).
//
// Threads: main thread only (device calls). Failures: none; the pure functions never fail.

#include "Runtime/Device/GfxDeviceTypes.h"
#include "Services/Math/Matrix.h"

class GfxDevice;
struct Rectf;

// x' = truncate(x + 0.5), or truncate(x + 0.5 - 0.99999994) when x + 0.5 < 0 (y likewise); the
// right and top edges truncate to unsigned, so a negative edge becomes 0.
GfxRect RectToPixelRect(const Rectf& rect);
// RectToPixelRect of the rect as the device viewport.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);
// Orthographic: left x, right x + w, bottom y, top y + h, near -1, far 100.
Matrix4x4f MakeRectOrthoMatrix(const Rectf& rect);
// The rect's orthographic matrix as the projection, and the identity view when asked.
void LoadPixelSpaceMatrices(GfxDevice& device, const Rectf& rect, bool loadIdentityView);
// The whole screen as the viewport and pixel space (legacy GUI and text drawing).
void SetScreenPixelSpace(GfxDevice& device);
