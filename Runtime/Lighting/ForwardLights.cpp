/*
 * Sorts the lights that reach one renderer into a main light, pixel lights, vertex lights and
 * spherical harmonics, and later writes such a choice into the device's built-in shader values and
 * keywords. BuildForwardLightSet packs its result into a LightBlockBuffer as a header followed by
 * light pointers, and the Setup functions turn those lights into shader state. The packed pointers
 * refer to entries of the ActiveLights array, so that array must neither move nor be freed until
 * the setup has run. The rendering code gets at these functions through the hooks that
 * InstallForwardLights fills in.
 */
#include "Runtime/Lighting/ForwardLights.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Cameras/SceneCulling.h"
#include "Runtime/Rendering/Environment/LightFalloff.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Four, because the base pass packs one coordinate of all its vertex lights into the x, y, z and w
// of a single vector.
constexpr int kMaxForwardVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;
constexpr float kLightPi = 3.1415927f;

void AppendBytes(LightBlockBuffer& buffer, const void* data, size_t size) { buffer.Append(data, size); }

// The light's direction as shaders take it: towards the light.
Vector3f TowardsLight(const Light& light) { return -light.GetWorldForward(); }

void WriteSlot(BuiltinParamValues& values, int slot, float x, float y, float z, float w)
{
    // A negative slot is skipped, so a name that has no slot never becomes an index.
    if (slot >= 0)
        values.Vector(slot) = BuiltinVector{x, y, z, w};
}

// Slots of the named built-ins with a trailing index ("olvex_LightColor0" .. 7).
struct IndexedSlots
{
    int slots[kMaxVertexLitLights];
    // Formats and looks up eight names, so instances are kept as function statics and pay for this
    // once.
    explicit IndexedSlots(const char* base)
    {
        for (int i = 0; i < kMaxVertexLitLights; ++i)
        {
            char name[64];
            std::snprintf(name, sizeof(name), "%s%d", base, i);
            slots[i] = BuiltinVectorSlot(name);
        }
    }
};

// The keywords are built-ins, so their indices never change: callers keep them in statics instead
// of looking the names up for every pass of every frame.
void SetKeyword(ShaderKeyword keyword, bool on)
{
    GlobalShaderState* globals = GetGlobalShaderState();
    if (globals == nullptr)
        return;
    // Keywords are global state and stay as set until changed, so callers must also switch off
    // what they do not want.
    if (on)
        globals->keywords.Enable(keyword);
    else
        globals->keywords.Disable(keyword);
}

// The built-in light position and texture matrix of a pixel light (directional: the direction,
// w 0).
void WriteLightPositionAndMatrix(BuiltinParamValues& values, const Light& light)
{
    // Both slots are looked up on the first call only and reused for every later light.
    static const int position = BuiltinVectorSlot("_WorldSpaceLightPos0");
    static const int matrix = BuiltinMatrixSlot("_LightMatrix0");
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f d = TowardsLight(light);
        WriteSlot(values, position, d.x, d.y, d.z, 0.0f);
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        // With w as 1 here and 0 for a direction, a shader can form xyz - worldPos * w for both
        // kinds of light.
        WriteSlot(values, position, p.x, p.y, p.z, 1.0f);
    }
    if (matrix >= 0)
        light.GetLightTextureMatrix(light.GetWorldToLightMatrix(), values.Matrix(matrix));
}

// The fade of the candidate at i between its neighbours' scores; false (no fade) when they lie
// the important-light bonus or more apart.
bool FadeAt(const ObjectLightHit* candidates, int i, float& fade)
{
    // Reads both neighbours, so the caller must make sure that 0 < i < count - 1.
    const float gap = candidates[i - 1].score - candidates[i + 1].score;
    if (!(gap < LightConstant(1)))
        return false;
    // Close to 1 when the candidate scores like the one before it, close to 0 when it scores like
    // the one after it. Scores of 1.0, 0.7 and 0.5 give a gap of 0.5 and a fade of 0.2 / 0.501,
    // about 0.4. The added 0.001 keeps the division defined when both neighbours have the same
    // score.
    fade = std::clamp((candidates[i].score - candidates[i + 1].score) / (gap + 0.001f), 0.0f, 1.0f);
    return true;
}
} // namespace

