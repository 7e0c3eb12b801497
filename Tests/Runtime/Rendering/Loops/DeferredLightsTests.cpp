// The deferred paths' stencil rules: layer bits for the layers lights exclude, the G-buffer
// reference of an object, and each light's plan (shape, marking, passes with their stencil, cull
// and depth states); the G-buffer and base passes' entry orders and their parallel sort.

#include "Runtime/Rendering/Loops/DeferredLights.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Services/Threads/JobScheduler.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Value-initialised, so bakeType is 0 and both plane flags are false: as it stands, a point light
// plans as marked and with one pass. A test sets the fields it is about afterwards. The
// rectangle's height of 0.1 is under the 0.25 at which a point light changes mesh.
ActiveLight DlLight(int type, uint32_t cullingMask = 0xFFFFFFFFu)
{
    ActiveLight light = {};
    light.type = type;
    light.cullingMask = cullingMask;
    light.screenRect = Rectf{0.25f, 0.25f, 0.1f, 0.1f};
    return light;
}
} // namespace

TEST(DeferredLightsTest, ExcludedLayersGetTheBitsThreeDownToZeroAndLaterOnesNone)
{
    // One light sees everything, one excludes only layer 5: layer 5 gets bit 3 (value 8).
    const std::vector<uint32_t> twoLights = {0xFFFFFFFFu, ~(1u << 5)};
    // The result is the set of layers left out by at least one non-zero mask. Here the first mask
    // leaves out none and the second only layer 5, so the union is 1 << 5.
    const uint32_t excluded = ExcludedLightLayers(twoLights.data(), twoLights.size());
    EXPECT_EQ(excluded, 1u << 5);
    const LayerStencilMap map = AssignLayerStencilBits(excluded);
    EXPECT_EQ(map.excludedCount, 1);
    // -1 stands for "no bit" because 0 is a real answer: it is the last bit handed out. Code that
    // turns an entry into a mask has to test for -1 before shifting.
    for (int layer = 0; layer < kStencilMapLayers; ++layer)
        EXPECT_EQ(map.layerBit[layer], layer == 5 ? 3 : -1) << layer;
    // The object is passed as lightmapped, which keeps the 64 out of the reference, so only the
    // constant 128 and the layer's own 8 are left to compare.
    EXPECT_EQ(GBufferStencilReference(5, true, false, map, 0), 128 | 8) << "a layer-5 object writes its bit";
    EXPECT_EQ(GBufferStencilReference(0, true, false, map, 0), 128);
    EXPECT_EQ(LightExcludedStencilBits(twoLights[0], map), 0);
    // The object side and the light side must agree through the same map. Layer 5 has bit 3, so
    // the object writes 1 << 3 = 8 and the light that excludes the layer tests that same 8.
    EXPECT_EQ(LightExcludedStencilBits(twoLights[1], map), 8);

    // Five excluded layers: the fifth (layer 9) gets no bit but is counted.
    const uint32_t five = (1u << 2) | (1u << 3) | (1u << 5) | (1u << 7) | (1u << 9);
    // Bits go out in rising layer order and falling bit order, whatever light excluded the layer:
    // 2 gets bit 3, 3 gets bit 2, 5 gets bit 1 and 7 gets bit 0. After that none is left.
    const LayerStencilMap many = AssignLayerStencilBits(five);
    EXPECT_EQ(many.layerBit[2], 3);
    EXPECT_EQ(many.layerBit[3], 2);
    EXPECT_EQ(many.layerBit[5], 1);
    EXPECT_EQ(many.layerBit[7], 0);
    EXPECT_EQ(many.layerBit[9], -1);
    // The count runs past the four bits there are, so a caller can tell from a value above 4 that
    // some excluded layer went without one.
    EXPECT_EQ(many.excludedCount, 5);
    EXPECT_EQ(GBufferStencilReference(9, true, false, many, 0), 128) << "lit by every light";
    // The light excludes all five layers, but layer 9 has no bit to add, so the sum stops at 8 + 4
    // + 2 + 1 = 15.
    EXPECT_EQ(LightExcludedStencilBits(~five, many), 8 | 4 | 2 | 1);

    // Masks of 0 do not count; with no light nothing is excluded.
    const std::vector<uint32_t> withZero = {0u, ~(1u << 1)};
    // Were the 0 counted, it would exclude all 32 layers and use up the four bits on layers 0 to
    // 3. Skipping it leaves only layer 1, the value 2.
    EXPECT_EQ(ExcludedLightLayers(withZero.data(), withZero.size()), 1u << 1);
    // A null pointer is accepted as long as the count is 0.
    EXPECT_EQ(ExcludedLightLayers(nullptr, 0), 0u);
}

