/*
 * Draws objects' materials flat into an image laid out by lightmap coordinates and reads it back
 * as RGBA bytes, once for albedo and once for emission. A request borrows a temporary target,
 * draws the object list twice with each material's meta pass or a shared fallback's, and reads the
 * pixels back. It can then grow the filled texels outwards and halve the image. Alpha tells these
 * later steps whether something was drawn at a texel. What lasts between calls is the fallback
 * material's id and the shader globals, which each meta render sets again.
 */
#include "Runtime/Lighting/GI/GIMetaPass.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Lighting/GI/GIFiles.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Logging/Logging.h"

#include <cstring>
#include <vector>

// From the start-up module; its header clashes with the maths types the camera uses.
int CurrentColorSpace();

// ---------------------------------------------------------------- passes and lookups

Tintlore::Pass* FindMetaPass(const Material* material, int* passIndex)
{
    if (passIndex != nullptr)
        *passIndex = -1;
    Shader* shader = material != nullptr ? material->ShaderOrDefault() : nullptr;
    Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        runtime->activeSubShader >= static_cast<int>(runtime->subShaders.size()))
        return nullptr;
    const Tintlore::SubShader* sub = runtime->subShaders[static_cast<size_t>(runtime->activeSubShader)];
    // Searched from the back: with two meta passes in the subshader, the later one wins.
    for (int i = sub->PassCount() - 1; i >= 0; --i)
    {
        Tintlore::Pass* pass = sub->passes[static_cast<size_t>(i)];
        if (pass != nullptr && pass->lightMode == Tintlore::kLightModeMeta)
        {
            if (passIndex != nullptr)
                *passIndex = i;
            return pass;
        }
    }
    return nullptr;
}

int MetaPassIndex(const Material* material)
{
    int index = -1;
    FindMetaPass(material, &index);
    return index;
}

// Value 1 must be set and value 4 clear: flags 1 and 3 pass, 5 does not.
bool HasRealtimeEmission(const Material* material)
{
    return material != nullptr && (material->GetLightmapFlags() & 5u) == 1u;
}

// Value 4 forbids this one too, with 2 in place of 1: flags 2 and 3 pass, 6 does not. Flags of 3
// therefore satisfy both tests.
bool HasBakedEmission(const Material* material)
{
    return material != nullptr && (material->GetLightmapFlags() & 6u) == 2u;
}

Object* FindObjectInMemory(InstanceID id) { return id != 0 ? FindLoadedObject(id) : nullptr; }

MeshRenderer* FindMeshRendererByInstanceID(InstanceID id)
{
    Object* object = FindObjectInMemory(id);
    return object != nullptr && object->GetClassID() == kClassID_MeshRenderer ? static_cast<MeshRenderer*>(object)
                                                                              : nullptr;
}

Light* FindLightByInstanceID(InstanceID id)
{
    Object* object = FindObjectInMemory(id);
    return object != nullptr && object->GetClassID() == kClassID_Light ? static_cast<Light*>(object) : nullptr;
}

// ---------------------------------------------------------------- the meta render

