// The shipped shaders drawn on Mesa through the OpenGL ES device: each text converted for the
// device, its pass applied with a property sheet, a quad drawn, and the read-back pixels compared
// with a reference computed here on the CPU.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ShaderConversion.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Runtime/Rendering/PixelReference.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace GlesTest;
using namespace Tintlore;

namespace
{
constexpr int kWidth = 640, kHeight = 480;
// The quad covers the texture pixel for pixel: every pixel centre samples one texel centre, so
// filtering does not enter the reference.
constexpr int kQuadX = 40, kQuadY = 40, kTexWidth = 320, kTexHeight = 240;
constexpr TextureID kAtlasId = 7301;
const uint8_t kBackground[4] = {51, 102, 153, 255};
const uint8_t kTint[4] = {200, 150, 255, 180};

struct Vertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(Vertex) == 24);

// Where a quad lies in the target's pixels, its depth (-1 near to 1 far) and its vertex colour.
struct Quad
{
    float x0 = kQuadX, y0 = kQuadY, x1 = kQuadX + kTexWidth, y1 = kQuadY + kTexHeight;
    float z = 0;
    const uint8_t* color = kTint;
};

const ShippedShader& Shipped(const std::string& name)
{
    for (const std::vector<ShippedShader>* list : {&BuiltinShaders(), &UIShaders()})
        for (const ShippedShader& shader : *list)
            if (shader.declaredName == name)
                return shader;
    ADD_FAILURE() << "no shipped shader " << name;
    return BuiltinShaders()[0];
}

uint8_t TexelByte(int x, int y, int channel)
{
    switch (channel)
    {
    case 0: return static_cast<uint8_t>((x * 7) & 255);
    case 1: return static_cast<uint8_t>((y * 5 + 30) & 255);
    case 2: return static_cast<uint8_t>(255 - ((x + y) & 127));
    default: return static_cast<uint8_t>(96 + ((x * 3 + y) % 160));
    }
}

class ShippedShaderMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeShaderLanguage(nullptr);
        FastPropertyName::StaticInitialize();
        InstallPropertySheetLookups();
        m_Globals.sheet = OLVEX_NEW(PropertySheet, kMemShader)(kMemShader);
    }
    void TearDown() override
    {
        m_Globals.sheet->Release(kMemShader);
        FastPropertyName::StaticCleanup();
        CleanupShaderLanguage(nullptr);
    }
    static int32_t Name(const char* text) { return FastPropertyName::IndexOf(text); }

    RuntimeShader* Convert(const ShippedShader& shipped)
    {
        ShaderErrorSet errors;
        ParserShader* parsed = nullptr;
        LogCapture log;
        RuntimeShader* shader = ParseAndConvertShader(shipped.text.data(), shipped.text.size(), &parsed, errors,
                                                      CurrentGfxDevice().GetRendererKind(), true);
        if (parsed != nullptr)
            DestroyParserShader(parsed);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(log.All(), "");
        return shader;
    }

    void UploadAtlas(GfxDeviceGLES& device)
    {
        std::vector<uint8_t> pixels(kTexWidth * kTexHeight * 4);
        for (int y = 0; y < kTexHeight; ++y)
            for (int x = 0; x < kTexWidth; ++x)
                for (int c = 0; c < 4; ++c)
                    pixels[(y * kTexWidth + x) * 4 + c] = TexelByte(x, y, c);
        device.UploadTexture2DLevels(kAtlasId, 2, pixels.data(), pixels.size(), kTexWidth, kTexHeight,
                                     kTexFormatRGBA32, 1, 0, 0, 0);
    }

    // Clears the target (unless `keep`), applies the pass with the sheet and draws the quad in
    // pixel coordinates (an orthographic projection over the target); answers the target's pixels.
    std::vector<uint8_t> DrawQuad(GfxDeviceGLES& device, Pass& pass, const PropertySheet* sheet, const Quad& q = {},
                                  bool keep = false)
    {
        const uint8_t* c = q.color;
        // Clockwise in the target, the device's front face.
        const Vertex quad[4] = {
            {q.x0, q.y0, q.z, {c[0], c[1], c[2], c[3]}, 0, 0},
            {q.x0, q.y1, q.z, {c[0], c[1], c[2], c[3]}, 0, 1},
            {q.x1, q.y1, q.z, {c[0], c[1], c[2], c[3]}, 1, 1},
            {q.x1, q.y0, q.z, {c[0], c[1], c[2], c[3]}, 1, 0},
        };
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        VertexBuffer* vertices = device.MakeVertexBuffer();
        IndexBuffer* index = device.MakeIndexBuffer();
        device.UpdateVertexBufferData(vertices, 0, 0, sizeof(quad), quad, 0);
        device.UpdateIndexBufferData(index, 0, 0, sizeof(indices), indices, 0);
        VertexChannelLayout layout = {};
        layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
        layout.channels[kVertexChannelColor] = ChannelInfo{0, 12, 2, 4};
        layout.channels[kVertexChannelTexCoord0] = ChannelInfo{0, 16, 0, 2};

        device.BeginFrame();
        device.ApplyViewportRect(GfxRect{0, 0, kWidth, kHeight});
        const float clear[4] = {kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f};
        if (!keep)
            device.ClearTarget(7, clear, 1.0f, 0);
        const ChannelBindingMask* channels = pass.Apply(0, sheet, &m_Globals, nullptr);
        EXPECT_NE(channels, nullptr);
        LoadPixelSpaceMatrices(device, kWidth, kHeight);
        const VertexStreamSource stream = {vertices, sizeof(Vertex), 0};
        const DrawRange range = {kTopologyTriangles, 0, 6, 0, 0, 4, 1};
        if (channels != nullptr)
            device.IssueBufferDraw(index, &stream, 1, &range, 1, device.FetchVertexDeclaration(layout), *channels);
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kWidth, kHeight, pixels.data()));
        device.EndFrame();
        device.DropIndexBuffer(index);
        device.DropVertexBuffer(vertices);
        return pixels;
    }

    // Compares every pixel's colour with the reference, within one step; `source` answers the
    // fragment's colour at a pixel centre of the quad (alpha blended over the background).
    void ExpectPixels(const std::vector<uint8_t>& pixels, const std::function<Rgba(double x, double y, int tx, int ty)>& source)
    {
        EXPECT_EQ(CountBlendMismatches(pixels, kWidth, kHeight, kBackground, [&](int x, int y, Rgba& out) {
                      const int tx = x - kQuadX, ty = y - kQuadY;
                      if (tx < 0 || tx >= kTexWidth || ty < 0 || ty >= kTexHeight)
                          return false;
                      out = source(x + 0.5, y + 0.5, tx, ty);
                      return true;
                  }),
                  0);
    }

    // A shipped shader converted for the device, with a sheet of its defaults holding the atlas;
    // both are freed with it.
    struct Prepared
    {
        ~Prepared()
        {
            if (sheet != nullptr)
                sheet->Release(kMemShader);
            delete shader;
        }
        Pass& FirstPass() const { return *shader->subShaders[shader->activeSubShader]->passes[0]; }
        RuntimeShader* shader = nullptr;
        PropertySheet* sheet = nullptr;
    };
    std::unique_ptr<Prepared> PrepareWithAtlas(const std::string& name)
    {
        auto prepared = std::make_unique<Prepared>();
        prepared->shader = Convert(Shipped(name));
        if (prepared->shader == nullptr)
            return prepared;
        prepared->sheet = prepared->shader->CreatePropertySheet(kMemShader);
        prepared->sheet->SetTextureFromId(Name("_MainTex"), kAtlasId, kTexWidth, kTexHeight, 1.0f / kTexWidth,
                                          1.0f / kTexHeight, 1, 1);
        return prepared;
    }

    static Rgba TintedTexel(int tx, int ty)
    {
        return {TexelByte(tx, ty, 0) / 255.0 * kTint[0] / 255.0, TexelByte(tx, ty, 1) / 255.0 * kTint[1] / 255.0,
                TexelByte(tx, ty, 2) / 255.0 * kTint[2] / 255.0, TexelByte(tx, ty, 3) / 255.0 * kTint[3] / 255.0};
    }

    GlobalShaderState m_Globals;
};
} // namespace

