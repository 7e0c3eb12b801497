/*
 * Decides, without touching the device, which stencil bits objects write, how a light is drawn and
 * in what order objects are sorted. The lights' culling masks are reduced to a mask of excluded
 * layers, which AssignLayerStencilBits turns into a map with up to four layer bits. The same map
 * has to feed both GBufferStencilReference, for what objects write, and PlanDeferredLight, for
 * what lights test, or the bits would stand for different layers on the two sides. The plan's
 * passes are turned into stencil descriptions by the functions further down, and the comparison
 * functions at the end serve the parallel sort.
 */
#include "Runtime/Rendering/Loops/DeferredLights.h"

#include "Runtime/Rendering/Loops/ForwardRenderLoop.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Shaders/Material.h"

GBufferTargetDesc GBufferTarget(int index, bool supports2101010, bool linearGBuffer)
{
    static const char* const kProperties[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                               "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
    const bool wide = index >= 2;
    GBufferTargetDesc desc;
    desc.format = wide && supports2101010 ? kRTFormatARGB2101010 : kRTFormatARGB32;
    desc.linear = wide || linearGBuffer;
    desc.property = kProperties[index & 3];
    // Targets 0 to 3 take slots 10 to 13; masking the index keeps the name lookup inside its
    // table.
    desc.builtinTarget = 10 + (index & 3);
    return desc;
}

uint32_t ExcludedLightLayers(const uint32_t* cullingMasks, size_t count)
{
    // Starting from all ones, an empty list excludes no layer. A mask of 0 has to be skipped,
    // since it would turn the result into all 32 layers. Masks 0xFFFFFFFF and 0xFFFFFFFE combine
    // to 0xFFFFFFFE, whose complement 1 excludes layer 0.
    uint32_t all = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        if (cullingMasks[i] != 0)
            all &= cullingMasks[i];
    return ~all;
}

LayerStencilMap AssignLayerStencilBits(uint32_t excludedMask)
{
    LayerStencilMap map;
    map.excludedMask = excludedMask;
    // With layers 1, 2 and 5 excluded, layer 1 gets bit 3, layer 2 bit 2 and layer 5 bit 1. A
    // fifth excluded layer is still counted but keeps -1.
    int nextBit = 3;
    for (int layer = 0; layer < kStencilMapLayers; ++layer)
    {
        map.layerBit[layer] = -1;
        if ((excludedMask & (1u << layer)) == 0)
            continue;
        ++map.excludedCount;
        if (nextBit >= 0)
            map.layerBit[layer] = nextBit--;
    }
    return map;
}

int LightExcludedStencilBits(uint32_t cullingMask, const LayerStencilMap& map)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    // With layers 1, 2 and 5 on bits 3, 2 and 1, a light that leaves out layers 1 and 5 yields 8 |
    // 2 = 10. A layer left out that has no bit adds nothing.
    int bits = 0;
    for (int layer = 0; layer < kStencilMapLayers; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && map.layerBit[layer] >= 0)
            bits |= 1 << map.layerBit[layer];
    return bits;
}

int GBufferStencilReference(int layer, bool lightmappedOrGI, bool beyondShadowDistance, const LayerStencilMap& map,
                            int stencilBase)
{
    // An object without lightmap or GI data, within the shadow distance and on a layer with bit 3,
    // gets 128 | 64 | 8 = 200 before the stencil base is added.
    int reference = 128;
    if (!lightmappedOrGI)
        reference |= 64;
    if (beyondShadowDistance)
        reference |= 32;
    // The range check guards the table; a layer outside 0 to 31 is treated like one without a bit.
    const int bit = layer >= 0 && layer < kStencilMapLayers ? map.layerBit[layer] : -1;
    if (bit >= 0)
        reference |= 1 << bit;
    return reference | stencilBase;
}

int DeferredLightmapMode(const ActiveLight& light)
{
    if (light.type == kLightBakeOnly)
        return 2;
    if (light.bakeType != 0)
        return light.bakeType == 1 ? 1 : 2;
    return 0;
}

const char* DeferredLightShapeMesh(int shape)
{
    switch (shape)
    {
    case kDeferredShapeIcosahedron:
        return "icosahedron.fbx";
    case kDeferredShapeIcosphere:
        return "icosphere.fbx";
    case kDeferredShapePyramid:
        return "pyramid.fbx";
    default:
        return "";
    }
}