namespace
{
InstanceID s_FallbackMaterial = 0;

// The shared hidden material of "Standard" (or the default shader), made again when the shader
// it was made with is no longer the one to use.
Material* FallbackMaterial()
{
    const ScriptMapper* mapper = ScriptMapperInstance();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
    if (shader == nullptr)
        shader = Shader::GetDefault();
    if (shader == nullptr)
        return nullptr;
    Material* material = PPtr<Material>(s_FallbackMaterial);
    if (material != nullptr && material->ResolvedShader() == shader)
        return material;
    if (material != nullptr)
        DestroyObjectNow(material);
    material = Material::CreateWithShader(shader, 61);
    // An id of 0 after a failed creation makes the next call start over.
    s_FallbackMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void SetGlobalVector(const char* name, float x, float y, float z, float w)
{
    GlobalShaderState* globals = GetGlobalShaderState();
    if (globals == nullptr || globals->sheet == nullptr)
        return;
    const float value[4] = {x, y, z, w};
    globals->sheet->SetVector(FastPropertyName::IndexOf(name), value);
}

void SetGlobalFloat(const char* name, float value)
{
    GlobalShaderState* globals = GetGlobalShaderState();
    if (globals != nullptr && globals->sheet != nullptr)
        globals->sheet->SetFloat(FastPropertyName::IndexOf(name), value);
}

struct MetaDraw
{
    Material* material;
    int32_t subMesh;
};
} // namespace

// Draws each object's submeshes into the bound target; the caller sets target and matrices
// beforehand. Kind 0 is albedo and kind 1 emission. Flags pick the content: 1 albedo, 2 real-time
// emission, 4 baked emission, and 8 the first vertex control component in place of the second.
void RenderMetaPass(int flags, const MetaRenderObject* objects, size_t count, int kind)
{
    if ((flags & 8) != 0)
        SetGlobalVector("olvex_MetaVertexControl", 1, 0, 0, 0);
    else
        SetGlobalVector("olvex_MetaVertexControl", 0, 1, 0, 0);
    // Kind 1 with flags 2 gives (0, 1), emission alone; kind 0 with flags 1 gives (1, 0).
    const float albedo = ((flags & 1) != 0 || kind == 0) ? 1.0f : 0.0f;
    const float emission = (flags & 6) != 0 ? 1.0f : 0.0f;
    SetGlobalVector("olvex_MetaFragmentControl", albedo, emission, 0, 0);
    SetGlobalFloat("olvex_OneOverOutputBoost", 1.0f / GetGISettings().m_AlbedoBoost);
    SetGlobalFloat("olvex_MaxOutputValue", 0.97f);
    SetGlobalFloat("olvex_UseLinearSpace", CurrentColorSpace() == 1 ? 1.0f : 0.0f);

    Material* fallback = FallbackMaterial();
    int fallbackIndex = -1;
    Tintlore::Pass* fallbackPass = FindMetaPass(fallback, &fallbackIndex);
    GfxDevice& device = CurrentGfxDevice();
    GlobalShaderState* globals = GetGlobalShaderState();
    std::vector<MetaDraw> draws;
    for (size_t i = 0; i < count; ++i)
    {
        MeshRenderer* renderer = FindMeshRendererByInstanceID(objects[i].instanceID);
        if (renderer == nullptr)
            continue;
        draws.clear();
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            draws.push_back(MetaDraw{PPtr<Material>(renderer->GetMaterial(slot)), slot});
        Mesh* mesh = renderer->GetResolvedMesh();
        if (mesh == nullptr || draws.empty())
            continue;
        const Vector4f& st = objects[i].scaleOffset;
        // Both vectors get the same scale and offset, so it does not matter which of the two a
        // meta pass reads.
        SetBuiltinVector(device.GetBuiltinParamValues(), "olvex_LightmapST", st.x, st.y, st.z, st.w);
        SetBuiltinVector(device.GetBuiltinParamValues(), "olvex_DynamicLightmapST", st.x, st.y, st.z, st.w);
        for (const MetaDraw& draw : draws)
        {
            Material* material = draw.material;
            int passIndex = -1;
            Tintlore::Pass* pass = FindMetaPass(material, &passIndex);
            if (pass == nullptr)
            {
                // An empty material slot lands here as well, because FindMetaPass answers null for
                // a null material.
                material = fallback;
                pass = fallbackPass;
                passIndex = fallbackIndex;
            }
            if (pass == nullptr)
            {
                ConsolePrintf("GI: material does not have Meta pass, and could not find default material. Object "
                              "will not be affecting GI.\n");
                continue;
            }
            // Emission draws are filtered by the material in use, so after the swap above it is
            // the fallback's flags that decide.
            if (kind == 1 && !(((flags & 2) != 0 && HasRealtimeEmission(material)) ||
                               ((flags & 4) != 0 && HasBakedEmission(material))))
                continue;
            if (material->GetPropertySheet() == nullptr)
                material->BuildPropertySheet();
            const ChannelBindingMask* channels = material->SetPass(pass, globals, material->ShaderOrDefault(), passIndex);
            // Slots beyond the mesh's submeshes are passed over: three materials on a mesh of two
            // submeshes make two draws at most.
            if (channels != nullptr && draw.subMesh < static_cast<int>(mesh->GetSubMeshCount()))
                DrawMeshSubset(*channels, *mesh, draw.subMesh, renderer->ResolveExtraStreamsMesh());
        }
    }
}

// Borrows a target and opens a frame if none is running. Null means that nothing is held and
// EndGITarget must not be called; otherwise the same beganFrame value has to reach it.
RenderTexture* BeginGITarget(int width, int height, int readWrite, bool* beganFrame)
{
    *beganFrame = false;
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    RenderTexture* target = pool != nullptr && HasGfxDevice() && width > 0 && height > 0
                                ? pool->Get(width, height, 0, 0, 0, readWrite, 1)
                                : nullptr;
    if (target == nullptr)
        return nullptr;
    if (!target->IsCreated() && !target->Create())
    {
        // The texture goes back to the pool even though it could not be created; returning without
        // this would keep it borrowed.
        pool->Release(target);
        return nullptr;
    }
    GfxDevice& device = CurrentGfxDevice();
    *beganFrame = !device.IsInsideFrame();
    if (*beganFrame)
        device.BeginFrame();
    return target;
}

// Meant for a target that BeginGITarget returned, as the pool is used without a null check. The
// frame ends only if the pair began it, so a frame opened further up goes on.
void EndGITarget(RenderTexture* target, bool beganFrame)
{
    GetTemporaryTexturePool()->Release(target);
    if (beganFrame)
        CurrentGfxDevice().EndFrame();
}

// rgbaOut needs width * height * 4 bytes and is left untouched when no target can be had.
bool RenderGIImage(int kind, int width, int height, const MetaRenderObject* objects, size_t count, int flags,
                   uint8_t* rgbaOut)
{
    bool beganFrame = false;
    RenderTexture* target = BeginGITarget(width, height, kind == 0 ? 0 : 1, &beganFrame);
    if (target == nullptr)
        return false;
    GfxDevice& device = CurrentGfxDevice();
    const bool savedSrgb = device.SrgbWritesEnabled();
    device.EnableSrgbWrites(target->GetSRGB());
    RenderTexture::MakeCurrentTarget(target, 0, 0, 0);
    static const float kClear[4] = {0, 0, 0, 0};
    device.ClearTarget(7, kClear, 1.0f, 0);

    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    {
        MatrixStateSaver saved(device);
        Matrix4x4f projection;
        // The projection spans 0..1 in both directions and the other matrices are identity, so
        // positions between 0 and 1 fill the target exactly.
        projection.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
        device.LoadProjMatrix(projection);
        Matrix4x4f identity;
        identity.MakeIdentity();
        device.LoadCameraMatrix(identity);
        device.LoadObjectMatrix(identity);

        RenderMetaPass(flags, objects, count, kind);
        const bool conservative = device.GetConservativeOption();
        // The same list is drawn again with the conservative option forced on, then the earlier
        // setting is put back. Both runs land in one image, as nothing is cleared between them.
        device.SetConservativeOption(true);
        RenderMetaPass(flags, objects, count, kind);
        device.SetConservativeOption(conservative);

        ImageView image(width, height, TextureRowBytes(width, kTexFormatARGB32), kTexFormatARGB32, rgbaOut);
        std::memset(rgbaOut, 0, texels * 4);
        device.ReadTargetIntoImage(image, 0, 0, width, height, 0, 0);
    }
    EndGITarget(target, beganFrame);
    // The readback has alpha first, while DilationPass looks for it in byte 3.
    SwizzleARGBToRGBA(rgbaOut, texels);
    device.EnableSrgbWrites(savedSrgb);
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    return true;
}

namespace
{
// The destination's size follows postProcess: without it the full width * height * 4 bytes are
// copied, with it the image as it is after its halvings.
bool RenderAndFinish(int kind, int width, int height, const MetaRenderObject* objects, size_t count,
                     uint8_t* destination, int downsampleSteps, int dilationPasses, int flags, bool postProcess,
                     const GIImageBuffer* chartIds)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!RenderGIImage(kind, width, height, objects, count, flags, image.data()))
        return false;
    if (!postProcess)
    {
        std::memcpy(destination, image.data(), image.size());
        return true;
    }
    // The chart map belongs to the rendered image: one id per texel, or none at all.
    const bool chartsFit = chartIds != nullptr && chartIds->data != nullptr && chartIds->width == width &&
                           chartIds->height == height;
    // A chart map of another size is ignored, not rescaled; colours may then grow across chart
    // borders.
    DilateAndDownsample(image.data(), width, height, downsampleSteps, dilationPasses, destination,
                        chartsFit ? reinterpret_cast<const int32_t*>(chartIds->data) : nullptr);
    return true;
}
} // namespace