// The cases show which flag matters where. The wide format changes targets 2 and 3 but not 0 and
// 1; the linear flag turns target 0 linear, while target 2 is linear even without it. The slot is
// 10 plus the index, and the property name ends in the index.
TEST(DeferredLightsTest, GBufferTargetsTakeTheirFormatColourSpaceNameAndSlot)
{
    struct Case
    {
        int index;
        bool wideFormat, linearGBuffer;
        RenderTextureFormat format;
        bool linear;
        const char* property;
        int slot;
    } const cases[] = {
        {0, true, false, kRTFormatARGB32, false, "_CameraGBufferTexture0", 10},
        {1, true, false, kRTFormatARGB32, false, "_CameraGBufferTexture1", 11},
        {0, false, true, kRTFormatARGB32, true, "_CameraGBufferTexture0", 10},
        {2, true, false, kRTFormatARGB2101010, true, "_CameraGBufferTexture2", 12},
        {2, false, false, kRTFormatARGB32, true, "_CameraGBufferTexture2", 12},
        {3, true, true, kRTFormatARGB2101010, true, "_CameraGBufferTexture3", 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.wideFormat << c.linearGBuffer);
        const GBufferTargetDesc desc = GBufferTarget(c.index, c.wideFormat, c.linearGBuffer);
        EXPECT_EQ(desc.format, c.format);
        EXPECT_EQ(desc.linear, c.linear);
        // Compared by characters, since equal literals in two translation units need not share an
        // address.
        EXPECT_STREQ(desc.property, c.property);
        EXPECT_EQ(desc.builtinTarget, c.slot);
    }
}

// The reference is a sum of independent parts: 128 in each case, 64 for an object that is not
// lightmapped, 32 for one beyond the shadow distance, the layer's bit, and the base value. For
// layer 4, not lightmapped and beyond, that is 128 + 64 + 32 + 8 = 232.
TEST(DeferredLightsTest, TheGBufferReferenceCarriesLightmappingShadowDistanceAndTheBaseValue)
{
    // Layer 4 is the only excluded layer and so takes bit 3, the 8 in the expected values. Bit 1
    // stays unassigned, which lets the base value 2 show up on its own.
    const LayerStencilMap map = AssignLayerStencilBits(1u << 4);
    struct Case
    {
        int layer;
        bool lightmapped, beyond;
        int base, expected;
    } const cases[] = {
        {0, false, false, 0, 128 | 64},
        {0, true, false, 0, 128},
        {0, true, true, 0, 128 | 32},
        {4, false, true, 0, 128 | 64 | 32 | 8},
        {4, true, false, 2, 128 | 8 | 2},
        {40, true, false, 0, 128}, // outside the layers: no bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(GBufferStencilReference(c.layer, c.lightmapped, c.beyond, map, c.base), c.expected)
            << c.layer << " " << c.lightmapped << " " << c.beyond << " " << c.base;
}

// The limit is inclusive: a height of 0.25 still takes the icosahedron and 0.26 the finer
// icosphere. Height matters only to point lights that keep a volume; spanning both planes beats
// it, and a spot light is a pyramid at any height shown here.
TEST(DeferredLightsTest, APointLightsMeshFollowsTheHeightOfItsScreenRectangle)
{
    const LayerStencilMap map = AssignLayerStencilBits(0);
    struct Case
    {
        int type;
        float height;
        bool near, far;
        int shape;
    } const cases[] = {
        {kLightPoint, 0.25f, false, false, kDeferredShapeIcosahedron},
        {kLightPoint, 0.26f, false, false, kDeferredShapeIcosphere},
        {kLightPoint, 0.9f, true, true, kDeferredShapeQuad}, // spans both planes
        {kLightSpot, 0.5f, false, false, kDeferredShapePyramid},
        {kLightSpot, 0.5f, true, false, kDeferredShapePyramid},
        {kLightDirectional, 1.0f, false, false, kDeferredShapeQuad},
        {kLightBakeOnly, 0.1f, false, false, kDeferredShapeQuad},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.height << " " << c.near << c.far);
        ActiveLight light = DlLight(c.type);
        light.screenRect.height = c.height;
        light.intersectsNear = c.near;
        light.intersectsFar = c.far;
        const DeferredLightPlan plan = PlanDeferredLight(light, map);
        EXPECT_EQ(plan.shape, c.shape);
        // The quad shape and asQuad are not the same thing. The bake-only light reports the quad
        // as its shape but leaves asQuad false, so code that wants to know whether a light is
        // drawn as a quad must read asQuad and not compare shapes.
        EXPECT_EQ(plan.asQuad, c.type == kLightDirectional || (c.near && c.far));
    }
    EXPECT_STREQ(DeferredLightShapeMesh(kDeferredShapeIcosahedron), "icosahedron.fbx");
    EXPECT_STREQ(DeferredLightShapeMesh(kDeferredShapeIcosphere), "icosphere.fbx");
    EXPECT_STREQ(DeferredLightShapeMesh(kDeferredShapePyramid), "pyramid.fbx");
    EXPECT_STREQ(DeferredLightShapeMesh(kDeferredShapeQuad), "");
}