// Mode 1 needs probe tetrahedra and mode 2 needs probe positions; other modes never use probes. A
// static or dynamic lightmap index below 0xFFFE also rules probes out.
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool hasTetrahedra, bool hasProbes)
{
    const bool usage = (renderer.m_UseLightProbes == 1 && hasTetrahedra) || (renderer.m_UseLightProbes == 2 && hasProbes);
    return usage && renderer.m_LightmapIndex >= 0xFFFE && renderer.m_LightmapIndexDynamic >= 0xFFFE;
}

// Adds a light to the harmonics as if it were directional. A positional light is reduced to one
// direction and one strength, both measured at the centre of the renderer's bounds.
void AddLightToSH(const VisibleRendererRecord& node, const ActiveLight& record, SphericalHarmonicsL2& sh, float weight)
{
    const Light& light = *record.light;
    const ColorRGBA& color = light.GetFinalColor();
    if (record.type == kLightDirectional)
    {
        sh.AddDirectionalLight(TowardsLight(light), Vector3f(color.r * weight, color.g * weight, color.b * weight));
        return;
    }
    const Vector3f& centre = node.transform.worldAABB.m_Center;
    const Vector3f toLight = light.GetWorldPosition() - centre;
    const float distance = Magnitude(toLight);
    // A light sitting on the centre has no usable direction, so a zero vector is passed on instead
    // of dividing by almost nothing.
    const Vector3f direction = distance > 1e-5f ? toLight / distance : Vector3f(0, 0, 0);
    const float extents = SqrMagnitude(node.transform.worldAABB.m_Extent);
    // The squared distance is never taken smaller than the squared half-diagonal of the bounds, so
    // a light inside a large object does not become extremely bright. With extents (3, 0, 4) and a
    // light 2 units away, 25 is used and not 4.
    float attenuation = light.AttenuateApprox(std::max(distance * distance, extents));
    const float range2 = light.GetRange() * light.GetRange();
    // An object larger than the light's range is dimmed further, as only part of it can be lit:
    // squared extents of 25 against a range of 2 scale the result by 4 / 25 = 0.16.
    if (extents > range2)
        attenuation *= range2 / extents;
    const float scale = attenuation * weight;
    sh.AddDirectionalLight(direction, Vector3f(color.r * scale, color.g * scale, color.b * scale));
}

