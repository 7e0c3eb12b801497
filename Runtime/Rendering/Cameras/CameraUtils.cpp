/*
 * Rounds float rectangles to whole pixels for the device viewport and loads matching orthographic
 * matrices. Both viewport setters go through RectToPixelRect, while LoadPixelSpaceMatrices uses
 * its rectangle unrounded, so callers wanting whole pixels must round first.
 */
#include "Runtime/Rendering/Cameras/CameraUtils.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"


namespace
{
int RoundEdge(float v)
{
    // The cast truncates toward zero, so negative values are first pushed down by almost one:
    // -0.75 gives -0.25, then about -1.25, then -1.
    const float shifted = v + 0.5f;
    return shifted < 0.0f ? static_cast<int>(shifted - 0.99999994f) : static_cast<int>(shifted);
}

// Truncation to unsigned: a negative value has no unsigned form and becomes 0.
int TruncateUnsigned(float v) { return v < 0.0f ? 0 : static_cast<int>(static_cast<unsigned>(v)); }

} // namespace

GfxRect RectToPixelRect(const Rectf& rect)
{
    GfxRect r;
    r.x = RoundEdge(rect.x);
    r.y = RoundEdge(rect.y);
    // The size comes from the rounded edges, not from rounding the width: x 10.4 with width 5.2
    // spans 10 to 16, giving 6. A neighbour starting at 15.6 also rounds to 16, leaving no gap.
    r.width = TruncateUnsigned(rect.x + rect.width + 0.5f) - r.x;
    r.height = TruncateUnsigned(rect.y + rect.height + 0.5f) - r.y;
    return r;
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect) { device.ApplyViewportRect(RectToPixelRect(rect)); }

Matrix4x4f MakeRectOrthoMatrix(const Rectf& rect)
{
    Matrix4x4f m;
    m.MakeOrthographic(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return m;
}

void LoadPixelSpaceMatrices(GfxDevice& device, const Rectf& rect, bool loadIdentityView)
{
    device.LoadProjMatrix(MakeRectOrthoMatrix(rect));
    if (loadIdentityView)
    {
        Matrix4x4f identity;
        identity.MakeIdentity();
        device.LoadCameraMatrix(identity);
    }
}

void SetScreenPixelSpace(GfxDevice& device)
{
    const ScreenManager* screen = ScreenManagerInstanceOrNull();
    const float width = screen != nullptr ? static_cast<float>(screen->Width()) : 0.0f;
    const float height = screen != nullptr ? static_cast<float>(screen->Height()) : 0.0f;
    const GfxRect pixels = RectToPixelRect(Rectf{0.0f, 0.0f, width, height});
    device.ApplyViewportRect(pixels);
    // Built from the rounded rectangle so that one unit matches one viewport pixel.
    LoadPixelSpaceMatrices(device,
                           Rectf{static_cast<float>(pixels.x), static_cast<float>(pixels.y),
                                 static_cast<float>(pixels.width), static_cast<float>(pixels.height)},
                           true);
}

