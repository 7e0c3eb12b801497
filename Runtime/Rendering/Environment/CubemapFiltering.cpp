/*
 * Draws into cubemap render textures face by face and level by level, to blend two cubemaps or to
 * build a blurred mip chain. Both jobs end in DrawCubeFace, which binds one face of one level and
 * draws a quad whose texture coordinates are cube directions. ConvolveProbe uses two cubemaps in
 * turn, so that a level is blurred from the previous level in the other one, and it can be run in
 * slices by face mask and level range. The internal materials are cached in file statics until
 * ReleaseCubemapFilterMaterials is called.
 */
#include "Runtime/Rendering/Environment/CubemapFiltering.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Rendering/Environment/EffectDrawing.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace
{
InstanceID s_BlendMaterial = 0;
InstanceID s_CubeCopyMaterial = 0;
InstanceID s_BlurMaterial = 0;

constexpr int kCubeFilterPoint = 0;
constexpr int kCubeFilterTrilinear = 2;
// One step of 1/65536 in front of depth 1. ConvolveProbe passes a single running depth through its
// draws, so later quads lie nearer than earlier ones, across levels as well as faces.
constexpr float kFirstDepth = 0.99998474f;
constexpr float kDepthStep = 1.0f / 65536.0f;

// Corner directions 0-3 of each face; the quad puts corner 0 at (0, 0), 1 at (1, 0), 2 at (1, 1)
// and 3 at (0, 1) of the face's target.
const float kCubeFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

int32_t CubeProperty(const char* text) { return FastPropertyName::IndexOf(text); }

// The faces of the mask drawn into one level, each a step nearer than the last.
void DrawCubeLevel(GfxDevice& device, Material& material, RenderTexture* target, int mip, int faceMask, float& depth)
{
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        DrawCubeFace(device, material, target, mip, face, depth);
        depth -= kDepthStep;
    }
}

void CopyCubeLevel(GfxDevice& device, Material& copy, RenderTexture* from, float level, RenderTexture* to, int mip,
               int faceMask, float& depth)
{
    copy.SetTexture(CubeProperty("_MainTex"), from);
    copy.SetFloat(CubeProperty("_Level"), level);
    DrawCubeLevel(device, copy, to, mip, faceMask, depth);
}

// Number of mip levels down to size 1: 128 gives 8, 1 gives 1, and 0 gives 0.
int CubeLevelCount(int size)
{
    int n = 0;
    while ((size >> n) >= 1)
        ++n;
    return n;
}
} // namespace