// Candidates are handled in the order given, and the fades compare neighbouring scores, so that
// order decides which lights get the better treatment. The vertex-lit path only copies pointers;
// the other path picks the main light, the pixel and vertex lights and the harmonics.
void BuildForwardLightSet(LightBlockBuffer& buffer, const ObjectLightHit* candidates, int count,
                          const ActiveLights& lights, const VisibleRendererRecord& node, bool nodeHasOffScreenLights,
                          const ForwardLightSettings& settings)
{
    const uint8_t flags = settings.flags;
    const int layer = node.renderer->GetLayer();
    const bool useProbes = RendererUsesLightProbes(*node.renderer, (flags & kForwardProbeTetrahedra) != 0,
                                                   (flags & kForwardProbePositions) != 0);

    // Off-screen lights reach only vertex-lit passes.
    dynamic_array<ObjectLightHit> kept(kMemTempAlloc);
    if ((flags & kForwardVertexLitPass) == 0 && nodeHasOffScreenLights)
    {
        for (int k = 0; k < count; ++k)
            if (!lights.lights[candidates[k].lightIndex].offScreen)
                kept.push_back(candidates[k]);
        // From here on, candidate indices refer to the filtered list, which has to live until the
        // function ends.
        candidates = kept.data();
        count = static_cast<int>(kept.size());
    }

    // The header first; the pixel lights follow it as they are chosen, the vertex lights last.
    const size_t at = buffer.Grow(sizeof(ForwardLightBlock));
    ForwardLightBlock block{};
    // A fade of 1 means full strength, and stays so unless a fade is worked out below.
    block.lastPixelLightFade = block.lastVertexLightFade = 1.0f;
    // Not initialised: only the first vertexCount entries may be read.
    const ActiveLight* vertex[kMaxVertexLitLights];
    int vertexCount = 0;

    if ((flags & kForwardVertexLitPass) != 0)
    {
        // This path takes the first eight candidates whatever their type, and leaves the main
        // light null and the harmonics zero.
        vertexCount = std::min(count, kMaxVertexLitLights);
        for (int k = 0; k < vertexCount; ++k)
            vertex[k] = &lights.lights[candidates[k].lightIndex];
    }
    else
    {
        const bool lightmapped = (flags & kForwardLightmapped) != 0;
        const bool noPixelLights = (flags & kForwardNoPixelLights) != 0;
        if (lights.hasMainLight && !lights.lights.empty())
        {
            const ActiveLight& first = lights.lights[0];
            // The main light is taken from entry 0 without searching the candidates. Its culling
            // mask must contain the renderer's layer (layer 3 tests bit 8), it must have no
            // cookie, and for a probe-lit object its bakeType must not be 1.
            if ((first.cullingMask & (1u << layer)) != 0 && !first.hasCookie && (!useProbes || first.bakeType != 1))
                block.mainLight = &first;
        }
        SphericalHarmonicsL2 sh;
        if (!useProbes)
            sh = settings.ambientSH;
        int fadingPixel = -1;
        const ActiveLight* lastPixel = nullptr;
        for (int k = 0; k < count; ++k)
        {
            const ActiveLight& light = lights.lights[candidates[k].lightIndex];
            const bool realtimeOnLightmapped = lightmapped && light.bakeType == 0;
            // Keeps the main light from being counted a second time as a pixel or vertex light. A
            // light of bakeType 0 on a lightmapped object is not skipped and goes on to the
            // choices below.
            if (candidates[k].lightIndex == 0 && block.mainLight != nullptr && !realtimeOnLightmapped)
                continue;
            // With no main light so far, the first suitable directional candidate takes the place;
            // later ones fail the null test and are treated as ordinary lights.
            if (block.mainLight == nullptr && light.type == kLightDirectional && light.renderMode != 2 &&
                !light.hasCookie && !realtimeOnLightmapped)
            {
                block.mainLight = &light;
                continue;
            }
            // Mode 1 ignores the limit but still uses up the count, while mode 0 needs room under
            // it. With a limit of 2 and modes 0, 1, 0, the first two become pixel lights and the
            // third does not.
            const bool pixelLight = light.renderMode == 1   ? !noPixelLights
                                    : light.renderMode == 0 ? block.pixelLightCount < settings.pixelLightLimit && !noPixelLights
                                                            : false;
            if (pixelLight)
            {
                lastPixel = &light;
                // Appends the pointer, not the light. Nothing else may be appended inside this
                // loop, or the pixel pointers would no longer be contiguous behind the header.
                AppendBytes(buffer, &lastPixel, sizeof(lastPixel));
                ++block.pixelLightCount;
                // Remembers the mode 0 light that took the last place under the limit, the one to
                // fade. If a mode 1 light fills that place, there is no pixel fade.
                if (light.renderMode == 0 && block.pixelLightCount == settings.pixelLightLimit)
                    fadingPixel = k;
            }
            else if (!lightmapped)
            {
                // Directional lights, and positional ones once four vertex lights are chosen, go
                // into the harmonics. A lightmapped object does not get here, so its remaining
                // lights are left out.
                if (light.type == kLightDirectional || vertexCount == kMaxForwardVertexLights)
                    AddLightToSH(node, light, sh, 1.0f);
                else
                    vertex[vertexCount++] = &light;
            }
        }
        bool droppedFifth = false;
        float u = 1.0f;
        // The fade needs a candidate on both sides, so the first and last candidates never fade.
        if (fadingPixel > 0 && fadingPixel < count - 1 && FadeAt(candidates, fadingPixel, u))
        {
            block.lastPixelLightFade = u;
            if (!lightmapped)
            {
                const ActiveLight& faded = lights.lights[candidates[fadingPixel].lightIndex];
                // What the pixel light loses is given back more cheaply: at u = 0.4, a directional
                // light adds the other 0.6 to the harmonics.
                if (faded.type == kLightDirectional)
                    AddLightToSH(node, faded, sh, 1.0f - u);
                else
                {
                    // The last pixel light comes back, fading in, as the first vertex light.
                    droppedFifth = vertexCount == kMaxForwardVertexLights;
                    vertexCount = std::min(vertexCount + 1, kMaxForwardVertexLights);
                    // Shifts from the end so that no entry is overwritten before it is copied: A B
                    // C D becomes A A B C, and then the first place is replaced.
                    for (int j = vertexCount - 1; j > 0; --j)
                        vertex[j] = vertex[j - 1];
                    vertex[0] = lastPixel;
                }
            }
        }
        if (vertexCount > 0)
        {
            const int k = block.pixelLightCount + vertexCount - 1 - (droppedFifth ? 1 : 0);
            float v = 1.0f;
            if (k > 0 && k < count - 1 && FadeAt(candidates, k, v))
                block.lastVertexLightFade = v;
        }
        // A probe-lit object's SH starts from its probes, in place of the ambient.
        SphericalHarmonicsL2 probe;
        if (useProbes && ComputeLightProbeCoefficients(*node.renderer, node.transform.worldAABB.m_Center, probe))
            sh.Add(probe);
        std::memcpy(block.sh, sh.sh, sizeof(block.sh));
    }

    block.vertexLightCount = vertexCount;
    // Must come after the last pixel pointer, since the vertex pointers are stored right behind
    // the pixel pointers.
    AppendBytes(buffer, vertex, sizeof(vertex[0]) * vertexCount);
    // The header can be filled only now that its counts, fades and harmonics are final. It is
    // found again by offset, which stays valid even if appending moves the storage.
    std::memcpy(buffer.At(at), &block, sizeof(block));
}