DeferredLightPlan PlanDeferredLight(const ActiveLight& light, const LayerStencilMap& map)
{
    DeferredLightPlan plan = {};
    const bool positional = light.type == kLightSpot || light.type == kLightPoint;
    const int mode = DeferredLightmapMode(light);
    const int excluded = LightExcludedStencilBits(light.cullingMask, map);
    plan.asQuad = light.type == kLightDirectional || (light.intersectsNear && light.intersectsFar);
    if (plan.asQuad || !positional)
        plan.shape = kDeferredShapeQuad;
    else if (light.type == kLightSpot)
        plan.shape = kDeferredShapePyramid;
    else
        plan.shape = light.screenRect.height > 0.25f ? kDeferredShapeIcosphere : kDeferredShapeIcosahedron;

    // Volumes that cross a clip plane cannot be marked by their depth-fail faces.
    plan.marked = !light.intersectsNear && !light.intersectsFar && mode == 0 && positional;
    // The geometry and not-lightmapped bits plus the light's excluded ones. With excluded bit 8
    // this is 200, and NotEqual then skips the pixels whose whole stencil value is 200.
    plan.markReference = excluded | 192;
    plan.markCompare = excluded != 0 ? kFuncNotEqual : kFuncAlways;

    // Seen from inside: the back faces, wherever the scene lies in front of them.
    const bool inside = light.intersectsNear && !light.intersectsFar && positional;
    const int offsets[2] = {mode == 0 ? 0 : 64, 0};
    plan.passCount = mode == 2 ? 2 : 1;
    for (int i = 0; i < plan.passCount; ++i)
    {
        DeferredLightPass& pass = plan.passes[i];
        // The excluded bits are read but are absent from the reference, so an object that wrote
        // one fails the Equal test. With excluded bit 8 in mode 0 the read mask is 136 and the
        // reference 128: an object's 200 gives 136 and is rejected, while 192 gives 128 and is
        // lit.
        pass.readMask = (mode == 1 ? 192 : 128) | excluded;
        pass.reference = 128 + offsets[i];
        pass.writeMask = 255;
        pass.stencilOp = kStencilKeep;
        if (plan.marked)
        {
            // The marking is cleared as the light is drawn.
            pass.readMask |= 16;
            pass.reference |= 16;
            // The Zero operation also runs on stencil and depth failure, so the scratch bit is
            // cleared wherever the drawn faces reach, lit or not, and the next light finds it at
            // 0. A marked light has mode 0 and therefore one pass, so no later pass needs the
            // mark.
            pass.writeMask = 16;
            pass.stencilOp = kStencilZero;
        }
        pass.cull = inside ? kCullFront : kCullBack;
        pass.depthCompare = inside ? kFuncGreater : kFuncLEqual;
        pass.fadeInLightmap = i == 1;
    }
    return plan;
}

bool DeferredLightMatrix(int type, const Matrix4x4f& worldToLocal, float cookieSize, float spotCotangent, float range,
                         Matrix4x4f& out)
{
    if (type == kLightPoint)
    {
        out = worldToLocal;
        return true;
    }
    Matrix4x4f m;
    if (type == kLightDirectional)
    {
        const float inverseSize = 1.0f / cookieSize;
        m.MakeTranslation(Vector3f(0.5f, 0.5f, 0.0f));
        // A cookie size of 10 maps local x from -5..5 onto 0..1, as -5 * 0.1 + 0.5 = 0 and 5 * 0.1
        // + 0.5 = 1; z is flattened to 0. The size must not be 0.
        m.Scale(Vector3f(inverseSize, inverseSize, 0.0f));
    }
    else if (type == kLightSpot)
    {
        // The projection looks down -z while the cone points down +z: the scale's -0.5 turns it back.
        Matrix4x4f projection;
        projection.MakePerspectiveFromCotangent(spotCotangent, 0.0f, range);
        m.MakeTranslation(Vector3f(0.5f, 0.5f, 0.0f));
        m.Scale(Vector3f(-0.5f, -0.5f, 1.0f));
        m.MultiplyAssign(projection);
    }
    else
        return false;
    // The world-to-local matrix stands last in the product, so it acts first on a point: into the
    // light's space, then projected or scaled, then moved to the 0.5 centre.
    m.MultiplyAssign(worldToLocal);
    out = m;
    return true;
}

bool DeferredLightShapeMatrix(int shape, const Matrix4x4f& localToWorld, const Vector3f& position,
                              float spotCotangent, float range, Matrix4x4f& out)
{
    if (shape == kDeferredShapePyramid)
    {
        // A cotangent of 2 and a range of 10 give a width scale of 5 at a length of 10. The
        // cotangent must not be 0.
        const float width = range / spotCotangent;
        out = localToWorld;
        out.Scale(Vector3f(width, width, range));
        return true;
    }
    if (shape == kDeferredShapeIcosahedron || shape == kDeferredShapeIcosphere)
    {
        // The light's rotation is left out, as it does not change a sphere.
        out.MakeTranslation(position);
        out.Scale(Vector3f(range, range, range));
        return true;
    }
    return false;
}