TEST_F(ShippedShaderMesa, ErrorShaderDrawsMagenta)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    RuntimeShader* shader = Convert(Shipped("Hidden/InternalErrorShader"));
    ASSERT_NE(shader, nullptr);
    std::vector<uint8_t> pixels =
        DrawQuad(scope.Device(), *shader->subShaders[shader->activeSubShader]->passes[0], nullptr);
    ExpectPixels(pixels, [](double, double, int, int) { return Rgba{1, 0, 1, 1}; });
    delete shader;
}

TEST_F(ShippedShaderMesa, UIShadersDrawTexturedTintedBlendedQuads)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    UploadAtlas(scope.Device());
    // A packed font's glyph in the green channel, printed with the text colour (0.8, 0.4, 0.6,
    // 0.9): every channel times 0.49, plus 0.51 on the glyph's channel.
    static const uint8_t kPackedGreen[4] = {100, 178, 75, 112};
    struct Case
    {
        const char* shader;
        const uint8_t* tint;
        Rgba (*source)(int tx, int ty);
    } cases[] = {
        {kUIDefaultShaderName, kTint, &TintedTexel},
        // Glyph atlases hold coverage in alpha: the colour is the vertices'.
        {kUITextShaderName, kTint,
         [](int tx, int ty) {
             return Rgba{kTint[0] / 255.0, kTint[1] / 255.0, kTint[2] / 255.0,
                         TexelByte(tx, ty, 3) / 255.0 * kTint[3] / 255.0};
         }},
        // Premultiplied atlas colours: the shader scales the tint's colour by its alpha and the
        // target adds the result as it is; written here as the straight colour that blends alike.
        {kUIPremultipliedShaderName, kTint,
         [](int tx, int ty) {
             const double a = TexelByte(tx, ty, 3) / 255.0;
             return Rgba{TexelByte(tx, ty, 0) / 255.0 * kTint[0] / 255.0 / a,
                         TexelByte(tx, ty, 1) / 255.0 * kTint[1] / 255.0 / a,
                         TexelByte(tx, ty, 2) / 255.0 * kTint[2] / 255.0 / a, a * kTint[3] / 255.0};
         }},
        // The green channel is the coverage; the text colour comes back from the other channels.
        {kUIPackedTextShaderName, kPackedGreen,
         [](int tx, int ty) {
             auto tint = [](int i, double added) { return std::clamp((kPackedGreen[i] / 255.0 - added) / 0.49, 0.0, 1.0); };
             return Rgba{tint(0, 0), tint(1, 0.51), tint(2, 0), tint(3, 0) * TexelByte(tx, ty, 1) / 255.0};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shader);
        std::unique_ptr<Prepared> prepared = PrepareWithAtlas(c.shader);
        ASSERT_NE(prepared->shader, nullptr);
        Quad quad;
        quad.color = c.tint;
        std::vector<uint8_t> pixels = DrawQuad(scope.Device(), prepared->FirstPass(), prepared->sheet, quad);
        ExpectPixels(pixels, [&](double, double, int tx, int ty) { return c.source(tx, ty); });
    }
    scope.Device().DropTexture(kAtlasId);
}