// Writes a 32-bit count and then that many light pointers, so a reader must take the count first.
// Twelve candidates store a count of 8 and the first eight pointers.
void StoreVertexLitLightList(LightBlockBuffer& buffer, const ActiveLights& lights,
                             const ObjectLightHit* candidates, int count)
{
    const int32_t n = std::min(count, kMaxVertexLitLights);
    AppendBytes(buffer, &n, sizeof(n));
    for (int k = 0; k < n; ++k)
    {
        const ActiveLight* light = &lights.lights[candidates[k].lightIndex];
        AppendBytes(buffer, &light, sizeof(light));
    }
}

void SetupForwardBaseLights(const ForwardLightBlock& block)
{
    if (!HasGfxDevice())
        return;
    BuiltinParamValues& values = CurrentGfxDevice().GetBuiltinParamValues();
    static const int posX = BuiltinVectorSlot("olvex_4LightPosX0"), posY = BuiltinVectorSlot("olvex_4LightPosY0"),
                     posZ = BuiltinVectorSlot("olvex_4LightPosZ0"), atten = BuiltinVectorSlot("olvex_4LightAtten0");
    static const IndexedSlots colors("olvex_LightColor");
    const int count = std::min(block.vertexLightCount, kMaxForwardVertexLights);
    const ActiveLight* const* lights = block.VertexLights();
    // Coordinates are kept per axis, so x[2] is the third light's x. Unused places keep position 0
    // and attenuation 1, and their black colour makes them add nothing.
    float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, a[4] = {1, 1, 1, 1};
    for (int j = 0; j < kMaxForwardVertexLights; ++j)
    {
        if (j >= count)
        {
            WriteSlot(values, colors.slots[j], 0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        const Light& light = *lights[j]->light;
        float weight = 1.0f;
        // At a pixel fade of 0.3 the first vertex light gets a weight of 0.7. This test comes
        // before the one for the last light, so a single vertex light takes this weight when both
        // apply.
        if (j == 0 && block.lastPixelLightFade != 1.0f)
            weight = 1.0f - block.lastPixelLightFade;
        else if (j == count - 1)
            weight = block.lastVertexLightFade;
        const Vector3f& p = light.GetWorldPosition();
        x[j] = p.x;
        y[j] = p.y;
        z[j] = p.z;
        a[j] = LightRangeAttenuation(light.GetRange());
        const ColorRGBA& c = light.GetFinalColor();
        WriteSlot(values, colors.slots[j], c.r * weight, c.g * weight, c.b * weight, c.a * weight);
    }
    WriteSlot(values, posX, x[0], x[1], x[2], x[3]);
    WriteSlot(values, posY, y[0], y[1], y[2], y[3]);
    WriteSlot(values, posZ, z[0], z[1], z[2], z[3]);
    WriteSlot(values, atten, a[0], a[1], a[2], a[3]);
    static const ShaderKeyword vertexLights = ShaderKeywordMap::Create("VERTEXLIGHT_ON");
    // Also switched off when there are no vertex lights, since the keyword would otherwise stay on
    // from an earlier object.
    SetKeyword(vertexLights, count > 0);

    if (block.mainLight == nullptr)
    {
        static const int color = BuiltinVectorSlot("_LightColor0");
        // A black colour removes the main light's contribution; the position, matrix and light
        // keyword keep their previous values.
        WriteSlot(values, color, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const Light& main = *block.mainLight->light;
    WriteLightPositionAndMatrix(values, main);
    main.SetLightKeyword();
    main.SetLightColorAndCookie(1.0f);
}

// Writes the same position and matrix built-ins as the main light, so each call replaces the
// previous light and the drawing for one light must be issued before the next call.
void SetupForwardAddLight(const ActiveLight& record, float scale)
{
    if (!HasGfxDevice())
        return;
    const Light& light = *record.light;
    WriteLightPositionAndMatrix(CurrentGfxDevice().GetBuiltinParamValues(), light);
    light.SetLightKeyword();
    light.SetLightColorAndCookie(scale);
}

// Writes up to eight lights in view space, using the device's current camera matrix, which must
// therefore be set beforehand.
void SetupVertexLightArrays(int count, const ActiveLight* const* lights)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    BuiltinParamValues& values = device.GetBuiltinParamValues();
    static const IndexedSlots colors("olvex_LightColor"), positions("olvex_LightPosition"),
        spots("olvex_SpotDirection"), attens("olvex_LightAtten");
    static const int params = BuiltinVectorSlot("olvex_VertexLightParams");
    count = std::clamp(count, 0, kMaxVertexLitLights);
    const Matrix4x4f& view = device.FetchCameraMatrix();
    bool anySpot = false, anyPositional = false;
    for (int i = 0; i < count; ++i)
    {
        Light& light = *lights[i]->light;
        const VertexLightBlock& block = light.GetVertexLightBlock();
        const float fade = lights[i]->fade;
        WriteSlot(values, colors.slots[i], block.color.x * fade, block.color.y * fade, block.color.z * fade,
                  block.color.w * fade);
        const Vector3f p(block.position.x, block.position.y, block.position.z);
        if (block.type == kLightDirectional)
        {
            // For a directional light the block's position holds a direction. It is rotated
            // without translation and negated to point towards the light, and w is 0.
            Vector3f d;
            TransformDirections(view, &p, &d, 1);
            WriteSlot(values, positions.slots[i], -d.x, -d.y, -d.z, 0.0f);
        }
        else
        {
            anyPositional = true;
            Vector3f v;
            TransformPointsStrided(view, &p, sizeof(p), &v, sizeof(v), 1);
            WriteSlot(values, positions.slots[i], v.x, v.y, v.z, 1.0f);
        }
        const float range2 = block.range * block.range;
        if (block.type == kLightSpot)
        {
            anySpot = true;
            const Vector3f s(block.spotDirection.x, block.spotDirection.y, block.spotDirection.z);
            Vector3f d;
            TransformDirections(view, &s, &d, 1);
            WriteSlot(values, spots.slots[i], -d.x, -d.y, -d.z, 0.0f);
            const float angle = block.spotAngle * (kLightPi / 180.0f);
            const float half = std::cos(angle * 0.5f);
            const float quarter = std::cos(angle * 0.25f);
            // The cosines of the half and quarter angle bound the soft edge of the cone. A 60
            // degree spot gives 0.866 and 0.966, so the factor is about 10, and (dot - 0.866) * 10
            // runs from 0 at the rim to 1 at the inner cone. An angle of 0 makes the difference 0,
            // and the factor is then 1.
            const float difference = quarter - half;
            WriteSlot(values, attens.slots[i], half, difference != 0.0f ? 1.0f / difference : 1.0f,
                      block.attenuation, range2);
        }
        else
        {
            WriteSlot(values, spots.slots[i], 0.0f, 0.0f, 1.0f, 0.0f);
            // Values that cancel a cone term: (dot + 1) * 1 is at least 1 for any dot of 0 or
            // more, so once clamped to 1 it dims nothing.
            WriteSlot(values, attens.slots[i], -1.0f, 1.0f, block.attenuation, range2);
        }
    }
    for (int i = count; i < kMaxVertexLitLights; ++i)
    {
        // Clears the colours left by an earlier call with more lights, so a shader that loops over
        // all eight slots adds nothing for them.
        WriteSlot(values, colors.slots[i], 0.0f, 0.0f, 0.0f, 0.0f);
        WriteSlot(values, positions.slots[i], 0.0f, 0.0f, 1.0f, 0.0f);
    }
    WriteSlot(values, params, static_cast<float>(count), 0.0f, 1.0f, 0.0f);
    GlobalShaderState* globals = GetGlobalShaderState();
    if (globals == nullptr)
        return;
    static const ShaderKeyword kKinds[5] = {
        ShaderKeywordMap::Create("SPOT"), ShaderKeywordMap::Create("DIRECTIONAL"),
        ShaderKeywordMap::Create("DIRECTIONAL_COOKIE"), ShaderKeywordMap::Create("POINT"),
        ShaderKeywordMap::Create("POINT_COOKIE")};
    // Every light kind is switched off first, because a pass before this one may have left its own
    // on.
    for (ShaderKeyword kind : kKinds)
        SetKeyword(kind, false);
    // One keyword covers the whole set: a single spot light selects SPOT even among point lights,
    // and a set of directional lights alone leaves all five off.
    if (anySpot)
        SetKeyword(kKinds[0], true);
    else if (anyPositional)
        SetKeyword(kKinds[3], true);
}

// Besides filling the values, this sets the light's keyword, so it should be called for the light
// about to be drawn. A record without a light answers false and leaves the output and the keywords
// untouched.
static bool DeferredLightValuesOf(const ActiveLight& record, DeferredLightValues& out)
{
    if (record.light == nullptr)
        return false;
    const Light& light = *record.light;
    light.SetLightKeyword();
    const ColorRGBA& c = light.GetFinalColor();
    out.color = Vector4f(c.r, c.g, c.b, c.a);
    out.cookie = light.GetCookie();
    out.cookieSize = light.GetCookieSize();
    // The cotangent of half the spot angle, which is the distance along the axis per unit of cone
    // radius: 90 degrees gives 1, 60 degrees about 1.73.
    out.spotCotangent = 1.0f / std::tan(light.GetSpotAngle() * 0.5f * 3.14159265f / 180.0f);
    out.worldToLocal = light.GetWorldToLightMatrix();
    // Derived by inverting the matrix above, so the two stay inverses of each other.
    InvertMatrix4x4General(&out.worldToLocal, &out.localToWorld);
    return true;
}

namespace
{
uint8_t ProbeAvailability()
{
    const LightmapSettings* settings = LightmapSettingsInstanceOrNull();
    // Without lightmap settings neither bit is set, so RendererUsesLightProbes answers false for
    // every renderer.
    if (settings == nullptr)
        return 0;
    return static_cast<uint8_t>((settings->HasLightProbeTetrahedra() ? kForwardProbeTetrahedra : 0) |
                                (settings->HasLightProbePositions() ? kForwardProbePositions : 0));
}

// Decides on probes with the same test as BuildForwardLightSet, so both agree for a given renderer
// and availability; a change to the rule belongs in RendererUsesLightProbes.
void ObjectSH(BaseRenderer& renderer, const Vector3f& boundsCentre, const SphericalHarmonicsL2& ambient,
              SphericalHarmonicsL2& out)
{
    const uint8_t available = ProbeAvailability();
    const bool useProbes = RendererUsesLightProbes(renderer, (available & kForwardProbeTetrahedra) != 0,
                                                   (available & kForwardProbePositions) != 0);
    GetRendererSHOrAmbient(renderer, boundsCentre, ambient, useProbes, out);
}
} // namespace

// Has to run before anything calls these hooks. The last three functions are local to this source
// file, so the hooks are the only way to them from outside.
void InstallForwardLights()
{
    LightingHooks& hooks = GetLightingHooks();
    hooks.buildForwardLightSet = &BuildForwardLightSet;
    hooks.storeVertexLitLightList = &StoreVertexLitLightList;
    hooks.setupForwardBaseLights = &SetupForwardBaseLights;
    hooks.setupForwardAddLight = &SetupForwardAddLight;
    hooks.setupVertexLightArrays = &SetupVertexLightArrays;
    hooks.deferredLightValues = &DeferredLightValuesOf;
    hooks.lightProbeAvailability = &ProbeAvailability;
    hooks.objectSHOrAmbient = &ObjectSH;
}