void DeferredPassFade(const DeferredLightPass& pass, const Vector4f& fade, float shadowStrength,
                      Vector4f& lightmapFade, Vector4f& shadowData)
{
    // A strength of 0.8 gives 0.2.
    const float shadow = 1.0f - shadowStrength;
    if (pass.fadeInLightmap)
    {
        lightmapFade = fade;
        shadowData = Vector4f(shadow, fade.y, 0.0f, 0.0f);
    }
    else
    {
        lightmapFade = Vector4f(fade.x, fade.y, 0.0f, 0.0f);
        shadowData = Vector4f(shadow, fade.y, fade.z, fade.w);
    }
}

void DeferredShadowOffsets(int width, int height, Vector4f out[4])
{
    // For a texture 1024 wide the horizontal offset is 0.5 / 1024, about 0.0005. Both sizes must
    // be above 0.
    const float h = 0.5f / static_cast<float>(width), v = 0.5f / static_cast<float>(height);
    out[0] = Vector4f(-h, -v, 0.0f, 0.0f);
    out[1] = Vector4f(h, -v, 0.0f, 0.0f);
    out[2] = Vector4f(-h, v, 0.0f, 0.0f);
    out[3] = Vector4f(h, v, 0.0f, 0.0f);
}

namespace
{
StencilDescription TwoSidedStencil(int readMask, int writeMask, int func, int pass, int fail, int depthFail)
{
    StencilDescription d = {};
    d.enabled = 1;
    d.readMask = static_cast<uint8_t>(readMask);
    d.writeMask = static_cast<uint8_t>(writeMask);
    // Both faces get the same setup, so the winding of a mirrored mesh does not change the result.
    d.frontFunc = d.backFunc = static_cast<uint8_t>(func);
    d.frontPass = d.backPass = static_cast<uint8_t>(pass);
    d.frontFail = d.backFail = static_cast<uint8_t>(fail);
    d.frontZFail = d.backZFail = static_cast<uint8_t>(depthFail);
    return d;
}
} // namespace

StencilDescription GBufferStencilDescription()
{
    // The write mask comes to 239, so an object's reference cannot set the scratch bit that the
    // marking passes expect to find at 0.
    return TwoSidedStencil(255, 255 & ~16, kFuncAlways, kStencilReplace, kStencilKeep, kStencilKeep);
}

StencilDescription MarkVolumeStencilDescription(int testBits)
{
    return TwoSidedStencil(255, 16, testBits != 0 ? kFuncNotEqual : kFuncAlways, kStencilKeep, kStencilKeep,
                           kStencilInvert);
}

StencilDescription DeferredPassStencilDescription(int readMask, int writeMask, int stencilOp)
{
    return TwoSidedStencil(readMask, writeMask, kFuncEqual, stencilOp, stencilOp, stencilOp);
}

bool DeferredEntryLess(bool distanceSort, const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    if (a.layeringKey != b.layeringKey)
        return a.layeringKey < b.layeringKey;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (distanceSort)
    {
        const uint32_t bucketA = SortDistanceBucket(a.sortDistance), bucketB = SortDistanceBucket(b.sortDistance);
        if (bucketA != bucketB)
            return bucketA < bucketB;
    }
    if (a.lightmapIndices != b.lightmapIndices)
        return a.lightmapIndices < b.lightmapIndices;
    if (a.staticBatchKey != b.staticBatchKey)
        return a.staticBatchKey > b.staticBatchKey;
    if (a.material != b.material)
    {
        // Ids instead of addresses keep the order independent of where the materials were
        // allocated. An entry without a material counts as id 0.
        const InstanceID idA = a.material != nullptr ? a.material->GetInstanceID() : 0;
        const InstanceID idB = b.material != nullptr ? b.material->GetInstanceID() : 0;
        if (idA != idB)
            return idA < idB;
    }
    return a.sortDistance > b.sortDistance;
}

bool PrepassEntryLess(bool distanceSort, const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    // The comparison is run both ways because it does not tell "after" from "equal". The renderer
    // sort value is reached only when neither entry goes before the other.
    if (DeferredEntryLess(distanceSort, a, b))
        return true;
    if (DeferredEntryLess(distanceSort, b, a))
        return false;
    return a.rendererSortValue > b.rendererSortValue;
}

bool DeferredEntryOrder::operator()(const RenderObjectEntry& a, const RenderObjectEntry& b) const
{
    return prepass ? PrepassEntryLess(distanceSort, a, b) : DeferredEntryLess(distanceSort, a, b);
}

RenderObjectSortHandle SortRenderObjectsParallel(RenderObjectEntry* entries, int count, bool distanceSort, bool prepass)
{
    return ParallelSort(entries, count, DeferredEntryOrder{distanceSort, prepass}, false);
}
