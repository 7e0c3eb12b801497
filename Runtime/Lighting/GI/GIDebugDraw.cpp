// The GI debug views' drawing (GIDebugDraw.h) and the view record's drawing after a camera.

#include "Runtime/Lighting/GI/GIDebugDraw.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Environment/EffectDrawing.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace
{
// One id per debug shader, passed to the material lookup and to the release, so each debug
// material is shared between draws rather than made per call.
InstanceID s_TextureMaterial = 0;
InstanceID s_ColorMaterial = 0;
InstanceID s_UVMaterial = 0;

int32_t Property(const char* name)
{
    return FastPropertyName::IndexOf(name);
}

// Writes the same scale (x, y) and offset (z, w) to both lightmap transforms, so the result does
// not depend on which one the shader reads. The material builders call this as a side effect, so
// the last builder called decides what the next draw sees.
void SetLightmapScaleOffsetBuiltins(const Vector4f& st)
{
    BuiltinParamValues& values = CurrentGfxDevice().GetBuiltinParamValues();
    SetBuiltinVector(values, "olvex_LightmapST", st.x, st.y, st.z, st.w);
    SetBuiltinVector(values, "olvex_DynamicLightmapST", st.x, st.y, st.z, st.w);
}

// A vector property, stored as a colour (the sheets keep four floats either way).
void SetVector(Material& material, const char* name, float x, float y, float z, float w)
{
    material.SetColor(Property(name), ColorRGBA(x, y, z, w));
}

// The corners of a quad over [0, 1]², its texture coordinates the same.
void DrawUnitQuad(GfxDevice& device, Material& material, PackedColor32 colour)
{
    DynamicVBO& vbo = device.AcquireDynamicVBO();
    DynamicVBOChunk chunk;
    // Without vertex space the quad is skipped and nothing needs undoing.
    if (!vbo.GetChunk(sizeof(EffectVertex), 4, 0, kTopologyQuads, &chunk) || chunk.vertexData == nullptr)
        return;
    auto* v = reinterpret_cast<EffectVertex*>(chunk.vertexData);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        v[i] = EffectVertex{Vector3f(corners[i][0], corners[i][1], 0.0f), colour, corners[i][0], corners[i][1]};
    vbo.ReleaseChunk(&chunk, 4, 0);
    DrawEffectChunk(device, vbo, chunk, material);
}

// [0, 1]² over the viewport, v up: a texture and a lightmap layout stand as they are stored, their
// first row at the bottom.
void LoadViewportOrtho(GfxDevice& device)
{
    // Replaces all three matrices without saving them, so the caller must restore them. The depth
    // range of -1 to 1 contains the quad's z of 0.
    Matrix4x4f projection, identity;
    projection.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    identity.MakeIdentity();
    device.LoadProjMatrix(projection);
    device.LoadCameraMatrix(identity);
    device.LoadObjectMatrix(identity);
}
} // namespace

// Sets up the shared texture material for one texture kind. Kind 5 gives _StaticUV1 1 and decode
// 5; kind 6 gives 1 and -1; kind 2 gives 0 and 97. Answers null when the shader's material is
// unavailable, leaving the lightmap transforms alone.
Material* GIDebugTextureMaterial(Texture* texture, int textureKind, const Vector4f& scaleOffset)
{
    Material* material = InternalShaderMaterial(s_TextureMaterial, "Hidden/GIDebug/TextureUV");
    if (material == nullptr)
        return nullptr;
    material->SetTexture(Property("_MainTex"), texture);
    material->SetFloat(Property("_StaticUV1"), textureKind == 5 || textureKind == 6 ? 1.0f : 0.0f);
    const float decode = textureKind == 2 ? 97.0f : (textureKind == 3 || textureKind == 5) ? 5.0f : -1.0f;
    SetVector(*material, "_Decode_HDR", decode, 1.0f, 0.0f, 0.0f);
    const bool gamma = CurrentColorSpace() != 1;
    // Needs both conditions: a current colour space other than 1 and kind 2 or 3. Kind 5 shares
    // kind 3's decode value but is never converted here.
    material->SetFloat(Property("_ConvertToLinearSpace"), gamma && (textureKind == 2 || textureKind == 3) ? 1.0f : 0.0f);
    SetLightmapScaleOffsetBuiltins(scaleOffset);
    return material;
}

Material* GIDebugColorMaterial(const ColorRGBA& colour)
{
    Material* material = InternalShaderMaterial(s_ColorMaterial, "Unlit/Color");
    if (material != nullptr)
        material->SetColor(Property("_Color"), colour);
    return material;
}

Material* GIDebugUVMaterial(const ColorRGBA& colour, const Vector4f& scaleOffset, int lightmapKind)
{
    // Kind -1 means no layout; the null answer makes DrawRendererUVLayout draw nothing.
    if (lightmapKind == -1)
        return nullptr;
    Material* material = InternalShaderMaterial(s_UVMaterial, "Hidden/GIDebug/UV1sAsPositions");
    if (material == nullptr)
        return nullptr;
    material->SetColor(Property("_Color"), colour);
    material->SetFloat(Property("_StaticUV1"), lightmapKind == 0 ? 1.0f : 0.0f);
    SetLightmapScaleOffsetBuiltins(scaleOffset);
    return material;
}