// The face must be 0 to 5, since it indexes the corner table unchecked. False means nothing was
// drawn, though the current target may already have changed.
bool DrawCubeFace(GfxDevice& device, Material& material, RenderTexture* target, int mip, int face, float depth)
{
    if (!RenderTexture::MakeCurrentTarget(target, mip, face, 0))
        return false;
    MatrixStateSaver saved(device);
    PixelOffsetMatrix(0, device, -1.0f, 100.0f);
    const ChannelBindingMask* channels = SetEffectPass(material);
    if (channels == nullptr)
        return false;
    static const float kQuad[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmStartPrimitive(kTopologyQuads, channels);
    // Emits (0,0), (0,1), (1,1), (1,0). Walking the table in its own order would reverse the
    // quad's winding.
    for (int corner : {0, 3, 2, 1})
    {
        const float* d = kCubeFaceCorners[face][corner];
        device.ImmPushTexCoordAll(d[0], d[1], d[2]);
        device.ImmPushVertex(kQuad[corner][0], kQuad[corner][1], depth);
    }
    device.ImmFinishPrimitive();
    return true;
}

// Blends level by level, so a mipmapped target gets its whole chain from matching source levels;
// otherwise only level 0 is drawn. Returns 0 without a material, target or device.
int CubeBlend(Texture* a, Texture* b, RenderTexture* target, float t)
{
    Material* blend = InternalShaderMaterial(s_BlendMaterial, "Hidden/CubeBlend");
    if (blend == nullptr || target == nullptr || !HasGfxDevice())
        return 0;
    GfxDevice& device = CurrentGfxDevice();
    blend->SetTexture(CubeProperty("_TexA"), a);
    blend->SetTexture(CubeProperty("_TexB"), b);
    blend->SetFloat(CubeProperty("_value"), std::clamp(t, 0.0f, 1.0f));
    const int levels = target->GetMipMap() ? CubeLevelCount(target->GetWidth()) : 1;
    for (int level = 0; level < levels; ++level)
    {
        blend->SetFloat(CubeProperty("_Level"), static_cast<float>(level));
        for (int face = 0; face < 6; ++face)
            DrawCubeFace(device, *blend, target, level, face, 1.0f);
    }
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    return 1;
}

// Maps output level t to a fractional level of the blurred chain. A width w grows as t to the
// power 1.5, and its base-2 logarithm, linear between powers of two, less 1 is the level. For size
// 128 with 8 levels, t = 1 gives w of about 13.8, so d = 3, p = 8 and the result is about 2.73.
float ConvolveSampleLevel(int t, int levelCount, int size)
{
    // Leaving here also keeps a one-level chain from dividing by zero below.
    if (t == levelCount - 1)
        return 7.0f;
    const float w = std::pow(static_cast<float>(t) / static_cast<float>(levelCount - 1), 1.5f) * 2.0f * static_cast<float>(size);
    int d = 0;
    while (d < 8 && std::ldexp(1.0f, d + 1) <= w)
        ++d;
    const float p = std::ldexp(1.0f, d);
    return static_cast<float>(d - 1) + (w - p) / p;
}

// Level 0 of a is the source. Odd levels are blurred from a into b and even ones from b into a, so
// a level never reads the texture it writes when the two differ. Returns -1 when a texture,
// material or the device is missing, 1 when the chain is finished, else 0; 1 needs face 5 (bit 32)
// in the mask, so slices should end with that face.
int ConvolveProbe(RenderTexture* a, RenderTexture* b, bool keepOdd, int faceMask, int startLevel, int endLevel, bool final)
{
    if (a == nullptr || b == nullptr || !HasGfxDevice())
        return -1;
    Material* blur = InternalShaderMaterial(s_BlurMaterial, "Hidden/CubeBlur");
    Material* copy = InternalShaderMaterial(s_CubeCopyMaterial, "Hidden/CubeCopy");
    if (blur == nullptr || copy == nullptr)
        return -1;
    a->ChangeFilterMode(kCubeFilterPoint);
    b->ChangeFilterMode(kCubeFilterPoint);
    GfxDevice& device = CurrentGfxDevice();
    MatrixStateSaver saved(device);
    bool opened = false;
    // Opens a frame only when none is running, and remembers it so that a caller's frame is not
    // ended here.
    if (!device.IsInsideFrame() && device.IsDeviceReady())
    {
        device.BeginFrame();
        opened = true;
    }
    const int size = a->GetWidth();
    // Levels compare without sign: an end of -1 means every level.
    const unsigned end = static_cast<unsigned>(endLevel), start = static_cast<unsigned>(startLevel);
    float depth = kFirstDepth;
    bool reachedLast = false;
    for (int i = 1; (size >> i) >= 1 && static_cast<unsigned>(i) <= end; ++i)
    {
        if (static_cast<unsigned>(i) < start)
        {
            // Resuming at an even level reads the odd level before it from b. An earlier partial
            // run copied its odd levels back to a, so that level is brought over again unless
            // keepOdd says b still holds it.
            if (a != b && static_cast<unsigned>(i) == start - 1 && (i & 1) != 0 && !keepOdd)
                CopyCubeLevel(device, *copy, a, static_cast<float>(i), b, i, faceMask, depth);
        }
        else
        {
            const bool odd = (i & 1) != 0;
            blur->SetTexture(CubeProperty("_MainTex"), odd ? a : b);
            // Size of one texel of the level being written, with the face as 1: size 128 at level
            // 3 gives 1/16.
            blur->SetFloat(CubeProperty("_Texel"), 1.0f / static_cast<float>(size >> i));
            blur->SetFloat(CubeProperty("_Scale"), 1.0f);
            blur->SetFloat(CubeProperty("_Radius"), 3.0f);
            blur->SetFloat(CubeProperty("_Level"), static_cast<float>(i - 1));
            DrawCubeLevel(device, *blur, odd ? b : a, i, faceMask, depth);
        }
        reachedLast = (size >> i) == 1;
    }
    bool result = false;
    if (final)
    {
        // The remap reads the whole chain, so it waits until the range reaches the 1x1 level.
        if (reachedLast)
        {
            const int levels = CubeLevelCount(size);
            // Gathers the chain in b: even levels, and those before this run's start, come from a,
            // while odd levels from start on were just blurred into b.
            for (int j = 0; j < levels; ++j)
                if (static_cast<unsigned>(j) < start || (j & 1) == 0)
                    CopyCubeLevel(device, *copy, a, static_cast<float>(j), b, j, faceMask, depth);
            // Fractional sample levels need blending between mips, which point filtering would not
            // give. The loop then overwrites a from level 1 down and leaves its source level 0
            // alone.
            b->ChangeFilterMode(kCubeFilterTrilinear);
            for (int t = 1; t < levels; ++t)
                CopyCubeLevel(device, *copy, b, ConvolveSampleLevel(t, levels, size), a, t, faceMask, depth);
            result = (faceMask & 32) != 0;
        }
    }
    else if (a != b && size >= 2)
    {
        // Only odd levels were written to b, so copying those back leaves a with all levels of
        // this range for a later run.
        for (int i = 1; (size >> i) >= 1; i += 2)
        {
            if (static_cast<unsigned>(i) < start || static_cast<unsigned>(i) > end)
                continue;
            CopyCubeLevel(device, *copy, b, static_cast<float>(i), a, i, faceMask, depth);
            if ((size >> i) == 1 && (faceMask & 32) != 0)
                result = true;
            // Below 4 texels, two levels further down would have no size left.
            if ((size >> i) < 4)
                break;
        }
    }
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    if (result)
        a->ChangeFilterMode(kCubeFilterTrilinear);
    if (opened)
        device.EndFrame();
    return result ? 1 : 0;
}

void ReleaseCubemapFilterMaterials()
{
    ReleaseInternalShaderMaterial(s_BlendMaterial);
    ReleaseInternalShaderMaterial(s_CubeCopyMaterial);
    ReleaseInternalShaderMaterial(s_BlurMaterial);
}