bool RenderMetaPassAlbedo(int width, int height, const MetaRenderObject* objects, size_t count, uint8_t* destination,
                          int downsampleSteps, int dilationPasses, int flags, bool postProcess,
                          const GIImageBuffer* chartIds)
{
    // Renderer kind 4 is treated like having no device. The emission call logs nothing of the
    // kind; without a device it fails quietly in BeginGITarget.
    if (!HasGfxDevice() || CurrentGfxDevice().GetRendererKind() == 4)
    {
        OLVEX_ERROR("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderAndFinish(0, width, height, objects, count, destination, downsampleSteps, dilationPasses, flags,
                           postProcess, chartIds);
}

bool RenderMetaPassEmission(int width, int height, const MetaRenderObject* objects, size_t count, uint8_t* destination,
                            int downsampleSteps, int dilationPasses, int flags, bool postProcess,
                            const GIImageBuffer* chartIds)
{
    return RenderAndFinish(1, width, height, objects, count, destination, downsampleSteps, dilationPasses, flags,
                           postProcess, chartIds);
}

// ---------------------------------------------------------------- image post-processing

void SwizzleARGBToRGBA(uint8_t* texels, size_t count)
{
    for (size_t i = 0; i < count; ++i, texels += 4)
    {
        const uint8_t a = texels[0];
        texels[0] = texels[1];
        texels[1] = texels[2];
        texels[2] = texels[3];
        texels[3] = a;
    }
}

// Grows filled texels by one texel into empty ones, alpha 0 meaning empty. Source and destination
// must be separate buffers; in place, texels filled in this pass would feed their neighbours and
// the growth would run on.
void DilationPass(const uint8_t* source, uint8_t* destination, int width, int height, const int32_t* chartIds)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (source[at * 4 + 3] > 0)
            {
                std::memcpy(destination + at * 4, source + at * 4, 4);
                continue;
            }
            // The 3 x 3 neighbourhood inside the image (itself included), within its chart.
            float alpha = 0.0f;
            float colour[3] = {0.0f, 0.0f, 0.0f};
            int taking = 0;
            int filled = 0;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx)
                {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const size_t n = static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx);
                    if (chartIds != nullptr && chartIds[n] != chartIds[at])
                        continue;
                    ++taking;
                    const uint8_t* texel = source + n * 4;
                    if (texel[3] == 0)
                        continue;
                    ++filled;
                    // Weighted by alpha, so a faint neighbour adds little colour; dividing by the
                    // alpha sum at the end restores the brightness.
                    const float a = texel[3] / 255.0f;
                    alpha += a;
                    for (int c = 0; c < 3; ++c)
                        colour[c] += texel[c] / 255.0f * a;
                }
            // Nothing is written here, so the destination must already be empty at this texel;
            // DilateAndDownsample zeroes both buffers beforehand.
            if (filled == 0)
                continue;
            uint8_t* out = destination + at * 4;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(colour[c] / alpha * 255.0f);
            // Alpha is averaged over the empty neighbours too: three opaque texels among nine give
            // 3 / 9 * 255 = 85, while the colour stays the mean of the three.
            out[3] = static_cast<uint8_t>(alpha / static_cast<float>(taking) * 255.0f);
        }
}