TEST_F(ShippedShaderMesa, EngineShadersDrawTheirTexturesWithTheirTints)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    UploadAtlas(scope.Device());
    // An alpha texture whose red channel differs from the atlas's alpha everywhere.
    constexpr TextureID kAlphaId = 7303;
    std::vector<uint8_t> alpha(kTexWidth * kTexHeight * 4);
    for (int y = 0; y < kTexHeight; ++y)
        for (int x = 0; x < kTexWidth; ++x)
            alpha[(y * kTexWidth + x) * 4] = static_cast<uint8_t>(40 + (x + 2 * y) % 200);
    scope.Device().UploadTexture2DLevels(kAlphaId, 2, alpha.data(), alpha.size(), kTexWidth, kTexHeight,
                                         kTexFormatRGBA32, 1, 0, 0, 0);
    auto alphaAt = [&](int tx, int ty) { return alpha[(ty * kTexWidth + tx) * 4] / 255.0; };
    static const uint8_t kHalfTint[4] = {100, 64, 128, 90};
    const float kSpriteColor[4] = {1.0f, 0.5f, 0.75f, 1.0f};
    const ShaderKeyword externalAlpha = ShaderKeywordMap::Create("OLVEX_ETC1_EXTERNAL_ALPHA");
    // Texture times vertex colour times the material colour.
    const auto sprite = [&](int tx, int ty) {
        Rgba r = TintedTexel(tx, ty);
        r.g *= kSpriteColor[1], r.b *= kSpriteColor[2];
        return r;
    };

    struct Case
    {
        const char* what;
        const char* shader;
        const uint8_t* tint;
        bool keyword;
        float alphaSplit;
        std::function<Rgba(int tx, int ty)> source;
    } cases[] = {
        // The element's grey 0.5 is neutral: the tint counts twice, clamped at full.
        {"GUI texture", "Hidden/Internal-GUITexture", kHalfTint, false, 0,
         [](int tx, int ty) {
             Rgba r;
             double* out[4] = {&r.r, &r.g, &r.b, &r.a};
             for (int i = 0; i < 4; ++i)
                 *out[i] = std::min(1.0, TexelByte(tx, ty, i) / 255.0 * kHalfTint[i] / 255.0 * 2);
             return r;
         }},
        {"sprite", kSpriteShaderName, kTint, false, 0, sprite},
        {"sprite with external alpha", kSpriteShaderName, kTint, true, 1,
         [&](int tx, int ty) {
             Rgba r = sprite(tx, ty);
             r.a = alphaAt(tx, ty) * kTint[3] / 255.0;
             return r;
         }},
        // The keyword alone does not switch: the renderer says whether its sprite has an alpha texture.
        {"sprite with the keyword, no alpha texture", kSpriteShaderName, kTint, true, 0, sprite},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Prepared> prepared = PrepareWithAtlas(c.shader);
        ASSERT_NE(prepared->shader, nullptr);
        if (std::string(c.shader) == kSpriteShaderName)
        {
            prepared->sheet->SetVector(Name("_Color"), kSpriteColor);
            prepared->sheet->SetFloat(Name("_AlphaSplitEnabled"), c.alphaSplit);
            prepared->sheet->SetTextureFromId(Name("_AlphaTex"), kAlphaId, kTexWidth, kTexHeight, 1.0f / kTexWidth,
                                              1.0f / kTexHeight, 1, 1);
        }
        m_Globals.keywords = ShaderKeywordSet();
        if (c.keyword)
            m_Globals.keywords.Enable(externalAlpha);
        Quad quad;
        quad.color = c.tint;
        std::vector<uint8_t> pixels = DrawQuad(scope.Device(), prepared->FirstPass(), prepared->sheet, quad);
        ExpectPixels(pixels, [&](double, double, int tx, int ty) { return c.source(tx, ty); });
    }
    m_Globals.keywords = ShaderKeywordSet();
    scope.Device().DropTexture(kAlphaId);
    scope.Device().DropTexture(kAtlasId);
}

TEST_F(ShippedShaderMesa, GUIClipShadersCutAtTheClipRectangle)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    UploadAtlas(device);
    // The GUI's clip texture: opaque inside a one-texel transparent border, sampled by point.
    constexpr TextureID kClipId = 7304;
    std::vector<uint8_t> clip(16 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x == 0 || y == 0 || x == 15 || y == 15)
                clip[(y * 16 + x) * 4 + 3] = 0;
    device.UploadTexture2DLevels(kClipId, 2, clip.data(), clip.size(), 16, 16, kTexFormatRGBA32, 1, 0, 0, 0);
    device.ApplySamplerSettings(kClipId, 2, 0, 1, 1, 0.0f, false, 0);
    m_Globals.sheet->SetTextureFromId(Name("_GUIClipTexture"), kClipId, 16, 16, 1.0f / 16, 1.0f / 16, 1, 1);
    // The clip matrix for the rectangle, as the GUI writes it: the rectangle onto [1/16, 15/16].
    const double rx = 100, ry = 90, rw = 150, rh = 100;
    int clipMatrix = -1;
    ASSERT_TRUE(IsBuiltinMatrix("_GUIClipTextureMatrix", &clipMatrix));
    Matrix4x4f& m = device.GetBuiltinParamValues().Matrix(clipMatrix);
    m.MakeIdentity();
    m[0] = float(0.875 / rw), m[5] = float(0.875 / rh), m[10] = 0;
    m[12] = float(0.0625 - rx * 0.875 / rw), m[13] = float(0.0625 - ry * 0.875 / rh);

    struct Case
    {
        const char* shader;
        Rgba (*source)(int tx, int ty);
    } cases[] = {
        {"Hidden/Internal-GUITextureClip", &TintedTexel},
        {"Hidden/Internal-GUITextureClipText",
         [](int tx, int ty) {
             return Rgba{kTint[0] / 255.0, kTint[1] / 255.0, kTint[2] / 255.0,
                         TexelByte(tx, ty, 3) / 255.0 * kTint[3] / 255.0};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shader);
        std::unique_ptr<Prepared> prepared = PrepareWithAtlas(c.shader);
        ASSERT_NE(prepared->shader, nullptr);
        std::vector<uint8_t> pixels = DrawQuad(device, prepared->FirstPass(), prepared->sheet);
        int inside = 0;
        ExpectPixels(pixels, [&](double x, double y, int tx, int ty) {
            Rgba s = c.source(tx, ty);
            const bool in = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
            inside += in;
            if (!in)
                s.a = 0;
            return s;
        });
        EXPECT_EQ(inside, int(rw * rh)) << "the rectangle lies inside the quad";
    }
    device.DropTexture(kClipId);
    device.DropTexture(kAtlasId);
}