// When only the near plane is crossed, it can cut the front faces away, so the back faces are
// drawn instead and pass where they lie behind the stored surface. Crossing the far plane, alone
// or as well, returns to back-face culling with less-equal. Marking needs a volume that crosses
// neither plane. A directional light ignores the flags.
TEST(DeferredLightsTest, VolumesCrossingTheNearPlaneAloneDrawTheirBackFacesUnmarked)
{
    const LayerStencilMap map = AssignLayerStencilBits(0);
    struct Case
    {
        const char* name;
        int type;
        bool near, far;
        bool marked;
        int cull, depth;
    } const cases[] = {
        {"point inside neither", kLightPoint, false, false, true, kCullBack, kFuncLEqual},
        {"point holding the near plane", kLightPoint, true, false, false, kCullFront, kFuncGreater},
        {"spot holding the near plane", kLightSpot, true, false, false, kCullFront, kFuncGreater},
        {"point past the far plane", kLightPoint, false, true, false, kCullBack, kFuncLEqual},
        {"point spanning both", kLightPoint, true, true, false, kCullBack, kFuncLEqual},
        {"directional", kLightDirectional, true, false, false, kCullBack, kFuncLEqual},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ActiveLight light = DlLight(c.type);
        light.intersectsNear = c.near;
        light.intersectsFar = c.far;
        const DeferredLightPlan plan = PlanDeferredLight(light, map);
        EXPECT_EQ(plan.marked, c.marked);
        // Fatal on failure, because the checks below read passes[0]. One pass is right for all
        // cases here, as bakeType stays 0.
        ASSERT_EQ(plan.passCount, 1);
        EXPECT_EQ(plan.passes[0].cull, c.cull);
        EXPECT_EQ(plan.passes[0].depthCompare, c.depth);
        // A marked light tests and clears the scratch bit as it draws.
        EXPECT_EQ(plan.passes[0].reference, c.marked ? 128 | 16 : 128);
        EXPECT_EQ(plan.passes[0].readMask, c.marked ? 128 | 16 : 128);
        // The mask of 255 writes nothing in practice, since it goes with the keep operation. The
        // marked case does write, and its mask of 16 protects the layer and lightmap bits that
        // later lights still read.
        EXPECT_EQ(plan.passes[0].writeMask, c.marked ? 16 : 255);
        EXPECT_EQ(plan.passes[0].stencilOp, c.marked ? kStencilZero : kStencilKeep);
    }
}