// Works in place: each output texel lies at or before the four it is made from, so no unread input
// is overwritten. An odd size loses its last row or column, as 5 / 2 = 2.
void Downsample2x2(uint8_t* image, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    for (int y = 0; y < halfHeight; ++y)
        for (int x = 0; x < halfWidth; ++x)
        {
            const uint8_t* top = image + (static_cast<size_t>(2 * y) * static_cast<size_t>(width) + 2 * x) * 4;
            const uint8_t* bottom = top + static_cast<size_t>(width) * 4;
            uint8_t* out = image + (static_cast<size_t>(y) * static_cast<size_t>(halfWidth) + x) * 4;
            // A plain average, rounded down, in which empty texels count: 200, 200, 200 and 0 give
            // 150. Dilating first leaves fewer empty texels at the edges to darken the result.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>((top[c] + top[4 + c] + bottom[c] + bottom[4 + c]) / 4);
        }
}

// Dilation comes before halving, because the chart ids match texels of the full-size image. The
// input is copied and stays unchanged.
void DilateAndDownsample(const uint8_t* image, int width, int height, int downsampleSteps, int dilationPasses,
                         uint8_t* destination, const int32_t* chartIds)
{
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Small images stay on the stack.
    constexpr size_t kStackBytes = 1999;
    // A 22 x 22 image takes 1936 bytes and fits; 23 x 23 takes 2116 and goes to the heap.
    alignas(16) uint8_t stack[2][kStackBytes];
    std::vector<uint8_t> heap;
    uint8_t* buffers[2];
    if (bytes <= kStackBytes)
    {
        buffers[0] = stack[0];
        buffers[1] = stack[1];
    }
    else
    {
        heap.resize(bytes * 2);
        buffers[0] = heap.data();
        buffers[1] = heap.data() + bytes;
    }
    std::memset(buffers[0], 0, bytes);
    std::memset(buffers[1], 0, bytes);
    std::memcpy(buffers[0], image, bytes);
    int current = 0;
    for (int pass = 0; pass < dilationPasses; ++pass)
    {
        DilationPass(buffers[current], buffers[1 - current], width, height, chartIds);
        // The buffers swap roles after each pass, so current names the newest image: buffer 0
        // after an even number of passes, buffer 1 after an odd one.
        current = 1 - current;
    }
    int w = width;
    int h = height;
    for (int step = 0; step < downsampleSteps; ++step)
    {
        Downsample2x2(buffers[current], w, h);
        w /= 2;
        h /= 2;
    }
    // The sizes are the halved ones by now: 128 x 64 after one step copies 64 * 32 * 4 = 8192
    // bytes, which the destination must hold.
    std::memcpy(destination, buffers[current], static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}