// Must cover every id the builders above use; a new debug material needs its release added here.
void ReleaseGIDebugMaterials()
{
    ReleaseInternalShaderMaterial(s_TextureMaterial);
    ReleaseInternalShaderMaterial(s_ColorMaterial);
    ReleaseInternalShaderMaterial(s_UVMaterial);
}

// Draws the texture near the viewport's origin corner with a one pixel border. A positive
// viewScale fits it to that share of the viewport with its aspect kept; otherwise it is drawn at
// its own pixel size, with another border colour and no UV layout.
void DrawGIDebugTexture(Texture* texture, int lightmapKind, Object* object, int textureKind, float viewScale)
{
    if (texture == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    MatrixStateSaver matrices(device);
    // The viewport is put back by hand at the end, so no return may be added between here and
    // there.
    const GfxRect saved = device.ReadViewportRect();
    // At least 1, because both sizes serve as divisors below.
    const int tw = std::max(1, texture->GetDataWidth());
    const int th = std::max(1, texture->GetDataHeight());
    int width = tw, height = th;
    if (viewScale > 0.0f)
    {
        const int w = static_cast<int>((static_cast<float>(saved.width) - 10.0f + 0.5f) * viewScale);
        const int h = static_cast<int>((static_cast<float>(saved.height) - 10.0f + 0.5f) * viewScale);
        // Height is the smaller of the available height and the one that fills the width; width
        // then follows from it. An 800 by 600 viewport at scale 1 leaves 790 by 590, so a 256 by
        // 128 texture gets height min(590, 395) = 395 and width 790.
        height = std::min(h, static_cast<int>(static_cast<float>(w) * static_cast<float>(th) / static_cast<float>(tw)));
        width = static_cast<int>(static_cast<float>(height) * static_cast<float>(tw) / static_cast<float>(th));
    }
    const PackedColor32 white = {255, 255, 255, 255};
    // Both materials are obtained before anything is drawn, so a missing one gives no picture
    // rather than a bare border.
    Material* border = GIDebugColorMaterial(viewScale > 0.0f ? kGIDebugBorderColor : kGIDebugUnscaledBorderColor);
    Material* image = border != nullptr ? GIDebugTextureMaterial(texture, textureKind, Vector4f(1, 1, 0, 0)) : nullptr;
    if (border != nullptr && image != nullptr)
    {
        LoadViewportOrtho(device);
        // The border is a filled quad one pixel larger on each side; the image then covers all but
        // its rim. For a 790 by 395 image it is 792 by 397, starting one pixel earlier.
        device.ApplyViewportRect(GfxRect{saved.x + 4, saved.y + 4, width + 2, height + 2});
        DrawUnitQuad(device, *border, white);
        device.ApplyViewportRect(GfxRect{saved.x + 5, saved.y + 5, width, height});
        DrawUnitQuad(device, *image, white);
        // Runs while the image's viewport and the [0, 1] projection are still set, which is what
        // makes the UV lines fall on the matching texels.
        if (object != nullptr && viewScale > 0.0f && object->ClassIDOfInstance() == kClassID_MeshRenderer)
            DrawRendererUVLayout(lightmapKind, *static_cast<Renderer*>(object));
    }
    device.ApplyViewportRect(saved);
}

// The bounds are in world space, so the object matrix becomes identity while the current view and
// projection stay in use. The restore sits outside the material test, so it also runs when nothing
// could be drawn.
void DrawGIDebugBounds(const AABB& bounds)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    const Matrix4x4f savedObject = device.FetchObjectMatrix();
    Matrix4x4f identity;
    identity.MakeIdentity();
    device.LoadObjectMatrix(identity);
    if (Material* material = GIDebugColorMaterial(kGIDebugLayoutColor))
    {
        // One percent larger than the box, so the lines do not coincide with surfaces lying on its
        // faces: an extent of 2 becomes 2.02.
        const Vector3f e = bounds.m_Extent * 1.01f;
        const Vector3f c = bounds.m_Center;
        // Bit 0 of the index picks the x side, bit 1 the y side and bit 2 the z side, so corner 5
        // is (+x, -y, +z). The two ends of each edge below differ in exactly one bit, so each line
        // runs along one axis.
        auto corner = [&](int i) {
            return Vector3f(c.x + ((i & 1) != 0 ? e.x : -e.x), c.y + ((i & 2) != 0 ? e.y : -e.y), c.z + ((i & 4) != 0 ? e.z : -e.z));
        };
        // Bottom and top rectangles, then the four uprights.
        const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
        DynamicVBO& vbo = device.AcquireDynamicVBO();
        DynamicVBOChunk chunk;
        if (vbo.GetChunk(sizeof(EffectVertex), 24, 0, kTopologyLines, &chunk) && chunk.vertexData != nullptr)
        {
            auto* v = reinterpret_cast<EffectVertex*>(chunk.vertexData);
            const PackedColor32 white = {255, 255, 255, 255};
            // Edge k fills vertices 2k and 2k + 1, so edge 4 goes to 8 and 9, and 12 edges use
            // exactly the 24 requested.
            for (int k = 0; k < 12; ++k)
                for (int end = 0; end < 2; ++end)
                    v[2 * k + end] = EffectVertex{corner(edges[k][end]), white, 0.0f, 0.0f};
            vbo.ReleaseChunk(&chunk, 24, 0);
            DrawEffectChunk(device, vbo, chunk, *material);
        }
    }
    device.LoadObjectMatrix(savedObject);
}