// Mode 0 draws one pass with reference 128, mode 1 one pass with 192, and mode 2 two passes, 192
// then 128. The bake-only kind takes the two passes even with bakeType 0. Excluded bits widen the
// read mask but never enter a pass's reference.
TEST(DeferredLightsTest, LightmapModesChooseThePassesAndTheSecondLightReadsItsExcludedBits)
{
    const std::vector<uint32_t> masks = {0xFFFFFFFFu, ~(1u << 5)};
    const LayerStencilMap map = AssignLayerStencilBits(ExcludedLightLayers(masks.data(), masks.size()));
    struct Case
    {
        const char* name;
        int type, bakeType;
        uint32_t mask;
        std::vector<int> references;
        int readMask;
    } const cases[] = {
        {"real-time, every layer", kLightPoint, 0, masks[0], {128}, 128},
        {"real-time, without layer 5", kLightPoint, 0, masks[1], {128}, 128 | 8},
        {"baked mode 1", kLightPoint, 1, masks[0], {192}, 192},
        {"baked mode 2", kLightPoint, 2, masks[0], {192, 128}, 128},
        {"bake-only kind", kLightBakeOnly, 0, masks[1], {192, 128}, 128 | 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Crossing the far plane keeps every light unmarked, so the references show bare.
        ActiveLight light = DlLight(c.type, c.mask);
        light.bakeType = c.bakeType;
        light.intersectsFar = true;
        const DeferredLightPlan plan = PlanDeferredLight(light, map);
        // Also guards the loop below, which indexes the expected references by pass number.
        ASSERT_EQ(plan.passCount, static_cast<int>(c.references.size()));
        for (int i = 0; i < plan.passCount; ++i)
        {
            EXPECT_EQ(plan.passes[i].reference, c.references[size_t(i)]) << i;
            // The excluded bit is in the read mask but missing from the reference, and that is
            // what rejects a layer. A lightmapped layer-5 pixel holds 128 + 8 = 136; read through
            // 136 it stays 136, which is not 128. A layer-0 pixel holds 128 and passes.
            EXPECT_EQ(plan.passes[i].readMask, c.readMask) << i;
            // Only a second pass fades in the lightmap, so a single-pass plan never sets the flag,
            // not even in baked mode 1.
            EXPECT_EQ(plan.passes[i].fadeInLightmap, i == 1) << i;
        }
        EXPECT_FALSE(plan.marked);
    }

    // The marking of a light that excludes bits skips the pixels of those layers.
    ActiveLight excluding = DlLight(kLightPoint, masks[1]);
    const DeferredLightPlan marked = PlanDeferredLight(excluding, map);
    ASSERT_TRUE(marked.marked);
    // 192 + 8 = 200 is the byte a layer-5 object writes when it is neither lightmapped nor beyond
    // the shadow distance. The not-equal test fails on such a pixel, so its scratch bit is never
    // flipped.
    EXPECT_EQ(marked.markReference, 192 | 8);
    EXPECT_EQ(marked.markCompare, kFuncNotEqual);
    // Marking and exclusion add up in the read mask: 128 + 8 + 16 = 152.
    EXPECT_EQ(marked.passes[0].readMask, 128 | 8 | 16);
    // With no bits to exclude, the compare turns to always and the reference of 192 no longer
    // decides anything.
    const DeferredLightPlan plain = PlanDeferredLight(DlLight(kLightPoint), map);
    EXPECT_EQ(plain.markReference, 192);
    EXPECT_EQ(plain.markCompare, kFuncAlways);
}

namespace
{
// m · (p, 1), divided by w.
Vector3f DlProject(const Matrix4x4f& m, const Vector3f& p)
{
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    // The division lets one helper serve both kinds of matrix: a translation or scale gives w = 1
    // and is unchanged, while the spot light's matrix needs it. The point must not give w = 0, so
    // the cone points all lie ahead of the light.
    return Vector3f(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
}

// The tolerance absorbs the rounding of the matrix products and the divide. The checks are not
// fatal, so a failure reports each component that is off.
void ExpectNear(const Vector3f& got, const Vector3f& expected)
{
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
    EXPECT_NEAR(got.z, expected.z, 1e-5f);
}
} // namespace

TEST(DeferredLightsTest, TheLightMatrixMapsCookiesAndConesOntoTheUnitSquare)
{
    // A light at (10, 0, 0) facing +z; cookie 4 across, spot cotangent 2 (half-angle tangent 0.5).
    Matrix4x4f worldToLocal;
    // Moving the world by -10 in x puts the light at the local origin with its axes unturned, so
    // local coordinates can be read off as (x - 10, y, z).
    worldToLocal.MakeTranslation(Vector3f(-10.0f, 0.0f, 0.0f));
    Matrix4x4f out;
    ASSERT_TRUE(DeferredLightMatrix(kLightPoint, worldToLocal, 4.0f, 2.0f, 10.0f, out));
    // A tolerance of 0 asks for the matrix itself: cookie size, cotangent and range have no part
    // in a point light's result.
    EXPECT_TRUE(CompareApproximately(out, worldToLocal, 0.0f));

    ASSERT_TRUE(DeferredLightMatrix(kLightDirectional, worldToLocal, 4.0f, 2.0f, 10.0f, out));
    // The local point is (1, 2, 5). Dividing by the cookie size and adding a half gives u = 1/4 +
    // 0.5 = 0.75 and v = 2/4 + 0.5 = 1, the cookie's edge. The depth of 5 is flattened to 0.
    ExpectNear(DlProject(out, Vector3f(11.0f, 2.0f, 5.0f)), Vector3f(0.75f, 1.0f, 0.0f));

    // For a spot light u = 0.5 + x * cotangent / (2 * z) in local space, and v likewise from y.
    // The last point below is (1, 1, 8) locally, so both are 0.5 + 2/16 = 0.625. The cone's edge
    // lies at x = z / 2, hence 2.5 at depth 5.
    ASSERT_TRUE(DeferredLightMatrix(kLightSpot, worldToLocal, 4.0f, 2.0f, 10.0f, out));
    struct Case
    {
        Vector3f world;
        float u, v;
    } const cone[] = {
        {Vector3f(10.0f, 0.0f, 5.0f), 0.5f, 0.5f},  // on the axis
        {Vector3f(12.5f, 0.0f, 5.0f), 1.0f, 0.5f},  // on the cone's edge
        {Vector3f(10.0f, -1.0f, 2.0f), 0.5f, 0.0f}, // the other edge, nearer
        {Vector3f(11.0f, 1.0f, 8.0f), 0.625f, 0.625f},
    };
    for (const Case& c : cone)
    {
        const Vector3f uv = DlProject(out, c.world);
        EXPECT_NEAR(uv.x, c.u, 1e-5f) << c.world.x << " " << c.world.y << " " << c.world.z;
        EXPECT_NEAR(uv.y, c.v, 1e-5f) << c.world.x << " " << c.world.y << " " << c.world.z;
    }

    Matrix4x4f untouched;
    // A scale of 3 is a value the function would not produce from these arguments, so a write to
    // the output on the failing path would show.
    untouched.MakeScale(Vector3f(3.0f, 3.0f, 3.0f));
    EXPECT_FALSE(DeferredLightMatrix(kLightBakeOnly, worldToLocal, 4.0f, 2.0f, 10.0f, untouched));
    EXPECT_EQ(untouched.Get(0, 0), 3.0f) << "an area light leaves the value as it was";
}

TEST(DeferredLightsTest, ShapesAreWidenedToTheConeOrScaledByTheRange)
{
    Matrix4x4f localToWorld;
    localToWorld.MakeTranslation(Vector3f(10.0f, 0.0f, 0.0f));
    Matrix4x4f out;
    // Cotangent 2, range 10: the pyramid's unit corner reaches 5 to the side and 10 ahead.
    ASSERT_TRUE(DeferredLightShapeMatrix(kDeferredShapePyramid, localToWorld, Vector3f(), 2.0f, 10.0f, out));
    // The corner is first scaled to (10/2, 10/2, 10) = (5, 5, 10), then moved by the light's
    // position to (15, 5, 10). A larger cotangent means a narrower cone and so a narrower pyramid.
    ExpectNear(DlProject(out, Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(15.0f, 5.0f, 10.0f));
    for (int shape : {kDeferredShapeIcosahedron, kDeferredShapeIcosphere})
    {
        // Spheres take their centre from the position argument and ignore localToWorld, whose x of
        // 10 must not appear. With range 4 the point (1, 0, -1) becomes (4, 0, -4), and adding the
        // centre (1, 2, 3) gives (5, 2, -1).
        ASSERT_TRUE(DeferredLightShapeMatrix(shape, localToWorld, Vector3f(1.0f, 2.0f, 3.0f), 2.0f, 4.0f, out));
        ExpectNear(DlProject(out, Vector3f(1.0f, 0.0f, -1.0f)), Vector3f(5.0f, 2.0f, -1.0f));
    }
    // A quad has no volume to place, so the function reports that there is no matrix.
    EXPECT_FALSE(DeferredLightShapeMatrix(kDeferredShapeQuad, localToWorld, Vector3f(), 2.0f, 4.0f, out));
}

TEST(DeferredLightsTest, TheFadeMovesFromTheShadowDataToTheLightmapFadeOnTheSecondPass)
{
    const LayerStencilMap map = AssignLayerStencilBits(0);
    ActiveLight light = DlLight(kLightPoint);
    // Mode 2 is what yields two passes, the second with fadeInLightmap set. The fade function
    // picks its output by that flag.
    light.bakeType = 2;
    const DeferredLightPlan plan = PlanDeferredLight(light, map);
    ASSERT_EQ(plan.passCount, 2);
    const Vector4f fade(0.1f, 0.2f, 0.3f, 0.4f);
    Vector4f lightmapFade, shadowData;
    // x and y of the fade go to the lightmap vector in both passes; only z and w change sides. The
    // shadow vector's x is one minus the strength, 1 - 0.75 = 0.25, and its y is the fade's y.
    DeferredPassFade(plan.passes[0], fade, 0.75f, lightmapFade, shadowData);
    EXPECT_EQ((std::vector<float>{lightmapFade.x, lightmapFade.y, lightmapFade.z, lightmapFade.w}),
              (std::vector<float>{0.1f, 0.2f, 0.0f, 0.0f}));
    EXPECT_EQ((std::vector<float>{shadowData.x, shadowData.y, shadowData.z, shadowData.w}),
              (std::vector<float>{0.25f, 0.2f, 0.3f, 0.4f}));
    // The same two vectors are passed again on purpose: the function must write the zeroes too, or
    // shadowData would still hold 0.3 and 0.4 from the first pass.
    DeferredPassFade(plan.passes[1], fade, 0.75f, lightmapFade, shadowData);
    EXPECT_EQ((std::vector<float>{lightmapFade.x, lightmapFade.y, lightmapFade.z, lightmapFade.w}),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ((std::vector<float>{shadowData.x, shadowData.y, shadowData.z, shadowData.w}),
              (std::vector<float>{0.25f, 0.2f, 0.0f, 0.0f}));

    Vector4f offsets[4];
    // Each offset is half a texel: a width of 256 gives 0.5/256 = 1/512 and a height of 128 gives
    // 0.5/128 = 1/256. The order is x first, then y. These are powers of two, so the exact
    // comparisons below hold.
    DeferredShadowOffsets(256, 128, offsets);
    const float h = 1.0f / 512.0f, v = 1.0f / 256.0f;
    const float expected[4][2] = {{-h, -v}, {h, -v}, {-h, v}, {h, v}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(offsets[i].x, expected[i][0]) << i;
        EXPECT_EQ(offsets[i].y, expected[i][1]) << i;
        EXPECT_EQ(offsets[i].z, 0.0f) << i;
        EXPECT_EQ(offsets[i].w, 0.0f) << i;
    }
}

namespace
{
// One face's bytes as {func, pass, fail, depth-fail}, checked on both faces.
void ExpectStencil(const StencilDescription& d, int read, int write, const std::vector<int>& face)
{
    EXPECT_EQ(d.enabled, 1);
    EXPECT_EQ(d.readMask, read);
    EXPECT_EQ(d.writeMask, write);
    EXPECT_EQ(d.zero, 0);
    // Gathered into one vector so that a mismatch prints the four settings of the face together,
    // as numbers.
    EXPECT_EQ((std::vector<int>{d.frontFunc, d.frontPass, d.frontFail, d.frontZFail}), face) << "front";
    EXPECT_EQ((std::vector<int>{d.backFunc, d.backPass, d.backFail, d.backZFail}), face) << "back";
}
} // namespace

TEST(DeferredLightsTest, StencilDescriptionsOfTheGBufferTheMarkingAndTheLightPasses)
{
    {
        SCOPED_TRACE("G-buffer: every bit but the scratch bit, replaced");
        // 239 is 255 - 16. Replacing through that mask stores the object's reference and leaves
        // the scratch bit to the lights.
        ExpectStencil(GBufferStencilDescription(), 255, 239, {kFuncAlways, kStencilReplace, kStencilKeep, kStencilKeep});
    }
    {
        SCOPED_TRACE("marking without test bits");
        // Inverting on depth fail counts the volume faces behind the surface, modulo two. A
        // surface inside the volume has only the back face behind it, so bit 16 flips once and
        // stays set. One in front of the volume has both behind it and flips back; one beyond it
        // never flips.
        ExpectStencil(MarkVolumeStencilDescription(0), 255, 16, {kFuncAlways, kStencilKeep, kStencilKeep, kStencilInvert});
    }
    {
        SCOPED_TRACE("marking that skips excluded layers");
        ExpectStencil(MarkVolumeStencilDescription(8), 255, 16,
                      {kFuncNotEqual, kStencilKeep, kStencilKeep, kStencilInvert});
    }

    // The passes of a plan, marked and not, as the device gets them.
    const std::vector<uint32_t> masks = {0xFFFFFFFFu, ~(1u << 5)};
    const LayerStencilMap map = AssignLayerStencilBits(ExcludedLightLayers(masks.data(), masks.size()));
    const DeferredLightPlan marked = PlanDeferredLight(DlLight(kLightPoint, masks[1]), map);
    ASSERT_TRUE(marked.marked);
    {
        SCOPED_TRACE("a marked light clears the scratch bit");
        const DeferredLightPass& pass = marked.passes[0];
        // Zero is set for pass, stencil fail and depth fail alike, so the scratch bit is cleared
        // wherever the light's mesh covers a pixel, lit or not. A bit left behind would make the
        // next marked light start from the wrong state, since marking inverts.
        ExpectStencil(DeferredPassStencilDescription(pass.readMask, pass.writeMask, pass.stencilOp), 128 | 16 | 8, 16,
                      {kFuncEqual, kStencilZero, kStencilZero, kStencilZero});
    }
    ActiveLight crossing = DlLight(kLightPoint);
    // Crossing the near plane is the quickest way to an unmarked plan that still draws a volume.
    crossing.intersectsNear = true;
    const DeferredLightPlan unmarked = PlanDeferredLight(crossing, map);
    const DeferredLightPass& plain = unmarked.passes[0];
    {
        SCOPED_TRACE("an unmarked light keeps the byte");
        ExpectStencil(DeferredPassStencilDescription(plain.readMask, plain.writeMask, plain.stencilOp), 128, 255,
                      {kFuncEqual, kStencilKeep, kStencilKeep, kStencilKeep});
    }
}

// Supplies entries that are equal in every sort key, so a test changes just the keys it is about
// and a difference in the result can come only from those.
class DeferredEntryOrderTest : public MaterialTest
{
protected:
    // Two materials, the first with the lower instance id.
    void SetUp() override
    {
        // The base fixture is set up before any shader or material is made.
        MaterialTest::SetUp();
        Shader* shader = MakeShader(MaterialTestShaderText("Test/Deferred", ""));
        m_Low = MakeMaterial(shader);
        m_High = MakeMaterial(shader);
        // Creation order is not relied on to give rising instance ids. The tests need to know
        // which material sorts first, so the two are swapped if they came out the other way round.
        if (m_High->GetInstanceID() < m_Low->GetInstanceID())
            std::swap(m_Low, m_High);
    }
    RenderObjectEntry Entry() const
    {
        RenderObjectEntry entry = {};
        entry.material = m_Low;
        entry.queue = 2000;
        // Distances are negative and grow towards the camera: -1 is nearer than -10 and sorts
        // first.
        entry.sortDistance = -10.0f;
        return entry;
    }
    Material* m_Low = nullptr;
    Material* m_High = nullptr;
};

// Read together, the cases give the order of the keys: layering key, queue, distance bucket if
// asked for, lightmap indices, static batch key, material id, distance. Smaller goes first, except
// that the larger batch key and the nearer distance lead.
TEST_F(DeferredEntryOrderTest, TheFirstDifferingKeyDecides)
{
    // Each case changes a from the base entry b: an earlier key against a later one that would
    // answer the other way, so the case shows the earlier key wins.
    using Entry = RenderObjectEntry;
    struct Case
    {
        const char* name;
        // Adds a coarse distance step ahead of the lightmaps. -1000 and -10 fall in different
        // buckets, so with it the farther entry goes later although its batch key of 5 would put
        // it first; without it the batch key decides.
        bool distanceSort;
        // A plain function pointer takes only lambdas without captures, which is why the high
        // material comes in as an argument.
        void (*change)(Entry& a, Material* high);
        bool less;
    } const cases[] = {
        {"layering key over queue", false, [](Entry& a, Material*) { a.layeringKey = 1, a.queue = 1000; }, false},
        {"queue over lightmaps", false, [](Entry& a, Material*) { a.queue = 1999, a.lightmapIndices = 9; }, true},
        {"distance bucket over lightmaps", true,
         [](Entry& a, Material*) { a.sortDistance = -1000.0f, a.staticBatchKey = 5; }, false},
        {"no distance bucket without distance sorting", false,
         [](Entry& a, Material*) { a.sortDistance = -1000.0f, a.staticBatchKey = 5; }, true},
        {"lightmaps over batch key", false,
         [](Entry& a, Material*) { a.lightmapIndices = 0x10000u, a.staticBatchKey = 5; }, false},
        {"larger batch key first", false, [](Entry& a, Material* high) { a.staticBatchKey = 5, a.material = high; },
         true},
        {"material id over distance", false,
         [](Entry& a, Material* high) { a.material = high, a.sortDistance = -1.0f; }, false},
        {"nearer first", false, [](Entry& a, Material*) { a.sortDistance = -1.0f; }, true},
        {"equal entries", false, [](Entry&, Material*) {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call is qualified because the local alias Entry hides the fixture's method of the
        // same name.
        Entry a = DeferredEntryOrderTest::Entry(), b = DeferredEntryOrderTest::Entry();
        c.change(a, m_High);
        EXPECT_EQ(DeferredEntryLess(c.distanceSort, a, b), c.less);
        if (c.less)
        {
            // Sorting needs a strict weak order; if both directions answered true, std::sort would
            // have undefined behaviour.
            EXPECT_FALSE(DeferredEntryLess(c.distanceSort, b, a)) << "not a strict order";
        }
    }
}

TEST_F(DeferredEntryOrderTest, TheBasePassBreaksTiesByTheHigherRendererSortValue)
{
    RenderObjectEntry a = Entry(), b = Entry();
    a.rendererSortValue = 2;
    b.rendererSortValue = 1;
    // False both ways means the two entries are equivalent, so the G-buffer order may leave them
    // in either sequence.
    EXPECT_FALSE(DeferredEntryLess(false, a, b)) << "the G-buffer order ignores it";
    EXPECT_FALSE(DeferredEntryLess(false, b, a));
    EXPECT_TRUE(PrepassEntryLess(false, a, b));
    EXPECT_FALSE(PrepassEntryLess(false, b, a));
    // Every earlier key still decides first.
    a.sortDistance = -20.0f;
    // At -20, entry a is farther than b at -10 and loses, although its sort value of 2 beats 1.
    // The value is consulted only after all the other keys tie.
    EXPECT_FALSE(PrepassEntryLess(false, a, b));
    EXPECT_TRUE(PrepassEntryLess(false, b, a));
    b.rendererSortValue = 2;
    a.sortDistance = b.sortDistance;
    EXPECT_FALSE(PrepassEntryLess(false, a, b)) << "equal entries";
}

// The entries themselves are sorted, by either order, with and without workers: the result is in
// order and holds every entry once (subset index tags each), and no sort below 64 entries or
// without a scheduler starts a job.
TEST_F(DeferredEntryOrderTest, TheParallelSortOrdersTheEntriesWithAnyWorkerCount)
{
    // The scheduler is shared by the whole process. An existing one is taken down first, so that
    // the -1 runs really have none and the others can create their own.
    const bool hadScheduler = HasJobScheduler();
    if (hadScheduler)
        DestroyJobScheduler();
    // A fixed seed makes a failure repeatable. The sequence runs on from one combination to the
    // next, so they do not all sort the same data.
    uint32_t seed = 99u;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        // The low eight bits are dropped because in a generator of this kind, modulo a power of
        // two, they repeat after very few steps.
        return (seed >> 8) % range;
    };
    // 63 and 64 sit on either side of the size from which jobs may start. Workers of -1 means no
    // scheduler at all, while 0 means a scheduler without worker threads.
    for (int count : {7, 63, 64, 700, 3000})
        for (bool prepass : {false, true})
            for (int workers : {-1, 0, 8})
            {
                SCOPED_TRACE(::testing::Message() << count << (prepass ? " prepass " : " gbuffer ") << workers);
                std::vector<RenderObjectEntry> entries(count);
                for (int i = 0; i < count; ++i)
                {
                    RenderObjectEntry& e = entries[i] = Entry();
                    // The tag is not one of the sort keys, so it follows its entry without
                    // affecting the order. Sixteen bits are enough for the largest count, 3000.
                    e.subsetIndex = static_cast<uint16_t>(i);
                    // The ranges are kept small so that many entries tie on the early keys and the
                    // later ones get to decide.
                    e.queue = static_cast<int16_t>(2000 + next(3));
                    e.lightmapIndices = next(4);
                    e.staticBatchKey = static_cast<int32_t>(next(5));
                    e.material = next(2) != 0 ? m_High : m_Low;
                    e.sortDistance = -static_cast<float>(next(50));
                    e.rendererSortValue = static_cast<uint16_t>(next(3));
                }
                if (workers >= 0)
                    CreateJobSchedulerWithWorkers(workers);
                RenderObjectSortHandle handle = SortRenderObjectsParallel(entries.data(), count, true, prepass);
                // Must come before the scheduler is destroyed and before the entries are read,
                // since jobs may still be moving them until then.
                handle.Wait();
                if (workers >= 0)
                    DestroyJobScheduler();
                const DeferredEntryOrder order{true, prepass};
                // Checks the order and not one exact sequence, because equivalent entries may end
                // up either way round.
                EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), order));
                std::vector<bool> seen(count, false);
                for (const RenderObjectEntry& e : entries)
                    seen[e.subsetIndex] = true;
                // There are as many slots as tags, so an entry copied twice must have pushed
                // another out, and that one's tag would be missing here.
                EXPECT_EQ(std::count(seen.begin(), seen.end(), true), count);
                // Only an upper bound: how many jobs start may vary, but without a scheduler it
                // has to be none.
                EXPECT_LE(handle.jobsStarted, workers < 0 ? 0 : ParallelSortJobLimit(count));
                if (count >= 700 && workers == 8)
                {
                    // Makes sure the large sorts do run in parallel; otherwise a version that
                    // always sorted on the calling thread would pass too.
                    EXPECT_GT(handle.jobsStarted, 0);
                }
            }
    // Puts a scheduler back for the tests that follow in the same process.
    if (hadScheduler)
        CreateJobScheduler();
}