namespace
{
// A clip region as the toolkit describes it: centre and half size in the draw call's space, edge
// softness (0 for a hard edge) and rotation.
struct Region
{
    double cx, cy, hw, hh;
    double softX, softY;
    double degrees;

    // The two vectors the toolkit writes for the region.
    void Vectors(float range[4], float edge[4]) const
    {
        const double sharpX = softX > 0 ? hw / softX : 1000, sharpY = softY > 0 ? hh / softY : 1000;
        const double a = degrees * -0.017453292;
        const float r[4] = {float(-cx / hw), float(-cy / hh), float(1 / hw), float(1 / hh)};
        const float e[4] = {float(sharpX), float(sharpY), float(std::sin(a)), float(std::cos(a))};
        std::copy(r, r + 4, range);
        std::copy(e, e + 4, edge);
    }
    // What the region leaves of a fragment's alpha at a point.
    double Factor(double x, double y) const
    {
        float range[4], edge[4];
        Vectors(range, edge);
        const double px = x * range[2] + range[0], py = y * range[3] + range[1];
        const double rx = px * edge[3] - py * edge[2], ry = px * edge[2] + py * edge[3];
        return std::clamp(std::min((1 - std::fabs(rx)) * edge[0], (1 - std::fabs(ry)) * edge[1]), 0.0, 1.0);
    }
};
} // namespace