// Draws the renderer's mesh with its UVs as positions, placed where its charts lie in the
// lightmap. It sets no view, projection or viewport, so the caller must have prepared a [0, 1]
// space.
void DrawRendererUVLayout(int lightmapKind, Renderer& renderer)
{
    // The identity transform, kept when kind 1 finds no settings or no mapping entry, when kind 0
    // meets a renderer with subset indices, and for other kinds.
    Vector4f st(1, 1, 0, 0);
    if (lightmapKind == 1)
    {
        LightmapSettings* settings = LightmapSettingsInstanceOrNull();
        const EnlightenRendererInformation* info =
            settings != nullptr ? settings->GetEnlightenSceneMapping().FindRenderer(renderer.GetInstanceID()) : nullptr;
        if (info != nullptr)
            st = EnlightenSceneMapping::RendererScaleOffsetInSystem(renderer, *info);
    }
    else if (lightmapKind == 0 && renderer.GetSubsetIndices().empty())
        st = renderer.m_LightmapTilingOffset;
    Material* material = GIDebugUVMaterial(kGIDebugLayoutColor, st, lightmapKind);
    // Another renderer class yields no mesh and ends the call below, so meshRenderer is non-null
    // wherever the loop uses it.
    auto* meshRenderer = renderer.ClassIDOfInstance() == kClassID_MeshRenderer ? static_cast<MeshRenderer*>(&renderer) : nullptr;
    Mesh* mesh = meshRenderer != nullptr ? meshRenderer->GetResolvedMesh() : nullptr;
    if (material == nullptr || mesh == nullptr)
        return;
    GfxDevice& device = CurrentGfxDevice();
    // The pass must be set before the subsets are drawn, as it supplies the channels they bind.
    // Failing here leaves the conservative option untouched.
    const ChannelBindingMask* channels = SetEffectPass(*material);
    if (channels == nullptr)
        return;
    device.SetConservativeOption(true);
    // Stops at the smaller count: three materials on a mesh with two submeshes draw slots 0 and 1.
    for (int slot = 0; slot < renderer.GetMaterialCount() && slot < static_cast<int>(mesh->GetSubMeshCount()); ++slot)
        DrawMeshSubset(*channels, *mesh, slot, meshRenderer->ResolveExtraStreamsMesh());
    device.SetConservativeOption(false);
}

void DrawGIDebugView(GIDebugView& view)
{
    if (!IsInPlayMode() || GetEnlightenRuntimeManager() == nullptr)
        return;
    if (view.cycleAutomatically && !view.paused)
    {
        const double now = PlatformSecondsSinceStartup();
        if (now > view.nextCycleTime)
        {
            // Counted from now rather than from the missed time, so a long stall causes one step
            // and not a burst: with an interval of 2, due at 10 and reached at 17, it steps once
            // and is next due at 19.
            view.nextCycleTime = now + view.cycleInterval;
            view.SelectNext(1);
        }
    }
    // Looked up by id on each draw and after the cycling step, so an object that is no longer
    // loaded simply ends the drawing.
    Object* object = FindLoadedObject(view.selected);
    if (view.selected == 0 || object == nullptr)
        return;
    view.RefreshTexture();
    Texture* texture = static_cast<Texture2D*>(view.texture);
    if (texture == nullptr)
        return;
    // The filter mode belongs to the texture itself, which others may sample, so it is changed
    // only for this draw and then put back. A return added in between would leave the debug mode
    // in place.
    const int filterMode = texture->GetSettings().m_FilterMode;
    texture->ChangeFilterMode(view.filterMode);
    if (object->ClassIDOfInstance() == kClassID_MeshRenderer)
        DrawGIDebugBounds(static_cast<Renderer*>(object)->GetTransformInfo().worldAABB);
    // Lightmap kind 1 takes the layout's transform from the scene mapping, and scale 1 fits the
    // picture to the whole viewport less its margin.
    DrawGIDebugTexture(texture, 1, object, view.kind, 1.0f);
    texture->ChangeFilterMode(filterMode);
}

// The camera is not read: the bounds and the picture use whatever matrices and viewport the device
// holds, so this has to run while that camera's are still loaded.
void DrawGIDebugViewAfterCamera(Camera& camera)
{
    (void)camera;
    if (HasGIDebugView())
        DrawGIDebugView(GetGIDebugView());
}