TEST_F(ShippedShaderMesa, ClipVariantsCropAtTheirRegionsWithTheirSoftEdges)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    UploadAtlas(scope.Device());
    // A mask of one alpha everywhere: whatever the sampling, the mask form keeps that much.
    constexpr TextureID kMaskId = 7302;
    const std::vector<uint8_t> mask(4 * 4 * 4, 96);
    scope.Device().UploadTexture2DLevels(kMaskId, 2, mask.data(), mask.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    const std::string hidden = std::string(kUIHiddenPrefix) + kUIDefaultShaderName + kUIClipSeparator;

    enum Form
    {
        kRegions,
        kSoftClip,
        kMaskClip,
    };
    struct Case
    {
        const char* what;
        std::string shader;
        Form form;
        std::vector<Region> regions;
    } cases[] = {
        // Half size (150, 100) with softness (0, 8) gives sharpness (1000, 12.5).
        {"soft top and bottom", hidden + "1", kRegions, {{200, 160, 150, 100, 0, 8, 0}}},
        {"soft everywhere, off centre", hidden + "1", kRegions, {{150, 130, 90, 70, 12, 6, 0}}},
        {"turned a quarter", hidden + "1", kRegions, {{200, 160, 60, 110, 0, 0, 90}}},
        {"two regions overlapping", hidden + "2", kRegions, {{150, 130, 90, 70, 12, 6, 0}, {250, 180, 80, 80, 0, 10, 0}}},
        // The region comes through the main texture's scale and offset, which must not move the UVs.
        {"soft clip", std::string(kUIDefaultShaderName) + kUISoftClipSuffix, kSoftClip, {{190, 150, 120, 90, 10, 5, 0}}},
        {"mask clip", std::string(kUIHiddenPrefix) + kUIDefaultShaderName + kUIMaskClipSuffix, kMaskClip,
         {{200, 160, 150, 100, 0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Prepared> prepared = PrepareWithAtlas(c.shader);
        ASSERT_NE(prepared->shader, nullptr);
        PropertySheet* sheet = prepared->sheet;
        for (size_t i = 0; i < c.regions.size(); ++i)
        {
            float range[4], edge[4];
            c.regions[i].Vectors(range, edge);
            if (c.form == kSoftClip)
            {
                sheet->SetTextureScale(Name("_MainTex"), range[2], range[3]);
                sheet->SetTextureOffset(Name("_MainTex"), range[0], range[1]);
                const float sharpness[4] = {edge[0], edge[1], 0, 0};
                sheet->SetVector(Name(kUIClipSharpnessName), sharpness);
                continue;
            }
            sheet->SetVector(Name(kUIClipRectNames[i]), range);
            if (c.form == kRegions)
                sheet->SetVector(Name(kUIClipEdgeNames[i]), edge);
        }
        if (c.form == kMaskClip)
            sheet->SetTextureFromId(Name(kUIClipMaskName), kMaskId, 4, 4, 0.25f, 0.25f, 1, 1);
        std::vector<uint8_t> pixels = DrawQuad(scope.Device(), prepared->FirstPass(), sheet);
        int cropped = 0, faded = 0;
        ExpectPixels(pixels, [&](double x, double y, int tx, int ty) {
            double f = c.form == kMaskClip ? 96 / 255.0 : 1.0;
            if (c.form != kMaskClip)
                for (const Region& region : c.regions)
                    f *= region.Factor(x, y);
            cropped += f == 0;
            faded += f > 0 && f < 1;
            Rgba s = TintedTexel(tx, ty);
            s.a *= f;
            return s;
        });
        if (c.form != kMaskClip)
            EXPECT_GT(cropped, 0) << "part of the quad lies outside the region";
        const bool soft = c.form == kMaskClip || std::any_of(c.regions.begin(), c.regions.end(), [](const Region& r) {
                              return r.softX > 0 || r.softY > 0;
                          });
        EXPECT_EQ(faded > 0, soft) << "an edge or the mask fades";
    }
    scope.Device().DropTexture(kMaskId);
    scope.Device().DropTexture(kAtlasId);
}

TEST_F(ShippedShaderMesa, ClearShaderPassesWriteOnlyWhatTheirFlagsName)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    RuntimeShader* clear = Convert(Shipped("Hidden/InternalClear"));
    RuntimeShader* error = Convert(Shipped("Hidden/InternalErrorShader"));
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(error, nullptr);
    const SubShader& passes = *clear->subShaders[clear->activeSubShader];
    ASSERT_EQ(passes.PassCount(), 8);
    const uint8_t red[4] = {255, 0, 0, 255}, magenta[3] = {255, 0, 255};
    for (int flags = 0; flags < 4; ++flags)
    {
        SCOPED_TRACE(flags);
        // Clear the left half, at the near plane so that a written depth hides what follows.
        Quad left;
        left.x0 = 0, left.y0 = 0, left.x1 = kWidth / 2, left.y1 = kHeight, left.z = -1, left.color = red;
        DrawQuad(scope.Device(), *passes.passes[flags], nullptr, left);
        // Then the error shader over everything, between the planes: hidden only where depth was written.
        Quad all;
        all.x0 = 0, all.y0 = 0, all.x1 = kWidth, all.y1 = kHeight, all.z = 0;
        const std::vector<uint8_t> pixels = DrawQuad(scope.Device(), *error->subShaders[0]->passes[0], nullptr, all, true);
        const uint8_t* leftColour = (flags & 2) ? ((flags & 1) ? red : kBackground) : magenta;
        for (int x : {5, kWidth / 2 - 5, kWidth / 2 + 5, kWidth - 5})
            for (int y : {5, kHeight - 5})
            {
                const uint8_t* expected = x < kWidth / 2 ? leftColour : magenta;
                const uint8_t* got = &pixels[(y * kWidth + x) * 4];
                EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(expected, expected + 3)) << x << "," << y;
            }
    }
    delete error;
    delete clear;
}
